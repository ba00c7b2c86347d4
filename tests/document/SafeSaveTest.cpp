// Saving never loses the old file: a save written over the file in place (a
// folder the user may not write to) first keeps a whole copy on the disk,
// puts the old bytes back when it fails (under a file-size limit, on a full
// file system), leaves the copy when it is killed, and the next start offers
// it back; the room a save needs is counted right; a file saved by root
// keeps its owner and mode.
//
// The in-place cases need a user who may not write to the folder: as root
// they run in a child process that becomes the user "nobody".

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocTestUtil.h"
#include "document/DataFile.h"
#include "document/ReaderKind.h"
#include "document/SaveCopies.h"
#include "io/ReaderOptions.h"
#include "tests/support/InChild.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder under /tmp that every user may enter and only root may
// write to.
fs::path RootOnlyFolder(const char* tag)
{
    std::string pattern = (fs::temp_directory_path() / (std::string("qel-") + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    ::chmod(pattern.c_str(), 0755);
    return pattern;
}

int FilesIn(const fs::path& folder)
{
    int n = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        n += e.is_regular_file() ? 1 : 0;
    return n;
}

bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

class SafeSaveTest : public DocTestBase {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the cases change users and need root";
        m_Dir = RootOnlyFolder("inplace");
        m_Cache = RootOnlyFolder("cache");
        ASSERT_FALSE(m_Dir.empty());
        ASSERT_FALSE(m_Cache.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!m_Dir.empty())
            fs::remove_all(m_Dir, ec);
        if (!m_Cache.empty())
            fs::remove_all(m_Cache, ec);
        CQelSafeFileSink::s_FreeSpaceQuery = &CQelSafeFileSink::QueryFolderSpace;
    }

    // A neuron of n timestamps and "AllFile": 544 + 2 * 208 + 4n + 8 bytes.
    std::unique_ptr<CQelDoc> Recording(int n)
    {
        auto doc = EmptyDoc(40000.0);
        std::vector<int32_t> ticks(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ticks[static_cast<size_t>(i)] = 10 * i + 1;
        doc->m_EndTick = 10 * n + 2;
        doc->m_Neurons.push_back(Timestamps("sig001a", std::move(ticks), 40000.0));
        doc->m_Intervals.push_back(Intervals("AllFile", {0}, {10 * n + 1}, 40000.0));
        doc->UpdateVariableLists(SELECT_NEURONS);
        return doc;
    }

    std::string Messages() const
    {
        std::string all;
        for (const FakeAppServices::Message& m : m_App.m_Messages)
            all += m.text + "\n";
        return all;
    }

    fs::path m_Dir;
    fs::path m_Cache;
};

struct InPlaceCase {
    const char* name;
    bool cacheWritable;
    rlim_t sizeLimit;      // RLIM_INFINITY: the save can succeed
    int newTimestamps;
    const char* expected;  // in the messages; "" when the save succeeds
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class InPlaceSaveTest : public SafeSaveTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlaceSaveTest, TheOldFileSurvivesOrTheNewOneIsWhole)
{
    const InPlaceCase& c = GetParam();
    // The file of the report: 600,968 bytes, owned by the user who saves.
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(150000)->SaveToPath(path.string()), 1);
    ASSERT_EQ(fs::file_size(path), 600968u);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    if (c.cacheWritable) {
        ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    }
    const std::string before = FileBytes(path);
    m_App.m_Messages.clear();

    const std::string report = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        // The save itself sees to it that the limit ends the write, not us.
        ::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit {c.sizeLimit, c.sizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int saved = Recording(c.newTimestamps)->SaveToPath(path.string());
        return std::to_string(saved) + "\n" + Messages();
    });

    if (*c.expected == '\0') {
        EXPECT_EQ(report.substr(0, 2), "1\n") << c.name << ": " << report;
        EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(544 + 2 * 208 + 4 * c.newTimestamps + 8)) << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody) << c.name;
    } else {
        EXPECT_EQ(report.substr(0, 2), "0\n") << c.name << ": " << report;
        EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << ": " << report;
        EXPECT_TRUE(FileBytes(path) == before) << c.name << ": the old file was changed";
    }
    // Nothing is left beside the file or in the cache folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1) << c.name;
    EXPECT_EQ(FilesIn(m_Cache), 0) << c.name;
}

