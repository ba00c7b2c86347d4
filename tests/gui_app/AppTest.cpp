#include "tests/support/gui/StartedApp.h"
#include "tests/support/EventWait.h"

#include "app/CommandLineInfoEx.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/SeException.h"
#include "app/Splash.h"
#include "block/Block.h"
#include "platform/PrivateFolder.h"
#include "platform/Reporting.h"
#include "qtplatform/MessageBox.h"
#include "qtplatform/SettingsProfile.h"
#include "qtplatform/StatusProgress.h"
#include "widgets/CommandTarget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QLineEdit>
#include <QTableWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolBox>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

// A started application with a hand-moved clock and captured message boxes.
class AppTest : public StartedAppTest {
protected:
  CStatusProgress& Progress() { return *m_App->MainFrame()->Progress(); }
  // Starts the program with its main window shown and active, where a
  // person's keys and clicks arrive; null when it never became active.
  CMainFrame* StartActive() {
    Start();
    CMainFrame* frame = m_App->MainFrame();
    frame->show();
    frame->activateWindow();
    return QTest::qWaitForWindowActive(frame, kEventWaitMs) ? frame : nullptr;
  }
  // Two line edits in a holder on the main window, the first above the
  // second, shown; the holder owns them.
  struct TwoFields {
    QWidget* holder = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
  };
  static TwoFields AddTwoFields(CMainFrame* frame) {
    TwoFields fields;
    fields.holder = new QWidget(frame);
    fields.holder->setGeometry(10, 100, 420, 200);
    fields.first = new QLineEdit(fields.holder);
    fields.first->setGeometry(0, 0, 200, 24);
    fields.second = new QLineEdit(fields.holder);
    fields.second->setGeometry(0, 60, 200, 24);
    fields.holder->show();
    return fields;
  }
};

TEST(CommandLine, FlagsValuesAndFile) {
  CCommandLineInfoEx info;
  info.Parse({"-nologo", "--mode", "fast", "data.qel"});
  std::string v;
  ASSERT_TRUE(info.GetOption("nologo", v));
  EXPECT_EQ(v, "TRUE");
  ASSERT_TRUE(info.GetOption("mode", v));
  EXPECT_EQ(v, "fast");
  EXPECT_FALSE(info.GetOption("NOLOGO", v)); // names are case-sensitive
  EXPECT_EQ(info.m_FileName, "fast");        // the first plain parameter is also the file
  EXPECT_EQ(info.m_ShellCommand, CCommandLineInfoEx::FileOpen);

  CCommandLineInfoEx slash;
  slash.Parse({"/nologo", "/tmp/some file.qel"});
  EXPECT_TRUE(slash.HasOption("nologo"));
  EXPECT_EQ(slash.m_FileName, "/tmp/some file.qel"); // an absolute path is no flag
}

TEST(CommandLine, SplashOnlyWhenSomebodyWatches) {
  struct Case {
    std::vector<std::string> args;
    bool splash;
  } cases[] = {{{}, true},
               {{"-nologo"}, false},
               {{"/nologo"}, false},
               {{"-Automation"}, false},
               {{"/Embedding"}, false},
               {{"-other"}, true}};
  for (const Case& c : cases) {
    CCommandLineInfoEx info;
    info.Parse(c.args);
    EXPECT_EQ(CSplash::ShouldShow(info, CSplashWnd::CloseOnInput), c.splash)
        << (c.args.empty() ? std::string("(none)") : c.args[0]);
  }
  CCommandLineInfoEx nologo;
  nologo.Parse({"-nologo"});
  EXPECT_TRUE(CSplash::ShouldShow(nologo, CSplashWnd::IgnoreCommandLine));
}

TEST(Splash, LinesOutsideTheRangeChangeNothingButRepaint) {
  GuiTestRoot();
  CSplashWnd wnd(CSplashWnd::DefaultPicture(), CSplashWnd::CloseOnInput, QStringList{"a", "b"});
  wnd.SetLine(5, QStringLiteral("x"));
  EXPECT_EQ(wnd.Lines(), (QStringList{"a", "b"}));
  EXPECT_TRUE(wnd.Changed());
  wnd.SetLine(1, QStringLiteral("c"));
  EXPECT_EQ(wnd.Lines(), (QStringList{"a", "c"}));

  CSplashWnd shown(CSplashWnd::DefaultPicture(), CSplashWnd::CloseOnInput,
                   QStringList{"Version 3.266", "", "", "", "", "Initializing file tree...", "", ""});
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(shown.grab().save(QString::fromStdString(dir + "/splash.png")));
}

TEST(Splash, AClickClosesIt) {
  GuiTestRoot();
  CCommandLineInfoEx info;
  QPointer<CSplashWnd> wnd = CSplash::Create(info, CSplashWnd::CloseOnInput, QStringList{"Version 3.266"});
  ASSERT_TRUE(wnd);
  EXPECT_TRUE(wnd->isVisible());
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(wnd, &click);
  EXPECT_TRUE(!wnd || !wnd->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(wnd.isNull());
}

int CountSplashWindows() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<CSplashWnd*>(w))
      ++n;
  return n;
}

