// CPar methods of timestamp (type 6) and interval (type 11) variables: order
// and repair, the importers' buffers, bin counts through intervals.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/BinRule.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"
#include "platform/Reporting.h"

namespace {

// Repeats listed per variable before the report only says there are more.
constexpr int kMaxRepeatLines = 100;

// Sort keys: tick * kPositionSpan + position, so ties keep their stored order.
constexpr int64_t kPositionSpan = int64_t{1} << 32;

// The key was built by multiplying, so the upper half holds the tick even when it is negative.
// Tick -1 at position 5 gives -4294967296 + 5, and the shift returns -1 again, where a division
// would truncate to 0.
int32_t KeyTick(int64_t key)
{
    return static_cast<int32_t>(key >> 32); // arithmetic shift: floor division
}

// The low 32 bits are the position that was added to the multiplied tick. They come back unchanged
// for negative ticks too, since the product has zeros there.
int32_t KeyPosition(int64_t key)
{
    return static_cast<int32_t>(key & 0xFFFFFFFF);
}

// Replaces the target's contents instead of appending to them, and leaves the buffer empty.
template <class T>
void MoveBuffer(std::vector<T>& buffer, std::vector<T>& target)
{
    target.assign(buffer.begin(), buffer.end());
    // clear() would keep the capacity, so swapping with an empty temporary is what gives the
    // memory back.
    std::vector<T>().swap(buffer); // release the memory as well
}

} // namespace

namespace {
std::atomic<uint64_t>& OrderEpoch()
{
    // From 1: an order never seen holds epoch 0.
    static std::atomic<uint64_t> epoch{1};
    return epoch;
}
} // namespace

// One counter serves all variables, so a single call makes every remembered epoch differ from the
// current one. Relaxed order is enough for the count itself, but it publishes no other data
// between threads.
void TimestampsMayHaveMoved() { OrderEpoch().fetch_add(1, std::memory_order_relaxed); }

uint64_t TimestampsOrderEpoch() { return OrderEpoch().load(std::memory_order_relaxed); }

// Markers are stored as type 6 as well, so they also give true here.
bool CPar::IsEventOrInterval() const
{
    return m_Type == PAR_TIMESTAMPS || m_Type == PAR_INTERVALS;
}

// Expects the timestamps in ascending order, because the place is found by a search. It keeps them
// ascending and free of repeats: adding 20 to 10, 30 gives 10, 20, 30, and adding 20 again changes
// nothing.
void CPar::AddTimestamp(int tick)
{
    if (m_Timestamps.empty()) {
        m_Timestamps.push_back(tick);
        return;
    }
    const int n = static_cast<int>(m_Timestamps.size());
    const int pos = FindFirstAtOrAfter(m_Timestamps.data(), n, tick, 0);
    if (pos < n && m_Timestamps[static_cast<size_t>(pos)] == tick)
        return;
    m_Timestamps.insert(m_Timestamps.begin() + pos, tick);
}

// Returns the last timestamp after the repair, 0 when there is none, or -1 when the samples of a
// waveform variable do not match its timestamps. The report may be null and is only appended to.
int CPar::SortTimestamps(std::string* report)
{
    if (m_Timestamps.empty())
        return 0;
    // Looks for a neighbour that does not rise. Without one the timestamps are ordered and unique,
    // so the sort and its extra arrays are skipped.
    if (std::adjacent_find(m_Timestamps.begin(), m_Timestamps.end(),
                           [](int32_t a, int32_t b) { return b <= a; }) == m_Timestamps.end())
        return m_Timestamps.back();

    const size_t oldCount = m_Timestamps.size();
    // Sort (tick, position) keys so that waveform blocks can follow their
    // timestamps; of equal ticks the first stored one stays.
    std::vector<int64_t> keys(oldCount);
    // Stored ticks 50, 20, 50 become keys that sort as (20, 1), (50, 0), (50, 2). The loop below
    // then keeps positions 1 and 0, and the second 50 is dropped as a repeat.
    for (size_t i = 0; i < oldCount; ++i)
        keys[i] = static_cast<int64_t>(m_Timestamps[i]) * kPositionSpan + static_cast<int64_t>(i);
    std::sort(keys.begin(), keys.end());

    std::vector<int32_t> kept; // positions in the old array
    kept.reserve(oldCount);
    int removals = 0;
    for (size_t k = 0; k < oldCount; ++k) {
        const int32_t tick = KeyTick(keys[k]);
        if (k > 0 && tick == KeyTick(keys[k - 1])) {
            ++removals;
            if (report) {
                if (removals == 1)
                    *report += FormatString("Variable '%s':\r\n", m_Name.c_str());
                if (removals <= kMaxRepeatLines)
                    *report += FormatString(
                        "      timestamp %.6fs (%d) repeats previous timestamp and will be removed\r\n",
                        TicksToSeconds(tick), tick);
                else if (removals == kMaxRepeatLines + 1)
                    *report += "      more errors in this variable...\r\n";
            }
            continue;
        }
        if (tick < 0)
            continue; // the document reports negative timestamps itself
        kept.push_back(KeyPosition(keys[k]));
    }

    // The kept positions refer to the old array, so the new one is filled separately and swapped
    // in only when complete.
    std::vector<int32_t> sorted(kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
        sorted[k] = m_Timestamps[static_cast<size_t>(kept[k])];
    m_Timestamps.swap(sorted);

    // Each waveform owns a block of m_PointsPerWave samples, found by its old position. The size
    // is compared with the old count, since the samples still include the blocks of the removed
    // timestamps.
    if (m_Type == PAR_WAVEFORMS) {
        const size_t points = m_PointsPerWave > 0 ? static_cast<size_t>(m_PointsPerWave) : 0;
        if (m_Samples.size() != oldCount * points) {
            if (report)
                *report += "Unable to fix waveform variable: the number of data points is not correct.\r\n";
            return -1;
        }
        std::vector<int16_t> samples;
        samples.reserve(kept.size() * points);
        // Blocks are copied in the order of the kept positions. With 3 points and positions 1, 0,
        // samples 3 to 5 come first and then 0 to 2.
        for (int32_t pos : kept) {
            auto first = m_Samples.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(pos) * points);
            samples.insert(samples.end(), first, first + static_cast<ptrdiff_t>(points));
        }
        m_Samples.swap(samples);
    }
    return m_Timestamps.empty() ? 0 : m_Timestamps.back();
}

