/*
 * Turns plain descriptions of recordings into file bytes. The .plx and .ddt types collect settings
 * and samples first, and their const Build lays everything out in one pass, so it can be called
 * again after a change. The .spk type works the other way: each call appends a record to its
 * builder at once, so the order of calls is the order in the file. Sizes and counts can be set
 * apart from the data in several places, which lets a test describe a file that contradicts
 * itself.
 */
#pragma once
// Plexon .plx, .spk and .ddt files as the tests, fuzz seeds and benchmarks
// need them, written field by field with CBinaryFileBuilder. The .plx file
// header carries the fields other readers need too (date, waveform rate),
// so the same bytes serve an independent reader.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BinaryFileBuilder.h"

struct PlxTestFile {
    struct Dsp {
        std::string name;
        int channel;
        int gain;
    };
    struct EventChannel {
        std::string name;
        int channel;
    };
    struct Slow {
        std::string name;
        int channel;
        int frequency;
        int gain;
        int preampGain;
    };
    // One data block as it is stored. The waveform and word counts are separate from samples, so a
    // block pushed by hand may claim a size its samples do not have; Spike, Event and Continuous
    // keep them in step.
    struct Block {
        int type;
        unsigned upperByte;
        int32_t timestamp;
        int channel;
        int unit;
        int waveforms;
        int wordsPerWaveform;
        std::vector<int16_t> samples;
    };

    int32_t version = 106;
    std::string comment = "test file";
    int32_t frequency = 40000;
    int32_t pointsPerWave = 8;
    int32_t pointsPreThreshold = 2;
    int bitsPerSpikeSample = 12;
    int bitsPerSlowSample = 12;
    int spikeMaxMV = 3000;
    int slowMaxMV = 5000;
    int spikePreampGain = 1000;
    // Header counts other than the sizes of the lists below.
    std::optional<int32_t> dspCount;
    std::optional<int32_t> eventCount;
    std::optional<int32_t> slowCount;
    std::vector<Dsp> dsp;
    std::vector<EventChannel> events;
    std::vector<Slow> slow;
    std::vector<Block> blocks;
    // Fill the header's counts (TSCounts, WFCounts, EVCounts) from the blocks,
    // as the acquisition program does when it closes the file.
    bool headerCounts = false;

    // One waveform of the given samples (none when empty).
    void Spike(int32_t ts, int channel, int unit, std::vector<int16_t> wave = {}, int type = 1);
    void Event(int32_t ts, int channel, int unit);
    // The word travels in the unit field. A word of 0x8000 or more becomes negative there with the
    // same 16 bits: 0xFFFF is held as -1.
    void Strobed(int32_t ts, unsigned word) { Event(ts, 257, static_cast<int16_t>(word)); }
    void Continuous(int32_t ts, int channel, std::vector<int16_t> samples);

    CBinaryFileBuilder Build() const;
};

// .spk: records of an 8-byte header and their data.
struct SpkTestFile {
    CBinaryFileBuilder bytes;

    // length goes into the header as given and is not checked against data, so a record can
    // announce more or less than it holds. Returns itself so that calls can be chained.
    SpkTestFile& Record(const std::string& code4, int length, int parameter, const std::string& data);
    SpkTestFile& Ver(const std::string& text = "PLEXON SPK VERSION 1.0");
    SpkTestFile& Cmt(const std::string& text);
    // Entries of (name, channel code).
    SpkTestFile& Lnt(const std::vector<std::pair<std::string, int>>& entries);
    SpkTestFile& Tim();
    // Word 0 is the sequence marker (1 when nothing was lost).
    SpkTestFile& Int(int chipCode, const std::vector<uint16_t>& words, unsigned sequence = 1);
    SpkTestFile& Cls();

    // Gives the same bits as EventWord for channel 0, so an event word needs a channel other than
    // 0 to be told apart. The counter wraps at 1024: 1030 gives 0x8006.
    static uint16_t TimeWord(int counter) { return static_cast<uint16_t>(0x8000 | (counter & 0x3FF)); }
    // The top bit marks it off from a spike word. Five bits hold the channel and ten the offset:
    // channel 3 at offset 5 gives 0x8C05, and channel 32 wraps to 0.
    static uint16_t EventWord(int channel, int offset)
    {
        return static_cast<uint16_t>(0x8000 | ((channel & 0x1F) << 10) | (offset & 0x3FF));
    }
    // Same layout with the top bit clear: channel 3 at offset 5 gives 0x0C05.
    static uint16_t SpikeWord(int channel, int offset)
    {
        return static_cast<uint16_t>(((channel & 0x1F) << 10) | (offset & 0x3FF));
    }
};

