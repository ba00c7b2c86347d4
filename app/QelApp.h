#pragma once
#include "app/CommandLineInfoEx.h"
#include "app/DocTemplate.h"
#include "app/MatlabClient.h"
#include "app/ScriptExchange.h"
#include "io/office/ExcelConnection.h"
#include "models/AppOptions.h"
#include "platform/OptionRecord.h"
#include "platform/AppServices.h"
#include "platform/RunControl.h"
#include "widgets/AppShell.h"

#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAutomationServer;
class CControlGrid;
class CDirGrid;
class CDirTreeCtrl;
class CEditorLinkServer;
class CHeldKeys;
class CNParser;
class CQelScriptHost;
class CSrpChannel;
class IAppShell;
struct SrpFrame;
class CElement;
class CMainFrame;
class CNParser;
class CQelScriptHost;
class CPar;
class CQelDoc;
class CScriptTreeCtrl;
class CShortcutListDockBar;
class CSelVarsBar;
class CTemplateTreeCtrl;
class CSettingsProfile;
class CSplashWnd;
class CRunFolders;
class QWidget;

// The application object of Qel: start-up and shutdown, the options, the
// document templates, progress and cancellation, and the routing of messages
// to the user. Exactly one exists while the program runs.
class CQelApp : public CAppServices {
public:
  CQelApp();
  ~CQelApp() override;
  CQelApp(const CQelApp&) = delete;
  CQelApp& operator=(const CQelApp&) = delete;

  static CQelApp* Get() { return s_App; }
  // What the windows made by the application are given of it.
  IAppShell& Shell() { return *m_Shell; }

  // Start-up with the arguments after the program name; false ends the program.
  bool InitInstance(const std::vector<std::string>& args);
  int ExitInstance();
  int InitTemplateDir();

  // Options
  void LoadOptions();
  // Every option and the recent files, written to a store.
  void SaveOptions(IProfileStore& store);
  // Writes the options and recent files this run changed since it last kept
  // them to the store, and the store's changes to the settings file: at the
  // exit, and first thing when a signal ends the program (before its grace
  // period can run out). A failure is shown; while a signal ends the program
  // it goes to the error output, as nobody may be there to answer a box.
  // The same happens whenever the program waits for the user and something
  // changed (so after OK in any dialog that changes options).
  void KeepSettings();
  CSettingsProfile& Profile() { return *m_Profile; }

  // Splash window
  void ShowSplash(const QStringList& lines);
  int CloseSplash();
  void SetSplashLine(int index, const std::string& text);
  void SetSplashStatus(const std::string& text);
  bool IsSplashShown() const;

  // Progress and cancellation (the range and throttle rules are the base's)
  void EndProgress() override;
  std::uint32_t TickCount() const override { return m_TickSource(); }
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  unsigned GetKeyModifiers() const override;
  // An analysis computation: busy (IsBusy) with the wait cursor and the
  // status text "Calculating <analysis>... (Esc stops)" (CalculatingMessage)
  // until it ends; one the user stopped leaves a note in the status bar.
  void BeginCalculation(const std::string& analysisName) override;
  void EndCalculation(int stopped) override;
  // The status text while a calculation runs; empty when none runs.
  std::string CalculatingMessage() const;
  // Whether a box shown by the running calculation (its refusal, a
  // question) waits for the user: the computation goes on only after the
  // answer, and Esc answers the box, so the status says that the box
  // waits, not that the calculation runs. A calculation run inside the
  // box's loop (another window's page) says that it runs.
  bool BoxWaitsOverCalculation() const;
  // A box of the program (DisplayMessage, AskYesNo) waits for its answer,
  // and no calculation started inside its loop runs.
  bool BoxWaits() const {
    return !m_BoxCalculationDepths.empty() && m_BoxCalculationDepths.back() == m_CalculationDepth;
  }
  // A box of the program (or a dialog such as an analysis's properties)
  // begins to wait for its answer, or has it: the status bar says meanwhile
  // that it waits (qtplatform/MessageBox.h).
  void NoteBoxWaits(bool waits);
  // A new window whose first computation the user stopped has closed: the
  // status says so instead of the note that the page is as it was.
  void NoteStoppedWindowClosed();

