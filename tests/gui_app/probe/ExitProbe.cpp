// Qel's own run, driven into a given state before it is asked to end; the
// exit tests start it as a child process. Arguments are Qel's (a data file to
// open); QEL_PROBE_MODE says how the run is asked to end:
//   "exit": every window is open, then File > Exit;
//   "signal": the data window's document is modified and File > Exit is
//   asked, which leaves the save question open; the test then sends SIGTERM.
//   "dialogs": for each line on standard input, a dialog of the list that
//   edit stored options (OptionDialogs.h) runs from where a user opens it,
//   its row's option set (a folder to QEL_PROBE_FOLDER) or, after the name
//   and " unchanged", nothing changed, and closed with OK; "kept <line>"
//   follows once the program waits for the user again. The test reads the
//   settings file then, and at the end kills the program.
//   "hang": the main window's close never returns, as a shutdown that the
//   load of the machine holds past its grace; the test then sends SIGTERM.
//   QEL_PROBE_LOG_LINES lines go to the log before "ready".
//   "startbox": "ready" comes as soon as a box of the start (before the main
//   window) waits for its answer; the test then sends SIGTERM.
// "ready <pid>" on standard output tells the test that the state is reached.
#include "app/AppDialogs.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "dialogs/ImportPages.h"
#include "dialogs/OnlineOpDlg.h"
#include "dialogs/OptionPages.h"
#include "dialogs/FileExtensionsDlg.h"
#include "dialogs/ImportDialogs.h"
#include "dialogs/MPageSetup.h"
#include "tests/gui_app/probe/OptionDialogs.h"
#include "tests/support/EventWait.h"
#include "document/QelDoc.h"
#include "platform/LogWriter.h"
#include "viewers/oned/OneDView.h"
#include "views/graph/QelView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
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

// The menu command of that text (without '&' and shortcut), in any menu of
// the bar or its submenus.
QAction* MenuAction(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions()) {
    if (a->menu()) {
      if (QAction* found = MenuAction(*a->menu(), text))
        return found;
    } else if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == text) {
      return a;
    }
  }
  return nullptr;
}

QAction* MenuAction(CMainFrame& frame, const QString& text) {
  for (QAction* menu : frame.menuBar()->actions())
    if (menu->menu())
      if (QAction* found = MenuAction(*menu->menu(), text))
        return found;
  return nullptr;
}

template <class Page>
Page* FindPage(QWidget& sheet) {
  for (QWidget* w : sheet.findChildren<QWidget*>())
    if (auto* page = dynamic_cast<Page*>(w))
      return page;
  return nullptr;
}

QString Folder() { return QString::fromLocal8Bit(std::getenv("QEL_PROBE_FOLDER") ? std::getenv("QEL_PROBE_FOLDER") : ""); }

// Presses the OK button of a dialog (a box's only button counts as one).
bool PressOk(QWidget& dialog) {
  const auto buttons = dialog.findChildren<QPushButton*>();
  for (QPushButton* button : buttons)
    if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QStringLiteral("OK")) {
      button->click();
      return true;
    }
  return false;
}

// How the probe runs a dialog of the list: what opens it, and what answers
// it once it is the window in front (false while it is not there yet).
struct CDialogDriver {
  std::function<void(CQelApp&, CMainFrame&)> m_Open;
  std::function<bool(QWidget& front, bool change)> m_Answer;
};

void Trigger(CMainFrame& frame, const char* text) {
  QAction* action = MenuAction(frame, QString::fromLatin1(text));
  if (!action)
    Fail("no menu command for the dialog");
  frame.UpdateCommands();
  action->trigger();
}

template <class Page>
bool AnswerPage(QWidget& front, const char* caption, bool change, const std::function<void(Page&)>& set) {
  Page* page = front.windowTitle() == QString::fromLatin1(caption) ? FindPage<Page>(front) : nullptr;
  if (!page)
    return false;
  if (change)
    set(*page);
  return PressOk(front);
}

template <class Dialog>
bool AnswerDialog(QWidget& front, bool change, const std::function<void(Dialog&)>& set) {
  auto* dialog = dynamic_cast<Dialog*>(&front);
  if (!dialog)
    return false;
  if (change)
    set(*dialog);
  return PressOk(front);
}

// A field of a page or field dialog, into its control.
template <class Fields>
void SetField(Fields& fields, const std::function<void(Fields&)>& set) {
  fields.UpdateData(true);
  set(fields);
  fields.UpdateData(false);
}

