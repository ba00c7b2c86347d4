// Files written by an independent writer of the layout, opened as documents
// and saved again: 8-bit texts, intervals kept as they are, long namesakes,
// blocks that overlap; and saving where no new file can be made beside the
// old one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocTestUtil.h"
#include "QelFileBytes.h"
#include "document/DataFile.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"

namespace {

namespace fs = std::filesystem;

// One variable of a hand-made file: its header fields and its data block.
struct VarSpec {
    int32_t kind;
    std::string name;
    int32_t count;
    Bytes block;
    int32_t fieldCount = 0;
    int32_t valueLength = 0;
};

Bytes Ints(std::initializer_list<int32_t> values)
{
    FileBytes f(101, 0);
    f.b.clear();
    f.Append<int32_t>(values);
    return f.b;
}

// A text field of the given width, zero-padded.
Bytes Field(const std::string& text, size_t width)
{
    Bytes b(width, 0);
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A whole file: start tick 5, end tick 90000, 40 kHz, the blocks one after
// the other in the order of the headers.
Bytes MakeFile(int32_t version, const std::string& comment, const std::vector<VarSpec>& vars)
{
    FileBytes f(version, static_cast<int32_t>(vars.size()));
    std::memset(f.b.data() + 8, 0, 256);
    f.PutText(8, comment);
    int32_t offset = f.End();
    for (size_t i = 0; i < vars.size(); ++i) {
        const VarSpec& v = vars[i];
        const int32_t headerVersion = (v.kind == QELVAR_NEURON || v.kind == QELVAR_WAVEFORM) ? 101 : 100;
        size_t h = f.Var(static_cast<int>(i), v.kind, headerVersion, v.name, offset, v.count);
        f.Put<int32_t>(h + 132, v.fieldCount);
        f.Put<int32_t>(h + 136, v.valueLength);
        offset += static_cast<int32_t>(v.block.size());
    }
    for (const VarSpec& v : vars)
        f.b.insert(f.b.end(), v.block.begin(), v.block.end());
    return f.b;
}

VarSpec EventSpec(const std::string& name, std::initializer_list<int32_t> ticks)
{
    return {QELVAR_EVENT, name, static_cast<int32_t>(ticks.size()), Ints(ticks)};
}

VarSpec NeuronSpec(const std::string& name, std::initializer_list<int32_t> ticks)
{
    return {QELVAR_NEURON, name, static_cast<int32_t>(ticks.size()), Ints(ticks)};
}

VarSpec IntervalSpec(const std::string& name, std::initializer_list<int32_t> starts, std::initializer_list<int32_t> ends)
{
    return {QELVAR_INTERVAL, name, static_cast<int32_t>(starts.size()), Concat({Ints(starts), Ints(ends)})};
}

VarSpec AllFile() { return IntervalSpec("AllFile", {5}, {89999}); }

// A marker with the timestamps 10 and 20 and two fields of two values each.
VarSpec MarkerSpec(const std::string& name, const std::string& field1, std::vector<std::string> values1,
               const std::string& field2, std::vector<std::string> values2, int32_t valueLength)
{
    Bytes block = Ints({10, 20});
    for (const auto& [field, values] : {std::pair{field1, values1}, std::pair{field2, values2}}) {
        block = Concat({block, Field(field, 64)});
        for (const std::string& value : values)
            block = Concat({block, Field(value, static_cast<size_t>(valueLength))});
    }
    VarSpec spec{QELVAR_MARKER, name, 2, block};
    spec.fieldCount = 2;
    spec.valueLength = valueLength;
    return spec;
}

std::vector<VarSpec> Namesakes(int count)
{
    std::vector<VarSpec> vars;
    for (int i = 0; i < count; ++i)
        vars.push_back({QELVAR_NEURON, std::string(63, 'L'), 1, Ints({100 + i})});
    vars.push_back(AllFile());
    return vars;
}

std::vector<std::string> AllNames(const CQelDoc& doc)
{
    std::vector<std::string> names;
    for (const CPar* var : doc.m_AllVars)
        names.push_back(var->m_Name);
    return names;
}

void ExpectUniqueStoredNames(const CQelDoc& doc)
{
    std::vector<std::string> names = AllNames(doc);
    for (const std::string& name : names)
        EXPECT_LE(name.size(), 63u) << name;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

class DataFileRoundTripTest : public DocTestBase {
protected:
    DataFileRoundTripTest()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = fs::path(QEL_TEST_OUTPUT_DIR) / "roundtrip" / info->name();
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }

    void WriteBytes(const std::string& path, const Bytes& bytes) const
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    static Bytes ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& m : m_App.m_Messages)
            texts.push_back(m.text);
        return texts;
    }

