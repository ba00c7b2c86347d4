// Position samples for the place-cell analysis and its graphs: two
// continuous variables (x and y) turned into one list of (tick, x, y) in the
// data selection, x samples paired with the y sample taken at the same time.

#include "analyses/DocAnalyses.h"
#include "document/QelDoc.h"

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "document/SampleClock.h"
#include "platform/Format.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace ParamName;

namespace {

// Largest distance from a bad value that still counts as that value.
constexpr float kBadTolerance = 0.00001f;

} // namespace

// Fills ticks, x and y as parallel lists and returns 1, possibly with all three empty. On failure
// it returns 0 with the reason in error, and the three lists are left as they came, since they are
// cleared only after the pairing has succeeded.
int PreparePositionData(CQelDoc& doc, const ParList& params, std::vector<int>& ticks, std::vector<float>& x,
                        std::vector<float>& y, int* step, std::string& error)
{
    const int a = GetParameterInt(params, kXPosition, 0);
    const int b = GetParameterInt(params, kYPosition, 0);
    const int count = static_cast<int>(doc.m_Continuous.size());
    if (a < 0 || a >= count || !doc.m_Continuous[static_cast<size_t>(a)]) {
        error = "Invalid X position variable.";
        return 0;
    }
    if (b < 0 || b >= count || !doc.m_Continuous[static_cast<size_t>(b)]) {
        error = "Invalid Y position variable.";
        return 0;
    }
    const CPar* X = doc.m_Continuous[static_cast<size_t>(a)];
    const CPar* Y = doc.m_Continuous[static_cast<size_t>(b)];
    // Pairing goes by equal sample index first, which makes sense only if both variables run at
    // the same rate.
    if (X->m_Y != Y->m_Y) {
        error = "Position variables have different sampling rates.";
        return 0;
    }
    std::vector<int> xt;
    std::vector<int> yt;
    if (!GetPositionSampleTimes(doc, X, xt, error) || !GetPositionSampleTimes(doc, Y, yt, error)) return 0;

    const double end = doc.TicksToSeconds(doc.m_EndTick);
    double fromSeconds = 0.0;
    double toSeconds = end;
    // Without a data selection the range runs from 0 to the end of the recording.
    if (GetParameterInt(params, kSelectData, 0) != 0) {
        fromSeconds = GetParameterDouble(params, kSelectDataFromSec, 0.0);
        toSeconds = GetParameterDouble(params, kSelectDataToSec, end);
    }
    std::vector<int> mask;
    // After this call the mask holds 0 for a selected x sample and -1 for the others. The pairing
    // below then replaces each 0 with the index of the matching y sample.
    MarkPositionSamples(doc, doc.SecondsToTicks(fromSeconds), doc.SecondsToTicks(toSeconds),
                        GetParameterInt(params, kIntervalFilter, 0), xt, mask);

    // Pairing: the y sample of the same index when it is close enough, else
    // the nearest one; two x samples may not share one y sample.
    const int64_t tolerance = doc.SecondsToTicks(0.005);
    int last = -1;
    for (size_t j = 0; j < xt.size(); ++j) {
        if (mask[j] == -1) continue;
        int m = -1;
        // The distance must be strictly below 5 ms. The index is tried first because it costs no
        // search and fits whenever both variables have the same gaps.
        if (j < yt.size() && std::llabs(static_cast<int64_t>(yt[j]) - xt[j]) < tolerance) {
            m = static_cast<int>(j);
        } else {
            const int nearest = FindNearestTimestampInVector(yt, xt[j]);
            if (nearest >= 0 && std::llabs(static_cast<int64_t>(yt[static_cast<size_t>(nearest)]) - xt[j]) < tolerance)
                m = nearest;
        }
        // An x sample without a y partner is dropped like an unselected one and is no error.
        if (m < 0) {
            mask[j] = -1;
            continue;
        }
        // A shared partner fails the whole call, not just this sample.
        if (last >= 0 && m == last) {
            error = "Unable to align X and Y position timestamps";
            return 0;
        }
        mask[j] = m;
        last = m;
    }

    // 1 repairs outliers after the lists are built, 2 leaves out samples with a bad value, and
    // other settings keep the samples as they are.
    const int fix = GetParameterInt(params, kFixPositions, 0);
    const float threshold = static_cast<float>(GetParameterDouble(params, kFixThreshold, 16.0));
    const float badX = static_cast<float>(GetParameterDouble(params, kFixBadX, 0.0));
    const float badY = static_cast<float>(GetParameterDouble(params, kFixBadY, 0.0));
    ticks.clear();
    x.clear();
    y.clear();
    for (size_t j = 0; j < xt.size(); ++j) {
        const int m = mask[j];
        if (m == -1) continue;
        const float px = static_cast<float>(X->RawToMV(X->m_Samples[j]));
        const float py = static_cast<float>(Y->RawToMV(Y->m_Samples[static_cast<size_t>(m)]));
        // One bad coordinate removes the whole sample, which keeps the three lists the same
        // length.
        if (fix == 2 && (std::fabs(px - badX) < kBadTolerance || std::fabs(py - badY) < kBadTolerance)) continue;
        ticks.push_back(xt[j]);
        x.push_back(px);
        y.push_back(py);
    }
    // Taken from the x variable and returned even if no repair is asked for; the caller may pass
    // null for step.
    const int s = GetPositionStep(doc, X);
    if (step) *step = s;
    if (fix == 1) FixPositions(doc, 1, s, badX, badY, threshold, ticks, x, y);
    return 1;
}