  // While a computation pumps events, work that changes or closes documents
  // waits: IsBusy tells, RunWhenIdle queues it until the computation returns.
  bool IsBusy() const;
  void BeginBusy() { ++m_BusyDepth; }
  void EndBusy();
  // Every close and every command that a computation must hold goes through
  // the shell's one rule (IAppShell::HoldWhileBusy): held while busy, with a
  // word in the status bar, and carried out when the computation returns.
  using HeldWork = IAppShell::HeldWork;
  bool HoldWhileBusy(std::function<void()> work, HeldWork kind = HeldWork::Command) {
    return m_Shell->HoldWhileBusy(std::move(work), kind);
  }
  void RunOrHold(std::function<void()> work, HeldWork kind = HeldWork::Command) {
    m_Shell->RunOrHold(std::move(work), kind);
  }
  // Queued work runs neither while IsBusy nor while a dialog waits in a
  // loop of its own, nor before that loop has returned once the dialog
  // closed (the loop would run it under the dialog's caller).
  void RunWhenIdle(std::function<void()> work);
  // A paint that came while busy is asked for again as soon as nothing
  // computes, not held as work is while a dialog waits.
  void RepaintWhenNotBusy(std::function<void()> repaint);
  bool IsHoldingWork() const;
  // Runs the queued work now, where nothing holds it: before a click that
  // came in after the computation and must not overtake the keys before it.
  void RunIdleWorkNow();
  // Keys typed while a computation pumps the events, held for it
  // (app/HeldKeys.h).
  CHeldKeys& HeldKeys();

  // Messages to the user: a box, a line in the script editor's output, an
  // automation error (CAutomationError, code 1001) while OpenDocument runs,
  // or a box held until any other automation call has answered.
  int DisplayMessage(int icon, const std::string& text) override;
  // A warning goes the same way; a file being read is named as a report
  // line names it, not as one that failed to load.
  int DisplayWarning(const std::string& text) override;
  // A note (the work was done): during an automation call a line on the
  // error output, never the call's error; otherwise shown as a message is.
  int DisplayNote(const std::string& text) override;
  // The note's lines on the error output (the log), each after "Velmora: ",
  // queued: the log's reader never holds the program (platform/LogWriter.h).
  static void LogNote(const std::string& text);
  // Started by another program (-Automation, -Embedding).
  bool StartedForAutomation() const;
  // Who has the run (platform/RunControl.h): the one owner of that state.
  // The automation server and the windows tell it what happens; the
  // application asks it where a message goes and which documents close
  // unasked.
  CRunControl& Control() { return m_Control; }
  const CRunControl& Control() const { return m_Control; }
  // Started by another program and nobody's else yet: nobody may be at the
  // screen, so a message raised by neither a call nor the user's input (a
  // paint, a timer, a fetch) goes to the log and a question takes the
  // answer a call gets; no box waits. A box raised by the user's own input
  // shows (MessageOrigin).
  bool NoUserHasControl() const;
  // What raised a message that comes now.
  EMessageOrigin MessageOrigin() const;
  // What raises a question that comes now: during any run of a script the
  // editor sent, the script (it answers No).
  EMessageOrigin AskOrigin() const;
  // Whose a document is (the clients' when a client's call opened, merged or
  // made it and nothing but a client's call changed it since).
  EDocOwner OwnerOf(const CQelDoc* doc) const;
  // The document was marked modified or told its views of a change: outside
  // a client's call (CClientsCall) it is the user's from now on.
  void NoteDocumentChanged(const CQelDoc& doc);
  // The report of repaired data while nobody may be at the screen: held as
  // such during an automation call (CHeldMessage::m_DataReport), which
  // answers its result and logs the report (CAutomationServer::Send);
  // otherwise shown as a message is.
  int DisplayDataReport(const std::string& text) override;
  // Yes/No question box; an automation call or an editor run answers No
  // (Cancel), and so does a Qel started for automation while no user has
  // control, saying so in the log.
  int AskYesNo(const std::string& text) override;
  int AskYesNoCancel(const std::string& text) override;
  // Also during every automation call and every editor run, and in a Qel
  // started for automation while no user has control.
  bool IsUnattended() const override;
  int ProcessWndProcException(const std::exception& e);

