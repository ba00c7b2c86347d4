/*
 * Runs the script editor as one application object that reads the settings, opens the first script
 * window and keeps the socket link to the Qel process named on the command line. InitInstance
 * builds the settings and the main frame before it connects, so a frame arriving on the link finds
 * a main frame to act on. Incoming frames all pass through OnCopyData, which routes them to the
 * window in m_RunningDoc, while SendText and SendEmpty carry commands the other way. m_Running
 * marks a run in progress, and SRP_RUN_DONE or the end of the link clears it. ExitInstance writes
 * the settings back before the destructor takes the parts down.
 */
#include "editor/QelScriptApp.h"

#include "editor/EditorChildFrame.h"
#include "editor/EditorMainFrame.h"
#include "editor/PadView.h"
#include "editor/ScriptOptionsDlg.h"
#include "platform/Options.h"
#include "qtplatform/SettingsProfile.h"
#include "qtplatform/SrpChannel.h"
#include "scripting/EditorLink.h"
#include "widgets/Icons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace qelscript {

CQelScriptApp* CQelScriptApp::s_App = nullptr;
// The hooks start empty, and Message, OnFileOpen and OnFilePrintSetup show Qt's own box as long as
// theirs is unset.
std::function<void(const QString&)> CQelScriptApp::s_MessageHook;
std::function<QString(const QString&)> CQelScriptApp::s_SaveFileName;
std::function<QString()> CQelScriptApp::s_OpenFileName;
std::function<bool(QPrinter&)> CQelScriptApp::s_PageSetupDialog;
std::function<bool(QPrinter&)> CQelScriptApp::s_PrintDialog;

namespace {
constexpr int kRecentFiles = 6;

// The slash at the end is a rule for m_ScriptFolder, since the save prompts append the title to it
// directly. "/a/b/x.qsc" gives "/a/b/", and "/x.qsc" gives "/", which already ends in a slash and
// gets no second one.
QString FolderOf(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

CQelScriptApp::CQelScriptApp() { s_App = this; }

// The main frame goes first, while s_App, the settings, the printer and the link still exist for
// windows that use them as they close. The link goes last.
CQelScriptApp::~CQelScriptApp() {
  m_MainFrame.reset();
  m_Settings.reset();
  m_Printer.reset();
  m_Link.reset();
  if (s_App == this)
    s_App = nullptr;
}

// Works without an application object or main frame too; the box then has no parent.
void CQelScriptApp::Message(const QString& text) {
  if (s_MessageHook) {
    s_MessageHook(text);
    return;
  }
  QMessageBox::information(s_App ? reinterpret_cast<QWidget*>(s_App->MainFrame()) : nullptr,
                           QStringLiteral("QelScript"), text);
}

bool CQelScriptApp::InitInstance(const std::vector<std::string>& args) {
  // Never opened but as a regular file: a pipe in its place would hold the
  // start, and a device would be replaced by the write.
  m_Settings = std::make_unique<CSettingsProfile>(kSettingsName, "QelScript");
  m_SaveSetting = m_Settings->GetProfileInt("Settings", "Save", 1);
  // Empty slots are skipped, so the list closes up: File1 and File3 alone become entries 0 and 1.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString f =
        QString::fromStdString(m_Settings->GetProfileString("Recent File List", "File" + std::to_string(i)));
    if (!f.isEmpty())
      m_RecentFiles.push_back(f);
  }
  m_MainFrame = std::make_unique<CMainFrame>();
  // The run folders of editors that were killed (or crashed) go.
  RemoveLeftEditorFolders(
      SrpLinkFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString()));