TEST_F(AppTest, MainFrameStartsWithItsBarsAndPanes) {
  Start();
  EXPECT_EQ(CountSplashWindows(), 0) << "nologo shows no splash";
  CMainFrame* frame = m_App->MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora"));
  EXPECT_TRUE(frame->isVisible());

  // The tool bar's 39 entries in order, separators as empty texts.
  QStringList texts;
  for (QAction* a : frame->ToolBar()->actions())
    texts << (a->isSeparator() ? QString() : a->text());
  QStringList expected;
  for (const CMainFrame::ToolEntry& e : CMainFrame::ToolBarEntries())
    expected << (e.id ? QString::fromLatin1(e.text) : QString());
  ASSERT_EQ(texts.size(), 39);
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(texts.front(), QStringLiteral("File New"));
  EXPECT_EQ(texts.back(), QStringLiteral("Shift X Range to the Right"));
  EXPECT_EQ(frame->ToolBar()->windowTitle(), QStringLiteral("File"));
  EXPECT_EQ(frame->toolBarArea(frame->ToolBar()), Qt::TopToolBarArea);

  // The control panel docks on the left with its six panes, Files first.
  QDockWidget* panel = frame->ControlPanel();
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Properties"));
  EXPECT_EQ(frame->dockWidgetArea(panel), Qt::LeftDockWidgetArea);
  EXPECT_TRUE(panel->isVisible());
  QStringList panes;
  for (int i = 0; i < frame->PanelBar()->count(); ++i)
    panes << frame->PanelBar()->itemText(i);
  EXPECT_EQ(panes, (QStringList{"Files", "Analyses", "Parameters", "Channels", "Templates", "Scripts"}));
  EXPECT_EQ(frame->PanelBar()->currentIndex(), 0);
  EXPECT_TRUE(frame->FileInfoBar()->isFloating());
  EXPECT_EQ(frame->FileInfoBar()->windowTitle(), QStringLiteral("File Info"));

  // Tabs of the workbook sit at the bottom.
  EXPECT_EQ(frame->MdiArea()->viewMode(), QMdiArea::TabbedView);
  EXPECT_EQ(frame->MdiArea()->tabPosition(), QTabWidget::South);

  // The four information panes.
  frame->UpdateStatusPanes();
  EXPECT_EQ(frame->StatusPaneTexts(), (QStringList{"", "X:", "Y:", "Template: None"}));
  m_App->m_StatusName = "SPK01a";
  m_App->m_StatusX = 0.25;
  m_App->m_StatusYText = "Y: 12 spikes";
  m_App->m_StatusY = 12;
  frame->UpdateStatusPanes();
  EXPECT_EQ(frame->StatusPaneTexts(), (QStringList{"SPK01a", "X: 0.250000", "Y: 12 spikes", "Template: None"}));

  // A child window becomes a tab titled by its view.
  auto* view = new QLineEdit;
  view->setWindowTitle(QStringLiteral("test.qel: Graphs1"));
  view->setProperty("templateName", QStringLiteral("PSTH"));
  frame->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(view));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(frame->MdiArea()->subWindowList().front()->windowTitle(), QStringLiteral("test.qel: Graphs1"));
  frame->UpdateStatusPanes();
  EXPECT_EQ(frame->StatusPaneTexts().back(), QStringLiteral("Template: PSTH"));

  frame->resize(1100, 720);
  QCoreApplication::processEvents();
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(frame->grab().save(QString::fromStdString(dir + "/main_frame.png")));
  EXPECT_TRUE(m_Shown.empty());
}

// A view that copies.
class CopyView : public QWidget, public ICommandTarget {
public:
  bool IsCommandEnabled(int id) const override { return id == ID_EDIT_COPY; }
  void OnCommand(int id) override { m_Commands.push_back(id); }
  std::vector<int> m_Commands;
};

TEST_F(AppTest, ToolBarCommandsGoToTheActiveView) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  frame->UpdateCommands();
  EXPECT_FALSE(frame->Action(ID_EDIT_COPY)->isEnabled());
  EXPECT_TRUE(frame->Action(ID_FILE_NEW)->isEnabled()); // the data window makes new documents
  EXPECT_TRUE(frame->Action(ID_FILE_OPEN)->isEnabled());

  auto* view = new CopyView;
  frame->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(view));
  QCoreApplication::processEvents();
  frame->UpdateCommands();
  EXPECT_TRUE(frame->Action(ID_EDIT_COPY)->isEnabled());
  EXPECT_FALSE(frame->Action(ID_EDIT_PASTE)->isEnabled());
  frame->Action(ID_EDIT_COPY)->trigger();
  EXPECT_EQ(view->m_Commands, std::vector<int>{ID_EDIT_COPY});
}

TEST_F(AppTest, ActiveDocumentIsTheActiveWindowsWhileOpen) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
  int dummy = 0;
  auto* doc = reinterpret_cast<CQelDoc*>(&dummy);
  m_App->RegisterDocument(doc);
  auto* view = new QLineEdit;
  frame->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(view, doc));
  EXPECT_EQ(m_App->GetActiveView(), view);
  EXPECT_EQ(m_App->GetActiveDoc(), doc);
  frame->AddChildFrame(m_App->m_ResultsTemplate->CreateFrame(new QLineEdit));
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr); // a window without a document
  frame->MdiArea()->activateNextSubWindow();
  EXPECT_EQ(m_App->GetActiveDoc(), doc);
  m_App->OnDocumentClosed(doc);
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
}

// A window opened after Tile Vertically takes its place beside the others:
// the windows stay tiled, each with its title bar, none over another.
TEST_F(AppTest, TilingThenOpeningAWindowKeepsTheTiling) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  frame->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(new QLineEdit));
  frame->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(new QLineEdit));
  frame->OnTileVertically();
  QCoreApplication::processEvents();
  auto* added = new QLineEdit;
  frame->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(added));
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->MdiArea()->viewMode(), QMdiArea::SubWindowView);
  const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
  ASSERT_EQ(subs.size(), 3);
  EXPECT_EQ(m_App->GetActiveView(), added);
  for (QMdiSubWindow* sub : subs) {
    EXPECT_TRUE(sub->isVisible());
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_FALSE(sub->windowFlags() & Qt::FramelessWindowHint);
    for (QMdiSubWindow* other : subs) {
      if (other != sub) {
        EXPECT_FALSE(sub->geometry().intersects(other->geometry()));
      }
    }
  }
}

