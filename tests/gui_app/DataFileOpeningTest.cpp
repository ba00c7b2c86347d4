// Opening and importing data files in the application: the command line,
// File > Import Data > Plexon, the "File Type Unknown" dialog.

#include "tests/support/gui/GuiAppEnv.h"

#include "app/DataFileOpening.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/FileTypeDlg.h"
#include "dialogs/TextExpDlg.h"
#include "document/Par.h"
#include "document/DocReaders.h"
#include "document/QelDoc.h"
#include "io/import/ImportReaders.h"
#include "widgets/ChildFrame.h"
#include "platform/AppServices.h"
#include "qtplatform/MessageBox.h"
#include "qtplatform/SettingsProfile.h"
#include "tests/support/PlexonFiles.h"
#include "tests/import/VendorFiles.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Each test runs against a fresh set of folders and its own CQelApp. SetUp routes message boxes
// into m_Shown, the test writes its input with Write, Start brings the application up, and
// TearDown shuts it down. The order matters: files named on the command line must exist before
// Start, and the hook must be in place before anything can report an error. Many assertions print
// the last entry of m_Shown, so a failed open shows the application's own message in the test log.
class DataFileOpeningTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    ResetGuiTestFolders();
    m_Dir = fs::path(GuiTestRoot()) / "files";
    fs::create_directories(m_Dir);
    // The hook records the text and returns at once, so a message box does not stop the run
    // waiting for a click. It captures this, which is why TearDown clears it.
    SetMessageBoxHook([this](int, const std::string& text) {
      m_Shown.push_back(text);
      return 1;
    });
  }
  // ExitInstance must run before the object is destroyed. A test that has already shut its
  // application down leaves m_App empty or holding its second instance, and both are handled here.
  // The two hooks are cleared because their lambdas refer to this fixture or to locals of the test
  // body.
  void TearDown() override {
    if (m_App) {
      m_App->ExitInstance();
      m_App.reset();
    }
    SetImportPathAsker({});
    SetMessageBoxHook({});
  }
  // Returns void because ASSERT_TRUE leaves the function with a plain return. The arguments
  // replace the default list, so a test that passes a file has to repeat -nologo.
  void Start(std::vector<std::string> args = {"-nologo"}) {
    m_App = std::make_unique<CQelApp>();
    ASSERT_TRUE(m_App->InitInstance(args));
  }
  // Returns the full path under m_Dir, so tests can compare it with what the application reports.
  // Writing the same name again reuses the same path.
  std::string Write(const std::string& name, const CBinaryFileBuilder& bytes) {
    const std::string path = (m_Dir / name).string();
    bytes.WriteTo(path);
    return path;
  }
  // The common recording: one channel named Left with one spike each on units 1 and 2, plus one
  // event on channel 3. Loaded, it gives two neurons, which is the count the tests check for.
  static PlxTestFile Plx() {
    PlxTestFile f;
    f.dsp = {{"Left", 1, 20}};
    f.Spike(100, 1, 1, {1, 2, 3});
    f.Spike(200, 1, 2, {4, 5, 6});
    f.Event(300, 3, 0);
    return f;
  }
  // The variables of the last window's document, as the data window names them.
  QStringList ShownVariables() {
    // subWindowList returns windows in creation order by default, so back() is the newest window,
    // not necessarily the active one. With no window or no document the list stays empty, and a
    // caller's contains() check fails instead of crashing.
    auto windows = m_App->MainFrame()->MdiArea()->subWindowList();
    auto* frame = windows.empty() ? nullptr : dynamic_cast<CChildFrame*>(windows.back());
    QStringList names;
    if (!frame || !frame->Document())
      return names;
    for (CPar* var : frame->Document()->m_AllVars)
      names << QString::fromStdString(var->GetDisplayName());
    return names;
  }
  // Saving a pixmap does not create missing folders, so the output folder has to exist already.
  static void SavePng(QWidget* w, const char* name) {
    const std::string dir = QEL_TEST_OUTPUT_DIR;
    EXPECT_TRUE(w->grab().save(QString::fromStdString(dir + "/" + name)));
  }

  std::unique_ptr<CQelApp> m_App;
  std::vector<std::string> m_Shown;
  fs::path m_Dir;
};