const std::map<std::string, CDialogDriver>& Drivers() {
  static const std::map<std::string, CDialogDriver> drivers = {
      {"Velmora options",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Options ..."); },
        [](QWidget& front, bool change) {
          return AnswerPage<CTemplatesPage>(front, "Velmora options", change,
                                            [](CTemplatesPage& page) { page.FolderEdit()->setText(Folder()); });
        }}},
      {"Data Import Options",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Data Import Options..."); },
        [](QWidget& front, bool change) {
          return AnswerPage<CLynxPage>(front, "Data Import Options", change, [](CLynxPage& page) {
            page.findChildren<QCheckBox*>().back()->setChecked(true);
          });
        }}},
      {"Script Options",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Script Options..."); },
        [](QWidget& front, bool change) {
          return AnswerPage<CScriptPage>(front, "Script Options", change,
                                         [](CScriptPage& page) { page.FolderEdit()->setText(Folder()); });
        }}},
      {"Plexon On-line Options",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Plexon Online Options..."); },
        [](QWidget& front, bool change) {
          return AnswerDialog<COnlineOpDlg>(front, change, [](COnlineOpDlg& dialog) {
            dialog.UpdateEdit()->setText(QStringLiteral("4321"));
          });
        }}},
      {"Page Setup",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Page Setup..."); },
        [](QWidget& front, bool change) {
          return AnswerDialog<CMPageSetup>(front, change, [](CMPageSetup& dialog) {
            dialog.Text(0)->setText(QStringLiteral("KILLTESTkill"));
          });
        }}},
      // From the File Open page's button, inside the options sheet, which
      // is closed afterwards (Cancel).
      {"Data File Extensions",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Options ..."); },
        [](QWidget& front, bool change) {
          if (front.windowTitle() == QStringLiteral("Velmora options")) {
            if (CFileOpenPage* page = FindPage<CFileOpenPage>(front); page && !front.property("asked").toBool()) {
              front.setProperty("asked", true);
              QTimer::singleShot(0, page->ExtensionsButton(), &QPushButton::click);
            }
            return false;
          }
          return AnswerDialog<CFileExtensionsDlg>(front, change, [](CFileExtensionsDlg& dialog) {
            dialog.findChildren<QCheckBox*>().back()->setChecked(true);
          });
        }}},
      {"Merge Files",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Merge Files..."); },
        [](QWidget& front, bool change) {
          return AnswerDialog<CMergeDlg>(front, change,
                                         [](CMergeDlg& dialog) { dialog.GapEdit()->setText(QStringLiteral("2.5")); });
        }}},
      {"Text File Import",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Text File..."); },
        [](QWidget& front, bool change) {
          return AnswerDialog<CTextImpDlg>(front, change, [](CTextImpDlg& dialog) {
            SetField<CTextImpDlg>(dialog, [](CTextImpDlg& d) { d.m_InTicks = 1; });
          });
        }}},
      {"Text Import of Continuous Data",
       {[](CQelApp&, CMainFrame& frame) { Trigger(frame, "Text File with Continuous Variables..."); },
        [](QWidget& front, bool change) {
          return AnswerDialog<CContTextImp>(front, change, [](CContTextImp& dialog) {
            SetField<CContTextImp>(dialog, [](CContTextImp& d) {
              d.m_Step = 0.002;
              d.m_FileName = std::getenv("QEL_PROBE_TEXT") ? std::getenv("QEL_PROBE_TEXT") : "";
            });
          });
        }}},
  };
  return drivers;
}

// Runs the dialogs named on standard input, one a line.
class CDialogRunner : public QObject {
public:
  CDialogRunner(CQelApp& app, CMainFrame& frame) : QObject(&frame), m_App(app), m_Frame(frame) {
    for (const COptionDialogRow& row : kOptionDialogs)
      if (!Drivers().contains(row.m_Dialog))
        Fail("a dialog of the list that the probe cannot run");
    m_Input = new QSocketNotifier(0, QSocketNotifier::Read, this);
    connect(m_Input, &QSocketNotifier::activated, this, [this] { ReadLine(); });
    m_Poll.setInterval(5);
    connect(&m_Poll, &QTimer::timeout, this, [this] { Answer(); });
    // After the program's own keeping of its settings, which it connected
    // first.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] { Kept(); });
  }

private:
  void ReadLine() {
    char c = 0;
    const ssize_t n = ::read(0, &c, 1);
    if (n <= 0) {
      m_Input->setEnabled(false);
      return;
    }
    if (c != '\n') {
      m_Line += c;
      return;
    }
    const std::string line = std::exchange(m_Line, {});
    const std::string suffix = " unchanged";
    m_Change = !line.ends_with(suffix);
    m_Dialog = m_Change ? line : line.substr(0, line.size() - suffix.size());
    m_Reported = line;
    m_Answered = nullptr;
    m_WasAnswered = false;
    m_Done = false;
    const auto driver = Drivers().find(m_Dialog);
    if (driver == Drivers().end())
      Fail("no such dialog");
    m_Poll.start();
    QTimer::singleShot(0, this, [this, open = driver->second.m_Open] { open(m_App, m_Frame); });
  }
  void Answer() {
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
      return;
    if (auto* box = dynamic_cast<QMessageBox*>(front)) {
      box->accept();
      return;
    }
    if (!m_WasAnswered && Drivers().at(m_Dialog).m_Answer(*front, m_Change)) {
      m_Answered = front;
      m_WasAnswered = true;
    }
  }
  void Kept() {
    if (m_Done || !m_WasAnswered || (m_Answered && m_Answered->isVisible()))
      return;
    QWidget* front = QApplication::activeModalWidget();
    if (dynamic_cast<QMessageBox*>(front))
      return;
    m_Done = true;
    std::printf("kept %s\n", m_Reported.c_str());
    std::fflush(stdout);
    // A sheet the dialog was opened from goes, as after Cancel.
    if (front)
      QTimer::singleShot(0, front, [front] { static_cast<QDialog*>(front)->reject(); });
    m_Poll.stop();
  }

