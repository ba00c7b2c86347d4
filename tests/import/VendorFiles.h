/*
 * Builds recordings in memory so that readers can be tested against bytes whose every field is
 * known. Each struct collects settings, blocks or records, and most end in a Build() that lays
 * them out at fixed offsets and fills the gaps with padding. The adding methods return the object
 * itself, so a file can be written as one chain of calls. Values are mostly written as given,
 * without a check of their range, which lets a test create damaged files on purpose. The order of
 * calls is the order in the file, and in the DataWave builder a record type must be described
 * before its records are added.
 */
#pragma once
// Files of Alpha Omega, RC Electronics, CORTEX and DataWave built field by
// field from their layouts, for the reader tests, the fuzz seeds and the
// benchmark.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/BinaryFileBuilder.h"

// Writes the float by its bit pattern through the integer writer. Returning the builder allows
// nesting: in Float32(Float32(b, x), y) the value x is written first.
inline CBinaryFileBuilder& Float32(CBinaryFileBuilder& b, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return b.UInt32(bits);
}

// ---- Alpha Omega .MAP ----

// Records of a multiplexed ('7') block, one after another.
struct MapWords {
    std::vector<int16_t> m_Words;
    MapWords& Digital(int channel, int32_t time, int flag)
    {
        m_Words.push_back(static_cast<int16_t>(channel));
        Time(time);
        m_Words.push_back(static_cast<int16_t>(flag));
        return *this;
    }
    // Continuous and spike records: samples, then the time.
    MapWords& Samples(int channel, const std::vector<int16_t>& samples, int32_t time)
    {
        m_Words.push_back(static_cast<int16_t>(channel));
        m_Words.insert(m_Words.end(), samples.begin(), samples.end());
        Time(time);
        return *this;
    }
    MapWords& Port(int code, unsigned value, int32_t time)
    {
        m_Words.push_back(static_cast<int16_t>(code));
        m_Words.push_back(static_cast<int16_t>(value));
        Time(time);
        return *this;
    }
    MapWords& Raw(std::vector<int16_t> words)
    {
        m_Words.insert(m_Words.end(), words.begin(), words.end());
        return *this;
    }
    // Splits the time into two words, the low one first: 0x00012345 is stored as 0x2345 and then
    // 0x0001.
    void Time(int32_t t)
    {
        m_Words.push_back(static_cast<int16_t>(t & 0xFFFF));
        m_Words.push_back(static_cast<int16_t>((t >> 16) & 0xFFFF));
    }
};

// Version 1 and version 2 files differ in the header and in some name offsets, so version must be
// set before any channel is defined.
struct MapTestFile {
    int version = 2;
    std::string system = "MAPSYS";
    double start = 0.0;
    double end = 0.0;
    std::vector<CBinaryFileBuilder> blocks;