TEST_F(DataFileOpeningTest, APlxFileOnTheCommandLineOpensAndShowsItsVariables) {
  const std::string path = Write("recording.plx", Plx().Build());
  Start({"-nologo", path});
  // Delivers the events that startup left in the queue before the windows are counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), 1) << (m_Shown.empty() ? "" : m_Shown.back());
  auto* frame = dynamic_cast<CChildFrame*>(m_App->MainFrame()->MdiArea()->subWindowList().front());
  ASSERT_NE(frame, nullptr);
  CQelDoc* doc = frame->Document();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(m_App->IsDocumentOpen(doc));
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(doc->m_Neurons.size(), 2u);
  const QStringList shown = ShownVariables();
  // The names come from the Plx() records: unit 1 of Left becomes Lefta, unit 2 becomes Leftb, and
  // event channel 3 becomes Event003. The bracket gives the count, here one timestamp each; the
  // waveform variable shows one waveform of 8 points.
  EXPECT_TRUE(shown.contains(QStringLiteral("Lefta [1]"))) << shown.join(',').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Leftb_wf [1x8]"))) << shown.join(',').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Event003 [1]"))) << shown.join(',').toStdString();
  EXPECT_EQ(m_App->m_RecentFiles.front(), path);
  SavePng(m_App->MainFrame(), "plx_opened.png");

  // Closing the window closes the document.
  m_App->MainFrame()->MdiArea()->closeAllSubWindows();
  // Deletions asked for with deleteLater are not carried out by a plain processEvents call here,
  // so they are flushed explicitly. After this, doc is used only as a pointer value to look up and
  // is not read through.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(m_App->IsDocumentOpen(doc));
}

// A recording named relative to the current folder on the command line is
// listed in Recent Files by its absolute path, and opens from there after a
// start in another folder; a link to it and other spellings are the same
// entry, and relative entries an earlier run stored are cleaned up.
TEST_F(DataFileOpeningTest, RecentFilesHoldAbsolutePathsOneEntryPerFile) {
  const std::string path = Write("explore1.plx", Plx().Build());
  // canonical() resolves links in the path as well, so the comparisons hold even when the test
  // root itself lies behind a link.
  const std::string real = fs::canonical(path).string();
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. The destructor restores it on every return
  // from the test body, including the early ones of a failed ASSERT, so later tests do not start
  // in the wrong folder.
  struct BackHome {
    fs::path folder;
    ~BackHome() { fs::current_path(folder); }
  } backHome{before};

  fs::current_path(m_Dir);
  Start({"-nologo", "explore1.plx"});
  QCoreApplication::processEvents();
  ASSERT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), 1) << (m_Shown.empty() ? "" : m_Shown.back());
  EXPECT_EQ(m_App->m_RecentFiles, (std::vector<std::string>{real}));
  // A link and a roundabout spelling of the same file add no entry.
  const fs::path link = m_Dir / "link.plx";
  // create_symlink throws if the name is already taken, so a leftover link is removed first.
  // Removing a missing file is not an error.
  fs::remove(link);
  fs::create_symlink(path, link);
  m_App->AddToRecentFileList(link.string());
  m_App->AddToRecentFileList((m_Dir / "." / "explore1.plx").string());
  EXPECT_EQ(m_App->m_RecentFiles, (std::vector<std::string>{real}));
  m_App->MainFrame()->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The first run has to end before its settings are read back below and a second instance is
  // started.
  m_App->ExitInstance();
  m_App.reset();
  {
    // The inner scope destroys this profile before the next Start reads the same settings.
    CSettingsProfile profile(GuiTestSettingsFile());
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1"), real);
    // What an earlier run left: a relative path and the link.
    profile.WriteProfileString("Recent File List", "File2", "explore1.plx");
    // Together with File1 the stored list now has three entries, which the next start must reduce
    // to one: the relative name does not exist in the new current folder, and the link leads to
    // the file already listed.
    profile.WriteProfileString("Recent File List", "File3", link.string());
    ASSERT_TRUE(profile.Sync());
  }

  // Started from another folder, the entry opens the recording.
  const fs::path elsewhere = fs::path(GuiTestRoot()) / "elsewhere";
  fs::create_directories(elsewhere);
  fs::current_path(elsewhere);
  Start();
  EXPECT_EQ(m_App->m_RecentFiles, (std::vector<std::string>{real}));
  QMenu* recent = nullptr;
  for (QMenu* menu : m_App->MainFrame()->menuBar()->findChildren<QMenu*>())
    if (menu->title() == QStringLiteral("Recent Files"))
      recent = menu;
  ASSERT_NE(recent, nullptr);
  // The menu is never popped up, so the signal is emitted by hand to run whatever prepares its
  // entries before they are counted.
  Q_EMIT recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 1);
  // Only the end of the text is compared, which leaves room for a prefix before the path.
  EXPECT_TRUE(recent->actions().front()->text().endsWith(QString::fromStdString(real)));
  recent->actions().front()->trigger();
  QCoreApplication::processEvents();
  // The streamed message is evaluated only when the check fails, that is when m_Shown has an
  // element, so front() is valid there.
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
  ASSERT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(m_App->GetActiveDoc()->m_Neurons.size(), 2u);
  SavePng(m_App->MainFrame(), "recent_file_opened_from_elsewhere.png");
}