TEST_F(AppTest, StartWithoutNologoShowsTheSplashAndClosesIt) {
  Start({});
  // Closed at the end of the start-up; the window goes with the next events.
  EXPECT_FALSE(m_App->IsSplashShown());
  EXPECT_EQ(CountSplashWindows(), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(CountSplashWindows(), 0);
}

TEST_F(AppTest, FoldersAndOptionsOfTheRun) {
  Start();
  const std::string temp = m_App->m_TempFolder;
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(std::filesystem::status(temp).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(m_App->m_ProgramFolder,
            QCoreApplication::applicationDirPath().toStdString() + "/"); // the executable's folder
  EXPECT_TRUE(std::filesystem::is_directory(GetCoreOptions().m_TemplateDir + "Default"));
  EXPECT_TRUE(std::filesystem::is_directory(GetCoreOptions().m_TemplateDir + "3D Templates"));
  EXPECT_EQ(GetCoreOptions().m_TemplateDir, GuiTestRoot() + "/data/Qel/Templates/");

  const std::string mine = m_App->MakeTempFileName("undo");
  EXPECT_NE(mine, m_App->MakeTempFileName("undo"));
  { std::ofstream(mine) << "x"; }
  m_App->m_Options.m_Import.m_Merge.m_Gap = 3.5;
  m_App->m_FileAssoc = {{"QEL", 0}, {"ABF", 27}, {"NTS", 26}};
  m_App->MainFrame()->close();
  m_App->ExitInstance();
  EXPECT_FALSE(std::filesystem::exists(temp)) << "exit removes this run's folder";

  CSettingsProfile profile;
  EXPECT_EQ(profile.GetProfileString("General", "FileAssociations"), "QEL|0|ABF|27|NTS|26|");
  EXPECT_EQ(profile.GetProfileString("General", "MergeGap"), "3.50000000000000");
  EXPECT_EQ(profile.GetProfileInt("General", "FirstTime", 1), 0);
  EXPECT_EQ(profile.GetProfileString("General", "ApplicationDir"), m_App->m_ProgramFolder);
  // "%04d %04d %04d %04d"
  const std::string rect = profile.GetProfileString("Window Size", "Rect");
  EXPECT_EQ(rect.size(), 19u) << rect;
  m_App.reset();
}

TEST_F(AppTest, WithoutAPrivateTempFolderNoTempFileIsMade) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  // A file where the temporary folder should be: no folder can go inside.
  const std::string notAFolder = GuiTestRoot() + "/tmp-is-a-file";
  { std::ofstream(notAFolder) << "x"; }
  setenv("TMPDIR", notAFolder.c_str(), 1);
  Start();
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text.rfind("Unable to create directory for temporary Velmora files '", 0), 0u);
  EXPECT_TRUE(m_App->m_TempFolder.empty());
  EXPECT_EQ(m_App->MakeTempFileName("undo"), ""); // never a file in the working folder
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
  std::filesystem::remove(notAFolder);
}

TEST_F(AppTest, ATmpdirThatIsNoFolderFallsBackToTmp) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", (GuiTestRoot() + "/no/such/folder").c_str(), 1);
  Start();
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_EQ(m_App->m_TempFolder.rfind("/tmp/Qel-", 0), 0u) << m_App->m_TempFolder;
}

TEST_F(AppTest, AFailingTemplatePreparationDoesNotStopTheStart) {
  m_App = std::make_unique<CQelApp>();
  m_App->m_PrepareDefaultTemplates = [](const std::string&) { throw std::runtime_error("broken"); };
  ASSERT_TRUE(m_App->InitInstance({"-nologo"}));
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "Velmora encountered an exception while initializing analysis templates.\n\n"
                             "It is recommended that you close Velmora and delete all the files in the folder\n\n" +
                                 GetCoreOptions().m_TemplateDir + "Default/");
}

// A settings file that is a folder: Qel starts with its defaults and says
// once, at the start, why the settings are not kept; the quit adds nothing.
TEST_F(AppTest, SettingsThatCannotBeKeptAreSaidOnceAtTheStart) {
  std::string path;
  {
    CSettingsProfile profile;
    path = profile.FileName();
  }
  std::filesystem::remove_all(path);
  ASSERT_TRUE(std::filesystem::create_directory(path));
  Start();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text,
            "The settings are not kept: " + path + " is a folder. Velmora runs with its default settings.");
  m_App->ExitInstance();
  m_App.reset();
  EXPECT_EQ(m_Shown.size(), 1u) << m_Shown.back().text;
  EXPECT_TRUE(std::filesystem::is_directory(path));
  std::filesystem::remove_all(path);
}

// A run's temporary folder is held by its process while it lives; a start
// removes those of runs that ended without their exit (here killed), with
// what they hold, and never the folder of a run that still lives or a
// folder of the user's named alike.
TEST_F(AppTest, AStartRemovesTheTemporaryFoldersOfKilledRunsOnly) {
  const std::string temp = GuiTestRoot() + "/runs-temp";
  std::filesystem::create_directories(temp);
  // Made by a process: its folder's path, with a file and a folder in it.
  // The process is killed at once, or lives until `go` has a byte.
  auto run = [&](int go) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      CHeldFolder folder(temp, "Qel-");
      std::filesystem::create_directory(folder.Path() + "/sub");
      std::ofstream(folder.Path() + "/sub/1_1_1.tmp") << "snapshot";
      std::ofstream(folder.Path() + "/1_1_2.tmp") << "snapshot";
      const std::string path = folder.Path() + "\n";
      [[maybe_unused]] ssize_t n = ::write(ready[1], path.data(), path.size());
      char c = 0;
      if (go < 0)
        ::raise(SIGKILL);
      n = ::read(go, &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    std::string path;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
      path += c;
    ::close(ready[0]);
    if (go < 0)
      ::waitpid(child, nullptr, 0);
    return std::make_pair(path, child);
  };
  const std::string killed = run(-1).first;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const auto [live, livePid] = run(go[0]);
  const std::string users = temp + "/Qel-mine00";
  std::filesystem::create_directory(users);
  std::ofstream(users + "/notes.txt") << "mine";
  ASSERT_TRUE(std::filesystem::exists(killed + "/sub/1_1_1.tmp"));

  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", temp.c_str(), 1);
  Start();
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_EQ(m_App->m_TempFolder.rfind(temp + "/Qel-", 0), 0u) << m_App->m_TempFolder;
  EXPECT_FALSE(std::filesystem::exists(killed)) << "the killed run's folder stayed";
  EXPECT_TRUE(std::filesystem::exists(live + "/sub/1_1_1.tmp")) << "the living run's folder went";
  EXPECT_TRUE(std::filesystem::exists(users + "/notes.txt")) << "the user's folder went";
  [[maybe_unused]] ssize_t n = ::write(go[1], "x", 1);
  ::waitpid(livePid, nullptr, 0);
  ::close(go[0]);
  ::close(go[1]);
  std::filesystem::remove_all(temp);
}

