#include "app/HeldKeys.h"
#include "qtplatform/WhatHolds.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "qtplatform/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool IsCancelKey(int key, Qt::KeyboardModifiers modifiers) {
  return key == Qt::Key_Escape || key == Qt::Key_Cancel || (key == Qt::Key_Pause && (modifiers & Qt::ControlModifier));
}

// Ctrl, Shift, Alt and their like: pressed alone they type nothing.
bool IsModifierKey(int key) {
  return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
         key == Qt::Key_Super_R || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

// A key press as the rule knows it.
PumpEvent KindOfKey(const QKeyEvent& e) {
  const int key = e.key();
  if (IsCancelKey(key, e.modifiers()))
    return PumpEvent::CancelKey;
  if (IsModifierKey(key))
    return PumpEvent::ModifierKey;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
    return PumpEvent::MoveKey;
  if (key == Qt::Key_Return || key == Qt::Key_Enter || (key >= Qt::Key_F1 && key <= Qt::Key_F35))
    return PumpEvent::CommandKey;
  return PumpEvent::Key;
}

// The widget a press at the window goes to, as the window picks it, and the
// point in it; none where a popup or a grab picks it otherwise.
QWidget* WidgetUnder(QWindow* window, const QMouseEvent& e, QPoint& local) {
  if (QApplication::activePopupWidget() || QWidget::mouseGrabber())
    return nullptr;
  const QPoint at = e.position().toPoint();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) {
      QWidget* under = top->childAt(at);
      if (!under)
        under = top;
      local = under->mapFrom(top, at);
      return under;
    }
  return nullptr;
}

// A menu's item that carries out a command.
QAction* CommandAt(const QMenu& menu, QPoint local) {
  QAction* action = menu.actionAt(local);
  return action && !action->menu() && !action->isSeparator() && action->isEnabled() ? action : nullptr;
}

bool IsField(const QWidget* widget) {
  if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
    return true;
  // A text box takes its clicks in its viewport.
  const QWidget* box = qobject_cast<const QAbstractScrollArea*>(widget) ? widget : widget->parentWidget();
  return qobject_cast<const QTextEdit*>(box) || qobject_cast<const QPlainTextEdit*>(box);
}

} // namespace

CHeldKeys::CHeldKeys(CQelApp& app) : m_App(app) {}

CHeldKeys::~CHeldKeys() {
  if (m_Watching && qApp)
    qApp->removeEventFilter(this);
}

