#pragma once
// Whether the user's own input is being handled: a key, a click, a wheel
// turn from the window system, the window manager's close (the title bar's
// close button, Alt+F4), or a shortcut, with everything it starts (a menu
// command, a dialog the user opened and its loop). The application's notify
// marks each such event while it is delivered.

class QEvent;
class QObject;

// Whether the event comes from the user at the screen. The window
// manager's close counts where it reaches the widget (a close the program
// asked of its window comes to the window as the window system's too).
bool IsUserInputEvent(const QEvent* e, const QObject* receiver = nullptr);
// Whether an event of the user's is being delivered now (also inside the
// loop of a dialog or a box it opened).
bool UserInputRuns();
// Whether what runs now is the user's input itself: an event of the user's
// is delivered, and not from inside an event loop it opened (a dialog's,
// where a timer or a fetch may run) nor from a computation's pump.
bool UserInputActs();

// Marks the delivery of one event: the user's input while it lives when
// the event is one (IsUserInputEvent), or a queued call that the user's
// input left behind (an item view commits a typed value so).
class CUserInputScope {
public:
    CUserInputScope(const QObject* receiver, const QEvent* e);
    ~CUserInputScope();
    CUserInputScope(const CUserInputScope&) = delete;
    CUserInputScope& operator=(const CUserInputScope&) = delete;

private:
    bool m_Counts;
};

// Work the user picked earlier and that runs now (a command or keys held
// during a computation, a file the user's second start handed over): the
// user's input while it lives when `users`.
class CUserInputResumed {
public:
    explicit CUserInputResumed(bool users);
    ~CUserInputResumed();
    CUserInputResumed(const CUserInputResumed&) = delete;
    CUserInputResumed& operator=(const CUserInputResumed&) = delete;

private:
    bool m_Counts;
};

// While it lives, what is delivered is no part of the user's input that
// runs (a computation's pump hands out timers, fetches and calls), unless
// it is the user's own event.
class CUserInputPause {
public:
    CUserInputPause();
    ~CUserInputPause();
    CUserInputPause(const CUserInputPause&) = delete;
    CUserInputPause& operator=(const CUserInputPause&) = delete;
};