// Where the temporary folder is kept in memory (a tmpfs /tmp), a page that
// gives way to a computation and the undo snapshots go to a folder of the
// run in the user's cache folder on a disk, held and removed as the
// temporary folder is: the folder a killed run left there goes at the next
// start, and the run's own at its exit.
TEST_F(AppTest, ATemporaryFolderInMemorySendsPagesAndSnapshotsToTheCacheFolder) {
  const std::string memory = "/dev/shm/qel-app-test-" + std::to_string(::getpid());
  std::error_code ec;
  std::filesystem::create_directories(memory, ec);
  struct statfs kind {};
  if (ec || ::statfs(memory.c_str(), &kind) != 0 || kind.f_type != TMPFS_MAGIC) {
    std::filesystem::remove_all(memory, ec);
    GTEST_SKIP() << "no folder in memory on this system";
  }
  const std::string cache = GuiTestRoot() + "/.cache/Qel";
  std::filesystem::create_directories(cache);
  const pid_t child = ::fork();
  if (child == 0) {
    CHeldFolder folder(cache, "Qel-");
    std::ofstream(folder.Path() + "/1_1_1.tmp") << "snapshot";
    ::raise(SIGKILL);
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  std::vector<std::string> killed;
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    killed.push_back(entry.path().string());
  ASSERT_EQ(killed.size(), 1u);

  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", memory.c_str(), 1);
  Start();
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_EQ(m_App->m_TempFolder.rfind(memory + "/Qel-", 0), 0u) << m_App->m_TempFolder;
  const std::string pages = CBlock::GetSnapshotFolder();
  EXPECT_EQ(pages.rfind(cache + "/Qel-", 0), 0u) << pages;
  EXPECT_TRUE(std::filesystem::is_directory(pages)) << pages;
  EXPECT_FALSE(std::filesystem::exists(killed.front())) << "the killed run's folder stayed";
  m_App->ExitInstance();
  m_App.reset();
  EXPECT_FALSE(std::filesystem::exists(pages)) << "the run's folder stayed";
  std::filesystem::remove_all(memory, ec);
}

TEST_F(AppTest, OtherRunsTemporaryFilesSurvive) {
  Start();
  // Named for this test process: two test programs may run this at once.
  const std::string other =
      QDir::tempPath().toStdString() + "/Qel-other-run-file-" + std::to_string(QCoreApplication::applicationPid()) + ".tmp";
  { std::ofstream(other) << "x"; }
  m_App->ExitInstance();
  m_App.reset();
  EXPECT_TRUE(std::filesystem::exists(other));
  std::filesystem::remove(other);
}

TEST_F(AppTest, ProgressRangeRules) {
  Start();
  struct Case {
    int first, last, min, max;
  } cases[] = {{5, 5, 0, 100}, {-1, 10, 0, 100}, {9, 3, 0, 100}, {2, 40, 2, 40}, {0, 1, 0, 1}};
  for (const Case& c : cases) {
    m_App->BeginProgress(c.first, c.last, "Reading");
    ASSERT_TRUE(Progress().IsActive());
    EXPECT_EQ(Progress().Minimum(), c.min) << c.first << ".." << c.last;
    EXPECT_EQ(Progress().Maximum(), c.max) << c.first << ".." << c.last;
    EXPECT_EQ(Progress().Text(), QStringLiteral("Reading"));
    m_App->EndProgress();
    EXPECT_FALSE(Progress().IsActive());
  }
}

TEST_F(AppTest, DisplayIsThrottledButStepsAllCount) {
  Start();
  CProgressReporting progress;
  progress.Begin("Computing");
  m_Now += 100;
  progress.SetPercent(40); // within 200 ms of the start: not shown
  EXPECT_EQ(Progress().Pos(), 0);
  m_Now += 150;
  progress.SetPercent(50);
  EXPECT_EQ(Progress().Pos(), 50);
  m_Now += 10;
  progress.SetPercent(60);
  EXPECT_EQ(Progress().Pos(), 50);

  m_App->BeginProgress(0, 1000, "Steps");
  for (int i = 0; i < 30; ++i)
    progress.Step(1); // all within the interval
  EXPECT_EQ(m_App->m_ProgressPos, 30);
  EXPECT_EQ(Progress().Pos(), 0);
  m_Now += 201;
  progress.Step(2);
  EXPECT_EQ(m_App->m_ProgressPos, 32);
  EXPECT_EQ(Progress().Pos(), 32);
  progress.End();
  EXPECT_FALSE(Progress().IsActive());
}

// Makes the input from inside a computation's pump, as a person's keys and
// clicks arrive while it computes; false when the pump never ran it. The
// status bar's word just after it goes to `noteMeanwhile`.
bool InputDuringAPump(CProgressReporting& progress, QWidget* frame, const std::function<void()>& input,
                      QString& noteMeanwhile) {
  auto* note = frame->findChild<QLabel*>(QStringLiteral("CloseNote"));
  bool made = false;
  QTimer::singleShot(0, frame, [&] {
    input();
    noteMeanwhile = note && note->isVisible() ? note->text() : QString();
    made = true;
  });
  return QTest::qWaitFor(
      [&] {
        progress.IsCancelled();
        return made;
      },
      kEventWaitMs);
}

// Counts the keys it receives.
class KeyCounter : public QLineEdit {
public:
  int m_Keys = 0;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    ++m_Keys;
    QLineEdit::keyPressEvent(e);
  }
};

TEST_F(AppTest, EscDuringAPumpCancelsAndReachesNoWindow) {
  Start();
  KeyCounter target;
  target.show();
  CProgressReporting progress;
  progress.Begin("Long work");
  EXPECT_EQ(m_App->GetCancelFlag(), 0);
  QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  EXPECT_EQ(progress.IsCancelled(), 0);
  QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_NE(progress.IsCancelled(), 0);
  EXPECT_EQ(target.m_Keys, 0);
  progress.End();
  // The key typed before Esc waited for the computation; Esc never comes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return target.m_Keys > 0; }, kEventWaitMs)) << "the key typed never arrived";
  EXPECT_EQ(target.text(), QStringLiteral("a"));
  EXPECT_EQ(target.m_Keys, 1);
  // The next Begin clears the flag.
  progress.Begin("Again");
  EXPECT_EQ(m_App->GetCancelFlag(), 0);
  progress.End();
}