std::optional<CHeldKeys::Key> CHeldKeys::KeyOf(QObject* receiver, const QKeyEvent& e) {
  // A key arrives at its window first, which passes it on to the widget
  // that has the focus there; one the widget leaves goes on to its parents.
  auto* target = qobject_cast<QWidget*>(receiver);
  if (QWidget* focus = QApplication::focusWidget(); target && focus && target->isAncestorOf(focus))
    target = focus;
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

PumpTarget CHeldKeys::TargetOf(const QWidget* widget, QPoint local, const QWidget* typed) const {
  if (!widget)
    return PumpTarget::Nothing;
  CMainFrame* frame = m_App.MainFrame();
  // A question or dialog shown meanwhile.
  if (widget->window() != frame && widget->window()->isModal())
    return PumpTarget::Dialog;
  if (qobject_cast<const QMenuBar*>(widget))
    return PumpTarget::Menu;
  if (auto* menu = qobject_cast<const QMenu*>(widget))
    return CommandAt(*menu, local) ? PumpTarget::MenuCommand : PumpTarget::Menu;
  if (frame && frame->MdiArea()->isAncestorOf(widget)) {
    if (qobject_cast<const QTabBar*>(widget))
      return PumpTarget::Tab;
    if (qobject_cast<const QTabBar*>(widget->parentWidget()))
      return PumpTarget::TabCloseBox;
    if (qobject_cast<const QMdiSubWindow*>(widget))
      return PumpTarget::WindowBox;
  }
  if (qobject_cast<const QAbstractButton*>(widget))
    return PumpTarget::Button;
  if (typed && widget == typed)
    return PumpTarget::TypedField;
  if (IsField(widget))
    return PumpTarget::Field;
  if (qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QAbstractItemView*>(widget->parentWidget()))
    return PumpTarget::GridCell;
  return PumpTarget::Page;
}

PumpTarget CHeldKeys::KeyTargetOf(const QWidget* target) const {
  if (!target)
    return PumpTarget::Nothing;
  if (target->window() != m_App.MainFrame() && target->window()->isModal())
    return PumpTarget::Dialog;
  // After a refused click the field that kept the focus then (and the
  // editor a grid opens in it) is the field typed into.
  if (m_RefusedClick != RefusedClick::AfterTyping ||
      (m_KeptField && (target == m_KeptField || m_KeptField->isAncestorOf(target))))
    return PumpTarget::TypedField;
  return TargetOf(target, QPoint(), nullptr);
}

bool CHeldKeys::IsTypedInto(const QWidget* widget) const {
  if (!widget)
    return false;
  // Keys held for a field, or for a grid or sheet whose cell they open.
  if (widget == m_TypedInto && (IsField(widget) || qobject_cast<const QAbstractItemView*>(widget)))
    return true;
  if (auto* edit = qobject_cast<const QLineEdit*>(widget))
    return edit->isModified();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
    const auto* edit = spin->findChild<const QLineEdit*>();
    return edit && edit->isModified();
  }
  if (auto* text = qobject_cast<const QTextEdit*>(widget))
    return text->document()->isModified();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(widget))
    return text->document()->isModified();
  return false;
}

bool CHeldKeys::DuringComputation(QObject* receiver, QEvent* e, bool modalLoop) {
  return Decide(receiver, e, true, modalLoop);
}

bool CHeldKeys::eventFilter(QObject* watched, QEvent* e) {
  // A computation's pump decides for itself; the keys delivered now are no
  // new input.
  if (m_Delivering > 0 || m_App.IsBusy())
    return false;
  // Any pop-up takes its keys as usual, also one shown without a loop of its
  // own (a menu of the menu bar).
  const CWhatHolds holds = WhatHolds();
  return Decide(watched, e, false, holds.Loop() || holds.m_PopupWithoutLoop);
}

bool CHeldKeys::Decide(QObject* receiver, QEvent* e, bool computing, bool modalLoop) {
  PumpInput in;
  in.m_Computing = computing;
  in.m_ModalLoop = modalLoop;
  in.m_KeysWaiting = m_Waiting > 0;
  in.m_RefusedClick = m_RefusedClick;
  in.m_Press = m_Press;
  switch (e->type()) {
  case QEvent::KeyPress:
  case QEvent::ShortcutOverride:
  case QEvent::KeyRelease:
  case QEvent::Shortcut:
    return DecideKey(receiver, e, in);
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
    return DecideClick(receiver, static_cast<QMouseEvent*>(e), in);
  case QEvent::Wheel:
  case QEvent::ContextMenu:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonRelease:
  case QEvent::NonClientAreaMouseButtonDblClick:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
    in.m_Event = PumpEvent::Wheel;
    break;
  case QEvent::Drop:
    in.m_Event = PumpEvent::Drag;
    break;
  default:
    return false;
  }
  const PumpOutcome out = DecidePumpInput(in);
  Take(out);
  return out.m_Action != PumpAction::Pass;
}

