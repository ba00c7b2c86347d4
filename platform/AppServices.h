#pragma once
// What the core asks of the application shell: messages, status-bar
// progress and cancelling, questions, results sent to other programs,
// analysis windows and a few pieces of application state. The GUI installs
// its implementation with SetAppServices; until then a silent default runs.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/Format.h"

class CPar;
class CQelDoc;
class CBlock;

// Message icons.
enum : int { kIconStop = 0x10, kIconQuestion = 0x20, kIconExclamation = 0x30, kIconInformation = 0x40 };
// Answers of message boxes.
enum : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };
// Keyboard modifier bits of GetKeyModifiers.
enum : unsigned { kKeyCtrl = 1, kKeyShift = 2, kKeyAlt = 4 };
// Excel export modes of PostExcelExport.
enum : int { kExcelResults = 1, kExcelSummary = 2, kExcelMainDiagonals = 3, kExcelCorrelationDiagonals = 4 };

// One entry of the file-type table: upper-case extension without the dot and
// its file-type code (a FileTypeCode of platform/FileTypeCodes.h, stored as
// its number).
struct FileAssoc {
    std::string m_Extension;
    int m_ImportFileType = 0;
    bool operator==(const FileAssoc&) const = default;
};
// The table the program starts with: the rows of kDefaultExtensions
// (platform/FileTypeCodes.h), in their order.
std::vector<FileAssoc> DefaultFileAssociations();

