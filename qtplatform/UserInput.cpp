#include "qtplatform/UserInput.h"

#include <QEvent>

namespace {
int g_Depth = 0;

UserInputWatcher& Watcher()
{
    static UserInputWatcher watcher;
    return watcher;
}
} // namespace

void SetUserInputWatcher(UserInputWatcher watcher) { Watcher() = std::move(watcher); }

bool IsUserInputEvent(const QEvent* e)
{
    if (!e)
        return false;
    switch (e->type()) {
    // Only key input raises a shortcut.
    case QEvent::Shortcut:
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // From the window system, not sent by the program itself.
        return e->spontaneous();
    default:
        return false;
    }
}

bool UserInputRuns() { return g_Depth > 0; }

CUserInputScope::CUserInputScope(const QEvent* e) : m_Counts(IsUserInputEvent(e))
{
    if (m_Counts && ++g_Depth == 1 && Watcher())
        Watcher()(true);
}

CUserInputScope::~CUserInputScope()
{
    if (m_Counts && --g_Depth == 0 && Watcher())
        Watcher()(false);
}
