// The program's own folders are made for the user alone: missing folders
// come 0700, a private folder that let others in is narrowed, and a link or
// a file in its place is refused. A folder held for a while in a shared
// place says so from its first moment to its last, so whatever a kill leaves
// of it the next start removes.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"
#include "tests/support/InChild.h"

namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qel-private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Umask = ::umask(022); // what most users have: folders would come 0755
    }
    void TearDown() override
    {
        ::umask(m_Umask);
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    static unsigned Mode(const fs::path& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000;
    }

    fs::path m_Root;
    mode_t m_Umask = 022;
};

TEST_F(PrivateFolderTest, MissingFoldersComePrivate)
{
    for (bool narrow : {false, true}) {
        const fs::path base = m_Root / (narrow ? "p" : "f");
        const fs::path folder = base / ".cache" / "Qel";
        std::string error;
        EXPECT_TRUE(narrow ? MakePrivateFolder(folder.string() + "/", &error) : MakeFolderPath(folder.string(), &error))
            << error;
        EXPECT_EQ(Mode(base), 0700u);
        EXPECT_EQ(Mode(base / ".cache"), 0700u);
        EXPECT_EQ(Mode(folder), 0700u);
        // Again: nothing changes, nothing fails.
        EXPECT_TRUE(narrow ? MakePrivateFolder(folder.string()) : MakeFolderPath(folder.string()));
        EXPECT_EQ(Mode(folder), 0700u);
    }
}

TEST_F(PrivateFolderTest, AnOpenFolderOfOurOwnIsNarrowedAChosenOneIsNot)
{
    const fs::path ours = m_Root / "Qel";
    const fs::path chosen = m_Root / "Shared Templates";
    for (const fs::path& folder : {ours, chosen}) {
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
    }
    EXPECT_TRUE(MakePrivateFolder(ours.string()));
    EXPECT_EQ(Mode(ours), 0700u);
    EXPECT_TRUE(MakeFolderPath(chosen.string()));
    EXPECT_EQ(Mode(chosen), 0755u);
}

TEST_F(PrivateFolderTest, ALinkOrAFileIsRefused)
{
    const fs::path elsewhere = m_Root / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);
    fs::create_directory_symlink(elsewhere, m_Root / "link");
    std::ofstream(m_Root / "file") << "x";
    std::string error;
    EXPECT_FALSE(MakePrivateFolder((m_Root / "link").string(), &error));
    EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
    EXPECT_EQ(Mode(elsewhere), 0755u);
    EXPECT_FALSE(MakePrivateFolder((m_Root / "file").string(), &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(MakeFolderPath((m_Root / "file" / "below").string(), &error));
    EXPECT_FALSE(MakeFolderPath("", &error));
}

// What lies in a folder, by name.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Seen from the shared folder, a held folder never shows under its own name
// unmarked: it comes there by a rename once marked, and leaves by a rename
// before its mark goes; what it holds (however deep) goes with it.
TEST_F(PrivateFolderTest, AHeldFolderIsNeverUnderItsNameWithoutItsMark)
{
    const fs::path base = m_Root / "shared";
    fs::create_directory(base);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, base.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
    std::string path;
    {
        CHeldFolder folder(base.string(), "run-");
        ASSERT_TRUE(folder.IsValid()) << folder.Error();
        path = folder.Path();
        EXPECT_EQ(fs::path(path).parent_path(), base);
        EXPECT_TRUE(fs::exists(path + "/.held"));
        // A chain deeper than one removal goes down at once.
        fs::path deep = path;
        for (int level = 0; level < 40; ++level)
            deep /= "d";
        fs::create_directories(deep);
        std::ofstream(deep / "f") << "x";
    }
    EXPECT_TRUE(Names(base).empty()) << "left: " << Names(base).front();
    const std::string name = fs::path(path).filename().string();
    std::vector<std::string> seen;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name) == name)
                seen.push_back((event->mask & IN_CREATE) ? "created" : (event->mask & IN_DELETE) ? "deleted"
                                                         : (event->mask & IN_MOVED_TO)          ? "came"
                                                                                                : "left");
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(seen, (std::vector<std::string>{"came", "left"}));
}

