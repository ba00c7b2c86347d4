/*
 * Stands in for the application during a test: requests become text lines in m_Calls, messages and
 * questions go to lists of their own, and answers come from fields the test sets. Nothing is shown
 * and nothing waits, since sleeping only moves the fake clock. The error reporter at the end
 * records in the same way.
 */
#include "FakeAppServices.h"

// SetAppServices hands back the services it replaces, and the destructor restores them. Nested
// fakes must therefore be destroyed in reverse order.
FakeAppServices::FakeAppServices() : m_previous(SetAppServices(this)) {}

FakeAppServices::~FakeAppServices() { SetAppServices(m_previous); }

int FakeAppServices::DisplayMessage(int icon, const std::string& text)
{
    m_Messages.push_back({icon, text});
    return kAnswerOk;
}

int FakeAppServices::AskYesNo(const std::string& text)
{
    m_Questions.push_back(text);
    return m_Answer;
}

void FakeAppServices::SleepMs(int milliseconds)
{
    m_Calls.push_back("sleep " + std::to_string(milliseconds));
    m_Now += static_cast<std::uint32_t>(milliseconds);
}

void FakeAppServices::SendResultsToMatlab(const std::vector<CPar*>& results, int mode, const std::string& name,
                                          int first)
{
    m_Calls.push_back("matlab " + name + " mode " + std::to_string(mode) + " first " + std::to_string(first) +
                      " results " + std::to_string(results.size()));
}

void FakeAppServices::RunMatlabCommand(const std::string& command) { m_Calls.push_back("matlabcmd " + command); }

// A null result list is recorded as 0 results, the same as an empty one.
void FakeAppServices::PostExcelExport(int mode, CBlock*, std::vector<CPar*>* results, const std::string& sheet,
                                      const std::string& cell)
{
    m_Calls.push_back("excel " + std::to_string(mode) + " " + sheet + " " + cell + " results " +
                      std::to_string(results ? results->size() : 0));
}

void FakeAppServices::SelectAnalysis(CQelDoc*, int type) { m_Calls.push_back("select " + std::to_string(type)); }

void FakeAppServices::RefreshVarSelBar() { m_Calls.push_back("varselbar"); }

void FakeAppServices::OnDocumentClosed(CQelDoc*) { m_Calls.push_back("docclosed"); }

void FakeAppServices::CopyVariablesToFile(CQelDoc*) { m_Calls.push_back("copyvars"); }

void FakeAppServices::ShowProgressBar(int first, int last, const std::string& text)
{
    m_Calls.push_back("begin " + std::to_string(first) + " " + std::to_string(last) + " " + text);
}

void FakeAppServices::MoveProgressBar(int position) { m_Calls.push_back("move " + std::to_string(position)); }

void FakeAppServices::HideProgressBar() { m_Calls.push_back("end"); }

void FakeAppServices::ProcessEvents()
{
    ++m_Pumps;
    m_Calls.push_back("pump");
    // With m_CancelOnPump at 3 the third pump raises the flag, and so does each later one, even if
    // the flag was cleared in between.
    if (m_CancelOnPump > 0 && m_Pumps >= m_CancelOnPump)
        m_CancelRequested = 1;
}

bool FakeAppServices::HasCall(const std::string& call) const
{
    for (const auto& c : m_Calls)
        if (c == call)
            return true;
    return false;
}

// Counts lines that start with the prefix, where HasCall needs the whole line. "matlab" therefore
// also counts the "matlabcmd" lines.
int FakeAppServices::CountCalls(const std::string& prefix) const
{
    int n = 0;
    for (const auto& c : m_Calls)
        if (c.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

void FakeErrorReporting::ReportException(const char* context, const std::exception& e)
{
    // A null context is recorded as empty text, leaving "|" and the message.
    m_Exceptions.push_back(std::string(context ? context : "") + "|" + e.what());
}

void FakeErrorReporting::Report(Level level, const std::string& text) { m_Reports.push_back({level, text}); }

void FakeAppServices::EndCalculation(int stopped)
{
    // Noted before the base class does its own work, which still runs.
    m_LastStopped = stopped;
    CAppServices::EndCalculation(stopped);
}