  // The argument "path@pid": the path, and the Qel process to talk to.
  const SrpEditorArgument argument = ParseEditorArgument(args.empty() ? std::string() : args.front());
  m_ProgramPid = argument.m_ProgramPid;
  QString file = QString::fromStdString(argument.m_Path);
  // The ending is compared in upper case, so "a.Qsc" counts as a script. Any other argument is
  // dropped below and an untitled window opens instead.
  const bool script = file.size() >= 4 && file.right(4).toUpper() == QStringLiteral(".QSC");
  if (script) {
    // Without an "@" in the argument, or when the file is missing, the folder stays empty here;
    // OnFileOpen sets it after the first successful open.
    if (argument.m_HadAt && QFileInfo(file).isFile())
      m_ScriptFolder = FolderOf(file);
  } else {
    file.clear();
    // Qel's Scripts folder, so that a saved script shows in its Scripts
    // pane; Qel writes the option when a dialog sets it and when it exits.
    // Read as Qel reads it (what is no regular file gives the default; Qel
    // says why), and never written from here.
    const CSettingsProfile qel;
    m_ScriptFolder = QString::fromStdString(qel.GetProfileString("General", "ScriptDir")).left(4096);
    if (m_ScriptFolder.isEmpty())
      m_ScriptFolder = QString::fromStdString(CCoreOptions::DefaultScriptDir());
    if (!m_ScriptFolder.endsWith(QLatin1Char('/')))
      m_ScriptFolder += QLatin1Char('/');
  }

  if (m_ProgramPid != 0)
    ConnectToProgram();
  m_MainFrame->OnCreate();
  // Shown before the first script window, which is placed in its client area.
  m_MainFrame->show();
  if (const std::string why = m_Settings->NotKeptReason(); !why.empty())
    Message(QString::fromStdString(why));

  // A script that cannot be opened ends the start, after OpenDocumentFile has told why; it does
  // not fall back to an untitled window.
  if (!file.isEmpty()) {
    if (!OpenDocumentFile(file))
      return false;
  } else {
    OnFileNew();
  }
  return true;
}

void CQelScriptApp::SaveSettings() {
  std::string error;
  if (m_Settings && !m_Settings->Sync(&error))
    Message(QString::fromStdString(error));
}

int CQelScriptApp::ExitInstance() {
  if (m_Settings) {
    m_Settings->WriteProfileInt("Settings", "Save", m_SaveSetting);
    // All six slots are written, the unused ones as empty strings, so that entries of an earlier
    // session do not come back. With two recent files, File3 to File6 are emptied.
    for (int i = 0; i < kRecentFiles; ++i)
      m_Settings->WriteProfileString("Recent File List", "File" + std::to_string(i + 1),
                                     i < static_cast<int>(m_RecentFiles.size()) ? m_RecentFiles[i].toStdString()
                                                                                : std::string());
    SaveSettings();
  }
  if (m_Link)
    m_Link->Flush();
  m_PrivateFolder.reset();
  return 0;
}

// Needs m_ProgramPid set, as it is part of the socket's name. On failure m_Link stays null, which
// HasProgram reads as no program, and the editor goes on without running scripts.
bool CQelScriptApp::ConnectToProgram() {
  m_LinkFolder = SrpLinkFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
  if (m_LinkFolder.empty())
    return false;
  m_Link = std::make_unique<CSrpChannel>(SrpSocketPath(m_LinkFolder, m_ProgramPid));
  // Signal 0 delivers nothing and only tests whether the process exists. ESRCH means there is no
  // such process; another error, such as EPERM, means that it exists, so m_ProgramEnded stays
  // false.
  if (!m_Link->IsOpen()) {
    m_Link.reset();
    // Started for a Qel that is gone already.
    if (::kill(static_cast<pid_t>(m_ProgramPid), 0) != 0 && errno == ESRCH)
      m_ProgramEnded = true;
    return false;
  }
  // The callbacks capture this, which holds because the application owns the link and so outlives
  // it.
  m_Link->m_OnFrame = [this](const SrpFrame& frame) { OnCopyData(frame); };
  m_Link->m_OnClosed = [this] { OnProgramEnded(); };
  return true;
}

// Acts only once. m_RunningDoc is null when the script window has closed meanwhile; the run is
// then cleared without a line of output.
void CQelScriptApp::OnProgramEnded() {
  if (m_ProgramEnded)
    return;
  m_ProgramEnded = true;
  // No SRP_RUN_DONE will come: the run ended with Qel.
  if (m_Running) {
    m_Running = 0;
    if (CChildFrame* running = m_RunningDoc.data())
      running->Doc().AppendOutput("Velmora has ended: the script no longer runs.");
  }
  UpdateCommands();
}

bool CQelScriptApp::HasProgram() const { return m_ProgramPid != 0 && m_Link && m_Link->IsOpen(); }

