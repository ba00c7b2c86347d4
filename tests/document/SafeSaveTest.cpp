// Saving never loses the old file: a save written over the file in place (a
// folder the user may not write to) puts the old bytes back when it fails,
// under a file-size limit and on a full file system; a file saved by root
// keeps its owner and mode.
//
// The in-place cases need a user who may not write to the folder: as root
// they run in a child process that becomes the user "nobody".

#include <gtest/gtest.h>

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
#include "platform/MemoryStatus.h"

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

// Runs body in a child process and returns what it returned; "crashed"
// when the child did not end normally.
std::string InChild(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string report = body();
        [[maybe_unused]] ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::close(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? report : "crashed";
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
        CQelSafeFileSink::s_MemoryCopyLimit = m_MemoryLimit;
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
    int64_t m_MemoryLimit = CQelSafeFileSink::s_MemoryCopyLimit;
};

struct InPlaceCase {
    const char* name;
    int64_t memoryLimit;   // 0: the copy must go to the cache folder
    bool cacheWritable;
    bool memoryFallback;   // when the cache folder takes no copy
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
        CQelSafeFileSink::s_MemoryCopyLimit = c.memoryLimit;
        if (!c.memoryFallback)
            SetMemoryStatusSource([] { return MemoryStatus{}; });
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

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceSaveTest,
    ::testing::Values(
        InPlaceCase{"copy in memory, size limit", int64_t{64} << 20, false, false, 100000, 200000,
                    "File too large.\n\nThe file was not changed."},
        InPlaceCase{"copy in the cache folder, size limit", 0, true, false, 700000, 200000,
                    "File too large.\n\nThe file was not changed."},
        InPlaceCase{"the cache folder under the size limit too, copy in memory", 0, true, true, 100000, 200000,
                    "File too large.\n\nThe file was not changed."},
        InPlaceCase{"a shorter file in place", 0, true, false, RLIM_INFINITY, 1000, ""},
        InPlaceCase{"a longer file in place", int64_t{64} << 20, false, false, RLIM_INFINITY, 200000, ""},
        InPlaceCase{"no place for a copy", 0, false, false, 100000, 200000,
                    "no copy of its old contents can be kept"}));

TEST_F(SafeSaveTest, ARefusalNamesTheFolders)
{
    const fs::path path = m_Dir / "rec.qel";
    ASSERT_EQ(Recording(10)->SaveToPath(path.string()), 1);
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    const std::string report = InChild([&] {
        ::setenv("XDG_CACHE_HOME", m_Cache.c_str(), 1);
        CQelSafeFileSink::s_MemoryCopyLimit = 0;
        SetMemoryStatusSource([] { return MemoryStatus{}; });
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

} // namespace
