#pragma once
// Application services for tests: records what the core shows and asks,
// with a clock the test moves by hand.
#include <string>
#include <vector>

#include "platform/AppServices.h"
#include "platform/Reporting.h"

class FakeAppServices : public CAppServices {
public:
    struct Message {
        int icon;
        std::string text;
    };

    // Installs itself for the test's lifetime.
    FakeAppServices();
    ~FakeAppServices() override;

    int DisplayMessage(int icon, const std::string& text) override;
    int AskYesNo(const std::string& text) override;
    std::uint32_t TickCount() const override { return m_Now += m_TickStep; }
    void SleepMs(int milliseconds) override;
    unsigned GetKeyModifiers() const override { return m_Keys; }
    void SendResultsToMatlab(const std::vector<CPar*>& results, int mode, const std::string& name, int first) override;
    void RunMatlabCommand(const std::string& command) override;
    void PostExcelExport(int mode, CBlock* block, std::vector<CPar*>* results, const std::string& sheet,
                         const std::string& cell) override;
    void SelectAnalysis(CQelDoc* document, int type) override;
    void RefreshVarSelBar() override;
    void OnDocumentClosed(CQelDoc* document) override;
    void CopyVariablesToFile(CQelDoc* source) override;
    void EndCalculation(int stopped) override;

    // Every call above and every progress display, one line each
    // ("begin 0 100 Reading", "move 40", "end", "pump", "matlab name mode 0", ...).
    std::vector<std::string> m_Calls;
    std::vector<Message> m_Messages;
    std::vector<std::string> m_Questions;
    int m_Answer = kAnswerYes;
    mutable std::uint32_t m_Now = 1000;
    // Each look at the clock moves it on by this much.
    std::uint32_t m_TickStep = 0;
    unsigned m_Keys = 0;
    // PumpMessages sets the cancel flag on this pump (1 = first); 0 = never.
    int m_CancelOnPump = 0;
    int m_Pumps = 0;
    // The `stopped` of the last EndCalculation; -1 before any.
    int m_LastStopped = -1;

    bool HasCall(const std::string& call) const;
    int CountCalls(const std::string& prefix) const;

protected:
    void ShowProgressBar(int first, int last, const std::string& text) override;
    void MoveProgressBar(int position) override;
    void HideProgressBar() override;
    void ProcessEvents() override;

private:
    IAppServices* m_previous;
};

// Records what a routine reports of its progress; never cancels.
class FakeProgressReporting : public IProgressReporting {
public:
    void SetPercent(int percent) override { m_Percents.push_back(percent); }
    void Step(int amount) override { m_Steps.push_back(amount); }
    void Begin(const std::string&) override {}
    void End() override {}
    int IsCancelled() override { return 0; }

    std::vector<int> m_Percents;
    std::vector<int> m_Steps;
};

// Records every report.
class FakeErrorReporting : public IErrorReporting {
public:
    struct Entry {
        Level level;
        std::string text;
    };
    void ReportException(const char* context, const std::exception& e) override;
    void Report(Level level, const std::string& text) override;

    std::vector<Entry> m_Reports;
    std::vector<std::string> m_Exceptions; // "context|message"
};
