#pragma once
// Plexon .plx, .spk and .ddt files as the tests, fuzz seeds and benchmarks
// need them, written field by field with CBinaryFileBuilder. The .plx file
// header carries the fields other readers need too (date, waveform rate),
// so the same bytes serve an independent reader.
#include <cstdint>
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

    // One waveform of the given samples (none when empty).
    void Spike(int32_t ts, int channel, int unit, std::vector<int16_t> wave = {}, int type = 1);
    void Event(int32_t ts, int channel, int unit);
    void Strobed(int32_t ts, unsigned word) { Event(ts, 257, static_cast<int16_t>(word)); }
    void Continuous(int32_t ts, int channel, std::vector<int16_t> samples);

    CBinaryFileBuilder Build() const;
};

// .spk: records of an 8-byte header and their data.
struct SpkTestFile {
    CBinaryFileBuilder bytes;

    SpkTestFile& Record(const std::string& code4, int length, int parameter, const std::string& data);
    SpkTestFile& Ver(const std::string& text = "PLEXON SPK VERSION 1.0");
    SpkTestFile& Cmt(const std::string& text);
    // Entries of (name, channel code).
    SpkTestFile& Lnt(const std::vector<std::pair<std::string, int>>& entries);
    SpkTestFile& Tim();
    // Word 0 is the sequence marker (1 when nothing was lost).
    SpkTestFile& Int(int chipCode, const std::vector<uint16_t>& words, unsigned sequence = 1);
    SpkTestFile& Cls();

    static uint16_t TimeWord(int counter) { return static_cast<uint16_t>(0x8000 | (counter & 0x3FF)); }
    static uint16_t EventWord(int channel, int offset)
    {
        return static_cast<uint16_t>(0x8000 | ((channel & 0x1F) << 10) | (offset & 0x3FF));
    }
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
