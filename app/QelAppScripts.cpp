// Script runs and the link with the script editor QelScript.
#include "app/ControlGrid.h"
#include "app/DataFileOpening.h"
#include "qtplatform/WhatHolds.h"
#include "app/EditorLinkServer.h"
#include "app/ImportCommands.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/QelScriptHost.h"
#include "app/ScriptTreeCtrl.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Options.h"
#include "platform/RegularFile.h"
#include "qtplatform/MessageBox.h"
#include "scripting/EditorLink.h"
#include "scripting/NParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace {

// The whole file, or false with the reason when it cannot be read: a FIFO,
// a device or a folder is not read at all (a FIFO would hold the program
// until another process opened its other end).
bool ReadScriptFile(const std::string& path, std::string& text, std::string* reason = nullptr) {
  std::string why;
  bool notRegular = false;
  const int fd = OpenRegularFileForReading(path, &notRegular);
  if (fd < 0)
    why = notRegular ? NotRegularFileMessage("open", path)
                     : FormatString("Unable to open file %s: %s.", path.c_str(), std::strerror(errno));
  std::string content;
  if (fd >= 0) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        why = FormatString("Unable to read file %s: %s.", path.c_str(), std::strerror(errno));
      if (n <= 0)
        break;
      content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
  }
  if (!why.empty()) {
    if (reason)
      *reason = why;
    return false;
  }
  text = std::move(content);
  return true;
}

// Whether something of that name is there, whatever it is: a FIFO of the
// name is no missing script, but one that cannot be run (ReadScriptFile says
// why).
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args, int& error) {
  // What the system would say, checked first: QProcess only reports "failed".
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) {
    error = errno == ENOENT ? 2 : errno;
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    if (error == 2 && !folder.empty() && ::stat(folder.c_str(), &st) != 0)
      error = 3;
    return false;
  }
  if (::access(program.c_str(), X_OK) != 0) {
    error = 5;
    return false;
  }
  QStringList arguments;
  for (const std::string& a : args)
    arguments << QString::fromStdString(a);
  if (!QProcess::startDetached(QString::fromStdString(program), arguments)) {
    error = 0;
    return false;
  }
  return true;
}

// Documents that got variables from the run bring their lists up to date.
void UpdateDocumentsAfterRun(CQelApp& app, CQelScriptHost& host, const CNParser& parser) {
  std::set<CQelDoc*> changed;
  for (const ScriptNewVariable& made : parser.GetNewDocVariables())
    if (CQelDoc* doc = host.GetDocument(made.m_DocId))
      changed.insert(doc);
  if (CQelDoc* active = app.GetActiveDoc(); active && !parser.GetNewDocVariables().empty())
    changed.insert(active);
  for (CQelDoc* doc : changed)
    if (app.IsValidDocument(doc))
      doc->UpdateAfterScript(1);
}

} // namespace

CQelScriptHost& CQelApp::ScriptHost() {
  if (!m_ScriptHost)
    m_ScriptHost = std::make_unique<CQelScriptHost>(*this, m_RunningScripts);
  return *m_ScriptHost;
}

// ---- The editor link

bool CQelApp::StartEditorLink() {
  const std::string runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
  const std::string folder = SrpLinkFolder(runtime);
  if (folder.empty())
    return false;
  // Sockets of Qel processes and run folders of editors that were killed
  // or crashed.
  RemoveStaleSrpSockets(folder);
  RemoveLeftEditorFolders(folder);
  m_EditorLink = std::make_unique<CEditorLinkServer>();
  m_EditorLink->m_OnFrame = [this](CSrpChannel* channel, const SrpFrame& frame) { OnEditorFrame(channel, frame); };
  m_EditorLink->m_OnClosed = [this](CSrpChannel* channel, long pid) { OnEditorLinkClosed(channel, pid); };
  if (!m_EditorLink->Listen(SrpSocketPath(folder, static_cast<long>(::getpid())))) {
    m_EditorLink.reset();
    return false;
  }
  // The link closes, and its socket goes, as soon as the event loop ends,
  // on whatever road it was asked to (the last window, a signal); the
  // pointer tells whether the link, and so this object, still lives.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                   [this, link = QPointer<CEditorLinkServer>(m_EditorLink.get())] {
                     if (link)
                       CloseEditorLink();
                   });
  // Runs posted to the frame (WM_APP_RUN_SCRIPT) take the same road.
  if (m_MainFrame && !m_MainFrame->m_RunScriptHandler)
    m_MainFrame->m_RunScriptHandler = [this](const std::string& path) {
      RunWhenIdle([this, path] { OnRunScriptFile(path); });
    };
  m_SendToEditor = [this](int code, const std::string& text) {
    // A run's texts go to the editor that asked for it, or nowhere.
    CSrpChannel* editor = m_EditorScriptRunning ? m_RunEditor.data() : CurrentEditorChannel();
    return editor && editor->SendText(code, text);
  };
  return true;
}

