#include "qtplatform/WindowActivation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <vector>

namespace {

// Whether `window` is one whose closing hands the keys back: a dialog (a
// message box is one) or another modal window, with an owner.
bool HandsBackTheKeys(const QWidget* window) {
  if (!window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
    return false;
  return qobject_cast<const QDialog*>(window) || window->isModal();
}

// The widget that had the focus when a dialog opened, and its parents up to
// its window, nearest first.
using FocusChain = std::vector<QPointer<QWidget>>;

FocusChain ChainOf(QWidget* focus) {
  FocusChain chain;
  for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget())
    chain.emplace_back(w);
  return chain;
}

// The window of the chain lost its focus widget while the dialog was up (an
// editor that closed when the dialog took the keys): the focus goes to the
// nearest of the chain that is still there and takes it, which the window
// gives it when it has the keys again. A window whose focus was moved
// meanwhile on purpose (a new window opened) keeps it. `passing` is a
// widget that had the focus only on the way to the dialog (the page whose
// context menu opened it): the focus leaves it too.
void GiveBackTheFocus(const FocusChain& chain, const QWidget* passing) {
  QWidget* window = chain.empty() || !chain.back() ? nullptr : chain.back()->window();
  if (!window || !window->isVisible())
    return;
  QWidget* now = window->focusWidget();
  if (now && now->isVisible() && (!passing || now != passing))
    return;
  for (const QPointer<QWidget>& w : chain)
    if (w && w->window() == window && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
}

class CActivationAfterDialogs : public QObject {
public:
  explicit CActivationAfterDialogs(QObject* parent) : QObject(parent) {}

protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    NoteTheUsersInput(obj, e);
    if (e->type() == QEvent::Show && !e->spontaneous() && obj->isWidgetType()) {
      auto* opening = static_cast<QWidget*>(obj);
      QWidget* focus = QApplication::focusWidget();
      if (HandsBackTheKeys(opening) && focus && focus->window() != opening) {
        Before& before = m_FocusBefore[opening];
        before.chain = ChainOf(focus);
        before.passing = nullptr;
        // Opened from a context menu: the right click that opened the menu
        // took the keys from where the user was typing (whose editor may
        // have closed on it); they go back there.
        const FocusChain& typed = m_BeforeRightPress;
        if (!typed.empty() && typed.back() && typed.back()->window() == focus->window() && typed.front() != focus) {
          before.chain = typed;
          before.passing = focus;
        }
      }
    }
    if (e->type() == QEvent::Hide && !e->spontaneous() && obj->isWidgetType()) {
      auto* closing = static_cast<QWidget*>(obj);
      if (closing->windowType() == Qt::Popup)
        ForgetTheRightPressLater();
      if (auto before = m_FocusBefore.find(closing); before != m_FocusBefore.end() && HandsBackTheKeys(closing)) {
        const Before was = std::move(before->second);
        m_FocusBefore.erase(before);
        GiveBackTheFocus(was.chain, was.passing);
      }
      if (HandsBackTheKeys(closing) && closing->parentWidget()) {
        // The owners, nearest first: the closing window may be gone (a
        // dialog on the stack) and its owner closed too (a box at a
        // dialog's OK) by the time the window system has had its say.
        std::vector<QPointer<QWidget>> owners;
        for (QWidget* owner = closing->parentWidget(); owner; owner = owner->window()->parentWidget())
          owners.emplace_back(owner->window());
        QTimer::singleShot(0, this, [owners = std::move(owners)] { GiveBackTheKeys(owners); });
      }
    }
    return QObject::eventFilter(obj, e);
  }

private:
  struct Before {
    FocusChain chain;
    QPointer<QWidget> passing;
  };
  std::map<const QObject*, Before> m_FocusBefore; // by the dialog shown
  // Where the keys were before the user's last right click, while the
  // context menu it opened, or a command of that menu, runs.
  FocusChain m_BeforeRightPress;

  void NoteTheUsersInput(QObject* obj, QEvent* e) {
    if (!e->spontaneous() || obj->isWidgetType())
      return;
    const bool inPopup = QApplication::activePopupWidget() != nullptr;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
      // The press reaches the window before the widget under it takes the keys.
      if (inPopup)
        return;
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton && QApplication::focusWidget())
        m_BeforeRightPress = ChainOf(QApplication::focusWidget());
      else
        m_BeforeRightPress.clear();
      break;
    case QEvent::MouseButtonRelease:
      // A right click that opened no context menu is over.
      if (!inPopup && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
        m_BeforeRightPress.clear();
      break;
    case QEvent::KeyPress:
      if (!inPopup)
        m_BeforeRightPress.clear();
      break;
    default: break;
    }
  }
  // A context menu closed: once its command has run (a dialog it opened has
  // taken what it needs), the right click that opened it is over.
  void ForgetTheRightPressLater() {
    QTimer::singleShot(0, this, [this] {
      if (!QApplication::activePopupWidget())
        m_BeforeRightPress.clear();
    });
  }
  static void GiveBackTheKeys(const std::vector<QPointer<QWidget>>& owners) {
    // A shown window has the keys (the window system gave them, or the
    // user went to another window): it keeps them.
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
      return;
    // The modal window that still waits, else the nearest owner still shown.
    QWidget* target = QApplication::activeModalWidget();
    for (auto it = owners.begin(); !target && it != owners.end(); ++it)
      if (*it && (*it)->isVisible())
        target = *it;
    if (target)
      target->activateWindow();
  }
};

QPointer<CActivationAfterDialogs>& Installed() {
  static QPointer<CActivationAfterDialogs> installed;
  return installed;
}

} // namespace

void ReturnActivationAfterDialogs() {
  if (Installed() || !qApp)
    return;
  Installed() = new CActivationAfterDialogs(qApp);
  qApp->installEventFilter(Installed());
}
