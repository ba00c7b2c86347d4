// CPar methods of sampled data (waveforms, type 10; continuous, type 13):
// millivolts, cached statistics, the drawing envelope; and of markers (type 6
// with text fields).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/ParData.h"
#include "document/SampleClock.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

namespace {

// Marks a cached statistic as not computed yet; the getters test for it with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The statistics below dereference the smallest or largest element and divide by the sample count,
// so they need at least one sample.
bool HasSampleData(const CPar& par)
{
    return (par.m_Type == PAR_WAVEFORMS || par.m_Type == PAR_CONTINUOUS) && !par.m_Samples.empty();
}

// Negative timestamps listed per marker before the rest go unmentioned.
constexpr int kMaxNegativeLines = 20;

} // namespace

// With a factor of 0.5 and an offset of 10, raw 20 becomes 20 mV and raw -20 becomes 0 mV.
double CPar::RawToMV(double raw) const
{
    return raw * m_ADFactor + m_MVOffset;
}

// Inverse of RawToMV, without rounding to a whole raw value. A zero factor has no inverse and
// gives 0.
double CPar::MVToRaw(double mv) const
{
    if (m_ADFactor == 0.0)
        return 0.0;
    return (mv - m_MVOffset) / m_ADFactor;
}

double CPar::GetWaveValue(int wave, int point) const
{
    if (m_Type != PAR_WAVEFORMS || m_PointsPerWave <= 0 || wave < 0 || point < 0)
        return 0.0;
    // Waveforms lie one after another, so with 32 points per wave, point 5 of wave 2 is sample 69.
    // The product is formed in 64 bits because it can exceed an int.
    const int64_t index = static_cast<int64_t>(wave) * m_PointsPerWave + point;
    if (index >= static_cast<int64_t>(m_Samples.size()))
        return 0.0;
    return RawToMV(m_Samples[static_cast<size_t>(index)]);
}

// Without samples this gives -1 and GetMaxValue gives 1, so the two still span a range. The cache
// holds the raw extreme, and the factor and offset are applied on each call.
double CPar::GetMinValue()
{
    if (!HasSampleData(*this))
        return -1.0;
    if (std::isnan(m_MinRaw) || m_AlwaysRecompute)
        m_MinRaw = *std::min_element(m_Samples.begin(), m_Samples.end());
    return m_MinRaw * m_ADFactor + m_MVOffset;
}

double CPar::GetMaxValue()
{
    if (!HasSampleData(*this))
        return 1.0;
    // Searched again only when the cache is NaN or m_AlwaysRecompute is set. Code that changes the
    // samples must otherwise reset the cache, or the old extreme is returned.
    if (std::isnan(m_MaxRaw) || m_AlwaysRecompute)
        m_MaxRaw = *std::max_element(m_Samples.begin(), m_Samples.end());
    return m_MaxRaw * m_ADFactor + m_MVOffset;
}

double CPar::GetMeanValue()
{
    if (!HasSampleData(*this))
        return 0.0;
    if (std::isnan(m_MeanMV) || m_AlwaysRecompute) {
        const double sum = static_cast<double>(pardata::SumRun(m_Samples.data(), m_Samples.size()));
        // Scaling the sum once equals averaging the converted samples. Raw 1, 2, 3, 6 with factor
        // 0.5 and offset 10 give 12 * 0.5 / 4 + 10 = 11.5. Unlike the extremes, the cached mean
        // already contains the factor and offset.
        m_MeanMV = sum * m_ADFactor / static_cast<double>(m_Samples.size()) + m_MVOffset;
    }
    return m_MeanMV;
}