// Every copy is on the disk: where the disk takes none, whatever the size,
// the save is refused before the file changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceSaveTest,
    ::testing::Values(
        InPlaceCase{"copy in the cache folder, size limit", true, 700000, 200000,
                    "File too large.\n\nThe file was not changed."},
        InPlaceCase{"the copy itself over the size limit", true, 100000, 200000,
                    "no copy of its old contents can be kept"},
        InPlaceCase{"a shorter file in place", true, RLIM_INFINITY, 1000, ""},
        InPlaceCase{"a longer file in place", true, RLIM_INFINITY, 200000, ""},
        InPlaceCase{"no place for a copy", false, 100000, 200000, "no copy of its old contents can be kept"},
        InPlaceCase{"no place for a copy of a small file", false, RLIM_INFINITY, 1000,
                    "no copy of its old contents can be kept"}));

TEST_F(SafeSaveTest, ARefusalNamesTheFolders)
{
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(10)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    const std::string report = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        const int saved = Recording(20)->SaveToPath(path.string());
        return std::to_string(saved) + "\n" + Messages();
    });
    EXPECT_EQ(report.substr(0, 2), "0\n") << report;
    EXPECT_NE(report.find("the folder " + m_Dir.string()), std::string::npos) << report;
    EXPECT_NE(report.find(m_Cache.string() + "/Qel"), std::string::npos) << report;
    EXPECT_NE(report.find("The file was not changed."), std::string::npos) << report;
}

TEST_F(SafeSaveTest, ANewFileInAFolderThatTakesNoneSaysWhy)
{
    const fs::path path = m_Dir / "new.qel";
    const std::string report = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        const int saved = Recording(10)->SaveToPath(path.string());
        return std::to_string(saved) + "\n" + Messages();
    });
    EXPECT_EQ(report, "0\nUnable to open file " + path.string() + ": Permission denied.\n");
    EXPECT_FALSE(fs::exists(path));
}

// A full small file system: tmpfs mounted in a mount namespace of a child's
// own. Both roads fail part-way and leave the old file: a new file beside
// it (root) and a write in place (nobody).
TEST_F(SafeSaveTest, AFullFileSystemKeepsTheOldFile)
{
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    const std::string report = InChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", m_Dir.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            return "skip: " + std::string(std::strerror(errno));
        const fs::path path = m_Dir / "old.qel";
        std::string old(300000, '\0');
        for (size_t i = 0; i < old.size(); ++i)
            old[i] = static_cast<char>(i * 7);
        std::ofstream(path, std::ios::binary) << old;
        if (::chown(path.c_str(), kNobody, kNobody) != 0)
            return "cannot chown";
        {
            // Fill what is left.
            std::ofstream filler(m_Dir / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                filler.flush();
        }
        const std::string news(600000, 'n');
        std::string out;
        for (bool asNobody : {false, true}) {
            if (asNobody) {
                ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
                if (!BecomeNobody())
                    return "cannot become nobody";
            }
            CQelSafeFileSink sink(path.string());
            if (!sink.Open())
                return "cannot open: " + sink.Refusal();
            if (sink.WritesInPlace() != asNobody)
                out += "wrong road; ";
            try {
                sink.Write(news.data(), static_cast<int64_t>(news.size()));
                sink.Commit();
                out += "the write did not fail; ";
            } catch (const CDataFileError& e) {
                out += std::string(e.what()) + "; ";
            }
            sink.Discard();
            if (!sink.OldFileRestored())
                out += "not restored; ";
            if (FileBytes(path) != old)
                out += "the old file was changed; ";
            if (std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()) != 2)
                out += "something was left; ";
        }
        return out;
    });
    if (report.rfind("skip", 0) == 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << report << ")";
    EXPECT_EQ(report, std::string(std::strerror(ENOSPC)) + "; " + std::strerror(ENOSPC) + "; ");
}

