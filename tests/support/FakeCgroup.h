#pragma once
// A memory cgroup made of files: while the object lives, QueryMemoryStatus
// reads its limit and usage as the process's own group (the system's
// answer must be in use: no pinned SetMemoryStatusSource).
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/MemoryStatus.h"

class CFakeCgroup {
public:
    CFakeCgroup(const std::filesystem::path& root, int64_t limitBytes, int64_t usedBytes) : m_Root(root)
    {
        std::filesystem::create_directories(root / "app.scope");
        std::ofstream(root / "membership") << "0::/app.scope\n";
        Set(limitBytes, usedBytes);
        SetCgroupPaths(root.string(), (root / "membership").string());
    }
    ~CFakeCgroup() { SetCgroupPaths("", ""); }
    CFakeCgroup(const CFakeCgroup&) = delete;
    CFakeCgroup& operator=(const CFakeCgroup&) = delete;

    void Set(int64_t limitBytes, int64_t usedBytes) const
    {
        std::ofstream(m_Root / "app.scope" / "memory.max") << limitBytes << "\n";
        std::ofstream(m_Root / "app.scope" / "memory.current") << usedBytes << "\n";
    }

private:
    std::filesystem::path m_Root;
};