TEST_F(DataFileOpeningTest, ImportDataPlexonReadsPlxAndDdtFiles) {
  Start();
  QMenu* import = m_App->MainFrame()->ImportMenu();
  ASSERT_NE(import, nullptr);
  QAction* plx = import->findChild<QAction*>(QStringLiteral("ImportPlexonPlx"));
  QAction* spk = import->findChild<QAction*>(QStringLiteral("ImportPlexonSpk"));
  ASSERT_TRUE(plx && spk);
  EXPECT_EQ(plx->text(), QStringLiteral("Plexon PLX File..."));
  EXPECT_EQ(spk->text(), QStringLiteral("Plexon SPK File..."));

  DdtTestFile ddt;
  ddt.samples = {1, 2, 3, 4};
  // The PLX command is given a .ddt file on purpose: the one menu command has to read both
  // formats.
  std::string next = Write("a.ddt", ddt.Build());
  std::vector<std::string> captions;
  // next is captured by reference, so assigning to it before a trigger decides which file the
  // command gets.
  SetImportPathAsker([&](const std::string& caption, const std::string&) {
    captions.push_back(caption);
    return next;
  });
  plx->trigger();
  ASSERT_NE(m_App->GetActiveDoc(), nullptr) << (m_Shown.empty() ? "" : m_Shown.back());
  EXPECT_EQ(m_App->GetActiveDoc()->m_Continuous.size(), 2u);
  // The pending type picks the reader for a file being opened. It must be back at 0 after an
  // import, or the next ordinary open would still be tied to this command's type; the check is
  // repeated below for a cancelled dialog.
  EXPECT_EQ(m_App->GetPendingImportType(), 0);

  SpkTestFile file;
  file.Ver().Int(101, {SpkTestFile::TimeWord(1), SpkTestFile::SpikeWord(4, 2)});
  next = Write("b.spk", file.bytes);
  spk->trigger();
  // The spike word for channel 4 yields Chan04 with its single timestamp.
  EXPECT_TRUE(ShownVariables().contains(QStringLiteral("Chan04 [1]")));

  // Cancelling the file dialog opens nothing.
  next.clear();
  const int windows = static_cast<int>(m_App->MainFrame()->MdiArea()->subWindowList().size());
  plx->trigger();
  EXPECT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), windows);
  EXPECT_EQ(m_App->GetPendingImportType(), 0);
}