  // Results to Excel after the analysis returns (the Excel link handles them).
  void PostExcelExport(int mode, CBlock* block, std::vector<CPar*>* results, const std::string& sheetName,
                       const std::string& topLeftCell) override;
  void OnDocumentClosed(CQelDoc* document) override;

  // Open documents
  void RegisterDocument(CQelDoc* doc);
  void UnregisterDocument(CQelDoc* doc);
  int IsValidDocument(const CQelDoc* doc) const;
  int IsDocumentOpen(const CQelDoc* doc) const { return IsValidDocument(doc); }
  bool AnyDocumentOpen() const { return !m_Documents.empty(); }
  const std::vector<CQelDoc*>& OpenDocuments() const { return m_Documents; }
  // The view of the active child window, or null; whether a view is still shown.
  QWidget* GetActiveView() const;
  // The document of the active child window, or null (also when it has closed).
  CQelDoc* GetActiveDoc() const;
  int IsValidView(const QWidget* view) const;
  bool OpenDocumentFile(const std::string& path);
  void AddToRecentFileList(const std::string& path);

  void SetGridDialogOpen(int flag) { m_GridDialogOpen = flag; }

  // The control panel: shows an element's parameters in the grid for its
  // view (no element clears the grid) and selects the pane when the index
  // is one of the six.
  // again: the view is shown again, and a grid already showing the element
  // for it keeps the user's changes not yet applied.
  void ShowParameters(CElement* element, QWidget* view, CQelDoc* doc, int pane, bool again = false);
  // The selected pane, -1 without a control panel.
  int GetActivePanel() const;
  void ShowChannelsPane();
  // The grid and the panel forget a view that closes.
  void OnViewClosed(QWidget* view);
  // The files pane lists only registered extensions while the option says so.
  void RefreshFileFilter();
  std::vector<std::string> RegisteredExtensions() const;

  // Excel workbooks and PowerPoint slides (QelAppOffice.cpp). The builders
  // read the block's result or summary table; the document gives the title
  // of the file-name column. They give the array's size at once and make
  // its cells only when the export asks for them (within the sheet's
  // limits).
  CExcelArrayPlan BuildExcelResultsArray(CBlock* block, CQelDoc* doc, int includeFileName, int includeHeader);
  CExcelArrayPlan BuildExcelSummaryArray(CBlock* block, CQelDoc* doc, int includeFileName, int includeHeader);
  CExcelArrayPlan BuildExcelDiagonalArray(int kind, CBlock* block, CQelDoc* doc, int includeFileName,
                                          int includeHeader);
  // The array into a workbook file (a relative name lies in the documents
  // folder): 0 when its folder does not exist, else 1.
  int ExportResultsToWorkbook(const std::string& workbookName, const std::string& sheetName, int useFirstEmptyRow,
                              const std::string& topLeft, const CExcelArrayPlan& array);
  // The document's first analysis window's results or summary into a
  // workbook: 0 when the document has no analysis window, else 1.
  int SendResultsToWorkbook(CQelDoc* doc, int summary, const std::string& workbookName,
                            const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                            int includeHeader, int includeFileName);
  // A slide at the end of the presentation (made when missing) with the
  // picture file (PNG) and the texts; 1 when saved, 0 after a message.
  int AddSlideToPowerPoint(const std::string& presentation, const std::string& title, const std::string& comment,
                           const std::string& parameters, const std::string& pictureFile, int pictureWidth,
                           int pictureHeight, const std::string& dataFile, int dateFlag);
  // "Send Results to Excel" of a graph or result window: the export dialog
  // seeded with the remembered settings (the diagonal choices for the joint
  // analysis), then the export; the settings are kept after OK. 0 on Cancel.
  int SendResultsToExcelWithDialog(CBlock* block, CQelDoc* doc, int jointAnalysis);
  // The user's documents folder, with its trailing slash.
  std::string DocumentsFolder() const;
  CExcelConnection m_ExcelConnection;
  // Shows a file in the desktop's program for it (QDesktopServices); tests
  // replace it.
  std::function<void(const std::string& path)> m_OpenWithDesktop;