TEST_F(SafeSaveTest, RootKeepsTheOwnerAndModeOfAnotherUsersFile)
{
    const fs::path path = m_Dir / "theirs.qel";
    ASSERT_EQ(Recording(10)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(Recording(20)->SaveToPath(path.string()), 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(544 + 2 * 208 + 4 * 20 + 8));
}

// ---------------------------------------------------------------------------
// A save killed part-way

// Ends the process at the writer's progress call number `killAt` (1: before
// any data, when nothing reached the file yet; 2: after the header and the
// first variable's data were written over the old file).
class KillingAppServices : public FakeAppServices {
public:
    explicit KillingAppServices(int killAt) : m_KillAt(killAt) {}
    void SetProgress(int position) override
    {
        if (++m_Progress == m_KillAt)
            ::raise(SIGKILL);
        FakeAppServices::SetProgress(position);
    }

private:
    int m_KillAt;
    int m_Progress = 0;
};

// Files in the cache's copy folder whose name ends so.
std::vector<fs::path> CopyFiles(const fs::path& cache, const char* suffix)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(cache / "Qel", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().string().ends_with(suffix))
            found.push_back(it->path());
    return found;
}

struct KilledSaveCase {
    const char* name;
    int killAt;
    const char* how;        // "start", "open", "script", "automated"
    int answer;             // the user's answer, when asked
    bool damaged;           // the kill came after the file was written to
    const char* fileAfter;  // "old", "damaged"
    bool copyStays;
};

void PrintTo(const KilledSaveCase& c, std::ostream* os) { *os << c.name; }

class KilledSaveTest : public SafeSaveTest, public ::testing::WithParamInterface<KilledSaveCase> {};