// Returns -1 for another type, 0 when intervals were cut off at a bad one or no pair could be
// formed, and 1 otherwise. Surplus starts or ends without a partner are dropped and still give 1.
int CPar::CheckIntervals()
{
    if (m_Type != PAR_INTERVALS)
        return -1;
    const size_t starts = m_Timestamps.size();
    const size_t ends = m_Ends.size();
    const size_t m = std::min(starts, ends);
    if (starts != ends && m == 0) {
        m_Timestamps.clear();
        m_Ends.clear();
        return 0;
    }
    for (size_t k = 0; k < m; ++k) {
        // An interval must not end before it starts, and must start after the previous end;
        // sharing that tick counts as bad. Starts 10, 30, 50 with ends 20, 25, 60 fail at the
        // second, so only 10 to 20 remains.
        const bool bad = m_Ends[k] < m_Timestamps[k] || (k > 0 && m_Ends[k - 1] >= m_Timestamps[k]);
        if (bad) {
            m_Timestamps.resize(k);
            m_Ends.resize(k);
            return 0;
        }
    }
    m_Timestamps.resize(m);
    m_Ends.resize(m);
    return 1;
}

void CPar::TruncateTimestamps(int tick)
{
    if (m_Type != PAR_TIMESTAMPS)
        return;
    // Keeps every timestamp before the tick, the last one below it included.
    m_Timestamps.erase(std::remove_if(m_Timestamps.begin(), m_Timestamps.end(),
                                      [tick](int32_t t) { return t >= tick; }),
                       m_Timestamps.end());
}

namespace {

// Shared walk of both bin-count forms. binOf(t, start) gives the bin within
// one interval, binsIn(start, end) the number of bins of one interval.
template <class BinOf, class BinsIn>
void CountInIntervals(const std::vector<int32_t>& ts, const CPar& intervals, std::vector<double>& counts,
                      IProgressReporting* progress, BinOf binOf, BinsIn binsIn)
{
    // The code below reads the first start and the last end, so at least one interval is required.
    const int m = pardata::IntervalCount(&intervals);
    if (ts.empty() || m == 0 || counts.empty())
        return;
    // The counts do not depend on where a timestamp sits: a train a script
    // left out of order is counted from a sorted copy.
    if (!std::is_sorted(ts.begin(), ts.end())) {
        std::vector<int32_t> sorted(ts);
        std::sort(sorted.begin(), sorted.end());
        CountInIntervals(sorted, intervals, counts, progress, binOf, binsIn);
        return;
    }
    const int32_t* starts = intervals.m_Timestamps.data();
    const int32_t* ends = intervals.m_Ends.data();

    // base[j] is the number of bins in the intervals before j. With 5-tick bins, intervals 0 to 9
    // and 20 to 24 have 2 and 1 bins, so base is 0, 2 and tick 22 is counted in bin 2.
    std::vector<int64_t> base(static_cast<size_t>(m));
    std::vector<int64_t> bins(static_cast<size_t>(m));
    int64_t total = 0;
    for (int j = 0; j < m; ++j) {
        base[static_cast<size_t>(j)] = total;
        bins[static_cast<size_t>(j)] = std::max<int64_t>(binsIn(starts[j], ends[j]), 0);
        total += bins[static_cast<size_t>(j)];
    }

    const int n = static_cast<int>(ts.size());
    const int64_t nbins = static_cast<int64_t>(counts.size());
    // Progress is set about ten times on a long train and at most once per 1000 timestamps on a
    // short one.
    const int step = std::max(n / 10, 1000);
    const int32_t lastEnd = ends[m - 1];
    int k = 0;
    for (int i = FindFirstAtOrAfter(ts.data(), n, starts[0], 0); i < n; ++i) {
        if (progress && i % step == 0)
            progress->SetPercent(static_cast<int>(static_cast<int64_t>(i) * 100 / n));
        const int32_t t = ts[static_cast<size_t>(i)];
        if (t > lastEnd)
            break;
        // Timestamps and intervals both ascend, so k never has to go back. A tick equal to an end
        // still belongs to that interval.
        while (k < m && ends[k] < t)
            ++k;
        if (k == m)
            break;
        if (t < starts[k])
            continue; // in a gap between intervals
        // A timestamp past the last whole bin of its interval (its end, when
        // the interval is a whole number of bins long) belongs to no bin, not
        // to the next interval's first one.
        const int64_t within = binOf(t, starts[k]);
        if (within >= bins[static_cast<size_t>(k)])
            continue;
        const int64_t bin = base[static_cast<size_t>(k)] + within;
        // The caller chooses the length of counts, and timestamps whose bin lies beyond it are
        // left out.
        if (bin >= 0 && bin < nbins)
            counts[static_cast<size_t>(bin)] += 1.0;
    }
}

} // namespace

