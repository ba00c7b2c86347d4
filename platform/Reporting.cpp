/*
 * Formats messages and passes errors and progress to the application's services. The ReportError
 * family turns its arguments into text and hands it to the virtual Report, where the level decides
 * whether it is shown. The two progress classes share the application's one progress display: each
 * begins it, limits updates by the tick count and ends it at the latest in its destructor.
 */
#include "platform/Reporting.h"

#include <algorithm>
#include <new>

#include "platform/AppServices.h"

namespace {
// Cuts to at most maxBytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t maxBytes)
{
    // Past this test text[end] is a valid index to the first byte cut off. While that is a
    // continuation byte (10xxxxxx) the cut moves back: a one-byte letter and a two-byte one cut to
    // 2 bytes leave just the first.
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}
} // namespace

void IErrorReporting::ReportError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Report(Level::Error, text);
}

void IErrorReporting::ReportVerbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Report(Level::Verbose, text);
}

void IErrorReporting::ReportWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Report(Level::Warning, text);
}

std::string CErrorReporting::ExceptionText(const char* context, const std::exception& e)
{
    // Gives "context:" with the message after a blank line, or "context." when the message is
    // empty. A null context counts as empty.
    std::string message;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        message = "Not enough memory";
    else
        message = CutUtf8(e.what() ? e.what() : "", kMaxExceptionMessage);
    const std::string heading = context ? context : "";
    if (message.empty())
        return heading + ".";
    return heading + ":\n\n" + message + ".";
}

void CErrorReporting::ReportException(const char* context, const std::exception& e)
{
    GetAppServices().DisplayMessage(kIconExclamation, ExceptionText(context, e));
}

void CErrorReporting::Report(Level level, const std::string& text)
{
    IAppServices& app = GetAppServices();
    // Only Verbose is filtered; errors and warnings are shown in any case.
    if (level == Level::Verbose && app.GetRunningScriptCount() <= 0 && !app.IsAutomationCallActive())
        return;
    app.DisplayMessage(kIconExclamation, text);
}

CProgressReporting::~CProgressReporting()
{
    // A computation left by an exception must not leave the bar behind.
    if (m_Begun)
        GetAppServices().EndProgress();
}

void CProgressReporting::SetPercent(int percent)
{
    IAppServices& app = GetAppServices();
    const std::uint32_t now = app.TickCount();
    // Unsigned subtraction stays right when the tick count wraps past zero. Begin sets m_LastTick,
    // so percents in the first 200 ms are dropped.
    if (now - m_LastTick <= kIntervalMs)
        return;
    app.SetProgress(percent);
    m_LastTick = now;
}

void CProgressReporting::Step(int n) { GetAppServices().AdvanceProgress(n); }

void CProgressReporting::Begin(const std::string& text)
{
    IAppServices& app = GetAppServices();
    app.BeginProgress(0, 100, text);
    // Clears the flag so that an earlier stop does not count against this computation.
    app.SetCancelFlag(0);
    m_LastTick = app.TickCount();
    m_Begun = true;
}

void CProgressReporting::End()
{
    GetAppServices().EndProgress();
    // Keeps the destructor from ending the progress a second time.
    m_Begun = false;
}

int CProgressReporting::IsCancelled() { return GetAppServices().PumpMessages(); }

ProgressThrottle::ProgressThrottle(const std::string& text, std::uint32_t intervalMs) : m_Interval(intervalMs)
{
    IAppServices& app = GetAppServices();
    app.PumpMessages();
    app.BeginProgress(0, 100, text);
}

ProgressThrottle::~ProgressThrottle() { End(); }

void ProgressThrottle::Update(int percent)
{
    percent = std::clamp(percent, 0, 100);
    IAppServices& app = GetAppServices();
    const std::uint32_t now = app.TickCount();
    // m_LastTick is -1 until an update gets through, so the first is not held back. With an
    // interval of 100, a difference of 99 returns and 100 goes on.
    if (m_LastTick >= 0 && now - static_cast<std::uint32_t>(m_LastTick) < m_Interval)
        return;
    // A stopped calculation only runs to its return (as the progress bar's
    // own steps do).
    if (app.IsCalculating() && app.GetCancelFlag())
        return;
    app.PumpMessages();
    m_LastTick = now;
    // m_LastPercent starts at 0, where the bar begins, so a first update of 0 only pumps messages.
    if (percent != m_LastPercent) {
        app.SetProgress(percent);
        m_LastPercent = percent;
    }
}

void ProgressThrottle::End()
{
    // Lets a caller end early; the destructor's own call then does nothing.
    if (m_Ended)
        return;
    m_Ended = true;
    GetAppServices().EndProgress();
}
