#include "app/HeldKeys.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "qtplatform/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QWidget>
#include <QWindow>

CHeldKeys::CHeldKeys(CQelApp& app) : m_App(app) {}

CHeldKeys::~CHeldKeys() {
  if (m_Watching && qApp)
    qApp->removeEventFilter(this);
}

std::optional<CHeldKeys::Key> CHeldKeys::KeyOf(QObject* receiver, const QKeyEvent& e) {
  // A key arrives at its window first, which passes it on to the widget
  // that has the focus there.
  auto* target = qobject_cast<QWidget*>(receiver);
  if (!target)
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
      target = qobject_cast<QWidget*>(window->focusObject());
      if (!target)
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->windowHandle() == window)
            target = top;
    }
  if (!target)
    return std::nullopt;
  Key key;
  key.m_Target = target;
  key.m_Window = target->window();
  key.m_Key = e.key();
  key.m_Modifiers = e.modifiers();
  key.m_Text = e.text();
  key.m_AutoRepeat = e.isAutoRepeat();
  key.m_Count = e.count();
  key.m_ScanCode = e.nativeScanCode();
  key.m_VirtualKey = e.nativeVirtualKey();
  key.m_NativeModifiers = e.nativeModifiers();
  return key;
}

bool CHeldKeys::AnswersAtOnce(const QWidget* target) {
  // A question or dialog shown meanwhile: its caller waits for the
  // computation anyway, as for a click.
  return target && target->window()->isModal();
}

bool CHeldKeys::Take(QObject* receiver, QEvent* e) {
  switch (e->type()) {
  case QEvent::ShortcutOverride: {
    // Not taken by the widget: whether the key is a shortcut is looked up
    // next, and the shortcut (or else the key press) follows at once.
    std::optional<Key> key = KeyOf(receiver, *static_cast<QKeyEvent*>(e));
    if (key && AnswersAtOnce(key->m_Target))
      return false;
    m_Override = key;
    return true;
  }
  case QEvent::KeyPress: {
    std::optional<Key> key = KeyOf(receiver, *static_cast<QKeyEvent*>(e));
    if (key && AnswersAtOnce(key->m_Target))
      return false;
    m_Override.reset();
    if (key && !DroppedAfterClick())
      Hold(*key, false);
    return true;
  }
  case QEvent::Shortcut: {
    // The key that a command's shortcut matched: looked up again when it is
    // delivered, where the focus then is.
    const QKeySequence sequence = static_cast<QShortcutEvent*>(e)->key();
    std::optional<Key> key = m_Override;
    m_Override.reset();
    if (!key || sequence.isEmpty() || sequence[0].key() != key->m_Key) {
      if (sequence.isEmpty())
        return true;
      QWidget* focus = QApplication::focusWidget();
      if (!focus)
        focus = m_App.MainFrame();
      if (!focus)
        return true;
      key = Key();
      key->m_Target = focus;
      key->m_Window = focus->window();
      key->m_Key = sequence[0].key();
      key->m_Modifiers = sequence[0].keyboardModifiers();
    }
    if (!DroppedAfterClick())
      Hold(*key, true);
    return true;
  }
  case QEvent::KeyRelease: {
    // The press is what is held: its release would come before it.
    std::optional<Key> key = KeyOf(receiver, *static_cast<QKeyEvent*>(e));
    return !(key && AnswersAtOnce(key->m_Target));
  }
  default:
    return false;
  }
}

void CHeldKeys::ClickRefused(QWidget* clicked) {
  // A click into the field being typed into (to move its cursor) leaves
  // the keys theirs; one elsewhere in a grid would have chosen another cell.
  QWidget* focus = QApplication::focusWidget();
  if (!focus || clicked == focus)
    return;
  m_AfterRefusedClick = true;
  Watch();
}

