/*
 * Estimates how many pairs per lag bin a crosscorrelogram would show from the trials' common
 * timing alone. SetUp has to come first: it takes the trials from the interval filter and fixes
 * the number of shifts or the histogram size. Compute then reads that state without changing it
 * and either pairs reference events with events of other trials or correlates two histograms
 * aligned to the trial starts. Both ways check for a stopped calculation and can leave y
 * incomplete.
 */
#include "analyses/CrosscorrPredictor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analyses/CorrelogramSteps.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"

namespace {

constexpr const char* kFewTrials =
    "Interval filter contains less than 3 intervals. Shift predictor cannot be calculated.";
constexpr const char* kFewTrialsInRange = "Interval filter contains less than 3 intervals within the specified "
                                          "time range.\nShift predictor cannot be calculated.";
constexpr const char* kLongTrials =
    "The trials are too long for the PST predictor at this bin.\nUse a larger bin or shorter trials.";

} // namespace

// Returns 0 only after showing a message. No predictor asked for, or a filter without intervals,
// is a success that leaves m_Kind as the reset set it.
int CrossPredictor::SetUp(CQelDoc& doc, int kind, double shiftTimes, int filter, bool selected, int32_t from,
                          int32_t to, const BinGrid& grid)
{
    *this = CrossPredictor();
    m_Doc = &doc;
    m_Grid = grid;
    const CPar* trials = FilterVariableOf(doc, filter);
    // A start without an end, or the reverse, is ignored.
    const size_t count = trials ? std::min(trials->m_Timestamps.size(), trials->m_Ends.size()) : 0;
    if (kind <= 0 || count == 0)
        return 1;
    if (count < 3) {
        ShowMessage("%s", kFewTrials);
        return 0;
    }
    for (size_t k = 0; k < count; ++k) {
        const int32_t s = trials->m_Timestamps[k];
        const int32_t e = trials->m_Ends[k];
        // With a selection, a trial must lie wholly inside [from, to]; one that sticks out is
        // dropped, not cut.
        if (!selected || (s >= from && e <= to))
            m_Trials.emplace_back(s, e);
    }
    if (m_Trials.size() < 3) {
        m_Trials.clear();
        ShowMessage("%s", kFewTrialsInRange);
        return 0;
    }
    const int p = static_cast<int>(m_Trials.size());
    // Written so that NaN gives the smallest count.
    m_Shifts = shiftTimes >= static_cast<double>(p - 1) ? p - 1 : shiftTimes >= 2.0 ? static_cast<int>(shiftTimes) : 2;
    // There are at least 3 trials here, so the bounds are in order. With 10 trials, a request for
    // 4.7 gives 4 shifts, 50 gives 9 and NaN gives 2.
    m_Shifts = std::clamp(m_Shifts, 2, p - 1);

    if (kind >= kPstPredictor) {
        // The shortest trial sets the length, so that all trials cover the same bins: trials of
        // 1000 and 1250 ticks with bins of 100 give 10 bins.
        int64_t shortest = INT64_MAX;
        for (const auto& [s, e] : m_Trials)
            shortest = std::min<int64_t>(shortest, static_cast<int64_t>(e) - s);
        // An interval that ends before it starts counts as length 0.
        shortest = std::max<int64_t>(0, shortest);
        const double m = grid.m_Fractional ? binrule::TickBin(shortest, grid.m_Frequency, grid.m_Bin)
                                           : static_cast<double>(shortest / grid.m_BinT);
        // Compared as a double, before the conversion to int below.
        if (m > static_cast<double>(kMaxHistogramBins)) {
            m_Trials.clear();
            ShowMessage("%s", kLongTrials);
            return 0;
        }
        // Trials shorter than one bin still get one, and the span then reaches past their end.
        m_PsthLength = std::max(1, static_cast<int>(m));
        m_PsthSpan = grid.m_Fractional ? doc.SecondsToTicks(m_PsthLength * grid.m_Bin)
                                       : static_cast<int64_t>(m_PsthLength) * grid.m_BinT;
        if (grid.m_Fractional) {
            m_ZeroLag = static_cast<int>(std::floor(binrule::Quotient(-grid.m_Lo, grid.m_Bin)));
        } else {
            // The truncated quotient of the window's start in ticks, one
            // less when -XMin / Bin (in seconds: XMin need not be a whole
            // tick) lies less than half a bin above a whole number.
            const int64_t lag = -static_cast<int64_t>(grid.m_LoT);
            const int64_t b = grid.m_BinT;
            const int64_t c0 = lag / b;
            bool belowHalf = false;
            if (binrule::SnapToWhole(-grid.m_Lo * grid.m_Frequency) == static_cast<double>(lag)) {
                // A whole tick: the remainder says it exactly.
                const int64_t rest = ((lag % b) + b) % b;
                // With bins of 100, a lag of 520 leaves 20 and gives 4, while 570 leaves 70 and
                // gives 5. The remainder was made non-negative, so the test also holds for a
                // negative lag.
                belowHalf = 2 * rest < b;
            } else {
                const double q = binrule::Quotient(-grid.m_Lo, grid.m_Bin);
                const double twice = binrule::SnapToWhole(2.0 * q, 2.0 * std::fabs(q));
                // Both sides are doubled, so half a bin becomes a whole number: 5.3 gives 10.6 <
                // 11 and is below, 5.5 gives 11 and is not.
                belowHalf = twice < 2.0 * std::floor(q) + 1.0;
            }
            m_ZeroLag = static_cast<int>(belowHalf ? c0 - 1 : c0);
        }
    }
    // Set last, so no refused setup gets this far.
    m_Kind = kind >= kPstPredictor ? kPstPredictor : kShiftPredictor;
    return 1;
}