// A text file of pairs imported, exported as Stranger and text files, and
// the Stranger file imported again.
TEST_F(DataFileOpeningTest, TextAndStrangerImportAndExport) {
  Start();
  QMenu* import = m_App->MainFrame()->ImportMenu();
  QMenu* exportMenu = m_App->MainFrame()->ExportMenu();
  ASSERT_TRUE(import && exportMenu);
  QAction* text = import->findChild<QAction*>(QStringLiteral("ImportTextFile"));
  QAction* stranger = import->findChild<QAction*>(QStringLiteral("ImportStranger"));
  QAction* asStranger = exportMenu->findChild<QAction*>(QStringLiteral("ExportStranger"));
  QAction* asText = exportMenu->findChild<QAction*>(QStringLiteral("ExportText"));
  ASSERT_TRUE(text && stranger && asStranger && asText);
  EXPECT_TRUE(import->findChild<QAction*>(QStringLiteral("ImportTextColumns")));

  {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the import reads it.
    std::ofstream((m_Dir / "pairs.txt").string()) << "sig1 0.5\nsig2 0.25\nsig1 1.0\n";
  }
  std::string next = (m_Dir / "pairs.txt").string();
  // The same asker answers both the import and the export commands, so next is an input path for
  // some triggers and an output path for others.
  SetImportPathAsker([&](const std::string&, const std::string&) { return next; });
  m_App->m_Options.m_TextImportDefType = 1;
  text->trigger();
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr) << (m_Shown.empty() ? "" : m_Shown.back());
  // sig1 appears on two of the three lines, at 0.5 and 1.0, hence a count of 2; sig2 appears once.
  EXPECT_TRUE(ShownVariables().contains(QStringLiteral("sig1 [2]")));

  next = (m_Dir / "out.str").string();
  asStranger->trigger();
  ASSERT_TRUE(fs::exists(next)) << (m_Shown.empty() ? "" : m_Shown.back());
  next = (m_Dir / "out.txt").string();
  asText->trigger();
  std::ifstream in(next);
  std::stringstream written;
  written << in.rdbuf();
  // Ten characters cover exactly the header line: two names of four, a tab and a newline.
  EXPECT_EQ(written.str().substr(0, 10), "sig1\tsig2\n");

  next = (m_Dir / "out.str").string();
  stranger->trigger();
  // The first document is still open, so a different pointer proves that the import made a new
  // document.
  ASSERT_NE(m_App->GetActiveDoc(), doc);
  EXPECT_TRUE(ShownVariables().contains(QStringLiteral("sig2 [1]")));
}

TEST_F(DataFileOpeningTest, TextExportDialog) {
  // The dialog is built directly, without the application. Box 1 follows m_Events and box 4
  // m_Continuous, while box 0 shows a default that is left untouched.
  CTextExportKinds kinds;
  kinds.m_Events = false;
  kinds.m_Continuous = true;
  CTextExpDlg dlg(kinds);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Export Data to a Text File"));
  EXPECT_TRUE(dlg.KindBox(0)->isChecked());
  EXPECT_FALSE(dlg.KindBox(1)->isChecked());
  EXPECT_TRUE(dlg.KindBox(4)->isChecked());
  EXPECT_FALSE(dlg.OkButton()->isEnabled()); // no file yet
  QTest::keyClicks(dlg.FileField(), QStringLiteral("/tmp/x.txt"));
  EXPECT_TRUE(dlg.OkButton()->isEnabled());
  // Box 2 is the intervals box: clicking it turns m_Intervals on in the result, and the events
  // choice must stay off.
  QTest::mouseClick(dlg.KindBox(2), Qt::LeftButton);
  const CTextExportKinds chosen = dlg.Kinds();
  EXPECT_TRUE(chosen.m_Intervals);
  EXPECT_FALSE(chosen.m_Events);
  EXPECT_EQ(dlg.FileName(), QStringLiteral("/tmp/x.txt"));
  dlg.show();
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  fs::create_directories(dir);
  EXPECT_TRUE(dlg.grab().save(QString::fromStdString(dir + "/text_export_dialog.png")));
}

