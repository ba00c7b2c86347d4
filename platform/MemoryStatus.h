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
