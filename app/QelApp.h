#pragma once
#include "app/AppOptions.h"
#include "app/CommandLineInfoEx.h"
#include "app/DocTemplate.h"

#include <QPointer>

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CQelDoc;
class CSettingsProfile;
class CSplashWnd;
class QTemporaryDir;
class QWidget;

// The application object of Qel: start-up and shutdown, the options, the
// document templates, progress and cancellation, and the routing of messages
// to the user. Exactly one exists while the program runs.
class CQelApp {
public:
  CQelApp();
  ~CQelApp();
  CQelApp(const CQelApp&) = delete;
  CQelApp& operator=(const CQelApp&) = delete;

  static CQelApp* Get() { return s_App; }

  // Start-up with the arguments after the program name; false ends the program.
  bool InitInstance(const std::vector<std::string>& args);
  int ExitInstance();
  int InitTemplateDir();

  // Options
  void LoadOptions();
  void SaveOptions();
  double GetProfileDouble(const std::string& section, const std::string& key, double def) const;
  void WriteProfileDouble(const std::string& section, const std::string& key, double value);
  CSettingsProfile& Profile() { return *m_Profile; }

  // Splash window
  void ShowSplash(const QStringList& lines);
  int CloseSplash();
  void SetSplashLine(int index, const std::string& text);
  void SetSplashStatus(const std::string& text);
  bool IsSplashShown() const;

  // Progress and cancellation
  int PumpMessages();
  void BeginProgress(const std::string& text, int min, int max);
  void SetProgress(int pos);
  void AdvanceProgress(int n);
  void EndProgress();
  bool IsCancelRequested() const { return m_CancelRequested != 0; }
  void SetCancelRequested(bool cancel) { m_CancelRequested = cancel ? 1 : 0; }

  // While a computation pumps events, work that changes or closes documents
  // waits: IsBusy tells, RunWhenIdle queues it until the computation returns.
  bool IsBusy() const;
  void BeginBusy() { ++m_BusyDepth; }
  void EndBusy();
  void RunWhenIdle(std::function<void()> work);

  // Messages to the user
  void ShowMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ShowErrorMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int DisplayMessage(unsigned iconFlags, const std::string& text);
  // Yes/No question box; an automation call or an editor run answers No.
  int AskQuestion(const std::string& text);
  int ProcessWndProcException(const std::exception& e);

  // Open documents
  void RegisterDocument(CQelDoc* doc);
  void UnregisterDocument(CQelDoc* doc);
  int IsValidDocument(const CQelDoc* doc) const;
  int IsDocumentOpen(const CQelDoc* doc) const { return IsValidDocument(doc); }
  bool AnyDocumentOpen() const { return !m_Documents.empty(); }
  bool OpenDocumentFile(const std::string& path);
  void AddToRecentFileList(const std::string& path);

  void SetGridDialogOpen(int flag) { m_GridDialogOpen = flag; }
  void UpdateMemoryStatus();
  std::string MakeTempFileName(const std::string& stem);
  CMainFrame* MainFrame() const { return m_MainFrame; }

  // Clock of the progress throttle, in milliseconds; tests replace it.
  std::function<uint32_t()> m_TickSource;
  uint32_t Now() const { return m_TickSource(); }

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

  int m_CancelRequested = 0;
  int m_ProgressPos = 0;
  uint32_t m_ProgressTick = 0;
  int m_PendingImportType = 0;
  int m_RunningScriptDepth = 0;
  int m_EditorScriptRunning = 0;
  int m_CurrentScriptLine = -1;
  int m_AutomationCallActive = 0;
  int m_GridDialogOpen = 0;
  int m_Exiting = 0;
  int m_ExcelConnected = 0;
  int m_MatlabConnected = 0;
  std::vector<std::string> m_FoundFiles;
  std::string m_StatusName, m_StatusXText, m_StatusYText;
  double m_StatusX = -1e100, m_StatusY = -1e100;
  std::vector<int> m_ColorTable;
  std::vector<std::string> m_TokenNames;
  double m_MissingValue = 0;
  int m_PageOrientation = 1;
  int m_TotalMemoryMB = 0, m_AvailMemoryMB = 0;
  int m_TextImportFreqGiven = 0;
  int m_ContTextFirstRowNames = 1;
  int m_NewWindowAllowed = 1;
  int m_CrosscorrHelpFlag = 0;

  // Links filled by later parts of the program: opening a data file, sending a
  // text to the script editor (code, text; false when the editor is unknown).
  std::function<bool(const std::string& path)> m_OpenDocument;
  std::function<bool(int code, const std::string& text)> m_SendToEditor;

  static constexpr int kSrpMessage = 5;
  static constexpr int kSrpErrorLineBase = 1000;

private:
  void InitTables();
  void PrepareUserFolders();
  bool MakeFolder(const std::string& path) const;
  void FlushIdleWork();
  void ShowFormatted(unsigned flags, const char* format, va_list args);
  void StartMainFrameUpdate();

  static CQelApp* s_App;
  std::unique_ptr<CSettingsProfile> m_Profile;
  std::unique_ptr<QTemporaryDir> m_TempDir;
  QPointer<CSplashWnd> m_Splash;
  CMainFrame* m_MainFrame = nullptr;
  std::vector<CQelDoc*> m_Documents;
  int m_PumpDepth = 0;
  int m_BusyDepth = 0;
  bool m_ProgressActive = false;
  std::deque<std::function<void()>> m_IdleWork;
  bool m_FlushScheduled = false;
  int m_TempCounter = 0;
};
