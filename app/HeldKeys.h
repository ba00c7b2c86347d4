#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class CQelApp;
class QEvent;
class QKeyEvent;
class QWidget;

// Keys typed while a computation pumps the events wait for it, as held
// clicks and commands do, and reach the program afterwards in the order
// they were typed: the digits of a number into the cell being edited,
// Ctrl+A and a new name into the sheet, Enter and F5 after them. Each is
// delivered as a key that arrives then: to the widget that has the focus
// in its window, its shortcut looked up at that moment, so the keys after
// an Enter that closed an editor go where the focus went. While keys
// wait, newer ones join them at the end and none overtakes an older one.
// A key whose window has gone is dropped, and with it the rest of its
// run, so no editor takes a value some of whose keys were lost; the
// status bar says so. A click refused meanwhile leaves the focus where it
// was: the keys typed after it were meant for what was clicked, and they
// are not carried out anywhere until a click after the computation (or
// Tab or Esc) says where keys go; the status bar says so too. A click
// after the computation, while keys typed during it still wait, comes
// after them.
class CHeldKeys : public QObject {
public:
  explicit CHeldKeys(CQelApp& app);
  ~CHeldKeys() override;
  CHeldKeys(const CHeldKeys&) = delete;
  CHeldKeys& operator=(const CHeldKeys&) = delete;

  // Takes a key event (a key press, a shortcut's override, the shortcut,
  // a key release) that must not reach its widget now: a press or a
  // shortcut is held, an override only noted, a release dropped. False for
  // a key meant for a question or dialog open meanwhile, which answers at
  // once.
  bool Take(QObject* receiver, QEvent* e);
  // Keys wait to be delivered.
  bool IsWaiting() const { return m_Waiting > 0; }
  // A click on this widget was refused during a computation. Unless the
  // click was in the widget being typed into, the keys typed from now on
  // are dropped until a click after the computation (or Tab or Esc) says
  // where they go.
  void ClickRefused(QWidget* clicked);

protected:
  // While keys wait, newer keys join them, and a click waits for them.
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
  };
  static std::optional<Key> KeyOf(QObject* receiver, const QKeyEvent& e);
  static bool AnswersAtOnce(const QWidget* target);
  void Hold(const Key& key, bool command);
  // True while the keys after a refused click are dropped: the first one
  // dropped says so in the status bar.
  bool DroppedAfterClick();
  // Watches the application's input while keys wait or are dropped.
  void Watch();
  void Deliver(const Key& key);

  CQelApp& m_App;
  std::optional<Key> m_Override; // the key whose shortcut Qt is looking up
  int m_Waiting = 0;
  int m_Delivering = 0;
  bool m_Watching = false;
  bool m_RunDropped = false;
  bool m_AfterRefusedClick = false;
};