  // Matlab through GNU Octave (QelAppMatlab.cpp).
  void SendResultsToMatlab(const std::vector<CPar*>& results, int mode, const std::string& name,
                           int first) override;
  void RunMatlabCommand(const std::string& command) override;
  void OnSendSelectedVarsToMatlab(CQelDoc* doc);
  void OnOpenMatlabAsEngine();
  void OnGetTimestampVarsFromMatlab(CQelDoc* doc);
  void OnGetContVarsFromMatlab(CQelDoc* doc);
  // The two Get commands need a standing link.
  bool IsMatlabConnected() const { return m_MatlabClient.GetState() == 1; }
  CMatlabClient m_MatlabClient;
  // What the Excel and Matlab built-ins reach (installed as the core's sinks).
  CScriptExchange m_ScriptExchange{*this};

  // The 3D viewer over a results matrix file, and its activity animation.
  void Open3DView(const std::string& path);
  void OpenAnimation(const std::string& path);

  // Analysis windows and templates (QelAppAnalysis.cpp).
  // A window of the type for document (the active one when null), after the
  // type's sheet; an open graph window of the document takes it unless the
  // block asks for a new window.
  void SelectAnalysis(CQelDoc* document, int analysisType) override;
  void OnNewGraphWindow();
  // A template of the templates folder by name (".qtp" added when missing).
  QWidget* OpenTemplate(CQelDoc* doc, const std::string& name, int key);
  // Applies a template file to a graph window of doc (or of the document the
  // template names, or of the active window); key 0 takes the first one.
  // interactive: a user chose the template, so it may ask questions. Null
  // when no window took the template (one that cannot be read included).
  QWidget* ApplyTemplateFile(const std::string& path, CQelDoc* doc, int key, bool interactive = false);
  // Changes one parameter of a stored template; 1 when changed and saved.
  int ModifyTemplate(CQelDoc* doc, const std::string& name, const std::string& parameter, const std::string& value);
  // The open document of the path, or the one opening the file gives; null
  // when it cannot be opened.
  CQelDoc* OpenDocumentByPath(const std::string& path);
  // Closes every window of the document.
  void CloseDocument(CQelDoc* doc);
  // A new empty document with its window at the timestamp frequency.
  CQelDoc* CreateNewDocument(double frequency);
  void BringToFront();
  int SaveDocNumResults(CQelDoc* doc, const std::string& path);
  int SaveDocNumSummary(CQelDoc* doc, const std::string& path);
  void CopyVariablesToFile(CQelDoc* source) override;
  // The graph window number for a new window of doc (1, 2, ...).
  int NextGraphNumber(const CQelDoc* doc);
  // Prints the first graph window of doc on the default printer, never
  // through a dialog: 1 when handed to the printer, 0 without a graph
  // window, -1 when nothing was printed (the reason has been shown).
  int PrintDocGraphics(CQelDoc* doc);
  void OnPageSetup();
  void OnPrintSetup();
  // Every graph window takes the page options again.
  void ApplyPageSetupToViews();
  // Files matching a wildcard pattern, sorted; the count.
  int FindFiles(const std::string& pattern);
  int GetFoundFile(int index, std::string& out) const;
  // "<Date>" and "<Time>" now; other tokens leave out unchanged.
  static void FormatDateTimeToken(const std::string& token, std::string& out);
  // Runs the page set-up dialog on the options; tests replace it.
  std::function<bool(CAppOptions& options, int& orientation)> m_RunPageSetup;
  void UpdateMemoryStatus();
  // Movies are written by the program itself, so they are always possible.
  void CheckVideoSupport() { m_VideoSupported = 1; }
  // Lets a long computation yield to the rest of the desktop (nice +1, once).
  void LowerThreadPriority();
  // A new file name in this run's private temporary folder; empty when the
  // folder could not be made.
  std::string MakeTempFileName(const std::string& stem);
  // The running number of the run's temporary files.
  int NextTempNumber() { return ++m_TempCounter; }
  CMainFrame* MainFrame() const { return m_MainFrame; }