    fs::path m_Dir;
};

struct FileCase {
    const char* what;
    Bytes bytes;
    // Saving what was opened gives the bytes again.
    bool sameBytes;
    // The messages of opening and saving once.
    std::vector<std::string> messages;
    std::function<void(const CQelDoc&)> check;
};

const std::string kUtf8Notice = "These texts hold characters that have no Windows-1252 form and were saved as "
                                "UTF-8; older versions of Velmora will show other letters in them:";

TEST_F(DataFileRoundTripTest, FilesOfAnIndependentWriter)
{
    const FileCase cases[] = {
        {"Windows-1252 comment, marker field names and values",
         MakeFile(103, "caf\xE9 \x80\x9F",
                  {EventSpec("Ev", {100}), AllFile(),
                   MarkerSpec("Mk", "Pr\xE9nom", {"\xE9", "na\xEFve"}, "Note", {"\x80 5", ""}, 6)}),
         true,
         {},
         [](const CQelDoc& doc) {
             EXPECT_EQ(doc.m_Comment, "caf\xC3\xA9 \xE2\x82\xAC\xC5\xB8");
             ASSERT_EQ(doc.m_Markers.size(), 1u);
             const CPar* marker = doc.m_Markers[0];
             ASSERT_EQ(marker->m_SubValues.size(), 2u);
             EXPECT_EQ(marker->m_SubValues[0]->m_Name, "Pr\xC3\xA9nom");
             EXPECT_EQ(marker->m_SubValues[0]->m_Strings, (std::vector<std::string>{"\xC3\xA9", "na\xC3\xAFve"}));
             EXPECT_EQ(marker->m_SubValues[1]->m_Strings, (std::vector<std::string>{"\xE2\x82\xAC 5", ""}));
         }},
        {"a comment of 255 Windows-1252 letters", MakeFile(101, std::string(255, '\xE9'), {EventSpec("Ev", {100}), AllFile()}),
         true,
         {},
         [](const CQelDoc& doc) {
             std::string letters;
             for (int i = 0; i < 255; ++i)
                 letters += "\xC3\xA9";
             EXPECT_EQ(doc.m_Comment, letters);
         }},
        {"texts Windows-1252 cannot hold, stored as UTF-8",
         MakeFile(103, "\xCE\xA9",
                  {EventSpec("Ev", {100}), AllFile(),
                   MarkerSpec("Mk", "Name", {"a", "b"}, "Note", {"\xE6\x97\xA5", "x"}, 4)}),
         true,
         {kUtf8Notice + "\n    the comment\n    field 'Note' of marker 'Mk'"},
         [](const CQelDoc& doc) {
             EXPECT_EQ(doc.m_Comment, "\xCE\xA9");
             EXPECT_EQ(doc.m_Markers[0]->m_SubValues[1]->m_Strings, (std::vector<std::string>{"\xE6\x97\xA5", "x"}));
         }},
        {"overlapping, reversed and touching intervals",
         MakeFile(101, "",
                  {EventSpec("Ev", {100}), AllFile(), IntervalSpec("Overlap", {0, 5}, {10, 15}),
                   IntervalSpec("Reversed", {10, 30}, {5, 40}), IntervalSpec("Touching", {0, 10}, {10, 20})}),
         true,
         {},
         [](const CQelDoc& doc) {
             ASSERT_EQ(doc.m_Intervals.size(), 4u);
             EXPECT_EQ(doc.m_Intervals[1]->m_Ends, (std::vector<int32_t>{10, 15}));
             EXPECT_EQ(doc.m_Intervals[2]->m_Timestamps, (std::vector<int32_t>{10, 30}));
             EXPECT_EQ(doc.m_Intervals[2]->m_Ends, (std::vector<int32_t>{5, 40}));
             EXPECT_EQ(doc.m_Intervals[3]->m_Timestamps, (std::vector<int32_t>{0, 10}));
         }},
        {"two neurons of 63 letters", MakeFile(101, "", Namesakes(2)), false, {},
         [](const CQelDoc& doc) {
             EXPECT_EQ(AllNames(doc), (std::vector<std::string>{std::string(63, 'L'), std::string(61, 'L') + "_1",
                                                             "AllFile"}));
         }},
        {"thirteen neurons of 63 letters", MakeFile(101, "", Namesakes(13)), false, {},
         [](const CQelDoc& doc) {
             ASSERT_EQ(doc.m_Neurons.size(), 13u);
             ExpectUniqueStoredNames(doc);
             EXPECT_EQ(doc.m_Neurons[0]->m_Name, std::string(63, 'L'));
             EXPECT_EQ(doc.m_Neurons[1]->m_Name, std::string(61, 'L') + "_1");
             EXPECT_EQ(doc.m_Neurons[12]->m_Name, std::string(60, 'L') + "_12");
         }},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_App.m_Messages.clear();
        const std::string in = PathOf("in.qel");
        const std::string out = PathOf("out.qel");
        const std::string again = PathOf("again.qel");
        WriteBytes(in, c.bytes);
        CQelDoc doc;
        ASSERT_EQ(doc.OnOpenDocument(in, ReaderKind::None, ImportOptions()), 1) << ::testing::PrintToString(Messages());
        EXPECT_TRUE(m_Host.m_DataErrors.empty());
        c.check(doc);
        ASSERT_EQ(doc.SaveToPath(out), 1);
        EXPECT_EQ(Messages(), c.messages);
        if (c.sameBytes) {
            EXPECT_EQ(ReadBytes(out), c.bytes);
        }

        // A second cycle changes nothing: same names, same bytes.
        CQelDoc reopened;
        ASSERT_EQ(reopened.OnOpenDocument(out, ReaderKind::None, ImportOptions()), 1);
        EXPECT_EQ(AllNames(reopened), AllNames(doc));
        c.check(reopened);
        ASSERT_EQ(reopened.SaveToPath(again), 1);
        EXPECT_EQ(ReadBytes(again), ReadBytes(out));
    }
}

