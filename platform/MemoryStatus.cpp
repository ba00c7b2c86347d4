#include "platform/MemoryStatus.h"

#include <fstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::function<MemoryStatus()>& Source()
{
    static std::function<MemoryStatus()> source;
    return source;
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
    while (meminfo >> name >> kb >> unit) {
        if (name == "MemAvailable:") {
            status.m_AvailableMB = kb >> 10;
            return status;
        }
    }
    const long avail = sysconf(_SC_AVPHYS_PAGES);
    if (avail > 0 && pageSize > 0)
        status.m_AvailableMB = (static_cast<int64_t>(avail) * pageSize) >> 20;
    return status;
}

} // namespace

MemoryStatus QueryMemoryStatus() { return Source() ? Source()() : SystemMemoryStatus(); }

void SetMemoryStatusSource(std::function<MemoryStatus()> source) { Source() = std::move(source); }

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