TEST_P(KilledSaveTest, TheCopyOnDiskIsWholeAndOfferedBack)
{
    const KilledSaveCase& c = GetParam();
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(150000)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    // As older versions made it: open to every user's eyes.
    fs::create_directory(m_Cache / "Qel");
    ASSERT_EQ(::chmod((m_Cache / "Qel").c_str(), 0755), 0);
    ASSERT_EQ(::chown((m_Cache / "Qel").c_str(), kNobody, kNobody), 0);
    const std::string before = FileBytes(path);

    const std::string killed = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        KillingAppServices app(c.killAt);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        return std::to_string(Recording(160000)->SaveToPath(path.string()));
    });
    ASSERT_EQ(killed, "killed") << c.name;

    // The file is either untouched or its whole copy, synced, is in the
    // private cache folder, with the note that names the file.
    const std::string damaged = FileBytes(path);
    EXPECT_EQ(damaged != before, c.damaged) << c.name;
    const std::vector<fs::path> copies = CopyFiles(m_Cache, ".old");
    const std::vector<fs::path> notes = CopyFiles(m_Cache, ".path");
    ASSERT_EQ(copies.size(), 1u) << c.name;
    ASSERT_EQ(notes.size(), 1u) << c.name;
    EXPECT_TRUE(FileBytes(copies[0]) == before) << c.name << ": the copy is not whole";
    // The file's path and old size, then (once the save began to write)
    // the record of all of its new contents.
    const std::string note = FileBytes(notes[0]);
    const std::string head = path.string() + std::string(1, '\0') + "600968" + std::string(1, '\0');
    EXPECT_EQ(note.substr(0, head.size()), head);
    if (note.size() > head.size()) {
        EXPECT_EQ(note.substr(head.size(), 13), "whole 640968 ") << c.name;
    }
    EXPECT_EQ(fs::status(m_Cache / "Qel").permissions() & fs::perms::all, fs::perms::owner_all) << c.name;
    EXPECT_EQ(fs::status(copies[0]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << c.name;
    EXPECT_TRUE(copies[0].filename().string().starts_with("rec.qel.")) << c.name;

    // The next start (or the next open of the file).
    const std::string next = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        m_App.m_Answer = c.answer;
        const std::string how = c.how;
        m_App.m_RunningScripts = how == "script" ? 1 : 0;
        if (how == "open") {
            auto doc = EmptyDoc(40000.0);
            doc->OnOpenDocument(path.string(), ReaderKind::None, ImportOptions());
        } else {
            OfferLeftSaveCopies(m_App, how != "automated");
        }
        std::string out = std::to_string(m_App.m_Questions.size()) + " questions\n";
        for (const std::string& q : m_App.m_Questions)
            out += q + "\n";
        return out + Messages();
    });
    if (!c.damaged) {
        // Nothing was lost: nobody is troubled, and the copy goes.
        EXPECT_EQ(next.substr(0, 12), "0 questions\n") << c.name << ": " << next;
        EXPECT_TRUE(FileBytes(path) == before) << c.name;
        EXPECT_EQ(FilesIn(m_Cache), 0) << c.name;
        return;
    }
    const std::string how = c.how;
    const bool asked = how == "start" || how == "open";
    EXPECT_EQ(next.substr(0, 12), asked ? "1 questions\n" : "0 questions\n") << c.name << ": " << next;
    // Both paths are named, in the question or in the message.
    EXPECT_NE(next.find(path.string()), std::string::npos) << c.name << ": " << next;
    EXPECT_NE(next.find(copies[0].string()), std::string::npos) << c.name << ": " << next;
    if (how == "script") {
        EXPECT_NE(next.find("because a script is running"), std::string::npos) << next;
    }
    if (how == "automated") {
        EXPECT_NE(next.find("because Velmora was started by another program"), std::string::npos) << next;
    }
    const std::string after = FileBytes(path);
    if (std::string(c.fileAfter) == "old") {
        EXPECT_TRUE(after == before) << c.name << ": the old contents did not come back";
    } else {
        EXPECT_TRUE(after == damaged) << c.name << ": the file was changed";
    }
    EXPECT_EQ(FilesIn(m_Cache), c.copyStays ? 2 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledSaveTest,
    ::testing::Values(
        KilledSaveCase{"killed before the first write: nothing to offer", 1, "start", kAnswerYes, false, "old",
                       false},
        KilledSaveCase{"killed at the first data write, put back at start", 2, "start", kAnswerYes, true, "old",
                       false},
        KilledSaveCase{"put back on opening the file", 2, "open", kAnswerYes, true, "old", false},
        KilledSaveCase{"the user deletes the copy", 2, "start", kAnswerNo, true, "damaged", false},
        KilledSaveCase{"the user keeps both", 2, "start", kAnswerCancel, true, "damaged", true},
        KilledSaveCase{"a script runs: kept and reported", 2, "script", kAnswerYes, true, "damaged", true},
        KilledSaveCase{"started by automation: kept and reported", 2, "automated", kAnswerYes, true, "damaged",
                       true}));

// Two saves of one file killed one after the other, with nothing offered
// between (Cancel, or under automation): the first copy holds the file as
// it was, the second only what the first kill left. Only the first is
// offered, and the second goes with the answer.
struct TwoKilledCase {
    const char* name;
    int answer;
    const char* fileAfter; // "old" or "damaged"
    int filesLeft;         // in the cache
};

void PrintTo(const TwoKilledCase& c, std::ostream* os) { *os << c.name; }

class TwoKilledSavesTest : public SafeSaveTest, public ::testing::WithParamInterface<TwoKilledCase> {};