// Fills only the statistics that are still NaN, so values already set stay. The two extremes share
// one pass over the samples.
void CPar::UpdateSampleStats()
{
    if (m_Samples.empty())
        return;
    if (std::isnan(m_MinRaw) || std::isnan(m_MaxRaw)) {
        // Starting from a real sample makes the pair a valid range for MinMaxRun to widen.
        int16_t mn = m_Samples[0];
        int16_t mx = m_Samples[0];
        pardata::MinMaxRun(m_Samples.data(), m_Samples.size(), mn, mx);
        if (std::isnan(m_MinRaw))
            m_MinRaw = mn;
        if (std::isnan(m_MaxRaw))
            m_MaxRaw = mx;
    }
    if (std::isnan(m_MeanMV)) {
        const double sum = static_cast<double>(pardata::SumRun(m_Samples.data(), m_Samples.size()));
        m_MeanMV = sum * m_ADFactor / static_cast<double>(m_Samples.size()) + m_MVOffset;
    }
}

// For a caller that already knows the extremes and the sum. The sum must cover all of m_Samples,
// and the samples must be in place first, since their count is the divisor and an empty array
// makes the call do nothing.
void CPar::SetSampleStats(int16_t minRaw, int16_t maxRaw, int64_t sum)
{
    if (m_Samples.empty())
        return;
    m_MinRaw = minRaw;
    m_MaxRaw = maxRaw;
    m_MeanMV = static_cast<double>(sum) * m_ADFactor / static_cast<double>(m_Samples.size()) + m_MVOffset;
}

void CPar::ClearSampleData()
{
    // For other types the timestamps are the data itself, so they are left alone.
    if (m_Type != PAR_WAVEFORMS && m_Type != PAR_CONTINUOUS)
        return;
    std::vector<int32_t>().swap(m_Timestamps);
    m_Ends.clear();
    m_Samples.clear();
    // The envelope described the samples that are gone.
    m_EnvMin.clear();
    m_EnvMax.clear();
    m_EnvLevelStart.clear();
    m_EnvLevelCount.clear();
    // Back to NaN, so that statistics of the old samples are not returned once new ones arrive.
    m_MinRaw = m_MaxRaw = m_MeanMV = kNaN;
}

