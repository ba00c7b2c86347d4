#include "app/QelApp.h"
#include "qtplatform/WhatHolds.h"

#include "app/AutomationServer.h"
#include "app/BlockSheets.h"
#include "widgets/ChildFrame.h"
#include "widgets/Icons.h"
#include "app/ControlGrid.h"
#include "app/ControlPanel.h"
#include "app/DataFileOpening.h"
#include "app/VariableCommands.h"
#include "app/DirTreeCtrl.h"
#include "app/DocumentWindows.h"
#include "app/HelpCommands.h"
#include "app/HeldKeys.h"
#include "app/ImportCommands.h"
#include "app/OnlineCommands.h"
#include "io/online/NeuralynxOnline.h"
#include "app/MainFrame.h"
#include "app/EditorLinkServer.h"
#include "app/AppDialogs.h"
#include "app/SaveCopiesAtStart.h"
#include "app/QelAppShell.h"
#include "app/QelScriptHost.h"
#include "app/SeException.h"
#include "app/Splash.h"
#include "app/StartHandOff.h"
#include "analyses/AnalysisTypes.h"
#include "block/Block.h"
#include "dialogs/ProgramDialogs.h"
#include "views/graph/QelView.h"
#include "viewers/threed/ThreeDView.h"
#include "graphics/ColorTables.h"
#include "graphics/Element.h"
#include "io/import/ImportFileType.h"
#include "qtplatform/MessageBox.h"
#include "qtplatform/UserInput.h"
#include "qtplatform/SettingsProfile.h"
#include "qtplatform/StatusProgress.h"
#include "qtplatform/WindowActivation.h"
#include "platform/Archive.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/Helpers.h"
#include "platform/LogWriter.h"
#include "platform/PrivateFolder.h"
#include "platform/ReadingFile.h"
#include "platform/Options.h"
#include "document/Par.h"
#include "document/QelDoc.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

CQelApp* CQelApp::s_App = nullptr;

namespace {

// The spelling a file has in Recent Files: absolute, links resolved.
std::string RecentFilePath(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  const QString canonical = info.canonicalFilePath();
  return (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toStdString();
}

// A box of a Qel started by another program: its text in the log, and for a
// question the answer it took; shown where the user's input raised it or
// once a user has control.
std::optional<int> LogUnaskedBox(int flags, const std::string& text,
                                 std::vector<CQelApp::CHeldMessage>& forTheUser) {
  CQelApp* app = CQelApp::Get();
  const EMessageRoute route = app ? RouteOf(app->Control(), app->MessageOrigin()) : EMessageRoute::Box;
  if (route == EMessageRoute::Box)
    return std::nullopt;
  const int answer = UnaskedAnswer(flags);
  if (answer == kAnswerOk) {
    CQelApp::LogNote(text);
    // A text the user has the run to read, once no client waits.
    if (route == EMessageRoute::LogThenBox)
      forTheUser.push_back({flags, text, false});
  } else
    CQelApp::LogNote(text + "\n(Not asked: Velmora runs for another program, so the answer is " +
                     (answer == kAnswerNo ? "No" : "Cancel") + ".)");
  return answer;
}

} // namespace

namespace {

uint32_t SteadyTickMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path;
}

// Input that would start another operation waits while a computation pumps
// events: keys and commands are held and carried out when it has returned,
// in the order they came, a click is held, carried out or refused with a
// word; Esc and Ctrl+Break ask the computation to stop (CHeldKeys, by the
// pump's input rule). A modal box that a handler opens during the pump runs
// its own event loop and gets its input as usual, or nobody could ever
// answer it.
class CPumpFilter : public QObject {
public:
  explicit CPumpFilter(CQelApp* app) : m_App(app), m_LoopLevel(QThread::currentThread()->loopLevel()) {}

protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    return m_App->HeldKeys().DuringComputation(obj, e, QThread::currentThread()->loopLevel() > m_LoopLevel);
  }

private:
  CQelApp* m_App;
  int m_LoopLevel;
};

// A result with all its data: the stream the documents use, out and back.
CPar* CopyResult(const CPar& result) {
  std::vector<unsigned char> bytes;
  {
    CArchive out(CArchive::store, bytes);
    const_cast<CPar&>(result).Serialize(out);
    out.Close();
  }
  auto copy = std::make_unique<CPar>();
  CArchive in(bytes.data(), bytes.size());
  copy->Serialize(in);
  return copy.release();
}

} // namespace

CQelApp::CQelApp() {
  s_App = this;
  m_Shell = std::make_unique<CQelAppShell>(*this);
  m_TickSource = SteadyTickMs;
  m_PrepareDefaultTemplates = &CBlock::PrepareDefaultTemplates;
  InitTables();
  m_PreviousServices = SetAppServices(this);
}

CQelApp::~CQelApp() {
  // The windows go now; nothing may reach back into the frame meanwhile.
  m_Exiting = 1;
  SetDocChangeWatcher({});
  if (GetMatlabEngine() == &m_MatlabClient)
    SetMatlabEngine(nullptr);
  if (GetMatlabDocuments() == &m_ScriptExchange)
    SetMatlabDocuments(nullptr);
  if (GetOfficeSink() == &m_ScriptExchange)
    SetOfficeSink(nullptr);
  if (m_MainFrame) {
    delete m_MainFrame;
    m_MainFrame = nullptr;
  }
  // After the documents: they tell their automation objects as they go.
  m_Automation.reset();
  if (&GetAppServices() == this)
    SetAppServices(m_PreviousServices);
  if (m_Profile && &GetProfileStore() == m_Profile.get())
    SetProfileStore(nullptr);
  if (s_App == this)
    s_App = nullptr;
}