// y gets one value per lag bin, all 0 when neither kind is set. The selection and the range limit
// only the shift predictor; the PST predictor uses the variables' full timestamps.
void CrossPredictor::Compute(const LagCounter& lags, const CPar* reference, const CPar* variable,
                             const TickSpan& selected, int32_t from, int32_t to, std::vector<double>& y) const
{
    y.assign(static_cast<size_t>(m_Grid.m_Count), 0.0);
    if (m_Kind == kShiftPredictor)
        ShiftPredictor(lags, reference, selected, from, to, y);
    else if (m_Kind == kPstPredictor)
        PstPredictor(reference, variable, y);
}

void CrossPredictor::ShiftPredictor(const LagCounter& lags, const CPar* reference, const TickSpan& selected,
                                    int32_t from, int32_t to, std::vector<double>& y) const
{
    // Kept as a named object because refs refers into it; the binary search and the early break
    // below need sorted events.
    const OrderedTicks ordered(reference->m_Timestamps);
    const std::vector<int32_t>& refs = ordered.Ticks();
    const int p = static_cast<int>(m_Trials.size());
    const int32_t* t = selected.Data();
    std::vector<int64_t> counts(y.size());
    IAppServices& app = GetAppServices();
    // m_Shifts is at most p - 1, so s + 1 runs from 1 to p - 1 at most and no trial is ever paired
    // with itself.
    for (int s = 0; s < m_Shifts; ++s) {
        app.PumpMessages();
        if (CalculationStopped())
            break;
        std::fill(counts.begin(), counts.end(), 0);
        for (int i = 0; i < p; ++i) {
            const int32_t start = m_Trials[static_cast<size_t>(i)].first;
            const int32_t end = m_Trials[static_cast<size_t>(i)].second;
            // Shift s moves each trial's events s + 1 trials on, the last
            // trials continuing with the first.
            const int64_t offset =
                static_cast<int64_t>(m_Trials[static_cast<size_t>((i + s + 1) % p)].first) - start;
            const auto first = std::lower_bound(refs.begin(), refs.end(), start);
            // A fresh cursor for each trial, since the offset jumps back where the last trials
            // wrap round to the first. Within a trial the offset is constant and the windows only
            // rise.
            WindowCursor cursor(t, selected.Count());
            // The trial's end is included.
            for (auto r = first; r != refs.end() && *r <= end; ++r) {
                if (*r < from)
                    continue;
                if (*r > to)
                    break;
                // For trials starting at 1000 and 5000 the offset is 4000: a reference at 1200
                // looks around 5200, and a tick at 5230 counts at lag 30.
                const int64_t lower = *r + offset + m_Grid.m_LoT;
                const auto [a, b] = cursor.Next(lower, *r + offset + m_Grid.m_UpT);
                for (int k = a; k < b; ++k)
                    ++counts[static_cast<size_t>(lags.BinOf(t[k] - lower))];
            }
        }
        for (size_t j = 0; j < y.size(); ++j)
            y[j] += static_cast<double>(counts[j]);
    }
    for (double& v : y)
        v /= m_Shifts;
}