TEST_F(DataFileOpeningTest, TheTypeDialogAsksForAnUnknownFile) {
  Start();
  const std::string path = Write("recording.xyz", Plx().Build());
  bool seen = false;
  // OpenDocumentFile blocks in the modal dialog's own event loop, so the input has to be queued
  // beforehand. The timer fires inside that loop, when the dialog is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<CFileTypeDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("File Type Unknown"));
    EXPECT_EQ(dlg->PathField()->text().toStdString(), path);
    SavePng(dlg, "file_type_dialog.png");
    // Down once: "Plexon .PLX File"; Enter accepts.
    dlg->TypeList()->setFocus();
    QTest::keyClick(dlg->TypeList(), Qt::Key_Down);
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  EXPECT_TRUE(m_App->OpenDocumentFile(path));
  // An ASSERT inside the lambda leaves only the lambda, so this flag is what shows that the dialog
  // really came up and was driven.
  EXPECT_TRUE(seen);
  ASSERT_NE(m_App->GetActiveDoc(), nullptr);
  EXPECT_EQ(m_App->GetActiveDoc()->m_Neurons.size(), 2u);

  // Esc: nothing opens, nothing is said. (Another file: the open one would
  // only come forward.)
  const size_t messages = m_Shown.size();
  QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
  EXPECT_FALSE(m_App->OpenDocumentFile(Write("other.xyz", Plx().Build())));
  EXPECT_EQ(m_Shown.size(), messages);
}

TEST_F(DataFileOpeningTest, ARefusedFileLeavesNoDocument) {
  Start();
  PlxTestFile bad = Plx();
  // A block whose type is 9, which the reader rejects, placed after three good records. The
  // failure therefore comes when part of the document has already been read, and that part must be
  // discarded.
  bad.blocks.push_back({9, 0, 400, 1, 0, 0, 0, {}});
  const std::string path = Write("bad.plx", bad.Build());
  EXPECT_FALSE(m_App->OpenDocumentFile(path));
  EXPECT_TRUE(m_App->MainFrame()->MdiArea()->subWindowList().empty());
  EXPECT_FALSE(m_App->AnyDocumentOpen());
  ASSERT_FALSE(m_Shown.empty());
  // The error names the file it was met in.
  EXPECT_EQ(m_Shown.back(), "Unable to load file 'bad.plx':\n\nUnable to import file: invalid record type 9 at file position 8600.");
  // An empty list passes too; what must not happen is that the refused file heads the list.
  EXPECT_TRUE(m_App->m_RecentFiles.empty() || m_App->m_RecentFiles.front() != path);
  EXPECT_FALSE(m_App->IsBusy());
}