// What DisplayMessage throws when its text is the answer to another
// program's call (automation): the text must reach that caller unchanged, so
// the handlers that report ordinary failures let it pass.
class CCallerMessage : public std::exception {};

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // Messages. ShowMessage formats printf-style and shows the text with the
    // exclamation icon, ShowErrorMessage with the stop icon. During an
    // automation call the application throws the text as a CCallerMessage.
    virtual int DisplayMessage(int icon, const std::string& text) = 0;
    int ShowMessage(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    int ShowErrorMessage(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    // Notes: the work was done and the text is only worth knowing (a unit
    // that is not volts, texts saved as UTF-8). A note never fails a call:
    // during an automation call the application writes it to its log, in a
    // script it goes to the script's output, otherwise the user sees it.
    virtual int DisplayNote(const std::string& text) { return DisplayMessage(kIconInformation, text); }
    int ShowNote(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    // Warnings: the work goes on after the text (a reader skips the rest of
    // a file and keeps what it read, a name is cut). Routed as ShowMessage's
    // texts are, but a file being read is named as a report line names it
    // ("<name>: ..."), never under the heading of a file that could not be
    // loaded.
    virtual int DisplayWarning(const std::string& text) { return DisplayMessage(kIconExclamation, text); }
    int ShowWarning(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    // The report of data that were repaired, while nobody may be at the
    // screen (its heading and lines; otherwise it is the "Data Errors"
    // dialog). The data were read: the report fails no call. During an
    // automation call the application holds it and, once the call has done
    // its work, writes it to its log as a note; a call that failed has it
    // added to its error. A script gets it as a message.
    virtual int DisplayDataReport(const std::string& text) { return DisplayMessage(kIconExclamation, text); }
    // Yes/No box captioned with the program title; kAnswerYes or kAnswerNo.
    virtual int AskYesNo(const std::string& text) = 0;
    // Yes/No/Cancel box: kAnswerYes, kAnswerNo or kAnswerCancel. Without a
    // box of three buttons the Yes/No one answers.
    virtual int AskYesNoCancel(const std::string& text) { return AskYesNo(text); }

    // Status-bar progress and the message pump.
    virtual void BeginProgress(int first, int last, const std::string& text) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void AdvanceProgress(int n) = 0;
    virtual void EndProgress() = 0;
    // Handles waiting events (Esc or Ctrl+C sets the cancel flag); returns the flag.
    virtual int PumpMessages() = 0;
    virtual int GetCancelFlag() const = 0;
    virtual void SetCancelFlag(int flag) = 0;
    // An analysis computation runs between these two (they nest): the
    // application shows that it works (the wait cursor and "Calculating
    // <analysis>... (Esc stops)"), the cancel flag starts cleared, and
    // work that would change or close documents waits for the end. stopped:
    // 0, it was not stopped; kStoppedPageKept, the user stopped it and the
    // page was left as it was; kStoppedPageNotKept, the user stopped it and
    // the page before it is gone (there was no room to keep it);
    // kStoppedPageNotGivenBack, the user stopped it and the page before it
    // could not be given back (it showed a variable the document no longer
    // has, or the block's stream did not read): the window is empty.
    virtual void BeginCalculation(const std::string& analysisName) = 0;
    virtual void EndCalculation(int stopped) = 0;
    virtual int IsCalculating() const = 0;
    // Milliseconds of a monotonic clock, for throttling.
    virtual std::uint32_t TickCount() const = 0;
    // The online pause.
    virtual void SleepMs(int milliseconds) = 0;

    // Application state.
    virtual int GetRunningScriptCount() const = 0;
    virtual bool IsAutomationCallActive() const = 0;
    // True while nobody is there to answer a question: a script runs or
    // another program's call is being answered. Whatever would ask then
    // refuses with a reason instead.
    virtual bool IsUnattended() const { return GetRunningScriptCount() > 0 || IsAutomationCallActive(); }
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual unsigned GetKeyModifiers() const = 0;

    // Results to other programs.
    virtual void SendResultsToMatlab(const std::vector<CPar*>& results, int mode, const std::string& matrixName,
                                     int first) = 0;
    virtual void RunMatlabCommand(const std::string& command) = 0;
    // Queues an export that runs after the analysis returns; the application
    // keeps at most 63 characters of each text.
    virtual void PostExcelExport(int mode, CBlock* block, std::vector<CPar*>* results, const std::string& sheetName,
                                 const std::string& topLeftCell) = 0;

    // Analysis windows and panels.
    virtual void SelectAnalysis(CQelDoc* document, int analysisType) = 0;
    virtual void RefreshVarSelBar() = 0;
    virtual void OnDocumentClosed(CQelDoc* document) = 0;
    virtual void CopyVariablesToFile(CQelDoc* source) = 0;

    // Files.
    virtual int GetPendingImportType() const = 0;
    virtual void SetPendingImportType(int type) = 0;
    virtual std::vector<FileAssoc>& FileAssociations() = 0;
    // Data files named on the command line, to merge into the first document.
    virtual std::vector<std::string>& MergeFileList() = 0;
};

// The shared behaviour of every application: the progress range and
// throttling, the cancel flag and the state fields. Displaying is left to the
// hooks, which do nothing here; the GUI and the tests override them.
class CAppServices : public IAppServices {
public:
    CAppServices();

    int DisplayMessage(int icon, const std::string& text) override;
    int AskYesNo(const std::string& text) override;

    void BeginProgress(int first, int last, const std::string& text) override;
    void SetProgress(int position) override;
    void AdvanceProgress(int n) override;
    void EndProgress() override;
    int PumpMessages() override;
    int GetCancelFlag() const override { return m_CancelRequested; }
    void SetCancelFlag(int flag) override { m_CancelRequested = flag; }
    std::uint32_t TickCount() const override;
    void SleepMs(int milliseconds) override;
    void BeginCalculation(const std::string& analysisName) override;
    void EndCalculation(int stopped) override;
    int IsCalculating() const override { return m_CalculationDepth > 0 ? 1 : 0; }

    int GetRunningScriptCount() const override { return m_RunningScripts; }
    bool IsAutomationCallActive() const override { return m_AutomationCallActive; }
    void BeginWaitCursor() override { ++m_WaitCursorDepth; }
    void EndWaitCursor() override
    {
        if (m_WaitCursorDepth > 0)
            --m_WaitCursorDepth;
    }
    unsigned GetKeyModifiers() const override { return 0; }

    void SendResultsToMatlab(const std::vector<CPar*>&, int, const std::string&, int) override {}
    void RunMatlabCommand(const std::string&) override {}
    void PostExcelExport(int, CBlock*, std::vector<CPar*>*, const std::string&, const std::string&) override {}

    void SelectAnalysis(CQelDoc*, int) override {}
    void RefreshVarSelBar() override {}
    void OnDocumentClosed(CQelDoc*) override {}
    void CopyVariablesToFile(CQelDoc*) override {}

    int GetPendingImportType() const override { return m_PendingImportType; }
    void SetPendingImportType(int type) override { m_PendingImportType = type; }
    std::vector<FileAssoc>& FileAssociations() override { return m_FileAssoc; }
    std::vector<std::string>& MergeFileList() override { return m_MergeFiles; }

    // State the shell sets.
    int m_RunningScripts = 0;
    bool m_AutomationCallActive = false;
    int m_CancelRequested = 0;
    int m_PendingImportType = 0;
    int m_WaitCursorDepth = 0;
    int m_CalculationDepth = 0;
    std::string m_CalculationName; // of the outermost calculation
    std::vector<FileAssoc> m_FileAssoc;
    std::vector<std::string> m_MergeFiles;

    // Progress as the core sees it.
    bool m_ProgressActive = false;
    int m_ProgressFirst = 0;
    int m_ProgressLast = 100;
    int m_ProgressPos = 0;
    std::uint32_t m_ProgressTick = 0;

    static constexpr std::uint32_t kProgressIntervalMs = 200;

protected:
    // True once the user stopped the calculation that runs: the progress
    // neither moves nor handles events until it returns.
    bool WindingDown() const;
    // Display hooks.
    virtual void ShowProgressBar(int first, int last, const std::string& text) {}
    virtual void MoveProgressBar(int position) {}
    virtual void HideProgressBar() {}
    // Runs the waiting events; sets m_CancelRequested on Esc or Ctrl+C.
    virtual void ProcessEvents() {}
};

// The application's services; never null.
IAppServices& GetAppServices();
// Installs the application's services (null restores the silent default).
// Returns the previous ones.
IAppServices* SetAppServices(IAppServices* services);

// For the loops of a long computation, cheap enough to call for every
// step; work is about how many elementary steps were done since the last
// call. During a calculation (BeginCalculation) it lets the application
// handle its events at most every 100 ms, where Esc sets the cancel flag;
// true once the flag is set. A loop then stops, or skips its work: the
// block drops what a stopped computation made.
[[nodiscard]] bool CalculationStopped(std::uint64_t work = 1);

// The look of CalculationStopped with the clock read at once, whatever the
// work: for loops that time their own stretches (ForEachStretch).
[[nodiscard]] bool CalculationStoppedNow();

// The pace of ForEachStretch: each stretch is sized by the time the ones
// before took, not by what the caller counts as a step.
class CStretchPace {
public:
    CStretchPace();
    // Steps in the next stretch, at least one and at most left; all of them
    // outside a calculation, where nothing looks at the flag.
    std::uint64_t Next(std::uint64_t left);
    // Looks at the stop flag after a stretch (or before the first) and sizes
    // the next one from how long this one took; true once the flag is set.
    [[nodiscard]] bool Stopped();

    // What a stretch aims at, in milliseconds: well under the 100 ms between
    // two handlings of the events.
    static constexpr double kStretchMs = 4.0;

private:
    bool m_Calculating;
    double m_Size = 1.0;
    std::uint64_t m_Last = 0; // the steps of the stretch being timed
    std::int64_t m_StartNs = 0;
};

// A long pass over steps 0..n-1 a stretch at a time: step(begin, end) does
// steps begin..end-1, and the stop flag is looked at before the first
// stretch and after each. The first stretch is one step and each next one
// is sized so that it takes a few milliseconds at the pace measured so far
// (at most four times the one before), so the events are handled every
// 100 ms whether a step is a copied value, a kernel of a million weights or
// a row of a matrix. Outside a calculation it is one stretch. True when all
// n steps were done; false once the flag is set, the steps after the last
// stretch not done: the caller then stops and leaves its work unfinished.
template <class Step> [[nodiscard]] bool ForEachStretch(std::uint64_t n, Step&& step)
{
    CStretchPace pace;
    for (std::uint64_t begin = 0;;) {
        if (pace.Stopped())
            return false;
        if (begin >= n)
            return true;
        const std::uint64_t end = begin + pace.Next(n - begin);
        step(begin, end);
        begin = end;
    }
}

// How a stopped computation left its page (EndCalculation's `stopped`).
inline constexpr int kStoppedPageKept = 1;
inline constexpr int kStoppedPageNotKept = 2;
inline constexpr int kStoppedPageNotGivenBack = 3;
// A refused computation (its reason said in a box of its own) that could
// not leave the page it would have replaced as it was: gone as a stop's.
inline constexpr int kRefusedPageNotKept = 5;
inline constexpr int kRefusedPageNotGivenBack = 6;
// A stop or a refusal whose page before could not be kept nor read back,
// while the undo snapshot of the change holds it: Undo brings it back.
inline constexpr int kStoppedPageInUndo = 7;
inline constexpr int kRefusedPageInUndo = 8;
// A stop that gave the page back as it was, its results and parameters,
// while the change's other edits (the layout, the title) stay, with the
// step that takes them back.
inline constexpr int kStoppedOtherChangesKept = 9;

// True for the codes of a computation the user stopped.
inline bool IsStoppedCode(int how)
{
    return (how >= kStoppedPageKept && how <= kStoppedPageNotGivenBack) || how == kStoppedPageInUndo ||
           how == kStoppedOtherChangesKept;
}
// The status a computation of `analysisName` that ended `how` leaves: what
// the window holds after a stop, or after a refusal that emptied it; empty
// after a whole one, and after a refusal whose box stood over the page as
// it was.
std::string CalculationEndNote(const std::string& analysisName, int how);

// One analysis computation, for one scope (BeginCalculation and
// EndCalculation); SetStopped before the end says the user stopped it (or
// that it was refused) and how the page was left.
class CCalculationScope {
public:
    explicit CCalculationScope(const std::string& analysisName)
    {
        GetAppServices().BeginCalculation(analysisName);
    }
    ~CCalculationScope() { GetAppServices().EndCalculation(m_Stopped); }
    void SetStopped(int how = kStoppedPageKept) { m_Stopped = how; }
    CCalculationScope(const CCalculationScope&) = delete;
    CCalculationScope& operator=(const CCalculationScope&) = delete;

private:
    int m_Stopped = 0;
};

// Shows the application's wait cursor for one scope.
class CWaitCursor {
public:
    CWaitCursor() { GetAppServices().BeginWaitCursor(); }
    ~CWaitCursor() { GetAppServices().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