  // Views, the control panel and the variable-selection bar (QelAppViews.cpp).
  void CreateVarSelBar();
  CSelVarsBar* VarSelBar() const;
  void SetVarSelBarTarget(CQelDoc* doc, QWidget* view);
  void RefreshVarSelBar() override;
  // The bar lets go of a view that closes.
  void ReleaseVarSelBarView(QWidget* view);
  void PostRedrawTabs();
  // The scope of a selection change on the Variables sheet (1: all views),
  // after the "New Selection Mode" question when it is due.
  int SelectionScope(bool analysisViewsOpen);
  // Shows "New Selection Mode" with the scope and the "do not display" flag,
  // both of which it may change.
  std::function<void(int& scope, int& dontShow)> m_RunNewSelDlg;

  // Clock of the progress throttle, in milliseconds; tests replace it.
  std::function<uint32_t()> m_TickSource;

  // Fields other parts read and write.
  CAppOptions m_Options;
  CCommandLineInfoEx m_CmdInfo;
  std::string m_ProgramFolder;
  std::string m_ModuleStem;
  std::string m_UserFolder;
  std::string m_TempFolder;
  uint32_t m_StartTick = 0;
  std::string m_3DParsPath;
  std::string m_VersionText = "3.266";
  std::vector<std::string> m_FileTypeNames;
  std::vector<std::string> m_OpenFilters;
  std::vector<std::string> m_OpenFilterNames;
  std::vector<std::string> m_RecentFiles;
  std::unique_ptr<CDocTemplate> m_DataTemplate, m_GraphTemplate, m_ResultsTemplate, m_Viewer1DTemplate,
      m_Viewer3DTemplate;

  int m_EditorScriptRunning = 0;
  // The run of RunScriptText was started by a person from the Scripts pane
  // (or the menu), not handed over by the editor: no editor takes its
  // messages, open or not; they are shown in Qel.
  bool m_PaneScriptRun = false;
  // Messages (not notes) routed so far: work that met one did not do what
  // was asked, however it returned.
  int m_MessagesRouted = 0;
  int m_CurrentScriptLine = -1;
  int m_GridDialogOpen = 0;
  int m_Exiting = 0;
  // Set by a termination signal: windows close without asking to save.
  int m_Terminating = 0;
  // Set while the main frame closes after every modified document was asked
  // about: its windows then close without asking again.
  bool m_ExitSavesAnswered = false;
  int m_ExcelConnected = 0;
  int m_MatlabConnected = 0;
  std::vector<std::string> m_FoundFiles;
  std::string m_StatusName, m_StatusXText, m_StatusYText;
  double m_StatusX = -1e100, m_StatusY = -1e100;
  std::vector<std::string> m_TokenNames;
  double m_MissingValue = 0;
  int m_PageOrientation = 1;
  int m_TotalMemoryMB = 0, m_AvailMemoryMB = 0;
  int m_VideoSupported = 1;
  int m_NewWindowAllowed = 1;
  // Script built-ins switch it off to select variables without recalculating.
  int m_RecalcOnSelectionChange = 1;
  int m_CrosscorrHelpFlag = 0;

  // The control panel and its panes, set while they are created; they live
  // as long as the main frame.
  QPointer<CShortcutListDockBar> m_pControlPanel;
  QPointer<CDirTreeCtrl> m_pDirTree;
  QPointer<CDirGrid> m_pDirGrid;
  QPointer<CControlGrid> m_pParGrid;
  QPointer<CScriptTreeCtrl> m_pScriptTree;
  QPointer<CTemplateTreeCtrl> m_pTemplateTree;