void CQelApp::InitTables() {
  m_FileTypeNames = ImportFileTypeNames();
  m_OpenFilters = {
      "All Files (*.*)|*.*|",
      "Velmora Data Files (*.qel)|*.qel|",
      "Plexon Data Files (*.plx,*.spk,*.ddt,*.qel)|*.plx;*.spk;*.ddt;*.qel|",
      "DataWave Data Files (*.uff,*.dat,*.cut,*.act,*.edt)|*.uff;*.dat;*.cut;*.act;*.edt|",
      "Alpha Omega Data Files (*.map,*.isi,*.spk,*.nda,*.mat,*.lsm,*.txt)|*.map;*.isi;*.spk;*.nda;*.mat;*.lsm;*.txt|",
      "Cyberkinetics NEV Files (*.nev)|*.nev|",
      "CED Spike-2 Data Files (*.smr)|*.smr|",
      "MCS Data Files (*.mcd)|*.mcd|",
      "Neuralynx Data Files (*.dat,*.ntt,*.nst,*.nse,*.ncs,*.nvt,*.nev,*.nts,*.t)|*.dat;*.ntt;*.nst;*.nse;*.ncs;*."
      "nvt;*.nev;*.nts;*.t|",
      "Instrutech Data Files (*.itc)|*.itc|",
      "Axon Instruments ABF Files (*.abf,*.dat)|*.abf;*.dat|"};
  m_OpenFilterNames.clear();
  for (const std::string& f : m_OpenFilters)
    m_OpenFilterNames.push_back(f.substr(0, f.find('|')));
  m_OpenFilterNames[8] = "Neuralynx Data Files (*.dat,*.ntt,*.nst,*.nse,*.ncs,*.nvt,*.nts,*.t)";

  m_TokenNames = {"<VarName>",    "<ResName>",    "<ColVarName>", "<RowVarName>", "<Bin>",
                  "<BinMS>",      "<RefName>",    "<FileName>",   "<FilePath>",   "<Date>",
                  "<Time>",       "<NumRef>",     "<Smooth>",     "<SmoothWidth>", "<IntFilter>",
                  "<FirstInt>",   "<AnTitle>",    "<DefYLabel>",  "<DefXLabel>",  "<SelectFrom>",
                  "<SelectTo>",   "<PageNum>",    "<NumPages>",   "<PlaceDisplay>", "<RevCorDisplay>"};
  const uint64_t bits = 0xFFF8000000000000ULL;
  std::memcpy(&m_MissingValue, &bits, sizeof m_MissingValue);
}

bool CQelApp::MakeFolder(const std::string& path) const {
  // Folders made for the user come 0700; one the user made stays as it is.
  return MakeFolderPath(path);
}

