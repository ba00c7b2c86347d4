// The document's own-format entry points: save and open through CQelDoc,
// the save commands, and the choice of reader on open.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocTestUtil.h"
#include "document/DataFile.h"
#include "document/DocReaders.h"
#include "document/DocSaveAs.h"
#include "document/ReaderKind.h"
#include "document/SaveCopies.h"
#include "io/ReaderOptions.h"
#include "platform/MemoryStatus.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/InChild.h"

namespace {

namespace fs = std::filesystem;

// Gives a test a folder of its own, a small valid document and the text of the last message box.
// The boxes, questions and progress calls checked here are recorded by m_App of the base fixture.
// ReaderChoiceTest builds on this fixture and adds stub readers.
class DataFileDocTest : public DocTestBase {
protected:
    DataFileDocTest()
    {
        // One folder per test: ctest runs the tests side by side.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The suite name is part of the folder's name, so tests of the same name in this fixture
        // and in a derived one do not share a folder:
        // datafiledoc/DataFileDocTest.SaveAndOpenTheWorkedExample, for example.
        m_Dir = fs::path(QEL_TEST_OUTPUT_DIR) / "datafiledoc" / (std::string(info->test_suite_name()) + "." + info->name());
        // Files of an earlier run must go first: some tests count the folder's entries or expect a
        // file not to exist.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before a test opens it. Zero bytes in the string are written like the others.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    // Reads the whole file in binary. A path that cannot be opened gives an empty string, not an
    // error.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The worked example: a neuron of three timestamps and "AllFile".
    std::unique_ptr<CQelDoc> SmallDoc()
    {
        auto doc = EmptyDoc(40000.0);
        // One past the last tick of the data, as the upkeep after loading makes it.
        doc->m_EndTick = 40001;
        // The sizes are relied on elsewhere: the worked example expects 980 bytes for these
        // variables, and the test with a file size limit needs a document of more than 500 bytes.
        doc->m_Neurons.push_back(Timestamps("sig001a", {100, 200, 300}, 40000.0));
        doc->m_Intervals.push_back(Intervals("AllFile", {0}, {40000}, 40000.0));
        doc->UpdateVariableLists(SELECT_NEURONS);
        return doc;
    }

    // Messages add up over a test, so this is the latest box shown since its start, or an empty
    // string where there was none. After a call that shows nothing it still gives the box of an
    // earlier call.
    std::string LastMessage() const { return m_App.m_Messages.empty() ? "" : m_App.m_Messages.back().text; }

    fs::path m_Dir;
};

TEST_F(DataFileDocTest, SaveAndOpenTheWorkedExample)
{
    auto doc = SmallDoc();
    doc->SetModifiedFlag(true);
    // The estimate has to be exact here: the file written below is checked for the same 980 bytes.
    EXPECT_EQ(doc->EstimateFileSize(), 980.0);
    // The mixed case is deliberate input: the check of the extension must accept "Qel" as well as
    // "qel".
    const std::string path = PathOf("small.Qel");
    ASSERT_EQ(doc->SaveToPath(path), 1) << LastMessage();
    EXPECT_EQ(fs::file_size(path), 980u);
    // A save that succeeds clears the modified flag, makes the path the document's own and adds
    // one entry to the recent files. The tests of failed saves check that the flag and the path
    // stay as they were.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    ASSERT_EQ(m_Host.m_RecentFiles.size(), 1u);
    EXPECT_TRUE(m_App.HasCall("begin 0 100 Saving File...(Press ESC to Cancel)"));

    CQelDoc opened;
    // Set beforehand so that the check after the open shows that the open itself clears the flag.
    opened.SetModifiedFlag(true);
    ASSERT_EQ(opened.OnOpenDocument(path, ReaderKind::None, ImportOptions()), 1) << LastMessage();
    EXPECT_FALSE(opened.IsModified());
    // A megabyte is a million bytes here: 980 / 1,000,000 = 0.00098. Division by 1,048,576 would
    // give about 0.000935 and fail.
    EXPECT_DOUBLE_EQ(opened.m_FileSizeMB, 980e-6);
    EXPECT_EQ(opened.m_TimestampFrequency, 40000.0);
    EXPECT_EQ(opened.m_EndTick, 40001);
    ASSERT_EQ(opened.m_Neurons.size(), 1u);
    EXPECT_EQ(opened.m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{100, 200, 300}));
    ASSERT_EQ(opened.m_Intervals.size(), 1u);
    EXPECT_EQ(opened.m_Intervals[0]->m_Name, "AllFile");
    EXPECT_TRUE(m_App.HasCall("begin 0 100 Reading File..."));

