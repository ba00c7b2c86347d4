/*
 * Gives the program one current set of services, with a silent default when none is set, and the
 * shared logic for messages, progress and long calculations. A calculation is bracketed by
 * BeginCalculation and EndCalculation, which nest. In between, the working code calls
 * CalculationStopped or CalculationStoppedNow, which let events through at intervals and report
 * whether a cancel was requested. CStretchPace serves loops that work in stretches, sizing each
 * one from the time the last one took.
 */
#include "platform/AppServices.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "platform/FileTypeCodes.h"

namespace {
IAppServices* g_services = nullptr;

// The static is built on first use, so the fallback also works while other globals are still being
// constructed.
CAppServices& SilentServices()
{
    static CAppServices services;
    return services;
}
} // namespace

std::vector<FileAssoc> DefaultFileAssociations()
{
    std::vector<FileAssoc> table;
    table.reserve(std::size(kDefaultExtensions));
    for (const ExtensionRow& row : kDefaultExtensions)
        table.push_back({row.m_Extension, static_cast<int>(row.m_Code)});
    return table;
}

IAppServices& GetAppServices() { return g_services ? *g_services : SilentServices(); }

namespace {
// Declared ahead because g_Poll, which it resets, is defined further down; both unnamed namespaces
// are the same one within this source file.
void ForgetLastLook();
}

// Ownership stays with the caller: the old pointer is returned, not deleted, so it can be put back
// later. Null brings the silent services back.
IAppServices* SetAppServices(IAppServices* services)
{
    IAppServices* previous = g_services;
    g_services = services;
    // The time of the last look was read off the clock of the services
    // before: against another clock it could put off the first look.
    ForgetLastLook();
    return previous;
}

int IAppServices::ShowMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return DisplayMessage(kIconExclamation, text);
}

int IAppServices::ShowErrorMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return DisplayMessage(kIconStop, text);
}

int IAppServices::ShowNote(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return DisplayNote(text);
}

int IAppServices::ShowWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return DisplayWarning(text);
}

CAppServices::CAppServices() : m_FileAssoc(DefaultFileAssociations()) {}

int CAppServices::DisplayMessage(int, const std::string&) { return kAnswerOk; }

// With nobody there to ask, a question counts as declined.
int CAppServices::AskYesNo(const std::string&) { return kAnswerNo; }