bool CQelApp::InitInstance(const std::vector<std::string>& args) {
  // 1. (No OLE here.) 2. The command line.
  m_CmdInfo = CCommandLineInfoEx();
  m_CmdInfo.Parse(args);
  // A document of the clients' that the user's own input changes is the
  // user's: seen where it is marked modified or tells its views, while that
  // input is delivered.
  if (m_CmdInfo.m_RunEmbedded || m_CmdInfo.m_RunAutomated)
    SetDocChangeWatcher([this](const CQelDoc& doc) { NoteDocumentChanged(doc); });
  m_Control = CRunControl(m_CmdInfo.m_RunEmbedded    ? ERunMode::Embedding
                          : m_CmdInfo.m_RunAutomated ? ERunMode::Automation
                                                     : ERunMode::Plain);
  // Started by another program, no box waits for a person (a question
  // takes the answer that chooses nothing) until a user has control: the
  // text goes to the log.
  if (StartedForAutomation())
    SetUnattendedBoxSink(
        [this](int flags, const std::string& text) { return LogUnaskedBox(flags, text, m_ForTheUser); });

  // 3. This run's start tick.
  m_StartTick = TickCount();

  // 4. A private folder of this run for temporary files (mode 0700, unique name).
  // A TMPDIR that names no folder gives no path at all: then the usual /tmp.
  QString tempBase = QDir::tempPath();
  if (tempBase.isEmpty())
    tempBase = QStringLiteral("/tmp");
  // The folders of runs that ended without their exit (a kill, a crash)
  // go first: a folder is held by its run while it lives, so those whose
  // hold can be taken are left over, whatever process id their run had.
  // Where the temporary folder is kept in memory, the pages that give way
  // and the undo snapshots go to a folder of the run in the user's cache.
  const QString tempPattern = tempBase + QStringLiteral("/Qel-XXXXXX");
  m_RunFolders = std::make_unique<CRunFolders>(tempBase.toStdString(), UserCacheFolder(), "Qel-");
  if (!m_RunFolders->Temp().empty())
    m_TempFolder = WithSlash(m_RunFolders->Temp());
  else {
    ShowMessage("Unable to create directory for temporary Velmora files '%s'\n\nCopy Graphics and some other "
                "options may not work.",
                tempPattern.toStdString().c_str());
    // Told to end while the box waited: the start goes no further.
    if (m_Terminating)
      return false;
  }
  if (!m_RunFolders->Pages().empty())
    CBlock::SetSnapshotFolder(WithSlash(m_RunFolders->Pages()), m_StartTick); // undo snapshots of analysis windows

  // 5. The splash window, unless started for automation or to open a file.
  if (!m_CmdInfo.m_RunEmbedded && !m_CmdInfo.m_RunAutomated &&
      m_CmdInfo.m_ShellCommand != CCommandLineInfoEx::FileOpen) {
    QStringList lines;
    lines << QStringLiteral("Version %1").arg(QString::fromStdString(m_VersionText));
    for (int i = 1; i < 8; ++i)
      lines << QString();
    ShowSplash(lines);
  }

  // 6. Folders of the program and of the user.
  m_ProgramFolder = WithSlash(QCoreApplication::applicationDirPath().toStdString());
  QFileInfo exe(QCoreApplication::applicationFilePath());
  m_ModuleStem = m_ProgramFolder + exe.completeBaseName().toStdString() + ".";
  m_UserFolder = WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) +
                 "Qel/";
  MakePrivateFolder(m_UserFolder);
  m_3DParsPath = m_UserFolder + "3DPars.ini";
  UpdateMemoryStatus();

  // 7. Options, recent files, folders.
  m_Profile = std::make_unique<CSettingsProfile>();
  SetProfileStore(m_Profile.get());
  m_Profile->WriteProfileString("General", "ApplicationDir", m_ProgramFolder);
  m_RecentFiles.clear();
  for (int i = 1; i <= 8; ++i) {
    const std::string f = m_Profile->GetProfileString("Recent File List", "File" + std::to_string(i));
    // Earlier runs stored command-line paths as typed; a relative one that names
    // no file from here is of no use, and two spellings of one file become one.
    if (f.empty() || (QFileInfo(QString::fromStdString(f)).isRelative() &&
                      !QFileInfo::exists(QString::fromStdString(f))))
      continue;
    const std::string path = RecentFilePath(f);
    if (std::find(m_RecentFiles.begin(), m_RecentFiles.end(), path) == m_RecentFiles.end())
      m_RecentFiles.push_back(path);
  }
  LoadOptions();
  PrepareUserFolders();
  if (!InitTemplateDir()) {
    CloseSplash();
    return false;
  }

  // 8. The five kinds of document window.
  m_DataTemplate = std::make_unique<CDocTemplate>(126, "CFileSumView", CDocTemplate::DataChildFrame);
  m_GraphTemplate = std::make_unique<CDocTemplate>(143, "CQelView", CDocTemplate::ChildFrame);
  m_ResultsTemplate = std::make_unique<CDocTemplate>(176, "CDataResView", CDocTemplate::DataResChildFrame);
  m_Viewer1DTemplate = std::make_unique<CDocTemplate>(267, "C1DView3", CDocTemplate::ChildFrame);
  m_Viewer3DTemplate = std::make_unique<CDocTemplate>(268, "C3DView", CDocTemplate::ChildFrameGL);
  InstallDocumentWindows(*this);

  // 9. The automation server: the service "Qel.Application" on the session
  // bus. Its documents' objects are made from here on; the name is taken
  // once the main window stands (below), so no call finds the program half
  // made.
  m_Automation = std::make_unique<CAutomationServer>(*this);

  // Every window, child window and dialog carries the program's icon, not
  // the toolkit's.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::setWindowIcon(QelProgramIcon());
  // Work held under a dialog waits until the dialog's loop has returned to
  // its caller, not only until the dialog has closed (IsHoldingWork).
  WatchModalLoops();
  // A closed dialog gives the keys back to the window it belonged to.
  ReturnActivationAfterDialogs();
  // A pop-up open while documents, variables or windows change closes first.
  SetDocListsWatcher([] { CMainFrame::ClosePopupsForAChange(); });
  // Whoever shows a box, the status says that it waits for its answer.
  SetBoxWaitWatcher([](bool waits) {
    if (CQelApp* app = CQelApp::Get())
      app->NoteBoxWaits(waits);
  });

  // 10-11. The main frame; it accepts dropped files.
  SetSplashStatus("Initializing file tree...");
  m_MainFrame = new CMainFrame();
  m_MainFrame->setAcceptDrops(true);
  CreateVarSelBar();
  InstallDataFileOpening(*this);
  InstallVariableCommands(*this);
  StartEditorLink();
  InstallBlockSheets(*this);
  InstallOfficeLinks(*this);
  InstallMatlabLinks(*this);
  InstallImportCommands(*this);
  InstallOnlineCommands(*this);
  InstallHelpCommands(*this);
  InstallProgramDialogs(*this);
  m_MainFrame->FinishMenus();

  // 15. Show the main window; the splash goes.
  m_MainFrame->RestorePlacementAndShow();
  CloseSplash();

  // A Qel started for automation that cannot serve the bus (another Qel
  // holds the service) has no client and no user: it ends (Register said
  // why).
  if (!m_Automation->Register() && (m_CmdInfo.m_RunAutomated || m_CmdInfo.m_RunEmbedded))
    return false;

  // Old contents of files whose in-place save was killed, before any file opens.
  OfferLeftSaveCopiesAtStart(*this);
  // Settings that cannot be kept are said once; no box waits for a user who
  // may not be there.
  if (const std::string& why = m_Profile->NotKeptReason(); !why.empty()) {
    if (RouteOf(m_Control, MessageOrigin()) != EMessageRoute::Box)
      LogNote(why);
    else
      ShowNote("%s", why.c_str());
  }

  // 14. The command line: no empty document at start; open the file if one is
  // given. The main window is shown first, so a file that cannot be read
  // leaves the program running with the reader's reason on screen.
  if (m_CmdInfo.m_ShellCommand == CCommandLineInfoEx::FileOpen ||
      m_CmdInfo.m_ShellCommand == CCommandLineInfoEx::FilePrint) {
    // Further data files on the command line are merged into the first. A
    // relative name is taken from the folder Qel was started in, and the
    // document keeps the whole path.
    OpenDocumentFile(AbsoluteStartPath(m_CmdInfo.m_FileName));
  }

  // 16. Newer versions come with the system's packages, so a first run asks
  // nothing; the flag is only cleared.
  if (m_Profile->GetProfileInt("General", "FirstTime", 1) != 0)
    m_Profile->WriteProfileInt("General", "FirstTime", 0);

  // 17.
  m_MainFrame->raise();
  m_MainFrame->activateWindow();
  m_MainFrame->RaiseFloatingBars();
  return true;
}

void CQelApp::PrepareUserFolders() {
  // The user's Templates/ and Scripts/ start as copies of the program's own.
  struct Seed {
    std::string from, to;
  };
  const Seed seeds[] = {{m_ProgramFolder + "Templates/", GetCoreOptions().m_TemplateDir},
                        {m_ProgramFolder + "Scripts/", GetCoreOptions().m_ScriptDir}};
  for (const Seed& s : seeds) {
    QDir from(QString::fromStdString(s.from));
    if (!from.exists() || s.to.empty())
      continue;
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QString src = it.next();
      QString rel = from.relativeFilePath(src);
      QString dst = QString::fromStdString(s.to) + rel;
      if (QFileInfo::exists(dst))
        continue;
      MakeFolder(QFileInfo(dst).path().toStdString());
      QFile::copy(src, dst);
      QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
  }
  MakeFolder(GetCoreOptions().m_ScriptDir);
}