    // Saving what was read gives the same bytes.
    const std::string again = PathOf("again.qel");
    ASSERT_EQ(opened.SaveToPath(again), 1);
    // Comparing bytes also covers what the checks above do not name: a field lost or changed on
    // reading would show up in the second file.
    EXPECT_EQ(Contents(again), Contents(path));
}

TEST_F(DataFileDocTest, SaveRefusesOtherExtensions)
{
    auto doc = SmallDoc();
    // Only the last extension counts: "qel" in the middle of the name does not make it a data
    // file.
    EXPECT_EQ(doc->SaveToPath(PathOf("x.qel.bak")), 0);
    EXPECT_EQ(LastMessage(), "Velmora can only save files with extension 'qel'.\n"
                             "Otherwise you will not be able to open the file in Velmora later.\n"
                             "Please use File/Save As menu command to save the file\n"
                             "and provide a file name with extension 'qel'.");
    EXPECT_FALSE(fs::exists(PathOf("x.qel.bak")));
}

TEST_F(DataFileDocTest, SaveToCurrentPathMakesAQelName)
{
    auto doc = SmallDoc();
    EXPECT_EQ(doc->SaveToCurrentPath(), 0); // no path yet
    // The document now looks as if it came from an imported file. Saving must replace the
    // extension, giving rec.qel, and not write its own format over rec.plx.
    doc->SetPathName(PathOf("rec.plx"), false);
    ASSERT_EQ(doc->SaveToCurrentPath(), 1);
    EXPECT_TRUE(fs::exists(PathOf("rec.qel")));
    EXPECT_EQ(doc->GetPathName(), PathOf("rec.qel"));
}

TEST_F(DataFileDocTest, SaveAsProposesTheTitleAndRenames)
{
    auto doc = SmallDoc();
    doc->SetTitle("recording.plx");
    SaveAsRequest seen;
    // The callback takes the place of the file dialog. It keeps the request for the checks below
    // and returns an empty name, which counts as a cancelled dialog: the result is 0 and the
    // document gets no path.
    EXPECT_EQ(SaveDocumentAs(*doc, [&seen](const SaveAsRequest& r) {
                  seen = r;
                  return std::string();
              }),
              0);
    // The proposal is the title with its extension replaced: recording.plx becomes recording.qel.
    EXPECT_EQ(seen.m_ProposedName, "recording.qel");
    EXPECT_EQ(seen.m_DefaultExtension, "qel");
    EXPECT_EQ(seen.m_Filter, "Velmora Files (*.qel)|*.qel|All Files (*.*)|*.*||");
    EXPECT_EQ(doc->GetPathName(), "");

    const std::string path = PathOf("chosen.qel");
    EXPECT_EQ(SaveDocumentAs(*doc, [&path](const SaveAsRequest&) { return path; }), 1);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), "chosen.qel");
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(DataFileDocTest, AFailedSaveLeavesTheOldFile)
{
    const std::string path = PathOf("keep.qel");
    // Known contents that no save would write, so an untouched file can be told from a rewritten
    // one.
    WriteFile("keep.qel", "the old file");
    auto doc = SmallDoc();
    doc->SetModifiedFlag(true);

    // Cancelled with Esc while writing.
    m_App.m_CancelOnPump = 1;
    EXPECT_EQ(doc->SaveToPath(path), 0);
    EXPECT_EQ(Contents(path), "the old file");
    EXPECT_NE(LastMessage().find("was not changed"), std::string::npos);
    EXPECT_TRUE(doc->IsModified());
    // The path is taken over only on success; the document still has none, so a plain save would
    // not go to the file that failed.
    EXPECT_EQ(doc->GetPathName(), "");
    // Fails only where a progress display was begun and not ended. A cancelled save must close the
    // display too.
    EXPECT_FALSE(m_App.HasCall("begin") && !m_App.HasCall("end"));

    // A variable the layout cannot hold.
    m_App.m_CancelOnPump = 0;
    // One start (0) now stands against two ends (40000 and 50000), so the save has to refuse the
    // variable by name.
    doc->m_Intervals[0]->m_Ends.push_back(50000);
    EXPECT_EQ(doc->SaveToPath(path), 0);
    EXPECT_EQ(Contents(path), "the old file");
    EXPECT_EQ(LastMessage(), "Unable to save file: variable 'AllFile' has different numbers of interval starts and ends.");
    // One entry, keep.qel itself: neither the cancelled save nor the refused one left a temporary
    // file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1);
}

