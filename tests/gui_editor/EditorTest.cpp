/*
 * Runs the whole editor inside the test process and checks what a user or the program at the other
 * end of its channel would notice: window state, files on disk, message boxes and frames sent.
 * Start() brings the editor up from a command-line argument, Active() gives the current script
 * window, and m_Messages gathers the texts of the boxes. Settings must be on disk before Start(),
 * and a file-name hook must be set before the action that asks for a name. Tests that need several
 * editors call TearDown() and SetUp() between rounds. Frames either go straight into OnCopyData()
 * or travel through a real channel opened by ListenAsQel().
 */
#include "tests/gui_editor/EditorFixture.h"
#include "tests/support/EventWait.h"

#include "platform/Options.h"
#include "platform/PrivateFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace qelscript;

namespace {

// Creates the folder when needed, replaces a file of the same name and returns the full path. The
// file is opened without text translation, so "\r\n" and "\n" reach the disk exactly as the test
// wrote them.
std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string folder = GuiTestRoot() + "/scripts/";
  QDir().mkpath(QString::fromStdString(folder));
  QFile file(QString::fromStdString(folder + name));
  file.open(QIODevice::WriteOnly);
  file.write(text.data(), static_cast<qint64>(text.size()));
  return folder + name;
}

// Reads without newline translation, so a check can tell "\r\n" from "\n". A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  file.open(QIODevice::ReadOnly);
  return file.readAll().toStdString();
}

// Builds a frame whose text ends in a zero byte, so "early" becomes 6 bytes of data. Empty text
// stays without data. Tests that want a frame without the zero byte build SrpFrame directly.
SrpFrame Frame(int32_t code, const std::string& text) {
  SrpFrame frame{code, text};
  if (!text.empty())
    frame.m_Data.push_back('\0');
  return frame;
}

void SaveShot(QWidget* widget, const std::string& name) {
  widget->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name));
}

} // namespace

