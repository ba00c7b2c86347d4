/*
 * Turns pairs of spike trains into lag histograms with their limits and statistics.
 * CalcCrosscorrelograms reads the settings, builds one bin grid and one predictor for the whole
 * run, then has VisitTableCells call CrossPairComputer for every cell and collects the groups in
 * the result list. Within a pair, raw counts are divided, then smoothed, and only then reduced by
 * the predictor. The computer keeps references to the settings, grid and predictor, so these must
 * outlive it and be final before the cells are visited. CheckCrosscorrelograms runs the same
 * reading and grid steps without computing anything.
 */
#include "analyses/Crosscorrelogram.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/BinColumns.h"
#include "analyses/CorrelogramSteps.h"
#include "analyses/CrosscorrPredictor.h"
#include "analyses/HistogramHelpers.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/Perievent.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Probability.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Reporting.h"

namespace {

// Shared by the check and the calculation, so both refuse a bad range with the same text.
constexpr const char* kCrossRangeError = "Invalid XMin, XMax\nXMax should be greater than XMin + Bin";

// Filled by ReadCrossSettings. CalcCrosscorrelograms may still switch off m_Predictor and
// m_CountInFilter afterwards, so the values a pair sees can differ from the parameters.
struct CrossSettings : SpikeTrainSettings {
    bool m_NoSelfCount = true;
    int m_Predictor = 0;
    double m_ShiftTimes = 5.0;
    bool m_Subtract = true;
    bool m_CountInFilter = false;
    bool m_Selected = false;
    ConfidenceSettings m_Confidence;
};

// Chosen by the kind of failure and by whether the entry came from a table row. entryIndex is the
// entry's place in its table, varIndex that of the variable.
std::string CrossCellError(const CellLayout& layout, CellFailure failure, const std::string& entry, int entryIndex,
                           int varIndex)
{
    // Filter failures look at the filter half of the layout and all others at the reference half,
    // since either one can come from a table while the other is fixed.
    const bool rows = failure == CellFailure::FilterMissing || failure == CellFailure::FilterUnknown
                          ? layout.m_Filter == kCellTableRow
                          : layout.m_Ref == kCellTableRow;
    switch (failure) {
    case CellFailure::FixedReference:
        return "Crosscorrelogram: Invalid reference event";
    case CellFailure::ReferenceMissing:
        return rows ? "Crosscorr: Invalid ref." : "Crosscorr: Invalid ref";
    case CellFailure::ReferenceUnknown:
        return rows ? FormatString("Crosscorr: Invalid reference event %s in row %d", entry.c_str(), entryIndex)
                    : FormatString("PEH: Invalid reference event %s in row %d", entry.c_str(), varIndex);
    case CellFailure::FilterMissing:
        return rows ? "Crosscorrelogram: Invalid interval filter" : "Crosscorr: Invalid interval filter";
    case CellFailure::FilterUnknown:
        return rows ? FormatString("Crosscorrelogram: Invalid interval filter %s in row %d", entry.c_str(), entryIndex)
                    : FormatString("Crosscorr: Invalid interval filter %s in column %d", entry.c_str(), entryIndex);
    }
    return std::string();
}

// The part of [s, e) that the filter covers, for bins that may reach past
// the tick range (the filter's intervals never do).
double BinCoverage(CQelDoc& doc, int64_t s, int64_t e, int filter)
{
    // Widened to 64 bits by the caller, a bin edge can lie outside the int32_t range that the
    // filter call takes. Clamping comes before the cast, which would otherwise change the value.
    const int64_t cs = std::clamp<int64_t>(s, INT32_MIN, INT32_MAX);
    const int64_t ce = std::clamp<int64_t>(e, INT32_MIN, INT32_MAX);
    // A bin wholly past the range has both ends clamped to the same tick and counts as uncovered.
    // The test also keeps the division below from a zero width.
    if (ce <= cs || e <= s)
        return 0.0;
    // The coverage is a fraction of the clamped piece, so it is scaled back to the full bin. A bin
    // of 10 ticks with 4 inside the range, all covered, gives 1.0 * 4 / 10 = 0.4.
    const double inside = doc.GetIntervalFilterCoverage(static_cast<int32_t>(cs), static_cast<int32_t>(ce), filter);
    return inside * static_cast<double>(ce - cs) / static_cast<double>(e - s);
}

// Made once per run and used for every cell, so the lag counter and the bin offsets, which depend
// on the grid alone, are not rebuilt for each pair.
class CrossPairComputer {
public:
    CrossPairComputer(CQelDoc& doc, const ParList& params, const CrossSettings& s, const BinGrid& grid,
                      const CrossPredictor& predictor)
        : m_Doc(doc), m_Params(params), m_S(s), m_Grid(grid), m_Predictor(predictor), m_Lags(grid)
    {
        BinSpanOffsets(doc, grid, true, m_BinBegin, m_BinEnd);
    }