TEST_F(DataFileRoundTripTest, OverlappingBlocksAreRefused)
{
    // Stim's data offset points into Neuron01a's block; the file holds
    // enough bytes for both blocks, so only their places give it away.
    Bytes bytes = MakeFile(101, "", {NeuronSpec("Neuron01a", {1, 2, 3}), EventSpec("Stim", {7, 8})});
    const int32_t inside = 544 + 2 * 208 + 4;
    std::memcpy(bytes.data() + 544 + 208 + 72, &inside, 4);
    const std::string path = PathOf("overlap.qel");
    WriteBytes(path, bytes);
    CQelDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(path, ReaderKind::None, ImportOptions()), 0);
    ASSERT_FALSE(m_App.m_Messages.empty());
    EXPECT_EQ(m_App.m_Messages.back().text,
              "Unable to load file " + path + ":\n\nThe data blocks of the variables overlap.");
    EXPECT_TRUE(doc.m_Events.empty());
}

// Runs the work as a user who may not write to folders owned by others:
// as root, in a child that has given up root first.
int RunUnprivileged(const std::function<int()>& work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(DataFileRoundTripTest, SavesInPlaceInAFolderThatCannotBeWritten)
{
    // Under the temporary folder, which every user may pass through.
    const fs::path folder = fs::temp_directory_path() / ("qel-readonly-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "rec.qel").string();
    WriteBytes(path, MakeFile(101, "old", {EventSpec("Ev", {100}), AllFile()}));
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);

    auto doc = EmptyDoc(40000.0);
    doc->m_Neurons.push_back(Timestamps("n", {10, 20, 30}, 40000.0));
    doc->m_Comment = "new";
    doc->UpdateVariableLists(SELECT_NEURONS);
    // The copy of the old file goes to a cache folder of the saving user.
    const fs::path cache = fs::temp_directory_path() / ("qel-cache-" + std::to_string(::getpid()));
    fs::remove_all(cache);
    fs::create_directories(cache);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(cache.c_str(), 65534, 65534), 0);
    }
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const std::string keptCache = oldCache ? oldCache : "";
    const int saved = RunUnprivileged([&doc, &path, &cache] {
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        return doc->SaveToPath(path);
    });
    if (oldCache)
        ::setenv("XDG_CACHE_HOME", keptCache.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    ::chmod(folder.c_str(), 0755);

    EXPECT_EQ(saved, 1);
    // The copy went once the new contents were on the disk.
    EXPECT_TRUE(fs::is_empty(cache / "Qel"));
    fs::remove_all(cache);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"rec.qel"}));
    CQelDoc reopened;
    ASSERT_EQ(reopened.OnOpenDocument(path, ReaderKind::None, ImportOptions()), 1);
    EXPECT_EQ(reopened.m_Comment, "new");
    ASSERT_EQ(reopened.m_Neurons.size(), 1u);
    EXPECT_EQ(reopened.m_Neurons[0]->m_Timestamps, (std::vector<int32_t>{10, 20, 30}));
    fs::remove_all(folder);
}