// The argument has the form file@pid with either part optional. The cases show that a .qsc file is
// opened whatever the case of its extension, that any other file gives an empty Script1 but keeps
// its pid, and that the script folder is the file's own when a script comes with "@", the
// ScriptDir setting when no script is opened, and empty without "@".
TEST_F(EditorTest, ArgumentsChooseFileProgramAndScriptFolder) {
  QSettings qel(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qel Technologies"), QStringLiteral("Qel"));
  qel.setValue(QStringLiteral("General/ScriptDir"), QStringLiteral("/s/scripts/"));
  // Puts the value into the file now; QSettings otherwise writes it at a later moment, perhaps
  // after the editor has read its settings.
  qel.sync();
  const std::string script = WriteScript("a.QSC", "Trace(1)\r\n");
  const std::string notes = WriteScript("notes.txt", "text");
  struct Case {
    std::string argument;
    long pid;
    QString title;
    QString folder;
    std::string text;
  } cases[] = {
      {"@1234", 1234, "Script1", "/s/scripts/", ""},
      {script + "@0", 0, "a.QSC", QString::fromStdString(GuiTestRoot() + "/scripts/"), "Trace(1)"},
      {script, 0, "a.QSC", "", "Trace(1)"},
      {notes + "@77", 77, "Script1", "/s/scripts/", ""},
  };
  for (const Case& c : cases) {
    // Written anew in each round, so that no round depends on what the restart at the end of the
    // previous one does to the settings.
    QSettings again(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qel Technologies"),
                    QStringLiteral("Qel"));
    again.setValue(QStringLiteral("General/ScriptDir"), QStringLiteral("/s/scripts/"));
    again.sync();
    Start(c.argument);
    EXPECT_EQ(m_App->m_ProgramPid, c.pid) << c.argument;
    ASSERT_NE(Active(), nullptr) << c.argument;
    EXPECT_EQ(Active()->Doc().GetTitle(), c.title) << c.argument;
    EXPECT_EQ(m_App->m_ScriptFolder, c.folder) << c.argument;
    // The table leaves out the line ending, which is added here: "Trace(1)" stands for
    // "Trace(1)\r\n", and an empty entry for an empty editor.
    EXPECT_EQ(Active()->Editor()->Text(), c.text.empty() ? "" : c.text + "\r\n") << c.argument;
    // No Qel listens for these numbers: the editor edits, it cannot run.
    EXPECT_FALSE(m_App->HasProgram());
    // The framework calls this pair only once around the whole test, so the loop does it by hand
    // to give the next argument a new editor.
    TearDown();
    SetUp();
  }
  // A missing .qsc file ends the start.
  qelscript::CQelScriptApp missing;
  EXPECT_FALSE(missing.InitInstance({GuiTestRoot() + "/scripts/none.qsc@5"}));
  missing.ExitInstance();
}

// Save As starts in Qel's Scripts folder, where the Scripts pane lists what
// is saved, also on a first run before Qel has written its options.
TEST_F(EditorTest, SaveAsStartsInTheScriptsFolder) {
  const QString scripts = QString::fromStdString(CCoreOptions::DefaultScriptDir());
  ASSERT_TRUE(scripts.endsWith(QLatin1Char('/')));
  QDir().mkpath(scripts);
  // The second option lacks its final slash and the expected folder has one; without it the
  // proposed name would be "/ownScript1" beside the folder instead of "/own/Script1" in it.
  struct Case {
    QString option; // Qel's "General/ScriptDir", empty for none
    QString folder;
  } cases[] = {
      {QString(), scripts},
      {QString::fromStdString(GuiTestRoot()) + QStringLiteral("/own"),
       QString::fromStdString(GuiTestRoot()) + QStringLiteral("/own/")},
  };
  for (const Case& c : cases) {
    if (!c.option.isEmpty()) {
      QSettings qel(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qel Technologies"),
                    QStringLiteral("Qel"));
      qel.setValue(QStringLiteral("General/ScriptDir"), c.option);
      qel.sync();
    }
    Start("@0");
    ASSERT_NE(Active(), nullptr);
    QString asked;
    // Records the name the editor proposes and returns an empty one, which counts as a cancelled
    // dialog. That is why DoFileSave() below returns false and no file is written.
    qelscript::CQelScriptApp::s_SaveFileName = [&](const QString& initial) {
      asked = initial;
      return QString();
    };
    Active()->Doc().OnFileSaveAs();
    EXPECT_EQ(asked, c.folder + QStringLiteral("Script1")) << c.option.toStdString();
    // Save of a script never saved asks the same.
    asked.clear();
    EXPECT_FALSE(Active()->Doc().DoFileSave());
    EXPECT_EQ(asked, c.folder + QStringLiteral("Script1")) << c.option.toStdString();
    TearDown();
    SetUp();
  }
}

TEST_F(EditorTest, AppendTextEndsEveryTextWithCrLf) {
  // A lone "\n" becomes "\r\n", an existing "\r\n" is kept, and one more "\r\n" is then added
  // whatever the text ends with. So "z\n" ends in two line ends, and empty text still gives one.
  struct Case {
    std::string text;
    std::string pane;
  } cases[] = {
      {"a\nb", "a\r\nb\r\n"}, {"x\r\ny", "x\r\ny\r\n"}, {"z\n", "z\r\n\r\n"}, {"", "\r\n"}, {"\n", "\r\n\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToOutputLines(c.text), c.pane) << c.text;

  Start("@0");
  CPadOutView* out = Active()->Output();
  out->AppendText("a\nb");
  EXPECT_EQ(out->Text(), "a\r\nb\r\n");
  out->AppendText("z\n");
  EXPECT_EQ(out->Text(), "a\r\nb\r\nz\r\n\r\n");
  out->ClearText();
  // Appending goes to the end without rewriting: 10,000 lines one by one.
  for (int i = 0; i < 10000; ++i)
    out->AppendText("line " + std::to_string(i));
  // Each of the 10,000 appended lines ends in a line break, which leaves one empty block after the
  // last. Blocks count from 0, so number 9999 is the last line with text.
  EXPECT_EQ(out->document()->blockCount(), 10001);
  EXPECT_EQ(out->document()->findBlockByNumber(9999).text(), QStringLiteral("line 9999"));
  // Typing in the output pane does nothing.
  QTest::keyClicks(out, "typed");
  QTest::keyClick(out, Qt::Key_Backspace);
  EXPECT_EQ(out->document()->blockCount(), 10001);
}

TEST_F(EditorTest, SelectLineSelectsOnlyExistingNonEmptyLines) {
  int start = 0, length = 0;
  const QString text = QStringLiteral("a\r\n\r\nccc");
  ASSERT_TRUE(FindLine(text, 3, start, length));
  EXPECT_EQ(text.mid(start, length), QStringLiteral("ccc"));
  ASSERT_TRUE(FindLine(text, 2, start, length));
  EXPECT_EQ(length, 0);
  EXPECT_FALSE(FindLine(text, 9, start, length));

  Start("@0");
  CPadView* editor = Active()->Editor();
  editor->setPlainText(QStringLiteral("a\n\nccc"));
  editor->SelectLine(3);
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("ccc"));
  editor->SelectLine(2);
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("ccc"));
  editor->SelectLine(9);
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("ccc"));
  editor->SelectLine(1);
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("a"));
}