bool CHeldKeys::DecideKey(QObject* receiver, QEvent* e, PumpInput in) {
  CMainFrame* frame = m_App.MainFrame();
  std::optional<Key> key;
  if (e->type() == QEvent::Shortcut) {
    // The key that a command's shortcut matched: the one whose lookup came
    // just before, else the shortcut's own key where the focus is.
    const QKeySequence sequence = static_cast<QShortcutEvent*>(e)->key();
    key = m_Override;
    m_Override.reset();
    if (!key || sequence.isEmpty() || sequence[0].key() != key->m_Key) {
      key.reset();
      QWidget* focus = QApplication::focusWidget();
      if (!focus)
        focus = frame;
      if (focus && !sequence.isEmpty()) {
        key = Key();
        key->m_Target = focus;
        key->m_Window = focus->window();
        key->m_Key = sequence[0].key();
        key->m_Modifiers = sequence[0].keyboardModifiers();
      }
    }
    if (frame && (receiver == frame->ExitAction() || frame->IsCloseCommand(receiver)))
      in.m_Event = PumpEvent::CloseShortcut;
    else if (key && IsCancelKey(key->m_Key, key->m_Modifiers))
      in.m_Event = PumpEvent::CancelKey;
    else
      in.m_Event = PumpEvent::Shortcut;
  } else {
    const auto& k = *static_cast<QKeyEvent*>(e);
    key = KeyOf(receiver, k);
    if (e->type() == QEvent::KeyRelease)
      in.m_Event = PumpEvent::KeyRelease;
    // A key that is some window's shortcut (Esc on the frame) may come only
    // as the lookup: its press never comes.
    else if (e->type() == QEvent::ShortcutOverride)
      in.m_Event = IsCancelKey(k.key(), k.modifiers()) ? PumpEvent::CancelKey
                   : IsModifierKey(k.key())             ? PumpEvent::ModifierKey
                                                        : PumpEvent::KeyLookup;
    else
      in.m_Event = KindOfKey(k);
    if (e->type() == QEvent::KeyPress)
      m_Override.reset();
  }
  in.m_Target = KeyTargetOf(key ? key->m_Target.data() : nullptr);
  if (e->type() == QEvent::KeyRelease)
    in.m_KeyPressPassed = !PressKept(static_cast<QKeyEvent*>(e)->key());
  const PumpOutcome out = DecidePumpInput(in);
  Take(out);
  // What became of a press, for its release.
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    const int code = static_cast<QKeyEvent*>(e)->key();
    std::erase(m_KeptPresses, code);
    const bool passed = out.m_Action == PumpAction::Pass || out.m_Action == PumpAction::PassAfterKeys;
    if (e->type() == QEvent::KeyPress && !passed)
      m_KeptPresses.push_back(code);
  }
  switch (out.m_Action) {
  case PumpAction::Pass:
  case PumpAction::PassAfterKeys:
    return false;
  case PumpAction::Cancel:
    m_App.SetCancelFlag(1);
    return true;
  case PumpAction::Close:
    // Exit's key asks the frame to close as its close box does, and Ctrl+W
    // and Ctrl+F4 are remembered as the close box is: each says why it waits.
    if (frame && receiver == frame->ExitAction())
      QTimer::singleShot(0, frame, [frame] { frame->close(); });
    else if (auto* action = qobject_cast<QAction*>(receiver); frame && action)
      QTimer::singleShot(0, frame, [action = QPointer<QAction>(action)] {
        if (action)
          action->trigger();
      });
    return true;
  case PumpAction::Hold:
    // A lookup is only noted: the key press or the shortcut follows at once.
    if (e->type() == QEvent::ShortcutOverride) {
      m_Override = key;
    } else if (key && e->type() == QEvent::KeyRelease) {
      Key release = *key;
      release.m_Release = true;
      Hold(release, false);
    } else if (key) {
      Hold(*key, out.m_Word == PumpWord::Waits);
    }
    return true;
  default:
    return true;
  }
}

