#pragma once
// The memory the program may still take, for readers that decide by it how
// (and whether) to read a large file. Tests and benchmarks can pin the
// answer.
//
// The system's MemAvailable is not the whole story: a memory cgroup (a
// container, a systemd scope) may allow far less, and there the kernel ends
// the program when its group is full, however much the machine has. The
// answer is the smaller of the two rooms.
#include <cstdint>
#include <functional>
#include <string>

struct MemoryStatus {
    int64_t m_TotalMB = 0;
    // What can be taken without swapping: MemAvailable, or the cgroup's
    // room when that is smaller.
    int64_t m_AvailableMB = 0;
    // Free swap the program may also fill; 0 under a cgroup's memory limit,
    // where the limit is what counts.
    int64_t m_SwapFreeMB = 0;
};

MemoryStatus QueryMemoryStatus();
// An empty function restores the system's answer.
void SetMemoryStatusSource(std::function<MemoryStatus()> source);

// The memory limit of the process's cgroup and the room under it: the
// smallest limit, and the smallest limit less usage, of its group and every
// group above it. Usage leaves out the page cache of files (the active and
// the inactive file pages of memory.stat), which the kernel takes back
// before its OOM killer ends anything in the group: a group full of cache
// still has room for a file that fits. -1 where no level sets a limit.
struct CgroupMemory {
    int64_t m_LimitBytes = -1;
    int64_t m_RoomBytes = -1;
};
// Reads cgroup v2 (memory.max, memory.current) or v1 (memory.limit_in_bytes,
// memory.usage_in_bytes under "memory/") files below `root`, the group named
// in `membership` (the form of /proc/self/cgroup).
CgroupMemory ReadCgroupMemory(const std::string& root, const std::string& membership);
// Where QueryMemoryStatus looks: "/sys/fs/cgroup" and "/proc/self/cgroup"
// unless a test gives a fake folder; empty strings restore them.
void SetCgroupPaths(const std::string& root, const std::string& membership);

// The one gate before memory that grows with the input. Under a
// container's limit an allocation the system cannot back still succeeds, and
// the kernel ends the program when its pages are first written, with no word
// and every unsaved document lost. So every allocation of kRoomCheckBytes or
// more (each `new`, so each std::vector, of the program) and the pieces of
// an array growing in smaller ones (TakeRoomInPieces) first asks QueryMemoryStatus for room, and fails as an
// allocation fails, with std::bad_alloc ("Not enough memory" in every
// message), where the room is short. Freed memory the allocator keeps for
// reuse counts as used, so it is handed back and the room asked again before
// a refusal. A room of -1 (not known) refuses nothing.
inline constexpr int64_t kRoomCheckBytes = int64_t{32} << 20;
// What every ask leaves free. Between two asks memory still grows unasked:
// up to kRoomCheckBytes of a watched work's pieces, and the small
// allocations nobody counts (a result's last vector, a message's text). An
// ask that took the room to the byte left none for them, and the kernel
// ended the program where a slightly larger or smaller group would have
// computed or refused; with the margin an ask is refused where less than a
// watch's step would be left.
inline constexpr int64_t kRoomMarginBytes = kRoomCheckBytes;
// Throws std::bad_alloc when `bytes` more do not fit with kRoomMarginBytes
// left over.
void AskForRoom(int64_t bytes);
// For arrays that grow by pieces under kRoomCheckBytes: asks for
// kRoomCheckBytes ahead each time the pieces taken since the last ask pass
// it; where the room is smaller than that, for each piece alone, so that
// what fits is never refused.
void TakeRoomInPieces(int64_t bytes);