int CQelApp::InitTemplateDir() {
  const char* kNoAccess = "\nYou need administrator privileges or permission\nto write to Velmora home directory to run "
                          "Velmora";
  std::string t = WithSlash(GetCoreOptions().m_TemplateDir);
  if (!MakeFolder(t)) {
    std::string def = m_UserFolder + "Templates/";
    ShowMessage("Unable to create template directory '%s'.\nDefault template directory '%s' will be used.",
                t.c_str(), def.c_str());
    t = def;
    if (!MakeFolder(t)) {
      ShowMessage("Unable to create template directory '%s'.\n%s", t.c_str(), kNoAccess);
      return 0;
    }
    m_Profile->WriteProfileString("General", "TemplateDir", t);
  }
  GetCoreOptions().m_TemplateDir = t;
  for (const char* sub : {"Default/", "3D Templates/"}) {
    std::string folder = t + sub;
    if (!MakeFolder(folder)) {
      ShowMessage("Unable to create template directory '%s'.\n%s", folder.c_str(), kNoAccess);
      return 0;
    }
  }
  if (m_PrepareDefaultTemplates) {
    // A template that cannot be saved is reported by the preparation itself;
    // anything else that goes wrong there must not stop the program starting.
    const std::string defaultDir = t + "Default/";
    try {
      m_PrepareDefaultTemplates(defaultDir);
    } catch (const CAutomationError&) {
      throw;
    } catch (const std::exception&) {
      ShowMessage("Velmora encountered an exception while initializing analysis templates.\n\nIt is recommended "
                  "that you close Velmora and delete all the files in the folder\n\n%s",
                  defaultDir.c_str());
    }
  }
  return 1;
}

int CQelApp::ExitInstance() {
  CloseEditorLink();
  if (m_Automation)
    m_Automation->Unregister();
  KeepSettings();
  // The temporary folders belong to this run alone.
  m_RunFolders.reset();
  m_GraphTemplate.reset();
  m_ResultsTemplate.reset();
  m_Viewer1DTemplate.reset();
  m_Viewer3DTemplate.reset();
  SetUnattendedBoxSink({});
  SetDocChangeWatcher({});
  return 0;
}

void CQelApp::LoadOptions() {
  CAppFolders folders{m_ProgramFolder, m_UserFolder, WithSlash(QDir::homePath().toStdString())};
  ::LoadOptions(m_Options, m_FileAssoc, GetCoreOptions(), *m_Profile, folders);
  TheNeuralynxOnline().LoadOptions(*m_Profile);
  // The options as read are what this run has changed nothing of.
  m_KeptOptions.Begin();
  SaveOptions(m_KeptOptions);
  // Whenever the program waits for the user, what changed since reaches
  // the settings file: after the OK of every dialog that edits options
  // (also one opened from inside another, or before a long import), a
  // command that switches one, a column dragged. No dialog asks for it.
  m_SettingsKeeper = std::make_unique<QObject>();
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_SettingsKeeper.get(),
                     [this] { KeepChangedSettings(); });
}

void CQelApp::SaveOptions(IProfileStore& store) {
  ::SaveOptions(m_Options, m_FileAssoc, GetCoreOptions(), store);
  TheNeuralynxOnline().SaveOptions(store);
  for (size_t i = 0; i < 8; ++i)
    store.WriteProfileString("Recent File List", "File" + std::to_string(i + 1),
                             i < m_RecentFiles.size() ? m_RecentFiles[i] : std::string());
}

bool CQelApp::StoreChangedOptions() {
  // Only the options changed since they were last kept go to the store:
  // every option written would lay this run's values over what another
  // Velmora on the same settings chose meanwhile.
  m_KeptOptions.Begin();
  SaveOptions(m_KeptOptions);
  if (m_KeptOptions.Changed())
    m_KeptOptions.WriteChanged(*m_Profile);
  // The store takes as changes only values this run had not read or
  // written so.
  const bool fresh = m_Profile->Generation() != m_KeptGeneration;
  m_KeptGeneration = m_Profile->Generation();
  return fresh;
}

void CQelApp::KeepSettings() {
  if (!m_Profile)
    return;
  StoreChangedOptions();
  std::string error;
  if (m_Profile->Sync(&error))
    return;
  if (m_Terminating) {
    ProgramLog().Write(PrefixedLines("Velmora: ", error));
  } else {
    ShowMessage("%s", error.c_str());
  }
}

void CQelApp::KeepChangedSettings() {
  // Nothing new, nothing to write: a failed write is not tried again at
  // every pause, and says so once.
  if (!m_Profile || !StoreChangedOptions())
    return;
  std::string error;
  if (m_Profile->Sync(&error))
    return;
  // Said from the event loop, not from inside its wait; never as an
  // automation call's error, which is not the caller's.
  QTimer::singleShot(0, m_SettingsKeeper.get(), [this, error] {
    if (!m_AutomationCallActive) {
      ShowMessage("%s", error.c_str());
      return;
    }
    ProgramLog().Write(PrefixedLines("Velmora: ", error));
  });
}

// ---- Splash

void CQelApp::ShowSplash(const QStringList& lines) {
  m_Splash = CSplash::Create(m_CmdInfo, CSplashWnd::CloseOnInput, lines);
  if (m_Splash)
    QCoreApplication::processEvents();
}

