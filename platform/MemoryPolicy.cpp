#include "platform/MemoryPolicy.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/AppServices.h"
#include "platform/MemoryStatus.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The allocator takes its trim threshold as an int.
constexpr size_t kMostKeptBytes = static_cast<size_t>(INT_MAX) & ~size_t{4095};

std::atomic<bool> g_Applied{false};
std::atomic<size_t> g_Kept{kKeptFreeHeapBytes};
std::atomic<unsigned> g_Releases{0};

// The heap keeps up to `bytes` free at its top from now on.
void KeepFreeHeap(size_t bytes)
{
    bytes = std::clamp(bytes, kKeptFreeHeapBytes, kMostKeptBytes);
    if (g_Kept.exchange(bytes) == bytes)
        return;
#if defined(__GLIBC__)
    // Only under the policy: setting the threshold turns off glibc's own
    // adjustment, which a process without the policy keeps.
    if (g_Applied)
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes));
#endif
}

} // namespace

void ApplyMemoryPolicy()
{
    g_Applied = true;
    g_Kept = kKeptFreeHeapBytes;
#if defined(__GLIBC__)
    // Setting either value turns off glibc's own adjustment of both, so both
    // are set: blocks under kOwnMappingBytes come from the heap (as they
    // would once glibc had raised its threshold to its own maximum), and the
    // heap keeps up to kKeptFreeHeapBytes free at its top.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes));
#endif
}

void PopulatePages(void* block, size_t bytes)
{
    char* data = static_cast<char*>(block);
    if (!data || bytes == 0)
        return;
#if defined(__linux__)
    constexpr uintptr_t kHuge = uintptr_t{1} << 21;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    const long page = ::sysconf(_SC_PAGESIZE);
    const uintptr_t mask = page > 0 ? static_cast<uintptr_t>(page) - 1 : 4095;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + mask) & ~mask;
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~mask;
    if (last > first && ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
#endif
    // Without the call, one write a page (a huge page takes one fault).
    for (size_t i = 0; i < bytes; i += 4096)
        static_cast<volatile char*>(data)[i] = 0;
}

size_t MemoryPolicyShare()
{
    const MemoryStatus status = QueryMemoryStatus();
    int64_t mb = status.m_TotalMB / 4;
    if (status.m_AvailableMB > 0)
        mb = std::min(mb, status.m_AvailableMB / 2);
    const size_t share = mb > 0 ? static_cast<size_t>(mb) << 20 : 0;
    return std::max(share, kKeptFreeHeapBytes);
}

size_t KeptFreeHeapBytes() { return g_Kept; }

size_t PrepareHeap(size_t bytes)
{
    if (!g_Applied)
        return 0;
    // What is kept must exceed what is prepared: glibc trims its free top
    // not to the threshold but to almost nothing, so a run that frees a
    // little more than is kept would hand every page back. The margin
    // covers an estimate that falls short. What was kept for a bigger run
    // stays until the memory is released (a document closed): lowering it
    // here would trim the pages this run is about to use.
    const size_t keep = std::min({MemoryPolicyShare(), kMostKeptBytes, bytes + bytes / 2});
    if (keep > g_Kept)
        KeepFreeHeap(keep);
    size_t want = std::min(bytes, g_Kept / 3 * 2);
#if defined(__GLIBC__)
    // Free chunks below the top are taken first; what they hold needs no
    // preparing here (their pages come in as they are written).
    const struct mallinfo2 info = mallinfo2();
    const size_t below = info.fordblks > info.keepcost ? info.fordblks - info.keepcost : 0;
    const size_t held = std::min(want, below);
    want -= held;
    // Blocks under the mapping threshold come from the heap; freed together
    // they join its free top again, which the policy keeps. A block that
    // lands in one of those free chunks below the top (they are taken
    // first) adds nothing to what the run will find: only the blocks that
    // grow the top count.
    constexpr size_t kBlock = std::min<size_t>(size_t{16} << 20, kOwnMappingBytes / 2);
    const char* topStart = static_cast<const char*>(::sbrk(0)) - info.keepcost;
    size_t left = want;
    std::vector<void*> blocks;
    blocks.reserve(left / kBlock + 1);
    while (left > 0) {
        // Never a small block, which any of many small free chunks would take.
        const size_t n = std::min(std::max(left, size_t{1} << 20), kBlock);
        // Taking in a few hundred MB can take seconds: the events are
        // handled as it goes, and a stopped calculation needs no more.
        if (CalculationStopped(n / 64))
            break;
        void* block = std::malloc(n);
        if (!block)
            break;
        blocks.push_back(block);
        PopulatePages(block, n);
        if (static_cast<const char*>(block) >= topStart)
            left -= std::min(left, n);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    return held + want - left;
#else
    (void)want;
    return 0;
#endif
}

void ReleaseFreeMemory()
{
    ++g_Releases;
    KeepFreeHeap(kKeptFreeHeapBytes);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

size_t FreeHeapBytes()
{
#if defined(__GLIBC__)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

unsigned FreeMemoryReleases() { return g_Releases; }
