#include "platform/MemoryPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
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

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
