#pragma once
// Whether the user's own input is being handled: a key, a click, a wheel
// turn from the window system, or a shortcut, with everything it starts
// (a menu command, a dialog the user opened and its loop). The
// application's notify marks each such event while it is delivered.
#include <functional>

class QEvent;

// Whether the event comes from the user at the screen.
bool IsUserInputEvent(const QEvent* e);
// Whether an event of the user's is being delivered now (also inside the
// loop of a dialog or a box it opened).
bool UserInputRuns();

// Told when the user's input begins (true) and when all of it has been
// delivered (false); an empty function tells nobody.
using UserInputWatcher = std::function<void(bool begins)>;
void SetUserInputWatcher(UserInputWatcher watcher);

// Marks the delivery of one event: the user's input while it lives when
// the event is one (IsUserInputEvent).
class CUserInputScope {
public:
    explicit CUserInputScope(const QEvent* e);
    ~CUserInputScope();
    CUserInputScope(const CUserInputScope&) = delete;
    CUserInputScope& operator=(const CUserInputScope&) = delete;

private:
    bool m_Counts;
};