// A save that fails says what failed and why, and that the old file stayed:
// over a read-only file (once "Unable to open file <path>.") and under a
// size limit on files (once the cause alone).
TEST_F(DataFileDocTest, FailedSavesSayWhyAndThatTheOldFileStayed)
{
    const std::string path = PathOf("locked.qel");
    WriteFile("locked.qel", "the old file");
    // On POSIX systems a rename over a file needs write permission on the folder only, so the
    // file's own mode has to be looked at for this save to be refused.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    auto doc = SmallDoc();
    EXPECT_EQ(doc->SaveToPath(path), 0);
    EXPECT_EQ(LastMessage(), "Unable to save file " + path + ": the file is read-only. The file was not changed.");
    EXPECT_EQ(Contents(path), "the old file");

    // Writable again, so that the next failure comes from the size limit and not from the mode.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // The limit is set in a child because an ordinary process cannot raise a lowered hard limit
    // again, and it would hold for the tests that follow. The child's messages stay in its own
    // memory, so the text comes back as the result.
    const std::string report = InChild([&] {
        // Soft and hard limit of 500 bytes: the 980 bytes of the small document pass it part-way
        // through the write.
        const struct rlimit limit {500, 500};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return SmallDoc()->SaveToPath(path) ? std::string("saved") : LastMessage();
    });
    // A write past the limit also raises SIGXFSZ, which ends a process by default. EFBIG can reach
    // the message only where that signal is ignored or handled.
    EXPECT_EQ(report, "Unable to save data file " + path + ":\n\n" + std::strerror(EFBIG) +
                          ".\n\nThe file was not changed.");
    EXPECT_EQ(Contents(path), "the old file");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1);
}

TEST_F(DataFileDocTest, DamagedFilesAreReportedWithTheirName)
{
    auto doc = SmallDoc();
    const std::string path = PathOf("whole.qel");
    ASSERT_EQ(doc->SaveToPath(path), 1);
    const std::string whole = Contents(path);
    // 978 of the 980 bytes: the start of the file is whole, so the damage is met only further on.
    WriteFile("cut.qel", whole.substr(0, whole.size() - 2));
    CQelDoc cut;
    EXPECT_EQ(cut.OnOpenDocument(PathOf("cut.qel"), ReaderKind::None, ImportOptions()), 0);
    // rfind with position 0 is a test for a prefix: the file's name and the layout of the box are
    // fixed, the cause after them is left open.
    EXPECT_EQ(LastMessage().rfind("Unable to load file " + PathOf("cut.qel") + ":\n\n", 0), 0u) << LastMessage();

    // Only the first four bytes change and the length stays the same, so the refusal can come from
    // nothing but the magic.
    WriteFile("other.qel", "QELX" + whole.substr(4));
    CQelDoc other;
    EXPECT_EQ(other.OnOpenDocument(PathOf("other.qel"), ReaderKind::None, ImportOptions()), 0);
    EXPECT_EQ(LastMessage(), PathOf("other.qel") + " is not a Velmora  data file.");

    // The right magic with nothing after it: the header cannot be read in full, which has a
    // message of its own.
    WriteFile("short.qel", "QEL1");
    CQelDoc shortFile;
    EXPECT_EQ(shortFile.OnOpenDocument(PathOf("short.qel"), ReaderKind::None, ImportOptions()), 0);
    EXPECT_EQ(LastMessage(), "Unable to read data file header.");
}