TEST_P(TwoKilledSavesTest, OnlyTheCopyOfTheWholeFileIsOffered)
{
    const TwoKilledCase& c = GetParam();
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(150000)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    const std::string before = FileBytes(path);
    std::string damaged = before;
    for (int timestamps : {160000, 170000}) {
        const std::string killed = InChild([&] {
            ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
            KillingAppServices app(2);
            if (!BecomeNobody())
                return std::string("cannot become nobody");
            return std::to_string(Recording(timestamps)->SaveToPath(path.string()));
        });
        ASSERT_EQ(killed, "killed") << c.name;
        const std::string now = FileBytes(path);
        ASSERT_TRUE(now != damaged) << c.name;
        damaged = now;
    }
    ASSERT_EQ(CopyFiles(m_Cache, ".old").size(), 2u) << c.name;

    const std::string next = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        m_App.m_Answer = c.answer;
        OfferLeftSaveCopies(m_App, true);
        std::string out = std::to_string(m_App.m_Questions.size()) + " questions\n";
        for (const std::string& q : m_App.m_Questions)
            out += q + "\n";
        return out + Messages();
    });
    EXPECT_EQ(next.substr(0, 12), "1 questions\n") << c.name << ": " << next;
    if (std::string(c.fileAfter) == "old") {
        EXPECT_TRUE(FileBytes(path) == before) << c.name << ": the old contents did not come back";
    } else {
        EXPECT_TRUE(FileBytes(path) == damaged) << c.name << ": the file was changed";
    }
    EXPECT_EQ(FilesIn(m_Cache), c.filesLeft) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoKilledSavesTest,
    ::testing::Values(TwoKilledCase{"put back: the file as it was before both", kAnswerYes, "old", 0},
                      TwoKilledCase{"deleted: both copies go", kAnswerNo, "damaged", 0},
                      TwoKilledCase{"kept: both stay for next time", kAnswerCancel, "damaged", 4}));

// A save killed at each of its last steps (before the note records the new
// contents, before the last data write, before the file was cut to size,
// before the note's "saved" mark, before the copy went): where the file
// holds all of the new contents, the copy is not offered over them; where
// it lacks some (the last data write, or the cut of the old file's tail
// after them), it is.
struct CommitKillCase {
    const char* name;
    CQelSafeFileSink::CommitStep killBefore;
    int timestamps; // of the new save; the old file has 150000
    bool offered;
};

void PrintTo(const CommitKillCase& c, std::ostream* os) { *os << c.name; }

CQelSafeFileSink::CommitStep g_KillBefore = CQelSafeFileSink::CommitStep::RemoveCopy;

class CommitKillTest : public SafeSaveTest, public ::testing::WithParamInterface<CommitKillCase> {};

TEST_P(CommitKillTest, TheCopyIsOfferedOnlyWhereTheFileLacksTheNewContents)
{
    const CommitKillCase& c = GetParam();
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(150000)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    const std::string before = FileBytes(path);
    const std::string killed = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        g_KillBefore = c.killBefore;
        CQelSafeFileSink::s_BeforeCommitStep = [](CQelSafeFileSink::CommitStep step) {
            if (step == g_KillBefore)
                ::raise(SIGKILL);
        };
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        return std::to_string(Recording(c.timestamps)->SaveToPath(path.string()));
    });
    ASSERT_EQ(killed, "killed") << c.name;
    const std::string left = FileBytes(path);
    // The new contents, as a save that was not killed writes them.
    const fs::path whole = m_Dir / "whole.qel";
    ASSERT_EQ(Recording(c.timestamps)->SaveToPath(whole.string()), 1);
    const std::string complete = FileBytes(whole);
    ASSERT_EQ(complete.size(), static_cast<size_t>(544 + 2 * 208 + 4 * c.timestamps + 8));
    fs::remove(whole);
    EXPECT_EQ(left == complete, !c.offered) << c.name << ": the file left holds "
                                            << (left == complete ? "all of" : "not all of") << " the new contents";
    ASSERT_EQ(CopyFiles(m_Cache, ".old").size(), 1u) << c.name;

    const std::string next = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        m_App.m_Answer = kAnswerYes;
        OfferLeftSaveCopies(m_App, true);
        return std::to_string(m_App.m_Questions.size()) + " questions\n" + Messages();
    });
    if (c.offered) {
        EXPECT_EQ(next.substr(0, 12), "1 questions\n") << c.name << ": " << next;
        EXPECT_TRUE(FileBytes(path) == before) << c.name << ": the old contents did not come back";
    } else {
        EXPECT_EQ(next, "0 questions\n") << c.name;
        EXPECT_TRUE(FileBytes(path) == left) << c.name << ": the complete save was undone";
    }
    EXPECT_EQ(FilesIn(m_Cache), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommitKillTest,
    ::testing::Values(
        CommitKillCase{"before the record of the new contents, the new contents longer",
                       CQelSafeFileSink::CommitStep::NewContentsNote, 160000, true},
        CommitKillCase{"before the record of the new contents, the new contents shorter",
                       CQelSafeFileSink::CommitStep::NewContentsNote, 140000, true},
        CommitKillCase{"before the last data write, the new contents longer",
                       CQelSafeFileSink::CommitStep::LastWrite, 160000, true},
        CommitKillCase{"before the cut to size, the new contents longer", CQelSafeFileSink::CommitStep::Truncate,
                       160000, false},
        CommitKillCase{"before the cut to size, the old tail after the new contents",
                       CQelSafeFileSink::CommitStep::Truncate, 140000, true},
        CommitKillCase{"before the saved mark", CQelSafeFileSink::CommitStep::SavedMark, 140000, false},
        CommitKillCase{"before the copy went", CQelSafeFileSink::CommitStep::RemoveCopy, 160000, false}));