// Appends one tick per sample and keeps what the list already held. The result must match
// m_Samples index by index, because callers use a position in the list to find the sample.
int GetPositionSampleTimes(CQelDoc& doc, const CPar* var, std::vector<int>& ticks, std::string& error)
{
    const size_t samples = var->m_Samples.size();
    if (samples == 0) {
        error = FormatString("Position variable '%s' has no data points.", var->m_Name.c_str());
        return 0;
    }
    const size_t fragments = var->m_Timestamps.size();
    const size_t start = ticks.size();
    // One timestamp per sample means the times are stored directly. Otherwise each fragment has
    // only a start time and the rest is computed from the sample clock.
    if (fragments == samples) {
        ticks.insert(ticks.end(), var->m_Timestamps.begin(), var->m_Timestamps.end());
    } else {
        // Bounds that never leave the sample array, whatever m_Ends holds.
        const pardata::FragmentBounds bounds(*var);
        const SampleClock clock(*var);
        for (int64_t k = 0; k < bounds.Fragments(); ++k) {
            const int64_t first = bounds.Start(k);
            const int64_t t0 = var->m_Timestamps[static_cast<size_t>(k)];
            for (int64_t i = first; i < bounds.End(k); ++i) {
                // Each time is computed from the fragment start and the offset within the
                // fragment, not from the sample before it.
                const int64_t t = clock.Valid() ? clock.Truncated(t0, i - first) : 0;
                // A tick that does not fit still adds an entry, as 0, so later samples keep their
                // index.
                ticks.push_back(t > INT32_MIN && t < INT32_MAX ? static_cast<int>(t) : 0);
            }
        }
    }
    // If the fragments do not cover the samples exactly, the appended ticks are taken back before
    // the failure is reported.
    if (ticks.size() - start != samples) {
        ticks.resize(start);
        error = FormatString("Invalid fragment information in position variable '%s'", var->m_Name.c_str());
        return 0;
    }
    return 1;
}

// Sets the mask to 0 for ticks within from and to, both included, and within an interval of the
// filter if there is one. Filter numbers start at 1; any number without a matching interval
// variable selects by range alone.
void MarkPositionSamples(CQelDoc& doc, int from, int to, int filter, const std::vector<int>& ticks,
                         std::vector<int>& mask)
{
    // Only newly added elements get -1, so the mask must come in empty or already hold the wanted
    // starting values.
    mask.resize(ticks.size(), -1);
    if (filter >= 1 && static_cast<size_t>(filter) <= doc.m_Intervals.size() &&
        doc.m_Intervals[static_cast<size_t>(filter - 1)]) {
        const CPar* intervals = doc.m_Intervals[static_cast<size_t>(filter - 1)];
        const size_t n = std::min(intervals->m_Timestamps.size(), intervals->m_Ends.size());
        for (size_t k = 0; k < n; ++k) {
            const int s = intervals->m_Timestamps[k];
            const int e = intervals->m_Ends[k];
            if (e < s) continue;
            int first = 0;
            int last = 0;
            // The search takes an exclusive upper bound, so one is added to include the interval's
            // end, except where that would overflow.
            const int b = e == INT32_MAX ? e : e + 1;
            if (!FindTimestampRangeInVector(ticks, s, b, 0, first, last)) continue;
            for (int i = first; i < last; ++i) {
                const int t = ticks[static_cast<size_t>(i)];
                if (t <= e && from <= t && t <= to) mask[static_cast<size_t>(i)] = 0;
            }
        }
        return;
    }
    for (size_t i = 0; i < ticks.size(); ++i)
        if (from <= ticks[i] && ticks[i] <= to) mask[i] = 0;
}

