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

// Right after the user's input: the queued calls it left for itself (an
// item view commits a typed value by one once the key has been handled).
// Each input posts a mark as it begins and one as it ends; what the queue
// delivers between them was posted while the input ran, what came before
// the first mark was posted before it.
int g_TailMarks = 0;

class CTailMark : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            ++g_TailMarks;
        else if (e->type() == QEvent::Type(QEvent::User + 1))
            --g_TailMarks;
        else
            return QObject::event(e);
        return true;
    }
};

CTailMark& TailMark()
{
    static CTailMark* const mark = new CTailMark;
    return *mark;
}

void Begin()
{
    Frames().push_back({true, LoopLevel()});
    if (++g_Depth == 1 && QCoreApplication::instance())
        QCoreApplication::postEvent(&TailMark(), new QEvent(QEvent::User));
}

void End()
{
    Frames().pop_back();
    if (--g_Depth == 0 && QCoreApplication::instance())
        QCoreApplication::postEvent(&TailMark(), new QEvent(QEvent::Type(QEvent::User + 1)));
}
} // namespace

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
    : m_Counts(IsUserInputEvent(e, receiver) || (g_TailMarks > 0 && e && e->type() == QEvent::MetaCall))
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