  // Links filled by later parts of the program: opening a data file, sending a
  // text to the script editor (code, text; false when the editor is unknown).
  std::function<bool(const std::string& path)> m_OpenDocument;
  std::function<void()> m_NewDocument;
  // Writes the missing default templates into the given "Default/" folder.
  std::function<void(const std::string& defaultDir)> m_PrepareDefaultTemplates;
  std::function<bool(int code, const std::string& text)> m_SendToEditor;

  // Trace, Help and printf of a running script go to the output pane of the
  // editor that asked for the run; nowhere for a run started in Qel or while
  // no editor is known.
  void SendScriptOutput(const std::string& text);

  // The host of every script run in the program, made on first use.
  CQelScriptHost& ScriptHost();
  static constexpr int kMaxNestedScripts = 9;

  static constexpr int kSrpOutput = 3;
  static constexpr int kSrpMessage = 5;
  static constexpr int kSrpErrorLineBase = 1000;

  // Script runs and the editor link (QelAppScripts.cpp).
  // Editor modes: 0 open, 1 run without the editor, 2 run in the editor.
  void StartScriptEditor(const std::string& path, int mode);
  // Script > Open Script: a script file of the scripts folder into the editor.
  void OnOpenScript();
  // A script of the scripts folder inside the current run; 1 when it ran.
  int RunScriptFile(const std::string& name);
  // A whole script text as the outermost run; `fromPane` for a run a person
  // started in Qel (its messages show in Qel when no editor takes them).
  void RunScriptText(const std::string& text, bool fromPane = false);
  // Reads a script file and runs it, then tells the editor the run is done;
  // an unreadable file runs nothing and tells the editor why.
  void OnRunScriptFile(const std::string& path, bool fromPane = false);
  // Whether a message of the running script is shown in Qel: a run started
  // in Qel, whether an editor is open or not.
  bool PaneRunShowsMessages() const;
  void StopAllScripts();
  // "Stop Script": stops every script and frees the editor's Run command.
  void OnStopScript();
  bool CanStopScript() const { return m_EditorScriptRunning == 1; }
  // Listens for editors at the socket of this process; the socket's path.
  bool StartEditorLink();
  std::string EditorLinkPath() const;
  // Stops a running editor script and tells the editor to close.
  void CloseEditorLink();
  // The editor program, started without a shell; tests replace it. False
  // with the system's error number when it could not start.
  std::function<bool(const std::string& program, const std::vector<std::string>& args, int& error)>
      m_StartEditorProcess;

  // Automation over the session bus (AutomationServer.cpp): the server made
  // at start-up.
  std::unique_ptr<CAutomationServer> m_Automation;
  // A message or a report of repaired data that an automation call met: it
  // is shown once the call has answered, so no box holds the reply.
  struct CHeldMessage {
    int m_Icon = 0;
    std::string m_Text;
    bool m_DataReport = false;
  };
  // Set while an automation call runs (null otherwise).
  std::vector<CHeldMessage>* m_HeldMessages = nullptr;
  // The messages that waited for the last client to go, taken: the
  // automation server shows them once no client is connected.
  std::vector<CHeldMessage> TakeMessagesForTheUser();

  std::vector<CNParser*> m_RunningParsers; // nested RunScriptFile runs, newest first
  CNParser* m_EditorParser = nullptr;
  int m_EditorRunPending = 0;
  // The editor's process id once it announced itself; 0 while unknown.
  long m_EditorWnd = 0;

private:
  // The options changed since last kept, into the store; true when the
  // store has changes since the last write of it was tried.
  bool StoreChangedOptions();
  // KeepSettings when the program waits, when something changed; a failure
  // is said from the event loop.
  void KeepChangedSettings();
  void InitTables();
  void PrepareUserFolders();
  bool MakeFolder(const std::string& path) const;
  void FlushIdleWork();
  void ShowProgressBar(int first, int last, const std::string& text) override;
  void MoveProgressBar(int position) override;
  void HideProgressBar() override;
  void ProcessEvents() override;
  void StartMainFrameUpdate();

