#pragma once
// Cyberkinetics NEV files written field by field: the 336-byte basic header,
// 32-byte extended headers and packets of the header's packet size, in the
// first layout (major version 1: two address bytes) or a later one (packet
// ID). Used by the tests, the fuzz seeds and the neo cross-check.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Format.h"
#include "tests/support/BinaryFileBuilder.h"

struct NevTestFile {
    int major = 2;
    int minor = 0;
    // Electrode IDs of "NEUEVWAV" extended headers (other fields 0), written
    // before the plain ones that extendedCount adds.
    std::vector<int> electrodes;
    std::string magic = "NEURALEV";
    uint32_t packetSize = 104;
    uint32_t resolution = 30000;
    std::string comment;
    uint32_t extendedCount = 0;
    int extendedWritten = -1; // -1: as many as extendedCount
    CBinaryFileBuilder packets;

    // Later layout.
    NevTestFile& Neural(uint32_t ts, int id, int unit)
    {
        const size_t start = packets.Size();
        packets.UInt32(ts).UInt16(static_cast<unsigned>(id)).UInt8(static_cast<unsigned>(unit)).UInt8(0);
        for (size_t i = 8; i + 2 <= packetSize; i += 2)
            packets.Int16(static_cast<int>(i));
        packets.PadTo(start + packetSize);
        return *this;
    }
    NevTestFile& Digital(uint32_t ts, int bits, int dio, std::array<int16_t, 5> analog = {})
    {
        const size_t start = packets.Size();
        packets.UInt32(ts).UInt16(0).UInt8(static_cast<unsigned>(bits)).UInt8(0).UInt16(static_cast<unsigned>(dio));
        for (int16_t a : analog)
            packets.Int16(a);
        packets.PadTo(start + packetSize);
        return *this;
    }
    // First layout.
    NevTestFile& NeuralA(uint32_t ts, int a, int b, int unit)
    {
        const size_t start = packets.Size();
        packets.UInt32(ts).UInt8(static_cast<unsigned>(a)).UInt8(static_cast<unsigned>(b)).UInt8(0);
        packets.UInt8(static_cast<unsigned>(unit)).PadTo(start + packetSize);
        return *this;
    }
    NevTestFile& DigitalA(uint32_t ts, int bits, int dio, std::array<int16_t, 5> analog = {})
    {
        const size_t start = packets.Size();
        packets.UInt32(ts).UInt8(0).UInt8(0).UInt8(static_cast<unsigned>(bits)).UInt8(0);
        packets.UInt16(static_cast<unsigned>(dio));
        for (int16_t a : analog)
            packets.Int16(a);
        packets.PadTo(start + packetSize);
        return *this;
    }

    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder b;
        b.Text(magic, 8).UInt8(static_cast<unsigned>(major)).UInt8(static_cast<unsigned>(minor)).UInt16(1); // flags: 16-bit waveforms
        const uint32_t headerCount = extendedCount + static_cast<uint32_t>(electrodes.size());
        b.UInt32(336 + 32 * headerCount);
        b.UInt32(packetSize).UInt32(resolution).UInt32(resolution);
        b.UInt16(2020).UInt16(1).UInt16(3).UInt16(1).Zeros(8).Zeros(32); // time origin, application
        b.Text(comment, 256).UInt32(headerCount);
        for (int id : electrodes)
            b.Text("NEUEVWAV", 8).UInt16(static_cast<unsigned>(id)).Zeros(22);
        const uint32_t written = extendedWritten < 0 ? extendedCount : static_cast<uint32_t>(extendedWritten);
        for (uint32_t i = 0; i < written; ++i)
            b.Text("NEUEVWAV", 8).Zeros(24);
        b.Bytes(packets.Str());
        return b;
    }
};

// The neural packets of a recording made like a real one: units 1-3 of
// electrodes 1 to `electrodes`, each firing at random some 125 times a
// second, from `from` to before `to`, in time order.
struct NevPacket {
    uint32_t stamp;
    int id;
    int unit;
};
inline std::vector<NevPacket> NevRecording(uint32_t from, uint32_t to, unsigned seed, int electrodes = 8)
{
    std::mt19937 random(seed);
    std::vector<NevPacket> out;
    for (int id = 1; id <= electrodes; ++id)
        for (int unit = 1; unit <= 3; ++unit)
            for (uint32_t t = from + random() % 480; t < to; t += 1 + random() % 480)
                out.push_back({t, id, unit});
    std::stable_sort(out.begin(), out.end(), [](const NevPacket& a, const NevPacket& b) { return a.stamp < b.stamp; });
    return out;
}

// The packets from `first` to `first + count` written `late` ticks late, as a
// buffered writer does: after the packets up to `late` ticks past the last of
// them.
inline void NevWriteLate(std::vector<NevPacket>& packets, size_t first, size_t count, uint32_t late)
{
    const auto from = packets.begin() + static_cast<std::ptrdiff_t>(first);
    const std::vector<NevPacket> block(from, from + static_cast<std::ptrdiff_t>(count));
    packets.erase(from, from + static_cast<std::ptrdiff_t>(count));
    const uint32_t until = block.back().stamp + late;
    auto at = std::find_if(packets.begin() + static_cast<std::ptrdiff_t>(first), packets.end(),
                           [&](const NevPacket& p) { return p.stamp > until; });
    packets.insert(at, block.begin(), block.end());
}

// Each unit's spikes of a NEV 2.x file of 336-byte header and 104-byte
// packets, every packet placed by its own timestamp (and the packets from
// each of `restarts` on after the largest before it), as a reading that
// sorts nothing and restarts only there would place them.
inline std::map<std::string, std::vector<int32_t>> NevOwnTimestamps(const std::string& bytes,
                                                                     const std::vector<size_t>& restarts)
{
    constexpr size_t kHeader = 336;
    constexpr size_t kPacket = 104;
    std::map<std::string, std::vector<int32_t>> units;
    const size_t count = bytes.size() < kHeader ? 0 : (bytes.size() - kHeader) / kPacket;
    int64_t zero = 0, largest = 0;
    for (size_t k = 0; k < count; ++k) {
        const char* p = bytes.data() + kHeader + k * kPacket;
        uint32_t stamp = 0;
        uint16_t id = 0;
        std::memcpy(&stamp, p, 4);
        std::memcpy(&id, p + 4, 2);
        const int unit = static_cast<unsigned char>(p[6]);
        if (std::find(restarts.begin(), restarts.end(), k) != restarts.end())
            zero = largest + 1;
        largest = std::max<int64_t>(largest, zero + stamp);
        if (id >= 1 && id <= 255 && unit >= 1 && unit <= 16)
            units[FormatString("nr_%03d_%02d", id, unit)].push_back(static_cast<int32_t>(zero + stamp));
    }
    for (auto& [name, ticks] : units)
        std::sort(ticks.begin(), ticks.end());
    return units;
}
inline std::map<std::string, std::vector<int32_t>> NevOwnTimestamps(const std::string& bytes,
                                                                     size_t restart = SIZE_MAX)
{
    return NevOwnTimestamps(bytes, restart == SIZE_MAX ? std::vector<size_t>{} : std::vector<size_t>{restart});
}