void CPar::GetBinCountsInIntervalsTicks(const CPar* intervals, int bin, int nbins, std::vector<double>& counts,
                                        IProgressReporting* progress) const
{
    // Sized and zeroed before the checks, so a rejected call still hands back nbins zeros.
    counts.assign(static_cast<size_t>(std::max(nbins, 0)), 0.0);
    if (m_Type != PAR_TIMESTAMPS || !intervals || bin <= 0)
        return;
    const int64_t width = bin;
    CountInIntervals(
        m_Timestamps, *intervals, counts, progress,
        [width](int32_t t, int32_t start) { return (static_cast<int64_t>(t) - start) / width; },
        [width](int32_t start, int32_t end) {
            // Both ends belong to the interval, and a partly covered bin counts as one. From 0 to
            // 10 with width 5 there are 11 ticks and 3 bins, the last one holding tick 10 alone.
            const int64_t length = static_cast<int64_t>(end) - start + 1;
            return length > 0 ? (length + width - 1) / width : 0;
        });
}

void CPar::GetBinCountsInIntervals(const CPar* intervals, double bin, int nbins, std::vector<double>& counts,
                                   IProgressReporting* progress) const
{
    counts.assign(static_cast<size_t>(std::max(nbins, 0)), 0.0);
    // Written as a negation so that a NaN bin is refused too.
    if (m_Type != PAR_TIMESTAMPS || !intervals || !(bin > 0.0) || !std::isfinite(bin))
        return;
    if (!(m_Value > 0.0))
        return;
    const double frequency = m_Value;
    const double limit = static_cast<double>(INT32_MAX);
    CountInIntervals(
        m_Timestamps, *intervals, counts, progress,
        [frequency, bin, limit](int32_t t, int32_t start) {
            // Limited while still a double, because converting a value outside the range of
            // int64_t is undefined.
            return static_cast<int64_t>(
                std::min(binrule::TickBin(static_cast<int64_t>(t) - start, frequency, bin), limit));
        },
        [frequency, bin, limit](int32_t start, int32_t end) {
            return static_cast<int64_t>(
                std::clamp(binrule::TickBinCount(static_cast<int64_t>(end) - start, frequency, bin), 0.0, limit));
        });
}

void CPar::FlushTimestampBuffer()
{
    MoveBuffer(m_TimestampBuffer, m_Timestamps);
}

void CPar::FlushSampleBuffer()
{
    MoveBuffer(m_SampleBuffer, m_Samples);
}

void CPar::FlushFragmentBuffer()
{
    // The closing entry is the current number of samples, so FlushSampleBuffer has to run first.
    // Buffered values 0, 100 with 250 samples give 0, 100, 250.
    MoveBuffer(m_FragmentBuffer, m_Ends);
    m_Ends.push_back(static_cast<int32_t>(m_Samples.size()));
}

// Vectors are filled with zeros to their full capacity, so right afterwards their sizes are not
// event counts. Negative capacities are taken as 0, and m_Ends gets one entry more than there are
// timestamps.
void CPar::ResetOnlineBuffers()
{
    m_OnlineCounters[0] = m_OnlineCounters[1] = m_OnlineCounters[2] = 0;
    const size_t timestamps = static_cast<size_t>(std::max(m_OnlineTsCapacity, 0));
    const size_t samples = static_cast<size_t>(std::max(m_OnlineSampleCapacity, 0));
    m_Timestamps.assign(timestamps, 0);
    if (m_Type == PAR_WAVEFORMS || m_Type == PAR_CONTINUOUS)
        m_Samples.assign(samples, 0);
    if (m_Type == PAR_CONTINUOUS)
        m_Ends.assign(timestamps + 1, 0);
}