TEST_F(DataFileDocTest, FifosAreRefusedAtOnceByOpenProbeAndSave)
{
    // One name leads to the own reader and one to an import reader by extension; both must be
    // refused before any reader opens the path.
    for (const char* name : {"f.qel", "f.plx"}) {
        CFifoGuard fifo(PathOf(name));
        ASSERT_TRUE(fifo.Made());
        double sizeMB = -1.0;
        EXPECT_FALSE(ProbeDataFile(fifo.Path(), sizeMB)) << name;
        CQelDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(fifo.Path(), ReaderKind::None, ImportOptions()), 0) << name;
        EXPECT_EQ(LastMessage(), "Unable to open file " + fifo.Path() + ": it is not a regular file.");
        // An import command's reader is not reached either.
        EXPECT_EQ(doc.OnOpenDocument(fifo.Path(), ReaderKind::Plx, ImportOptions()), 0) << name;
        EXPECT_EQ(LastMessage(), "Unable to open file " + fifo.Path() + ": it is not a regular file.");
        // Opening a FIFO for reading blocks until some process opens it for writing. The guard
        // keeps such an open from hanging the test, and Fired() tells that it had to step in.
        EXPECT_FALSE(fifo.Fired()) << name << ": the open waited for a writer of the FIFO";
    }

    CFifoGuard fifo(PathOf("out.qel"));
    ASSERT_TRUE(fifo.Made());
    auto doc = SmallDoc();
    doc->SetModifiedFlag(true);
    EXPECT_EQ(doc->SaveToPath(fifo.Path()), 0);
    EXPECT_EQ(LastMessage(), "Unable to save file " + fifo.Path() + ": it is not a regular file.");
    EXPECT_FALSE(fifo.Fired()) << "the save waited for the FIFO's other end";
    // The path must still be a FIFO: a save that moved a finished file over it would have put a
    // regular file in its place.
    EXPECT_TRUE(fs::is_fifo(fifo.Path()));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), "");
    // Nothing was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1);
}

// A FIFO now stands where a killed save's file was: its copy is never put
// back over it (an open for writing would wait for a reader for ever), the
// start and the open of the path ask nothing, and the copy stays.
TEST_F(DataFileDocTest, ACopyIsNeverPutBackOverAFifo)
{
    // The cache folder is moved into the test's own folder, so the search for copies finds what is
    // laid out below and nothing from the user's real cache.
    const std::string cache = PathOf("cache");
    const char* previous = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may make the pointer from getenv invalid.
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // Puts the variable back when the test is left, also through a failed ASSERT, and removes it
    // where it was not set before. The environment belongs to the whole process.
    struct Restore {
        bool had;
        std::string value;
        ~Restore() { had ? (void)::setenv("XDG_CACHE_HOME", value.c_str(), 1) : (void)::unsetenv("XDG_CACHE_HOME"); }
    } restore{previous != nullptr, kept};

    // What a save killed part-way leaves: the copy and its note, of a process gone.
    const pid_t gone = ::fork();
    // The child leaves through _exit, without the exit handlers and buffered output it inherited.
    // The parent then waits for it: until it is reaped, its process number would still count as in
    // use, and the copy has to look like one of a process that has ended.
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    CFifoGuard fifo(PathOf("rec.qel"));
    ASSERT_TRUE(fifo.Made());
    fs::create_directories(cache + "/Qel");
    // The process number is part of the name: for process 4242 the files are rec.qel.4242-1.old
    // and rec.qel.4242-1.path.
    const std::string stem = cache + "/Qel/rec.qel." + std::to_string(gone) + "-1";
    std::ofstream(stem + ".old", std::ios::binary) << "the old file";
    // Both fields of the note end in a zero byte. It is written as a char, since a zero inside a
    // string literal would end the text there.
    std::ofstream(stem + ".path", std::ios::binary) << fifo.Path() << '\0' << "12" << '\0';

    // If a question were asked, it would be answered yes and the copy put back. The empty list of
    // questions below shows that none was.
    m_App.m_Answer = kAnswerYes;
    EXPECT_EQ(OfferLeftSaveCopies(m_App, true), 0);
    EXPECT_TRUE(m_App.m_Questions.empty());
    EXPECT_NE(LastMessage().find("because the file is no longer a regular file"), std::string::npos) << LastMessage();
    const std::vector<LeftSaveCopy> copies = FindLeftSaveCopies();
    ASSERT_EQ(copies.size(), 1u);
    std::string error;
    // Called directly, without the offer before it: putting back must check the path by itself.
    EXPECT_FALSE(PutSaveCopyBack(copies[0], error));
    EXPECT_EQ(error, "it is no longer a regular file");

    CQelDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(fifo.Path(), ReaderKind::None, ImportOptions()), 0);
    EXPECT_EQ(LastMessage(), "Unable to open file " + fifo.Path() + ": it is not a regular file.");
    EXPECT_TRUE(m_App.m_Questions.empty());
    EXPECT_FALSE(fifo.Fired()) << "putting the copy back waited for a reader of the FIFO";
    EXPECT_TRUE(fs::is_fifo(fifo.Path()));
    EXPECT_TRUE(fs::exists(stem + ".old"));
}

