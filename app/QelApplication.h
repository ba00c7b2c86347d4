#pragma once
#include <QApplication>

// The Qt application of Qel: numbers format in the C locale, and an exception
// that escapes an event handler is reported instead of ending the program.
class CQelApplication : public QApplication {
  Q_OBJECT
public:
  CQelApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* e) override;

  // SIGTERM, SIGINT and SIGHUP close the main window as the user would, so
  // that the options are saved and the temporary folder goes.
  void HandleTerminationSignals();

private:
  void OnTerminationSignal();
};
