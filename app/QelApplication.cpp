#include "app/QelApplication.h"

#include "app/MainFrame.h"
#include "app/CommandLineInfoEx.h"
#include "app/QelApp.h"
#include "app/StartHandOff.h"
#include "platform/CrashRecorder.h"
#include "platform/LogWriter.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/ProcessSignals.h"
#include "qtplatform/UserInput.h"
#include "widgets/DialogSizing.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// At the end the log gives up on a reader that took nothing for this long.
constexpr std::chrono::milliseconds kLogEndWait{1000};
int g_signalFds[2] = {-1, -1};
volatile sig_atomic_t g_signalCount = 0;
// Read by the signal handler.
volatile sig_atomic_t g_graceSeconds = CQelApplication::kTerminationGraceSeconds;
// When the termination signal came (steady clock, ms); -1 before.
std::atomic<std::int64_t> g_signalAtMs{-1};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The log says what it left out, and its last lines go while a reader takes
// them. The shutdown is over: the alarm a termination signal set for a
// shutdown that hangs does not cut a log whose reader is slow.
// A run told to end gives its reader the grace and no more: a service
// manager kills what takes longer.
void FinishLog(bool terminating) {
  ::alarm(0);
  // The grace counts from the signal: a shutdown that took part of it
  // leaves the reader the rest.
  if (terminating) {
    const std::int64_t at = g_signalAtMs.load();
    const std::int64_t left =
        at < 0 ? std::int64_t{g_graceSeconds} * 1000 : at + std::int64_t{g_graceSeconds} * 1000 - SteadyNowMs();
    ProgramLog().Finish(kLogEndWait, std::chrono::milliseconds(std::max<std::int64_t>(left, 0)));
  } else
    ProgramLog().Finish(kLogEndWait);
}

void OnSignal(int sig) {
  // Only async-signal-safe work here. The first signal wakes the event loop
  // and arms the alarm, whose default action ends a shutdown that hangs; a
  // second one ends the process at once.
  if (g_signalCount > 0) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  g_signalCount = 1;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  g_signalAtMs.store(std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000);
  ::alarm(static_cast<unsigned>(g_graceSeconds));
  char c = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &c, 1);
}
// The alarm of a shutdown that outlasts its grace: the log says how many of
// its lines are lost before the process ends as the alarm ends it.
void OnAlarm(int sig) {
  ProgramLog().SayLeftOutFromSignal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}
} // namespace

void CQelApplication::SetTerminationGraceSeconds(unsigned seconds) {
  g_graceSeconds = static_cast<sig_atomic_t>(seconds > 0 ? seconds : kTerminationGraceSeconds);
}

CQelApplication::CQelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt takes the user's locale for everything; printf-style numbers stay in "C".
  std::setlocale(LC_NUMERIC, "C");
  setOrganizationName(QStringLiteral("Qel Technologies"));
  setApplicationName(QStringLiteral("Qel"));
  // No display name: the window system would append it to every title
  // ("Velmora options — Velmora"); each window names the program itself.
  CDialogSizing::Install();
}

bool CQelApplication::notify(QObject* receiver, QEvent* e) {
  // An event handed out while a watched work pumps (a repaint, a click) is
  // no part of that work: its small allocations do not meet the gate. A
  // work the event starts stands its own watch.
  const CRoomWatchPause pause;
  // What the user's key or click starts is the user's: its boxes show.
  const CUserInputScope input(receiver, e);
  try {
    return QApplication::notify(receiver, e);
  } catch (const std::exception& ex) {
    if (CQelApp* app = CQelApp::Get())
      app->ProcessWndProcException(ex);
  } catch (...) {
    if (CQelApp* app = CQelApp::Get())
      app->ProcessWndProcException(std::runtime_error("Unknown exception."));
  }
  return false;
}

