#include "platform/MemoryPolicy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void ApplyMemoryPolicy()
{
#if defined(__GLIBC__)
    // Setting either value turns off glibc's own adjustment of both, so both
    // are set: blocks under kOwnMappingBytes come from the heap (as they
    // would once glibc had raised its threshold to its own maximum), and the
    // heap keeps up to kKeptFreeHeapBytes free at its top.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes));
#endif
}

namespace {

// Brings the pages of a block in, as huge pages where the system gives them.
void Populate(char* data, size_t bytes)
{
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

} // namespace

void PrepareHeap(size_t bytes)
{
#if defined(__GLIBC__)
    // Blocks under the mapping threshold come from the heap; freed together
    // they join its free top again, which the policy keeps.
    constexpr size_t kBlock = std::min<size_t>(size_t{16} << 20, kOwnMappingBytes / 2);
    size_t left = std::min(bytes, kKeptFreeHeapBytes / 2);
    std::vector<void*> blocks;
    blocks.reserve(left / kBlock + 1);
    while (left > 0) {
        const size_t n = std::min(left, kBlock);
        void* block = std::malloc(n);
        if (!block)
            break;
        blocks.push_back(block);
        Populate(static_cast<char*>(block), n);
        left -= n;
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
#else
    (void)bytes;
#endif
}

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
