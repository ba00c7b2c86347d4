/*
 * Hashes a byte stream in 32-byte blocks. Add first completes a tail left by an earlier call,
 * feeds whole blocks to the four lanes through Round, and stores the remainder for the next call.
 * Value folds lanes, total length and tail together without changing the object, so adding can go
 * on afterwards.
 */
#include "platform/ContentHash.h"

#include <cstring>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

uint64_t Rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t Word(const unsigned char* p)
{
    uint64_t w = 0;
    // Built from the highest byte down, so the result is little-endian on any machine: bytes 01 02
    // and six zeros give 0x0201.
    for (int i = 7; i >= 0; --i)
        w = (w << 8) | p[i];
    return w;
}

uint64_t Mix(uint64_t lane, uint64_t word) { return Rotate(lane + word * kPrime2, 31) * kPrime1; }

} // namespace

void CContentHash::Round(const unsigned char* block)
{
    for (int k = 0; k < 4; ++k)
        m_Lanes[k] = Mix(m_Lanes[k], Word(block + 8 * k));
}

void CContentHash::Add(const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    m_Total += n;
    if (m_TailSize > 0) {
        const size_t k = n < sizeof m_Tail - m_TailSize ? n : sizeof m_Tail - m_TailSize;
        std::memcpy(m_Tail + m_TailSize, p, k);
        m_TailSize += k;
        p += k;
        n -= k;
        // Still short of a block; going on would set m_TailSize to 0 and lose the gathered bytes.
        if (m_TailSize < sizeof m_Tail)
            return;
        Round(m_Tail);
        m_TailSize = 0;
    }
    for (; n >= sizeof m_Tail; p += sizeof m_Tail, n -= sizeof m_Tail)
        Round(p);
    std::memcpy(m_Tail, p, n);
    m_TailSize = n;
}

uint64_t CContentHash::Value() const
{
    uint64_t h = Rotate(m_Lanes[0], 1) + Rotate(m_Lanes[1], 7) + Rotate(m_Lanes[2], 12) + Rotate(m_Lanes[3], 18);
    for (uint64_t lane : m_Lanes)
        h = (h ^ Mix(0, lane)) * kPrime1 + kPrime3;
    h ^= m_Total * kPrime2;
    for (size_t i = 0; i < m_TailSize; ++i)
        h = Rotate(h ^ (m_Tail[i] * kPrime1), 11) * kPrime2;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}
