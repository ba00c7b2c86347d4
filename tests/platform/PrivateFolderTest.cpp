// The program's own folders are made for the user alone: missing folders
// come 0700, a private folder that let others in is narrowed, and a link or
// a file in its place is refused. A folder held for a while in a shared
// place says so from its first moment to its last, so whatever a kill leaves
// of it the next start removes.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