TEST_F(EditorTest, PrintPreviewOpensAtTheCaretsPageAndLeavesTheCaretOnTheShownPage) {
  Start("@0");
  CPadView* editor = Active()->Editor();
  QStringList lines;
  // Enough lines for at least three pages, so that the second page is neither the first nor the
  // last.
  for (int i = 0; i < 400; ++i)
    lines << QStringLiteral("line %1").arg(i);
  editor->setPlainText(lines.join(QLatin1Char('\n')));

  // The preview's printer: screen resolution.
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(GuiTestOutputDir() + "/editor_pages.pdf"));
  std::vector<int> starts;
  // Fills `starts` with the text position at which each page begins. The printer must lay pages
  // out as the preview does, or these positions would not match the preview's pages.
  editor->PrintTo(&printer, QStringLiteral("header"), &starts);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_EQ(starts[0], 0);
  for (size_t p = 1; p < starts.size(); ++p)
    EXPECT_GT(starts[p], starts[p - 1]);

  QTextCursor cursor = editor->textCursor();
  // Three characters into the second page. `starts` counts from 0 and the preview widget counts
  // pages from 1, so the preview has to open at page 2.
  cursor.setPosition(starts[1] + 3);
  editor->setTextCursor(cursor);
  int openedAt = 0;
  // Set before the preview opens, since OnFilePrintPreview() returns only after the dialog has
  // closed. A failed ASSERT in the lambda leaves just the lambda, not the test.
  QTimer::singleShot(200, [&] {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(preview, nullptr);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    openedAt = pages->currentPage();
    // Turning to page 1 before closing must bring the caret back to position 0, the start of that
    // page, even though the dialog ends with reject().
    pages->setCurrentPage(1);
    preview->reject();
  });
  editor->OnFilePrintPreview();
  EXPECT_EQ(openedAt, 2);
  EXPECT_EQ(editor->textCursor().position(), 0);
}

TEST_F(EditorTest, OutputKeepsThirtyPercentOfTheHeight) {
  // The output gets 30 percent rounded down, the editor the rest, and neither goes below 10. For
  // 36 that is 10.8, so 10 and 26; for 20 the share of 6 is raised to 10; for 5 both get 10, more
  // than there is.
  struct Case {
    int height, editor, output;
  } cases[] = {{100, 70, 30}, {20, 10, 10}, {1000, 700, 300}, {36, 26, 10}, {5, 10, 10}};
  for (const Case& c : cases) {
    int editor = 0, output = 0;
    SplitHeights(c.height, editor, output);
    EXPECT_EQ(editor, c.editor) << c.height;
    EXPECT_EQ(output, c.output) << c.height;
  }
  Start("@0");
  CChildFrame* frame = Active();
  QSplitter* splitter = frame->Splitter();
  frame->resize(400, 400);
  QCoreApplication::processEvents();
  // The handle takes part of the splitter's height, so only the remainder is shared between the
  // two panes.
  const int available = splitter->height() - splitter->handleWidth();
  int editor = 0, output = 0;
  SplitHeights(available, editor, output);
  EXPECT_EQ(splitter->sizes(), (QList<int>{editor, output}));
}

