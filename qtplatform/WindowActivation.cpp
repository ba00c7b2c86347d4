#include "qtplatform/WindowActivation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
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
// meanwhile on purpose (a new window opened) keeps it.
void GiveBackTheFocus(const FocusChain& chain) {
  QWidget* window = chain.empty() || !chain.back() ? nullptr : chain.back()->window();
  if (!window || !window->isVisible())
    return;
  QWidget* now = window->focusWidget();
  if (now && now->isVisible())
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
    if (e->type() == QEvent::Show && !e->spontaneous() && obj->isWidgetType()) {
      auto* opening = static_cast<QWidget*>(obj);
      QWidget* focus = QApplication::focusWidget();
      if (HandsBackTheKeys(opening) && focus && focus->window() != opening)
        m_FocusBefore[opening] = ChainOf(focus);
    }
    if (e->type() == QEvent::Hide && !e->spontaneous() && obj->isWidgetType()) {
      auto* closing = static_cast<QWidget*>(obj);
      if (auto before = m_FocusBefore.find(closing); before != m_FocusBefore.end() && HandsBackTheKeys(closing)) {
        const FocusChain chain = std::move(before->second);
        m_FocusBefore.erase(before);
        GiveBackTheFocus(chain);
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
  std::map<const QObject*, FocusChain> m_FocusBefore; // by the dialog shown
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
