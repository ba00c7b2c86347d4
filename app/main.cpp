#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "platform/CrashRecorder.h"

#include <QCoreApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  CQelApplication qtApp(argc, argv);
  // A crash leaves a report in the user's state folder; QelBugReport lies
  // beside the program.
  CrashRecorderSettings crash;
  crash.m_Folder = DefaultCrashFolder();
  crash.m_Version = "3.266";
  crash.m_BugReportProgram = QCoreApplication::applicationDirPath().toStdString() + "/QelBugReport";
  std::string crashError;
  InstallCrashRecorder(crash, crashError);
  qtApp.HandleTerminationSignals();
  CQelApp app;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  if (!app.InitInstance(args)) {
    app.ExitInstance();
    return 1;
  }
  int code = qtApp.exec();
  app.ExitInstance();
  return code;
}
