#include "qtplatform/WindowActivation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

// Whether `window` is one whose closing hands the keys back: a dialog (a
// message box is one) or another modal window, with an owner.
bool HandsBackTheKeys(const QWidget* window) {
  if (!window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
    return false;
  return qobject_cast<const QDialog*>(window) || window->isModal();
}

class CActivationAfterDialogs : public QObject {
public:
  explicit CActivationAfterDialogs(QObject* parent) : QObject(parent) {}

protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::Hide && !e->spontaneous() && obj->isWidgetType()) {
      auto* closing = static_cast<QWidget*>(obj);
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