// A save that changes the file at its start (a renamed variable), in its
// middle or at its end, killed at each point of its writing: the copy is
// offered at the next open only where the file does not hold the new
// contents as the save recorded them before its first write, whatever part
// of the file the save changed; a complete save is never undone by its own
// copy, and an incomplete one gets the old contents back.
struct EditKillCase {
    const char* name;
    const char* edit;                       // "start", "middle", "end"
    int killAtProgress;                     // 0: at a step of the commit
    CQelSafeFileSink::CommitStep killBefore;
};

void PrintTo(const EditKillCase& c, std::ostream* os) { *os << c.name; }

class EditKillTest : public SafeSaveTest, public ::testing::WithParamInterface<EditKillCase> {
protected:
    // The recording with one change of the same size at its start, middle
    // or end.
    std::unique_ptr<CQelDoc> Edited(const std::string& edit)
    {
        auto doc = Recording(150000);
        if (edit == "start")
            doc->m_Neurons[0]->m_Name = "sig001b";
        else if (edit == "middle")
            doc->m_Neurons[0]->m_Timestamps[75000] += 3;
        else
            doc->m_Intervals[0]->m_Ends[0] += 1;
        return doc;
    }
};

TEST_P(EditKillTest, TheCopyIsOfferedOnlyWhereTheFileLacksTheRecordedContents)
{
    const EditKillCase& c = GetParam();
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(150000)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    const std::string before = FileBytes(path);
    const fs::path whole = m_Dir / "whole.qel";
    ASSERT_EQ(Edited(c.edit)->SaveToPath(whole.string()), 1);
    const std::string complete = FileBytes(whole);
    fs::remove(whole);
    ASSERT_EQ(complete.size(), before.size());
    ASSERT_TRUE(complete != before);

    const std::string killed = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        KillingAppServices app(c.killAtProgress);
        g_KillBefore = c.killBefore;
        if (c.killAtProgress == 0)
            CQelSafeFileSink::s_BeforeCommitStep = [](CQelSafeFileSink::CommitStep step) {
                if (step == g_KillBefore)
                    ::raise(SIGKILL);
            };
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        return std::to_string(Edited(c.edit)->SaveToPath(path.string()));
    });
    ASSERT_EQ(killed, "killed") << c.name;
    const std::string left = FileBytes(path);
    ASSERT_EQ(CopyFiles(m_Cache, ".old").size(), 1u) << c.name;

    const std::string next = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        m_App.m_Answer = kAnswerYes;
        auto doc = EmptyDoc(40000.0);
        doc->OnOpenDocument(path.string(), ReaderKind::None, ImportOptions());
        return std::to_string(m_App.m_Questions.size()) + " questions\n" + Messages();
    });
    if (left == complete || left == before) {
        // Nothing is lost: the complete save stays, an untouched file too.
        EXPECT_EQ(next.substr(0, 12), "0 questions\n") << c.name << ": " << next;
        EXPECT_TRUE(FileBytes(path) == left) << c.name << ": the file was changed";
    } else {
        EXPECT_EQ(next.substr(0, 12), "1 questions\n") << c.name << ": " << next;
        EXPECT_TRUE(FileBytes(path) == before) << c.name << ": the old contents did not come back";
    }
    EXPECT_EQ(FilesIn(m_Cache), 0) << c.name;
}

