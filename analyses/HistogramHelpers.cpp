/*
 * Summarises finished histograms and fills bins from timestamps. The peak and trough statistics
 * first locate both extremes, then take the mean and spread of the background bins, and only then
 * the half-height widths, because the background mean is the base those heights are measured from.
 * The two binning functions share one walk over marked timestamps and differ in bin width units
 * and in what happens past the last bin. The spread of bin counts is computed separately, straight
 * from sorted timestamps, without building a histogram.
 */
#include "analyses/HistogramHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "analyses/ParameterNames.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

using namespace ParamName;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int ValueCount(const CPar* histogram, int n)
{
    // A negative n gives 0 and an n beyond the stored values gives their number, so loops up to
    // the result stay inside m_Values.
    return std::clamp(n, 0, static_cast<int>(histogram->m_Values.size()));
}

} // namespace

// The outputs index and value are written only on success. With k = 2, equal maxima in bins 4, 5
// and 6 give bin 5, and a further equal one in bin 8, three bins away, makes the call return 0.
int FindHistogramExtremum(int mode, const CPar* histogram, int* index, double* value, int k)
{
    if (!histogram || histogram->m_Values.empty())
        return 0;
    const std::vector<double>& v = histogram->m_Values;
    const int n = static_cast<int>(v.size());
    int d = 0;
    // The strict comparisons keep the first of equal extremes, so d is the left end of the plateau
    // that the next loop extends to the right.
    for (int i = 1; i < n; ++i)
        if (mode == 1 ? v[i] > v[d] : v[i] < v[d])
            d = i;
    const double c = v[d];
    // A plateau counts as one extremum at its middle, when not too wide.
    int l = d;
    while (l + 1 < n && v[l + 1] == c)
        ++l;
    if (l - d > 2 * k)
        return 0;
    if (l > d)
        d = (d + l) / 2;
    for (int j = 0; j < n; ++j)
        if (v[j] == c && std::abs(j - d) > k)
            return 0;
    *index = d;
    *value = c;
    return 1;
}

// The half height is set even when no width can be found. Each side is searched outwards from
// index and stops at the first crossing; left is an offset of zero or less, so right - left adds
// the two distances. With values 4, 10, 4, base 0 and w = 0.01, the height is 5, each side is 5/6
// of a bin and the width is about 0.0167.
void PeakWidthAtHalfHeight(const CPar* histogram, double w, int index, double extreme, double base,
                           double* halfHeight, double* width)
{
    const double h = (extreme + base) * 0.5;
    *halfHeight = h;
    *width = kNaN;
    const std::vector<double>& v = histogram->m_Values;
    const int n = static_cast<int>(v.size());
    if (index < 0 || index >= n)
        return;
    double right = kNaN;
    // The test v[i + 1] < v[i] also keeps the divisor of the interpolation above zero.
    for (int i = index; i <= n - 2; ++i)
        if (v[i + 1] < v[i] && v[i] >= h && v[i + 1] < h) {
            right = ((v[i] - h) / (v[i] - v[i + 1]) + (i - index)) * w;
            break;
        }
    double left = kNaN;
    for (int i = index; i >= 1; --i)
        if (v[i - 1] < v[i] && v[i] >= h && v[i - 1] < h) {
            left = (i - index) * w - ((v[i] - h) / (v[i] - v[i - 1])) * w;
            break;
        }
    if (!std::isnan(right) && !std::isnan(left))
        *width = right - left;
}

// The mirror image of the peak version: the walk leaves the trough upwards, from a value strictly
// below the half height to one at or above it.
void TroughWidthAtHalfHeight(const CPar* histogram, double w, int index, double extreme, double base,
                             double* halfHeight, double* width)
{
    const double h = (extreme + base) * 0.5;
    *halfHeight = h;
    *width = kNaN;
    const std::vector<double>& v = histogram->m_Values;
    const int n = static_cast<int>(v.size());
    if (index < 0 || index >= n)
        return;
    double right = kNaN;
    for (int i = index; i <= n - 2; ++i)
        if (v[i + 1] > v[i] && v[i] < h && v[i + 1] >= h) {
            right = ((h - v[i]) / (v[i + 1] - v[i]) + (i - index)) * w;
            break;
        }
    double left = kNaN;
    for (int i = index; i >= 1; --i)
        if (v[i - 1] > v[i] && v[i] < h && v[i - 1] >= h) {
            left = (i - index) * w - ((h - v[i]) / (v[i - 1] - v[i])) * w;
            break;
        }
    if (!std::isnan(right) && !std::isnan(left))
        *width = right - left;
}