// A kill at any step of making or removing a held folder, or while it
// lives, leaves what the next start removes; a live one's stays, and so
// does a folder of the user's named alike.
TEST_F(PrivateFolderTest, WhatAKillAtAnyStepLeavesTheNextStartRemoves)
{
    const fs::path base = m_Root / "shared";
    fs::create_directory(base);
    fs::create_directory(base / "run-mine00");
    std::ofstream(base / "run-mine00" / "notes.txt") << "mine";
    for (const char* step : {"made", "marked", "living", "going"}) {
        SCOPED_TRACE(step);
        static std::string s_Step;
        s_Step = step;
        const std::string report = InChild([&] {
            CHeldFolder::s_Step = [](const char* at) {
                if (s_Step == at)
                    ::raise(SIGKILL);
            };
            {
                CHeldFolder folder(base.string(), "run-");
                fs::create_directories(folder.Path() + "/sub");
                std::ofstream(folder.Path() + "/sub/1.tmp") << "snapshot";
                if (s_Step == "living")
                    ::raise(SIGKILL);
            }
            return std::string("ended");
        });
        EXPECT_EQ(report, "killed");
        EXPECT_EQ(Names(base).size(), 2u) << "the killed one's folder and the user's";
        CHeldFolder live(base.string(), "run-");
        EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 1);
        EXPECT_EQ(Names(base).size(), 2u) << "the live one's folder and the user's";
        EXPECT_TRUE(fs::exists(live.Path() + "/.held"));
    }
    EXPECT_TRUE(fs::exists(base / "run-mine00" / "notes.txt"));
}

// The machine's part of a held folder's name is safe in a file name
// (ASCII letters, digits, '.' and '_'; no leading dot; no '-', which ends
// it; 1 to 40 characters), names two machines apart wherever their host
// names differ (also past 40 characters, in a letter outside ASCII or in a
// character that has to go), and a machine without a name of its own by
// its id. It stays the same from version to version: another would leave
// the folders of runs killed before to no one.
TEST(FolderHostName, IsSafeInANameAndTellsMachinesApart)
{
    const std::string id1 = "0123456789abcdef0123456789abcdef";
    const std::string id2 = "fedcba9876543210fedcba9876543210";
    const std::string longName(64, 'n');
    struct Row {
        std::string host;
        std::string id;
        std::string expected; // empty: only safe
    } rows[] = {
        {"lab-pc-1", "", "lab_pc_1"},
        {"node1.lab.example.org", id1, "node1.lab.example.org"},
        {"a/b", "", "a_b_0468cf61"},
        {"localhost", id1, "localhost_46bb3b03eb5c"},
        {"localhost", "", "localhost"},
        {"", "", "unnamed"},
        {"", id2, ""},
        {"(none)", id2, ""},
        {"localhost.localdomain", id2, ""},
        {".hidden", "", ""},
        {"../..", "", ""},
        {"a_b", "", ""},
        {"a b\n", "", ""},
        {"\xd0\xbb\xd0\xb0\xd0\xb1-1", "", ""},
        {longName, "", ""},
        {longName + ".example.org", "", ""},
        {"-", "", ""},
    };
    std::vector<std::string> parts;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host + " / " + row.id);
        const std::string part = FolderHostName(row.host, row.id);
        if (!row.expected.empty()) {
            EXPECT_EQ(part, row.expected);
        }
        EXPECT_EQ(FolderHostName(row.host, row.id), part);
        EXPECT_FALSE(part.empty());
        EXPECT_LE(part.size(), 40u);
        EXPECT_NE(part.front(), '.');
        for (const char c : part)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                        || c == '_')
                << part;
        parts.push_back(part);
    }
    // Every row above is another machine.
    std::sort(parts.begin(), parts.end());
    const auto shared = std::adjacent_find(parts.begin(), parts.end());
    EXPECT_EQ(shared, parts.end()) << "two machines share " << (shared == parts.end() ? std::string() : *shared);
    EXPECT_NE(FolderHostName(longName + "1", ""), FolderHostName(longName + "2", ""));
    EXPECT_NE(FolderHostName("a-b", ""), FolderHostName("a_b", ""));
    EXPECT_NE(FolderHostName("\xd0\xbb\xd0\xb0\xd0\xb1", ""), FolderHostName("\xd0\xba\xd0\xb0\xd0\xb1", ""));
    EXPECT_NE(FolderHostName("localhost", id1), FolderHostName("localhost", id2));
    EXPECT_NE(FolderHostName("", id1), FolderHostName("", id2));
    // An id that is not one, or that a named machine does not need, changes nothing.
    EXPECT_EQ(FolderHostName("localhost", "not an id"), "localhost");
    EXPECT_EQ(FolderHostName("vm", id1), FolderHostName("vm", id2));
    EXPECT_EQ(ThisFolderHostName(), ThisFolderHostName());
}