TEST_F(EditorTest, FifthWindowStartsAgainAtTheCorner) {
  Start("@0");
  std::vector<QPoint> places = {Active()->pos()};
  for (int i = 0; i < 4; ++i) {
    m_App->OnFileNew();
    places.push_back(Active()->pos());
  }
  // Each new window is 16 pixels further right and down, and after four places the row begins
  // again. The title's number does not start over with it: the fifth window is Script5.
  EXPECT_EQ(places, (std::vector<QPoint>{{0, 0}, {16, 16}, {32, 32}, {48, 48}, {0, 0}}));
  EXPECT_EQ(Active()->Doc().GetTitle(), QStringLiteral("Script5"));
  SaveShot(m_App->MainFrame(), "qelscript_five_windows.png");
}

TEST_F(EditorTest, FramesFromQelFollowTheirDataRules) {
  Start("@0");
  CChildFrame* frame = Active();
  frame->Editor()->setPlainText(QStringLiteral("first line\nsecond"));
  // Before any run, output goes nowhere.
  EXPECT_TRUE(m_App->OnCopyData(Frame(SRP_OUTPUT, "early")));
  EXPECT_EQ(frame->Output()->Text(), "");

  // The run is set up by hand, since no program is connected that could have started one.
  m_App->m_RunningDoc = frame;
  m_App->m_Running = 1;
  // A refused frame returns false and has no effect. Output without data, a close that carries
  // data, and the codes 1000 and 6 are refused, so the pane stays empty and the main window stays
  // open.
  EXPECT_FALSE(m_App->OnCopyData(SrpFrame{SRP_OUTPUT, ""}));
  EXPECT_FALSE(m_App->OnCopyData(SrpFrame{SRP_CLOSE, "12345"}));
  EXPECT_FALSE(m_App->OnCopyData(Frame(1000, "text")));
  EXPECT_FALSE(m_App->OnCopyData(Frame(6, "text")));
  EXPECT_EQ(frame->Output()->Text(), "");
  EXPECT_TRUE(m_App->MainFrame()->isVisible());

  EXPECT_TRUE(m_App->OnCopyData(Frame(SRP_OUTPUT, " hello")));
  EXPECT_TRUE(m_App->OnCopyData(Frame(1001, "Compiler>>> Error in line 1")));
  EXPECT_EQ(frame->Output()->Text(), " hello\r\nCompiler>>> Error in line 1\r\n");
  EXPECT_EQ(frame->Editor()->textCursor().selectedText(), QStringLiteral("first line"));
  EXPECT_TRUE(m_App->OnCopyData(SrpFrame{SRP_RUN_DONE, ""}));
  EXPECT_EQ(m_App->m_Running, 0);
  SaveShot(m_App->MainFrame(), "qelscript_error_line.png");

  // The running script's window closes: later output is dropped.
  m_App->m_RunningDoc = frame;
  frame->close();
  QCoreApplication::processEvents();
  // Still answered with true: a well-formed frame is accepted even when no window is left to show
  // it.
  EXPECT_TRUE(m_App->OnCopyData(Frame(SRP_OUTPUT, "late")));
  EXPECT_TRUE(m_App->OnCopyData(Frame(1002, "late error")));
  EXPECT_TRUE(m_App->ScriptWindows().empty());
  // Run Active without a window waits for the next one.
  EXPECT_TRUE(m_App->OnCopyData(SrpFrame{SRP_RUN_ACTIVE, ""}));
  EXPECT_EQ(m_App->m_RunOnOpen, 1);
  // The new window takes up the waiting request, which sets m_RunOnOpen back to 0 and tries the
  // run at once.
  m_App->OnFileNew();
  EXPECT_EQ(m_App->m_RunOnOpen, 0);
  // The count covers the whole test, so it also shows that none of the frames before raised a box.
  ASSERT_EQ(m_Messages.size(), 1u); // no Qel here: the run explains itself
  // Searching backwards from position 0 can match only there, so a result of 0 means that the
  // message begins with this text.
  EXPECT_EQ(m_Messages[0].rfind("In order to run the script, please use Velmora to start QelScript:", 0), 0u);
}

