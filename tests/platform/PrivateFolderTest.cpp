// The program's own folders are made for the user alone: missing folders
// come 0700, a private folder that let others in is narrowed, and a link or
// a file in its place is refused. A folder held for a while in a shared
// place says so from its first moment to its last, so whatever a kill leaves
// of it the next start removes.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"
#include "tests/support/InChild.h"
#include "tests/support/cache/TestCache.h"

namespace {

namespace fs = std::filesystem;

// Two machines' ids, as /etc/machine-id holds them.
const std::string kThisId = "0123456789abcdef0123456789abcdef";
const std::string kOtherId = "fedcba9876543210fedcba9876543210";

// What the seams answer: the machine's id, and the file system's type of
// what lies under a folder (the real one elsewhere).
std::string g_MachineId = kThisId;
std::string g_FakedFolder;
long long g_FakedType = 0;
std::vector<std::string> g_Log;

std::string FakeMachineId() { return g_MachineId; }

bool FakeFileSystemType(const std::string& path, long long& type)
{
    if (!g_FakedFolder.empty() && path.rfind(g_FakedFolder + "/", 0) == 0) {
        type = g_FakedType;
        return true;
    }
    struct statfs kind {};
    if (::statfs(path.c_str(), &kind) != 0)
        return false;
    type = static_cast<long long>(kind.f_type);
    return true;
}

void KeepLogLine(const std::string& line) { g_Log.push_back(line); }

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "qel-private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Umask = ::umask(022); // what most users have: folders would come 0755
        // This machine has an id, whatever the machine running the test has.
        m_Seams = {FolderSystem::s_MachineId, FolderSystem::s_FileSystemType, FolderSystem::s_Log};
        g_MachineId = kThisId;
        g_FakedFolder.clear();
        g_Log.clear();
        FolderSystem::s_MachineId = FakeMachineId;
        FolderSystem::s_FileSystemType = FakeFileSystemType;
        FolderSystem::s_Log = KeepLogLine;
    }
    void TearDown() override
    {
        FolderSystem::s_MachineId = m_Seams.machineId;
        FolderSystem::s_FileSystemType = m_Seams.fileSystemType;
        FolderSystem::s_Log = m_Seams.log;
        g_FakedFolder.clear();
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
    struct {
        std::string (*machineId)();
        bool (*fileSystemType)(const std::string&, long long&);
        void (*log)(const std::string&);
    } m_Seams {};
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

// Runs body on another machine: one of that host name and that id.
std::string OnMachine(const std::string& host, const std::string& id, const std::function<std::string()>& body)
{
    return OnHost(host, [&] {
        g_MachineId = id;
        return body();
    });
}

// Made by a run on that machine, killed at a step ("made", "marked",
// "living", "going"): "killed", or why not.
std::string KilledAt(const std::string& step, const fs::path& base, const std::string& host, const std::string& id)
{
    static std::string s_Step;
    s_Step = step;
    return OnMachine(host, id, [&] {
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
}

const std::vector<std::string> kSteps = {"made", "marked", "living", "going"};

// A home on a network file system shared by machines whose locks stay on
// each machine (NFS mounted nolock or local_lock): the lock of a run on
// another machine is not seen here, whether that run lives or not. A start
// removes what runs of its own machine (its id and its name) left, at any
// step, and never a folder of another machine's run, at any step, also
// where that machine bears this one's name; that machine's own next start
// removes those.
TEST_F(PrivateFolderTest, AStartRemovesOnlyWhatRunsOfItsOwnMachineLeft)
{
    const fs::path base = m_Root / "shared";
    fs::create_directory(base);
    g_FakedFolder = base.string();
    g_FakedType = NFS_SUPER_MAGIC;
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    const std::string thisHost = name;
    for (const std::string& host : {std::string("lab-b"), thisHost}) {
        for (const std::string& step : kSteps) {
            SCOPED_TRACE(host + " " + step);
            const std::string report = KilledAt(step, base, host, kOtherId);
            if (report == "no host name of its own")
                GTEST_SKIP() << report;
            ASSERT_EQ(report, "killed");
        }
    }
    const std::vector<std::string> others = Names(base);
    ASSERT_EQ(others.size(), 2 * kSteps.size());
    // Killed here while it lived.
    ASSERT_EQ(InChild([&] {
        CHeldFolder folder(base.string(), "run-");
        std::ofstream(folder.Path() + "/1_1_1.tmp") << "snapshot";
        ::raise(SIGKILL);
        return std::string("ended");
    }),
              "killed");
    std::string here;
    for (const std::string& entry : Names(base))
        if (std::find(others.begin(), others.end(), entry) == others.end())
            here = entry;
    ASSERT_FALSE(here.empty());
    // The machines' folders are named apart by their ids; one machine names
    // its own alike at every step.
    const std::string otherId = "-" + FolderMachinePart(kOtherId) + "-";
    for (const std::string& other : others)
        EXPECT_TRUE(Stem(other) == HeldFolderStem("run-", "lab-b", kOtherId)
                    || Stem(other) == HeldFolderStem("run-", thisHost, kOtherId))
            << other;
    EXPECT_EQ(Stem(here), HeldFolderStem("run-", thisHost, kThisId));
    EXPECT_EQ(Stem(here).find(otherId), std::string::npos);

    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 1);
    std::vector<std::string> left = Names(base);
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept = others;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept) << "a folder of the other machine went";
    // Each name of the other machine's sweeps its own; what it left under
    // the other name could be a clone's.
    for (const std::string& host : {std::string("lab-b"), thisHost})
        EXPECT_EQ(OnMachine(host, kOtherId,
                            [&] { return std::to_string(RemoveAbandonedFolders(base.string(), "run-")); }),
                  std::to_string(kSteps.size()))
            << host;
    EXPECT_TRUE(Names(base).empty());
}

// A start under a new host name, or in a container with a name of its own
// over a shared home, is the same machine: it removes what runs under the
// old name left at any step, and never the folder of a run under the old
// name that still lives.
TEST_F(PrivateFolderTest, AStartUnderANewNameRemovesWhatTheOldNamesKilledRunLeft)
{
    const fs::path base = m_Root / "shared";
    fs::create_directory(base);
    for (const std::string& step : kSteps) {
        SCOPED_TRACE(step);
        const std::string report = KilledAt(step, base, "labpc.net-a", kThisId);
        if (report == "no host name of its own")
            GTEST_SKIP() << report;
        ASSERT_EQ(report, "killed");
    }
    ASSERT_EQ(Names(base).size(), kSteps.size());
    // A run under the old name that lives until it is told to end.
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t live = ::fork();
    if (live == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        const std::string report = OnMachine("labpc.net-a", kThisId, [&] {
            CHeldFolder folder(base.string(), "run-");
            std::ofstream(folder.Path() + "/1_1_1.tmp") << "snapshot";
            const std::string path = folder.Path() + "\n";
            [[maybe_unused]] ssize_t n = ::write(ready[1], path.data(), path.size());
            char c = 0;
            n = ::read(go[0], &c, 1);
            return std::string("ended");
        });
        ::_exit(report == "ended" ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    std::string livePath;
    for (char c = 0; ::read(ready[0], &c, 1) == 1 && c != '\n';)
        livePath += c;
    ::close(ready[0]);
    ASSERT_FALSE(livePath.empty());
    EXPECT_EQ(Stem(fs::path(livePath).filename().string()), HeldFolderStem("run-", "labpc.net-a", kThisId));

    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), static_cast<int>(kSteps.size()));
    EXPECT_EQ(Names(base), std::vector<std::string>{fs::path(livePath).filename().string()});
    EXPECT_TRUE(fs::exists(livePath + "/1_1_1.tmp")) << "the living run's folder went";
    [[maybe_unused]] ssize_t n = ::write(go[1], "x", 1);
    ::close(go[1]);
    int status = 0;
    ::waitpid(live, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Names(base).empty());
}

// A machine given a new id under its name (a reinstall that kept the
// home, an id made anew each boot) removes what runs under its old id
// left where the lock tells, on a local disk; on a network file system,
// where the runs could be a clone's that shares its name, they stay.
TEST_F(PrivateFolderTest, AMachineGivenANewIdRemovesWhatItsOldIdLeftOnALocalDisk)
{
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        const fs::path base = m_Root / (network ? "nfs" : "disk");
        fs::create_directory(base);
        g_FakedFolder = network ? base.string() : std::string();
        g_FakedType = NFS_SUPER_MAGIC;
        const std::string report = KilledAt("living", base, "lab", kOtherId);
        if (report == "no host name of its own")
            GTEST_SKIP() << report;
        ASSERT_EQ(report, "killed");
        const std::string removed =
            OnMachine("lab", kThisId, [&] { return std::to_string(RemoveAbandonedFolders(base.string(), "run-")); });
        EXPECT_EQ(removed, network ? "0" : "1");
        EXPECT_EQ(Names(base).size(), network ? 1u : 0u);
    }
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

// Folders whose machine the name does not tell: earlier versions named
// theirs without it ("run-XXXXXX") or by the host name alone (which may be
// this machine's before it was renamed, or another machine's). Such a
// folder goes by its lock from a local file system, where a run that holds
// it holds its lock in this kernel; on a network file system (NFS, SMB,
// 9p, FUSE such as sshfs), where a run on another machine may hold it
// unseen, it stays and is named once in the log. A folder the version
// before named with this machine's name goes by its lock anywhere, as it
// did; a live one stays, and so does a folder of the user's named alike.
TEST_F(PrivateFolderTest, AFolderWhoseMachineIsNotToldGoesByItsLockFromALocalFileSystemOnly)
{
    const fs::path memory = fs::path("/dev/shm") / ("qel-former-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(memory, ec);
    const bool haveMemory = !ec && IsFolderInMemory(memory.string());
    // As the version before named this machine's.
    const std::string thisHostPart = ThisFolderHostName();
    struct Row {
        const char* kind;
        fs::path base;
        long long fakedType; // 0: the real one
        bool local;
    } rows[] = {
        {"a disk", m_Root / "disk", 0, true},
        {"kept in memory", memory, 0, true},
        {"ext4", m_Root / "ext4", EXT4_SUPER_MAGIC, true},
        {"xfs", m_Root / "xfs", XFS_SUPER_MAGIC, true},
        {"NFS", m_Root / "nfs", NFS_SUPER_MAGIC, false},
        {"SMB", m_Root / "cifs", CIFS_SUPER_MAGIC, false},
        {"9p", m_Root / "9p", V9FS_MAGIC, false},
        {"FUSE", m_Root / "fuse", FUSE_SUPER_MAGIC, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        if (row.base == memory && !haveMemory)
            continue;
        fs::create_directories(row.base);
        g_FakedFolder = row.fakedType != 0 ? row.base.string() : std::string();
        g_FakedType = row.fakedType;
        g_Log.clear();
        const std::string renamed = "run-labpc_net_a-Uv90Wx";
        const std::string ownName = "run-" + thisHostPart + "-Qr78St";
        // Left under its own name, marked; under its passing name; by the
        // version before under another name and under this one; a live
        // one's; and a folder of the user's named alike.
        for (const std::string& folder :
             {std::string("run-Ab12Cd"), std::string(".run-Xy34Zw"), renamed, ownName, std::string("run-Lk56Mn"),
              std::string("run-mine00")}) {
            fs::create_directory(row.base / folder);
            ::chmod((row.base / folder).c_str(), 0700);
            std::ofstream(row.base / folder / "1_1_1.tmp") << "snapshot";
            if (folder != "run-mine00" && folder[0] != '.')
                std::ofstream(row.base / folder / ".held");
        }
        const int held = ::open((row.base / "run-Lk56Mn").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(RemoveAbandonedFolders(row.base.string(), "run-"), row.local ? 4 : 1);
        EXPECT_EQ(fs::exists(row.base / "run-Ab12Cd" / "1_1_1.tmp"), !row.local);
        EXPECT_EQ(fs::exists(row.base / ".run-Xy34Zw" / "1_1_1.tmp"), !row.local);
        EXPECT_EQ(fs::exists(row.base / renamed / "1_1_1.tmp"), !row.local);
        EXPECT_FALSE(fs::exists(row.base / ownName));
        EXPECT_TRUE(fs::exists(row.base / "run-Lk56Mn" / "1_1_1.tmp")) << "a live one's folder went";
        EXPECT_TRUE(fs::exists(row.base / "run-mine00" / "1_1_1.tmp"));
        // A second start of the same run says nothing again.
        EXPECT_EQ(RemoveAbandonedFolders(row.base.string(), "run-"), 0);
        // The four kept (the live one's among them; not the user's), in one
        // line that says where.
        if (row.local) {
            EXPECT_TRUE(g_Log.empty()) << g_Log.front();
        } else {
            ASSERT_EQ(g_Log.size(), 1u);
            EXPECT_EQ(g_Log.front().rfind("Velmora: 4 folders named run-* or .run-* stay in " + row.base.string() + ": ", 0), 0u)
                << g_Log.front();
        }
        ::close(held);
    }
    fs::remove_all(memory, ec);
}

// However many folders a network file system keeps, a start says so in
// one line: a reader of the log that reads it late gets the run's own
// lines, not a line a folder.
TEST_F(PrivateFolderTest, FoldersKeptOnANetworkFileSystemAreCountedInOneLine)
{
    for (const long long type : {static_cast<long long>(FUSE_SUPER_MAGIC), static_cast<long long>(NFS_SUPER_MAGIC)}) {
        const fs::path base = m_Root / ("shared-" + std::to_string(type));
        fs::create_directories(base);
        g_FakedFolder = base.string();
        g_FakedType = type;
        g_Log.clear();
        for (int i = 0; i < 300; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "run-%06d", i);
            fs::create_directory(base / name);
            std::ofstream(base / name / ".held");
        }
        EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 0);
        ASSERT_EQ(g_Log.size(), 1u);
        EXPECT_EQ(g_Log.front(), "Velmora: 300 folders named run-* or .run-* stay in " + base.string() +
                                     ": left by runs whose machine their names do not tell, on a network file "
                                     "system, where a run on another machine may still use them; remove them once "
                                     "no run uses them.");
        EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 0);
        EXPECT_EQ(g_Log.size(), 1u);
    }
}

// Two sweeps of one base (the run folders and the settings copies, both in
// the temporary folder) each say their own count: the second prefix's
// folders are not left unsaid because the first was said there, and each
// line names the folders it counts, so the two lines are not one sentence
// twice.
TEST_F(PrivateFolderTest, FoldersKeptUnderTwoPrefixesOfOneBaseAreCountedEach)
{
    const fs::path base = m_Root / "shared-two";
    fs::create_directories(base);
    g_FakedFolder = base.string();
    g_FakedType = NFS_SUPER_MAGIC;
    g_Log.clear();
    for (const char* name : {"run-Ab12Cd", "qel-settings-Xy34Zw", "qel-settings-Uv56Ts"}) {
        fs::create_directory(base / name);
        std::ofstream(base / name / ".held");
    }
    const std::string said = ": left by runs whose machine their names do not tell, on a network file system, "
                             "where a run on another machine may still use them; remove them once no run uses "
                             "them.";
    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 0);
    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "qel-settings-"), 0);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"Velmora: 1 folder named run-* or .run-* stays in " + base.string() + said,
                                               "Velmora: 2 folders named qel-settings-* or .qel-settings-* stay in "
                                                   + base.string() + said}));
    // Once a run each.
    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "qel-settings-"), 0);
    EXPECT_EQ(RemoveAbandonedFolders(base.string(), "run-"), 0);
    EXPECT_EQ(g_Log.size(), 2u);
}