std::vector<EditKillCase> EditKillCases()
{
    using Step = CQelSafeFileSink::CommitStep;
    static const std::string names[] = {"start", "middle", "end"};
    static std::vector<std::string> labels;
    std::vector<EditKillCase> cases;
    const std::pair<const char*, Step> steps[] = {{"the record of the new contents", Step::NewContentsNote},
                                                  {"the last data write", Step::LastWrite},
                                                  {"the cut to size", Step::Truncate},
                                                  {"the saved mark", Step::SavedMark}};
    labels.reserve(3 * 6);
    for (const std::string& edit : names) {
        for (int progress = 1; progress <= 2; ++progress) {
            labels.push_back("an edit at the " + edit + ", killed at the writer's progress call " +
                             std::to_string(progress));
            cases.push_back({labels.back().c_str(), edit.c_str(), progress, Step::RemoveCopy});
        }
        for (const auto& [what, step] : steps) {
            labels.push_back("an edit at the " + edit + ", killed before " + what);
            cases.push_back({labels.back().c_str(), edit.c_str(), 0, step});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, EditKillTest, ::testing::ValuesIn(EditKillCases()));

// A copy whose save still runs is not offered: its process holds it open.
TEST_F(SafeSaveTest, ACopyInUseIsNotOffered)
{
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(10)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    const std::string report = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        if (!BecomeNobody())
            return std::string("cannot become nobody");
        CQelSafeFileSink sink(path.string());
        if (!sink.Open() || !sink.WritesInPlace())
            return std::string("not in place");
        sink.Write("garbage", 7);
        std::string out = std::to_string(FindLeftSaveCopies().size());
        sink.Discard();
        return out + " " + std::to_string(FindLeftSaveCopies().size());
    });
    EXPECT_EQ(report, "0 0");
    EXPECT_EQ(FilesIn(m_Cache), 0);
}

// A Save As into a folder that takes new files writes "<name>.<pid>-<n>.saving"
// beside the target and renames it at the end; killed part-way, it leaves
// that piece (the target stays whole). Opening a document of that folder,
// the target or another file, removes it, as the next save into the folder
// does; the piece of a save that still runs stays.
TEST_F(SafeSaveTest, OpeningADocumentRemovesWhatAKilledSaveAsLeftInItsFolder)
{
    const fs::path source = m_Dir / "rec.qel";
    const fs::path target = m_Dir / "copy.qel";
    auto pieces = [this] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            if (entry.path().extension() == ".saving")
                found.push_back(entry.path().filename().string());
        return found;
    };
    for (const fs::path& opened : {target, source}) {
        ASSERT_EQ(Recording(1000)->SaveToPath(source.string()), 1);
        ASSERT_EQ(Recording(1000)->SaveToPath(target.string()), 1);
        const std::string before = FileBytes(target);
        // A save of this process still being written keeps its piece.
        CQelSafeFileSink running((m_Dir / "other.qel").string());
        ASSERT_TRUE(running.Open());
        const std::string killed = InChild([&] {
            KillingAppServices app(2);
            return std::to_string(Recording(160000)->SaveToPath(target.string()));
        });
        ASSERT_EQ(killed, "killed");
        ASSERT_EQ(pieces().size(), 2u) << "the killed save left no piece to remove";
        EXPECT_TRUE(FileBytes(target) == before);

        auto doc = EmptyDoc(40000.0);
        EXPECT_EQ(doc->OnOpenDocument(opened.string(), ReaderKind::None, ImportOptions()), 1) << opened;
        const std::vector<std::string> left = pieces();
        ASSERT_EQ(left.size(), 1u) << opened;
        EXPECT_TRUE(left[0].starts_with("other.qel.")) << left[0];
        running.Discard();
        EXPECT_TRUE(pieces().empty());
    }
}

// ---------------------------------------------------------------------------
// The room a save needs

constexpr int64_t kMB = 1000000;