TEST_F(DataFileRoundTripTest, ASaveRemovesWhatKilledSavesLeft)
{
    // A process that has ended: its new file can only be a leftover.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);

    // A save still being written in another process holds its new file's
    // lock.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        const std::string name = PathOf(FormatString("big.qel.%d-1.saving", static_cast<int>(::getpid())));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
        n = ::read(finish[0], &c, 1);
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    const std::string running = FormatString("big.qel.%d-1.saving", static_cast<int>(saver));

    const std::string path = PathOf("rec.qel");
    auto leftover = [&](const std::string& name) {
        WriteBytes(PathOf(name), Bytes{1, 2, 3});
        return name;
    };
    // Of this file or any other in the folder.
    const std::string dead = leftover(FormatString("rec.qel.%d-3.saving", static_cast<int>(child)));
    const std::string otherFile = leftover(FormatString("other.txt.%d-3.saving", static_cast<int>(child)));
    const std::string ownOld = leftover(FormatString("rec.qel.%d-99999.saving", static_cast<int>(::getpid())));
    // Process 1 runs but holds no such file.
    const std::string reused = leftover("rec.qel.1-1.saving");
    const std::string otherForm = leftover("rec.qel.notes.saving");

    auto doc = EmptyDoc(40000.0);
    doc->m_Neurons.push_back(Timestamps("n", {10}, 40000.0));
    doc->UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc->SaveToPath(path), 1);

    for (const std::string& gone : {dead, otherFile, ownOld, reused})
        EXPECT_FALSE(fs::exists(PathOf(gone))) << gone;
    for (const std::string& kept : {running, otherForm})
        EXPECT_TRUE(fs::exists(PathOf(kept))) << kept;
    EXPECT_TRUE(fs::exists(path));

    [[maybe_unused]] ssize_t n = ::write(finish[1], &answer, 1);
    ::waitpid(saver, nullptr, 0);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]})
        ::close(fd);
}

// A process that has ended, for names that hold a process id no process has.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return child;
}

