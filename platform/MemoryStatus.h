#pragma once
// The machine's physical memory, for readers that decide by it how to read
// a large file. Tests and benchmarks can pin the answer.
#include <cstdint>
#include <functional>

struct MemoryStatus {
    int64_t m_TotalMB = 0;
    int64_t m_AvailableMB = 0;
};

MemoryStatus QueryMemoryStatus();
// An empty function restores the system's answer.
void SetMemoryStatusSource(std::function<MemoryStatus()> source);

// Big arrays are filled page by page; with huge pages the kernel takes one
// fault per 2 MB instead of one per 4 KB, which is most of the cost of
// filling fresh memory. Advises the whole 2 MB pages inside [data, data +
// bytes) when the range holds at least minBytes.
void AdviseHugePages(void* data, int64_t bytes, int64_t minBytes = int64_t{8} << 20);