TEST_F(DataFileDocTest, AFileThatWillNotFitUnderTheCgroupLimitIsRefusedBeforeReading)
{
    // 2 MB of timestamps.
    auto big = SmallDoc();
    std::vector<int32_t> ticks(512 * 1024);
    for (size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = static_cast<int32_t>(i);
    big->m_Neurons[0]->m_Timestamps = ticks;
    // The ticks run from 0 to 524287, the interval ends at 524288 and the end tick is one past
    // that, 524289, by the same rule as in SmallDoc.
    big->m_EndTick = static_cast<int32_t>(ticks.size()) + 1;
    big->m_Intervals[0]->m_Ends = {static_cast<int32_t>(ticks.size())};
    const std::string path = PathOf("big.qel");
    ASSERT_EQ(big->SaveToPath(path), 1);

    // A fake memory cgroup of 64 MB with 63 MB in use.
    const fs::path root = m_Dir / "cgroup";
    fs::create_directories(root / "app.scope");
    std::ofstream(root / "app.scope" / "memory.max") << (64 << 20) << "\n";
    std::ofstream(root / "app.scope" / "memory.current") << (63 << 20) << "\n";
    // The layout of cgroup v2: a line "0::" with the group's path, and memory.max and
    // memory.current in that group's folder. 64 - 63 leaves 1 MB, less than the 2 MB of
    // timestamps.
    std::ofstream(root / "membership") << "0::/app.scope\n";
    SetCgroupPaths(root.string(), (root / "membership").string());
    // The paths are shared by the whole process, so they are set back however the test is left;
    // otherwise later tests would read their memory limit from this folder.
    struct Restore {
        ~Restore() { SetCgroupPaths("", ""); }
    } restore;
    CQelDoc refused;
    EXPECT_EQ(refused.OnOpenDocument(path, ReaderKind::None, ImportOptions()), 0);
    EXPECT_EQ(LastMessage(), "Unable to load file " + path + ":\n\nNot enough memory.");
    EXPECT_TRUE(refused.m_Neurons.empty());

    // With room under the limit it opens.
    std::ofstream(root / "app.scope" / "memory.current") << (16 << 20) << "\n";
    // 64 - 16 leaves 48 MB. Only memory.current was rewritten, so the open has to read the group's
    // files anew and not rely on the figures of the refused open.
    CQelDoc opened;
    EXPECT_EQ(opened.OnOpenDocument(path, ReaderKind::None, ImportOptions()), 1) << LastMessage();
    ASSERT_EQ(opened.m_Neurons.size(), 1u);
    EXPECT_EQ(opened.m_Neurons[0]->m_Timestamps, ticks);
}

// Records which reader the open handler chose.
class ReaderChoiceTest : public DataFileDocTest {
protected:
    // Puts a stub in place of the reader of every kind. A stub notes its number and reports
    // success without touching the document, so the tests see the choice alone and their files
    // need no valid contents.
    ReaderChoiceTest()
    {
        for (int r = 0; r < static_cast<int>(ReaderKind::Count); ++r) {
            RegisterDocReader(static_cast<ReaderKind>(r),
                              [this, r](CQelDoc&, const std::string&, const ImportOptions&) {
                                  m_Chosen = "reader " + std::to_string(r);
                                  return 1;
                              });
        }
    }
    // The stubs hold a pointer to this fixture, and the table of readers outlives it: left
    // registered, they would write into a destroyed object in a later test.
    ~ReaderChoiceTest() override
    {
        for (int r = 0; r < static_cast<int>(ReaderKind::Count); ++r)
            RegisterDocReader(static_cast<ReaderKind>(r), nullptr);
    }

    static std::string Reader(ReaderKind r) { return "reader " + std::to_string(static_cast<int>(r)); }

    // Opens a path as after an import command with the pending code, 0 for none, and returns the
    // stub that ran. An empty result means that no stub ran: either the own reader took the file
    // or the open was refused, and m_Result tells which.
    std::string Open(const std::string& path, int pending)
    {
        m_Chosen.clear();
        m_App.SetPendingImportType(pending);
        CQelDoc doc;
        // The pending type is used up by one open: the tests expect it to be 0 afterwards, also
        // where the open fails, so it cannot steer the next file.
        m_Result = doc.OnOpenDocument(path, TakePendingReader(m_App), ImportOptions());
        return m_Chosen;
    }

    std::string m_Chosen;
    int m_Result = 0;
};

TEST_F(ReaderChoiceTest, PendingImportTypes)
{
    WriteFile("x.plx", "PLEXON DATA");
    WriteFile("x.ddt", "DDT DATA");
    const std::map<int, ReaderKind> table = {
        {1, ReaderKind::StrangerFile}, {2, ReaderKind::DataWaveCut}, {3, ReaderKind::WorkBenchAct},
        {4, ReaderKind::PlexonSpk},    {5, ReaderKind::Plx},         {6, ReaderKind::PlexonClient},
        {7, ReaderKind::TimestampTextFile}, {8, ReaderKind::TextPairs}, {9, ReaderKind::Nev},
        {10, ReaderKind::Spike2},      {11, ReaderKind::Mcs},        {12, ReaderKind::DatamaxDat},
        {13, ReaderKind::TextColumns}, {14, ReaderKind::Cortex},     {15, ReaderKind::Neuralynx},
        {16, ReaderKind::InstruTech},  {17, ReaderKind::AlphaOmega}, {18, ReaderKind::Abf},
        {19, ReaderKind::NeuralynxOnline}};
    for (const auto& [pending, reader] : table) {
        // The kinds a command parks keep the codes the application stores.
        EXPECT_EQ(static_cast<int>(reader), pending);
        // The same .plx file is opened under each code: a pending import type outweighs the
        // extension.
        EXPECT_EQ(Open(PathOf("x.plx"), pending), Reader(reader)) << pending;
        EXPECT_EQ(m_App.GetPendingImportType(), 0) << pending;
        EXPECT_EQ(m_Result, 1);
    }
    // The exception to that: with the code of Plx pending, the extension ddt still leads to
    // PlexonDdt.
    EXPECT_EQ(Open(PathOf("x.ddt"), 5), Reader(ReaderKind::PlexonDdt));

    // Outside the table: the magic decides.
    auto doc = SmallDoc();
    ASSERT_EQ(doc->SaveToPath(PathOf("real.qel")), 1);
    // The extension bin says nothing about the format, so only the first bytes can lead to the own
    // reader.
    fs::copy_file(PathOf("real.qel"), PathOf("real.bin"));
    EXPECT_EQ(Open(PathOf("real.bin"), 20), ""); // the own reader, not a registered one
    EXPECT_EQ(m_Result, 1);
    // With a code outside the table the extension plx is not used either: the contents are not
    // recognised, so the type dialog's reader is chosen.
    EXPECT_EQ(Open(PathOf("x.plx"), 20), Reader(ReaderKind::WithTypeDialog));
    // Three bytes are fewer than the four of the magic, so the file is refused instead of being
    // passed to the type dialog.
    WriteFile("tiny.bin", "QEL");
    EXPECT_EQ(Open(PathOf("tiny.bin"), 20), "");
    EXPECT_EQ(m_Result, 0);
    EXPECT_EQ(LastMessage(), "Data file is too short to identify file type.\n"
                             "Try to open file using specific Import menu command");
}

TEST_F(ReaderChoiceTest, OnlineServersAndMissingFiles)
{
    EXPECT_EQ(Open("Plexon Server", 0), Reader(ReaderKind::PlexonClient));
    EXPECT_EQ(Open("Neuralynx Server", 3), Reader(ReaderKind::NeuralynxOnline));
    // The pending client type outweighs the server's name here, while type 3 in the line before
    // does not.
    EXPECT_EQ(Open("Neuralynx Server", 6), Reader(ReaderKind::PlexonClient));
    // A path ending in the name in lower case is not taken for the server; it is looked up as a
    // file and reported as missing.
    EXPECT_EQ(Open(PathOf("plexon server"), 0), "");
    EXPECT_EQ(LastMessage(), "Unable to read data from file: file '" + PathOf("plexon server") + "' does not exist.");
    // A failed open with an import type pending clears it.
    EXPECT_EQ(Open(PathOf("missing.nev"), 9), "");
    EXPECT_EQ(m_App.GetPendingImportType(), 0);
    EXPECT_EQ(Open(m_Dir.string(), 9), ""); // a folder cannot be opened as a file
    EXPECT_EQ(LastMessage(), "Unable to open file " + m_Dir.string() + ": it is not a regular file.");
    EXPECT_EQ(m_App.GetPendingImportType(), 0);
}

TEST_F(ReaderChoiceTest, ExtensionsWithoutPendingType)
{
    // For the extension dat the contents come first: a file that begins with "ABF " goes to the
    // Abf reader, others fall to the table's entry.
    WriteFile("abf.dat", "ABF ....");
    EXPECT_EQ(Open(PathOf("abf.dat"), 0), Reader(ReaderKind::Abf));
    // The codes named in these remarks are file-type codes, not values of ReaderKind: WorkBenchAct
    // is reached here by code 8, but has the value 3 as a pending type.
    WriteFile("other.dat", "XYZW....");
    EXPECT_EQ(Open(PathOf("other.dat"), 0), Reader(ReaderKind::WorkBenchAct)); // the table's DAT entry, code 8
    WriteFile("spikes.nev", "x");
    EXPECT_EQ(Open(PathOf("spikes.nev"), 0), Reader(ReaderKind::Nev)); // code 9
    WriteFile("c.7", "cortex");
    EXPECT_EQ(Open(PathOf("c.7"), 0), Reader(ReaderKind::Cortex));
    // 1904 bytes is the largest size at which a numeric extension like this one is taken for
    // DatamaxDat by size alone; one byte more leads to the type dialog.
    WriteFile("small.123", std::string(1904, 'x'));
    EXPECT_EQ(Open(PathOf("small.123"), 0), Reader(ReaderKind::DatamaxDat));
    WriteFile("big.123", std::string(1905, 'x'));
    EXPECT_EQ(Open(PathOf("big.123"), 0), Reader(ReaderKind::WithTypeDialog));
    // 2007 bytes, over the size bound, so here it is the leading "DATAMAX" that decides.
    WriteFile("max.456", "DATAMAX" + std::string(2000, 'x'));
    EXPECT_EQ(Open(PathOf("max.456"), 0), Reader(ReaderKind::DatamaxDat));
    WriteFile("what.xyz", "x");
    EXPECT_EQ(Open(PathOf("what.xyz"), 0), Reader(ReaderKind::WithTypeDialog));

    // Both cases of the own extension reach the own reader.
    auto doc = SmallDoc();
    ASSERT_EQ(doc->SaveToPath(PathOf("data.QEL")), 1);
    ASSERT_EQ(doc->SaveToPath(PathOf("data.qel")), 1);
    for (const char* name : {"data.QEL", "data.qel"}) {
        EXPECT_EQ(Open(PathOf(name), 0), "") << name;
        EXPECT_EQ(m_Result, 1) << name;
    }
}

// File > Open with no pending kind: each default extension reaches the
// reader of its file-type code (the own format reads the file itself).
TEST_F(ReaderChoiceTest, EveryDefaultExtensionOpensTheReaderOfItsCode)
{
    for (const ExtensionRow& row : kDefaultExtensions) {
        // The code of a row is an index into kFileTypes, so it must stay within that table. A row
        // added to the extensions is tested without a change here.
        const ReaderKind reader = kFileTypes[static_cast<size_t>(row.m_Code)].m_Reader;
        // The own format does not go through the registered stubs, and the four bytes written
        // below are no valid file for it.
        if (reader == ReaderKind::OwnFormat)
            continue;
        const std::string name = std::string("file.") + row.m_Extension;
        // The contents must not begin with a magic that outweighs the extension, as "ABF " does
        // for dat.
        WriteFile(name, "data");
        EXPECT_EQ(Open(PathOf(name), 0), Reader(reader)) << name;
    }
}

// A kind whose reader is not registered (no io/ reader joins this test
// program) is refused with the reason, and the document stays empty.
TEST_F(DataFileDocTest, KindWithoutARegisteredReaderIsRefused)
{
    // Cleared explicitly, since the table of readers is shared by the process and the result must
    // not depend on what ran before.
    RegisterDocReader(ReaderKind::Plx, nullptr);
    WriteFile("x.plx", "PLEXON");
    CQelDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(PathOf("x.plx"), ReaderKind::Plx, ImportOptions()), 0);
    EXPECT_EQ(LastMessage(), "Unable to read data: this file type is not supported in this version of Velmora.");
    EXPECT_TRUE(doc.m_Neurons.empty());
}

} // namespace