    // The common block start: length, type and a zero byte. Definition blocks pass a length of 0,
    // which Define replaces once the name is known.
    static CBinaryFileBuilder Head(int length, char type)
    {
        CBinaryFileBuilder b;
        b.UInt16(static_cast<unsigned>(length)).UInt8(static_cast<unsigned>(type)).UInt8(0);
        return b;
    }
    // A definition block: fixed part, then the name (its length fixes the
    // block's length) or none.
    MapTestFile& Define(CBinaryFileBuilder fields, int nameOffset, int fixed, const std::string& name)
    {
        fields.PadTo(static_cast<size_t>(nameOffset));
        if (name.empty()) {
            fields.Zeros(static_cast<size_t>(fixed - nameOffset));
        } else {
            // The name ends with a zero; blocks keep an even length.
            fields.Bytes(name).UInt8(0);
            if (fields.Size() % 2 != 0)
                fields.UInt8(0);
        }
        fields.Patch<uint16_t>(0, static_cast<uint16_t>(fields.Size()));
        blocks.push_back(fields);
        return *this;
    }
    MapTestFile& Board()
    {
        blocks.push_back(Head(4, '1'));
        return *this;
    }
    MapTestFile& Digital(int number, float rateKHz, const std::string& name = "")
    {
        CBinaryFileBuilder b = Head(0, '2');
        b.PadTo(8);
        // The word at offset 8 is 0 for a digital channel and 1 for an analog one, and the channel
        // number is at offset 12.
        b.Int16(0).Zeros(2).Int16(number).PadTo(18);
        Float32(b, rateKHz);
        return Define(b, version == 1 ? 28 : 30, 32, name);
    }
    MapTestFile& Continuous(int number, float rateKHz, int words, int pairing, const std::string& name = "")
    {
        CBinaryFileBuilder b = Head(0, '2');
        b.PadTo(8);
        b.Int16(1).Zeros(2).Int16(number).PadTo(18);
        // Offset 18 holds the mode. Zero makes the channel continuous; Spike writes 1 to 3 in the
        // same place.
        b.Int16(0).PadTo(24);
        Float32(b, rateKHz).Int16(words).Int16(pairing);
        return Define(b, 38, 40, name);
    }
    // mode 1 level, 2 external trigger, 3 window discriminator.
    MapTestFile& Spike(int mode, int number, float rateKHz, float preMs, float postMs, const std::string& name = "")
    {
        CBinaryFileBuilder b = Head(0, '2');
        b.PadTo(8);
        b.Int16(1).Zeros(2).Int16(number).PadTo(18);
        b.Int16(mode).PadTo(24);
        Float32(b, rateKHz).PadTo(32);
        Float32(Float32(b, preMs), postMs);
        // Each mode has fields of its own before the name, so the name offset grows with them.
        // Only mode 3 also depends on the version.
        const int offset = mode == 1 ? 48 : mode == 2 ? 42 : (version == 1 ? 73 : 82);
        const int fixed = mode == 1 ? 50 : mode == 2 ? 44 : (version == 1 ? 74 : 84);
        return Define(b, offset, fixed, name);
    }
    MapTestFile& Multiplexed(const MapWords& w)
    {
        // The length covers the 4 bytes of the head, 2 zero bytes and the words: 10 words give 26.
        CBinaryFileBuilder b = Head(static_cast<int>(6 + 2 * w.m_Words.size()), '7');
        b.Zeros(2).Int16s(w.m_Words);
        blocks.push_back(b);
        return *this;
    }
    // A single-channel block: the channel, then the payload words as given.
    MapTestFile& Single(int channel, const std::vector<int16_t>& payload)
    {
        CBinaryFileBuilder b = Head(static_cast<int>(6 + 2 * payload.size()), '5');
        b.Int16(channel).Int16s(payload);
        blocks.push_back(b);
        return *this;
    }
    MapTestFile& Mark(int channel, int32_t ms)
    {
        CBinaryFileBuilder b = Head(10, '8');
        b.Int16(channel).Int32(ms);
        blocks.push_back(b);
        return *this;
    }

    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder f;
        // The first block gives 60 as the position of the next one. Version 1 declares a length of
        // 40 but is padded to 60 as well, so the position holds for both.
        f.UInt16(version == 1 ? 40u : 60u).UInt8('h').UInt8(0).Int32(60).PadTo(20);
        f.Double(start).Double(end).PadTo(41);
        f.Text(version == 2 ? system : std::string(), 10).PadTo(60);
        // The second block starts at 60 and is 66 bytes long, which puts the first added block at
        // 126.
        f.UInt16(66).UInt8('0').UInt8(0).Int32(126).PadTo(126);
        for (const CBinaryFileBuilder& b : blocks)
            f.Bytes(b.Data().data(), b.Size());
        return f;
    }
};

// ---- Alpha Omega .SPK and .ISI ----