// A reader's warning, after which the file loads with what was read before
// it, names the file as a line of a report does, in its own words; only a
// file that could not be loaded is said under "Unable to load file".
TEST_F(DataFileOpeningTest, AWarningNamesItsFileAndOnlyAFailureIsHeadedAsOne) {
  Start();
  // Puts one odd block after the common records and a good spike behind it, so there is a rest of
  // the file to skip. The same records precede the block in each case, which is why the expected
  // messages share the file position 8600.
  const auto plxWith = [](PlxTestFile::Block block) {
    PlxTestFile f = Plx();
    f.blocks.push_back(block);
    f.Spike(900, 1, 1, {7, 8, 9});
    return f.Build();
  };
  // A pair a line: a name of 70 characters, cut to 63.
  const std::string longName(70, 'n');
  CBinaryFileBuilder pairs;
  pairs.Bytes(longName + " 0.5\n" + longName + " 1.5\n");
  // A Discovery file whose record of an unknown type ends what is read.
  DataWaveTestFile uff;
  uff.application = "Discovery";
  uff.Describe('S', 6);
  uff.Record('S', 1, std::move(CBinaryFileBuilder().Int32(10).Int16(1)));
  // The letter Z has character code 90, the number the expected warning names. The S record before
  // it is what remains in the document.
  uff.records.UInt8('Z').UInt8(0).Zeros(10);
  m_App->m_Options.m_Import.m_DataWave.m_NoWarning = 0;
  // One row per file: whether it loads, what is said first, and whether neurons remain. For
  // rec.cut just the start is given, because the text goes on with a position. keeps defaults to
  // true and matters only for files that load; empty.plx sets it to false since it has no records.
  const struct {
    const char* name;
    CBinaryFileBuilder bytes;
    bool loads;
    std::string said; // the text, or its start when `whole` is false
    bool whole;
    bool keeps = true; // the neurons read before the text are kept
  } cases[] = {
      {"late.plx", plxWith({1, 1, 500, 1, 1, 0, 0, {}}), true,
       "late.plx: Timestamp at file position 8600 exceeds maximum timestamp supported by Velmora.\n\n"
       "Skipping the rest of the file.",
       true},
      {"negative.plx", plxWith({1, 0, -5, 1, 1, 0, 0, {}}), true,
       "negative.plx: Negative timestamp (or timestamp exceeding 32-bit number maximum)\n-5 at file position "
       "8600.\n\nSkipping the rest of the file.",
       true},
      {"long.txt", pairs, true,
       "long.txt: Variable name '" + longName + "' exceeds 63 characters. The name will be truncated to 63 characters",
       true},
      {"rec.cut", uff.Build(), true, "rec.cut: Warning: unknown UFF type 90 at position ", false},
      {"bad.plx", plxWith({9, 0, 400, 1, 0, 0, 0, {}}), false,
       "Unable to load file 'bad.plx':\n\nUnable to import file: invalid record type 9 at file position 8600.", true},
      // A note names its file in its own words.
      {"empty.plx", PlxTestFile().Build(), true, "File empty.plx holds no data: the document is empty.", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that front() below is the first message about this file.
    m_Shown.clear();
    // Documents from earlier cases stay open, so the check is on the difference: one more after a
    // load, the same number after a failure.
    const size_t before = m_App->OpenDocuments().size();
    const std::string path = Write(c.name, c.bytes);
    EXPECT_EQ(m_App->OpenDocumentFile(path), c.loads);
    EXPECT_EQ(m_App->OpenDocuments().size(), before + (c.loads ? 1 : 0));
    ASSERT_FALSE(m_Shown.empty()) << "nothing was said";
    const std::string& said = m_Shown.front();
    if (c.whole) {
      EXPECT_EQ(said, c.said);
    } else {
      EXPECT_EQ(said.substr(0, c.said.size()), c.said) << said;
    }
    if (c.loads) {
      EXPECT_EQ(said.find("Unable to load file"), std::string::npos) << said;
      CQelDoc* doc = m_App->GetActiveDoc();
      ASSERT_NE(doc, nullptr);
      // Works in both directions: a warned file must have kept some neurons, and the empty one
      // must have none.
      EXPECT_EQ(!doc->m_Neurons.empty(), c.keeps) << "the part read before the warning was not kept";
    }
  }
}

TEST_F(DataFileOpeningTest, MemoryRunningOutWhileReadingLeavesNoDocument) {
  Start();
  // The contents do not matter, because the reader registered below ignores the path it is given.
  const std::string path = Write("huge.cortex", CBinaryFileBuilder().Int32(1).Int32(2));
  // A reader that takes part of the document's memory, then meets the end of it.
  RegisterDocReader(ReaderKind::Cortex, [](CQelDoc& doc, const std::string&, const ImportOptions&) -> int {
    // The variable is added before the throw, so the open is abandoned with a partly filled
    // document rather than an untouched one.
    doc.m_Neurons.push_back(new CPar("sig001a", 1000.0, 0));
    throw std::bad_alloc();
  });
  // Directs the next open to the replaced reader.
  GetAppServices().SetPendingImportType(static_cast<int>(ReaderKind::Cortex));
  EXPECT_FALSE(m_App->OpenDocumentFile(path));
  // The reader table outlives this test, so the real readers are put back at once, before any
  // ASSERT can return early and leave the throwing one in place.
  RegisterImportReaders();
  EXPECT_TRUE(m_App->MainFrame()->MdiArea()->subWindowList().empty());
  EXPECT_FALSE(m_App->AnyDocumentOpen());
  ASSERT_FALSE(m_Shown.empty());
  // This message carries the full path, unlike the one for a refused record, which gives just the
  // file name.
  EXPECT_EQ(m_Shown.back(), "Unable to load file " + path + ":\n\nNot enough memory.");
  EXPECT_FALSE(m_App->IsBusy());
  // The application goes on: the next file opens.
  EXPECT_TRUE(m_App->OpenDocumentFile(Write("after.plx", Plx().Build())));
  EXPECT_EQ(m_App->MainFrame()->MdiArea()->subWindowList().size(), 1);
}

TEST(FileTypeDlg, ListsTheTypesAndReturnsTheChosenCode) {
  // Called for its effect, since this test has no fixture to do it; the returned path is not
  // needed.
  GuiTestRoot();
  CFileTypeDlg dlg("/data/x.bin");
  EXPECT_EQ(dlg.TypeList()->count(), kFileTypeCount);
  EXPECT_EQ(dlg.TypeList()->currentIndex(), 0);
  EXPECT_EQ(dlg.TypeList()->itemText(24), QStringLiteral("Plexon .SPK File"));
  EXPECT_TRUE(dlg.PathField()->isReadOnly());
  // The button stays disabled until a handler is set, so it cannot be clicked with nothing behind
  // it.
  EXPECT_FALSE(dlg.EditExtensionsButton()->isEnabled());
  EXPECT_EQ(dlg.EditExtensionsButton()->text(), QStringLiteral("Edit File Extensions Table..."));
  int edits = 0;
  dlg.SetEditExtensions([&edits](QWidget*) { ++edits; });
  EXPECT_TRUE(dlg.EditExtensionsButton()->isEnabled());
  dlg.show();
  QTest::mouseClick(dlg.EditExtensionsButton(), Qt::LeftButton);
  EXPECT_EQ(edits, 1);
  // The button does not close the dialog.
  EXPECT_TRUE(dlg.isVisible());
  dlg.SetFileType(25);
  QTest::keyClick(&dlg, Qt::Key_Return);
  // The dialog was opened with show(), not exec(), so its outcome is read from result().
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.GetFileType(), 25);
}