std::string CQelApp::EditorLinkPath() const { return m_EditorLink ? m_EditorLink->SocketPath() : std::string(); }

void CQelApp::CloseEditorLink() {
  if (!m_EditorLink)
    return;
  // A running editor script is asked to stop and gets a moment to do so.
  if (m_EditorScriptRunning) {
    StopAllScripts();
    QElapsedTimer waited;
    waited.start();
    while (m_EditorScriptRunning && waited.elapsed() < 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (m_EditorWnd)
    m_EditorLink->SendEmpty(m_EditorWnd, SRP_CLOSE);
  m_EditorLink->FlushAll();
  m_SendToEditor = nullptr;
  m_EditorWnd = 0;
  m_EditorLink.reset();
}

void CQelApp::OnEditorFrame(CSrpChannel* channel, const SrpFrame& frame) {
  if (!SrpAcceptedByQel(frame))
    return;
  switch (frame.m_Code) {
  case SRP_EDITOR_STARTED: {
    const int pid = SrpPidFromText(frame);
    if (pid == 0)
      return;
    m_EditorLink->BindEditor(channel, pid);
    m_EditorWnd = pid;
    if (m_EditorRunPending) {
      m_EditorRunPending = 0;
      m_EditorLink->SendEmpty(m_EditorWnd, SRP_RUN_ACTIVE);
    }
    break;
  }
  case SRP_EDITOR_CLOSED:
    if (SrpPidFromText(frame) == m_EditorWnd && m_EditorWnd != 0)
      m_EditorWnd = 0;
    break;
  case SRP_RUN_FILE:
    // Never inside the reading of the socket, and never inside another run.
    m_PendingEditorRuns.push_back({SrpText(frame), channel});
    // Nor under a dialog, whose caller holds what the script may close.
    if (WhatHolds().Loop())
      channel->SendText(SRP_MESSAGE, "Velmora waits for a dialog to be closed; the script runs then.");
    RunWhenIdle([this] { StartNextEditorRun(); });
    break;
  case SRP_STOP:
    StopEditorRun(channel);
    break;
  case SRP_SAVED_AS:
    if (m_pScriptTree)
      m_pScriptTree->OnRefresh();
    break;
  default:
    break;
  }
}

void CQelApp::StartNextEditorRun() {
  // While a run goes on, its end starts the next one.
  if (m_EditorScriptRunning || m_PendingEditorRuns.empty())
    return;
  const CEditorRunRequest request = m_PendingEditorRuns.front();
  m_PendingEditorRuns.pop_front();
  if (request.m_Editor) {
    // The editor's call: what its run changes in a document is not the user's.
    const CClientsCall editorsRun;
    RunScriptFileFor(request.m_Path, request.m_Editor, false);
  }
  if (!m_PendingEditorRuns.empty())
    RunWhenIdle([this] { StartNextEditorRun(); });
}

void CQelApp::StopEditorRun(CSrpChannel* editor) {
  const size_t dropped = std::erase_if(m_PendingEditorRuns, [editor](const CEditorRunRequest& request) {
    return request.m_Editor == editor;
  });
  if (dropped > 0) {
    editor->SendText(SRP_MESSAGE, "The script was stopped before it ran.");
    editor->SendEmpty(SRP_RUN_DONE);
  }
  if (m_EditorScriptRunning && m_RunEditor == editor)
    StopAllScripts();
}

void CQelApp::OnEditorLinkClosed(CSrpChannel* editor, long editorPid) {
  std::erase_if(m_PendingEditorRuns,
                [editor](const CEditorRunRequest& request) { return request.m_Editor == editor; });
  // The next New Script, Open Script or Edit starts a new editor.
  if (editorPid != 0 && editorPid == m_EditorWnd && !CurrentEditorChannel())
    m_EditorWnd = 0;
}

CSrpChannel* CQelApp::CurrentEditorChannel() const {
  return m_EditorLink && m_EditorWnd ? m_EditorLink->ChannelOf(m_EditorWnd) : nullptr;
}

void CQelApp::StartScriptEditor(const std::string& path, int mode) {
  if (mode == 1 && !path.empty()) {
    RunWhenIdle([this, path] { OnRunScriptFile(path, true); });
    return;
  }
  // An editor whose link has closed (killed, crashed) is no longer there.
  if (m_EditorWnd && !CurrentEditorChannel())
    m_EditorWnd = 0;
  if (m_EditorWnd && m_EditorLink) {
    if (path.empty())
      m_EditorLink->SendEmpty(m_EditorWnd, SRP_NEW_FILE);
    else
      m_EditorLink->SendText(m_EditorWnd, SRP_OPEN_FILE, path);
    if (mode == 2 && !path.empty())
      m_EditorLink->SendEmpty(m_EditorWnd, SRP_RUN_ACTIVE);
    return;
  }
  // Without a link the editor still edits; it only cannot run.
  const long pid = m_EditorLink ? static_cast<long>(::getpid()) : 0;
  const std::string argument = (path.empty() ? std::string() : path) + "@" + std::to_string(pid);
  const std::string program = m_ProgramFolder + "QelScript";
  int error = 0;
  const bool started = m_StartEditorProcess ? m_StartEditorProcess(program, {argument}, error)
                                            : StartDetached(program, {argument}, error);
  if (started) {
    if (mode == 2)
      m_EditorRunPending = 1;
    return;
  }
  m_EditorRunPending = 0;
  switch (error) {
  case 2:
    ShowMessage("Unable to start Velmora Script Editor. Unable to find 'QelScript'");
    break;
  case 3:
    ShowMessage("Unable to start Velmora Script Editor. Path not found.");
    break;
  case EMFILE:
  case ENFILE:
    ShowMessage("Unable to start Velmora Script Editor. Too many opened files.");
    break;
  case 5:
  case EACCES:
    ShowMessage("Unable to start Velmora Script Editor. Access to 'QelScript' is denied.");
    break;
  default:
    ShowMessage("Unable to start Velmora Script Editor. Error = %d", error);
    break;
  }
}

void CQelApp::OnOpenScript() {
  const std::string filter = ToQtFilter("Velmora Scripts (*.qsc)|*.qsc|All files (*.*)|*.*||");
  std::string path;
  // Where tests answer the file questions, they answer this one too.
  if (ImportPathAskerInstalled())
    path = AskImportPath(*this, "Open Script", filter);
  else
    path = QFileDialog::getOpenFileName(m_MainFrame, QStringLiteral("Open Script"),
                                        QString::fromStdString(GetCoreOptions().m_ScriptDir),
                                        QString::fromStdString(filter))
               .toStdString();
  if (!path.empty())
    StartScriptEditor(path, 0);
}

// ---- Runs

void CQelApp::OnRunScriptFile(const std::string& path, bool fromPane) {
  // A run posted to the frame belongs to the editor Qel talks to; one a
  // person started in Qel to none, even while an editor is open.
  RunScriptFileFor(path, fromPane ? nullptr : CurrentEditorChannel(), fromPane);
}

void CQelApp::RunScriptFileFor(const std::string& path, CSrpChannel* editor, bool fromPane) {
  // The editor may close while the script runs.
  const QPointer<CSrpChannel> asked(editor);
  std::string text;
  std::string reason;
  if (path.empty() || !ReadScriptFile(path, text, &reason)) {
    const std::string why = "Unable to open the script file " + path + "." + (reason.empty() ? "" : "\n" + reason);
    // The editor waits for the end of its run: tell it why there is none.
    if (asked) {
      asked->SendText(SRP_MESSAGE, why);
      asked->SendEmpty(SRP_RUN_DONE);
    } else if (fromPane) {
      // A person asked for the run here: the answer is shown here.
      ShowMessage("%s", why.c_str());
    }
    return;
  }
  if (!m_EditorParser) {
    m_RunEditor = asked;
    RunScriptText(text, fromPane);
    m_RunEditor = nullptr;
  }
  if (m_MainFrame && !m_MainFrame->m_Closing && asked)
    asked->SendEmpty(SRP_RUN_DONE);
}

void CQelApp::RunScriptText(const std::string& text, bool fromPane) {
  if (m_EditorParser)
    return;
  m_PaneScriptRun = fromPane;
  CQelScriptHost& host = ScriptHost();
  std::unique_ptr<CNParser> parser = std::make_unique<CNParser>(host);
  m_EditorParser = parser.get();
  parser->SetScript(text);
  parser->SetRunning(1);
  // An Esc pressed before the run was meant for something else.
  if (host.GetScriptGlobals().m_RunningScripts == 0)
    SetCancelFlag(0);
  m_EditorScriptRunning = 1;
  if (parser->CompileAndRun())
    UpdateDocumentsAfterRun(*this, host, *parser);
  m_RunningParsers.clear();
  m_EditorScriptRunning = 0;
  m_PaneScriptRun = false;
  m_CurrentScriptLine = -1;
  for (CQelDoc* doc : std::vector<CQelDoc*>(m_Documents))
    if (IsValidDocument(doc))
      doc->UpdateAllViews(nullptr, HINT_EDITOR_SCRIPT_DONE);
  ShowPaneListAsNow();
  m_EditorParser = nullptr;
  // Runs asked for meanwhile (another editor's) come next.
  if (!m_PendingEditorRuns.empty())
    RunWhenIdle([this] { StartNextEditorRun(); });
}

int CQelApp::RunScriptFile(const std::string& name) {
  if (static_cast<int>(m_RunningParsers.size()) >= kMaxNestedScripts) {
    ShowMessage("Recursion is not supported.");
    StopAllScripts();
    return 0;
  }
  if (name.empty())
    return 0;
  std::string folder = GetCoreOptions().m_ScriptDir;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  std::string path = folder + name;
  if (name.find('.') == std::string::npos && !FileExists(path))
    path += ".qsc";
  if (!FileExists(path)) {
    ShowMessage("RunScript: script %s does not exist.", path.c_str());
    return 0;
  }
  std::string text;
  std::string reason;
  if (!ReadScriptFile(path, text, &reason)) {
    ShowMessage("RunScript: Unable to open script file.\n%s", reason.c_str());
    return 0;
  }
  CQelScriptHost& host = ScriptHost();
  const bool outermost = host.GetScriptGlobals().m_RunningScripts == 0;
  CNParser parser(host);
  m_RunningParsers.insert(m_RunningParsers.begin(), &parser);
  struct Unlist {
    std::vector<CNParser*>& list;
    CNParser* parser;
    ~Unlist() { std::erase(list, parser); }
  } unlist{m_RunningParsers, &parser};
  parser.SetScript(text);
  parser.SetRunning(1);
  if (outermost)
    SetCancelFlag(0);
  if (parser.CompileAndRun())
    UpdateDocumentsAfterRun(*this, host, parser);
  // A script started from a file leaves the selection switch as it found it.
  if (outermost) {
    m_RecalcOnSelectionChange = 1;
    ShowPaneListAsNow();
  }
  return 1;
}

// The run may have written in place the variables a box left open in the
// Parameters pane names: once a run ends, not after each script it runs.
void CQelApp::ShowPaneListAsNow() {
  if (m_pParGrid)
    m_pParGrid->ShowOpenListAsNow();
}

bool CQelApp::PaneRunShowsMessages() const { return m_EditorScriptRunning && m_PaneScriptRun; }

void CQelApp::StopAllScripts() {
  // As Esc does: work of the script that waits (a write to a slow pipe) or
  // computes ends too, not only the script's next step.
  if (!m_RunningParsers.empty() || m_EditorParser)
    SetCancelFlag(1);
  for (CNParser* parser : m_RunningParsers)
    parser->SetRunning(0);
  if (m_EditorParser)
    m_EditorParser->SetRunning(0);
}

void CQelApp::OnStopScript() {
  StopAllScripts();
  if (m_RunEditor)
    m_RunEditor->SendEmpty(SRP_RUN_DONE);
}