  static CQelApp* s_App;
  std::unique_ptr<IAppShell> m_Shell;
  IAppServices* m_PreviousServices = nullptr;
  std::unique_ptr<CSettingsProfile> m_Profile;
  // The options as this run last kept them, and the store's changes then.
  COptionRecord m_KeptOptions;
  unsigned long m_KeptGeneration = 0;
  std::unique_ptr<QObject> m_SettingsKeeper; // keeps them when the program waits
  std::unique_ptr<CRunFolders> m_RunFolders; // held (locked) while the run lives
  QPointer<CSplashWnd> m_Splash;
  CMainFrame* m_MainFrame = nullptr;
  QPointer<QWidget> m_pSelVarsBar;
  std::vector<CQelDoc*> m_Documents;
  CRunControl m_Control;
  // The open documents that are the user's (OwnerOf).
  std::vector<const CQelDoc*> m_UsersDocuments;
  // Messages for the user that waited in the log while a client was still
  // connected (EMessageRoute::LogThenBox).
  std::vector<CHeldMessage> m_ForTheUser;
  std::map<const CQelDoc*, int> m_GraphCounters;
  int m_PumpDepth = 0;
  // The calculation depth under each box that waits, innermost last.
  std::vector<int> m_BoxCalculationDepths;
  // Where a message's text goes, once it names what it is about.
  int RouteMessage(int icon, const std::string& text);
  int m_BusyDepth = 0;
  bool m_WaitCursorShown = false;
  // The analysis of the last computation the user stopped.
  std::string m_LastStoppedName;
  std::deque<std::function<void()>> m_IdleWork;
  std::vector<std::function<void()>> m_WaitingPaints;
  void AskWaitingPaints();
  bool m_FlushScheduled = false;
  std::unique_ptr<CHeldKeys> m_HeldKeys;
  int m_TempCounter = 0;
  bool m_PriorityLowered = false;

  void OnEditorFrame(CSrpChannel* channel, const SrpFrame& frame);
  void StartNextEditorRun();
  // Each run belongs to the editor that asked for it: its output, its end
  // and its Stop go to and come from that editor alone.
  struct CEditorRunRequest {
    std::string m_Path;
    QPointer<CSrpChannel> m_Editor;
  };
  // Reads a script file and runs it for `editor` (none: a run a person
  // started in Qel), then tells that editor the run is done.
  void RunScriptFileFor(const std::string& path, CSrpChannel* editor, bool fromPane);
  // A run started here (not one a script started) has ended: a box left
  // open in the Parameters pane shows its variables as they are now.
  void ShowPaneListAsNow();
  // An editor's Stop: its runs that wait (under a dialog, or behind another
  // run) are dropped and it hears so; its run that runs is stopped.
  void StopEditorRun(CSrpChannel* editor);
  // An editor's link has closed: Qel no longer points at it, and what it
  // asked for that has not run yet is dropped.
  void OnEditorLinkClosed(CSrpChannel* editor, long editorPid);
  // The channel of the editor Qel talks to (m_EditorWnd); null when none.
  CSrpChannel* CurrentEditorChannel() const;
  std::unique_ptr<CQelScriptHost> m_ScriptHost;
  std::unique_ptr<CEditorLinkServer> m_EditorLink;
  std::deque<CEditorRunRequest> m_PendingEditorRuns;
  // The editor of the outermost run that is going on; null for a run started
  // in Qel, and once that editor's link has closed.
  QPointer<CSrpChannel> m_RunEditor;
};

// Wires the main frame's Excel messages to the live link and the link to
// the documents folder and the desktop (QelAppOffice.cpp).
void InstallOfficeLinks(CQelApp& app);
// Installs the Octave client as the core's Matlab engine and adds the Matlab
// commands to the File menu (QelAppMatlab.cpp).
void InstallMatlabLinks(CQelApp& app);