struct AoSpkTestFile {
    CBinaryFileBuilder b;
    AoSpkTestFile& Section(int sync = 0)
    {
        b.Bytes("SPK 12/05/2003 10:20:30 AO file x " + std::to_string(sync) + "\r\n\n");
        return *this;
    }
    AoSpkTestFile& EndSection()
    {
        // These two bytes close the section's binary records; the text after them ends in blank
        // lines that separate it from the next section.
        b.UInt8(0xFF).UInt8(0);
        b.Bytes("\r\nend of this section data 12/05/2003 10:21:30\r\n\n\n\n\n");
        return *this;
    }
    AoSpkTestFile& Rate(int group, int32_t hz)
    {
        b.UInt8(0x30u | static_cast<unsigned>(group)).UInt8(0).Int32(hz);
        return *this;
    }
    AoSpkTestFile& Announce(int group, int unit, uint32_t count)
    {
        // The unit takes the top three bits and the count the other 29: unit 2 with 5 spikes is
        // 0x40000005. A unit above 7 would lose its high bits.
        b.UInt8(0x50).UInt8(static_cast<unsigned>(group)).UInt32(count | (static_cast<uint32_t>(unit) << 29));
        return *this;
    }
    // 100 samples, packed 12 bits each.
    AoSpkTestFile& Wave(int group, int code, const std::vector<int>& samples)
    {
        b.UInt8(0x40).UInt8(static_cast<unsigned>(group * 4 + code));
        // Four samples of 12 bits fill 6 bytes, the first sample in the lowest bits: 1, 2, 0, 0 is
        // stored as 01 20 00 00 00 00. The 100 samples take 150 bytes; missing samples are zero,
        // and negative ones keep their low 12 bits.
        for (size_t k = 0; k < 100; k += 4) {
            uint64_t bits = 0;
            for (size_t j = 0; j < 4; ++j) {
                const int v = k + j < samples.size() ? samples[k + j] : 0;
                bits |= static_cast<uint64_t>(v & 0xFFF) << (12 * j);
            }
            for (int i = 0; i < 6; ++i)
                b.UInt8(static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
        }
        return *this;
    }
    AoSpkTestFile& Trigger(int kind, int group, uint32_t count)
    {
        b.UInt8((kind == 1 ? 0x80u : 0x90u) | static_cast<unsigned>(group)).UInt8(0).UInt32(count);
        return *this;
    }
    AoSpkTestFile& Port(int port, int32_t interval, unsigned value)
    {
        b.UInt8(0xC0u | static_cast<unsigned>(port)).UInt8(0).Int32(interval).UInt8(0).UInt8(value);
        return *this;
    }
    AoSpkTestFile& Raw(unsigned type)
    {
        b.UInt8(type);
        return *this;
    }
};

struct AoIsiTestFile {
    CBinaryFileBuilder b;
    // Reserves the 52 header bytes, so that records can be appended straight after them.
    AoIsiTestFile() { b.Zeros(52); }
    AoIsiTestFile& Record(int type, int channel, uint32_t value)
    {
        // One byte holds the type in its high half and the channel in its low half: type 1 on
        // channel 2 is 0x12. With the value a record is 5 bytes long.
        b.UInt8(static_cast<unsigned>(type << 4 | channel)).UInt32(value);
        return *this;
    }
    AoIsiTestFile& Spike(int channel, int unit, uint32_t interval)
    {
        return Record(0, channel, interval | (static_cast<uint32_t>(unit) << 29));
    }
    CBinaryFileBuilder Build() const
    {
        // The trailer goes onto a copy, so Build() can be called again after more records have
        // been added.
        CBinaryFileBuilder f = b;
        f.Zeros(51);
        return f;
    }
};

// ---- RC Electronics ----

struct DatamaxChannel {
    int board = 0;
    int record = 0;
    uint32_t rate = 1000;
    int range = 1;
    std::string label = "NO LABEL";
};

struct DatamaxTestFile {
    int boards = 1;
    uint32_t sweeps = 1;
    std::string comment = "a recording";
    std::vector<DatamaxChannel> channels;
    // Sweep after sweep, board after board, the interleaved block.
    std::vector<int16_t> data;

    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder f;
        f.Bytes("DATAMAX").PadTo(12);
        f.Int32(boards).PadTo(20);
        f.UInt32(sweeps).PadTo(624);
        f.Text(comment, 100).PadTo(1904);
        for (int b = 0; b < boards; ++b) {
            const size_t at = f.Size();
            // A board's header is 1608 bytes with room for eight records of 200. Records without a
            // channel in the list stay zero.
            f.Zeros(1608);
            for (const DatamaxChannel& c : channels) {
                if (c.board != b)
                    continue;
                // Record 2 starts 420 bytes into the board's header. The label goes in without an
                // end mark and relies on the zeros around it, so it must stay shorter than the 112
                // bytes before the field at 132.
                const size_t r = at + 20 + 200 * static_cast<size_t>(c.record);
                f.Patch<uint32_t>(r, c.rate);
                f.Patch<int32_t>(r + 4, c.range);
                for (size_t i = 0; i < c.label.size(); ++i)
                    f.Patch<uint8_t>(r + 20 + i, static_cast<uint8_t>(c.label[i]));
                f.Patch<int32_t>(r + 132, 1);
            }
        }
        // The samples start at 65536 whatever the number of boards. Even the nine boards of the
        // refusal test end at 16376, well before that.
        f.PadTo(65536);
        f.Int16s(data);
        return f;
    }
};