    // Returns a new group that the caller puts in the results. A variable that is not an event or
    // interval, or an empty train on either side, still gives a group, with zero counts.
    CPar* Compute(const TableCell& cell)
    {
        CPar* x = cell.m_Var;
        CPar* ref = cell.m_Reference;
        const size_t n = static_cast<size_t>(m_Grid.m_Count);
        const CPar* filterVar = FilterVariableOf(m_Doc, cell.m_Filter);
        // The setting alone is not enough: without a filter variable for this cell the plain
        // divisor and limits apply.
        const bool filterMode = m_S.m_CountInFilter && filterVar;
        std::vector<int32_t> counts = VectorOnHugePages<int32_t>(n);
        std::vector<double> coverage = VectorOnHugePages<double>(n);
        std::vector<double> y;
        // Sized here and not in the predictor, because the loops below index y up to n even when
        // an empty train means that Compute is never called.
        if (m_Predictor.Active())
            AssignOnHugePages(y, n);
        double nRef = 0.0;
        double spikes = 0.0;
        if (x->IsEventOrInterval()) {
            m_Doc.WaitIfOnline();
            if (!x->m_Timestamps.empty() && !ref->m_Timestamps.empty()) {
                // Reference and variable pass through the same filter and the same from..to range,
                // so nRef and spikes count selected events, not whole trains.
                const SelectedTicks events(ref, filterVar, m_S.m_From, m_S.m_To);
                const SelectedTicks selected(x, filterVar, m_S.m_From, m_S.m_To);
                nRef = static_cast<double>(events.m_Count);
                spikes = static_cast<double>(selected.m_Count);
                const TickSpan neighbours = selected.Gather();
                // A tenth of the reference's timestamps, but at least 2: 5000 timestamps give 500,
                // and 15 give 2 instead of 1.
                const int pumpEvery = std::max(2, static_cast<int>(ref->m_Timestamps.size() / 10));
                // Self counts are left out only when both sides are the same variable object; two
                // variables with equal timestamps are still counted in full.
                m_Lags.Count(events, neighbours, m_S.m_NoSelfCount && x == ref, pumpEvery, counts.data());
                if (filterMode)
                    AddCoverage(events, selected.m_Ticks.back(), cell.m_Filter, coverage);
                if (m_Predictor.Active())
                    m_Predictor.Compute(m_Lags, ref, x, neighbours, m_S.m_From, m_S.m_To, y);
            }
        }

        const double bin = m_S.m_Bin;
        const double norm = NormalizationDivisor(m_S.m_Normalization, nRef, bin);
        // Without filter mode all bins share one divisor. Filter mode replaces it bin by bin,
        // because the filter may hide a different share of the events at each lag.
        std::vector<double> divisors = VectorOnHugePages<double>(n, norm);
        if (filterMode) {
            for (size_t i = 0; i < n; ++i) {
                // A bin seen by under 5% of the reference events is treated as not covered: with
                // 200 events, a coverage of 8 is 0.04 and becomes 0.
                if (nRef > 0.0 && coverage[i] / nRef < 0.05)
                    coverage[i] = 0.0;
                // The covered events stand in for nRef. With 3 counts, coverage 150 and a bin of
                // 0.001 s, normalization 1 gives 3 / 150 = 0.02 and normalization 2 gives 3 / 0.15
                // = 20. Normalization 0 keeps the count, and a zero divisor becomes 1.
                double d = 1.0;
                if (m_S.m_Normalization == 1)
                    d = coverage[i];
                else if (m_S.m_Normalization == 2)
                    d = bin * coverage[i];
                divisors[i] = d == 0.0 ? 1.0 : d;
            }
        }
        std::vector<double> h = VectorOnHugePages<double>(n);
        for (size_t i = 0; i < n; ++i)
            h[i] = counts[i] / divisors[i];
        ApplySmoothing(m_S.m_Kernel, h);

        // Mean level and limits.
        const double length =
            m_Doc.FilterTimeInRange(cell.m_Filter, m_Doc.GetStartTick(), m_Doc.GetEndTick(), m_S.m_From, m_S.m_To);
        // The rate is taken over the filtered time inside the range. With no such time it is 0,
        // which also makes the expected count 0.
        const double frequency = length > 0.0 ? spikes / length : 0.0;
        // Counts per bin for unrelated trains: 1000 events, 20 spikes/s and a bin of 0.001 s give
        // 20.
        const double expected = nRef * frequency * bin;
        const double confidence = m_S.m_Confidence.m_Confidence;
        const ExpectedLevel level = PoissonLevel(expected, confidence, norm);
        double low = level.m_Low;
        double high = level.m_High;
        std::vector<double> lowVector;
        std::vector<double> highVector;
        if (m_Predictor.Active()) {
            // The same kernel as for h, so that the difference compares two equally smoothed
            // curves. y is still in raw counts here, and its square root below needs that scale.
            ApplySmoothing(m_S.m_Kernel, y);
            const double z = TwoSidedZ(confidence);
            double yMin = 0.0;
            double yMax = 0.0;
            double band = 0.0;
            if (!y.empty()) {
                yMin = *std::min_element(y.begin(), y.end());
                yMax = *std::max_element(y.begin(), y.end());
            }
            lowVector.resize(n);
            highVector.resize(n);
            for (size_t i = 0; i < n; ++i) {
                if (m_S.m_Subtract)
                    h[i] -= y[i] / norm;
                // With a predictor the two vectors are not a lower and an upper limit: the first
                // holds the predictor itself, the second the half-width of its band. For y = 100
                // and z = 2 the half-width is 20 counts before the division by norm.
                lowVector[i] = y[i] / norm;
                highVector[i] = z * std::sqrt(y[i]) / norm;
                band = std::max(band, z * std::sqrt(y[i]));
            }
            // After subtraction the histogram varies around 0, so the limits are the widest
            // half-width on either side. Otherwise the Poisson limits are stretched until they
            // take in the predictor's own range.
            if (m_S.m_Subtract) {
                high = band / norm;
                low = -band / norm;
            } else {
                low = std::min(low, yMin / norm);
                high = std::max(high, yMax / norm);
            }
        }

        // h is moved into the group and must not be read after this; the code below uses values
        // instead.
        CPar* group = MakeHistogramGroup(x->m_Name, x, std::move(h), m_S.m_Lo, bin);
        group->m_Name = cell.m_Name;
        group->m_pRefVar = ref;
        // The pointer is copied out of m_SubValues, so it stays good when later entries are
        // appended to that list.
        const CPar* vector = group->m_SubValues.front();
        const std::vector<double>& values = vector->m_Values;
        const bool drawLimits = m_S.m_Confidence.m_DrawLimits != 0;
        const bool drawMean = m_S.m_Confidence.m_DrawMean != 0 && !m_S.m_Subtract;
        // Can only enlarge the group's range, so the order of the calls does not matter.
        auto widen = [group](double lo, double hi) {
            group->m_Low = std::min(group->m_Low, lo);
            group->m_High = std::max(group->m_High, hi);
        };

        AddPerieventEntries(group, vector, m_Grid, ref, {nRef, spikes, length, frequency});
        // An active predictor rules this branch out, because CalcCrosscorrelograms then clears
        // m_CountInFilter. Both cases use lowVector and highVector and would overwrite each other.
        if (filterMode) {
            // Limits per bin from the time the filter gives each bin.
            std::vector<double> mean(n);
            lowVector.resize(n);
            highVector.resize(n);
            CErrorReporting errors;
            for (size_t i = 0; i < n; ++i) {
                // The covered events replace nRef: 20 spikes/s, coverage 150 and a bin of 0.001 s
                // give 3 expected counts. A bin without coverage keeps 0 for its mean and both
                // limits.
                const double e = frequency * coverage[i] * bin;
                double lo = 0.0;
                double hi = 0.0;
                if (e != 0.0)
                    PoissonConfidenceLimits(e, confidence, lo, hi, &errors);
                mean[i] = e / divisors[i];
                highVector[i] = hi / divisors[i];
                lowVector[i] = lo / divisors[i];
            }
            // The extremes are read before the vectors are moved into their entries.
            const double lowest = *std::min_element(lowVector.begin(), lowVector.end());
            const double highest = *std::max_element(highVector.begin(), highVector.end());
            const auto [meanMin, meanMax] = std::minmax_element(mean.begin(), mean.end());
            if (drawLimits)
                widen(lowest, highest);
            if (drawMean)
                widen(*meanMin, *meanMax);
            group->m_SubValues.push_back(
                MakeVectorEntry(ResultName::kConfLow, lowest, std::move(lowVector), m_S.m_Lo, bin));
            group->m_SubValues.push_back(
                MakeVectorEntry(ResultName::kVariableMean, 0.0, std::move(mean), m_S.m_Lo, bin));
            group->m_SubValues.push_back(
                MakeVectorEntry(ResultName::kConfHigh, highest, std::move(highVector), m_S.m_Lo, bin));
        } else {
            if (drawLimits)
                widen(low, high);
            if (drawMean)
                widen(level.m_Mean, level.m_Mean);
            // The limits are stored as vectors with a predictor and as single numbers without one,
            // under the same names, so a reader of the results has to handle both forms.
            if (m_Predictor.Active()) {
                group->m_SubValues.push_back(
                    MakeVectorEntry(ResultName::kConfLow, low, std::move(lowVector), m_S.m_Lo, bin));
                group->m_SubValues.push_back(
                    MakeVectorEntry(ResultName::kConfHigh, high, std::move(highVector), m_S.m_Lo, bin));
            } else {
                AddNumber(group, ResultName::kConfLow, low);
                AddNumber(group, ResultName::kConfHigh, high);
            }
        }
        AddNumber(group, ResultName::kMean, level.m_Mean);
        AddNumber(group, ResultName::kNormFactor, norm);
        const int before = BinsBeforeLagZero(m_Grid);
        // Averages the finished values, after normalisation, smoothing and any subtraction.
        AddNumber(group, ResultName::kMeanBeforeRef, MeanOfFirst(values, before));
        AddNumber(group, ResultName::kBinsBeforeRef, before);
        AddNumber(group, "ZeroBin", ZeroLagBin(m_Grid));
        if (n >= 1)
            AddPeakTroughStatistics(m_Params, vector, static_cast<int>(n), m_S.m_Lo, bin, group);
        return group;
    }

private:
    // Each bin's share of the filter, summed over the events up to the first
    // one whose window starts after the variable's last timestamp (that one
    // included: the counting stops only after it).
    void AddCoverage(const SelectedTicks& events, int32_t lastTick, int filter, std::vector<double>& coverage)
    {
        bool done = false;
        events.ForEach([&](int, int32_t r) {
            // The callback cannot end the loop, so the remaining events are passed over one by
            // one.
            if (done)
                return;
            // 64 bits, because a reference near the end of the tick range plus the window offset
            // would overflow an int32_t.
            const int64_t lower = static_cast<int64_t>(r) + m_Grid.m_LoT;
            for (size_t i = 0; i < coverage.size(); ++i)
                coverage[i] += BinCoverage(m_Doc, lower + m_BinBegin[i], lower + m_BinEnd[i], filter);
            done = lower > lastTick;
        });
    }