// Appends the same twelve entries in the same order whatever could be computed, so a missing
// histogram still yields a full set, all NaN.
void AddPeakTroughStatistics(const ParList& params, const CPar* histogram, int n, double x0, double w,
                             CPar* result)
{
    const int background = GetParameterInt(params, kBackground, 0);
    const double leftShoulder = GetParameterDouble(params, kLeftShoulderLessThan, -0.05);
    const double rightShoulder = GetParameterDouble(params, kRightShoulderMoreThan, 0.05);
    const int k = GetParameterInt(params, kPeakWidthBins, 0);

    double bgMean = kNaN, bgSd = kNaN;
    double peakZ = kNaN, peakRatio = kNaN, peakPos = kNaN, peakHalf = kNaN, peakWidth = kNaN;
    double troughZ = kNaN, troughRatio = kNaN, troughPos = kNaN, troughHalf = kNaN, troughWidth = kNaN;

    const int count = histogram ? ValueCount(histogram, n) : 0;
    int peakBin = -1, troughBin = -1;
    double peak = 0.0, trough = 0.0;
    const bool havePeak = histogram && FindHistogramExtremum(1, histogram, &peakBin, &peak, k);
    const bool haveTrough = histogram && FindHistogramExtremum(0, histogram, &troughBin, &trough, k);
    // Positions are bin centres: x0 = -0.5, w = 0.01 and bin 52 give 0.025. They need no
    // background, so they are reported even when the other statistics stay NaN.
    if (havePeak)
        peakPos = x0 + w * (peakBin + 0.5);
    if (haveTrough)
        troughPos = x0 + w * (troughBin + 0.5);

    // The background bins, read where they lie: a copy of them would grow
    // with the bins, after the histogram took its room.
    auto isBackground = [&](int i) {
        // A bin counts as background only if it lies wholly at or below the left shoulder, or
        // starts at or above the right one; bins straddling a shoulder are left out.
        if (background == 1)
            return x0 + (i + 1) * w <= leftShoulder || x0 + i * w >= rightShoulder;
        // Otherwise the background is everything more than k bins from the peak and the trough; an
        // extreme that was not found excludes nothing.
        return !(havePeak && std::abs(i - peakBin) <= k) && !(haveTrough && std::abs(i - troughBin) <= k);
    };
    int64_t taken = 0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        if (isBackground(i)) {
            sum += histogram->m_Values[static_cast<size_t>(i)];
            ++taken;
        }
    // The deviation divides by taken - 1, so at least two background bins are needed.
    if (taken >= 2) {
        // As MeanAndSd: the deviations from the mean, summed in bin order.
        bgMean = sum / static_cast<double>(taken);
        double ss = 0.0;
        for (int i = 0; i < count; ++i)
            if (isBackground(i)) {
                const double d = histogram->m_Values[static_cast<size_t>(i)] - bgMean;
                ss += d * d;
            }
        bgSd = std::sqrt(ss / static_cast<double>(taken - 1));
        if (havePeak) {
            // A flat background has no spread to divide by, and the score is then 0 rather than
            // NaN; the ratio treats a zero mean alike.
            peakZ = bgSd > 0.0 ? (peak - bgMean) / bgSd : 0.0;
            peakRatio = bgMean != 0.0 ? peak / bgMean : 0.0;
            PeakWidthAtHalfHeight(histogram, w, peakBin, peak, bgMean, &peakHalf, &peakWidth);
        }
        if (haveTrough) {
            troughZ = bgSd > 0.0 ? (trough - bgMean) / bgSd : 0.0;
            troughRatio = bgMean != 0.0 ? trough / bgMean : 0.0;
            TroughWidthAtHalfHeight(histogram, w, troughBin, trough, bgMean, &troughHalf, &troughWidth);
        }
    }

    const struct {
        const char* name;
        double value;
    } numbers[] = {
        {"Background Mean", bgMean},
        {"Background Stdev", bgSd},
        {"Peak Z-score", peakZ},
        {"Peak/Mean", peakRatio},
        {"Peak Position", peakPos},
        {"Peak Half Height", peakHalf},
        {"Peak Width at Half Height", peakWidth},
        {"Trough Z-score", troughZ},
        {"Trough/Mean", troughRatio},
        {"Trough Position", troughPos},
        {"Trough Half Height", troughHalf},
        {"Trough Width at Half Height", troughWidth},
    };
    for (const auto& number : numbers)
        result->m_SubValues.push_back(new CPar(number.name, number.value));
}