bool CHeldKeys::DecideClick(QObject* receiver, QMouseEvent* e, PumpInput in) {
  const bool atWindow = receiver->isWindowType();
  // After the computation a click is decided at its window, before any
  // widget acts on it.
  if (!in.m_Computing && !atWindow)
    return false;
  // Without the program's window (starting, closing down) no click of a
  // computation's pump reaches anything.
  if (in.m_Computing && !in.m_ModalLoop && !m_App.MainFrame())
    return true;
  QPoint local;
  QWidget* widget = nullptr;
  if (atWindow)
    widget = WidgetUnder(static_cast<QWindow*>(receiver), *e, local);
  else {
    widget = qobject_cast<QWidget*>(receiver);
    local = e->position().toPoint();
    if (!widget)
      return true;
  }
  const bool left = e->button() == Qt::LeftButton;
  switch (e->type()) {
  case QEvent::MouseButtonPress:
    in.m_Event = left ? PumpEvent::Press : PumpEvent::RightPress;
    break;
  case QEvent::MouseButtonDblClick:
    in.m_Event = left ? PumpEvent::DoubleClick : PumpEvent::RightPress;
    break;
  default:
    in.m_Event = PumpEvent::Release;
    break;
  }
  if (in.m_Event != PumpEvent::Release) {
    in.m_Target = TargetOf(widget, local, QApplication::focusWidget());
    in.m_FieldTyped = in.m_Computing && IsTypedInto(QApplication::focusWidget());
  } else if (m_Press == PressFate::Button) {
    in.m_Target = widget && widget == m_Button && m_Button->isEnabled() && m_Button->rect().contains(local)
                      ? PumpTarget::Button
                      : PumpTarget::Page;
  } else if (atWindow) {
    // The window hands it on to the widget that has its press, which decides.
    in.m_Target = PumpTarget::Nothing;
  } else {
    in.m_Target = TargetOf(widget, local, QApplication::focusWidget());
    // A release away from a button, or on a disabled one, is no click.
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (in.m_Target == PumpTarget::Button && !(button->isEnabled() && button->rect().contains(local)))
      in.m_Target = PumpTarget::Page;
  }
  // The button kept goes with its release, or with a press that comes first.
  const QPointer<QAbstractButton> kept = m_Button;
  m_Button.clear();
  const PumpOutcome out = DecidePumpInput(in);
  Take(out);
  switch (out.m_Action) {
  case PumpAction::Pass:
    return false;
  case PumpAction::PassAfterKeys:
    // The keys typed before the click are carried out first, where they
    // were typed; the click then goes where it was made.
    if (m_Delivering == 0)
      m_App.RunIdleWorkNow();
    return false;
  case PumpAction::KeepPress:
    m_Button = qobject_cast<QAbstractButton*>(widget);
    return true;
  case PumpAction::Hold:
    if (in.m_Event == PumpEvent::Release && in.m_Target == PumpTarget::Button) {
      const QPointer<QAbstractButton> button =
          in.m_Press == PressFate::Button ? kept.data() : qobject_cast<QAbstractButton*>(widget);
      HoldWork(
          [button] {
            if (button && button->isEnabled())
              button->click();
          },
          out.m_Word);
    } else if (auto* menu = qobject_cast<QMenu*>(widget); menu && in.m_Target == PumpTarget::MenuCommand) {
      const QPointer<QAction> action = CommandAt(*menu, local);
      while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
      // A command on the window in front acts on the one the menu was opened
      // over, or on nothing once the computation has closed it or put another
      // in front. Commands that need no window (CommandReach: New, a recent
      // file, Tile Vertically, Help) are carried out whatever is in front.
      CMainFrame* frame = m_App.MainFrame();
      QMdiSubWindow* front = frame ? frame->MdiArea()->currentSubWindow() : nullptr;
      HoldWork(
          [action, hadFront = front != nullptr, front = QPointer<QMdiSubWindow>(front)] {
            if (!action || !action->isEnabled())
              return;
            CQelApp* app = CQelApp::Get();
            CMainFrame* frame = app ? app->MainFrame() : nullptr;
            if (frame && !CarriesOutHeldCommand(CommandReachOf(*action), hadFront,
                                                 frame->MdiArea()->currentSubWindow() == front)) {
              frame->ShowStatusNote(QStringLiteral("\"%1\" was not carried out: the window it was picked for is no "
                                                   "longer in front.")
                                        .arg(action->text().remove(QLatin1Char('&'))));
              return;
            }
            action->trigger();
          },
          out.m_Word);
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
      const int index = tabs->tabAt(local);
      if (index >= 0)
        HoldWork(
            [tabs = QPointer<QTabBar>(tabs), index] {
              if (tabs && index < tabs->count())
                tabs->setCurrentIndex(index);
            },
            out.m_Word);
    }
    return true;
  default:
    return true;
  }
}