bool CHeldKeys::DroppedAfterClick() {
  if (!m_AfterRefusedClick)
    return false;
  if (CMainFrame* frame = m_App.MainFrame()) {
    if (m_App.IsBusy())
      frame->NoteCloseWaits(QStringLiteral("The keys typed after a click that was not carried out were not carried "
                                           "out either: Velmora is calculating (Esc stops)."));
    else
      frame->ShowStatusNote(QStringLiteral("The keys typed after a click that was not carried out were not carried "
                                           "out either: click where they go."));
  }
  return true;
}

void CHeldKeys::Watch() {
  const bool watch = m_Waiting > 0 || m_AfterRefusedClick;
  if (watch == m_Watching)
    return;
  if (watch)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
  m_Watching = watch;
}

void CHeldKeys::Hold(const Key& key, bool command) {
  ++m_Waiting;
  Watch();
  auto work = [self = QPointer<CHeldKeys>(this), key] {
    if (self)
      self->Deliver(key);
  };
  // A command's key says that it waits, as a command clicked in a menu
  // does; a key typed into a field waits without a word.
  if (!m_App.HoldWhileBusy(work, command ? CQelApp::HeldWork::Command : CQelApp::HeldWork::Quiet))
    m_App.RunWhenIdle(work);
}

void CHeldKeys::Deliver(const Key& key) {
  --m_Waiting;
  QWidget* to = nullptr;
  if (!m_RunDropped && key.m_Window) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == key.m_Window)
      to = focus;
    else if (key.m_Target && key.m_Target->isVisible())
      to = key.m_Target;
  }
  if (!to) {
    if (!m_RunDropped)
      if (CMainFrame* frame = m_App.MainFrame())
        frame->ShowStatusNote(
            QStringLiteral("The keys typed during the calculation were not carried out: their window has closed."));
    m_RunDropped = true;
  } else {
    // Sent rather than arrived: Qt looks up the key's shortcut first, as for
    // a key from the keyboard.
    ++m_Delivering;
    QKeyEvent press(QEvent::KeyPress, key.m_Key, key.m_Modifiers, key.m_ScanCode, key.m_VirtualKey,
                    key.m_NativeModifiers, key.m_Text, key.m_AutoRepeat, static_cast<quint16>(key.m_Count));
    const QPointer<QWidget> pressed(to);
    QCoreApplication::sendEvent(to, &press);
    if (pressed && QApplication::focusWidget() == pressed) {
      QKeyEvent release(QEvent::KeyRelease, key.m_Key, key.m_Modifiers, key.m_ScanCode, key.m_VirtualKey,
                        key.m_NativeModifiers, key.m_Text, key.m_AutoRepeat, static_cast<quint16>(key.m_Count));
      QCoreApplication::sendEvent(pressed, &release);
    }
    --m_Delivering;
  }
  if (m_Waiting == 0) {
    m_RunDropped = false;
    Watch();
  }
}

bool CHeldKeys::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
  case QEvent::KeyPress:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::KeyRelease:
    // A computation's pump decides for itself; a dialog's loop gets its keys.
    if (m_Delivering > 0 || m_App.IsBusy() || IsModalLoopOpen())
      return false;
    // After a refused click the keys wait for a click that says where they
    // go; Tab and Esc move on from the field by the keyboard.
    if (m_AfterRefusedClick && e->type() != QEvent::Shortcut) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) {
        m_AfterRefusedClick = false;
        Watch();
      }
    }
    if (m_Waiting == 0 && !m_AfterRefusedClick)
      return false;
    return Take(watched, e);
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
    if (!watched->isWindowType() || m_App.IsBusy() || IsModalLoopOpen())
      return false;
    // A click after the computation says where the keys after it go; the
    // keys typed before it that still wait are carried out first, where
    // they were typed, and the click then goes where it was made.
    if (m_AfterRefusedClick) {
      m_AfterRefusedClick = false;
      Watch();
    }
    if (m_Waiting > 0 && m_Delivering == 0)
      m_App.RunIdleWorkNow();
    return false;
  default:
    return false;
  }
}
