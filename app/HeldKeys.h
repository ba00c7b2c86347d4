#pragma once
#include "models/PumpInputRule.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CQelApp;
class QAbstractButton;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

// The input that arrives while a computation pumps the events, and after it
// while what it held still waits: which row of the pump's input rule
// (models/PumpInputRule.h) an event is, and the outcome carried out.
//
// Keys typed during a computation wait for it, as held clicks and commands
// do, and reach the program afterwards in the order they were typed: the
// digits of a number into the cell being edited, Ctrl+A and a new name into
// the sheet, Enter and F5 after them. Each is delivered as a key that
// arrives then: to the widget that has the focus in its window, its
// shortcut looked up at that moment, so the keys after an Enter that closed
// an editor go where the focus went. While keys wait, newer ones join them
// at the end and none overtakes an older one. A key whose window has gone is
// dropped, and with it the rest of its run, so no editor takes a value some
// of whose keys were lost; the status bar says so. A click is decided at its
// window, before Qt gives the focus to the widget clicked, so a refused
// click leaves the focus with the keys typed before it.
class CHeldKeys : public QObject {
public:
  explicit CHeldKeys(CQelApp& app);
  ~CHeldKeys() override;
  CHeldKeys(const CHeldKeys&) = delete;
  CHeldKeys& operator=(const CHeldKeys&) = delete;

  // Decides an event that arrives while a computation pumps the events;
  // `modalLoop` when a dialog's loop runs above the pump. True when the
  // event must not reach its receiver now.
  bool DuringComputation(QObject* receiver, QEvent* e, bool modalLoop);
  // Keys wait to be delivered.
  bool IsWaiting() const { return m_Waiting > 0; }

protected:
  // After the computation, while keys wait, a refused click decides where
  // keys go or a button's press waits for its release.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  struct Key {
    QPointer<QWidget> m_Target; // the widget it arrived for
    QPointer<QWidget> m_Window; // that widget's window
    int m_Key = 0;
    Qt::KeyboardModifiers m_Modifiers;
    QString m_Text;
    bool m_AutoRepeat = false;
    int m_Count = 1;
    quint32 m_ScanCode = 0;
    quint32 m_VirtualKey = 0;
    quint32 m_NativeModifiers = 0;
    bool m_Release = false; // only the key's release: its press reached its widget
  };
  static std::optional<Key> KeyOf(QObject* receiver, const QKeyEvent& e);
  bool Decide(QObject* receiver, QEvent* e, bool computing, bool modalLoop);
  bool DecideKey(QObject* receiver, QEvent* e, PumpInput in);
  bool DecideClick(QObject* receiver, QMouseEvent* e, PumpInput in);
  // What a widget is to the rule (`local`: the point clicked in it; `typed`:
  // the widget the keys go to); a key's target is the field typed into
  // unless a refused click's field has lost the focus since.
  PumpTarget TargetOf(const QWidget* widget, QPoint local, const QWidget* typed) const;
  PumpTarget KeyTargetOf(const QWidget* target) const;
  // Keys were typed into the widget (a field), held or arrived.
  bool IsTypedInto(const QWidget* widget) const;
  // The outcome's state and word.
  void Take(const PumpOutcome& out);
  // The computation has returned: what its refused click shut out ends.
  void Returned();
  void HoldWork(const std::function<void()>& work, PumpWord word);
  void Hold(const Key& key, bool command);
  // The key's press was held or refused, not passed: its release goes with it.
  bool PressKept(int key) const;
  // Watches the application's input while anything of the rule waits.
  void Watch();
  void Deliver(const Key& key);

  CQelApp& m_App;
  std::optional<Key> m_Override; // the key whose shortcut Qt is looking up
  int m_Waiting = 0;
  int m_Delivering = 0;
  bool m_Watching = false;
  bool m_RunDropped = false;
  RefusedClick m_RefusedClick = RefusedClick::None;
  bool m_ReturnAwaited = false;
  QPointer<QWidget> m_KeptField;  // the field that kept the focus at a refused click after typing
  QPointer<QWidget> m_TypedInto;  // the field the held keys were typed into
  PressFate m_Press = PressFate::Passed;
  QPointer<QAbstractButton> m_Button; // the button whose press was kept
  std::vector<int> m_KeptPresses;     // keys whose last press did not reach its widget
};