// Work whose memory comes in pieces under kRoomCheckBytes (the rows of a
// result, the cells of a table, per-variable vectors) never meets the gate
// one piece at a time. While a watch stands in a thread, every `new` and
// `delete` of that thread counts, and each time the memory taken (less what
// was given back) since the last ask passes kRoomCheckBytes it asks for as
// much room again, so such work stops
// with std::bad_alloc before the kernel ends the program. Only work that
// reports bad_alloc as "Not enough memory." stands a watch (an analysis, an
// export of results): elsewhere a small allocation is not prepared to fail.
// The outermost watch asks for a step as it is made (its first pieces come
// before any ask), so it throws std::bad_alloc where that does not fit.
// Watches nest; the counting ends with the outermost.
class CRoomWatch {
public:
    CRoomWatch();
    // For work that asked for the room of its first `askedBytes` of pieces
    // itself (AskForRoom): the watch asks nothing as it is made, those
    // pieces do not ask again, and what grows beyond them is counted as
    // above.
    explicit CRoomWatch(int64_t askedBytes);
    ~CRoomWatch();
    CRoomWatch(const CRoomWatch&) = delete;
    CRoomWatch& operator=(const CRoomWatch&) = delete;
};
// Lifts the watches of this thread for its scope: for what runs inside a
// watched work but is not part of it (the events a progress pump or a
// message box hands out), whose allocations must not fail.
class CRoomWatchPause {
public:
    CRoomWatchPause();
    ~CRoomWatchPause();
    CRoomWatchPause(const CRoomWatchPause&) = delete;
    CRoomWatchPause& operator=(const CRoomWatchPause&) = delete;

private:
    int m_Watches;
};
// For watched work that asks up front for the room of the pieces it is
// about to make (a result of many small blocks whose size is known): those
// pieces, up to `bytes`, do not ask again as the watch counts them; what
// they take beyond it is counted as before. Outside a watch, AskForRoom.
void AskForRoomForPieces(int64_t bytes);
// A page of many small blocks let go so that its replacement has the room
// (a result in a memory group too small for two): the heap keeps what it
// freed, its pages in place, and the small blocks of the replacement take
// those pages again first. While one of these stands in a thread, the asks
// there for small blocks (a watch's steps, AskForRoomForPieces) count that
// memory as room, as far as the heap still holds it free. Without it the
// gate, which counts the heap's free memory as used, hands those pages back
// to the system before each replacement, and the replacement takes every
// one of them again through a page fault. Asks for a block of its own
// mapping (kRoomCheckBytes or more) never count it, nor does any ask once
// the free heap was handed back.
class CFreedRoom {
public:
    // Marks the heap's free memory before the freeing.
    CFreedRoom();
    ~CFreedRoom();
    CFreedRoom(const CFreedRoom&) = delete;
    CFreedRoom& operator=(const CFreedRoom&) = delete;
    // What the freeing since the mark added to the free heap counts.
    void Freed();
    // What of it the heap still holds free now (0 where it is not known).
    static int64_t Left();

private:
    int64_t m_Before = 0;
    int64_t m_Bytes = 0;
    unsigned m_Releases = 0;
    CFreedRoom* m_Outer = nullptr;
};
// Memory held only as long as nothing else needs it: the page a
// computation replaces, kept aside so that a stop can give it back. While
// one stands in a thread, an ask there that finds no room, even with the
// free heap handed back, has it let go first (the newest first) and asks
// again, so what it holds never refuses anything: the work then goes on in
// the room it would have had without it. One that cannot make the room
// stays: `bytes` is what it holds as its owner counts it, and what letting
// go gives back is taken to be at most twice that and kRoomCheckBytes more
// (the allocator's headers, the pages it shares with other blocks). The
// watches of the thread do not count what letting go frees. Letting go may
// leave some of it on its way out (the page cache of a file it was written
// to, on its way to the disk): `settle` waits until that is gone, true where
// there was any. An ask that finds no room has it settled before it lets go
// of anything else or refuses, so what is on its way never refuses what
// would fit without it.
class CYieldingRoom {
public:
    CYieldingRoom(int64_t bytes, std::function<void()> letGo, std::function<bool()> settle = {});
    ~CYieldingRoom();
    CYieldingRoom(const CYieldingRoom&) = delete;
    CYieldingRoom& operator=(const CYieldingRoom&) = delete;
    // True once it was let go for an ask.
    bool GaveWay() const { return m_GaveWay; }
    // Lets go of what stands in this thread, as far as that makes room for
    // `bytes`; true when it then fits. `smallBlocks`: as Ask's.
    static bool GiveWayTo(int64_t bytes, bool smallBlocks);
    // True where one stands in this thread that was not let go yet.
    static bool Stands();

private:
    int64_t m_Bytes = 0;
    std::function<void()> m_LetGo;
    std::function<bool()> m_Settle;
    bool m_GaveWay = false;
    CYieldingRoom* m_Outer = nullptr;
};

// For work that takes memory the allocator of `new` never sees (a GUI
// kit's containers and images, a graphics driver's buffers): asks, when a
// watch stands, as the counted pieces of `new` do.
void CountWatchedBytes(int64_t bytes);

// Big arrays are filled page by page; with huge pages the kernel takes one
// fault per 2 MB instead of one per 4 KB, which is most of the cost of
// filling fresh memory. Advises the whole 2 MB pages inside [data, data +
// bytes) when the range holds at least minBytes.
void AdviseHugePages(void* data, int64_t bytes, int64_t minBytes = int64_t{8} << 20);