    CQelDoc& m_Doc;
    const ParList& m_Params;
    const CrossSettings& m_S;
    const BinGrid& m_Grid;
    const CrossPredictor& m_Predictor;
    LagCounter m_Lags;
    std::vector<int64_t> m_BinBegin;
    std::vector<int64_t> m_BinEnd;
};

} // namespace

namespace {

// Returns 0 as soon as the shared settings or the confidence group are refused; s is then only
// partly filled and must not be used.
int ReadCrossSettings(CQelDoc& doc, const ParList& params, CrossSettings& s)
{
    if (!ReadSpikeTrainSettings(doc, params, ParamName::kXMinSec, -0.2, ParamName::kXMaxSec, 0.2, s))
        return 0;
    s.m_NoSelfCount = GetParameterInt(params, ParamName::kNoSelfcount, 1) != 0;
    s.m_Selected = GetParameterInt(params, ParamName::kSelectData, 0) != 0;
    // The choice index is used directly as a CrossPredictorKind: 0 none, 1 shift, 2 PST.
    s.m_Predictor = GetParameterInt(params, ParamName::kShiftPredictor, 0);
    s.m_ShiftTimes = GetParameterDouble(params, ParamName::kShiftTimes, 5.0);
    s.m_Subtract = GetParameterInt(params, ParamName::kSubtractPredictor, 1) != 0;
    if (!ReadConfidence(params, s.m_Confidence))
        return 0;
    s.m_CountInFilter = GetParameterInt(params, ParamName::kCountBinsInFilter, 0) != 0;
    return 1;
}

} // namespace