// Keys typed while a computation pumps the events wait for it and arrive
// afterwards in the order typed, through the main window as a person's
// do: the characters into the field that has the focus, and a command's
// key after them, whose command then finds all the characters before it.
// Meanwhile the status bar says the command waits.
TEST_F(AppTest, KeysTypedDuringAPumpArriveAfterItInOrder) {
  CMainFrame* frame = StartActive();
  ASSERT_NE(frame, nullptr) << "the main window never became active";
  auto* field = new QLineEdit(frame);
  field->setGeometry(10, 100, 200, 24);
  field->show();
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, kEventWaitMs)) << "the field never took the focus";
  auto* command = new QAction(QStringLiteral("Test command"), frame);
  command->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
  frame->addAction(command);
  QStringList commanded;
  QObject::connect(command, &QAction::triggered, [&] { commanded << field->text(); });
  auto* note = frame->findChild<QLabel*>(QStringLiteral("CloseNote"));
  ASSERT_NE(note, nullptr);

  CProgressReporting progress;
  progress.Begin("Long work");
  QString noteMeanwhile;
  ASSERT_TRUE(InputDuringAPump(
      progress, frame,
      [frame] {
        QWindow* window = frame->windowHandle();
        QTest::keyClick(window, 'a');
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, 'b');
        QTest::keyClick(window, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(window, 'c');
      },
      noteMeanwhile))
      << "the computation's pump never ran the typing";
  EXPECT_EQ(field->text(), QString()) << "a key reached the field during the computation";
  EXPECT_TRUE(commanded.isEmpty()) << "the command ran during the computation";
  EXPECT_EQ(noteMeanwhile, QStringLiteral("Carried out when the calculation ends."));
  EXPECT_EQ(m_App->GetCancelFlag(), 0);
  progress.End();
  // Ctrl+A selected the "a", which the "b" replaced.
  EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == QStringLiteral("bc"); }, kEventWaitMs))
      << "the keys arrived as " << field->text().toStdString();
  EXPECT_EQ(commanded, QStringList{QStringLiteral("b")});
}

// A click during a pump leaves the focus where it was: the keys typed
// before it reach the field they were typed into. A refused click's keys
// after it, meant for what was clicked, are not carried out anywhere, and
// the status bar says so, until the computation has returned: then keys go
// where the focus is; this for a line edit beside another and for a grid
// whose cell editor is open when another cell is clicked. A button's
// click waits after the keys before it, and the keys after it go on into
// the field. A click after the computation, while the keys typed during it
// still wait, comes after them.
TEST_F(AppTest, AClickDuringAPumpLeavesTheKeysWithTheFieldTheyWereTypedInto) {
  CMainFrame* frame = StartActive();
  ASSERT_NE(frame, nullptr) << "the main window never became active";
  QWindow* window = frame->windowHandle();
  auto* note = frame->findChild<QLabel*>(QStringLiteral("CloseNote"));
  ASSERT_NE(note, nullptr);
  const std::string dropped = "The keys typed after a click that was not carried out were not carried out either: "
                              "Velmora is calculating (Esc stops).";
  enum class Click { OtherField, OtherCell, Button, AfterTheComputation };
  const struct {
    const char* what;
    Click click;
    const char* first;      // what the field typed into has at the end
    const char* second;     // and the field clicked
    std::string meanwhile;  // the status bar's word during the computation
  } cases[] = {
      {"two line edits", Click::OtherField, "x", "", dropped},
      {"a grid's cell editor", Click::OtherCell, "x", "", dropped},
      {"a button", Click::Button, "xyz", "", "Carried out when the calculation ends."},
      {"a click after the computation", Click::AfterTheComputation, "x", "yz", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* holder = new QWidget(frame);
    holder->setGeometry(10, 100, 420, 200);
    QPointer<QLineEdit> first;
    QLineEdit* second = nullptr;
    QPoint other;
    QTableWidget* table = nullptr;
    QStringList clicked;
    if (c.click == Click::OtherCell) {
      table = new QTableWidget(3, 1, holder);
      table->setGeometry(0, 0, 400, 180);
      holder->show();
      table->setFocus();
      table->setItem(0, 0, new QTableWidgetItem);
      table->setItem(1, 0, new QTableWidgetItem);
      table->setCurrentCell(0, 0);
      table->editItem(table->item(0, 0));
      first = table->viewport()->findChild<QLineEdit*>();
      ASSERT_NE(first, nullptr) << "no editor opened on the cell";
      other = table->viewport()->mapTo(frame, table->visualItemRect(table->item(1, 0)).center());
    } else {
      first = new QLineEdit(holder);
      first->setGeometry(0, 0, 200, 24);
      QWidget* target = nullptr;
      if (c.click == Click::Button) {
        auto* button = new QPushButton(QStringLiteral("Go"), holder);
        QObject::connect(button, &QPushButton::clicked, [&] { clicked << first->text(); });
        target = button;
      } else {
        target = second = new QLineEdit(holder);
      }
      target->setGeometry(0, 60, 200, 24);
      holder->show();
      first->setFocus();
      other = target->mapTo(frame, target->rect().center());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && first->hasFocus(); }, kEventWaitMs))
        << "the field never took the focus";

    CProgressReporting progress;
    progress.Begin("Long work");
    QString noteMeanwhile;
    ASSERT_TRUE(InputDuringAPump(
        progress, frame,
        [&] {
          QTest::keyClick(window, 'x');
          if (c.click != Click::AfterTheComputation) {
            QTest::mouseClick(window, Qt::LeftButton, {}, other);
            QTest::keyClick(window, 'y');
            QTest::keyClick(window, 'z');
          }
        },
        noteMeanwhile))
        << "the computation's pump never ran the typing";
    ASSERT_FALSE(first.isNull()) << "the click closed the field's editor";
    EXPECT_TRUE(first->hasFocus()) << "the click moved the focus";
    if (!c.meanwhile.empty()) {
      EXPECT_EQ(noteMeanwhile.toStdString(), c.meanwhile);
    }
    progress.End();
    if (c.click == Click::AfterTheComputation) {
      // Made before the keys that wait were carried out; then typed into.
      QTest::mouseClick(window, Qt::LeftButton, {}, other);
      QTest::keyClick(window, 'y');
      QTest::keyClick(window, 'z');
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return first && first->text() == QString::fromUtf8(c.first); }, kEventWaitMs))
        << "the field has " << (first ? first->text().toStdString() : std::string("gone"));
    if (second) {
      EXPECT_EQ(second->text().toStdString(), c.second) << "keys reached the field clicked";
    }
    if (table) {
      EXPECT_EQ(table->currentRow(), 0);
      EXPECT_EQ(table->item(1, 0)->text(), QString()) << "keys reached the cell clicked";
    }
    if (c.click == Click::Button) {
      EXPECT_EQ(clicked.join(QLatin1Char(',')).toStdString(), "x") << "the button's click overtook the key before it";
    }
    if (c.click != Click::AfterTheComputation) {
      std::string typed = c.first;
      if (!c.meanwhile.empty() && c.meanwhile == dropped) {
        // Once the computation has returned, keys go where the focus is.
        QTest::keyClick(window, 'v');
        typed += "v";
        EXPECT_EQ(first->text().toStdString(), typed) << "a key after the computation did not reach the field";
        QTest::mouseClick(window, Qt::LeftButton, {}, first->mapTo(frame, first->rect().center()));
      }
      QTest::keyClick(window, 'w');
      EXPECT_EQ(first->text().toStdString(), typed + "w");
    }
    delete holder;
  }
}