// Averages, in millivolts, the samples whose ticks lie from `from` to `to`, both included. When
// the range holds no sample or the rates are unusable, the mean of the whole variable is returned
// instead.
double CPar::GetWaveMeanInRange(int from, int to)
{
    if (m_Type != PAR_WAVEFORMS || m_Timestamps.empty() || m_PointsPerWave <= 0)
        return 0.0;
    if (!(m_Y > 0.0) || !(m_Value > 0.0))
        return GetMeanValue();
    const int n = static_cast<int>(m_Timestamps.size());
    const int64_t points = m_PointsPerWave;
    const int64_t samples = static_cast<int64_t>(m_Samples.size());
    const SampleClock clock(*this);

    // The waveform before the first one at or after `from` may reach into the range, so the walk
    // begins there. With none before it, k stays 0.
    const int c = FindFirstAtOrAfter(m_Timestamps.data(), n, from, 0);
    int k = std::max(c - 1, 0);
    int64_t p = 0;
    if (m_Timestamps[static_cast<size_t>(k)] < from) {
        // Rounded down, so the sample found may lie just before `from`; the loop skips it. With 32
        // points 10 ticks apart from tick 0, `from` 105 starts at sample 10, while `from` 500
        // gives 50, beyond the waveform, and moves on to the next one.
        p = std::max<int64_t>(clock.FloorSamples(static_cast<int64_t>(from) - m_Timestamps[static_cast<size_t>(k)]), 0);
        if (p >= points) {
            ++k;
            p = 0;
            if (k >= n)
                return GetMeanValue();
        }
    }

    double sum = 0.0;
    int64_t count = 0;
    bool more = true;
    // Ends at the first sample after `to`, which relies on the timestamps being in ascending
    // order.
    for (int i = k; i < n && more; ++i) {
        const int64_t stamp = m_Timestamps[static_cast<size_t>(i)];
        // Only the first waveform starts part way in.
        for (int64_t j = (i == k ? p : 0); j < points; ++j) {
            const int64_t index = static_cast<int64_t>(i) * points + j;
            const int64_t tick = clock.Truncated(stamp, j);
            if (index >= samples || tick > to) {
                more = false; // past the range, or fewer samples than timestamps
                break;
            }
            if (tick < from)
                continue;
            sum += RawToMV(m_Samples[static_cast<size_t>(index)]);
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : GetMeanValue();
}

// Builds the extremes at several scales so that a drawing need not read every sample. Level 0 has
// one block per w ticks counted from tick 0, and each further level halves the number of blocks.
// All levels share m_EnvMin and m_EnvMax; m_EnvLevelStart and m_EnvLevelCount tell where each one
// lies.
void CPar::BuildMinMaxEnvelope(int w)
{
    if (m_Type != PAR_WAVEFORMS && m_Type != PAR_CONTINUOUS)
        return;
    CWaitCursor wait;
    m_EnvLevelStart.clear();
    m_EnvLevelCount.clear();
    // The negated comparisons also refuse NaN. The limit on ticks per sample bounds the 64-bit
    // products of sample number and step below.
    if (w <= 0 || !(m_Y > 0.0) || !(m_Value > 0.0) || !(m_Value / m_Y < 1.0e9)) {
        m_EnvMin.clear();
        m_EnvMax.clear();
        return;
    }

    const bool continuous = m_Type == PAR_CONTINUOUS;
    // Must come before the fragment bounds are created and read.
    if (continuous)
        UpdateFragmentEndIndex();
    // Rounded to whole ticks: 40000 / 1000 gives 40. It can become 0 when several samples fall on
    // one tick, and the steps below treat that case separately.
    const int64_t r = RoundToNearest(m_Value / m_Y); // ticks per sample
    const int64_t width = w;

    // Units: waveforms or fragments, each a (timestamp, first sample, count).
    const int64_t units = static_cast<int64_t>(m_Timestamps.size());
    const pardata::FragmentBounds fragments(*this);
    const int64_t samples = static_cast<int64_t>(m_Samples.size());
    const int64_t points = std::max<int64_t>(m_PointsPerWave, 0);
    // Counts are cut to the samples that exist. With 32 points and 70 samples, waveform 2 starts
    // at 64 with 6 samples and waveform 3 has none.
    auto unitRange = [&](int64_t u, int64_t& first, int64_t& count) {
        if (continuous) {
            first = fragments.Start(u);
            count = fragments.Count(u);
        } else {
            first = std::min(u * points, samples);
            count = std::min(points, samples - first);
        }
    };

    // Size level 0 by the latest sample of all, so every sample has a block.
    int64_t lastTick = -1;
    for (int64_t u = 0; u < units; ++u) {
        int64_t first = 0;
        int64_t count = 0;
        unitRange(u, first, count);
        // The maximum over all units is taken, so the last unit need not be the one that reaches
        // furthest.
        if (count > 0)
            lastTick = std::max(lastTick, m_Timestamps[static_cast<size_t>(u)] + (count - 1) * r);
    }
    // Blocks count from tick 0, so with width 10 a last tick of 99 needs 10 blocks and 100 needs
    // 11. Without samples at ticks from 0 on there is still one block.
    const int64_t blocks0 = lastTick >= 0 ? lastTick / width + 1 : 1;

    // An empty block is stored with its minimum above its maximum, which no block with samples can
    // have.
    const int16_t emptyMin = 32767;
    const int16_t emptyMax = (blocks0 > 1 && !continuous) ? -32767 : -32768;
    int64_t total = 0;
    if (blocks0 <= 1) {
        m_EnvLevelStart.push_back(0);
        m_EnvLevelCount.push_back(1);
        total = 1;
    } else {
        // Five blocks give levels of 5, 3 and 2 blocks at starts 0, 5 and 8, 10 entries together.
        // The halving rounds up so that an odd last block is covered, and it stops before a level
        // of one block.
        for (int64_t d = blocks0; d > 1; d = (d + 1) / 2) {
            // Starts and counts are stored as 32-bit values. The arrays are emptied before the
            // throw, so no partly built index stays behind for GetEnvelopeMinMax.
            if (total + d > std::numeric_limits<int32_t>::max()) {
                m_EnvMin.clear();
                m_EnvMax.clear();
                m_EnvLevelStart.clear();
                m_EnvLevelCount.clear();
                throw std::length_error("The drawing envelope is too large for this block width.");
            }
            m_EnvLevelStart.push_back(static_cast<int32_t>(total));
            m_EnvLevelCount.push_back(static_cast<int32_t>(d));
            total += d;
        }
    }
    // Every entry is written below, so arrays of the right size from the
    // last build are reused as they stand: rebuilding the envelope of the
    // same variable then touches no fresh memory.
    if (m_EnvMin.size() != static_cast<size_t>(total) || m_EnvMax.size() != static_cast<size_t>(total)) {
        m_EnvMin.clear();
        m_EnvMax.clear();
        m_EnvMin.resize(static_cast<size_t>(total));
        m_EnvMax.resize(static_cast<size_t>(total));
    }
    int16_t* mins = m_EnvMin.data();
    int16_t* maxs = m_EnvMax.data();
    const int16_t* data = m_Samples.data();

    // Level 0: the samples of one unit that share a block form one run.
    // Blocks below `written` hold their extremes so far or the empty pair;
    // a run into a block past it starts the block afresh, and the blocks it
    // skipped are empty. Units in time order so write each block once.
    int64_t written = 0;
    auto addRun = [&](int64_t block, const int16_t* p, int64_t n) {
        // Several units can share a block, for instance two short waveforms within one block
        // width. The later run widens the extremes already there.
        if (block < written) {
            pardata::MinMaxRun(p, static_cast<size_t>(n), mins[block], maxs[block]);
            return;
        }
        std::fill(mins + written, mins + block, emptyMin);
        std::fill(maxs + written, maxs + block, emptyMax);
        int16_t lo = emptyMin;
        int16_t hi = emptyMax;
        pardata::MinMaxRun(p, static_cast<size_t>(n), lo, hi);
        mins[block] = lo;
        maxs[block] = hi;
        written = block + 1;
    };
    for (int64_t u = 0; u < units; ++u) {
        int64_t first = 0;
        int64_t count = 0;
        unitRange(u, first, count);
        if (count <= 0)
            continue;
        const int64_t stamp = m_Timestamps[static_cast<size_t>(u)];
        int64_t j = 0;
        // Ticks below 0 have no block. With stamp -25 and a step of 10, j becomes 3 and the first
        // sample used is at tick 5. With a step of 0 no sample of the unit ever reaches tick 0, so
        // it is skipped whole.
        if (stamp < 0) {
            if (r <= 0)
                continue;
            j = (-stamp + r - 1) / r; // first sample at a tick >= 0
        }
        int64_t block = (stamp + j * r) / width;
        while (j < count) {
            // Finds the first sample of the next block, rounding up. With width 100, stamp 30 and
            // step 40, samples 0 and 1 at ticks 30 and 70 belong to block 0, and (100 - 30 + 39) /
            // 40 gives 2. With step 0 the whole unit stays in one block.
            int64_t next = count;
            if (r == 1)
                next = std::min(count, (block + 1) * width - stamp);
            else if (r > 0)
                next = std::min(count, ((block + 1) * width - stamp + r - 1) / r);
            // Requiring an unwritten block matters, because this path overwrites the extremes
            // instead of merging them.
            if (r == 1 && next - j == width && block >= written) {
                // At one tick per sample from the start of a block on, every
                // whole block is a run of `width` samples into a fresh block.
                const int64_t whole = (count - j) / width;
                // Blocks skipped since the last run have to be set empty here, since the arrays
                // may still hold values of the previous build.
                std::fill(mins + written, mins + block, emptyMin);
                std::fill(maxs + written, maxs + block, emptyMax);
                const int16_t* p = data + first + j;
                for (int64_t k = 0; k < whole; ++k, p += width) {
                    int16_t lo = emptyMin;
                    int16_t hi = emptyMax;
                    pardata::MinMaxRun(p, static_cast<size_t>(width), lo, hi);
                    mins[block + k] = lo;
                    maxs[block + k] = hi;
                }
                // Fewer than `width` samples can remain, and the next round passes them to addRun.
                j += whole * width;
                block += whole;
                written = block;
                continue;
            }
            addRun(block, data + first + j, next - j);
            j = next;
            // A sample step no wider than a block lands in the next block.
            block = r <= width ? block + 1 : (stamp + j * r) / width;
        }
    }

    // Blocks after the last run were never reached, so they are marked empty. If no unit had a
    // usable sample, this covers all of level 0.
    const int64_t count0 = m_EnvLevelCount[0];
    std::fill(mins + written, mins + count0, emptyMin);
    std::fill(maxs + written, maxs + count0, emptyMax);
    // Takes an index into the shared arrays, not into a level, so callers at a higher level must
    // add that level's start.
    auto isEmpty = [&](int64_t b) { return mins[b] > maxs[b]; };

    // Position data (one sample per fragment) would draw as isolated dots:
    // carry the last value forward over empty blocks.
    if (continuous && units > 0) {
        int64_t singles = 0;
        for (int64_t f = 0; f < units; ++f)
            singles += fragments.Count(f) == 1 ? 1 : 0;
        // More than about nine tenths of the fragments must hold a single sample: of 50 fragments,
        // at least 46.
        if (singles > units - units / 10) {
            int64_t last = -1;
            // Done before the coarser levels are built, so they include the carried values. Empty
            // blocks before the first filled one stay empty.
            for (int64_t b = 0; b < count0; ++b) {
                if (!isEmpty(b)) {
                    last = b;
                } else if (last >= 0) {
                    mins[b] = mins[last];
                    maxs[b] = maxs[last];
                }
            }
        }
    }

    // Coarser levels: each block covers two blocks of the level below. An
    // empty block takes part as the identities of min and max, and a block
    // of two empty ones stays empty; written so, without a branch, the loop
    // vectorises.
    for (size_t level = 1; level < m_EnvLevelCount.size(); ++level) {
        const int16_t* lowMin = mins + m_EnvLevelStart[level - 1];
        const int16_t* lowMax = maxs + m_EnvLevelStart[level - 1];
        const int64_t belowCount = m_EnvLevelCount[level - 1];
        int16_t* hereMin = mins + m_EnvLevelStart[level];
        int16_t* hereMax = maxs + m_EnvLevelStart[level];
        // Only complete pairs are handled in this loop; an odd last block follows separately.
        const int64_t pairs = belowCount / 2;
        for (int64_t b = 0; b < pairs; ++b) {
            const int16_t amin = lowMin[2 * b];
            const int16_t amax = lowMax[2 * b];
            const int16_t cmin = lowMin[2 * b + 1];
            const int16_t cmax = lowMax[2 * b + 1];
            // Emptiness is tested explicitly because the empty maximum can be -32767. Used as it
            // stands, it would beat a neighbour whose samples are all -32768 and raise that
            // block's maximum.
            const bool aEmpty = amin > amax;
            const bool cEmpty = cmin > cmax;
            const int16_t lo = std::min<int16_t>(aEmpty ? int16_t{32767} : amin, cEmpty ? int16_t{32767} : cmin);
            const int16_t hi = std::max<int16_t>(aEmpty ? int16_t{-32768} : amax, cEmpty ? int16_t{-32768} : cmax);
            const bool empty = aEmpty && cEmpty;
            hereMin[b] = empty ? emptyMin : lo;
            hereMax[b] = empty ? emptyMax : hi;
        }
        // With five blocks below, block 2 here has only block 4 under it and takes over its pair.
        if (belowCount % 2 == 1) {
            const bool empty = isEmpty(m_EnvLevelStart[level - 1] + belowCount - 1);
            hereMin[pairs] = empty ? emptyMin : lowMin[belowCount - 1];
            hereMax[pairs] = empty ? emptyMax : lowMax[belowCount - 1];
        }
    }
}

// Blocks that do not exist, or another type of variable, give 32000 and -32000. A block without
// samples gives its stored empty pair. In both cases mn is above mx, which a caller can test
// before drawing.
void CPar::GetEnvelopeMinMax(int level, int block, short& mn, short& mx) const
{
    mn = 32000;
    mx = -32000;
    if (m_Type != PAR_WAVEFORMS && m_Type != PAR_CONTINUOUS)
        return;
    const int levels = static_cast<int>(std::min(m_EnvLevelStart.size(), m_EnvLevelCount.size()));
    if (levels == 0 || level < 0 || block < 0)
        return;
    if (level >= levels) {
        if (block != 0)
            return;
        level = levels - 1;
    }
    // Levels lie next to each other, so a block number past this level's count would read from the
    // following level.
    if (block >= m_EnvLevelCount[static_cast<size_t>(level)])
        return;
    const size_t index = static_cast<size_t>(m_EnvLevelStart[static_cast<size_t>(level)]) + static_cast<size_t>(block);
    if (index >= m_EnvMin.size() || index >= m_EnvMax.size())
        return;
    mn = m_EnvMin[index];
    mx = m_EnvMax[index];
}

// Returns the number of fields if each of them has exactly one string per timestamp, otherwise 0.
// A single missing or mismatched field makes the whole result 0.
int CPar::CheckMarkerFields() const
{
    if (m_SubValues.empty())
        return 0;
    for (const CPar* field : m_SubValues)
        if (!field || field->m_Strings.size() != m_Timestamps.size())
            return 0;
    return static_cast<int>(m_SubValues.size());
}

// Sorts the timestamps and carries each field's strings along, so that entry i of every matching
// field still belongs to timestamp i. Nothing is removed.
void CPar::SortMarkerTimestamps()
{
    const size_t n = m_Timestamps.size();
    if (n < 2)
        return;
    // order[i] is the old position of the entry that goes to i: ticks 30, 10, 20 give 1, 2, 0. The
    // stable sort leaves equal ticks, and so their texts, in stored order.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_Timestamps[a] < m_Timestamps[b]; });

    std::vector<int32_t> ticks(n);
    for (size_t i = 0; i < n; ++i)
        ticks[i] = m_Timestamps[order[i]];
    m_Timestamps.swap(ticks);
    for (CPar* field : m_SubValues) {
        if (!field || field->m_Strings.size() != n)
            continue; // cannot follow the timestamps; ValidateMarker drops such markers
        std::vector<std::string> values(n);
        // Each old position occurs once in the order, so the strings can be moved without reading
        // an emptied one.
        for (size_t i = 0; i < n; ++i)
            values[i] = std::move(field->m_Strings[order[i]]);
        field->m_Strings.swap(values);
    }
}

// Returns 0 when the marker has to be dropped and 1 when it can stay, possibly sorted and with
// entries removed. A marker without fields passes unchanged.
int CPar::ValidateMarker(std::string& report)
{
    if (m_SubValues.empty())
        return 1;
    const size_t n = m_Timestamps.size();
    for (const CPar* field : m_SubValues) {
        // A null field counts as having no values, so it fails as soon as there is a timestamp.
        const size_t values = field ? field->m_Strings.size() : 0;
        if (values == n)
            continue;
        report += FormatString("Marker variable '%s':\r\n", m_Name.c_str());
        report += FormatString("    Field '%s' has incorrect number of values (%d, instead of expected %d)\r\n"
                               "    The variable is dropped. Please contact Velmora technical support.\r\n",
                               field ? field->m_Name.c_str() : "", static_cast<int>(values), static_cast<int>(n));
        return 0;
    }

    // Has to happen before negatives are looked for, since the code below takes them to be one run
    // at the front. The fields were checked first, so all of them can follow the sort.
    if (!std::is_sorted(m_Timestamps.begin(), m_Timestamps.end()))
        SortMarkerTimestamps();

    bool reported = false;
    const auto firstKept = std::find_if(m_Timestamps.begin(), m_Timestamps.end(), [](int32_t t) { return t >= 0; });
    const size_t negatives = static_cast<size_t>(firstKept - m_Timestamps.begin());
    if (negatives > 0) {
        report += FormatString("Marker variable '%s':\r\n", m_Name.c_str());
        for (size_t i = 0; i < negatives && i < static_cast<size_t>(kMaxNegativeLines); ++i)
            report += FormatString("    timestamp number %d (%.6f s) is negative and will be removed\r\n",
                                   static_cast<int>(i + 1), TicksToSeconds(m_Timestamps[i]));
        reported = true;
        m_Timestamps.erase(m_Timestamps.begin(), m_Timestamps.begin() + static_cast<ptrdiff_t>(negatives));
        // Removing the same number of leading entries keeps strings and timestamps aligned. A null
        // field cannot get this far: negatives exist only when there are timestamps, and then the
        // check above has already returned.
        for (CPar* field : m_SubValues)
            field->m_Strings.erase(field->m_Strings.begin(),
                                   field->m_Strings.begin() + static_cast<ptrdiff_t>(negatives));
    }

    // Repeats are only looked for and stay in the marker, unlike in SortTimestamps.
    const bool repeats = std::adjacent_find(m_Timestamps.begin(), m_Timestamps.end()) != m_Timestamps.end();
    if (repeats && !reported)
        report += FormatString("Marker variable '%s':\r\n"
                               "     The variable contains duplicate timestamps.\r\n"
                               "     Analysis results for this variable may be incorrect.\r\n"
                               "     It is recommended that only specific events extracted from this\r\n"
                               "     variable (using Marker menu commands) are used in analysis.\r\n",
                               m_Name.c_str());
    return 1;
}

namespace {

// Whole numbers beyond this are not exact in a double and are not padded.
constexpr double kLargestPaddable = 9.0e15;

// The minus sign counts towards the width: -7 at width 4 becomes -007. A number that is already
// wide enough is not cut.
std::string ZeroPadded(int64_t value, int width)
{
    char digits[32];
    const auto magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
    const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
    std::string number(digits, result.ptr);
    const int sign = value < 0 ? 1 : 0;
    // The lower bound of 0 matters because the count is converted to an unsigned size.
    const int pad = std::max(width - sign - static_cast<int>(number.size()), 0);
    return (sign ? "-" : "") + std::string(static_cast<size_t>(pad), '0') + number;
}

} // namespace

// Brings the whole numbers of each field to one width, so that texts such as 7 and 12 become 07
// and 12. Fields are treated in order, and the first one that is null or holds something else ends
// the work; the earlier ones keep their padding.
void CPar::PadMarkerNumbers(int minWidth)
{
    for (CPar* field : m_SubValues) {
        if (!field)
            return;
        // All texts of a field are parsed before one is rewritten, so a field that fails part way
        // is left untouched.
        std::vector<int64_t> numbers;
        numbers.reserve(field->m_Strings.size());
        int width = 0;
        for (const std::string& text : field->m_Strings) {
            double value = 0.0;
            // The size limit also keeps the conversion to int64_t below in range.
            if (!ParseDoubleStrict(text, value) || value != RoundHalfUp(value) ||
                std::fabs(value) > kLargestPaddable)
                return; // not a whole number: this field and the later ones stay as they are
            const auto whole = static_cast<int64_t>(value);
            numbers.push_back(whole);
            width = std::max(width, static_cast<int>(FormatString("%.0f", value).size()));
        }
        // A requested width can widen a field but not narrow it. With minWidth 3, texts 7 and 12
        // become 007 and 012, while 7 and 1234 use width 4 and become 0007 and 1234.
        if (minWidth > 0 && minWidth >= width)
            width = minWidth;
        if (width <= 0)
            continue;
        for (size_t i = 0; i < numbers.size(); ++i)
            field->m_Strings[i] = ZeroPadded(numbers[i], width);
    }
}