struct PrmTestFile {
    std::string comment = "12-bit test";
    int active = 3;
    int unit = 0;
    int interval = 100;
    std::vector<int> kinds = {3, 3, 3};

    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder f;
        f.Text(comment, 80);
        // Always writes 16 entries of 18 bytes, the kind first; channels beyond the list get kind
        // 0.
        for (size_t i = 0; i < 16; ++i)
            f.UInt8(i < kinds.size() ? static_cast<unsigned>(kinds[i]) : 0u).Zeros(17);
        f.PadTo(549);
        // The fields from here on lie at odd offsets (549, 555 and 557), so a reader can't overlay
        // them with aligned integers.
        f.Int16(active).PadTo(555);
        f.Int16(unit).Int16(interval).PadTo(1024);
        return f;
    }
};

// ---- CORTEX ----

struct CortexTrial {
    int condition = 1;
    int repeat = 2;
    int block = 3;
    int trial = 4;
    int eyeInterval = 0;
    int resolution = 0;
    int expected = 5;
    int response = 6;
    int error = 7;
    std::vector<int32_t> times;
    std::vector<int16_t> codes;
    std::vector<int16_t> eye;
    int skipped = 0;
};

inline CBinaryFileBuilder BuildCortex(const std::vector<CortexTrial>& trials)
{
    CBinaryFileBuilder f;
    for (const CortexTrial& t : trials) {
        f.Zeros(2).Int16(t.condition).UInt16(static_cast<unsigned>(t.repeat)).UInt16(static_cast<unsigned>(t.block));
        // The header gives its sizes in bytes, not in elements: three times are 12 and one code is
        // 2. The header itself is 26 bytes, and the data follows in the order times, codes, eye
        // samples, skipped bytes.
        f.UInt16(static_cast<unsigned>(t.trial)).UInt16(static_cast<unsigned>(4 * t.times.size()));
        f.UInt16(static_cast<unsigned>(2 * t.codes.size())).UInt16(static_cast<unsigned>(2 * t.eye.size()));
        f.UInt16(static_cast<unsigned>(t.skipped)).UInt8(static_cast<unsigned>(t.eyeInterval));
        f.UInt8(static_cast<unsigned>(t.resolution)).Int16(t.expected).Int16(t.response).Int16(t.error);
        for (int32_t v : t.times)
            f.Int32(v);
        f.Int16s(t.codes).Int16s(t.eye).Zeros(static_cast<size_t>(t.skipped));
    }
    return f;
}

// ---- DataWave ----

struct DataWaveTestFile {
    // Discovery: "Discovery" or ""; WorkBench: byte 402 = 2 or 3.
    std::string application = "Discovery";
    int workBenchByte = 0;
    std::string comment1;
    std::string comment2;
    std::vector<std::pair<int, int32_t>> descriptors;
    CBinaryFileBuilder records;

    DataWaveTestFile& Describe(int type, int32_t length)
    {
        descriptors.push_back({type, length});
        return *this;
    }
    // A record: type, probe, then the body padded to its described length.
    DataWaveTestFile& Record(int type, int probe, const CBinaryFileBuilder& body)
    {
        int32_t length = 0;
        for (const auto& [t, l] : descriptors)
            if (t == type)
                length = l;
        records.UInt8(static_cast<unsigned>(type)).UInt8(static_cast<unsigned>(probe));
        records.Bytes(body.Data().data(), std::min<size_t>(body.Size(), static_cast<size_t>(length)));
        if (body.Size() < static_cast<size_t>(length))
            records.Zeros(static_cast<size_t>(length) - body.Size());
        return *this;
    }
    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder f;
        f.UInt8(1).UInt8(0).PadTo(402);
        // Both variants use offset 402: a WorkBench file has its number there, a Discovery file
        // the start of the application's name.
        if (workBenchByte != 0)
            f.UInt8(static_cast<unsigned>(workBenchByte)).UInt8(0);
        else
            f.Text(application, 46);
        f.PadTo(448);
        f.Text(comment1, 64).Text(comment2, 64).PadTo(2050);
        // Each descriptor fills a block of 2050 bytes, the same size as the file header, so with
        // two descriptors the records begin at 6150.
        for (const auto& [type, length] : descriptors) {
            const size_t at = f.Size();
            f.UInt8(2).UInt8(0).UInt8(static_cast<unsigned>(type)).UInt8(0).Int32(length).Text("type", 20);
            f.PadTo(at + 2050);
        }
        f.Bytes(records.Data().data(), records.Size());
        return f;
    }
};
