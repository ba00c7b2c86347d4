#pragma once

// Internal helpers shared by the data-variable methods of CPar
// (ParTimestamps.cpp, ParWaveforms.cpp, ParContinuous.cpp). Not for callers
// outside document/.

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/Par.h"
#include "platform/AppServices.h"

namespace pardata {

// Number of usable intervals: starts and ends may differ in count before the
// document has checked the variable.
inline int IntervalCount(const CPar* intervals)
{
    if (!intervals)
        return 0;
    return static_cast<int>(std::min(intervals->m_Timestamps.size(), intervals->m_Ends.size()));
}

// Fragment bounds of a continuous variable that never leave the sample array,
// whatever m_Ends holds: start indexes are clamped to [0, N], a missing entry
// counts as N, and the last fragment always ends at N.
class FragmentBounds {
public:
    explicit FragmentBounds(const CPar& par)
        : m_ends(par.m_Ends),
          m_fragments(static_cast<int64_t>(par.m_Timestamps.size())),
          m_samples(static_cast<int64_t>(par.m_Samples.size()))
    {
    }

    int64_t Fragments() const { return m_fragments; }
    int64_t Samples() const { return m_samples; }

    int64_t Start(int64_t f) const
    {
        if (f >= m_fragments || f >= static_cast<int64_t>(m_ends.size()))
            return m_samples;
        return std::clamp<int64_t>(m_ends[static_cast<size_t>(f)], 0, m_samples);
    }
    // One past the last sample of fragment f; never before its start.
    int64_t End(int64_t f) const { return std::max(Start(f), Start(f + 1)); }
    int64_t Count(int64_t f) const { return End(f) - Start(f); }

private:
    const std::vector<int32_t>& m_ends;
    int64_t m_fragments;
    int64_t m_samples;
};

// Ticks outside the 32-bit range cannot be stored; they saturate.
inline int32_t ClampTick(int64_t tick)
{
    return static_cast<int32_t>(std::clamp<int64_t>(tick, INT32_MIN, INT32_MAX));
}

// A whole number of ticks or samples computed in doubles, into 64 bits:
// saturates far outside (a damaged sampling rate), 0 for NaN.
inline int64_t WholeTicks(double whole)
{
    if (!(whole == whole))
        return 0;
    return static_cast<int64_t>(std::clamp(whole, -9.0e18, 9.0e18));
}

} // namespace pardata

namespace pardata {

// Smallest and largest of n samples, merged into mn and mx. The plain loop
// over local copies is the form the compiler turns into packed minimum and
// maximum instructions (working on mn and mx themselves, which may alias the
// samples, it cannot).
//
// On x86-64 a run of at least eight samples goes eight at a time, the last
// eight overlapping the ones before where the count is no multiple of eight
// (a sample seen twice changes neither extreme), so no sample is left for a
// scalar tail. The two extremes are then folded across the lanes together:
// the bitwise complement reverses the order of 16-bit integers, so the
// complemented maxima are folded by the same minimum as the minima.
inline void MinMaxRun(const int16_t* p, size_t n, int16_t& mn, int16_t& mx)
{
    int16_t lo = mn;
    int16_t hi = mx;
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i vmin = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i vmax = vmin;
        size_t i = 8;
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            vmin = _mm_min_epi16(vmin, v);
            vmax = _mm_max_epi16(vmax, v);
        }
        if (i < n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 8));
            vmin = _mm_min_epi16(vmin, v);
            vmax = _mm_max_epi16(vmax, v);
        }
        const __m128i notMax = _mm_xor_si128(vmax, _mm_set1_epi32(-1));
        // Lanes 0-3 minima, lanes 4-7 complemented maxima, then halved twice.
        __m128i both = _mm_min_epi16(_mm_unpacklo_epi64(vmin, notMax), _mm_unpackhi_epi64(vmin, notMax));
        both = _mm_min_epi16(both, _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, 0x4E), 0x4E));
        both = _mm_min_epi16(both, _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, 0xB1), 0xB1));
        lo = std::min(lo, static_cast<int16_t>(_mm_extract_epi16(both, 0)));
        hi = std::max(hi, static_cast<int16_t>(~_mm_extract_epi16(both, 4)));
        mn = lo;
        mx = hi;
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
    mn = lo;
    mx = hi;
}

// Sum of n samples: 32-bit sums of stretches short enough not to overflow,
// added up in 64 bits. On x86-64 a multiply-add against ones adds each pair
// of neighbouring samples into a 32-bit lane: one instruction widens and adds
// eight samples, where the compiler's own vectorisation needs five.
inline int64_t SumRun(const int16_t* p, size_t n)
{
    constexpr size_t kFlush = size_t{1} << 16; // 2^16 samples of at most 2^15 stay below 2^31
    int64_t total = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi16(1);
    while (n - i >= 16) {
        const size_t stop = i + std::min(n - i, kFlush) / 16 * 16;
        __m128i a = _mm_setzero_si128();
        __m128i b = _mm_setzero_si128();
        for (; i < stop; i += 16) {
            a = _mm_add_epi32(a, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), ones));
            b = _mm_add_epi32(b, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)), ones));
        }
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi32(a, b));
        total += int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    while (i < n) {
        const size_t stop = std::min(n, i + kFlush);
        int32_t sum = 0;
        for (; i < stop; ++i)
            sum += p[i];
        total += sum;
    }
    return total;
}

} // namespace pardata