void CQelApplication::HandleTerminationSignals() {
  if (g_signalFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
    return;
  auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char c = 0;
    [[maybe_unused]] ssize_t n = ::read(g_signalFds[1], &c, 1);
    OnTerminationSignal(c);
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    sigaction(sig, &sa, nullptr);
  // The program's log exists before any alarm can come.
  ProgramLog();
  ::signal(SIGALRM, OnAlarm);
}

void CQelApplication::OnTerminationSignal(int sig) {
  CQelApp* app = CQelApp::Get();
  auto finish = [] {
    // The main window closes as it would for File > Exit, but without save
    // questions; whatever stays open, the event loops end (also the one of a
    // question that was showing when the signal came).
    CQelApp* current = CQelApp::Get();
    if (CMainFrame* frame = current ? current->MainFrame() : nullptr; frame && frame->isVisible())
      frame->close();
    QCoreApplication::exit(0);
  };
  if (!app) {
    finish();
    return;
  }
  app->m_Terminating = 1;
  // Told to end: the run's table closes every document unasked.
  app->Control().EndBegins(sig == SIGINT ? ERunEnd::Sigint : ERunEnd::Sigterm);
  // The settings reach their file first: closing the windows may take
  // longer than the grace period on a loaded machine, and the alarm's end
  // skips the exit's write. The exit writes what changes meanwhile.
  if (CMainFrame* frame = app->MainFrame())
    frame->SavePlacement();
  app->KeepSettings();
  app->SetCancelFlag(1); // a running computation stops first
  app->RunOrHold(finish, CQelApp::HeldWork::Quiet);
}

int RunQelProgram(int argc, char** argv, const std::function<void(CQelApp&)>& ready) {
  ApplyMemoryPolicy();
  IgnoreWriteSignals();
  CQelApplication qtApp(argc, argv);
  // Qt's own warnings are lines of the log too: never a write that waits
  // for a reader of the error output.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ProgramLog().Write(qFormatLogMessage(type, context, message).toStdString());
    if (type == QtFatalMsg) {
      ProgramLog().Finish(kLogEndWait);
      std::abort();
    }
  });
  // A crash leaves a report in the user's state folder; QelBugReport lies
  // beside the program.
  CrashRecorderSettings crash;
  crash.m_Folder = DefaultCrashFolder();
  crash.m_Version = "3.266";
  crash.m_BugReportProgram = QCoreApplication::applicationDirPath().toStdString() + "/QelBugReport";
  std::string crashError;
  InstallCrashRecorder(crash, crashError);
  qtApp.HandleTerminationSignals();
  // The program ends when its main window has closed, whatever other windows
  // (floating bars, tool windows) are still up.
  qtApp.setQuitOnLastWindowClosed(false);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  // A file for a Qel that runs already goes to it: one program per file.
  {
    CCommandLineInfoEx command;
    command.Parse(args);
    if (command.m_ShellCommand == CCommandLineInfoEx::FileOpen && !command.m_RunAutomated &&
        !command.m_RunEmbedded && HandFileToRunningQel(command.m_FileName))
      return 0;
  }
  CQelApp app;
  const bool started = app.InitInstance(args);
  // A termination signal that came while a box of the start waited for its
  // answer ends the run here, as it ends the main loop: the main loop would
  // begin anew after it and wait for the alarm.
  if (!started || app.m_Terminating) {
    if (CMainFrame* frame = started ? app.MainFrame() : nullptr; frame && frame->isVisible())
      frame->close();
    app.ExitInstance();
    FinishLog(app.m_Terminating != 0);
    return app.m_Terminating ? 0 : 1;
  }
  QObject::connect(app.MainFrame(), &CMainFrame::Closed, &qtApp, [] { QCoreApplication::exit(0); });
  if (ready)
    QMetaObject::invokeMethod(&qtApp, [&app, &ready] { ready(app); }, Qt::QueuedConnection);
  int code = qtApp.exec();
  app.ExitInstance();
  FinishLog(app.m_Terminating != 0);
  return code;
}
