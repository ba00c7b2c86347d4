#pragma once
// The application object of the script editor: settings, the command line,
// the script folder, the link to Qel and the state of a run.

#include "platform/PrivateFolder.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSettingsProfile;
class CSrpChannel;
class QPrinter;
struct SrpFrame;

namespace qelscript {

// Settings live under "Qel Technologies"/"QelScript" (INI files, like Qel's).
inline const QString kMaker = QStringLiteral("Qel Technologies");
inline const QString kSettingsName = QStringLiteral("QelScript");

class CChildFrame;
class CMainFrame;
class CPadBase;

class CQelScriptApp {
public:
  CQelScriptApp();
  ~CQelScriptApp();
  CQelScriptApp(const CQelScriptApp&) = delete;
  CQelScriptApp& operator=(const CQelScriptApp&) = delete;
  static CQelScriptApp* Get() { return s_App; }

  // Start-up with the arguments after the program name; false ends the program.
  bool InitInstance(const std::vector<std::string>& args);
  int ExitInstance();
  CMainFrame* MainFrame() const { return m_MainFrame.get(); }
  // The editor's settings ("QelScript.ini"), read at the start and shared
  // by its windows; written at the quit and when a font is chosen. Null
  // before the start.
  CSettingsProfile* Settings() const { return m_Settings.get(); }
  // Writes the settings; a failure is said in a box.
  void SaveSettings();

  void OnFileNew();
  void OnFileOpen();
  // Opens a script (an open one is only activated); null after telling why.
  CChildFrame* OpenDocumentFile(const QString& path);
  void OnOptions();
  void OnAppAbout();
  // The program's icon, on every window of the editor.
  static QIcon ProgramIcon();
  // The printer and page set-up of this session: File > Print Setup... sets
  // it up, Print and Print Preview use it.
  QPrinter& Printer();
  void OnFilePrintSetup();
  void ApplyFontToOtherViews(CPadBase* changed);
  void AddToRecentFileList(const QString& path);
  const std::vector<QString>& RecentFiles() const { return m_RecentFiles; }
  std::vector<CChildFrame*> ScriptWindows() const;
  CChildFrame* ActiveScriptWindow() const;
  void UpdateCommands();

  // The link to Qel.
  bool HasProgram() const;
  void SendText(int32_t code, const std::string& text);
  void SendEmpty(int32_t code);
  // A frame from Qel; false when it was refused.
  bool OnCopyData(const SrpFrame& frame);
  // Connects to the Qel process m_ProgramPid (the socket in the runtime folder).
  bool ConnectToProgram();
  // The link to the Qel that started this editor has ended (Qel closed,
  // crashed or was killed): a running script ends with a line saying so,
  // and Run is free again. The link is never taken up again: another Qel
  // starts editors of its own.
  void OnProgramEnded();
  bool ProgramEnded() const { return m_ProgramEnded; }
  // This editor's own 0700 folder (temp.scr lives there); empty when none.
  std::string PrivateFolder();

  // A box for the user; tests replace it.
  static void Message(const QString& text);
  static std::function<void(const QString&)> s_MessageHook;
  // Answers the Save As prompt, which starts at the given path (the
  // folder and the script's title); tests replace it.
  static std::function<QString(const QString& initial)> s_SaveFileName;
  // Answers File > Open; tests replace it.
  static std::function<QString()> s_OpenFileName;
  // The page set-up and print dialogs on the session's printer: true when
  // confirmed. Tests replace them.
  static std::function<bool(QPrinter&)> s_PageSetupDialog;
  static std::function<bool(QPrinter&)> s_PrintDialog;

  QString m_ScriptFolder;
  int m_RunOnOpen = 0;
  int m_SaveSetting = 1;
  int m_Running = 0;
  QPointer<CChildFrame> m_RunningDoc;
  long m_ProgramPid = 0;
  int m_NewCount = 0;

private:
  static CQelScriptApp* s_App;
  std::unique_ptr<CSettingsProfile> m_Settings;
  std::unique_ptr<CMainFrame> m_MainFrame;
  std::unique_ptr<CSrpChannel> m_Link;
  std::unique_ptr<QPrinter> m_Printer;
  std::vector<QString> m_RecentFiles;
  std::unique_ptr<CHeldFolder> m_PrivateFolder; // held while it lives
  std::string m_LinkFolder;
  bool m_ProgramEnded = false;
};

} // namespace qelscript