// Runs body in a child that has a host name of its own, `host`: in a
// name space of its own for it (as root; else as the same user in a user
// name space of its own). "no host name of its own" where none may be had.
std::string OnHost(const std::string& host, const std::function<std::string()>& body)
{
    return InChild([&] {
        const std::string none = "no host name of its own";
        if (::unshare(CLONE_NEWUTS) != 0) {
            const std::string uid = std::to_string(::geteuid());
            const std::string gid = std::to_string(::getegid());
            if (::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
                return none;
            std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
        }
        if (::sethostname(host.data(), host.size()) != 0)
            return none;
        return body();
    });
}

// A held folder's name without the six characters that make it unique, and
// without the dot of its passing name.
std::string Stem(std::string name)
{
    if (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    return name.substr(0, name.size() - 6);
}

// A home shared by two machines whose locks stay on each machine (NFS
// mounted nolock or local_lock): the lock of a run on the other machine is
// not seen here, whether that run lives or not. A start removes what runs
// of its own machine left, at any step, and never a folder of another
// machine's run, at any step; that machine's own next start removes those.
TEST_F(PrivateFolderTest, AStartRemovesOnlyWhatRunsOfItsOwnMachineLeft)
{
    const fs::path base = m_Root / "shared";
    fs::create_directory(base);
    std::vector<std::string> steps = {"made", "marked", "living", "going"};
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        static std::string s_Step;
        s_Step = step;
        const std::string report = OnHost("lab-b", [&] {
            CHeldFolder::s_Step = [](const char* at) {
                if (s_Step == at)
                    ::raise(SIGKILL);
            };
            {
                CHeldFolder folder(base.string(), "run-");
                std::ofstream(folder.Path() + "/1_1_1.tmp") << "snapshot";
                if (s_Step == "living")
                    ::raise(SIGKILL);
            }
            return std::string("ended");
        });
        if (report == "no host name of its own")
            GTEST_SKIP() << report;
        ASSERT_EQ(report, "killed");
    }
    const std::vector<std::string> others = Names(base);
    ASSERT_EQ(others.size(), steps.size());
    // Killed here while it lived.
    ASSERT_EQ(InChild([&] {
        CHeldFolder folder(base.string(), "run-");
        std::ofstream(folder.Path() + "/1_1_1.tmp") << "snapshot";
        ::raise(SIGKILL);
        return std::string("ended");
    }),
              "killed");
    std::string here;
    for (const std::string& name : Names(base))
        if (std::find(others.begin(), others.end(), name) == others.end())
            here = name;
    ASSERT_FALSE(here.empty());
    // The two machines' folders are named apart; one machine names its own
    // alike at every step.
    for (const std::string& other : others)
        EXPECT_EQ(Stem(other), Stem(others.front())) << other;
    EXPECT_NE(Stem(here), Stem(others.front()));
    EXPECT_EQ(Stem(others.front()), "run-" + FolderHostName("lab-b", "") + "-");
    EXPECT_EQ(Stem(here), "run-" + ThisFolderHostName() + "-");

    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 1);
    std::vector<std::string> left = Names(base);
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept = others;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept) << "a folder of the other machine went";
    EXPECT_EQ(OnHost("lab-b", [&] { return std::to_string(RemoveAbandonedFolders(base.string(), "run-")); }),
              std::to_string(steps.size()));
    EXPECT_TRUE(Names(base).empty());
}

// Prefixes that begin alike ("qel-", "qel-settings-") share a folder: a
// machine whose name is another's with the longer prefix's rest before it
// does not take that machine's folders of the longer prefix for its own of
// the shorter.
TEST_F(PrivateFolderTest, AMachineNamedAlikeDoesNotTakeAnotherPrefixsFolders)
{
    const fs::path base = m_Root / "tmp";
    fs::create_directory(base);
    const std::string killed = OnHost("lab", [&] {
        CHeldFolder folder(base.string(), "qel-settings-");
        ::raise(SIGKILL);
        return std::string("ended");
    });
    if (killed == "no host name of its own")
        GTEST_SKIP() << killed;
    ASSERT_EQ(killed, "killed");
    const auto sweep = [&](const char* host, const char* prefix) {
        return OnHost(host, [&] { return std::to_string(RemoveAbandonedFolders(base.string(), prefix)); });
    };
    EXPECT_EQ(sweep("settings-lab", "qel-"), "0");
    EXPECT_EQ(Names(base).size(), 1u);
    EXPECT_EQ(sweep("lab", "qel-settings-"), "1");
    EXPECT_TRUE(Names(base).empty());
}