int CQelApp::CloseSplash() {
  int closed = 0;
  // A click may have closed it already; then there is nothing to close.
  if (m_Splash && m_Splash->isVisible()) {
    m_Splash->close();
    closed = 1;
  }
  m_Splash = nullptr;
  if (m_MainFrame && m_MainFrame->isVisible() && !m_EditorScriptRunning && !m_AutomationCallActive) {
    // Under a modal window the main window takes no keys: the front goes to
    // that window, which keeps its keyboard (a message from a dialog
    // leaves the dialog's open cell editor as it was).
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
      front = m_MainFrame;
    front->raise();
    front->activateWindow();
  }
  return closed;
}

void CQelApp::SetSplashLine(int index, const std::string& text) {
  if (m_Splash) {
    m_Splash->SetLine(index, QString::fromStdString(text));
    QCoreApplication::processEvents();
  }
}

void CQelApp::SetSplashStatus(const std::string& text) { SetSplashLine(5, text); }

bool CQelApp::IsSplashShown() const { return m_Splash && m_Splash->isVisible(); }

// ---- Progress

void CQelApp::ProcessEvents() {
  CPumpFilter filter(this);
  qApp->installEventFilter(&filter);
  ++m_PumpDepth;
  {
    // What the pump hands out (a timer, a fetch, a call) is not the input
    // that started the computation, nor the client's call that started it
    // (the user's focus moving away commits a typed value).
    const CUserInputPause pause;
    const CClientsCall noCall(false);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  --m_PumpDepth;
  qApp->removeEventFilter(&filter);
  AskWaitingPaints();
  if (m_MainFrame) {
    m_MainFrame->UpdateStatusPanes();
    m_MainFrame->UpdateCommands();
  }
}

void CQelApp::ShowProgressBar(int first, int last, const std::string& text) {
  // A computation's bare "Calculating..." says which analysis runs, and that
  // Esc stops it, as the status does without a progress bar.
  const std::string shown = IsCalculating() && (text.empty() || text == "Calculating...") ? CalculatingMessage() : text;
  if (m_MainFrame && m_MainFrame->Progress()) {
    m_MainFrame->Progress()->Start(QString::fromStdString(shown), first, last);
  }
  if (!m_WaitCursorShown) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_WaitCursorShown = true;
  }
}

void CQelApp::MoveProgressBar(int position) {
  if (m_MainFrame && m_MainFrame->Progress())
    m_MainFrame->Progress()->SetPos(position);
}

void CQelApp::HideProgressBar() {
  if (m_MainFrame && m_MainFrame->Progress())
    m_MainFrame->Progress()->Remove();
  if (m_WaitCursorShown) {
    QApplication::restoreOverrideCursor();
    m_WaitCursorShown = false;
  }
}

void CQelApp::EndProgress() {
  CAppServices::EndProgress();
  AskWaitingPaints();
  if (!IsBusy() && !m_IdleWork.empty())
    FlushIdleWork();
}

