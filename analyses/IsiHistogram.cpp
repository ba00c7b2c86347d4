#include "analyses/IsiHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"

namespace {

constexpr const char* kIsiRangeError =
    "Interspike Interval Histogram: Invalid Min, Max Interval\nMax Interval should be greater than Min Interval + Bin";
int LowerBound(const std::vector<int32_t>& ticks, int from, int64_t value)
{
    return static_cast<int>(std::lower_bound(ticks.begin() + from, ticks.end(), value,
                                             [](int32_t t, int64_t v) { return t < v; }) -
                            ticks.begin());
}

} // namespace

namespace {

// Calls run(t, p0, p1) for every stretch of the pairs: the intervals are
// t[i + 1] - t[i] for i = p0 .. p1 - 1. Overlapping filter intervals hand
// their common pairs over again.
template <class Run>
void ForEachIntervalRun(const IsiPairs& pairs, Run&& run)
{
    const std::vector<int32_t>& ticks = pairs.m_Ticks;
    if (ticks.size() < 2)
        return;
    const int fromPos = LowerBound(ticks, 0, pairs.m_From);
    const int toPos = LowerBound(ticks, 0, static_cast<int64_t>(pairs.m_To) + 1);
    const size_t m = std::min(pairs.m_Starts.size(), pairs.m_Ends.size());
    for (size_t k = 0; k < m; ++k) {
        const int first = LowerBound(ticks, 0, pairs.m_Starts[k]);
        const int end = LowerBound(ticks, first, static_cast<int64_t>(pairs.m_Ends[k]) + 1);
        const int p0 = std::max(first, fromPos);
        const int p1 = std::min(end - 1, toPos);
        if (p0 < p1)
            run(ticks.data(), p0, p1);
    }
}

// Sorted ticks never differ by more than the int range; clamp anyway.
int32_t ClampedInterval(int64_t d)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Calls visit(d) for every interval of the pairs, in order.
template <class Visit>
void ForEachInterval(const IsiPairs& pairs, Visit&& visit)
{
    ForEachIntervalRun(pairs, [&](const int32_t* t, int p0, int p1) {
        for (int i = p0; i < p1; ++i)
            visit(ClampedInterval(static_cast<int64_t>(t[i + 1]) - t[i]));
    });
}

} // namespace

namespace {

bool IsShort(int32_t d)
{
    return static_cast<uint32_t>(d) < static_cast<uint32_t>(IsiCounts::kShortTicks);
}

} // namespace