TEST_F(EditorTest, FilesKeepCrLfAndLargeFilesAreRefused) {
  Start("@0");
  const std::string path = GuiTestRoot() + "/scripts/saved.qsc";
  QDir().mkpath(QString::fromStdString(GuiTestRoot() + "/scripts"));
  Active()->Editor()->setPlainText(QStringLiteral("x = 1\nTrace(x)"));
  qelscript::CQelScriptApp::s_SaveFileName = [&](const QString&) { return QString::fromStdString(path); };
  ASSERT_TRUE(Active()->Doc().DoFileSave());
  // The editor's "\n" is written as "\r\n", and no line end is added after the last line.
  EXPECT_EQ(ReadBytes(path), "x = 1\r\nTrace(x)");
  EXPECT_EQ(Active()->Doc().GetTitle(), QStringLiteral("saved.qsc"));
  EXPECT_FALSE(Active()->Doc().IsModified());

  const std::string big = WriteScript("big.qsc", std::string(2 * 1024 * 1024, 'x'));
  EXPECT_EQ(m_App->OpenDocumentFile(QString::fromStdString(big)), nullptr);
  ASSERT_FALSE(m_Messages.empty());
  EXPECT_EQ(m_Messages.back(), "The file is too large to open.");
  // 0xFFFFF is 1,048,575 bytes, one short of 1 MiB, and must still open, while the 2 MiB file
  // above must not.
  const std::string limit = WriteScript("limit.qsc", std::string(0xFFFFF, 'y'));
  EXPECT_NE(m_App->OpenDocumentFile(QString::fromStdString(limit)), nullptr);
}

