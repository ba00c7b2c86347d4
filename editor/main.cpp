/*
 * Sets up the process and Qt, then hands control to the event loop, whose code becomes the exit
 * code; a failed InitInstance returns 1 without entering it. Both ways out call ExitInstance
 * first.
 */
#include "editor/QelScriptApp.h"
#include "platform/MemoryPolicy.h"
#include "platform/ProcessSignals.h"
#include "widgets/DialogSizing.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  ApplyMemoryPolicy();
  IgnoreWriteSignals();
  QApplication qtApp(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Qel Technologies"));
  QApplication::setApplicationName(QStringLiteral("QelScript"));
  QApplication::setWindowIcon(qelscript::CQelScriptApp::ProgramIcon());
  CDialogSizing::Install();
  // Declared after qtApp, so it is destroyed while qtApp still exists.
  qelscript::CQelScriptApp app;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  if (!app.InitInstance(args)) {
    app.ExitInstance();
    return 1;
  }
  const int code = qtApp.exec();
  app.ExitInstance();
  return code;
}