// Earlier versions named their folders without the machine
// ("run-XXXXXX"): such a folder may be one of a run on another machine
// that shares the folder, whose lock is not seen here. It goes, when its
// lock can be taken, only from a folder kept in memory, which no other
// machine reaches; elsewhere it stays.
TEST_F(PrivateFolderTest, AFolderNamedWithoutItsMachineGoesOnlyFromAFolderInMemory)
{
    const fs::path memory = fs::path("/dev/shm") / ("qel-former-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(memory, ec);
    if (ec || !IsFolderInMemory(memory.string()))
        GTEST_SKIP() << "no folder in memory on this system";
    for (const fs::path& base : {m_Root / "disk", memory}) {
        SCOPED_TRACE(base.string());
        fs::create_directories(base);
        // Left under its own name, marked; under its passing name; and a
        // folder of the user's named alike.
        for (const char* name : {"run-Ab12Cd", ".run-Xy34Zw", "run-mine00"}) {
            fs::create_directory(base / name);
            ::chmod((base / name).c_str(), 0700);
            std::ofstream(base / name / "1_1_1.tmp") << "snapshot";
        }
        std::ofstream(base / "run-Ab12Cd" / ".held");
        const bool inMemory = base == memory;
        EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), inMemory ? 2 : 0);
        EXPECT_EQ(fs::exists(base / "run-Ab12Cd" / "1_1_1.tmp"), !inMemory);
        EXPECT_EQ(fs::exists(base / ".run-Xy34Zw" / "1_1_1.tmp"), !inMemory);
        EXPECT_TRUE(fs::exists(base / "run-mine00" / "1_1_1.tmp"));
    }
    fs::remove_all(memory, ec);
}

// The run's pages and undo snapshots go to a disk: to its temporary folder
// where that is on one; where it is kept in memory, to a held folder of the
// run in the user's cache folder (private, and removed with the run, or by
// the next start after a kill); only where no disk folder can be had, to
// the temporary folder all the same, which says so.
TEST_F(PrivateFolderTest, ARunKeepsItsPagesOnADiskWhereItsTemporaryFolderIsInMemory)
{
    const fs::path memory = fs::path("/dev/shm") / ("qel-runs-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(memory, ec);
    if (ec || !IsFolderInMemory(memory.string()))
        GTEST_SKIP() << "no folder in memory on this system";
    ASSERT_FALSE(IsFolderInMemory(m_Root.string()));
    const fs::path disk = m_Root / "disk";
    fs::create_directory(disk);
    const fs::path cache = m_Root / "home" / ".cache" / "Qel";
    // A run killed while it held a folder in the cache.
    const std::string killed = InChild([&] {
        fs::create_directories(cache);
        CHeldFolder folder(cache.string(), "Qel-");
        std::ofstream(folder.Path() + "/1_1_1.tmp") << "snapshot";
        ::raise(SIGKILL);
        return std::string("ended");
    });
    ASSERT_EQ(killed, "killed");
    ASSERT_EQ(Names(cache).size(), 1u);
    struct Row {
        const char* name;
        fs::path temp;
        fs::path cache;
        bool pagesInCache;
        bool pagesInMemory;
    } rows[] = {
        {"temporary folder on a disk", disk, cache, false, false},
        {"temporary folder in memory", memory, cache, true, false},
        {"the cache folder in memory too", memory, memory / "cache", false, true},
        {"no cache folder to be made", memory, disk / "file" / "Qel", false, true},
        {"no cache folder named", memory, fs::path(), false, true},
    };
    std::ofstream(disk / "file") << "not a folder";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string pages;
        {
            CRunFolders folders(row.temp.string(), row.cache.string(), "Qel-");
            ASSERT_FALSE(folders.Temp().empty()) << folders.Error();
            EXPECT_EQ(folders.Temp().rfind(row.temp.string() + "/Qel-", 0), 0u) << folders.Temp();
            pages = folders.Pages();
            EXPECT_EQ(folders.PagesInMemory(), row.pagesInMemory);
            EXPECT_EQ(IsFolderInMemory(pages), row.pagesInMemory) << pages;
            if (row.pagesInCache) {
                EXPECT_EQ(pages.rfind(row.cache.string() + "/Qel-", 0), 0u) << pages;
                EXPECT_EQ(Mode(pages), 0700u);
                EXPECT_EQ(Mode(row.cache), 0700u);
            } else {
                EXPECT_EQ(pages, folders.Temp());
            }
            // The killed run's folder went at the first start.
            EXPECT_EQ(Names(cache).size(), row.pagesInCache ? 1u : 0u);
        }
        EXPECT_FALSE(fs::exists(pages)) << "the run's folder stayed";
    }
    fs::remove_all(memory, ec);
}

} // namespace