void CQelApp::BeginWaitCursor() {
  CAppServices::BeginWaitCursor();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQelApp::EndWaitCursor() {
  if (m_WaitCursorDepth > 0)
    QApplication::restoreOverrideCursor();
  CAppServices::EndWaitCursor();
}

void CQelApp::BeginCalculation(const std::string& analysisName) {
  CAppServices::BeginCalculation(analysisName);
  BeginBusy();
  if (m_MainFrame && m_CalculationDepth == 1)
    m_MainFrame->ShowIdleMessage();
}

void CQelApp::EndCalculation(int stopped) {
  const std::string name = m_CalculationName;
  CAppServices::EndCalculation(stopped);
  if (IsStoppedCode(stopped) && m_CalculationDepth == 0)
    m_LastStoppedName = name;
  if (m_MainFrame && m_CalculationDepth == 0) {
    m_MainFrame->ShowIdleMessage();
    // What the window holds after a stop or a refusal.
    if (const std::string note = CalculationEndNote(name, stopped); !note.empty())
      m_MainFrame->ShowStatusNote(QString::fromStdString(note));
  }
  EndBusy();
}

void CQelApp::NoteStoppedWindowClosed() {
  if (m_MainFrame && !m_LastStoppedName.empty())
    m_MainFrame->ShowStatusNote(
        QString::fromStdString("Calculation of " + m_LastStoppedName + " stopped: the new window was closed."));
}

std::string CQelApp::CalculatingMessage() const {
  if (m_CalculationDepth <= 0)
    return {};
  return "Calculating " + m_CalculationName + "... (Esc stops)";
}

bool CQelApp::BoxWaitsOverCalculation() const {
  return m_CalculationDepth > 0 && !m_BoxCalculationDepths.empty() &&
         m_BoxCalculationDepths.back() == m_CalculationDepth;
}

void CQelApp::NoteBoxWaits(bool waits) {
  if (waits) {
    m_BoxCalculationDepths.push_back(m_CalculationDepth);
    if (m_MainFrame)
      m_MainFrame->ShowBoxWaits();
    return;
  }
  if (!m_BoxCalculationDepths.empty())
    m_BoxCalculationDepths.pop_back();
  if (m_MainFrame)
    m_MainFrame->ShowBoxAnswered();
}

unsigned CQelApp::GetKeyModifiers() const {
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  return ((m & Qt::ControlModifier) ? kKeyCtrl : 0u) | ((m & Qt::ShiftModifier) ? kKeyShift : 0u) |
         ((m & Qt::AltModifier) ? kKeyAlt : 0u);
}

// ---- Busy flag

bool CQelApp::IsBusy() const { return m_PumpDepth > 0 || m_BusyDepth > 0 || m_ProgressActive; }

void CQelApp::EndBusy() {
  if (m_BusyDepth > 0)
    --m_BusyDepth;
  AskWaitingPaints();
  if (!IsBusy() && !m_IdleWork.empty())
    FlushIdleWork();
}

void CQelApp::RepaintWhenNotBusy(std::function<void()> repaint) {
  m_WaitingPaints.push_back(std::move(repaint));
  AskWaitingPaints();
}

void CQelApp::AskWaitingPaints() {
  if (IsBusy() || m_WaitingPaints.empty())
    return;
  std::vector<std::function<void()>> waiting;
  waiting.swap(m_WaitingPaints);
  for (const std::function<void()>& repaint : waiting)
    repaint();
}

void CQelApp::RunWhenIdle(std::function<void()> work) {
  // Work held for later keeps the origin it was picked with: a command or
  // keys of the user's held during a computation are the user's when they
  // run, and what a client's call queued is part of that call.
  if (UserInputActs())
    work = [work = std::move(work)] {
      const CUserInputResumed users(true);
      work();
    };
  if (ClientsCallRuns())
    work = [work = std::move(work)] {
      const CClientsCall call;
      work();
    };
  m_IdleWork.push_back(std::move(work));
  FlushIdleWork();
}

CHeldKeys& CQelApp::HeldKeys() {
  if (!m_HeldKeys)
    m_HeldKeys = std::make_unique<CHeldKeys>(*this);
  return *m_HeldKeys;
}

bool CQelApp::IsHoldingWork() const {
  // A dialog's loop runs the events as a computation's pump does, and its
  // caller goes on with what it held before the dialog once the loop has
  // returned: a dialog that has closed holds the work until then, as the
  // rest of the loop's pass (other events due, on a loaded machine) runs
  // before the caller gets the answer.
  return IsBusy() || WhatHolds().Loop();
}

void CQelApp::FlushIdleWork() {
  // Runs from the event loop, never inside the caller that is still working.
  if (m_FlushScheduled || m_IdleWork.empty())
    return;
  m_FlushScheduled = true;
  QTimer::singleShot(IsHoldingWork() ? 50 : 0, [this] {
    // The timer has no context object: an application that has gone away
    // (one test's after another's) leaves its work undone.
    if (s_App != this)
      return;
    m_FlushScheduled = false;
    if (IsHoldingWork()) {
      FlushIdleWork();
      return;
    }
    RunIdleWorkNow();
    if (!m_IdleWork.empty())
      FlushIdleWork();
  });
}

void CQelApp::RunIdleWorkNow() {
  while (!m_IdleWork.empty() && !IsHoldingWork()) {
    auto work = std::move(m_IdleWork.front());
    m_IdleWork.pop_front();
    work();
  }
}

// ---- Messages

int CQelApp::DisplayMessage(int icon, const std::string& message) {
  // A reader's error names its file, for a caller who opened or merged
  // several and for the log of many opens (a note is no failure to load).
  return RouteMessage(icon, icon == kIconInformation ? message : NamingReadFile(message));
}

int CQelApp::DisplayWarning(const std::string& message) {
  // The file loads after it: named, but not as a failure.
  return RouteMessage(kIconExclamation, NamingReadFileInWarning(message));
}

int CQelApp::RouteMessage(int icon, const std::string& text) {
  ++m_MessagesRouted;
  bool splashClosed = CloseSplash() != 0;
  switch (RouteOf(m_Control, MessageOrigin())) {
  case EMessageRoute::CallAnswer:
    // OpenDocument's own error, else held for the call's answer.
    if (m_AutomationCallActive || !m_HeldMessages)
      throw CAutomationError(1001, text);
    m_HeldMessages->push_back({icon, text, false});
    return kAnswerOk;
  case EMessageRoute::EditorOutput:
    // Never a box during an editor run: the text goes to its output pane or
    // nowhere. A run started in Qel while no editor is linked shows its
    // messages as any other work does (its errors name their line).
    if (m_SendToEditor)
      m_SendToEditor(m_CurrentScriptLine == -1 ? kSrpMessage : kSrpErrorLineBase + m_CurrentScriptLine, text);
    return kAnswerOk;
  case EMessageRoute::Log:
    // Outside a call nobody waits for the text (a paint's recalculation, a
    // timer, a fetch) while no user has control: a box would hold every
    // later call. What the user's own input raised shows.
    LogNote(text);
    return kAnswerOk;
  case EMessageRoute::LogThenBox:
    // The user has the run, but a client still works in it: shown once the
    // last client has gone.
    LogNote(text);
    m_ForTheUser.push_back({icon, text, false});
    return kAnswerOk;
  case EMessageRoute::Box:
    break;
  }
  QWidget* owner = (!m_MainFrame || splashClosed) ? nullptr : m_MainFrame;
  if (!owner && !HasMessageBoxHook()) {
    // Without a window to own a box, a dialog of its own that comes to the front.
    CMessageBoxDlg box;
    box.m_Message = text;
    box.DoModal();
    return kAnswerOk;
  }
  return QelMessageBox(owner, icon, text);
}

int CQelApp::DisplayNote(const std::string& text) {
  // Nothing waits for a person during an automation call, and the caller's
  // answer is the result of the work it asked for: the note goes to the log.
  if (m_AutomationCallActive || m_HeldMessages) {
    LogNote(text);
    return kAnswerOk;
  }
  const int routed = m_MessagesRouted;
  const int answer = DisplayMessage(kIconInformation, text);
  m_MessagesRouted = routed;
  return answer;
}

void CQelApp::LogNote(const std::string& text) {
  // Queued, never written here: a client that reads the error output only
  // at its end would otherwise stop the program once the pipe is full.
  ProgramLog().Write(PrefixedLines("Velmora: ", text));
}

int CQelApp::DisplayDataReport(const std::string& report) {
  // Each line names the file it is about.
  const std::string text = NamingReadFileInReport(report);
  // The data were read and repaired: during an automation call (an open
  // included) the report waits for the call's answer instead of failing it.
  // An editor's run has it in its output, as any message.
  const bool editorRun = m_EditorScriptRunning && !PaneRunShowsMessages();
  if (m_HeldMessages && (m_AutomationCallActive || !editorRun)) {
    m_HeldMessages->push_back({kIconExclamation, text, true});
    return kAnswerOk;
  }
  if (m_AutomationCallActive)
    return DisplayNote(text);
  return DisplayMessage(kIconExclamation, text);
}

void CQelApp::SendScriptOutput(const std::string& text) {
  if (m_SendToEditor)
    m_SendToEditor(kSrpOutput, text);
}

bool CQelApp::StartedForAutomation() const { return m_CmdInfo.m_RunAutomated || m_CmdInfo.m_RunEmbedded; }

bool CQelApp::NoUserHasControl() const { return !m_Control.UserHasControl(); }

EMessageOrigin CQelApp::MessageOrigin() const {
  if (m_AutomationCallActive)
    return EMessageOrigin::ClientCall;
  if (m_EditorScriptRunning && !PaneRunShowsMessages())
    return EMessageOrigin::EditorRun;
  if (m_HeldMessages)
    return EMessageOrigin::ClientCall;
  return UserInputRuns() ? EMessageOrigin::UserInput : EMessageOrigin::Neither;
}

EMessageOrigin CQelApp::AskOrigin() const {
  if (m_AutomationCallActive || m_HeldMessages)
    return EMessageOrigin::ClientCall;
  if (m_EditorScriptRunning)
    return EMessageOrigin::EditorRun;
  return MessageOrigin();
}

EDocOwner CQelApp::OwnerOf(const CQelDoc* doc) const {
  if (!StartedForAutomation() || std::find(m_UsersDocuments.begin(), m_UsersDocuments.end(), doc) !=
                                     m_UsersDocuments.end())
    return EDocOwner::User;
  return EDocOwner::Clients;
}

void CQelApp::NoteDocumentChanged(const CQelDoc& doc) {
  // Changed outside a client's call (a key, a click, a dialog, a typed value
  // committed as the focus went elsewhere, whatever event delivered it): the
  // user's from now on.
  if (!IsValidDocument(&doc) || OwnerOf(&doc) == EDocOwner::User)
    return;
  if (OwnerAfterChange(EDocOwner::Clients, ClientsCallRuns()) == EDocOwner::User)
    m_UsersDocuments.push_back(&doc);
}

std::vector<CQelApp::CHeldMessage> CQelApp::TakeMessagesForTheUser() {
  std::vector<CHeldMessage> messages;
  messages.swap(m_ForTheUser);
  return messages;
}

int CQelApp::AskYesNo(const std::string& text) {
  // A call or a script answers for itself; where nobody may be at the
  // screen the box's sink logs the question with that answer.
  const EMessageRoute route = RouteOf(m_Control, AskOrigin());
  if (route == EMessageRoute::CallAnswer || route == EMessageRoute::EditorOutput)
    return kAnswerNo;
  CloseSplash();
  return QelMessageBox(m_MainFrame, int(kButtonsYesNo) | int(kIconQuestion), text);
}

int CQelApp::AskYesNoCancel(const std::string& text) {
  const EMessageRoute route = RouteOf(m_Control, AskOrigin());
  if (route == EMessageRoute::CallAnswer || route == EMessageRoute::EditorOutput)
    return kAnswerCancel;
  CloseSplash();
  return QelMessageBox(m_MainFrame, int(kButtonsYesNoCancel) | int(kIconQuestion), text);
}

bool CQelApp::IsUnattended() const {
  // A run started in Qel without an editor has the person who started it:
  // the report of data it repaired at its end is the usual dialog.
  return CAppServices::IsUnattended() || m_HeldMessages || (m_EditorScriptRunning && !PaneRunShowsMessages()) ||
         RouteOf(m_Control, MessageOrigin()) != EMessageRoute::Box;
}

int CQelApp::ProcessWndProcException(const std::exception& e) {
  std::string message = e.what();
  if (message.size() > 510)
    message.resize(510);
  const std::string head = "Velmora was unable to complete the operation for the following reason:\n\n";
  try {
    if (m_ExcelConnected || m_MatlabConnected) {
      ShowMessage("%s", (head + message + "\n" + "If you are trying to send data to Excel,\n" +
                         "the reason for the error may be that the Excel workbook was being edited\n" +
                         "while Velmora was transferring data to this workbook.")
                            .c_str());
    } else if (auto* se = dynamic_cast<const CSeException*>(&e);
               se && se->GetSeCode() != CSeException::kFloatUnderflow) {
      ShowErrorMessage("%s", (head + message + "\n\n" + "It is recommended that you save your work and restart Velmora.\n" +
                              "If this error persists, please contact Velmora technical support.")
                                 .c_str());
    } else {
      ShowMessage("%s", (head + message + "\n\n" + "If this error persists, please contact Velmora technical support.")
                            .c_str());
    }
  } catch (const std::exception&) {
    // An automation caller already got the text as its error.
  }
  return 0;
}

// ---- Documents

void CQelApp::RegisterDocument(CQelDoc* doc) {
  if (!doc || IsValidDocument(doc))
    return;
  m_Documents.push_back(doc);
  // Opened, merged or made by a client's call: the clients'; by the user
  // (a menu, a second start, an editor's run): the user's.
  if (MessageOrigin() != EMessageOrigin::ClientCall)
    m_UsersDocuments.push_back(doc);
}

void CQelApp::UnregisterDocument(CQelDoc* doc) {
  std::erase(m_Documents, doc);
  std::erase(m_UsersDocuments, doc);
  m_GraphCounters.erase(doc);
}

void CQelApp::OnDocumentClosed(CQelDoc* document) {
  UnregisterDocument(document);
  if (m_ScriptHost)
    m_ScriptHost->ForgetDocument(document);
  if (VarSelBar())
    RefreshVarSelBar();
  // The heap keeps what the document's results freed for the next analysis;
  // with the document gone it goes back to the system once the close is done.
  QTimer::singleShot(0, [] { ReleaseFreeMemory(); });
}

void CQelApp::PostExcelExport(int mode, CBlock* block, std::vector<CPar*>* results, const std::string& sheetName,
                              const std::string& topLeftCell) {
  if (!m_MainFrame)
    return;
  auto request = std::make_shared<ExcelExportRequest>();
  request->m_Mode = mode;
  request->m_Block = block;
  if (block)
    request->m_BlockView = dynamic_cast<CQelView*>(block->GetValidView());
  if (results)
    for (const CPar* result : *results)
      if (result)
        request->m_Results.emplace_back(CopyResult(*result));
  request->m_SheetName = sheetName.substr(0, 63);
  request->m_TopLeftCell = topLeftCell.substr(0, 63);
  m_MainFrame->PostExcelExport(std::move(request));
}

int CQelApp::IsValidDocument(const CQelDoc* doc) const {
  if (!doc)
    return 0;
  for (const CQelDoc* d : m_Documents)
    if (d == doc)
      return 1;
  return 0;
}

QWidget* CQelApp::GetActiveView() const { return m_MainFrame ? m_MainFrame->ActiveView() : nullptr; }

CQelDoc* CQelApp::GetActiveDoc() const {
  if (!m_MainFrame)
    return nullptr;
  // The current child, also while another program (the script editor) has the focus.
  auto* frame = dynamic_cast<CChildFrame*>(m_MainFrame->MdiArea()->currentSubWindow());
  CQelDoc* doc = frame ? frame->Document() : nullptr;
  return IsValidDocument(doc) ? doc : nullptr;
}

int CQelApp::IsValidView(const QWidget* view) const {
  if (!view || !m_MainFrame)
    return 0;
  // A sheet of a data window lies inside the frame's tab window.
  for (QMdiSubWindow* sub : m_MainFrame->MdiArea()->subWindowList())
    if (sub->widget() && (sub->widget() == view || sub->widget()->isAncestorOf(view)))
      return 1;
  return 0;
}

bool CQelApp::OpenDocumentFile(const std::string& path) {
  if (!m_OpenDocument) {
    ShowMessage("Unable to open file %s", path.c_str());
    return false;
  }
  if (!m_OpenDocument(path))
    return false;
  // An online server's pseudo path is no file to open again.
  if (!path.ends_with("Plexon Server") && !path.ends_with("Neuralynx Server"))
    AddToRecentFileList(path);
  return true;
}

void CQelApp::AddToRecentFileList(const std::string& given) {
  // Absolute and with links resolved, so that the entry opens from any folder
  // and each file has one entry however it was reached.
  const std::string path = RecentFilePath(given);
  std::erase(m_RecentFiles, path);
  m_RecentFiles.insert(m_RecentFiles.begin(), path);
  if (m_RecentFiles.size() > 8)
    m_RecentFiles.resize(8);
}

void CQelApp::UpdateMemoryStatus() {
  const MemoryStatus status = QueryMemoryStatus();
  m_TotalMemoryMB = static_cast<int>(status.m_TotalMB);
  m_AvailMemoryMB = static_cast<int>(status.m_AvailableMB);
}

void CQelApp::LowerThreadPriority() {
  if (m_PriorityLowered)
    return;
  m_PriorityLowered = true;
  const id_t tid = static_cast<id_t>(::gettid());
  errno = 0;
  int current = getpriority(PRIO_PROCESS, tid);
  if (errno == 0)
    setpriority(PRIO_PROCESS, tid, current + 1);
}

std::string CQelApp::MakeTempFileName(const std::string& stem) {
  // Without the private folder there is no safe place (never the working folder).
  if (m_TempFolder.empty())
    return {};
  return m_TempFolder + stem + std::to_string(m_StartTick) + "_" + std::to_string(++m_TempCounter) + ".tmp";
}

// ---- Control panel

void CQelApp::ShowParameters(CElement* element, QWidget* view, CQelDoc* doc, int pane, bool again) {
  if (element && element->GetKind() != KIND_TEXT)
    element->UpdateAnchor();
  if (m_pControlPanel)
    m_pControlPanel->ShowParameters(element, view, 1, doc, pane, again);
}

int CQelApp::GetActivePanel() const { return m_pControlPanel ? m_pControlPanel->GetActivePane() : -1; }

void CQelApp::ShowChannelsPane() {
  if (m_pControlPanel)
    m_pControlPanel->SelectPane(CShortcutListDockBar::kChannelsPane);
}

void CQelApp::OnViewClosed(QWidget* view) {
  if (m_Exiting)
    return;
  if (m_pParGrid)
    m_pParGrid->OnViewClosed(view);
  if (m_pControlPanel)
    m_pControlPanel->OnViewClosed(view);
  ReleaseVarSelBarView(view);
}

std::vector<std::string> CQelApp::RegisteredExtensions() const {
  std::vector<std::string> extensions;
  for (const FileAssoc& a : m_FileAssoc)
    extensions.push_back("." + a.m_Extension);
  return extensions;
}

void CQelApp::RefreshFileFilter() {
  if (!m_pDirTree)
    return;
  m_pDirTree->SetFilterActive(m_Options.m_ShowOnlyRegisteredExtensions != 0);
  m_pDirTree->SetFilterAndRefresh(m_Options.m_ShowOnlyRegisteredExtensions ? RegisteredExtensions()
                                                                          : std::vector<std::string>());
}

// ---- Work of parts still to come


void CQelApp::Open3DView(const std::string& path) {
  QWidget* active = GetActiveView();
  if (!active || !GetActiveDoc())
    return;
  if (auto* viewer = dynamic_cast<C3DView*>(active)) {
    if (viewer->Cube().IsAnimationMode())
      return;
    viewer->Activate();
    viewer->Apply3DTemplate(path);
    ProcessEvents();
  } else if (auto* graph = dynamic_cast<CQelView*>(active)) {
    graph->OpenIn3DView(path);
  }
}

void CQelApp::OpenAnimation(const std::string& path) {
  QWidget* active = GetActiveView();
  if (auto* viewer = dynamic_cast<C3DView*>(active); viewer && viewer->Cube().IsAnimationMode()) {
    viewer->Activate();
    viewer->ApplyAnimationTemplate(path);
    ProcessEvents();
    return;
  }
  if (CQelDoc* doc = GetActiveDoc())
    OpenActivityAnimation(doc, path, &Shell());
}
