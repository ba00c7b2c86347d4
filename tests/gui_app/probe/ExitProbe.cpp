// Qel's own run, driven into a given state before it is asked to end; the
// exit tests start it as a child process. Arguments are Qel's (a data file to
// open); QEL_PROBE_MODE says how the run is asked to end:
//   "exit": every window is open, then File > Exit;
//   "signal": the data window's document is modified and File > Exit is
//   asked, which leaves the save question open; the test then sends SIGTERM.
//   "dialog": the options dialog QEL_PROBE_DIALOG names ("Velmora options",
//   "Data Import Options", "Script Options" or "Plexon On-line Options") is
//   run from its menu and closed with OK, its folder field set to
//   QEL_PROBE_FOLDER (the Lynx page's last box checked in "Data Import
//   Options", the update interval 4321 ms in "Plexon On-line Options"); the
//   test then kills the program.
//   "hang": the main window's close never returns, as a shutdown that the
//   load of the machine holds past its grace; the test then sends SIGTERM.
// "ready <pid>" on standard output tells the test that the state is reached.
#include "app/AppDialogs.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "dialogs/ImportPages.h"
#include "dialogs/OnlineOpDlg.h"
#include "dialogs/OptionPages.h"
#include "document/QelDoc.h"
#include "viewers/oned/OneDView.h"
#include "views/graph/QelView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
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

// The menu command of that text, in any menu of the bar.
QAction* MenuAction(CMainFrame& frame, const QString& text) {
  for (QAction* menu : frame.menuBar()->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (a->text() == text)
          return a;
  return nullptr;
}

template <class Page>
Page* FindPage(QWidget& sheet) {
  for (QWidget* w : sheet.findChildren<QWidget*>())
    if (auto* page = dynamic_cast<Page*>(w))
      return page;
  return nullptr;
}

// Answers the options dialog of the given caption: its setting changed, OK.
int AnswerOptions(QWidget& sheet) {
  const char* folder = std::getenv("QEL_PROBE_FOLDER");
  const QString caption = sheet.windowTitle();
  if (caption == QStringLiteral("Velmora options")) {
    if (auto* templates = FindPage<CTemplatesPage>(sheet); templates && folder)
      templates->FolderEdit()->setText(QString::fromLocal8Bit(folder));
  } else if (caption == QStringLiteral("Script Options")) {
    if (auto* scripts = FindPage<CScriptPage>(sheet); scripts && folder)
      scripts->FolderEdit()->setText(QString::fromLocal8Bit(folder));
  } else if (caption == QStringLiteral("Data Import Options")) {
    if (auto* lynx = FindPage<CLynxPage>(sheet); lynx && !lynx->findChildren<QCheckBox*>().isEmpty())
      lynx->findChildren<QCheckBox*>().back()->setChecked(true);
  } else {
    Fail("an unexpected dialog");
  }
  return 1;
}

// Answers the Plexon online options once they show: a new update
// interval, then a click on OK.
void AnswerPlexonOnlineOptions(bool& answered) {
  auto* dialog = dynamic_cast<COnlineOpDlg*>(QApplication::activeModalWidget());
  if (!dialog) {
    QTimer::singleShot(10, [&answered] { AnswerPlexonOnlineOptions(answered); });
    return;
  }
  dialog->UpdateEdit()->setText(QStringLiteral("4321"));
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) {
      answered = true;
      button->click();
      return;
    }
  Fail("no OK in the Plexon online options");
}

// Runs the options dialog of that caption from its menu command.
void RunOptionsDialog(CMainFrame& frame, const std::string& caption) {
  const QString command = caption == "Velmora options"          ? QStringLiteral("Options ...")
                          : caption == "Data Import Options"     ? QStringLiteral("Data Import Options...")
                          : caption == "Plexon On-line Options" ? QStringLiteral("Plexon Online Options...")
                                                                 : QStringLiteral("Script Options...");
  QAction* action = MenuAction(frame, command);
  if (!action)
    Fail("no menu command for the dialog");
  bool answered = false;
  SetDialogAnswer([&](QWidget& sheet) {
    answered = sheet.windowTitle() == QString::fromStdString(caption);
    return AnswerOptions(sheet);
  });
  if (caption == "Plexon On-line Options")
    QTimer::singleShot(0, [&answered] { AnswerPlexonOnlineOptions(answered); });
  for (int i = 0; i < 20; ++i)
    QCoreApplication::processEvents();
  frame.UpdateCommands();
  action->trigger();
  for (int i = 0; i < 20 && !answered; ++i)
    QCoreApplication::processEvents();
  if (!answered)
    Fail("the dialog did not run");
  SetDialogAnswer({});
}

// Holds the main window's close for ever.
class CHangOnClose : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Close)
      for (;;)
        ::pause();
    return QObject::eventFilter(watched, e);
  }
};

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
  auto ready = [] {
    std::printf("ready %ld\n", static_cast<long>(::getpid()));
    std::fflush(stdout);
  };
  if (mode == "dialog") {
    const char* caption = std::getenv("QEL_PROBE_DIALOG");
    RunOptionsDialog(*frame, caption ? caption : "");
    ready();
    return;
  }
  if (mode == "hang") {
    frame->installEventFilter(new CHangOnClose(frame));
    ready();
    return;
  }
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