struct DdtTestFile {
    int32_t version = 103;
    int32_t dataOffset = 432;
    double frequency = 1000.0;
    int32_t channels = 2;
    int32_t gain = 2;
    std::string comment = "ddt test";
    int bitsPerSample = 12;
    std::vector<uint8_t> channelGains; // up to 64
    int maxMagnitude = 5000;
    // Interleaved samples, written from the data offset.
    std::vector<int16_t> samples;

    CBinaryFileBuilder Build() const;
};

// ---------------------------------------------------------------------------

inline void PlxTestFile::Spike(int32_t ts, int channel, int unit, std::vector<int16_t> wave, int type)
{
    // Taken before wave is moved into the block, which leaves it empty.
    const int n = static_cast<int>(wave.size());
    blocks.push_back({type, 0, ts, channel, unit, n > 0 ? 1 : 0, n, std::move(wave)});
}

inline void PlxTestFile::Event(int32_t ts, int channel, int unit) { blocks.push_back({4, 0, ts, channel, unit, 0, 0, {}}); }

inline void PlxTestFile::Continuous(int32_t ts, int channel, std::vector<int16_t> samples)
{
    const int n = static_cast<int>(samples.size());
    blocks.push_back({5, 0, ts, channel, 0, 1, n, std::move(samples)});
}

inline CBinaryFileBuilder PlxTestFile::Build() const
{
    CBinaryFileBuilder b;
    // File header, 7504 bytes.
    b.Bytes("PLEX").Int32(version).Text(comment, 128).Int32(frequency);
    // A count set by the test wins over the list's size, even when it is 0, but the headers
    // written below still follow the lists.
    b.Int32(dspCount.value_or(static_cast<int32_t>(dsp.size())));
    b.Int32(eventCount.value_or(static_cast<int32_t>(events.size())));
    b.Int32(slowCount.value_or(static_cast<int32_t>(slow.size())));
    b.Int32(pointsPerWave).Int32(pointsPreThreshold);
    b.Int32(2024).Int32(5).Int32(17).Int32(12).Int32(30).Int32(15); // date and time (offset 160)
    b.Int32(0).Int32(frequency);                                    // fast read, waveform rate
    // This is the time of the last block in the list, not the largest one, so blocks should be
    // added in time order.
    b.Double(blocks.empty() ? 0.0 : blocks.back().timestamp);       // last timestamp (offset 192)
    b.UInt8(1).UInt8(1).UInt8(static_cast<unsigned>(bitsPerSpikeSample)).UInt8(static_cast<unsigned>(bitsPerSlowSample));
    b.UInt16(static_cast<unsigned>(spikeMaxMV)).UInt16(static_cast<unsigned>(slowMaxMV));
    b.UInt16(static_cast<unsigned>(spikePreampGain));
    b.PadTo(7504);
    if (headerCounts) {
        // The tables fill the header from 256 to its end: 130 channels by 5 units of 4 bytes take
        // 2600 bytes, which leads to 2856 and then 5456, and 512 more counts end at 7504. The
        // range checks below keep each patch inside its table; a block outside them is written to
        // the file but not counted.
        std::map<size_t, int32_t> counts; // by offset in the header
        auto add = [&counts](size_t at) { ++counts[at]; };
        for (const Block& k : blocks) {
            if (k.type >= 1 && k.type <= 3 && k.channel >= 0 && k.channel < 130 && k.unit >= 0 && k.unit < 5) {
                // Channel 3, unit 2 gives 4 * (3 * 5 + 2) = 68, so its counts stand at 324 and
                // 2924.
                const size_t at = 4 * (static_cast<size_t>(k.channel) * 5 + static_cast<size_t>(k.unit));
                add(256 + at);
                if (k.waveforms > 0 && k.wordsPerWaveform > 0)
                    add(2856 + at);
            } else if (k.type == 4 && k.channel >= 0 && k.channel < 300) {
                // A strobed word on channel 257 is counted at 5456 + 1028 = 6484.
                add(5456 + 4 * static_cast<size_t>(k.channel));
            } else if (k.type == 5 && k.channel >= 0 && k.channel < 212) {
                // From index 300 on: the samples of each continuous channel.
                for (size_t i = 0; i < k.samples.size(); ++i)
                    add(5456 + 4 * (300 + static_cast<size_t>(k.channel)));
            }
        }
        for (const auto& [at, n] : counts)
            b.Patch<int32_t>(at, n);
    }
    for (const Dsp& d : dsp) {
        // PadTo takes a position in the whole file, so the start is kept to give each header its
        // fixed size.
        const size_t start = b.Size();
        b.Text(d.name, 32).Text(d.name, 32).Int32(d.channel).Int32(frequency).Int32(d.channel).Int32(0).Int32(d.gain);
        b.PadTo(start + 1020);
    }
    for (const EventChannel& e : events) {
        const size_t start = b.Size();
        b.Text(e.name, 32).Int32(e.channel);
        b.PadTo(start + 296);
    }
    for (const Slow& s : slow) {
        const size_t start = b.Size();
        b.Text(s.name, 32).Int32(s.channel).Int32(s.frequency).Int32(s.gain).Int32(1).Int32(s.preampGain);
        b.PadTo(start + 296);
    }
    // Each block is a 16-byte header followed by its samples, in list order; nothing is sorted.
    for (const Block& k : blocks) {
        b.Int16(k.type).UInt16(k.upperByte).Int32(k.timestamp).Int16(k.channel).Int16(k.unit);
        b.Int16(k.waveforms).Int16(k.wordsPerWaveform).Int16s(k.samples);
    }
    return b;
}