// After a click refused once keys were typed into a field, keys go where
// the focus is as soon as the computation has returned (Enter and a typed
// key alike), and a click into the field during a later computation gives
// the field its keys back ("005" and Enter, none lost).
TEST_F(AppTest, AfterARefusedClickKeysWorkOnceTheComputationReturnedAndAClickIntoTheFieldEndsIt) {
  CMainFrame* frame = StartActive();
  ASSERT_NE(frame, nullptr) << "the main window never became active";
  QWindow* window = frame->windowHandle();
  const auto [holder, first, second] = AddTwoFields(frame);
  first->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, kEventWaitMs)) << "the field never took the focus";
  QStringList entered;
  QObject::connect(first, &QLineEdit::returnPressed, [&] { entered << first->text(); });
  const QPoint intoFirst = first->mapTo(frame, first->rect().center());
  const QPoint intoSecond = second->mapTo(frame, second->rect().center());
  QString noteMeanwhile;

  CProgressReporting progress;
  progress.Begin("A fetch");
  ASSERT_TRUE(InputDuringAPump(
      progress, frame,
      [&] {
        QTest::keyClick(window, 'x');
        QTest::mouseClick(window, Qt::LeftButton, {}, intoSecond);
        QTest::keyClick(window, 'y');
      },
      noteMeanwhile))
      << "the computation's pump never ran the input";
  progress.End();
  EXPECT_TRUE(QTest::qWaitFor([&] { return first->text() == QStringLiteral("x"); }, kEventWaitMs))
      << "the field has " << first->text().toStdString();
  // Enter acts at once, and so does a typed key.
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(entered, QStringList{QStringLiteral("x")}) << "Enter after the computation was not carried out";
  QTest::keyClick(window, 'v');
  EXPECT_EQ(first->text().toStdString(), "xv") << "a typed key after the computation did not reach the field";

  progress.Begin("The next fetch");
  ASSERT_TRUE(InputDuringAPump(
      progress, frame,
      [&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, intoFirst);
        QTest::keyClick(window, '0');
        QTest::keyClick(window, '0');
        QTest::keyClick(window, '5');
        QTest::keyClick(window, Qt::Key_Return);
      },
      noteMeanwhile))
      << "the computation's pump never ran the input";
  EXPECT_EQ(noteMeanwhile.toStdString(), "The click was not carried out: Velmora is calculating (Esc stops).");
  progress.End();
  EXPECT_TRUE(QTest::qWaitFor([&] { return entered.size() == 2; }, kEventWaitMs))
      << "the keys after the click into the field never arrived; the field has " << first->text().toStdString();
  EXPECT_EQ(entered.join(QLatin1Char(',')).toStdString(), "x,xv005");
  EXPECT_EQ(second->text().toStdString(), "");
  delete holder;
}

// A modifier pressed alone (on its way to a shortcut) types nothing: after
// a click refused once keys were typed into a field, Ctrl, Shift, Alt and
// their like say nothing, during the computation or after it, and the
// shortcut they lead to works; a typed key after the computation reaches
// the field.
TEST_F(AppTest, AModifierAloneAfterARefusedClickIsNoKeyTyped) {
  CMainFrame* frame = StartActive();
  ASSERT_NE(frame, nullptr) << "the main window never became active";
  QWindow* window = frame->windowHandle();
  const auto [holder, first, second] = AddTwoFields(frame);
  auto* command = new QAction(QStringLiteral("Test command"), frame);
  command->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
  frame->addAction(command);
  int commanded = 0;
  QObject::connect(command, &QAction::triggered, [&] { ++commanded; });
  const QPoint intoFirst = first->mapTo(frame, first->rect().center());
  const QPoint intoSecond = second->mapTo(frame, second->rect().center());
  const QString clickRefused = QStringLiteral("The click was not carried out: Velmora is calculating (Esc stops).");
  const QString keysRefused = QStringLiteral(
      "The keys typed after a click that was not carried out were not carried out either: click where they go.");
  const struct {
    const char* what;
    Qt::Key key;
  } modifiers[] = {{"Ctrl", Qt::Key_Control}, {"Shift", Qt::Key_Shift}, {"Alt", Qt::Key_Alt}, {"Meta", Qt::Key_Meta}};
  for (const auto& m : modifiers) {
    SCOPED_TRACE(m.what);
    first->clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, intoFirst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, kEventWaitMs)) << "the field never took the focus";
    frame->statusBar()->clearMessage();
    QString noteMeanwhile;
    CProgressReporting progress;
    progress.Begin("A fetch");
    ASSERT_TRUE(InputDuringAPump(
        progress, frame,
        [&] {
          QTest::keyClick(window, 'x');
          QTest::mouseClick(window, Qt::LeftButton, {}, intoSecond);
          QTest::keyPress(window, m.key);
          QTest::keyRelease(window, m.key);
        },
        noteMeanwhile))
        << "the computation's pump never ran the input";
    EXPECT_EQ(noteMeanwhile.toStdString(), clickRefused.toStdString());
    progress.End();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->text() == QStringLiteral("x"); }, kEventWaitMs))
        << "the field has " << first->text().toStdString();
    // After the computation: the modifier alone, then the shortcut.
    QTest::keyPress(window, m.key);
    QTest::keyRelease(window, m.key);
    EXPECT_NE(frame->statusBar()->currentMessage().toStdString(), keysRefused.toStdString());
    const int before = commanded;
    QTest::keyClick(window, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(commanded, before + 1) << "the shortcut after the modifier did not work";
    EXPECT_NE(frame->statusBar()->currentMessage().toStdString(), keysRefused.toStdString());
    // A typed key reaches the field, with no word. (Alt pressed and
    // released alone has taken the keys to the menu bar, as it does.)
    if (m.key == Qt::Key_Alt)
      continue;
    QTest::keyClick(window, 'v');
    EXPECT_EQ(first->text().toStdString(), "xv");
    EXPECT_NE(frame->statusBar()->currentMessage().toStdString(), keysRefused.toStdString());
  }
  delete holder;
}

