#include "qtplatform/UserInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <vector>

namespace {
int g_Depth = 0;

// What is being delivered, innermost last: the user's input (and the event
// loop it runs in) or a pause of it.
struct CFrame {
    bool m_Users;
    int m_LoopLevel;
};
std::vector<CFrame>& Frames()
{
    static std::vector<CFrame> frames;
    return frames;
}

int LoopLevel()
{
    QThread* thread = QThread::currentThread();
    return thread ? thread->loopLevel() : 0;
}

UserInputWatcher& Watcher()
{
    static UserInputWatcher watcher;
    return watcher;
}

// Right after the user's input: what it queued for itself (an item view
// commits a typed value by a queued call once the key has been handled)
// runs before this event, posted at the input's end, clears it.
bool g_Tail = false;

class CTailEnd : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        g_Tail = false;
        return true;
    }
};

CTailEnd& TailEnd()
{
    static CTailEnd* const tail = new CTailEnd;
    return *tail;
}

void Begin()
{
    Frames().push_back({true, LoopLevel()});
    if (++g_Depth == 1 && Watcher())
        Watcher()(true);
}

void End()
{
    Frames().pop_back();
    if (--g_Depth == 0) {
        if (QCoreApplication::instance()) {
            g_Tail = true;
            QCoreApplication::postEvent(&TailEnd(), new QEvent(QEvent::User));
        }
        if (Watcher())
            Watcher()(false);
    }
}
} // namespace

void SetUserInputWatcher(UserInputWatcher watcher) { Watcher() = std::move(watcher); }

bool IsUserInputEvent(const QEvent* e, const QObject* receiver)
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
    // The window manager's close (the close box, Alt+F4): the widget hears
    // it as from the window system only then; the program's own close()
    // reaches it as a close the program sent.
    case QEvent::Close:
        return e->spontaneous() && receiver && receiver->isWidgetType();
    default:
        return false;
    }
}

bool UserInputRuns() { return g_Depth > 0; }

bool UserInputActs()
{
    const std::vector<CFrame>& frames = Frames();
    return !frames.empty() && frames.back().m_Users && frames.back().m_LoopLevel == LoopLevel();
}

CUserInputScope::CUserInputScope(const QObject* receiver, const QEvent* e)
    : m_Counts(IsUserInputEvent(e, receiver) || (g_Tail && e && e->type() == QEvent::MetaCall))
{
    if (m_Counts)
        Begin();
}

CUserInputScope::~CUserInputScope()
{
    if (m_Counts)
        End();
}

CUserInputResumed::CUserInputResumed(bool users) : m_Counts(users)
{
    if (m_Counts)
        Begin();
}

CUserInputResumed::~CUserInputResumed()
{
    if (m_Counts)
        End();
}

CUserInputPause::CUserInputPause() { Frames().push_back({false, LoopLevel()}); }

CUserInputPause::~CUserInputPause() { Frames().pop_back(); }
