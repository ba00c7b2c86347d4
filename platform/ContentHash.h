#pragma once
// A 64-bit checksum of a stream of bytes, the same however the stream is cut
// into pieces: enough to tell whether a file still holds the bytes a save
// wrote, at the speed of reading them. Not for anything an adversary picks.
#include <cstddef>
#include <cstdint>

class CContentHash {
public:
    void Add(const void* data, size_t n);
    // Of all the bytes added so far.
    uint64_t Value() const;

private:
    void Round(const unsigned char* block);

    uint64_t m_Lanes[4] = {0x9E3779B185EBCA87ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                           0x85EBCA77C2B2AE63ull};
    unsigned char m_Tail[32] = {};
    size_t m_TailSize = 0;
    uint64_t m_Total = 0;
};