TEST_F(AppTest, EscThatIsTheFramesShortcutStillCancelsAPump) {
  Start();
  CProgressReporting progress;
  progress.Begin("Long work");
  // Esc is a shortcut of the frame: during a pump it comes only as the override.
  QCoreApplication::postEvent(m_App->MainFrame(),
                              new QKeyEvent(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_NE(progress.IsCancelled(), 0);
  progress.End();
}

TEST_F(AppTest, ABoxOpenedDuringAPumpGetsItsInput) {
  Start();
  KeyCounter box;
  box.show();
  int keysInBox = -1;
  CProgressReporting progress;
  progress.Begin("Long work");
  // A handler run by the pump opens a modal loop, as a message box does.
  QTimer::singleShot(0, [&] {
    QEventLoop loop;
    QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y"));
    // Posted after the key: the loop ends once the key has been handled
    // (or held back), whenever the loop gets to run.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
    keysInBox = box.m_Keys;
  });
  const QDeadlineTimer guard(kEventWaitMs);
  while (keysInBox < 0 && !guard.hasExpired())
    progress.IsCancelled();
  ASSERT_GE(keysInBox, 0) << "the pump never ran the handler (the guard ended the wait)";
  EXPECT_EQ(keysInBox, 1);
  // Back at the pump's own level input waits for the computation again.
  QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, "n"));
  progress.IsCancelled();
  EXPECT_EQ(box.m_Keys, 1);
  progress.End();
  EXPECT_TRUE(QTest::qWaitFor([&] { return box.m_Keys == 2; }, kEventWaitMs)) << "the key typed never arrived";
  EXPECT_EQ(box.text(), QStringLiteral("yn"));
}

TEST_F(AppTest, EscOnTheFrameSetsTheFlagAndStillReachesTheView) {
  Start();
  auto* view = new KeyCounter;
  m_App->MainFrame()->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(view));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &esc);
  EXPECT_EQ(view->m_Keys, 1);
  EXPECT_EQ(m_App->GetCancelFlag(), 1);
  CProgressReporting progress;
  progress.Begin("Next"); // clears it
  EXPECT_EQ(m_App->GetCancelFlag(), 0);
}

TEST_F(AppTest, DocumentWorkWaitsWhileAComputationPumps) {
  Start();
  int ran = 0;
  m_App->BeginProgress(0, 100, "Busy");
  EXPECT_TRUE(m_App->IsBusy());
  m_App->RunWhenIdle([&] { ++ran; });
  m_App->MainFrame()->close(); // closing waits too
  for (int i = 0; i < 3; ++i) {
    m_Now += 300;
    m_App->SetProgress(i * 10); // pumps
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
  m_App->EndProgress();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran != 0 && !m_App->MainFrame()->isVisible(); }, kEventWaitMs))
      << "waited for the work and the close that waited for the computation";
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(m_App->MainFrame()->isVisible());
}

TEST_F(AppTest, MessageRouting) {
  Start();
  m_App->ShowMessage("Unable to open file %s", "a.qel");
  m_App->ShowErrorMessage("%d errors", 3);
  ASSERT_EQ(m_Shown.size(), 2u);
  EXPECT_EQ(m_Shown[0].text, "Unable to open file a.qel");
  EXPECT_EQ(m_Shown[0].flags, kIconExclamation);
  EXPECT_EQ(m_Shown[1].flags, kIconStop);

  // An automation caller gets the text as its error 1001; nothing is shown.
  m_App->m_AutomationCallActive = true;
  try {
    m_App->ShowMessage("Bad variable");
    ADD_FAILURE() << "no automation error";
  } catch (const CAutomationError& e) {
    EXPECT_EQ(e.Code(), 1001);
    EXPECT_STREQ(e.what(), "Bad variable");
  }
  m_App->m_AutomationCallActive = false;

  // A script run from the editor reports to the editor: 5, or 1000 + line.
  std::vector<std::pair<int, std::string>> sent;
  m_App->m_SendToEditor = [&](int code, const std::string& text) {
    sent.emplace_back(code, text);
    return true;
  };
  m_App->m_EditorScriptRunning = 1;
  m_App->ShowMessage("plain");
  m_App->m_CurrentScriptLine = 12;
  m_App->ShowMessage("at line");
  m_App->m_SendToEditor = nullptr;
  m_App->ShowMessage("dropped");
  m_App->m_EditorScriptRunning = 0;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], std::make_pair(5, std::string("plain")));
  EXPECT_EQ(sent[1], std::make_pair(1012, std::string("at line")));
  EXPECT_EQ(m_Shown.size(), 2u);
}