  CQelApp& m_App;
  CMainFrame& m_Frame;
  QSocketNotifier* m_Input = nullptr;
  QTimer m_Poll;
  std::string m_Line;
  std::string m_Dialog;
  std::string m_Reported;
  bool m_Change = true;
  bool m_Done = true;
  bool m_WasAnswered = false;
  QPointer<QWidget> m_Answered;
};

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

// In the mode "startbox": the first dialog shown says "ready", from inside
// its own loop.
class CStartBoxWatch : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (!m_Told && e->type() == QEvent::Show && qobject_cast<QDialog*>(obj) &&
        static_cast<QWidget*>(obj)->isWindow()) {
      m_Told = true;
      QTimer::singleShot(0, [] {
        std::printf("ready %ld\n", static_cast<long>(::getpid()));
        std::fflush(stdout);
      });
    }
    return QObject::eventFilter(obj, e);
  }

private:
  bool m_Told = false;
};

void WatchStartBoxes() {
  const char* mode = std::getenv("QEL_PROBE_MODE");
  if (mode && std::string(mode) == "startbox")
    qApp->installEventFilter(new CStartBoxWatch(qApp));
}

void Drive(CQelApp& app) {
  if (const char* mode = std::getenv("QEL_PROBE_MODE"); mode && std::string(mode) == "startbox")
    return;
  CMainFrame* frame = app.MainFrame();
  CQelDoc* doc = app.GetActiveDoc();
  if (!frame || !doc)
    Fail("no document");
  const std::string mode = std::getenv("QEL_PROBE_MODE") ? std::getenv("QEL_PROBE_MODE") : "exit";
  auto ready = [] {
    std::printf("ready %ld\n", static_cast<long>(::getpid()));
    std::fflush(stdout);
  };
  if (mode == "dialogs") {
    new CDialogRunner(app, *frame);
    ready();
    return;
  }
  if (mode == "hang") {
    frame->installEventFilter(new CHangOnClose(frame));
    // Lines for the log first, more than a reader that takes nothing leaves
    // room for (QEL_PROBE_LOG_LINES).
    if (const char* lines = std::getenv("QEL_PROBE_LOG_LINES"))
      for (int i = 0, n = std::atoi(lines); i < n; ++i)
        ProgramLog().Write("exit probe: line " + std::to_string(i) + " " + std::string(180, 'x'));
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
    // Announced from inside the save question's own loop, once it shows.
    auto* look = new QTimer(qApp);
    look->setInterval(20);
    QObject::connect(look, &QTimer::timeout, [look, ready] {
      if (!QApplication::activeModalWidget())
        return;
      look->stop();
      look->deleteLater();
      ready();
    });
    look->start();
  } else {
    ready();
  }
  exitAction->trigger();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchStartBoxes)

int main(int argc, char** argv) {
  // A clean end after a termination signal may take as long as the machine
  // makes it: only the "hang" run, whose close never returns, is ended by
  // the alarm of the usual grace.
  const char* mode = std::getenv("QEL_PROBE_MODE");
  if (!mode || std::string(mode) != "hang")
    CQelApplication::SetTerminationGraceSeconds(kEventWaitMs / 1000);
  // The probe's own temporary folder, not that of the X server's wrapper.
  if (const char* tmp = std::getenv("QEL_PROBE_TMPDIR"))
    ::setenv("TMPDIR", tmp, 1);
  // The analysis sheet answers OK as it opens.
  CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
    sheet.accept();
    return 1;
  });
  return RunQelProgram(argc, argv, Drive);
}
