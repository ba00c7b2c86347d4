#include "app/QelApp.h"
#include "app/QelApplication.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  CQelApplication qtApp(argc, argv);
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