// The version before named the folders of a machine without a name of
// its own by a hash of its id: they are this machine's, and go by their
// lock anywhere.
TEST_F(PrivateFolderTest, AFolderTheVersionBeforeNamedByThisMachinesIdGoesByItsLock)
{
    const fs::path base = m_Root / "nfs";
    fs::create_directory(base);
    g_FakedFolder = base.string();
    g_FakedType = NFS_SUPER_MAGIC;
    const std::string former = "run-" + FolderHostName("localhost", kThisId) + "-Ab12Cd";
    const std::string anothers = "run-" + FolderHostName("localhost", kOtherId) + "-Cd34Ef";
    for (const std::string& folder : {former, anothers}) {
        fs::create_directory(base / folder);
        ::chmod((base / folder).c_str(), 0700);
        std::ofstream(base / folder / ".held");
    }
    const std::string removed =
        OnHost("localhost", [&] { return std::to_string(RemoveAbandonedFolders(base.string(), "run-")); });
    if (removed == "no host name of its own")
        GTEST_SKIP() << removed;
    EXPECT_EQ(removed, "1");
    EXPECT_EQ(Names(base), std::vector<std::string>{anothers});
}

// A machine without an id (none in /etc/machine-id, or one it cannot
// read) names its folders by its host name, as the version before did,
// and removes what its own runs left under that name; on a network file
// system a folder named with an id and its name is kept (this machine
// before its id went, or another bearing its name).
TEST_F(PrivateFolderTest, AMachineWithoutAnIdGoesByItsName)
{
    const fs::path base = m_Root / "shared";
    fs::create_directory(base);
    g_FakedFolder = base.string();
    g_FakedType = NFS_SUPER_MAGIC;
    const std::string withId = KilledAt("living", base, "lab", kThisId);
    if (withId == "no host name of its own")
        GTEST_SKIP() << withId;
    ASSERT_EQ(withId, "killed");
    const std::vector<std::string> kept = Names(base);
    for (const std::string& noId : {std::string(), std::string("uninitialized")}) {
        SCOPED_TRACE(noId);
        ASSERT_EQ(KilledAt("living", base, "lab", noId), "killed");
        ASSERT_EQ(Names(base).size(), 2u);
        const std::string counted = OnMachine("lab", noId, [&] {
            return std::to_string(RemoveAbandonedFolders(base.string(), "run-"));
        });
        EXPECT_EQ(counted, "1");
        EXPECT_EQ(Names(base), kept);
    }
    EXPECT_EQ(HeldFolderStem("run-", "lab", ""), "run-lab-");
    EXPECT_EQ(HeldFolderStem("run-", "lab", "uninitialized"), "run-lab-");
}

