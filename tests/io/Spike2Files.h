#pragma once
// Spike2 .smr files written field by field: the 512-byte file header, the
// 140-byte channel headers and each channel's chain of data blocks. The
// blocks of all channels are laid out in turns, so chains cross each other
// as in recorded files. Used by the tests, the fuzz seeds and the benchmark.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/BinaryFileBuilder.h"

struct SmrTestBlock {
    int32_t time = 0;
    int items = 0;
    CBinaryFileBuilder bytes; // the items
};

struct SmrTestChannel {
    int kind = 1;
    std::string title;
    int physical = 0;
    int blockSize = 256;
    int extra = 0;
    int32_t divider = 1;
    float scale = 1.0f;
    std::string units; // of a waveform channel, up to 5 bytes
    int blocksField = -1; // the block count written; -1: the blocks given
    int blockSizeField = -1; // the block size written; -1: blockSize
    std::vector<SmrTestBlock> blocks;

    SmrTestChannel& Samples(int32_t time, const std::vector<int16_t>& samples)
    {
        SmrTestBlock b;
        b.time = time;
        b.items = static_cast<int>(samples.size());
        b.bytes.Int16s(samples);
        blocks.push_back(std::move(b));
        return *this;
    }
    SmrTestChannel& Times(const std::vector<int32_t>& times)
    {
        SmrTestBlock b;
        b.time = times.empty() ? 0 : times.front();
        b.items = static_cast<int>(times.size());
        for (int32_t t : times)
            b.bytes.Int32(t);
        blocks.push_back(std::move(b));
        return *this;
    }
    // Marker items: time and code, then the extra bytes.
    SmrTestChannel& Markers(const std::vector<std::pair<int32_t, int32_t>>& items)
    {
        SmrTestBlock b;
        b.time = items.empty() ? 0 : items.front().first;
        b.items = static_cast<int>(items.size());
        for (const auto& [t, code] : items)
            b.bytes.Int32(t).Int32(code).Zeros(static_cast<size_t>(extra));
        blocks.push_back(std::move(b));
        return *this;
    }
};

struct SmrTestFile {
    int version = 6;
    int U = 1;
    int A = 1;
    double baseUnit = 0.000001;
    int32_t length = 0;
    std::vector<std::string> comments;
    int channelCount = -1; // written count; -1: the channels given
    int headerBytes = -1;  // written size of the channel headers; -1: 140 each
    std::vector<SmrTestChannel> channels;

    CBinaryFileBuilder Build() const
    {
        const size_t n = channels.size();
        // Offsets of every block, laid out in turns across the channels.
        std::vector<std::vector<int64_t>> offsets(n);
        int64_t at = 512 + 140 * static_cast<int64_t>(n);
        std::vector<std::pair<size_t, size_t>> order;
        for (size_t round = 0;; ++round) {
            bool any = false;
            for (size_t c = 0; c < n; ++c) {
                if (round < channels[c].blocks.size()) {
                    offsets[c].push_back(at);
                    order.push_back({c, round});
                    at += channels[c].blockSize;
                    any = true;
                }
            }
            if (!any)
                break;
        }
        CBinaryFileBuilder b;
        b.Int16(version).Zeros(18).UInt16(static_cast<unsigned>(U)).UInt16(static_cast<unsigned>(A)).Zeros(6);
        b.Int16(channelCount < 0 ? static_cast<int>(n) : channelCount);
        b.UInt16(static_cast<unsigned>(headerBytes < 0 ? 140 * static_cast<int>(n) : headerBytes)).Zeros(6);
        b.Int32(length).Double(baseUnit).PadTo(112);
        for (size_t i = 0; i < 5; ++i) {
            const std::string line = i < comments.size() ? comments[i] : std::string();
            b.UInt8(static_cast<unsigned>(line.size())).Text(line, 79);
        }
        b.PadTo(512);
        for (size_t c = 0; c < n; ++c) {
            const SmrTestChannel& ch = channels[c];
            const size_t start = b.Size();
            b.Zeros(6).Int32(offsets[c].empty() ? -1 : static_cast<int32_t>(offsets[c].front())).Zeros(4);
            b.UInt16(static_cast<unsigned>(ch.blocksField < 0 ? static_cast<int>(ch.blocks.size()) : ch.blocksField));
            b.UInt16(static_cast<unsigned>(ch.extra)).Zeros(4).UInt16(static_cast<unsigned>(ch.blockSizeField < 0 ? ch.blockSize : ch.blockSizeField));
            b.PadTo(start + 102);
            b.Int32(ch.divider).Int16(ch.physical);
            b.UInt8(static_cast<unsigned>(ch.title.size())).Text(ch.title, 9).Zeros(4);
            b.UInt8(static_cast<unsigned>(ch.kind)).Zeros(1);
            b.UInt32(std::bit_cast<uint32_t>(ch.scale)).Zeros(4);
            b.UInt8(static_cast<unsigned>(ch.units.size())).Text(ch.units, 5);
            b.PadTo(start + 138);
            b.UInt16(static_cast<unsigned>(std::clamp<int32_t>(ch.divider, 0, 65535)));
        }
        for (const auto& [c, k] : order) {
            const SmrTestChannel& ch = channels[c];
            const SmrTestBlock& blk = ch.blocks[k];
            const size_t start = b.Size();
            const int64_t next = k + 1 < offsets[c].size() ? offsets[c][k + 1] : -1;
            // The time of the last item: a waveform's from its sample interval.
            int32_t end = blk.time;
            if (ch.kind == 1)
                end += (blk.items - 1) * A * ch.divider;
            else if (blk.items > 0)
                std::memcpy(&end, blk.bytes.Data().data() + (blk.bytes.Size() / static_cast<size_t>(blk.items)) *
                                                                static_cast<size_t>(blk.items - 1),
                            sizeof end);
            b.Zeros(4).Int32(static_cast<int32_t>(next)).Int32(blk.time).Int32(end);
            b.Int16(static_cast<int>(c)).Int16(blk.items);
            b.Bytes(blk.bytes.Str());
            b.PadTo(start + static_cast<size_t>(ch.blockSize));
        }
        return b;
    }
};
