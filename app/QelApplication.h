#pragma once
#include <QApplication>

#include <functional>

class CQelApp;

// The Qt application of Qel: numbers format in the C locale, and an exception
// that escapes an event handler is reported instead of ending the program.
class CQelApplication : public QApplication {
  Q_OBJECT
public:
  CQelApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* e) override;

  // SIGTERM, SIGINT and SIGHUP end the program: windows close without asking
  // to save (nobody may be there to answer), the options are saved and the
  // temporary folder goes. Should that hang, the process ends a few seconds
  // later regardless; a second signal ends it at once.
  void HandleTerminationSignals();
  static constexpr unsigned kTerminationGraceSeconds = 5;
  // The grace after a termination signal (kTerminationGraceSeconds unless
  // set); a program that drives Qel on a loaded machine may give more.
  static void SetTerminationGraceSeconds(unsigned seconds);

private:
  void OnTerminationSignal(int sig);
};

// The whole run of Qel: start-up, the event loop until the main window has
// closed, shutdown. ready runs once start-up has succeeded, inside the loop
// (test programs drive the program from there).
int RunQelProgram(int argc, char** argv, const std::function<void(CQelApp&)>& ready = {});