namespace {

// Calls add(t) for every marked timestamp t with from <= t < to, counting
// each in counter when given.
template <class Add>
void ForEachMarkedTimestamp(const CPar* var, int from, int to, std::span<const int> marks, int* counter, Add add)
{
    if (!var || var->m_Timestamps.empty())
        return;
    const std::vector<int32_t>& t = var->m_Timestamps;
    int first = 0;
    int last = 0;
    if (!FindTimestampRange(t.data(), static_cast<int>(t.size()), from, to, 0, first, last))
        return;
    // marks runs parallel to the whole timestamp array, not to the range, and timestamps beyond
    // its end count as unmarked.
    const int marked = std::min(last, static_cast<int>(marks.size()));
    for (int i = first; i < marked; ++i) {
        if (marks[static_cast<size_t>(i)] == 0)
            continue;
        // Counted before add runs, so the counter includes timestamps that the binning then drops.
        if (counter)
            ++*counter;
        add(t[static_cast<size_t>(i)]);
    }
}

} // namespace

void BinMarkedTimestamps(float* bins, const CPar* var, int from, int to, int binTicks, int n,
                         std::span<const int> marks, int* counter)
{
    ForEachMarkedTimestamp(var, from, to, marks, counter, [&](int32_t t) {
        if (binTicks <= 0)
            return;
        // The subtraction is done in 64 bits, since two int ticks can differ by more than an int
        // holds. With from = 100 and binTicks = 10, t = 125 lands in bin 3.
        const int64_t b = (static_cast<int64_t>(t) - from) / binTicks + 1;
        if (b >= 1 && b <= n)
            bins[b] += 1.0f;
    });
}

void BinMarkedTimestampsSec(float* bins, const CPar* var, int from, int to, double binSeconds, int n,
                            std::span<const int> marks, int* counter)
{
    ForEachMarkedTimestamp(var, from, to, marks, counter, [&](int32_t t) {
        if (n < 1)
            return;
        const double q = binrule::TickBin(static_cast<int64_t>(t) - from, var->m_Value, binSeconds);
        int b = 0;
        // The comparison is made on the double, before the cast, because casting a value outside
        // the int range is undefined.
        if (q >= n)
            b = n - 1;
        else if (q >= 0.0)
            b = static_cast<int>(q);
        bins[b + 1] += 1.0f;
    });
}

// Uses variance = (sumSq - sum² / bins) / bins. Counts 2, 0, 1, 1 give sum 4, sumSq 6 and variance
// 0.5; empty bins add nothing to the sums but still count in bins.
double BinCountStdDev(const CPar* var, const CPar* intervals, double binSeconds, int m, int start, int end)
{
    if (!var || !(binSeconds > 0.0))
        return 0.0;
    const std::vector<int32_t>& t = var->m_Timestamps;
    const size_t n = t.size();
    const double frequency = var->m_Value;
    // The bins are never stored: sorted timestamps fill them in runs, so the
    // sums need only the length of each run.
    double bins = 0.0;
    double sum = 0.0;
    double sumSq = 0.0;
    size_t p = 0;
    const int ranges = intervals ? std::min<int>(m, static_cast<int>(std::min(intervals->m_Timestamps.size(),
                                                                               intervals->m_Ends.size())))
                                 : m;
    for (int r = 0; r < ranges; ++r) {
        const int64_t s = intervals ? intervals->m_Timestamps[static_cast<size_t>(r)] : start;
        const int64_t e = intervals ? intervals->m_Ends[static_cast<size_t>(r)] : end;
        const double b = binrule::TickBinCount(e - s, frequency, binSeconds);
        if (!(b > 0.0))
            continue;
        bins += b;
        // p carries on from range to range and never moves back, so the ranges must come in
        // ascending order, and a timestamp passed in one range is not seen by the next.
        while (p < n && t[p] < s)
            ++p;
        double run = 0.0;
        double runBin = -1.0;
        for (; p < n && t[p] <= e; ++p) {
            const double index = binrule::TickBin(t[p] - s, frequency, binSeconds);
            if (!(index >= 0.0 && index < b))
                continue;
            // A new bin index closes the previous run. The initial runBin of -1 matches no
            // accepted index, so the first closing adds only 0.
            if (index != runBin) {
                sumSq += run * run;
                run = 0.0;
                runBin = index;
            }
            run += 1.0;
            sum += 1.0;
        }
        // The last run of the range has no following timestamp to close it, so it is added here.
        sumSq += run * run;
    }
    if (bins < 2.0)
        return 0.0;
    const double variance = (sumSq - sum * sum / bins) / bins;
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}
