#include "app/QelApplication.h"

#include "app/QelApp.h"

#include <clocale>
#include <stdexcept>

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
