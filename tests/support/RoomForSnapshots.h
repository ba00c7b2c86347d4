#pragma once

#include <cstdint>
#include <string>

#include "block/Block.h"

// Undo snapshots in tests follow the test, not how full this machine's disk
// is; the low-space rules have tests of their own.
inline void AssumeRoomForSnapshots(CBlock& block)
{
    block.m_FreeSpaceQuery = [](const std::string&, std::uint64_t& available, std::uint64_t& total) {
        total = std::uint64_t{1} << 40;
        available = total / 2;
        return true;
    };
}