void CHeldKeys::Take(const PumpOutcome& out) {
  if (out.m_RefusedClick == RefusedClick::AfterTyping && m_RefusedClick != RefusedClick::AfterTyping)
    m_KeptField = QApplication::focusWidget();
  else if (out.m_RefusedClick == RefusedClick::None)
    m_KeptField.clear();
  // What a refused click shuts out is looked at again when its computation
  // has returned, after the keys typed before it.
  if (out.m_RefusedClick != RefusedClick::None && !m_ReturnAwaited)
    m_ReturnAwaited = m_App.HoldWhileBusy(
        [self = QPointer<CHeldKeys>(this)] {
          if (self)
            self->Returned();
        },
        CQelApp::HeldWork::Quiet);
  m_RefusedClick = out.m_RefusedClick;
  m_Press = out.m_Press;
  if (out.m_Action == PumpAction::Refuse)
    if (CMainFrame* frame = m_App.MainFrame()) {
      frame->NoteCloseWaits(QString::fromUtf8(PumpWordText(out.m_Word)));
    }
  Watch();
}

void CHeldKeys::Returned() {
  m_ReturnAwaited = false;
  PumpInput in;
  in.m_Event = PumpEvent::Returned;
  in.m_KeysWaiting = m_Waiting > 0;
  in.m_RefusedClick = m_RefusedClick;
  in.m_Press = m_Press;
  Take(DecidePumpInput(in));
}

void CHeldKeys::Watch() {
  const bool watch = m_Waiting > 0 || m_RefusedClick != RefusedClick::None || m_Press != PressFate::Passed;
  if (watch == m_Watching)
    return;
  if (watch)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
  m_Watching = watch;
}

void CHeldKeys::HoldWork(const std::function<void()>& work, PumpWord word) {
  // A command's key or click says that it waits, as a command clicked in a
  // menu does; a key typed into a field waits without a word.
  if (!m_App.HoldWhileBusy(work, word == PumpWord::Waits ? CQelApp::HeldWork::Command : CQelApp::HeldWork::Quiet))
    m_App.RunWhenIdle(work);
}

bool CHeldKeys::PressKept(int key) const {
  return std::find(m_KeptPresses.begin(), m_KeptPresses.end(), key) != m_KeptPresses.end();
}

void CHeldKeys::Hold(const Key& key, bool command) {
  ++m_Waiting;
  if (!command && !key.m_Release)
    m_TypedInto = key.m_Target;
  Watch();
  HoldWork(
      [self = QPointer<CHeldKeys>(this), key] {
        if (self)
          self->Deliver(key);
      },
      command ? PumpWord::Waits : PumpWord::None);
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
    const auto send = [&key](QEvent::Type type, QWidget* receiver) {
      QKeyEvent e(type, key.m_Key, key.m_Modifiers, key.m_ScanCode, key.m_VirtualKey, key.m_NativeModifiers,
                  key.m_Text, key.m_AutoRepeat, static_cast<quint16>(key.m_Count));
      QCoreApplication::sendEvent(receiver, &e);
    };
    if (key.m_Release) {
      // The end of a key whose press went where it was typed.
      send(QEvent::KeyRelease, to);
    } else {
      const QPointer<QWidget> pressed(to);
      send(QEvent::KeyPress, to);
      if (pressed && QApplication::focusWidget() == pressed)
        send(QEvent::KeyRelease, pressed);
      // The press has arrived now, with its release.
      std::erase(m_KeptPresses, key.m_Key);
    }
    --m_Delivering;
  }
  if (m_Waiting == 0) {
    m_RunDropped = false;
    m_TypedInto.clear();
    Watch();
  }
}