// Returns the usual distance between samples in ticks, which FixPositions uses to judge which
// neighbours are close in time.
int GetPositionStep(CQelDoc& doc, const CPar* var)
{
    const double r = var->m_Value / var->m_Y;
    const size_t fragments = var->m_Timestamps.size();
    if (fragments != var->m_Samples.size()) {
        // Ticks per second over samples per second, rounded up: 100000 / 30 = 3333.3 gives 3334.
        // NaN, infinity and values up to 1 all end as 1.
        const double c = std::ceil(r);
        return c > 1.0 && c < 2147483647.0 ? static_cast<int>(c) : 1;
    }
    // One sample a fragment: the most common gap below one second.
    const double second = std::ceil(var->m_Value);
    // The table has one counter per tick of a second, so the limit of 1e7 bounds its memory.
    // Beyond it, 0 is returned.
    const int64_t N = second > 0.0 && second < 1e7 ? static_cast<int64_t>(second) : 0;
    if (N <= 1) return 0;
    std::vector<int64_t> counts(static_cast<size_t>(N), 0);
    for (size_t i = 1; i < fragments; ++i) {
        const int64_t d = static_cast<int64_t>(var->m_Timestamps[i]) - var->m_Timestamps[i - 1];
        // Backward steps and pauses of a second or more are ignored, as they say nothing about the
        // sampling rate.
        if (d >= 0 && d < N) ++counts[static_cast<size_t>(d)];
    }
    int best = 0;
    int64_t bestCount = 0;
    // Starting at 1 keeps repeated timestamps from winning, and the strict comparison prefers the
    // shorter gap on a tie. Gaps of 33, 34, 33 and 500 ticks give 33.
    for (int64_t d = 1; d < N; ++d)
        if (counts[static_cast<size_t>(d)] > bestCount) {
            bestCount = counts[static_cast<size_t>(d)];
            best = static_cast<int>(d);
        }
    return best;
}

// Replaces a coordinate that lies far from its neighbours by their mean. Up to two neighbours on
// either side count, so the first two and last two samples are never changed and at least five are
// needed.
void FixPositions(CQelDoc& doc, int mode, int step, float badX, float badY, float threshold,
                  const std::vector<int>& ticks, std::vector<float>& x, std::vector<float>& y)
{
    const size_t n = std::min({ticks.size(), x.size(), y.size()});
    if (mode != 1 || n <= 4) return;
    // Outliers and bad neighbours are judged by these unchanged copies, so a repair does not alter
    // the verdict on later samples.
    const std::vector<float> x0 = x;
    const std::vector<float> y0 = y;
    // Direct neighbours may be up to 4 steps away and the outer ones up to 8, both exclusive. This
    // keeps positions from beyond a pause out of the mean.
    const int64_t near1 = 4 * static_cast<int64_t>(step);
    const int64_t near2 = 8 * static_cast<int64_t>(step);
    const auto fix = [&](std::vector<float>& P, const std::vector<float>& P0, float bad, size_t i) {
        const int64_t t = ticks[i];
        const size_t candidates[4] = {i - 2, i - 1, i + 1, i + 2};
        const bool close[4] = {t - ticks[i - 2] < near2, t - ticks[i - 1] < near1, ticks[i + 1] - t < near1,
                               ticks[i + 2] - t < near2};
        float sum = 0.0f;
        int c = 0;
        for (int k = 0; k < 4; ++k) {
            const size_t j = candidates[k];
            // A neighbour near the bad value is no use for the mean: with a threshold of 16 it
            // must differ from it by more than 4.
            if (!close[k] || !(std::fabs(P0[j] - bad) > threshold * 0.25f)) continue;
            // The sum reads the list being repaired, so corrected values of earlier samples flow
            // into later means.
            sum += P[j];
            ++c;
        }
        // With no usable neighbour the value stays as it is.
        if (c == 0) return;
        const float mean = sum / static_cast<float>(c);
        // Truncation means that with a threshold of 16 a difference of 16.9 is kept and one of 17
        // is repaired. Neighbours 100, 102, 104 and 106 have the mean 103, so a value of 0 becomes
        // 103.
        const double diff = std::trunc(static_cast<double>(P0[i]) - mean);
        if (std::fabs(diff) > threshold) P[i] = mean;
    };
    // The bounds keep i - 2 and i + 2 inside the lists. Each coordinate is repaired by itself, so
    // x may change while y stays.
    for (size_t i = 2; i + 2 < n; ++i) {
        fix(x, x0, badX, i);
        fix(y, y0, badY, i);
    }
}
