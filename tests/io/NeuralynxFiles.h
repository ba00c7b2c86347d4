#pragma once
// Neuralynx files written field by field: the 16384-byte text header and
// the records of each kind. Used by the reader tests and the neo cross-check.
#include <cstdint>
#include <string>

#include "tests/support/BinaryFileBuilder.h"

// A Neuralynx file: the 16384-byte text header (when given) and records.
struct LynxFile {
    std::string header;
    bool withHeader = true;
    CBinaryFileBuilder records;

    CBinaryFileBuilder Build() const
    {
        CBinaryFileBuilder b;
        if (withHeader) {
            b.Bytes(header);
            b.PadTo(16384);
        }
        b.Bytes(records.Str());
        return b;
    }
    // A spike record of n channels, samples value = 100 * channel + point.
    void Spike(int channels, uint64_t us, int cell)
    {
        records.UInt64(us).Int32(0).Int32(cell).Zeros(32);
        for (int i = 0; i < 32; ++i)
            for (int k = 0; k < channels; ++k)
                records.Int16(100 * k + i);
    }
    void Csc(uint64_t us, int channel, int frequency, int valid, int16_t first = 0)
    {
        records.UInt64(us).Int32(channel).Int32(frequency).Int32(valid);
        for (int i = 0; i < 512; ++i)
            records.Int16(static_cast<int16_t>(first + i));
    }
    void Video(uint64_t us, uint32_t x, uint32_t y)
    {
        records.Zeros(6).UInt64(us).Zeros(1616 - 14).UInt32(x).UInt32(y).Zeros(1828 - 1624);
    }
    void Event(uint64_t us, int16_t ttl, const std::string& text)
    {
        records.Zeros(6).UInt64(us).Zeros(2).Int16(ttl).Zeros(38);
        records.Text(text, 128);
    }
};
