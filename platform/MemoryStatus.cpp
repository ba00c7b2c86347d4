#include "platform/MemoryStatus.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/MemoryPolicy.h"

namespace {

std::function<MemoryStatus()>& Source()
{
    static std::function<MemoryStatus()> source;
    return source;
}

struct CgroupPaths {
    std::string m_Root = "/sys/fs/cgroup";
    std::string m_Membership = "/proc/self/cgroup";
};

CgroupPaths& Paths()
{
    static CgroupPaths paths;
    return paths;
}

// A limit this high is the kernel's "no limit" (v1 writes 2^63 rounded down
// to a page).
constexpr int64_t kNoLimit = int64_t{1} << 62;

// The number in the file; false when it is missing, "max" or not a number.
bool ReadNumber(const std::filesystem::path& file, int64_t& value)
{
    std::ifstream in(file);
    std::string word;
    if (!(in >> word) || word == "max")
        return false;
    try {
        size_t used = 0;
        const long long v = std::stoll(word, &used);
        if (used != word.size() || v < 0)
            return false;
        value = static_cast<int64_t>(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The page cache of a group that the kernel takes back before its OOM
// killer acts: the file pages on its lists, active or inactive (pages read
// twice are active, and are reclaimed all the same once the inactive ones
// are gone). v1 counts its own and its children's as "total_active_file"
// and "total_inactive_file" (the bare names are the group's alone), v2
// counts a group with its children under the bare names. Older kernels
// without the lists give the whole cache ("total_cache", "cache"; v2
// "file"). 0 without a memory.stat.
int64_t ReclaimableFileCache(const std::filesystem::path& file, bool v1)
{
    std::ifstream in(file);
    std::string name;
    long long value = 0;
    std::vector<std::pair<std::string, int64_t>> found;
    while (in >> name >> value)
        found.emplace_back(name, static_cast<int64_t>(std::max<long long>(value, 0)));
    // The sum of those of the names that are there; false when none is.
    auto sum = [&](std::initializer_list<const char*> names, int64_t& total) {
        total = 0;
        bool any = false;
        for (const char* wanted : names) {
            const auto it =
                std::find_if(found.begin(), found.end(), [&](const auto& entry) { return entry.first == wanted; });
            if (it != found.end()) {
                total += it->second;
                any = true;
            }
        }
        return any;
    };
    int64_t cache = 0;
    if (v1) {
        if (sum({"total_active_file", "total_inactive_file"}, cache) || sum({"active_file", "inactive_file"}, cache)
            || sum({"total_cache"}, cache) || sum({"cache"}, cache))
            return cache;
    } else if (sum({"active_file", "inactive_file"}, cache) || sum({"file"}, cache)) {
        return cache;
    }
    return 0;
}

// Each folder from the group's own up to the hierarchy's mount point. A
// group path that is not below the mount (the host's path, seen inside a
// container without its own cgroup namespace) leaves the mount alone.
std::vector<std::filesystem::path> Levels(const std::filesystem::path& mount, const std::string& group)
{
    std::vector<std::filesystem::path> levels;
    std::error_code ec;
    std::filesystem::path relative = std::filesystem::path(group).relative_path().lexically_normal();
    if (relative.empty() || relative == "." || relative.string().starts_with("..")
        || !std::filesystem::is_directory(mount / relative, ec))
        relative.clear();
    while (!relative.empty() && relative != ".") {
        levels.push_back(mount / relative);
        relative = relative.parent_path();
    }
    levels.push_back(mount);
    return levels;
}

void TakeLevel(CgroupMemory& memory, int64_t limit, int64_t usage, int64_t dropable)
{
    if (limit >= kNoLimit)
        return;
    const int64_t used = std::max<int64_t>(0, usage - std::min(usage, dropable));
    const int64_t room = std::max<int64_t>(0, limit - used);
    memory.m_LimitBytes = memory.m_LimitBytes < 0 ? limit : std::min(memory.m_LimitBytes, limit);
    memory.m_RoomBytes = memory.m_RoomBytes < 0 ? room : std::min(memory.m_RoomBytes, room);
}

MemoryStatus SystemMemoryStatus()
{
    MemoryStatus status;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        status.m_TotalMB = (static_cast<int64_t>(pages) * pageSize) >> 20;
    // What the kernel could hand out without swapping, page cache included.
    std::ifstream meminfo("/proc/meminfo");
    std::string name, unit;
    long long kb = 0;
    bool available = false;
    while (meminfo >> name >> kb >> unit) {
        if (name == "MemAvailable:") {
            status.m_AvailableMB = kb >> 10;
            available = true;
        } else if (name == "SwapFree:") {
            status.m_SwapFreeMB = kb >> 10;
        }
    }
    if (!available) {
        const long avail = sysconf(_SC_AVPHYS_PAGES);
        if (avail > 0 && pageSize > 0)
            status.m_AvailableMB = (static_cast<int64_t>(avail) * pageSize) >> 20;
    }
    const CgroupPaths& paths = Paths();
    const CgroupMemory group = ReadCgroupMemory(paths.m_Root, paths.m_Membership);
    if (group.m_LimitBytes >= 0) {
        status.m_TotalMB = std::min(status.m_TotalMB, group.m_LimitBytes >> 20);
        status.m_AvailableMB = std::min(status.m_AvailableMB, group.m_RoomBytes >> 20);
        status.m_SwapFreeMB = 0;
    }
    return status;
}

} // namespace

CgroupMemory ReadCgroupMemory(const std::string& root, const std::string& membership)
{
    CgroupMemory memory;
    std::ifstream in(membership);
    std::string line;
    const std::filesystem::path base(root);
    while (std::getline(in, line)) {
        // "hierarchy:controllers:path"; v2 is hierarchy 0 with no controllers.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        bool v1 = false;
        std::stringstream list(controllers);
        for (std::string c; std::getline(list, c, ',');)
            v1 = v1 || c == "memory";
        // A level without a limit takes nothing: its usage and its cache are
        // not read (v1 gives such a level a number past kNoLimit, v2 "max").
        // Every ask of the memory gate reads these, and a memory.stat of a
        // level high in the hierarchy sums every group below it.
        if (v1) {
            for (const std::filesystem::path& level : Levels(base / "memory", group)) {
                int64_t limit = 0, usage = 0;
                if (ReadNumber(level / "memory.limit_in_bytes", limit) && limit < kNoLimit
                    && ReadNumber(level / "memory.usage_in_bytes", usage))
                    TakeLevel(memory, limit, usage, ReclaimableFileCache(level / "memory.stat", true));
            }
        } else if (id == "0" && controllers.empty()) {
            for (const std::filesystem::path& level : Levels(base, group)) {
                int64_t limit = 0, usage = 0;
                if (ReadNumber(level / "memory.max", limit) && ReadNumber(level / "memory.current", usage))
                    TakeLevel(memory, limit, usage, ReclaimableFileCache(level / "memory.stat", false));
            }
        }
    }
    return memory;
}

void SetCgroupPaths(const std::string& root, const std::string& membership)
{
    Paths().m_Root = root.empty() ? CgroupPaths().m_Root : root;
    Paths().m_Membership = membership.empty() ? CgroupPaths().m_Membership : membership;
}

MemoryStatus QueryMemoryStatus() { return Source() ? Source()() : SystemMemoryStatus(); }

void SetMemoryStatusSource(std::function<MemoryStatus()> source) { Source() = std::move(source); }

namespace {

// Set while the gate asks, so that what the asking itself allocates never
// asks again.
thread_local bool t_Asking = false;

bool HasRoomFor(int64_t bytes)
{
    const MemoryStatus status = QueryMemoryStatus();
    if (status.m_AvailableMB < 0)
        return true;
    const int64_t roomMB = status.m_AvailableMB + std::max<int64_t>(status.m_SwapFreeMB, 0);
    return bytes <= (roomMB << 20) - kRoomMarginBytes;
}

} // namespace

namespace {

// The page let go for its replacement, in this thread (see CFreedRoom).
thread_local CFreedRoom* t_FreedRoom = nullptr;

// The memory held only while nothing needs it, in this thread.
thread_local CYieldingRoom* t_Yielding = nullptr;

// `smallBlocks`: the room is for blocks the heap gives, which take the
// pages of a page let go first.
void Ask(int64_t bytes, bool smallBlocks)
{
    if (bytes <= 0 || t_Asking)
        return;
    t_Asking = true;
    struct Done {
        ~Done() { t_Asking = false; }
    } done;
    if (HasRoomFor(bytes))
        return;
    if (smallBlocks) {
        const int64_t kept = CFreedRoom::Left();
        if (kept > 0 && HasRoomFor(bytes - kept))
            return;
    }
    // The free heap the allocator keeps is the program's own room, handed
    // back first. Where all of it could not make the room and memory held
    // for comfort stands, that goes first instead: the heap handed back
    // for nothing would cost its pages again (in a memory group at its
    // limit, each by taking another back), those of the very buffer that
    // writes the page out among them.
    const bool futile =
        CYieldingRoom::Stands() && !HasRoomFor(bytes - static_cast<int64_t>(FreeHeapBytes()));
    if (futile && CYieldingRoom::GiveWayTo(bytes, smallBlocks))
        return;
    ReleaseFreeMemory();
    if (HasRoomFor(bytes))
        return;
    // Once all of it was let go above, what it left on its way was waited
    // for there too.
    if ((futile && !CYieldingRoom::Stands()) || !CYieldingRoom::GiveWayTo(bytes, smallBlocks))
        throw std::bad_alloc();
}

} // namespace

void AskForRoom(int64_t bytes) { Ask(bytes, false); }

CFreedRoom::CFreedRoom()
    : m_Before(static_cast<int64_t>(FreeHeapBytes())), m_Releases(FreeMemoryReleases()), m_Outer(t_FreedRoom)
{
    t_FreedRoom = this;
}

CFreedRoom::~CFreedRoom()
{
    // Unlinked wherever it stands, should an inner one outlive it.
    for (CFreedRoom** link = &t_FreedRoom; *link; link = &(*link)->m_Outer)
        if (*link == this) {
            *link = m_Outer;
            break;
        }
}

void CFreedRoom::Freed()
{
    if (FreeMemoryReleases() == m_Releases)
        m_Bytes = std::max<int64_t>(0, static_cast<int64_t>(FreeHeapBytes()) - m_Before);
}

int64_t CFreedRoom::Left()
{
    const CFreedRoom* room = t_FreedRoom;
    // Handed back since, the free heap counted may be out of place.
    if (!room || room->m_Bytes <= 0 || FreeMemoryReleases() != room->m_Releases)
        return 0;
    // What the heap gave out since (to any block) no longer counts.
    const int64_t free = static_cast<int64_t>(FreeHeapBytes()) - room->m_Before;
    return std::clamp<int64_t>(free, 0, room->m_Bytes);
}

CYieldingRoom::CYieldingRoom(int64_t bytes, std::function<void()> letGo, std::function<bool()> settle)
    : m_Bytes(std::max<int64_t>(bytes, 0)), m_LetGo(std::move(letGo)), m_Settle(std::move(settle)),
      m_Outer(t_Yielding)
{
    t_Yielding = this;
}

CYieldingRoom::~CYieldingRoom()
{
    for (CYieldingRoom** link = &t_Yielding; *link; link = &(*link)->m_Outer)
        if (*link == this) {
            *link = m_Outer;
            break;
        }
}

bool CYieldingRoom::Stands()
{
    for (const CYieldingRoom* room = t_Yielding; room; room = room->m_Outer)
        if (!room->m_GaveWay && room->m_LetGo)
            return true;
    return false;
}

bool CYieldingRoom::GiveWayTo(int64_t bytes, bool smallBlocks)
{
    const auto fits = [&] {
        if (HasRoomFor(bytes))
            return true;
        const int64_t kept = smallBlocks ? CFreedRoom::Left() : 0;
        return kept > 0 && HasRoomFor(bytes - kept);
    };
    // What was let go and is still on its way out of the memory leaves
    // first.
    bool settled = false;
    for (CYieldingRoom* room = t_Yielding; room; room = room->m_Outer)
        if (room->m_GaveWay && room->m_Settle) {
            const CRoomWatchPause pause;
            settled = room->m_Settle() || settled;
        }
    if (settled && fits())
        return true;
    // The most that letting go of all of it could give back: where even
    // that leaves the ask short, nothing is let go for nothing.
    int64_t most = 0;
    for (const CYieldingRoom* room = t_Yielding; room; room = room->m_Outer)
        if (!room->m_GaveWay && room->m_LetGo)
            most += 2 * room->m_Bytes + kRoomCheckBytes;
    if (most == 0 || !HasRoomFor(bytes - most))
        return false;
    for (CYieldingRoom* room = t_Yielding; room; room = room->m_Outer) {
        if (room->m_GaveWay || !room->m_LetGo)
            continue;
        room->m_GaveWay = true;
        {
            // What it frees was never the work's.
            const CRoomWatchPause pause;
            room->m_LetGo();
        }
        if (fits())
            return true;
        if (room->m_Settle) {
            bool waited = false;
            {
                const CRoomWatchPause pause;
                waited = room->m_Settle();
            }
            if (waited && fits())
                return true;
        }
        ReleaseFreeMemory();
        if (HasRoomFor(bytes))
            return true;
    }
    return false;
}

void TakeRoomInPieces(int64_t bytes)
{
    // What was asked for and not yet taken, in this thread.
    thread_local int64_t t_Asked = 0;
    if (bytes >= kRoomCheckBytes) {
        AskForRoom(bytes);
        return;
    }
    if (bytes <= 0)
        return;
    if (bytes > t_Asked) {
        // Ahead for the next pieces, so that an array of many pieces asks
        // once per kRoomCheckBytes; where less than that is left, each piece
        // asks for itself, so that a small file still fits in a small room.
        bool ahead = false;
        if (!t_Asking) {
            t_Asking = true;
            struct Done {
                ~Done() { t_Asking = false; }
            } done;
            ahead = HasRoomFor(kRoomCheckBytes);
        }
        if (ahead) {
            t_Asked = kRoomCheckBytes;
        } else {
            AskForRoom(bytes);
            t_Asked = bytes;
        }
    }
    t_Asked -= bytes;
}

namespace {

// The watches standing in this thread, and what their work's pieces grew
// by since the last ask: taken less given back, so memory that only churns
// (a temporary made and freed a million times) never asks.
thread_local int t_Watches = 0;
thread_local int64_t t_Counted = 0;

void CountPiece(int64_t bytes)
{
    t_Counted += bytes;
    if (t_Counted < kRoomCheckBytes)
        return;
    // Counted again from nothing, so that what a refusal allocates on its
    // way out does not ask at once.
    const int64_t taken = t_Counted;
    t_Counted = 0;
    Ask(taken, true);
}

} // namespace

CRoomWatch::CRoomWatch()
{
    // The first step's pieces come before any ask: a work starts only where
    // they fit, with the margin left.
    if (t_Watches == 0) {
        Ask(kRoomCheckBytes, true);
        t_Counted = 0;
    }
    ++t_Watches;
}

CRoomWatch::CRoomWatch(int64_t askedBytes)
{
    if (t_Watches == 0)
        t_Counted = 0;
    t_Counted -= std::max<int64_t>(askedBytes, 0);
    ++t_Watches;
}

CRoomWatch::~CRoomWatch() { --t_Watches; }

CRoomWatchPause::CRoomWatchPause() : m_Watches(t_Watches) { t_Watches = 0; }

CRoomWatchPause::~CRoomWatchPause() { t_Watches = m_Watches; }

void AskForRoomForPieces(int64_t bytes)
{
    Ask(bytes, true);
    // Asked for with the margin left over: the pieces it covers need no ask.
    if (t_Watches > 0 && bytes > 0)
        t_Counted -= bytes;
}

void CountWatchedBytes(int64_t bytes)
{
    if (t_Watches <= 0 || bytes <= 0)
        return;
    if (bytes >= kRoomCheckBytes)
        AskForRoom(bytes);
    else
        CountPiece(bytes);
}

void AdviseHugePages(void* data, int64_t bytes, int64_t minBytes)
{
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    if (!data || bytes < minBytes)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + static_cast<uintptr_t>(bytes)) & ~(kHuge - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The gate on every large `new` of the program. The sanitizers bring their
// own allocator, whose operator new stays.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define QEL_SANITIZER_NEW 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_SANITIZER_NEW 1
#endif

#if !defined(QEL_SANITIZER_NEW)
// Replaces the standard library's: the array forms and the nothrow forms
// call this one.
void* operator new(std::size_t size)
{
    if (size >= static_cast<std::size_t>(kRoomCheckBytes))
        AskForRoom(static_cast<int64_t>(std::min<std::size_t>(size, static_cast<std::size_t>(INT64_MAX))));
    else if (t_Watches > 0 && !t_Asking)
        CountPiece(static_cast<int64_t>(size));
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* p = std::malloc(size))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

// What a watched work gives back in pieces counts against what it took in
// pieces. A block of kRoomCheckBytes or more asked for itself and was never
// counted, so its freeing is not counted either: freeing a big temporary
// must not hide the pieces that keep growing. The sized form is what
// containers and complete types use; the other one reads the block's size
// from the allocator.
namespace {

void CountGivenBack(int64_t bytes)
{
    if (bytes < kRoomCheckBytes)
        t_Counted -= bytes;
}

} // namespace

void operator delete(void* p) noexcept
{
    if (t_Watches > 0 && p)
        CountGivenBack(static_cast<int64_t>(::malloc_usable_size(p)));
    std::free(p);
}

void operator delete(void* p, std::size_t size) noexcept
{
    if (t_Watches > 0 && p)
        CountGivenBack(static_cast<int64_t>(size));
    std::free(p);
}
#endif
