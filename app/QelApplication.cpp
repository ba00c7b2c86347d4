#include "app/QelApplication.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"

#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

void OnSignal(int) {
  // Only async-signal-safe work here: wake the event loop.
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

CQelApplication::CQelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt takes the user's locale for everything; printf-style numbers stay in "C".
  std::setlocale(LC_NUMERIC, "C");
  setOrganizationName(QStringLiteral("Qel Technologies"));
  setApplicationName(QStringLiteral("Qel"));
  setApplicationDisplayName(QStringLiteral("Velmora"));
}

bool CQelApplication::notify(QObject* receiver, QEvent* e) {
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
    OnTerminationSignal();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    sigaction(sig, &sa, nullptr);
}

void CQelApplication::OnTerminationSignal() {
  CQelApp* app = CQelApp::Get();
  if (!app || !app->MainFrame()) {
    quit();
    return;
  }
  app->SetCancelFlag(1); // a running computation stops first
  app->MainFrame()->close();
}
