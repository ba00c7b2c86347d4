#pragma once
// Writes the stored layouts of foreign files byte by byte, little-endian,
// for the tests, the fuzz seeds and the benchmarks. Every field is written
// where the test says; nothing here knows the readers' constants.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class CBinaryFileBuilder {
public:
    CBinaryFileBuilder& Int8(int v) { return Raw<int8_t>(static_cast<int8_t>(v)); }
    CBinaryFileBuilder& UInt8(unsigned v) { return Raw<uint8_t>(static_cast<uint8_t>(v)); }
    CBinaryFileBuilder& Int16(int v) { return Raw<int16_t>(static_cast<int16_t>(v)); }
    CBinaryFileBuilder& UInt16(unsigned v) { return Raw<uint16_t>(static_cast<uint16_t>(v)); }
    CBinaryFileBuilder& Int32(int32_t v) { return Raw<int32_t>(v); }
    CBinaryFileBuilder& UInt32(uint32_t v) { return Raw<uint32_t>(v); }
    CBinaryFileBuilder& UInt64(uint64_t v) { return Raw<uint64_t>(v); }
    CBinaryFileBuilder& Double(double v) { return Raw<double>(v); }
    CBinaryFileBuilder& Int16s(const std::vector<int16_t>& values)
    {
        for (int16_t v : values)
            Int16(v);
        return *this;
    }
    CBinaryFileBuilder& Bytes(const void* data, size_t n)
    {
        const size_t start = m_Bytes.size();
        m_Bytes.resize(start + n);
        if (n > 0)
            std::memcpy(m_Bytes.data() + start, data, n);
        return *this;
    }
    CBinaryFileBuilder& Bytes(const std::string& text) { return Bytes(text.data(), text.size()); }
    // A fixed-width text field: the text cut to the width, zero-padded.
    CBinaryFileBuilder& Text(const std::string& text, size_t width)
    {
        const size_t n = std::min(text.size(), width);
        Bytes(text.data(), n);
        return Zeros(width - n);
    }
    CBinaryFileBuilder& Zeros(size_t n)
    {
        m_Bytes.insert(m_Bytes.end(), n, 0);
        return *this;
    }
    // Pads with zeros up to the offset (which must not lie behind the end).
    CBinaryFileBuilder& PadTo(size_t offset)
    {
        if (offset < m_Bytes.size())
            throw std::logic_error("PadTo: the layout already passed this offset");
        return Zeros(offset - m_Bytes.size());
    }
    template <class T>
    void Patch(size_t offset, T value)
    {
        if (offset + sizeof(T) > m_Bytes.size())
            throw std::logic_error("Patch: outside the bytes");
        WriteLittleEndian(m_Bytes.data() + offset, value);
    }

    size_t Size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_Bytes; }
    std::string Str() const { return std::string(m_Bytes.begin(), m_Bytes.end()); }
    void WriteTo(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }

private:
    template <class T>
    static void WriteLittleEndian(uint8_t* out, T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // The byte order of the stored files, whatever the machine's.
        const uint16_t probe = 1;
        if (*reinterpret_cast<const uint8_t*>(&probe) == 0) {
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        }
        std::memcpy(out, bytes, sizeof(T));
    }
    template <class T>
    CBinaryFileBuilder& Raw(T value)
    {
        m_Bytes.resize(m_Bytes.size() + sizeof(T));
        WriteLittleEndian(m_Bytes.data() + m_Bytes.size() - sizeof(T), value);
        return *this;
    }

    std::vector<uint8_t> m_Bytes;
};
