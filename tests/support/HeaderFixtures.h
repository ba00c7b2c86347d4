/*
 * Builds file images as byte vectors in memory, placing each field at its named offset instead of
 * writing the fields in sequence. Both writers grow the vector when a field ends past it, so a
 * caller need not size it first. PlxFixture keeps the values a test sets and turns them into bytes
 * on request, while the .ddt image comes from a single call.
 */
#pragma once
// Small .plx and .ddt files built from the header layouts, for the File Info
// readers and the files pane.
#include "io/PlexonLayout.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The width written is sizeof(T), so the argument's type must match the field. Bytes go in the
// host's order, and growing fills a gap with zeros.
template <class T> void PutBytes(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    if (bytes.size() < offset + sizeof(T))
        bytes.resize(offset + sizeof(T));
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Adds no terminating null: a text as long as its field fills it completely.
inline void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text)
{
    if (bytes.size() < offset + text.size())
        bytes.resize(offset + text.size());
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

struct PlxFixture {
    int32_t m_Version = 105;
    std::string m_Comment = "test recording";
    int32_t m_ADFrequency = 40000;
    // Written as given, not derived from m_ChannelHeaders, so the two can disagree.
    int32_t m_SpikeChannels = 0;
    double m_LastTimestamp = 0.0;
    std::map<std::pair<int, int>, int32_t> m_TsCounts; // (channel, unit)
    std::map<std::pair<int, int>, int32_t> m_WfCounts;
    std::map<int, int32_t> m_EventCounts;
    std::vector<std::pair<std::string, int32_t>> m_ChannelHeaders; // name, channel number

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> b(plx::kFileHeaderSize);
        PutBytes(b, plx::kMagicOffset, plx::kMagic);
        PutBytes(b, plx::kVersionOffset, m_Version);
        PutText(b, plx::kCommentOffset, m_Comment.substr(0, plx::kCommentSize));
        PutBytes(b, plx::kADFrequencyOffset, m_ADFrequency);
        PutBytes(b, plx::kSpikeChannelCountOffset, m_SpikeChannels);
        PutBytes(b, plx::kLastTimestampOffset, m_LastTimestamp);
        // Rows are channels and columns are units: key (2, 1) lands 4 * (2 * kCountUnits + 1)
        // bytes into the table. Keys must fit the table, as nothing checks them here.
        for (const auto& [key, n] : m_TsCounts)
            PutBytes(b, plx::kTimestampCountsOffset + 4 * (key.first * plx::kCountUnits + key.second), n);
        for (const auto& [key, n] : m_WfCounts)
            PutBytes(b, plx::kWaveformCountsOffset + 4 * (key.first * plx::kCountUnits + key.second), n);
        for (const auto& [j, n] : m_EventCounts)
            PutBytes(b, plx::kEventCountsOffset + 4 * j, n);
        for (size_t i = 0; i < m_ChannelHeaders.size(); ++i) {
            const size_t at = plx::kFileHeaderSize + i * plx::kChannelHeaderSize;
            b.resize(at + plx::kChannelHeaderSize);
            PutText(b, at + plx::kChannelNameOffset, m_ChannelHeaders[i].first.substr(0, plx::kChannelNameSize));
            PutBytes(b, at + plx::kChannelNumberOffset, m_ChannelHeaders[i].second);
        }
        return b;
    }
};

// The data is dataBytes zeros directly after the header, wherever dataOffset points.
inline std::vector<uint8_t> MakeDdtBytes(int32_t channels, double frequency, int32_t dataOffset,
                                         const std::string& comment, size_t dataBytes)
{
    std::vector<uint8_t> b(ddt::kHeaderSize);
    PutBytes(b, 0, int32_t(101));
    PutBytes(b, ddt::kDataOffsetOffset, dataOffset);
    PutBytes(b, ddt::kFrequencyOffset, frequency);
    PutBytes(b, ddt::kChannelCountOffset, channels);
    PutText(b, ddt::kCommentOffset, comment.substr(0, ddt::kCommentSize));
    b.resize(b.size() + dataBytes, 0);
    return b;
}