// A process that holds the lock of the file at path until it is told to
// go (a byte on `go`); it says "y" on `ready` once it holds it.
struct LockHolder {
    explicit LockHolder(const std::string& path)
    {
        if (::pipe(m_Ready) != 0 || ::pipe(m_Go) != 0)
            return;
        m_Pid = ::fork();
        if (m_Pid == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = ::write(m_Ready[1], &c, 1);
            n = ::read(m_Go[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        m_Holds = m_Pid > 0 && ::read(m_Ready[0], &c, 1) == 1 && c == 'y';
    }
    ~LockHolder()
    {
        char c = 'g';
        [[maybe_unused]] ssize_t n = ::write(m_Go[1], &c, 1);
        if (m_Pid > 0)
            ::waitpid(m_Pid, nullptr, 0);
        for (int fd : {m_Ready[0], m_Ready[1], m_Go[0], m_Go[1]})
            ::close(fd);
    }
    pid_t m_Pid = -1;
    bool m_Holds = false;
    int m_Ready[2] = {-1, -1};
    int m_Go[2] = {-1, -1};
};

// A Save As of a program in another process-id namespace (a container, a
// sandbox; a machine that shares the folder) names its new file with a
// process id that means nothing here: one that has ended, another process,
// or this very one. Opening a document in the folder keeps every new file
// whose lock a save holds (another process, or another open file of this
// one) and removes those whose lock no one holds, as it did before.
TEST_F(DataFileRoundTripTest, AnOpenKeepsTheNewFilesWhoseLockASaveHolds)
{
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const int self = static_cast<int>(::getpid());
    const std::string path = PathOf("rec.qel");
    auto doc = EmptyDoc(40000.0);
    doc->m_Neurons.push_back(Timestamps("n", {10}, 40000.0));
    doc->UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc->SaveToPath(path), 1);

    auto piece = [&](const std::string& name) {
        WriteBytes(PathOf(name), Bytes{1, 2, 3});
        return name;
    };
    const std::string heldElsewhere = piece(FormatString("copy.qel.%d-1.saving", static_cast<int>(ended)));
    const std::string heldHere = piece(FormatString("rec.qel.%d-77.saving", self));
    const std::string heldOfOne = piece("other.qel.1-5.saving");
    const std::string unheld[] = {piece(FormatString("copy.qel.%d-2.saving", static_cast<int>(ended))),
                                piece(FormatString("rec.qel.%d-78.saving", self)), piece("other.qel.1-6.saving")};
    const LockHolder holder(PathOf(heldElsewhere));
    ASSERT_TRUE(holder.m_Holds);
    std::vector<int> held;
    for (const std::string& name : {heldHere, heldOfOne}) {
        held.push_back(::open(PathOf(name).c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_EQ(::flock(held.back(), LOCK_EX | LOCK_NB), 0) << name;
    }

    auto opened = EmptyDoc(40000.0);
    ASSERT_EQ(opened->OnOpenDocument(path, ReaderKind::None, ImportOptions()), 1);
    for (const std::string& kept : {heldElsewhere, heldHere, heldOfOne})
        EXPECT_TRUE(fs::exists(PathOf(kept))) << kept << " was removed while its save held it";
    for (const std::string& gone : unheld)
        EXPECT_FALSE(fs::exists(PathOf(gone))) << gone << " was left although no save held it";
    for (int fd : held)
        ::close(fd);
}

// The same with real namespaces where this system lets a test make them: a
// save runs as process 1 of a namespace of its own, and the document in its
// folder is opened meanwhile; the save then ends as it would have.
TEST_F(DataFileRoundTripTest, ASaveAsInAnotherProcessIdNamespaceOutlivesAnOpen)
{
    const std::string path = PathOf("rec.qel");
    const std::string target = PathOf("copy.qel");
    auto doc = EmptyDoc(40000.0);
    doc->m_Neurons.push_back(Timestamps("n", {10, 20}, 40000.0));
    doc->UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc->SaveToPath(path), 1);
    const Bytes bytes = ReadBytes(path);

    int ready[2];
    int go[2];
    int result[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto say = [&](const std::string& text) {
            [[maybe_unused]] ssize_t n = ::write(ready[1], text.data(), text.size());
            ::close(ready[1]);
        };
        if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
            say("no namespace");
            ::_exit(0);
        }
        const pid_t saver = ::fork();
        if (saver == 0) {
            // Process 1 of the new namespace.
            CQelSafeFileSink sink(target);
            if (!sink.Open()) {
                say("not opened");
                ::_exit(0);
            }
            sink.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
            say(std::to_string(::getpid()));
            char c = 0;
            [[maybe_unused]] ssize_t n = ::read(go[0], &c, 1);
            std::string report = "saved";
            try {
                sink.Commit();
            } catch (const std::exception& e) {
                report = e.what();
            }
            n = ::write(result[1], report.data(), report.size());
            ::_exit(0);
        }
        ::waitpid(saver, nullptr, 0);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(result[1]);
    char said[64] = {};
    const ssize_t n = ::read(ready[0], said, sizeof said - 1);
    const std::string first(said, n > 0 ? static_cast<size_t>(n) : 0);
    if (first == "no namespace") {
        ::waitpid(child, nullptr, 0);
        GTEST_SKIP() << "no process-id namespace can be made here";
    }
    EXPECT_EQ(first, "1") << "the save did not start as process 1 of its namespace";

    auto opened = EmptyDoc(40000.0);
    EXPECT_EQ(opened->OnOpenDocument(path, ReaderKind::None, ImportOptions()), 1);
    char c = 'g';
    [[maybe_unused]] ssize_t w = ::write(go[1], &c, 1);
    std::string report;
    char buffer[512];
    for (ssize_t k; (k = ::read(result[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(k));
    ::waitpid(child, nullptr, 0);
    for (int fd : {ready[0], go[0], go[1], result[0]})
        ::close(fd);
    EXPECT_EQ(report, "saved");
    EXPECT_EQ(ReadBytes(target), bytes);
}

// Both savers hold the lock of their new file from the moment they make it
// until it takes the file's place.
TEST_F(DataFileRoundTripTest, ASaveHoldsTheLockOfItsNewFileWhileItWrites)
{
    auto newFiles = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            if (entry.path().extension() == ".saving")
                found.push_back(entry.path().string());
        return found;
    };
    auto heldByAnother = [](const std::string& file) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            ::close(fd);
        return held;
    };
    {
        CSafeFile file(PathOf("notes.txt"));
        ASSERT_TRUE(file.Open()) << file.Error();
        ASSERT_TRUE(file.Write("abc", 3));
        const auto found = newFiles();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(heldByAnother(found[0])) << "the template or text save holds no lock on " << found[0];
        RemoveStaleSaveFiles(m_Dir.string());
        EXPECT_TRUE(fs::exists(found[0]));
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    {
        CQelSafeFileSink sink(PathOf("rec.qel"));
        ASSERT_TRUE(sink.Open());
        sink.Write("abc", 3);
        const auto found = newFiles();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(heldByAnother(found[0])) << "the data file's save holds no lock on " << found[0];
        RemoveStaleSaveFiles(m_Dir.string());
        EXPECT_TRUE(fs::exists(found[0]));
        sink.Commit();
    }
    EXPECT_TRUE(newFiles().empty());
}

// An in-place save keeps a copy of the old bytes and a note in the cache
// folder while it writes; killed, it leaves them, and they are offered back.
// A save of another process-id namespace names them with a process id
// that means nothing here: a copy whose lock its save holds (and a note
// held until the copy is) is neither offered nor removed.
TEST_F(DataFileRoundTripTest, ACopyOfARunningInPlaceSaveIsNotOfferedWhateverItsName)
{
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const std::string cache = PathOf("cache");
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string copies = CQelSafeFileSink::CopyFolder();
    fs::create_directories(copies);
    const std::string target = PathOf("rec.qel");
    WriteBytes(target, Bytes{'n', 'e', 'w'});
    const std::string stem = copies + FormatString("/rec.qel.%d-", static_cast<int>(ended));
    auto note = [&](const std::string& path) {
        std::string text = target;
        text.push_back('\0');
        text += "3";
        text.push_back('\0');
        std::ofstream(path, std::ios::binary) << text;
    };
    note(stem + "1.path");
    WriteBytes(stem + "1.old", Bytes{'o', 'l', 'd'});
    note(stem + "2.path"); // its copy not made yet

    {
        const LockHolder copy(stem + "1.old");
        const LockHolder lone(stem + "2.path");
        ASSERT_TRUE(copy.m_Holds && lone.m_Holds);
        EXPECT_TRUE(FindLeftSaveCopies(target).empty()) << "the copy of a running save was offered";
        EXPECT_TRUE(fs::exists(stem + "2.path")) << "the note of a running save was removed";
    }
    const std::vector<LeftSaveCopy> left = FindLeftSaveCopies(target);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].m_CopyPath, stem + "1.old");
    EXPECT_FALSE(fs::exists(stem + "2.path")) << "the note of an ended save without its copy stayed";
    if (before)
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
