#pragma once
// A memory group of a given size around one piece of work, in a child
// process, kept as the kernel keeps a container's: the memory the child's
// pages take (its resident set) may grow by the group's size over what it
// holds when it starts, and the room the memory gate reads is what is left
// of that. Where the child's peak passed the group at any moment, the
// kernel would have ended it: the outcome "killed". Work that the gate
// stopped in time reports "refused"; work that finished within the group,
// "done".
//
// The child is forked from the test: the work sees the test's objects as
// they were, and nothing it does reaches the test process.
//
// Files a child writes into a folder kept in memory (a tmpfs) are charged
// to its group as a container's are: name that folder in
// MemoryFolderOfGroups, and what the files there hold beyond what they held
// when the child started counts as the child's, in the room the gate reads
// and at every ask for the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"

enum class GroupOutcome { Done, Refused, Killed };

inline std::ostream& operator<<(std::ostream& os, GroupOutcome o)
{
    return os << (o == GroupOutcome::Done ? "done" : o == GroupOutcome::Refused ? "refused" : "killed");
}

// The bytes the process's pages take now (statm's second number, in pages).
inline int64_t ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    long long size = 0, resident = 0;
    in >> size >> resident;
    return static_cast<int64_t>(resident) * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

// The most the process's pages took since the mark was last reset
// (VmHWM), in bytes.
inline int64_t PeakResidentBytes()
{
    std::ifstream in("/proc/self/status");
    std::string name;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// The folder in memory whose files count in the groups; empty for none.
inline std::string& MemoryFolderOfGroups()
{
    static std::string s_Folder;
    return s_Folder;
}

// The bytes the files of `folder` hold (not its folders).
inline int64_t FolderFileBytes(const std::string& folder)
{
    int64_t bytes = 0;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<int64_t>(st.st_blocks) * 512;
    }
    ::closedir(dir);
    return bytes;
}

// The smallest group, in 1 MB steps, between low (where `holds` does not
// hold) and high (where it does) where `holds` holds, as a bisection finds
// it. The search starts at `seen` (where it lies in the builds here), steps
// out from it, doubling the step, to the other side, then halves: two
// children where it lies there, a few more where it lies elsewhere.
template <typename Holds>
int64_t SmallestGroupWhere(int64_t low, int64_t high, int64_t seen, Holds holds)
{
    if (seen > low && seen < high) {
        const bool up = !holds(seen);
        (up ? low : high) = seen;
        for (int64_t step = 1; high - low > step; step *= 2) {
            const int64_t mb = up ? low + step : high - step;
            if (holds(mb) == up) {
                (up ? high : low) = mb;
                break;
            }
            (up ? low : high) = mb;
        }
    }
    while (high - low > 1) {
        const int64_t mid = (low + high) / 2;
        (holds(mid) ? high : low) = mid;
    }
    return high;
}

// A child's code for a group it passed (the kernel would have ended it).
inline constexpr int kGroupPassed = -1;

// Runs work in a group of groupBytes, and gives its code (0 to 99), or
// kGroupPassed.
inline int RunCodeInMemoryGroup(int64_t groupBytes, const std::function<int()>& work)
{
    constexpr int kCodes = 8;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return kGroupPassed;
    }
    if (pid == 0) {
        // The free heap the test left is handed back first: the gate hands
        // it back before a refusal, and the group would seem to grow.
        ReleaseFreeMemory();
        // The peak counts from here.
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t base = ResidentBytes();
        if (PeakResidentBytes() > base + (int64_t{4} << 20))
            ::_exit(4);
        const std::string folder = MemoryFolderOfGroups();
        const int64_t folderBase = FolderFileBytes(folder);
        // The most the pages and the folder's files took at any ask.
        static int64_t s_Peak = 0;
        s_Peak = 0;
        SetMemoryStatusSource([base, groupBytes, folder, folderBase] {
            const int64_t used = ResidentBytes() - base + (folder.empty() ? 0 : FolderFileBytes(folder) - folderBase);
            s_Peak = std::max(s_Peak, used);
            return MemoryStatus{groupBytes >> 20, std::max<int64_t>(0, groupBytes - used) >> 20, 0};
        });
        const int code = std::clamp(work(), 0, 99);
        const int64_t held = folder.empty() ? 0 : FolderFileBytes(folder) - folderBase;
        const bool passed = std::max({PeakResidentBytes() - base, s_Peak, ResidentBytes() - base + held}) > groupBytes;
        std::fflush(nullptr);
        ::_exit(passed ? 2 : kCodes + code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) >= kCodes)
        return WEXITSTATUS(status) - kCodes;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        ADD_FAILURE() << "the peak of the child's pages could not be reset";
    return kGroupPassed;
}

// Runs work (true: it finished; false: it stopped with "Not enough memory")
// in a group of groupBytes.
inline GroupOutcome RunInMemoryGroup(int64_t groupBytes, const std::function<bool()>& work)
{
    const int code = RunCodeInMemoryGroup(groupBytes, [&] { return work() ? 0 : 1; });
    return code == 0 ? GroupOutcome::Done : code == 1 ? GroupOutcome::Refused : GroupOutcome::Killed;
}

// The folder of a cgroup file system (v1 memory, or v2 with the memory
// controller given to its children) where a test may make real groups:
// QEL_TEST_MEMORY_GROUP; empty where none is named.
inline std::string RealMemoryGroupParent()
{
    const char* parent = std::getenv("QEL_TEST_MEMORY_GROUP");
    return parent ? std::string(parent) : std::string();
}

// The number a group's file holds; -1 where it holds none.
inline int64_t GroupFileNumber(const std::string& file)
{
    std::ifstream in(file);
    long long value = -1;
    return in >> value ? static_cast<int64_t>(value) : -1;
}

// A child's code for a real group that could not be made.
inline constexpr int kNoRealGroup = -2;

// Runs work in a child kept to a real memory group of groupBytes below
// RealMemoryGroupParent(): the kernel's own account (the pages the child
// takes, the page cache of the files it writes, dirty or not) is what
// counts, and the program reads its room from the group as it does in a
// container. The child's code (0 to 99), kGroupPassed where the kernel
// ended it, or kNoRealGroup where no group could be made. Pages the child
// shares with the test stay the test's.
inline int RunCodeInRealMemoryGroup(int64_t groupBytes, const std::function<int()>& work)
{
    constexpr int kCodes = 8;
    const std::string parent = RealMemoryGroupParent();
    if (parent.empty())
        return kNoRealGroup;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return kGroupPassed;
    }
    const std::string group = parent + "/qel-test-" + std::to_string(pid > 0 ? pid : ::getpid());
    if (pid == 0) {
        ReleaseFreeMemory();
        if (::mkdir(group.c_str(), 0755) != 0)
            ::_exit(5);
        const bool v1 = std::ifstream(group + "/memory.limit_in_bytes").good();
        std::ofstream(group + (v1 ? "/memory.limit_in_bytes" : "/memory.max")) << groupBytes;
        if (!v1)
            std::ofstream(group + "/memory.swap.max") << 0;
        std::ofstream(group + "/cgroup.procs") << ::getpid();
        // The program's own reading of its group.
        SetMemoryStatusSource({});
        const int code = std::clamp(work(), 0, 99);
        std::fflush(nullptr);
        ::_exit(kCodes + code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::rmdir(group.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) >= kCodes)
        return WEXITSTATUS(status) - kCodes;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 5)
        return kNoRealGroup;
    return kGroupPassed;
}