// Without an open link the text is dropped silently, so callers that need an answer test
// HasProgram first, as OnScriptRun does.
void CQelScriptApp::SendText(int32_t code, const std::string& text) {
  if (HasProgram())
    m_Link->SendText(code, text);
}

void CQelScriptApp::SendEmpty(int32_t code) {
  if (HasProgram())
    m_Link->SendEmpty(code);
}

// Made at the first call and kept. The link folder may still be empty here, as ConnectToProgram
// runs only for a nonzero process number. A failure leaves m_PrivateFolder null, so the next call
// tries again.
std::string CQelScriptApp::PrivateFolder() {
  if (!m_PrivateFolder) {
    if (m_LinkFolder.empty())
      m_LinkFolder =
          SrpLinkFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
    m_PrivateFolder = SrpEditorFolder(m_LinkFolder);
  }
  return m_PrivateFolder ? m_PrivateFolder->Path() : std::string();
}

bool CQelScriptApp::OnCopyData(const SrpFrame& frame) {
  if (!SrpAcceptedByEditor(frame))
    return false;
  // Output for a script window that has closed goes nowhere.
  CChildFrame* running = m_RunningDoc.data();
  switch (frame.m_Code) {
  case SRP_CLOSE:
    // Queued, so that the window closes from the event loop after this handler has returned, not
    // in the middle of the link's callback.
    if (m_MainFrame)
      QMetaObject::invokeMethod(m_MainFrame.get(), "close", Qt::QueuedConnection);
    break;
  case SRP_RUN_DONE:
    // m_RunningDoc is kept, so output that arrives after the end of the run still reaches its
    // window.
    m_Running = 0;
    UpdateCommands();
    break;
  case SRP_OUTPUT:
  case SRP_MESSAGE:
    if (running)
      running->Doc().AppendOutput(SrpText(frame));
    break;
  case SRP_OPEN_FILE:
    OpenDocumentFile(QString::fromStdString(SrpText(frame)));
    break;
  case SRP_NEW_FILE:
    OnFileNew();
    break;
  case SRP_RUN_ACTIVE:
    if (CChildFrame* active = ActiveScriptWindow())
      active->Doc().OnScriptRun();
    else
      m_RunOnOpen = 1;
    break;
  default:
    if (running) {
      running->Doc().AppendOutput(SrpText(frame));
      running->Doc().GoToLine(frame.m_Code - SRP_ERROR_LINE_BASE);
    }
    break;
  }
  return true;
}

// The number only goes up here, so closing Script1 does not free its name: the next window is
// Script2. The title also serves as the file name the save prompt proposes.
void CQelScriptApp::OnFileNew() {
  if (!m_MainFrame)
    return;
  auto* frame = new CChildFrame();
  frame->Doc().SetTitle(QStringLiteral("Script%1").arg(++m_NewCount));
  m_MainFrame->AddScriptWindow(frame);
}

CChildFrame* CQelScriptApp::OpenDocumentFile(const QString& path) {
  if (!m_MainFrame || path.isEmpty())
    return nullptr;
  // Made absolute before the comparison, so that a relative name finds the window that already has
  // the file open instead of loading it twice.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  for (CChildFrame* frame : ScriptWindows()) {
    if (QFileInfo(frame->Doc().GetPathName()).absoluteFilePath() == absolute) {
      m_MainFrame->MdiArea()->setActiveSubWindow(frame);
      return frame;
    }
  }
  if (!QFileInfo(path).isFile()) {
    Message(QStringLiteral("%1\nFile not found.").arg(path));
    return nullptr;
  }
  auto* frame = new CChildFrame();
  // The document has already shown the reason. The frame was not yet added to the main frame, so
  // deleting it is all the clean-up there is.
  if (!frame->Doc().OnOpenDocument(absolute)) {
    delete frame;
    return nullptr;
  }
  AddToRecentFileList(absolute);
  m_MainFrame->AddScriptWindow(frame);
  return frame;
}