// The grid is built only to learn whether it can be; && skips it when the settings were refused.
int CheckCrosscorrelograms(CQelDoc& doc, const ParList& params)
{
    CrossSettings s;
    BinGrid grid;
    return ReadCrossSettings(doc, params, s) && MakeCheckedGrid(doc, s, kCrossRangeError, grid) ? 1 : 0;
}

int CalcCrosscorrelograms(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                          CBlock* block)
{
    if (!view)
        return 0;
    CrossSettings s;
    if (!ReadCrossSettings(doc, params, s))
        return 0;
    // The parameter list is changed along with the setting, so the stored parameters agree with
    // what is computed.
    if (s.m_Predictor > 0 && s.m_CountInFilter) {
        ShowMessage("'Count bins in filter' parameter is ignored when using shift-predictor");
        s.m_CountInFilter = false;
        SetParameterInt(params, ParamName::kCountBinsInFilter, 0);
    }

    *firstGraph = 0;
    BinGrid grid;
    if (!MakeCheckedGrid(doc, s, kCrossRangeError, grid))
        return 0;

    const CellLayout layout = ReadCellLayout(params, view->GetVarCount(), false);
    // The predictor takes its trials from the one filter in the settings, which does not fit a
    // layout where the filter changes from cell to cell. This has to come before SetUp.
    if (layout.m_Filter != kCellFixed)
        s.m_Predictor = kNoPredictor;
    CrossPredictor predictor;
    // Also returns 1 when no predictor is wanted, so 0 here means a refusal that SetUp has already
    // shown.
    if (!predictor.SetUp(doc, s.m_Predictor, s.m_ShiftTimes, s.m_Filter, s.m_Selected, s.m_From, s.m_To, grid))
        return 0;
    if (predictor.Active())
        s.m_CountInFilter = false;

    AddBinColumns(params, results, firstGraph, s.m_Lo, s.m_Bin, grid.m_Count);
    CrossPairComputer computer(doc, params, s, grid, predictor);
    std::string error;
    const int ok = VisitTableCells(
        doc, params, view, layout, CrossCellError,
        [&](const TableCell& cell) { results.push_back(computer.Compute(cell)); }, error);
    // One bad cell discards the whole run, including groups already computed, and the reason is
    // left in m_LastError.
    if (!ok) {
        doc.m_LastError = error;
        DiscardResults(results, firstGraph);
        return 0;
    }
    SendResultsToMatlabIfAsked(params, results, s.m_Predictor > 0 ? 3 : 0, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
