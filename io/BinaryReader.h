#pragma once

// The one way the readers of foreign files take bytes from a file: a
// buffered little-endian cursor whose every read is checked against the
// bytes that remain, and fixed-size records whose fields are read by offset
// with the same check. A read past the end throws CBinaryReadError; nothing
// is ever read from outside the file or the record.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/DataFile.h"

class CBinaryReadError : public std::runtime_error {
public:
    CBinaryReadError(const std::string& text, int64_t position) : std::runtime_error(text), m_Position(position) {}
    int64_t m_Position;
};

namespace binary {

template <class T>
T FromLittleEndian(T value)
{
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
        std::reverse(bytes.begin(), bytes.end());
        return std::bit_cast<T>(bytes);
    }
    return value;
}

// A little-endian value at p, which need not be aligned.
template <class T>
T LoadLittleEndian(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return FromLittleEndian(value);
}

// Text of a fixed-width field: its bytes up to the first zero.
std::string TextOfField(const uint8_t* bytes, size_t width);

} // namespace binary

// A fixed-size record (a file header, a channel header) held whole; its
// fields are read by offset, each read checked against the record's size.
class CBinaryRecord {
public:
    CBinaryRecord() = default;
    explicit CBinaryRecord(std::vector<uint8_t> bytes, int64_t filePosition = 0)
        : m_Bytes(std::move(bytes)), m_FilePosition(filePosition)
    {
    }

    int64_t Size() const { return static_cast<int64_t>(m_Bytes.size()); }
    uint8_t UInt8At(int64_t offset) const { return At<uint8_t>(offset); }
    int8_t Int8At(int64_t offset) const { return At<int8_t>(offset); }
    int16_t Int16At(int64_t offset) const { return At<int16_t>(offset); }
    uint16_t UInt16At(int64_t offset) const { return At<uint16_t>(offset); }
    int32_t Int32At(int64_t offset) const { return At<int32_t>(offset); }
    uint32_t UInt32At(int64_t offset) const { return At<uint32_t>(offset); }
    float FloatAt(int64_t offset) const { return At<float>(offset); }
    double DoubleAt(int64_t offset) const { return At<double>(offset); }
    // The field's bytes up to the first zero.
    std::string TextAt(int64_t offset, int64_t width) const;
    // True when the width bytes at offset equal the text (no terminator needed).
    bool BytesEqual(int64_t offset, const char* text, int64_t width) const;

private:
    void Check(int64_t offset, int64_t n) const;
    template <class T>
    T At(int64_t offset) const
    {
        Check(offset, static_cast<int64_t>(sizeof(T)));
        T value;
        std::memcpy(&value, m_Bytes.data() + offset, sizeof(T));
        return binary::FromLittleEndian(value);
    }

    std::vector<uint8_t> m_Bytes;
    int64_t m_FilePosition = 0;
};

class CBinaryReader {
public:
    static constexpr int64_t kDefaultBufferBytes = 1 << 20;

    explicit CBinaryReader(IQelByteSource& source, int64_t bufferBytes = kDefaultBufferBytes);

    // The size the reader was made with: a file that grows meanwhile is read
    // only up to it.
    int64_t Size() const { return m_Size; }
    int64_t Position() const { return m_BufStart + m_BufPos; }
    int64_t Remaining() const { return m_Size - Position(); }
    bool Has(int64_t n) const { return n >= 0 && n <= Remaining(); }

    // Throws unless 0 <= position <= Size().
    void Seek(int64_t position);
    void Skip(int64_t n) { Seek(Position() + Need(n)); }

    uint8_t ReadUInt8() { return Read<uint8_t>(); }
    int8_t ReadInt8() { return Read<int8_t>(); }
    int16_t ReadInt16() { return Read<int16_t>(); }
    uint16_t ReadUInt16() { return Read<uint16_t>(); }
    int32_t ReadInt32() { return Read<int32_t>(); }
    uint32_t ReadUInt32() { return Read<uint32_t>(); }
    int64_t ReadInt64() { return Read<int64_t>(); }
    double ReadDouble() { return Read<double>(); }
    float ReadFloat() { return Read<float>(); }

    void ReadBytes(void* dst, int64_t n);
    // n values, converted from little-endian.
    void ReadInt16s(int16_t* dst, int64_t n);
    void ReadInt32s(int32_t* dst, int64_t n);
    // A fixed-width text field.
    std::string ReadText(int64_t width);
    CBinaryRecord ReadRecord(int64_t n);

private:
    int64_t Need(int64_t n) const;
    void Fill();
    template <class T>
    T Read()
    {
        T value;
        if (m_BufLen - m_BufPos >= static_cast<int64_t>(sizeof(T))) {
            std::memcpy(&value, m_Buffer.data() + m_BufPos, sizeof(T));
            m_BufPos += static_cast<int64_t>(sizeof(T));
        } else {
            ReadBytes(&value, static_cast<int64_t>(sizeof(T)));
        }
        return binary::FromLittleEndian(value);
    }

    IQelByteSource& m_Source;
    int64_t m_Size;
    int64_t m_BufferBytes;
    std::vector<uint8_t> m_Buffer;
    int64_t m_BufStart = 0; // file position of m_Buffer[0]
    int64_t m_BufLen = 0;   // valid bytes in m_Buffer
    int64_t m_BufPos = 0;   // next byte in m_Buffer
};