// The Import Data commands of the Alpha Omega, DataWave, Multichannel
// Systems, RC Electronics and CORTEX readers, and an NDA text file read
// through the Alpha Omega command.
TEST_F(DataFileOpeningTest, ImportDataVendorCommands) {
  Start();
  QMenu* import = m_App->MainFrame()->ImportMenu();
  ASSERT_NE(import, nullptr);
  for (const char* name : {"ImportDataWave", "ImportMcs", "ImportDatamax", "ImportCortex", "ImportAlphaOmega"})
    EXPECT_TRUE(import->findChild<QAction*>(QString::fromLatin1(name))) << name;
  {
    // The data line is read in groups of three: 6 2 250 becomes nr_6_2 with one timestamp, which
    // is the variable checked below.
    std::ofstream((m_Dir / "units.txt").string()) << "\"TIME_UNITS = 0.001\"\n5 1 100 6 2 250\n";
  }
  SetImportPathAsker([&](const std::string&, const std::string&) { return (m_Dir / "units.txt").string(); });
  import->findChild<QAction*>(QStringLiteral("ImportAlphaOmega"))->trigger();
  ASSERT_NE(m_App->GetActiveDoc(), nullptr) << (m_Shown.empty() ? "" : m_Shown.back());
  EXPECT_TRUE(ShownVariables().contains(QStringLiteral("nr_6_2 [1]")));
  EXPECT_EQ(m_App->GetPendingImportType(), 0);
}

} // namespace