TEST_F(AppTest, ExceptionMessageFormats) {
  Start();
  CErrorReporting errors;
  errors.ReportException("Unable to save default template", std::runtime_error("disk full"));
  errors.ReportException("Unable to read file", std::runtime_error(""));
  ASSERT_EQ(m_Shown.size(), 2u);
  EXPECT_EQ(m_Shown[0].text, "Unable to save default template:\n\ndisk full.");
  EXPECT_EQ(m_Shown[1].text, "Unable to read file.");
  m_Shown.clear();

  const std::string head = "Velmora was unable to complete the operation for the following reason:\n\n";
  m_App->ProcessWndProcException(CSeException(0xC0000094, 0x401000));
  m_App->ProcessWndProcException(CSeException(0xC0000093, 0x401000));
  m_App->ProcessWndProcException(std::runtime_error("Bad value"));
  m_App->m_ExcelConnected = 1;
  m_App->ProcessWndProcException(std::runtime_error("Sheet locked"));
  m_App->m_ExcelConnected = 0;
  ASSERT_EQ(m_Shown.size(), 4u);
  EXPECT_EQ(m_Shown[0].text, head + "Integer division by zero at address 0x00401000.\n\n" +
                                 "It is recommended that you save your work and restart Velmora.\n" +
                                 "If this error persists, please contact Velmora technical support.");
  EXPECT_EQ(m_Shown[0].flags, kIconStop);
  EXPECT_EQ(m_Shown[1].text, head + "Float underflow at address 0x00401000.\n\n" +
                                 "If this error persists, please contact Velmora technical support.");
  EXPECT_EQ(m_Shown[1].flags, kIconExclamation);
  EXPECT_EQ(m_Shown[2].text, head + "Bad value\n\nIf this error persists, please contact Velmora technical support.");
  EXPECT_EQ(m_Shown[3].text, head + "Sheet locked\nIf you are trying to send data to Excel,\n" +
                                 "the reason for the error may be that the Excel workbook was being edited\n" +
                                 "while Velmora was transferring data to this workbook.");

  EXPECT_EQ(CSeException::MessageFor(0xC0000005, 0x10), "Unable to access memory at address 0x00000010.");
  EXPECT_EQ(CSeException::MessageFor(0x12345678, 0x10), "Unknown exception.");
}

TEST_F(AppTest, LatestVersionPointsToThePackages) {
  Start();
  m_App->MainFrame()->OnGetLatestVersion();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_NE(m_Shown[0].text.find("package"), std::string::npos);
  EXPECT_TRUE(m_App->MainFrame()->isVisible());
}

TEST_F(AppTest, PlacementIsRestored) {
  {
    CSettingsProfile profile;
    profile.WriteProfileString("Window Size", "Rect", "0040 0030 0840 0630");
    profile.WriteProfileInt("General", "FirstTime", 0);
  }
  Start();
  QRect g = m_App->MainFrame()->normalGeometry();
  EXPECT_EQ(g.left(), 40);
  EXPECT_EQ(g.top(), 30);
  EXPECT_EQ(g.width(), 800);
  EXPECT_EQ(g.height(), 600);
}

TEST_F(AppTest, AMaximizedWindowReopensMaximizedWithItsNormalRectangle) {
  {
    CSettingsProfile profile;
    profile.WriteProfileString("Window Size", "Rect", "0040 0030 0840 0630");
    profile.WriteProfileInt("Window Size", "max", 1);
    profile.WriteProfileInt("General", "FirstTime", 0);
  }
  Start();
  EXPECT_TRUE(m_App->MainFrame()->isMaximized());
  m_App->MainFrame()->close();
  CSettingsProfile profile;
  EXPECT_EQ(profile.GetProfileString("Window Size", "Rect"), "0040 0030 0840 0630");
  EXPECT_EQ(profile.GetProfileInt("Window Size", "max", 0), 1);
}

} // namespace

namespace {

// Handles the events until `done`; the guard only ends a wait for an event
// that never comes.
void WaitUntil(const std::function<bool()>& done) { (void)QTest::qWaitFor(done, kEventWaitMs); }

TEST_F(AppTest, OnlineTimersFollowTheirDocuments) {
  Start();
  CMainFrame* frame = m_App->MainFrame();
  int plexonDummy = 0, lynxDummy = 0;
  auto* plexonDoc = reinterpret_cast<CQelDoc*>(&plexonDummy);
  auto* lynxDoc = reinterpret_cast<CQelDoc*>(&lynxDummy);
  std::vector<CQelDoc*> updated;
  frame->m_PlexonUpdate = [&](CQelDoc* d) { updated.push_back(d); };
  frame->m_NeuralynxUpdate = [&](CQelDoc* d) { updated.push_back(d); };
  int lynxPeriod = 20;
  frame->m_NeuralynxPeriod = [&] { return lynxPeriod; };

  m_App->RegisterDocument(plexonDoc);
  m_App->m_Options.m_Import.m_PlexonOnline.m_UpdateInt = 10;
  ASSERT_EQ(frame->StartPlexonTimer(plexonDoc), 1);
  WaitUntil([&] { return !updated.empty(); });
  ASSERT_FALSE(updated.empty());
  EXPECT_EQ(updated.front(), plexonDoc);

  // The user closes the document: the next tick stops the timer, silently.
  m_App->OnDocumentClosed(plexonDoc);
  WaitUntil([&] { return !frame->IsPlexonTimerRunning(); });
  EXPECT_FALSE(frame->IsPlexonTimerRunning());
  EXPECT_EQ(frame->m_PlexonOnlineDoc, nullptr);

  // A new Neuralynx period restarts only the Neuralynx timer.
  m_App->RegisterDocument(lynxDoc);
  ASSERT_EQ(frame->StartNeuralynxTimer(lynxDoc), 1);
  lynxPeriod = 35;
  frame->RestartOnlineTimers();
  EXPECT_FALSE(frame->IsPlexonTimerRunning());
  EXPECT_TRUE(frame->IsNeuralynxTimerRunning());
  EXPECT_EQ(frame->NeuralynxTimerPeriod(), 35);

  // A period that cannot run gives the Neuralynx message, not the Plexon one.
  lynxPeriod = 0;
  frame->RestartOnlineTimers();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "Unable to start Neuralynx server update timer");
  m_App->OnDocumentClosed(lynxDoc);
}

TEST_F(AppTest, FirstRunAsksNothingAndClearsItsFlag) {
  struct Case {
    const char* rect;
    size_t questions;
  } cases[] = {{"", 0}, {"0010 0010 0500 0400", 0}};
  for (const Case& c : cases) {
    ResetGuiTestFolders();
    {
      CSettingsProfile profile;
      profile.WriteProfileString("Window Size", "Rect", c.rect);
    }
    m_Shown.clear();
    m_Answer = kAnswerNo;
    m_App = std::make_unique<CQelApp>();
    ASSERT_TRUE(m_App->InitInstance({"-nologo"}));
    // Nothing is to be asked: the events waiting now are handled, and a
    // question among them would show here. This cannot fail falsely.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Shown.size(), c.questions) << c.rect;
    EXPECT_EQ(m_App->Profile().GetProfileInt("General", "FirstTime", 1), 0);
    m_App->ExitInstance();
    m_App.reset();
  }
}

} // namespace
