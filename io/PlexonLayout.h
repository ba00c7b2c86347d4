#pragma once
// Byte layouts of Plexon's .plx and .ddt file headers (little-endian), the
// one place that names their fields.

#include <cstdint>

// .plx: the file header, then one header per spike channel.
namespace plx {
constexpr int32_t kMagic = 0x58454C50; // "PLEX"
constexpr int32_t kMinVersion = 101;
constexpr int kFileHeaderSize = 7504;
constexpr int kMagicOffset = 0;
constexpr int kVersionOffset = 4;
constexpr int kCommentOffset = 8;
constexpr int kCommentSize = 128;
constexpr int kADFrequencyOffset = 136;
constexpr int kSpikeChannelCountOffset = 140;
constexpr int kEventChannelCountOffset = 144;
constexpr int kSlowChannelCountOffset = 148;
constexpr int kLastTimestampOffset = 192; // double
// int32 [130][5]: channel, unit.
constexpr int kTimestampCountsOffset = 256;
constexpr int kWaveformCountsOffset = 2856;
constexpr int kCountChannels = 130;
constexpr int kCountUnits = 5;
// int32 [512] by event channel.
constexpr int kEventCountsOffset = 5456;
constexpr int kEventCountEntries = 512;
// Spike-channel headers follow the file header.
constexpr int kChannelHeaderSize = 1020;
constexpr int kChannelNameOffset = 0;
constexpr int kChannelNameSize = 32;
constexpr int kChannelNumberOffset = 64;
// The count tables have room for channels 1 to 128.
constexpr int kMaxSpikeChannels = 128;
// Event channels with names of their own.
constexpr int kStrobedChannel = 257;
constexpr int kStartChannel = 258;
constexpr int kStopChannel = 259;
} // namespace plx

// .ddt: one header, then interleaved 16-bit samples.
namespace ddt {
constexpr int kHeaderSize = 432;
constexpr int kDataOffsetOffset = 4;
constexpr int kFrequencyOffset = 8; // double
constexpr int kChannelCountOffset = 16;
constexpr int kCommentOffset = 48;
constexpr int kCommentSize = 128;
} // namespace ddt