// What a start makes of a folder by its name, seen from this machine
// (named "vm", its id kThisId).
TEST(OwnerOfHeldFolder, TellsTheMachineByItsIdAndTheNameOnlyWhereThereIsNone)
{
    const std::string id = FolderMachinePart(kThisId);
    const std::string other = FolderMachinePart(kOtherId);
    ASSERT_EQ(id.size(), 12u);
    ASSERT_NE(id, other);
    struct Row {
        std::string name;
        std::string prefix;
        std::string hostPart;
        std::string machinePart;
        FolderOwner owner;
    } rows[] = {
        {"qel-vm-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::ThisMachine},
        {".qel-vm-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::ThisMachine},
        {"qel-localhost-" + id + "-Ab12Cd", "qel-", "localhost_" + id, id, FolderOwner::ThisMachine},
        {"qel-unnamed-" + id + "-Ab12Cd", "qel-", "unnamed_" + id, id, FolderOwner::ThisMachine},
        // The id or the name alike but not both: this machine renamed, given
        // a new id, or a clone of it.
        {"qel-lab_old-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::Unknown},
        {"qel-localhost-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::Unknown},
        {"qel-vm-" + other + "-Ab12Cd", "qel-", "vm", id, FolderOwner::Unknown},
        {"qel-vm-" + id + "-Ab12Cd", "qel-", "vm", "", FolderOwner::Unknown},
        // Neither alike; every machine without a name is named alike.
        {".qel-lab-" + other + "-Ab12Cd", "qel-", "vm", id, FolderOwner::AnotherMachine},
        {"qel-localhost-" + other + "-Ab12Cd", "qel-", "localhost_" + id, id, FolderOwner::AnotherMachine},
        // The version before, and a machine without an id.
        {"qel-vm-Ab12Cd", "qel-", "vm", id, FolderOwner::ThisMachine},
        {".qel-vm-Ab12Cd", "qel-", "vm", "", FolderOwner::ThisMachine},
        {"qel-localhost_" + id + "-Ab12Cd", "qel-", "localhost_" + id, id, FolderOwner::ThisMachine},
        {"qel-localhost_" + other + "-Ab12Cd", "qel-", "localhost_" + id, id, FolderOwner::Unknown},
        {"qel-labpc_net_a-Ab12Cd", "qel-", "vm", id, FolderOwner::Unknown},
        {"qel-Ab12Cd", "qel-", "vm", id, FolderOwner::Unknown},
        // An earlier version's of a prefix that begins alike reads as one of
        // a machine named "settings": a leftover of either goes by the
        // same rules.
        {"qel-settings-Ab12Cd", "qel-", "vm", id, FolderOwner::Unknown},
        {".qel-Ab12Cd", "qel-", "vm", "", FolderOwner::Unknown},
        // Not a held folder of the prefix.
        {"qel-mine", "qel-", "vm", id, FolderOwner::None},
        {"qel-vm-Ab12Cd-x", "qel-", "vm", id, FolderOwner::None},
        {"qel-.vm-Ab12Cd", "qel-", "vm", id, FolderOwner::None},
        {"qel-vm-" + id.substr(1) + "-Ab12Cd", "qel-", "vm", id, FolderOwner::None},
        {"qel-v-m-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::None},
        {"Qel-vm-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::None},
        {"other", "qel-", "vm", id, FolderOwner::None},
        // Another prefix's that begins alike.
        {"qel-settings-vm-" + id + "-Ab12Cd", "qel-", "vm", id, FolderOwner::None},
        {"qel-settings-vm-Ab12Cd", "qel-", "settings_vm", id, FolderOwner::None},
        {"qel-settings-vm-Ab12Cd", "qel-settings-", "vm", id, FolderOwner::ThisMachine},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + " / " + row.prefix + " / " + row.hostPart + " / " + row.machinePart);
        EXPECT_EQ(OwnerOfHeldFolder(row.name, row.prefix, row.hostPart, row.machinePart), row.owner);
    }
    // A machine with an id names its folders with it; its name is a label.
    EXPECT_EQ(HeldFolderStem("qel-", "vm", kThisId), "qel-vm-" + id + "-");
    EXPECT_EQ(HeldFolderStem("qel-", "lab-pc", kThisId), "qel-lab_pc-" + id + "-");
    EXPECT_EQ(HeldFolderStem("qel-", "localhost", kThisId), "qel-localhost-" + id + "-");
    EXPECT_EQ(HeldFolderStem("qel-", "", kThisId), "qel-unnamed-" + id + "-");
    for (const std::string& host : {std::string("vm"), std::string("localhost"), std::string("a/b")}) {
        const std::string stem = HeldFolderStem("qel-", host, kThisId);
        const std::string hostPart = FolderHostName(host, kThisId);
        EXPECT_EQ(OwnerOfHeldFolder(stem + "Ab12Cd", "qel-", hostPart, id), FolderOwner::ThisMachine) << stem;
        EXPECT_EQ(OwnerOfHeldFolder(stem + "Ab12Cd", "qel-", "other", other), FolderOwner::AnotherMachine) << stem;
    }
}

// Every owner on every kind of file system.
TEST(SweepRuleFor, RemovesByLockWhatCouldBeThisMachinesAndNeverAnothers)
{
    struct Row {
        FolderOwner owner;
        FileSystemReach reach;
        SweepRule rule;
    } rows[] = {
        {FolderOwner::None, FileSystemReach::Local, SweepRule::Skip},
        {FolderOwner::None, FileSystemReach::Network, SweepRule::Skip},
        {FolderOwner::ThisMachine, FileSystemReach::Local, SweepRule::ByLock},
        {FolderOwner::ThisMachine, FileSystemReach::Network, SweepRule::ByLock},
        {FolderOwner::AnotherMachine, FileSystemReach::Local, SweepRule::Keep},
        {FolderOwner::AnotherMachine, FileSystemReach::Network, SweepRule::Keep},
        {FolderOwner::Unknown, FileSystemReach::Local, SweepRule::ByLock},
        {FolderOwner::Unknown, FileSystemReach::Network, SweepRule::KeepAndName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.owner) * 2 + static_cast<int>(row.reach));
        EXPECT_EQ(SweepRuleFor(row.owner, row.reach), row.rule);
    }
}

// Which file systems other machines may reach (their locks unseen here).
TEST(ReachOfFileSystem, NetworkAndUnknownFileSystemsAreNotLocal)
{
    struct Row {
        const char* name;
        long long type;
        FileSystemReach reach;
    } rows[] = {
        {"ext2/3/4", EXT4_SUPER_MAGIC, FileSystemReach::Local},
        {"xfs", XFS_SUPER_MAGIC, FileSystemReach::Local},
        {"btrfs", BTRFS_SUPER_MAGIC, FileSystemReach::Local},
        {"f2fs", F2FS_SUPER_MAGIC, FileSystemReach::Local},
        {"reiserfs", REISERFS_SUPER_MAGIC, FileSystemReach::Local},
        {"jfs", 0x3153464a, FileSystemReach::Local},
        {"zfs", 0x2fc12fc1, FileSystemReach::Local},
        {"bcachefs", 0xca451a4e, FileSystemReach::Local},
        {"nilfs", NILFS_SUPER_MAGIC, FileSystemReach::Local},
        {"tmpfs", TMPFS_MAGIC, FileSystemReach::Local},
        {"ramfs", RAMFS_MAGIC, FileSystemReach::Local},
        {"overlay", OVERLAYFS_SUPER_MAGIC, FileSystemReach::Local},
        {"ecryptfs", ECRYPTFS_SUPER_MAGIC, FileSystemReach::Local},
        {"vfat", MSDOS_SUPER_MAGIC, FileSystemReach::Local},
        {"exfat", EXFAT_SUPER_MAGIC, FileSystemReach::Local},
        {"ntfs3", 0x5346544e, FileSystemReach::Local},
        {"hfs", 0x4244, FileSystemReach::Local},
        {"hfsplus", 0x482b, FileSystemReach::Local},
        {"udf", UDF_SUPER_MAGIC, FileSystemReach::Local},
        {"iso9660", ISOFS_SUPER_MAGIC, FileSystemReach::Local},
        {"squashfs", SQUASHFS_MAGIC, FileSystemReach::Local},
        {"erofs", EROFS_SUPER_MAGIC_V1, FileSystemReach::Local},
        {"nfs", NFS_SUPER_MAGIC, FileSystemReach::Network},
        {"smbfs", SMB_SUPER_MAGIC, FileSystemReach::Network},
        {"cifs", CIFS_SUPER_MAGIC, FileSystemReach::Network},
        {"smb2", SMB2_SUPER_MAGIC, FileSystemReach::Network},
        {"9p", V9FS_MAGIC, FileSystemReach::Network},
        {"fuse (sshfs, rclone, virtiofs)", FUSE_SUPER_MAGIC, FileSystemReach::Network},
        {"afs", AFS_SUPER_MAGIC, FileSystemReach::Network},
        {"kafs", AFS_FS_MAGIC, FileSystemReach::Network},
        {"ceph", CEPH_SUPER_MAGIC, FileSystemReach::Network},
        {"coda", CODA_SUPER_MAGIC, FileSystemReach::Network},
        {"ocfs2", OCFS2_SUPER_MAGIC, FileSystemReach::Network},
        {"gfs2", 0x01161970, FileSystemReach::Network},
        {"lustre", 0x0bd00bd0, FileSystemReach::Network},
        {"gpfs", 0x47504653, FileSystemReach::Network},
        {"vboxsf", 0x786f4256, FileSystemReach::Network},
        {"unknown", 0x12345678, FileSystemReach::Network},
        {"none", 0, FileSystemReach::Network},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReachOfFileSystem(row.type), row.reach);
    }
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
    // The disk's rows on a disk also where the test's temporary folder is
    // kept in memory: in the program's own cache folder (the build's).
    const fs::path onDisk = IsFolderInMemory(m_Root.string()) ? fs::path(TestCacheHome()) / m_Root.filename() : m_Root;
    fs::create_directories(onDisk);
    ASSERT_FALSE(IsFolderInMemory(onDisk.string()));
    const fs::path disk = onDisk / "disk";
    fs::create_directory(disk);
    const fs::path cache = onDisk / "home" / ".cache" / "Qel";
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
    if (onDisk != m_Root)
        fs::remove_all(onDisk, ec);
}

} // namespace