TEST_F(EditorTest, RunAnnouncesSavesOrCopiesAndSendsThePath) {
  const long fakeQel = 4242;
  // Has to listen before Start(), because the editor connects and announces itself while it
  // starts.
  ListenAsQel(fakeQel);
  Start("@" + std::to_string(fakeQel));
  ASSERT_TRUE(m_App->HasProgram());
  // The number is the total since the start, not the new frames alone, so each later wait asks for
  // one more and reads the last index of m_Received.
  ASSERT_TRUE(WaitForFrames(1));
  EXPECT_EQ(m_Received[0].m_Code, SRP_EDITOR_STARTED);
  EXPECT_EQ(SrpPidFromText(m_Received[0]), ::getpid());

  // Never saved, Save setting 1: refused with the hint.
  m_App->m_SaveSetting = 1;
  Active()->Editor()->setPlainText(QStringLiteral("Trace(\"hello\")\n"));
  Active()->Doc().SetModifiedFlag(true); // as typing leaves it
  Active()->Doc().OnScriptRun();
  ASSERT_FALSE(m_Messages.empty());
  EXPECT_EQ(m_Messages.back(), "Please save the script first\nusing 'File/Save As' menu command.");
  EXPECT_EQ(m_App->m_Running, 0);

  // Save setting 0: a fresh private temp.scr, the script stays untitled and modified.
  m_App->m_SaveSetting = 0;
  Active()->Doc().OnScriptRun();
  ASSERT_TRUE(WaitForFrames(2));
  EXPECT_EQ(m_Received[1].m_Code, SRP_RUN_FILE);
  const std::string temp = SrpText(m_Received[1]);
  EXPECT_TRUE(temp.ends_with("/temp.scr")) << temp;
  EXPECT_EQ(ReadBytes(temp), "Trace(\"hello\")\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(temp.c_str(), &st), 0);
  // Only the owner may read or write the copy, since it holds the text of an unsaved script.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Active()->Doc().GetTitle(), QStringLiteral("Script1"));
  EXPECT_TRUE(Active()->Doc().IsModified());
  EXPECT_EQ(m_App->m_Running, 1);
  EXPECT_FALSE(m_App->MainFrame()->Action(CMainFrame::ID_SCRIPT_RUN)->isEnabled());
  EXPECT_TRUE(m_App->MainFrame()->Action(CMainFrame::ID_SCRIPT_STOP)->isEnabled());

  // A second Run waits for the end of the first; Stop asks Qel.
  Active()->Doc().OnScriptRun();
  Active()->Doc().OnScriptStop();
  ASSERT_TRUE(WaitForFrames(3));
  // Stop being the third frame also proves that the second Run sent nothing; a run frame would
  // have taken this place.
  EXPECT_EQ(m_Received[2].m_Code, SRP_STOP);

  // Output from Qel lands in the running script's pane.
  ASSERT_NE(m_QelChannel, nullptr);
  m_QelChannel->SendText(SRP_OUTPUT, " hello");
  m_QelChannel->SendEmpty(SRP_RUN_DONE);
  QElapsedTimer timer;
  timer.start();
  // The frames arrive through this thread's event loop, so the test has to keep it turning; the
  // time limit ends the wait if the run never finishes.
  while (m_App->m_Running && timer.elapsed() < kEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(m_App->m_Running, 0);
  EXPECT_EQ(Active()->Output()->Text(), " hello\r\n");
  SaveShot(m_App->MainFrame(), "qelscript_run_output.png");

  // Save As to a new name empties the output and sends the title only.
  const std::string path = GuiTestRoot() + "/scripts/renamed.qsc";
  QDir().mkpath(QString::fromStdString(GuiTestRoot() + "/scripts"));
  qelscript::CQelScriptApp::s_SaveFileName = [&](const QString&) { return QString::fromStdString(path); };
  Active()->Doc().OnFileSaveAs();
  ASSERT_TRUE(WaitForFrames(4));
  EXPECT_EQ(m_Received[3].m_Code, SRP_SAVED_AS);
  // Only the file name is sent here, whereas a run sends the full path.
  EXPECT_EQ(SrpText(m_Received[3]), "renamed.qsc");
  EXPECT_EQ(Active()->Output()->Text(), "");

  // A saved script with Save setting 1 is saved and sends its own path.
  m_App->m_SaveSetting = 1;
  Active()->Editor()->appendPlainText(QStringLiteral("Trace(2)"));
  Active()->Doc().OnScriptRun();
  ASSERT_TRUE(WaitForFrames(5));
  EXPECT_EQ(SrpText(m_Received[4]), path);
  // The text ended in "\n" and so had an empty last line. appendPlainText() starts a new line
  // after that one, hence the two line ends before Trace(2).
  EXPECT_EQ(ReadBytes(path), "Trace(\"hello\")\r\n\r\nTrace(2)");
  EXPECT_FALSE(Active()->Doc().IsModified());

  // Qel closes: the editor announces its end and closes.
  m_QelChannel->SendEmpty(SRP_CLOSE);
  ASSERT_TRUE(WaitForFrames(6));
  EXPECT_EQ(m_Received[5].m_Code, SRP_EDITOR_CLOSED);
  EXPECT_FALSE(m_App->MainFrame()->isVisible());
}

// The folder an editor runs its unsaved copy from ("temp.scr") is held
// while the editor lives: one a killed editor left goes with the next
// start of an editor (and of Velmora), also the kind earlier editors named
// after their process, never a running editor's.
TEST_F(EditorTest, TheRunFolderOfAKilledEditorGoesWithTheNextStart) {
  const std::string link =
      SrpLinkFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
  ASSERT_FALSE(link.empty());
  // An earlier editor's, of a process that has ended.
  const pid_t ended = ::fork();
  if (ended == 0)
    ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string earlier = link + "/editor-" + std::to_string(ended);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(earlier)));
  std::string error;
  ASSERT_TRUE(WriteFreshPrivateFile(earlier + "/temp.scr", "Trace(1)\r\n", error)) << error;
  // A killed editor's, made as a running editor makes its own.
  int made[2];
  ASSERT_EQ(::pipe(made), 0);
  const pid_t killed = ::fork();
  if (killed == 0) {
    // SIGKILL ends the child before this object's destructor can run, so the folder stays on disk
    // although its holder is gone.
    CHeldFolder folder(link, "editor-");
    std::string why;
    WriteFreshPrivateFile(folder.Path() + "/temp.scr", "Trace(2)\r\n", why);
    [[maybe_unused]] ssize_t n = ::write(made[1], "y", 1);
    ::raise(SIGKILL);
  }
  char c = 0;
  ASSERT_EQ(::read(made[0], &c, 1), 1);
  ::waitpid(killed, nullptr, 0);
  ::close(made[0]);
  ::close(made[1]);
  // A running editor's.
  CHeldFolder running(link, "editor-");
  ASSERT_TRUE(running.IsValid());
  // Counts names with a leading dot too, which QDir lists only when QDir::Hidden is given.
  const auto editorFolders = [&] {
    return QDir(QString::fromStdString(link))
        .entryList({QStringLiteral("editor-*"), QStringLiteral(".editor-*")}, QDir::Dirs | QDir::Hidden)
        .size();
  };
  // The ended, the killed and the running editor's folders. The check comes before Start() to show
  // that making the third did not already clear the other two.
  ASSERT_EQ(editorFolders(), 3);

  Start("");
  // The editor just started has run nothing and adds no folder of its own to the count.
  EXPECT_EQ(editorFolders(), 1) << "only the running editor's stays";
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(running.Path())));
}

