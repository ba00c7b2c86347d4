#pragma once

// The Stranger acquisition system's file (.str): a 156-byte file header, one
// 56-byte header per variable, then each variable's int32 ticks (intervals:
// all starts, then all ends) at the offset its header gives. Little-endian.

#include <cstdint>

namespace stranger {

constexpr int64_t kFileHeaderSize = 156;
constexpr int64_t kVarHeaderSize = 56;

// File header
constexpr int64_t kMagic = 0;
constexpr int64_t kComment = 4;
constexpr int64_t kCommentSize = 128;
constexpr int64_t kTickMicroseconds = 132;
constexpr int64_t kStartTick = 136;
constexpr int64_t kEndTick = 140;
constexpr int64_t kVarCount = 144;

// Variable header
constexpr int64_t kName = 0;
constexpr int64_t kNameSize = 32;
constexpr int64_t kKind = 32;
constexpr int64_t kCount = 36;
constexpr int64_t kDataOffset = 40;
constexpr int64_t kItemBytes = 44;

constexpr int32_t kWrittenMagic = 270153200;
// Any magic whose quotient by 1000 is this is a Stranger file.
constexpr int32_t kMagicThousands = 270153;

enum Kind : int32_t { kNeuron = 0, kEvent = 1, kInterval = 2 };

} // namespace stranger
