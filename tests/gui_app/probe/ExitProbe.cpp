// Qel's own run, driven into a given state before it is asked to end; the
// exit tests start it as a child process. Arguments are Qel's (a data file to
// open); QEL_PROBE_MODE says how the run is asked to end:
//   "exit": every window is open, then File > Exit;
//   "signal": the data window's document is modified and File > Exit is
//   asked, which leaves the save question open; the test then sends SIGTERM.
// "ready <pid>" on standard output tells the test that the state is reached.
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "document/QelDoc.h"
#include "viewers/oned/OneDView.h"
#include "views/graph/QelView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

QAction* ExitAction(CMainFrame& frame) {
  for (QAction* menu : frame.menuBar()->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->text() == QStringLiteral("E&xit"))
          return a;
  return nullptr;
}

void Fail(const char* what) {
  std::fprintf(stderr, "exit probe: %s\n", what);
  std::fflush(stderr);
  ::_exit(3);
}

// Runs a menu command once the windows have settled and the frame has
// enabled its commands for the active window.
bool Run(CMainFrame& frame, int id) {
  for (int i = 0; i < 20; ++i)
    QCoreApplication::processEvents();
  frame.UpdateCommands();
  return frame.RunCommand(id);
}

void OpenEveryWindow(CQelApp& app, CMainFrame& frame, CQelDoc* doc) {
  app.SelectAnalysis(doc, 0);
  if (!Run(frame, CQelView::kResultsWindowCommand))
    Fail("no results window");
  if (!Run(frame, C1DView3::kOpen1DViewerCommand))
    Fail("no 1D viewer");
  if (!Run(frame, 32903)) // View > 3D Activity Animation
    Fail("no 3D animation");
}

void Drive(CQelApp& app) {
  CMainFrame* frame = app.MainFrame();
  CQelDoc* doc = app.GetActiveDoc();
  if (!frame || !doc)
    Fail("no document");
  const std::string mode = std::getenv("QEL_PROBE_MODE") ? std::getenv("QEL_PROBE_MODE") : "exit";
  // The save question comes with the document's last window, so the signal
  // run keeps the data window alone.
  if (mode == "exit")
    OpenEveryWindow(app, *frame, doc);
  QDockWidget* info = frame->FileInfoBar();
  info->setFloating(true);
  info->show();
  QAction* exitAction = ExitAction(*frame);
  if (!exitAction)
    Fail("no File > Exit");
  if (const char* png = std::getenv("QEL_PROBE_PNG"))
    frame->grab().save(QString::fromLocal8Bit(png));
  auto ready = [] {
    std::printf("ready %ld\n", static_cast<long>(::getpid()));
    std::fflush(stdout);
  };
  if (mode == "signal") {
    doc->SetModifiedFlag(true);
    // Announced from inside the save question's own loop.
    QTimer::singleShot(300, [ready] {
      if (!QApplication::activeModalWidget())
        Fail("no save question");
      ready();
    });
  } else {
    ready();
  }
  exitAction->trigger();
}

} // namespace

int main(int argc, char** argv) {
  // The analysis sheet answers OK as it opens.
  CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
    sheet.accept();
    return 1;
  });
  return RunQelProgram(argc, argv, Drive);
}
