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
std::atomic<size_t> g_PreparedBlocks{0};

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
    const size_t want = std::min(bytes, g_Kept / 3 * 2);
#if defined(__GLIBC__)
    // Free chunks below the top (an earlier document's, or a run's freed
    // behind a small block made while that run stood) are taken before the
    // top, by the run as by the blocks here: what they hold is the run's
    // whatever their size, and the top grows by the rest only (preparing
    // the whole size at the top as well would raise the peak by them).
    const struct mallinfo2 info = mallinfo2();
    const size_t below = info.fordblks > info.keepcost ? info.fordblks - info.keepcost : 0;
    const size_t held = std::min(want, below);
    // The blocks bring the pages in wherever the run's memory lies: first
    // in the chunks below (`heldLeft` of them), then at the top (`left`).
    // They are as big whether they land below or at the top, so a free
    // part takes as many of them behind a small block that stays as at
    // the top. Blocks under the mapping threshold come from the heap;
    // freed together they join their chunks and the free top again, which
    // the policy keeps.
    constexpr size_t kBlock = std::min<size_t>(size_t{16} << 20, kOwnMappingBytes / 2);
    const char* topStart = static_cast<const char*>(::sbrk(0)) - info.keepcost;
    size_t heldLeft = held;
    size_t left = want - held;
    std::vector<void*> blocks;
    blocks.reserve(want / kBlock + 2);
    while (heldLeft + left > 0) {
        size_t n = std::min(heldLeft + left, kBlock);
        // Taking in a few hundred MB can take seconds: the events are
        // handled as it goes, and a stopped calculation needs no more.
        if (CalculationStopped(n / 64))
            break;
        void* block = std::malloc(n);
        if (!block)
            break;
        if (static_cast<const char*>(block) < topStart) {
            const size_t fromHeld = std::min(heldLeft, n);
            const size_t fromTop = std::min(left, n - fromHeld);
            heldLeft -= fromHeld;
            left -= fromTop;
            n = fromHeld + fromTop;
        } else if (left == 0) {
            // No chunk below holds a block of this size: what is left
            // there is counted, its pages come in as the run writes them.
            std::free(block);
            break;
        } else {
            // Cut to what the top still needs; the rest joins the top.
            if (n > left) {
                n = left;
                if (void* cut = std::realloc(block, n))
                    block = cut;
            }
            left -= n;
        }
        blocks.push_back(block);
        PopulatePages(block, n);
        ++g_PreparedBlocks;
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    return want - left;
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

size_t PreparedHeapBlocks() { return g_PreparedBlocks; }