std::uint32_t CAppServices::TickCount() const
{
    using namespace std::chrono;
    // The cut to 32 bits wraps after about 49.7 days. Callers subtract two readings as unsigned,
    // which stays right across the wrap: 5 - 0xFFFFFFFB gives 10.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CAppServices::SleepMs(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CAppServices::BeginProgress(int first, int last, const std::string& text)
{
    // An empty, reversed or negative range, such as 5 to 5, becomes 0 to 100.
    if (first >= last || first < 0) {
        first = 0;
        last = 100;
    }
    m_ProgressFirst = first;
    m_ProgressLast = last;
    m_ProgressPos = 0;
    m_ProgressTick = TickCount();
    m_ProgressActive = true;
    ShowProgressBar(first, last, text);
}

bool CAppServices::WindingDown() const
{
    // A stopped calculation only runs to its return: the events wait for it
    // (Esc has been heard, and a click would find the page in between).
    return m_CalculationDepth > 0 && m_CancelRequested != 0;
}

void CAppServices::SetProgress(int position)
{
    if (WindingDown())
        return;
    const std::uint32_t now = TickCount();
    if (now - m_ProgressTick <= kProgressIntervalMs)
        return;
    // Events come before the test of m_ProgressActive, since handling them may end the progress.
    PumpMessages();
    if (m_ProgressActive) {
        m_ProgressPos = position;
        MoveProgressBar(position);
    }
    m_ProgressTick = now;
}

void CAppServices::AdvanceProgress(int n)
{
    // Counted before the early returns, so steps that come too soon to be drawn still show in the
    // next move of the bar.
    m_ProgressPos += n;
    if (WindingDown())
        return;
    const std::uint32_t now = TickCount();
    if (now - m_ProgressTick <= kProgressIntervalMs)
        return;
    PumpMessages();
    if (m_ProgressActive)
        MoveProgressBar(m_ProgressPos);
    m_ProgressTick = now;
}

void CAppServices::EndProgress()
{
    if (!m_ProgressActive)
        return;
    m_ProgressActive = false;
    HideProgressBar();
}

int CAppServices::PumpMessages()
{
    ProcessEvents();
    return m_CancelRequested;
}

void CAppServices::BeginCalculation(const std::string& analysisName)
{
    // Only the outermost call sets the name and clears the cancel request. A nested one must leave
    // the request alone, or a stop already asked for would be lost.
    if (m_CalculationDepth++ == 0) {
        m_CalculationName = analysisName;
        m_CancelRequested = 0;
    }
    BeginWaitCursor();
}

std::string CalculationEndNote(const std::string& analysisName, int how)
{
    // Stopped and refused codes share the cases below and differ only in this word; a code without
    // a case gives an empty note.
    const char* ended = IsStoppedCode(how) ? " stopped: " : " refused: ";
    const std::string start = "Calculation of " + analysisName + ended;
    switch (how) {
    case kStoppedPageKept:
        return start + "the page is as it was.";
    case kStoppedOtherChangesKept:
        return start + "its results and parameters are as they were; the change's other edits stay, and Undo "
                       "takes them back.";
    case kStoppedPageNotKept:
    case kRefusedPageNotKept:
        return start + "the page before it could not be kept (not enough memory, and the disk could not hold it), "
                       "so the window is empty.";
    case kStoppedPageNotGivenBack:
    case kRefusedPageNotGivenBack:
        return start + "the page before it could not be given back, so the window is empty.";
    case kStoppedPageInUndo:
    case kRefusedPageInUndo:
        return start + "the page before it could not be kept beside it (not enough memory), so the window is "
                       "empty; Undo brings it back.";
    default:
        return {};
    }
}

void CAppServices::EndCalculation(int)
{
    EndWaitCursor();
    // The depth never drops below zero on a surplus call. The cancel request is left set here; the
    // next outermost BeginCalculation clears it.
    if (m_CalculationDepth > 0 && --m_CalculationDepth == 0)
        m_CalculationName.clear();
}

namespace {

struct CalculationPoll {
    std::uint64_t work = 0;
    std::uint32_t lastPump = 0;
};
CalculationPoll g_Poll;

void ForgetLastLook() { g_Poll = CalculationPoll(); }

// The look itself: the events are handled when 100 ms have passed since
// they were last.
bool LookNow(IAppServices& app)
{
    // Reset even when the look turns out to be too early, so the clock is not read again until
    // another batch of work has been counted.
    g_Poll.work = 0;
    const std::uint32_t now = app.TickCount();
    if (now - g_Poll.lastPump < 100)
        return false;
    app.PumpMessages();
    // Read again after the events: with the earlier reading, a handler that took over 100 ms would
    // make the next look due at once.
    g_Poll.lastPump = app.TickCount();
    return app.GetCancelFlag() != 0;
}

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool CalculationStopped(std::uint64_t work)
{
    IAppServices& app = GetAppServices();
    // Outside a calculation a flag left from earlier work stops nothing.
    if (!app.IsCalculating())
        return false;
    // Tested before any counting, so a request already made is seen on the very next call.
    if (app.GetCancelFlag())
        return true;
    // The clock is read after some 64k steps of work.
    g_Poll.work += work;
    // With 1000 steps a call, the 66th call reaches 66000, passes 65536 and leads to a look.
    if (g_Poll.work < (1u << 16))
        return false;
    return LookNow(app);
}

// For callers whose steps are long: it skips the work count, though LookNow still keeps the 100 ms
// between event rounds.
bool CalculationStoppedNow()
{
    IAppServices& app = GetAppServices();
    if (!app.IsCalculating())
        return false;
    if (app.GetCancelFlag())
        return true;
    return LookNow(app);
}

// Read once, so a pace made outside a calculation hands out all the work in one stretch and its
// Stopped stays false.
CStretchPace::CStretchPace() : m_Calculating(GetAppServices().IsCalculating()) {}

std::uint64_t CStretchPace::Next(std::uint64_t left)
{
    if (!m_Calculating)
        m_Last = left;
    else
        m_Last = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(m_Size));
    // At least 1 is returned even when nothing is left, so the caller has to end its loop on its
    // own count.
    m_Last = std::max<std::uint64_t>(m_Last, 1);
    m_StartNs = SteadyNs();
    return m_Last;
}

bool CStretchPace::Stopped()
{
    if (!m_Calculating)
        return false;
    if (m_Last > 0) {
        // A stretch that took t ms at m_Last steps sets the next one to
        // kStretchMs at the same pace, held between a sixteenth and four
        // times the stretch timed: one slow stretch (page faults, a busy
        // machine) does not make the next one tiny, nor a fast one huge.
        const double ms = static_cast<double>(SteadyNs() - m_StartNs) * 1e-6;
        const double size = static_cast<double>(m_Last);
        // 1600 steps that took twice kStretchMs give 800 next; whatever the time, the result stays
        // between 100 and 6400. A time of zero takes the upper limit instead of dividing by it.
        const double paced = ms > 0.0 ? size * (kStretchMs / ms) : 4.0 * size;
        m_Size = std::max(1.0, std::clamp(paced, size / 16.0, 4.0 * size));
        // Marks the stretch as timed, so a second call without Next in between does not change the
        // size again.
        m_Last = 0;
    }
    return CalculationStoppedNow();
}