void CQelScriptApp::OnFileOpen() {
  const QString path = s_OpenFileName ? s_OpenFileName()
                                      : QFileDialog::getOpenFileName(
                                            m_MainFrame.get(), QStringLiteral("Open"), m_ScriptFolder,
                                            QStringLiteral("Qel Scripts (*.qsc);;All files (*)"));
  if (path.isEmpty())
    return;
  // The folder follows only a successful open; a cancelled prompt or a failed load leaves the next
  // prompt where it was.
  if (OpenDocumentFile(path))
    m_ScriptFolder = FolderOf(path);
}

void CQelScriptApp::OnOptions() {
  CScriptOptionsDlg dialog(m_MainFrame.get());
  dialog.m_SaveBeforeRun = m_SaveSetting;
  if (dialog.Run() != QDialog::Accepted)
    return;
  m_SaveSetting = dialog.m_SaveBeforeRun;
  // Kept at once, as chosen: a session that ends without its exit keeps it.
  if (m_Settings) {
    m_Settings->WriteProfileInt("Settings", "Save", m_SaveSetting);
    SaveSettings();
  }
}

void CQelScriptApp::OnAppAbout() {
  QDialog about(m_MainFrame.get());
  about.setWindowTitle(QStringLiteral("About QelScript"));
  auto* layout = new QVBoxLayout(&about);
  auto* icon = new QLabel(&about);
  icon->setPixmap(about.windowIcon().pixmap(32, 32));
  layout->addWidget(icon);
  layout->addWidget(new QLabel(QStringLiteral("QelScript Version 3.200"), &about));
  layout->addWidget(new QLabel(QStringLiteral("Copyright (C) Qel Technologies"), &about));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  layout->addWidget(buttons);
  about.exec();
}

QIcon CQelScriptApp::ProgramIcon() { return QelIcon(QStringLiteral("script")); }

// Created at first use and kept until the destructor, so the page set-up lasts for the session and
// the reference stays valid.
QPrinter& CQelScriptApp::Printer() {
  if (!m_Printer)
    m_Printer = std::make_unique<QPrinter>();
  return *m_Printer;
}

void CQelScriptApp::OnFilePrintSetup() {
  if (s_PageSetupDialog) {
    s_PageSetupDialog(Printer());
    return;
  }
  QPageSetupDialog(&Printer(), m_MainFrame.get()).exec();
}

// The other panes re-read the font from the settings, so the changed pane must have saved it
// before this call. Editor and output panes are both reloaded, as they share the "Font" section.
void CQelScriptApp::ApplyFontToOtherViews(CPadBase* changed) {
  for (CChildFrame* frame : ScriptWindows()) {
    for (CPadBase* pane : {static_cast<CPadBase*>(frame->Editor()), static_cast<CPadBase*>(frame->Output())})
      if (pane != changed)
        pane->ReloadFont();
  }
}

// Moves a known path to the front instead of listing it twice: A, B, C with C added becomes C, A,
// B. A seventh entry falls off the end. The argument must not refer to an element of
// m_RecentFiles, because the erase shifts the elements.
void CQelScriptApp::AddToRecentFileList(const QString& path) {
  std::erase(m_RecentFiles, path);
  m_RecentFiles.insert(m_RecentFiles.begin(), path);
  if (m_RecentFiles.size() > kRecentFiles)
    m_RecentFiles.resize(kRecentFiles);
  if (m_MainFrame)
    m_MainFrame->UpdateRecentMenu();
}

// Subwindows of another type are skipped, and the list is empty without a main frame, so callers
// can loop without a test.
std::vector<CChildFrame*> CQelScriptApp::ScriptWindows() const {
  std::vector<CChildFrame*> windows;
  if (m_MainFrame)
    for (QMdiSubWindow* sub : m_MainFrame->MdiArea()->subWindowList())
      if (auto* frame = qobject_cast<CChildFrame*>(sub))
        windows.push_back(frame);
  return windows;
}

// currentSubWindow, unlike activeSubWindow, still gives the window when the application is not the
// active one, as when SRP_RUN_ACTIVE arrives while the user is working in Qel.
CChildFrame* CQelScriptApp::ActiveScriptWindow() const {
  return m_MainFrame ? qobject_cast<CChildFrame*>(m_MainFrame->MdiArea()->currentSubWindow()) : nullptr;
}

void CQelScriptApp::UpdateCommands() {
  if (m_MainFrame)
    m_MainFrame->UpdateCommands();
}

} // namespace qelscript