inline SpkTestFile& SpkTestFile::Record(const std::string& code4, int length, int parameter, const std::string& data)
{
    bytes.Text(code4, 4).Int16(length).Int16(parameter).Bytes(data);
    return *this;
}

inline SpkTestFile& SpkTestFile::Ver(const std::string& text)
{
    // The explicit length 4 keeps the null as part of the code; from the literal alone the string
    // would stop after three letters.
    return Record(std::string("VER\0", 4), static_cast<int>(text.size()), 0, text);
}

inline SpkTestFile& SpkTestFile::Cmt(const std::string& text)
{
    return Record(std::string("CMT\0", 4), static_cast<int>(text.size()), 0, text);
}

inline SpkTestFile& SpkTestFile::Lnt(const std::vector<std::pair<std::string, int>>& entries)
{
    // Entries are built apart first because the record's length must be known before its header is
    // written. Each takes 40 bytes, so three entries give a length of 120.
    CBinaryFileBuilder data;
    for (const auto& [name, code] : entries) {
        const size_t start = data.Size();
        data.Text(name, 12).Int16(code);
        data.PadTo(start + 40);
    }
    return Record(std::string("LNT\0", 4), static_cast<int>(data.Size()), 0, data.Str());
}

inline SpkTestFile& SpkTestFile::Tim() { return Record(std::string("TIM\0", 4), 0, 0, ""); }

inline SpkTestFile& SpkTestFile::Int(int chipCode, const std::vector<uint16_t>& words, unsigned sequence)
{
    CBinaryFileBuilder data;
    // The marker counts in the length: five words make 2 + 10 = 12 bytes. The chip code goes into
    // the header's parameter.
    data.UInt16(sequence);
    for (uint16_t w : words)
        data.UInt16(w);
    return Record(std::string("INT\0", 4), static_cast<int>(data.Size()), chipCode, data.Str());
}

inline SpkTestFile& SpkTestFile::Cls() { return Record(std::string("CLS\0", 4), 0, 0, ""); }

inline CBinaryFileBuilder DdtTestFile::Build() const
{
    CBinaryFileBuilder b;
    b.Int32(version).Int32(dataOffset).Double(frequency).Int32(channels);
    b.PadTo(44);
    b.Int32(gain).Text(comment, 128).UInt8(static_cast<unsigned>(bitsPerSample));
    // Exactly 64 gains are written: a shorter list is filled up with zeros, and entries past the
    // 64th are dropped.
    for (size_t i = 0; i < 64; ++i)
        b.UInt8(i < channelGains.size() ? channelGains[i] : 0);
    b.UInt8(0).Int16(maxMagnitude);
    b.PadTo(432);
    // An offset below 432 is still stored in the header, but the samples then start at 432.
    if (dataOffset > 432)
        b.PadTo(static_cast<size_t>(dataOffset));
    b.Int16s(samples);
    return b;
}
