#pragma once
// Expected archive bytes, written field by field in little-endian order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ByteBuilder {
    std::vector<unsigned char> v;

    template <class T> ByteBuilder& Raw(T x)
    {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &x, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) // the test hosts are little-endian
            v.push_back(b[i]);
        return *this;
    }
    ByteBuilder& I32(int32_t x) { return Raw(x); }
    ByteBuilder& U32(uint32_t x) { return Raw(x); }
    ByteBuilder& I16(int16_t x) { return Raw(x); }
    ByteBuilder& U16(uint16_t x) { return Raw(x); }
    ByteBuilder& U8(uint8_t x) { return Raw(x); }
    ByteBuilder& F64(double x) { return Raw(x); }
    // Short counted string (below 255 bytes).
    ByteBuilder& Str(const std::string& s)
    {
        U8(static_cast<uint8_t>(s.size()));
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& Count(uint16_t n) { return U16(n); }
    // Tag of an object whose class is new in the stream.
    ByteBuilder& NewClass(const std::string& name, uint16_t schema)
    {
        U16(0xFFFF).U16(schema).U16(static_cast<uint16_t>(name.size()));
        v.insert(v.end(), name.begin(), name.end());
        return *this;
    }
};