TEST_F(EditorTest, MenusFollowTheActiveScriptWindow) {
  Start("@0");
  CMainFrame* main = m_App->MainFrame();
  EXPECT_TRUE(main->Action(CMainFrame::ID_FILE_SAVE_AS)->isVisible());
  EXPECT_TRUE(main->Action(CMainFrame::ID_SCRIPT_RUN)->isEnabled());
  // Refreshes the pane directly, so the check does not depend on when the editor would do it
  // itself.
  main->OnUpdateLinePane();
  EXPECT_EQ(main->LinePane()->text(), QStringLiteral("Line: 1"));
  SaveShot(main, "qelscript_main.png");
  Active()->close();
  QCoreApplication::processEvents();
  main->OnUpdateLinePane();
  EXPECT_EQ(main->LinePane()->text(), QStringLiteral("Line:"));
  EXPECT_FALSE(main->Action(CMainFrame::ID_FILE_SAVE_AS)->isVisible());
  EXPECT_FALSE(main->Action(CMainFrame::ID_SCRIPT_RUN)->isEnabled());
  SaveShot(main, "qelscript_no_script.png");
}

TEST_F(EditorTest, WordWrapFontAndPlacementComeFromTheSettings) {
  {
    // The block ends the object's life before Start(), and its destructor writes the values to the
    // file.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kMaker, kSettingsName);
    settings.setValue(QStringLiteral("Settings/WordWrap"), 1);
    // Left, top, right and bottom, each padded to four digits.
    settings.setValue(QStringLiteral("Window Size/Rect"), QStringLiteral("0030 0040 0530 0440"));
  }
  Start("@0");
  EXPECT_EQ(Active()->Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(Active()->Output()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  m_App->OnFileNew();
  CChildFrame* second = Active();

  // A font chosen in one pane reaches every pane and the next start.
  CPadOutView* out = second->Output();
  // Sets the values as a choice of font would. SaveFont() then stores them, and
  // ApplyFontToOtherViews() carries them from this output pane to the editors of both windows.
  CPadOutView::s_Settings.m_Font.m_Height = 17;
  CPadOutView::s_Settings.m_Font.m_FaceName = "Liberation Mono";
  out->SaveFont();
  m_App->ApplyFontToOtherViews(out);
  for (CChildFrame* frame : m_App->ScriptWindows())
    EXPECT_EQ(frame->Editor()->font().pixelSize(), 17);
  m_App->MainFrame()->close();
  m_App->ExitInstance();
  m_App.reset();
  // These settings are static and survive the editor. Cleared, they can show the chosen font again
  // only if the second start reads it from the file.
  CPadView::s_Settings = {};
  CPadOutView::s_Settings = {};
  Start("@0");
  EXPECT_EQ(Active()->Editor()->font().pixelSize(), 17);
  EXPECT_EQ(Active()->Editor()->font().family(), QStringLiteral("Liberation Mono"));
  // The placement was read at the start and written at the close (the test
  // made the window 800 by 600).
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, kMaker, kSettingsName);
  // The corner is the one read at the start, and the size is the window's own: 30 + 800 = 830 and
  // 40 + 600 = 640.
  EXPECT_EQ(settings.value(QStringLiteral("Window Size/Rect")).toString(), QStringLiteral("0030 0040 0830 0640"));
}

// Without a saved placement the editor comes up in the middle of the screen,
// larger than a small window over the corner of the analysis program's.
TEST_F(EditorTest, AFirstStartOpensCentredAndLargeEnoughOnTheScreen) {
  Start("@0");
  CMainFrame* main = m_App->MainFrame();
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed = CMainFrame::FirstPlacement();
  EXPECT_TRUE(free.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                     << placed.height();
  // At least half the free width and three fifths of its height: 960 by 600 on a free area of 1920
  // by 1000.
  EXPECT_GE(placed.width(), std::min(free.width(), free.width() / 2));
  EXPECT_GE(placed.height(), std::min(free.height(), free.height() * 3 / 5));
  // Halving odd sizes rounds, so the two centres may be a few pixels apart.
  EXPECT_LE((placed.center() - free.center()).manhattanLength(), 4);
  SaveShot(main, "qelscript_first_start.png");
}

TEST_F(EditorTest, PanesUseAFixedWidthFontAndOutputCanBeSelectedAndCopied) {
  Start("@0");
  CPadView* editor = Active()->Editor();
  CPadOutView* out = Active()->Output();
  // Without a font of the user's, both panes line text up in columns.
  for (QPlainTextEdit* pane : {static_cast<QPlainTextEdit*>(editor), static_cast<QPlainTextEdit*>(out)}) {
    const QFontMetrics metrics(pane->font());
    // Narrow and wide letters take the same room only in a fixed-width font. On failure the
    // message names the font actually in use, which may differ from the one asked for.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")))
        << QFontInfo(pane->font()).family().toStdString();
  }

  out->AppendText("first line\nsecond line");
  out->setFocus();
  EXPECT_EQ(out->focusPolicy(), Qt::StrongFocus);
  // The keyboard selects all, and Ctrl+C copies it.
  QTest::keyClick(out, Qt::Key_A, Qt::ControlModifier);
  // Qt marks line breaks in selectedText() with U+2029, while the copied text has "\n". The last
  // one comes from the line end AppendText() adds.
  EXPECT_EQ(out->textCursor().selectedText(), QStringLiteral("first line\u2029second line\u2029"));
  // Emptied first, so that the text found afterwards can only come from Ctrl+C.
  QApplication::clipboard()->clear();
  QTest::keyClick(out, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond line\n"));
  // The mouse selects a word.
  QTextCursor start(out->document());
  // Drops the selection of the whole text, so the word selected below is the double-click's doing.
  out->setTextCursor(start);
  const QRect word = out->cursorRect(start);
  // The caret's rectangle is a thin bar at the left edge of the "f", in viewport coordinates. Four
  // pixels to the right the click lands on the word itself.
  QTest::mouseDClick(out->viewport(), Qt::LeftButton, Qt::NoModifier, word.center() + QPoint(4, 0));
  EXPECT_EQ(out->textCursor().selectedText(), QStringLiteral("first"));
  // Selecting changes nothing.
  EXPECT_EQ(out->Text(), "first line\r\nsecond line\r\n");
}