// Expects an offset from 0 up to, but not including, m_PsthSpan. For fractional bins that span is
// converted to ticks, so the clamp keeps an offset at the edge in the last bin.
int64_t CrossPredictor::PsthBin(int64_t offset) const
{
    if (!m_Grid.m_Fractional)
        return offset / m_Grid.m_BinT;
    const double i = binrule::TickBin(offset, m_Grid.m_Frequency, m_Grid.m_Bin);
    return static_cast<int64_t>(std::clamp(i, 0.0, static_cast<double>(m_PsthLength - 1)));
}

void CrossPredictor::TrialHistogram(const std::vector<int32_t>& ticks, std::vector<double>& psth) const
{
    psth.assign(static_cast<size_t>(m_PsthLength), 0.0);
    for (const auto& [start, end] : m_Trials) {
        // Every trial uses the same span from its start, whatever its own end, and the counts are
        // summed over trials, not averaged.
        const int64_t stop = start + m_PsthSpan;
        auto it = std::lower_bound(ticks.begin(), ticks.end(), start);
        for (; it != ticks.end() && *it < stop; ++it)
            psth[static_cast<size_t>(PsthBin(*it - start))] += 1.0;
    }
}

void CrossPredictor::PstPredictor(const CPar* reference, const CPar* variable, std::vector<double>& y) const
{
    std::vector<double> refPsth;
    std::vector<double> varPsth;
    TrialHistogram(OrderedTicks(reference->m_Timestamps).Ticks(), refPsth);
    TrialHistogram(OrderedTicks(variable->m_Timestamps).Ticks(), varPsth);
    const int64_t m = m_PsthLength;
    const double trials = static_cast<double>(m_Trials.size());
    for (size_t j = 0; j < y.size(); ++j) {
        // With 10 bins and m_ZeroLag 4, j = 6 means shift 2 and k from 0 to 7; j = 0 means shift
        // -4 and k from 4 to 9. A shift of 10 or more leaves no overlap and a sum of 0.
        const int64_t shift = static_cast<int64_t>(j) - m_ZeroLag;
        const int64_t first = std::max<int64_t>(0, -shift);
        const int64_t last = std::min<int64_t>(m, m - shift);
        double sum = 0.0;
        for (int64_t k = first; k < last; ++k)
            sum += refPsth[static_cast<size_t>(k)] * varPsth[static_cast<size_t>(k + shift)];
        // Both histograms are totals over trials, so one division leaves pairs over all trials: 20
        // and 5 events in 10 trials give 20 * 5 / 10 = 10.
        y[j] = sum / trials;
        // Reports at least 1 step, so bins without overlap count as work too; after a stop the
        // remaining bins keep their 0.
        if (CalculationStopped(static_cast<std::uint64_t>(std::max<int64_t>(last - first, 1))))
            return;
    }
}