struct SpaceCase {
    const char* name;
    bool inPlace;
    int64_t freeHere;   // on the file's disk
    int64_t freeCache;  // on the cache folder's disk; -1: the same disk
    const char* refused; // "", "file" or "cache": the folder the message names
};

void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class SaveSpaceTest : public SafeSaveTest, public ::testing::WithParamInterface<SpaceCase> {};

// A 50 MB save over a 48 MB file.
TEST_P(SaveSpaceTest, CountsTheCopyAndTheGrowth)
{
    const SpaceCase& c = GetParam();
    const fs::path path = m_Dir / "big.qel";
    {
        std::ofstream out(path, std::ios::binary);
        out << "QEL1";
    }
    fs::resize_file(path, static_cast<uintmax_t>(48 * kMB));
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(m_Cache.c_str(), kNobody, kNobody), 0);
    const std::string report = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        const std::string cache = CQelSafeFileSink::CopyFolder();
        CQelSafeFileSink::s_FreeSpaceQuery = [&](const std::string& folder, CQelSafeFileSink::FolderSpace& space) {
            const bool isCache = folder == cache;
            space.m_Device = isCache && c.freeCache >= 0 ? 2 : 1;
            space.m_Available = static_cast<uint64_t>(isCache && c.freeCache >= 0 ? c.freeCache : c.freeHere);
            return true;
        };
        if (c.inPlace && !BecomeNobody())
            return std::string("cannot become nobody");
        CQelSafeFileSink sink(path.string());
        sink.SetNewSize(50 * kMB);
        const bool opened = sink.Open();
        const std::string out = (opened ? "opened" : "refused: " + sink.Refusal()) +
                                (opened && sink.WritesInPlace() != c.inPlace ? " on the wrong road" : "");
        sink.Discard();
        return out;
    });
    if (*c.refused == '\0') {
        EXPECT_EQ(report, "opened") << c.name;
    } else {
        const std::string folder = std::string(c.refused) == "file" ? m_Dir.string() : m_Cache.string() + "/Qel";
        EXPECT_EQ(report, "refused: Unable to save file: there is not enough disk space available on " + folder +
                              " drive")
            << c.name;
    }
    EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(48 * kMB)) << c.name;
    EXPECT_EQ(FilesIn(m_Cache), 0) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveSpaceTest,
    ::testing::Values(SpaceCase{"in place, 52 MB free", true, 52 * kMB, -1, ""},
                      SpaceCase{"in place, exactly the copy and the growth", true, 50 * kMB, -1, ""},
                      SpaceCase{"in place, 49 MB free", true, 49 * kMB, -1, "file"},
                      SpaceCase{"in place, the cache on another disk", true, 2 * kMB, 48 * kMB, ""},
                      SpaceCase{"in place, no room for the growth", true, 1 * kMB, 100 * kMB, "file"},
                      SpaceCase{"in place, no room for the copy", true, 100 * kMB, 47 * kMB, "cache"},
                      SpaceCase{"beside the file, 50 MB free", false, 50 * kMB, -1, ""},
                      SpaceCase{"beside the file, 49 MB free", false, 49 * kMB, -1, "file"}));

// The document's save shows the refusal and leaves the file.
TEST_F(SafeSaveTest, ASaveWithoutRoomIsRefused)
{
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(10)->SaveToPath(path.string()), 1);
    const std::string before = FileBytes(path);
    CQelSafeFileSink::s_FreeSpaceQuery = [](const std::string&, CQelSafeFileSink::FolderSpace& space) {
        space.m_Available = 1000;
        return true;
    };
    m_App.m_Messages.clear();
    EXPECT_EQ(Recording(20)->SaveToPath(path.string()), 0);
    EXPECT_EQ(Messages(),
              "Unable to save file: there is not enough disk space available on " + m_Dir.string() + " drive\n");
    EXPECT_TRUE(FileBytes(path) == before);
    // A folder that cannot be asked does not stop the save.
    CQelSafeFileSink::s_FreeSpaceQuery = [](const std::string&, CQelSafeFileSink::FolderSpace&) { return false; };
    EXPECT_EQ(Recording(20)->SaveToPath(path.string()), 1);
}

} // namespace
