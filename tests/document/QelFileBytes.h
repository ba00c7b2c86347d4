#pragma once
// .qel files built byte by byte at the layout's offsets, independent of the
// writer.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A file built field by field: the file header with the comment "comment",
// start tick 5, end tick 90000, and room for the variable headers.
struct FileBytes {
    Bytes b;

    explicit FileBytes(int32_t version, int32_t varCount, double frequency = 40000.0)
    {
        b.assign(static_cast<size_t>(544 + 208 * varCount), 0);
        std::memcpy(b.data(), "QEL1", 4);
        Put<int32_t>(4, version);
        std::memcpy(b.data() + 8, "comment", 7);
        Put<double>(264, frequency);
        Put<int32_t>(272, 5);
        Put<int32_t>(276, 90000);
        Put<int32_t>(280, varCount);
    }
    template <class T> void Put(size_t at, T v)
    {
        if (b.size() < at + sizeof(T))
            b.resize(at + sizeof(T), 0);
        std::memcpy(b.data() + at, &v, sizeof(T));
    }
    void PutText(size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }
    // Variable header i: kind, header version, name, offset and count.
    size_t Var(int i, int32_t kind, int32_t headerVersion, const std::string& name, int32_t offset, int32_t count)
    {
        size_t h = 544 + 208 * static_cast<size_t>(i);
        Put<int32_t>(h + 0, kind);
        Put<int32_t>(h + 4, headerVersion);
        PutText(h + 8, name);
        Put<int32_t>(h + 72, offset);
        Put<int32_t>(h + 76, count);
        return h;
    }
    int32_t End() const { return static_cast<int32_t>(b.size()); }
    template <class T> void Append(std::initializer_list<T> values)
    {
        for (T v : values)
            Put<T>(b.size(), v);
    }
};