void CountIntervals(const IsiPairs& pairs, int32_t minTick, const BinGrid& grid, IsiCounts& out)
{
    out = IsiCounts();
    out.m_Counts.assign(static_cast<size_t>(grid.m_Count), 0);
    // The table of value counts stays with the thread from call to call and
    // is left all zero: a fresh quarter megabyte each call would cost more in
    // page faults than the counting. No value is counted 2^32 times (fewer
    // timestamps than that can be held).
    thread_local std::vector<uint32_t> table(static_cast<size_t>(IsiCounts::kShortTicks), 0);
    const int64_t span = grid.m_UpT - minTick;
    const TickDivider divide(grid.m_BinT);
    auto binOf = [&](int32_t d) -> int {
        const int64_t o = static_cast<int64_t>(d) - minTick;
        if (o < 0 || o >= span)
            return -1;
        return grid.m_Fractional ? grid.IndexOf(o) : static_cast<int>(divide(o));
    };
    int32_t* counts = out.m_Counts.data();
    uint32_t* shortCounts = table.data();

    // Long intervals are rare in spike trains: binned and summed one by one,
    // relative to the first of them so the squares keep their precision.
    int64_t longN = 0;
    int64_t longSum = 0;
    int64_t longShiftedSum = 0;
    double longShiftedSq = 0.0;
    int32_t longShift = 0;
    int32_t longLo = std::numeric_limits<int32_t>::max();
    int32_t longHi = std::numeric_limits<int32_t>::min();
    auto countLong = [&](int32_t d) {
        if (longN == 0)
            longShift = d;
        ++longN;
        longSum += d;
        const int64_t ds = static_cast<int64_t>(d) - longShift;
        longShiftedSum += ds;
        longShiftedSq += static_cast<double>(ds) * static_cast<double>(ds);
        longLo = std::min(longLo, d);
        longHi = std::max(longHi, d);
        const int bin = binOf(d);
        if (bin >= 0)
            ++counts[bin];
    };
    // The short intervals, nearly all of them, in a loop of their own, four
    // a step under one test. Counting one a step ran at the speed of the
    // instruction fetch, which changed by a quarter with where the linker
    // happened to place the loop; four a step leave it room either way.
    static_assert((IsiCounts::kShortTicks & (IsiCounts::kShortTicks - 1)) == 0,
                  "the test of four intervals at once needs a power of two");
    constexpr uint64_t kShort = IsiCounts::kShortTicks;
    ForEachIntervalRun(pairs, [&](const int32_t* t, int p0, int p1) {
        auto countOne = [&](int i) {
            const int64_t d = static_cast<int64_t>(t[i + 1]) - t[i];
            if (static_cast<uint64_t>(d) < kShort)
                ++shortCounts[d];
            else
                countLong(ClampedInterval(d));
        };
        int i = p0;
        for (; i + 4 <= p1; i += 4) {
            const uint64_t d0 = static_cast<uint64_t>(static_cast<int64_t>(t[i + 1]) - t[i]);
            const uint64_t d1 = static_cast<uint64_t>(static_cast<int64_t>(t[i + 2]) - t[i + 1]);
            const uint64_t d2 = static_cast<uint64_t>(static_cast<int64_t>(t[i + 3]) - t[i + 2]);
            const uint64_t d3 = static_cast<uint64_t>(static_cast<int64_t>(t[i + 4]) - t[i + 3]);
            // A negative difference is a huge unsigned one, so it fails too.
            if ((d0 | d1 | d2 | d3) < kShort) {
                ++shortCounts[d0];
                ++shortCounts[d1];
                ++shortCounts[d2];
                ++shortCounts[d3];
            } else {
                // In order: the first long interval is the shift of the sums.
                countOne(i);
                countOne(i + 1);
                countOne(i + 2);
                countOne(i + 3);
            }
        }
        for (; i < p1; ++i)
            countOne(i);
    });

    int64_t shortN = 0;
    int64_t shortSum = 0;
    int32_t shortLo = IsiCounts::kShortTicks;
    int32_t shortHi = -1;
    for (int32_t v = 0; v < IsiCounts::kShortTicks; ++v) {
        const int64_t c = shortCounts[v];
        if (c == 0)
            continue;
        shortN += c;
        shortSum += c * v;
        shortLo = std::min(shortLo, v);
        shortHi = v;
        const int bin = binOf(v);
        if (bin >= 0)
            counts[bin] += static_cast<int32_t>(c);
    }

    // Only the values up to the largest short interval are kept; the table
    // is cleared for the next call.
    if (shortHi >= 0) {
        out.m_Short.assign(shortCounts, shortCounts + shortHi + 1);
        std::fill(shortCounts + shortLo, shortCounts + shortHi + 1, 0u);
    }

    const int64_t n = shortN + longN;
    out.m_ShortCount = shortN;
    out.m_Count = n;
    out.m_Sum = shortSum + longSum;
    if (n == 0)
        return;
    out.m_Min = shortN > 0 ? shortLo : longLo;
    out.m_Max = longN > 0 ? longHi : shortHi;
    out.m_LongMin = longN > 0 ? longLo : 0;
    // Squares about a value near the mean keep the variance exact enough.
    const int32_t shift = static_cast<int32_t>(std::clamp<int64_t>(
        out.m_Sum / n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    out.m_Shift = shift;
    out.m_ShiftedSum = out.m_Sum - n * static_cast<int64_t>(shift);
    double sq = 0.0;
    for (int32_t v = shortLo; v <= shortHi; ++v) {
        const double dv = static_cast<double>(v) - shift;
        sq += static_cast<double>(out.m_Short[static_cast<size_t>(v)]) * dv * dv;
    }
    if (longN > 0) {
        // sum (d - S)^2 = sum (d - L)^2 + 2 (L - S) sum (d - L) + n (L - S)^2
        const double ls = static_cast<double>(longShift) - shift;
        sq += longShiftedSq + 2.0 * ls * static_cast<double>(longShiftedSum) + static_cast<double>(longN) * ls * ls;
    }
    out.m_ShiftedSumSq = sq;
}

int32_t SelectInterval(const IsiPairs& pairs, const IsiCounts& counts, int64_t k)
{
    if (k < counts.m_ShortCount) {
        int64_t before = 0;
        for (int32_t v = 0; v < static_cast<int32_t>(counts.m_Short.size()); ++v) {
            before += counts.m_Short[static_cast<size_t>(v)];
            if (before > k)
                return v;
        }
    }
    k -= counts.m_ShortCount;
    const int32_t lo = counts.m_LongMin;
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(counts.m_Max) - lo);
    int shift = 0;
    while ((range >> shift) >= (1u << 20))
        ++shift;
    std::vector<uint32_t> buckets(static_cast<size_t>(range >> shift) + 1, 0);
    auto bucketOf = [&](int32_t d) {
        return static_cast<size_t>(static_cast<uint64_t>(d - static_cast<int64_t>(lo)) >> shift);
    };
    ForEachInterval(pairs, [&](int32_t d) {
        if (!IsShort(d))
            ++buckets[bucketOf(d)];
    });
    int64_t before = 0;
    size_t bucket = 0;
    while (bucket + 1 < buckets.size() && before + buckets[bucket] <= k)
        before += buckets[bucket++];
    if (shift == 0)
        return static_cast<int32_t>(lo + static_cast<int64_t>(bucket));
    // Only the values of one bucket are kept, as many as it holds.
    std::vector<int32_t> inside;
    inside.reserve(buckets[bucket]);
    ForEachInterval(pairs, [&](int32_t d) {
        if (!IsShort(d) && bucketOf(d) == bucket)
            inside.push_back(d);
    });
    const size_t kk = static_cast<size_t>(std::min<int64_t>(k - before, static_cast<int64_t>(inside.size()) - 1));
    std::nth_element(inside.begin(), inside.begin() + static_cast<std::ptrdiff_t>(kk), inside.end());
    return inside[kk];
}

namespace {

int ReadIsiSettings(CQelDoc& doc, const ParList& params, SpikeTrainSettings& s)
{
    return ReadSpikeTrainSettings(doc, params, ParamName::kMinIntervalSec, 0.0, ParamName::kMaxIntervalSec, 0.5, s);
}

} // namespace

int CheckIsiHistograms(CQelDoc& doc, const ParList& params)
{
    SpikeTrainSettings s;
    BinGrid grid;
    return ReadIsiSettings(doc, params, s) && MakeCheckedGrid(doc, s, kIsiRangeError, grid) ? 1 : 0;
}

int CalcIsiHistograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                      CBlock* block)
{
    if (!view)
        return 0;
    SpikeTrainSettings s;
    if (!ReadIsiSettings(doc, params, s))
        return 0;
    *firstGraph = 0;
    BinGrid grid;
    if (!MakeGridAndColumns(doc, params, s, kIsiRangeError, results, firstGraph, grid))
        return 0;
    const double minInterval = s.m_Lo;
    const double bin = s.m_Bin;
    const int normalization = s.m_Normalization;
    const int filter = s.m_Filter;
    const int32_t fromTick = s.m_From;
    const int32_t toTick = s.m_To;
    const SmoothingKernel& kernel = s.m_Kernel;

    // The filter's intervals, or the whole recording.
    std::vector<int32_t> wholeStart{doc.GetStartTick()};
    std::vector<int32_t> wholeEnd{doc.GetEndTick()};
    const CPar* filterVar = FilterVariableOf(doc, filter);
    const std::vector<int32_t>& starts = filterVar ? filterVar->m_Timestamps : wholeStart;
    const std::vector<int32_t>& ends = filterVar ? filterVar->m_Ends : wholeEnd;
    const double length = doc.FilterTimeInRange(filter, doc.GetStartTick(), doc.GetEndTick(), fromTick, toTick);
    const size_t nB = static_cast<size_t>(grid.m_Count);

    IsiCounts isi;
    const int varCount = view->GetVarCount();
    for (int v = 0; v < varCount; ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        if (CalculationStopped(static_cast<std::uint64_t>(nB) + var->m_Timestamps.size()))
            return 0;
        isi = IsiCounts();
        isi.m_Counts.assign(nB, 0);
        static const std::vector<int32_t> kNoTicks;
        const std::vector<int32_t>* ticks = UsableTimestamps(var, true);
        const OrderedTicks ordered(ticks ? *ticks : kNoTicks);
        const IsiPairs pairs{ordered.Ticks(), starts, ends, fromTick, toTick};
        if (ticks) {
            doc.WaitIfOnline();
            CountIntervals(pairs, grid.m_LoT, grid, isi);
        }
        const int64_t count = isi.m_Count;
        const double n = static_cast<double>(count);

        const double divisor = NormalizationDivisor(normalization, n, bin);
        std::vector<double> h = VectorOnHugePages<double>(nB);
        for (size_t j = 0; j < nB; ++j)
            h[j] = isi.m_Counts[j] / divisor;
        ApplySmoothing(kernel, h);
        CPar* group = MakeHistogramGroup(var->m_Name, var, std::move(h), minInterval, bin);
        const CPar* vector = group->m_SubValues.front();

        const double spikes = count > 0 ? n + 1.0 : 0.0;
        double meanIsi = 0.0;
        double sdIsi = 0.0;
        double medianIsi = 0.0;
        if (count > 0)
            meanIsi = static_cast<double>(isi.m_Sum) / n / doc.GetTimestampFrequency();
        if (count > 1) {
            const double s1 = static_cast<double>(isi.m_ShiftedSum);
            const double bracket = isi.m_ShiftedSumSq - s1 * s1 / n;
            sdIsi = bracket > 0.0 ? std::sqrt(bracket / (n - 1.0)) / doc.GetTimestampFrequency() : 0.0;
        }
        if (count == 2) {
            // The two intervals are the smallest and the largest.
            medianIsi = (doc.TicksToSeconds(isi.m_Min) + doc.TicksToSeconds(isi.m_Max)) * 0.5;
        } else if (count > 2) {
            medianIsi = doc.TicksToSeconds(SelectInterval(pairs, isi, count / 2));
        }
        double modeIsi = 0.0;
        if (nB > 0) {
            const auto top = std::max_element(isi.m_Counts.begin(), isi.m_Counts.end());
            if (*top > 0)
                modeIsi = (static_cast<double>(top - isi.m_Counts.begin()) + 0.5) * bin + minInterval;
        }

        AddNumber(group, "XMin", minInterval);
        AddNumber(group, "XMax", grid.m_Count * bin + minInterval);
        AddNumber(group, "YMin", vector->GetVectorMin());
        AddNumber(group, "YMax", vector->GetVectorMax());
        AddNumber(group, "Spikes", spikes);
        AddNumber(group, "Filter Length", length);
        AddNumber(group, "Mean Freq.", length > 0.0 ? spikes / length : 0.0);
        AddHistogramStatistics(group, vector);
        AddNumber(group, "Mean ISI", meanIsi);
        AddNumber(group, "St. Dev. ISI", sdIsi);
        // Without intervals both are 0: the quotient is reported as 0, not NaN.
        AddNumber(group, "Coeff. Var. ISI", meanIsi != 0.0 ? sdIsi / meanIsi : 0.0);
        AddNumber(group, "Median ISI", medianIsi);
        AddNumber(group, "Mode ISI", modeIsi);
        results.push_back(group);
    }

    DeliverResults(params, results, block);
    return 1;
}
