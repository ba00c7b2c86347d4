#pragma once
// A memory cgroup made of files: while the object lives, QueryMemoryStatus
// reads its limit and usage as the process's own group (the system's
// answer must be in use: no pinned SetMemoryStatusSource). Its folder is
// the process's own below `root`, as ctest runs a test and its program's
// shuffled run side by side.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/MemoryStatus.h"

class CFakeCgroup {
public:
    CFakeCgroup(const std::filesystem::path& root, int64_t limitBytes, int64_t usedBytes)
        : m_Root(root / std::to_string(::getpid()))
    {
        std::filesystem::create_directories(m_Root / "app.scope");
        std::ofstream(m_Root / "membership") << "0::/app.scope\n";
        Set(limitBytes, usedBytes);
        SetCgroupPaths(m_Root.string(), (m_Root / "membership").string());
    }
    ~CFakeCgroup()
    {
        SetCgroupPaths("", "");
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }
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
