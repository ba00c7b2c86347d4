/*
 * Builds the groups from which two kinds of raster are drawn. The plain raster makes one group for
 * each event, interval or signal variable of the view, with its range, spike count and mean
 * frequency. The perievent raster is made cell by cell, a cell being a variable, a reference and a
 * filter, and holds either a histogram or a pointer to the variable. Each analysis shares one
 * settings reader between its check and its calculation. The perievent one makes its grid, lag
 * counter and count buffer once and reuses them for every cell.
 */
#include "analyses/Rasters.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterNames.h"
#include "analyses/Perievent.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

using namespace ParamName;

namespace {

// The group points to the variable twice: in m_pVar and in its first sub-value, which carries the
// variable's name. Callers add the named numbers after that, so the order of sub-values starts
// with the variable.
CPar* MakeReferenceGroup(const std::string& name, CPar* var)
{
    auto* group = new CPar(name.c_str(), PAR_LIST);
    group->m_pVar = var;
    group->m_SubValues.push_back(new CPar(var->m_Name.c_str(), static_cast<void*>(var)));
    return group;
}

// The types described by their lowest, highest and mean value instead of by a spike count.
bool IsSignal(const CPar* var)
{
    return var->m_Type == PAR_CONTINUOUS || var->m_Type == PAR_WAVEFORMS;
}

} // namespace

namespace {

struct RasterSettings {
    double m_XMin = 0.0;
    double m_XMax = 100.0;
    // The data selection in ticks, while the two limits above are in seconds.
    int32_t m_From = 0;
    int32_t m_To = 0;
};

int ReadRasterSettings(CQelDoc& doc, const ParList& params, RasterSettings& s)
{
    s.m_XMin = GetParameterDouble(params, kXMinSec, 0.0);
    s.m_XMax = GetParameterDouble(params, kXMaxSec, 100.0);
    // Read before the range is tested, so with both of them bad the selection is what refuses.
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    // Written so that NaN is refused too.
    if (!(s.m_XMax > s.m_XMin)) {
        doc.m_LastError = "Raster: Invalid XMin, XMax\nXMax should be greater than XMin";
        return 0;
    }
    return 1;
}

} // namespace

int CheckRasters(CQelDoc& doc, const ParList& params)
{
    RasterSettings s;
    return ReadRasterSettings(doc, params, s);
}

int CalcRasters(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    RasterSettings s;
    if (!ReadRasterSettings(doc, params, s))
        return 0;
    const double xmin = s.m_XMin;
    const double xmax = s.m_XMax;
    const int32_t fromTick = s.m_From;
    const int32_t toTick = s.m_To;
    // A filter number, where 0 stands for no filter. It is no part of the settings because no
    // value of it is refused.
    const int filter = GetParameterInt(params, kIntervalFilter, 0);
    const int64_t xminT = doc.SecondsToTicks(xmin);
    const int64_t xmaxT = doc.SecondsToTicks(xmax);
    // Depends on the filter and the selection but not on the variable, so one value serves all
    // groups.
    const double length = doc.FilterTimeInRange(filter, doc.GetStartTick(), doc.GetEndTick(), fromTick, toTick);

    const int varCount = view->GetVarCount();
    for (int v = 0; v < varCount; ++v) {
        if (CalculationStopped())
            break;
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        if (var->IsEventOrInterval()) {
            IndexRuns runs;
            const OrderedTicks ordered(var->m_Timestamps);
            if (filter != 0) {
                // The filter, or a number past the interval list, brings the selection range in.
                SelectedRuns(ordered.Ticks(), FilterVariableOf(doc, filter), fromTick, toTick, runs, xminT, xmaxT);
            } else {
                AdmittedRuns(ordered.Ticks(), nullptr, xminT, xmaxT, runs);
            }
            // The runs are ranges of indices into the ordered timestamps, so the count is the sum
            // of their lengths: runs 2 to 5 and 9 to 10, ends excluded, make 4 spikes. No
            // timestamps are copied for it.
            const double spikes = static_cast<double>(RunsLength(runs));
            CPar* group = MakeReferenceGroup(var->m_Name, var);
            AddNumber(group, "XMin", xmin);
            AddNumber(group, "XMax", xmax);
            // A nominal height, since the marks of a plain raster carry no value.
            AddNumber(group, "YMin", 0.0);
            AddNumber(group, "YMax", 1.0);
            AddNumber(group, "Spikes", spikes);
            AddNumber(group, "Filter Length", length);
            // 120 spikes in a length of 60 give 2. A filter that leaves no time gives 0 instead of
            // a division by zero.
            AddNumber(group, "Mean Freq.", length > 0.0 ? spikes / length : 0.0);
            results.push_back(group);
        } else if (IsSignal(var)) {
            CPar* group = MakeReferenceGroup(var->m_Name, var);
            // Taken over the whole variable, not only over the part between XMin and XMax.
            group->m_Low = var->GetMinValue();
            group->m_High = var->GetMaxValue();
            group->m_Extra1 = var->GetMeanValue();
            AddNumber(group, "XMin", xmin);
            AddNumber(group, "XMax", xmax);
            AddNumber(group, "YMin", group->m_Low);
            AddNumber(group, "YMax", group->m_High);
            // Signals have no spikes; the zeros keep the same named entries in both kinds of
            // group.
            AddNumber(group, "Spikes", 0.0);
            AddNumber(group, "Filter Length", length);
            AddNumber(group, "Mean Freq.", 0.0);
            results.push_back(group);
        }
        // Population vectors have no raster.
    }
    return 1;
}

namespace {

constexpr const char* kPeriRasterRangeError = "Perievent Raster: Invalid XMin, XMax\nXMax should be greater than XMin";
constexpr const char* kPeriRasterBinError =
    "Perievent Raster: Invalid XMin, XMax\nXMax should be greater than XMin+Bin";

struct PeriRasterSettings : SpikeTrainSettings {
    bool m_NoSelfCount = true;
    bool m_Histogram = false;
};

// Makes the group of one cell in two stages: first it counts spikes or averages the signal around
// the chosen reference events, then it packs the outcome as a histogram or as a pointer to the
// variable. The caller's count buffer is used as scratch space and must have grid.m_Count entries.
CPar* PeriRasterCell(CQelDoc& doc, const PeriRasterSettings& s, const BinGrid& grid, const LagCounter& lags,
                     std::vector<int32_t>& counts, const PerieventCell& cell)
{
    CPar* x = cell.m_Var;
    CPar* ref = cell.m_Reference;
    const CPar* filterVar = FilterVariableOf(doc, cell.m_Filter);
    const SelectedTicks events(ref, filterVar, s.m_From, s.m_To);
    const double nRef = static_cast<double>(events.m_Count);
    const size_t nB = static_cast<size_t>(grid.m_Count);
    // The buffer still holds the counts of the cell before this one.
    std::fill(counts.begin(), counts.end(), 0);

    double spikes = 0.0;
    bool counted = false;
    ContinuousAverages averages;
    if (x->IsEventOrInterval()) {
        doc.WaitIfOnline();
        // Counts the variable's own timestamps within the filter and the selection, however far
        // they lie from a reference event. It is needed with or without a histogram, for the mean
        // frequency.
        spikes = static_cast<double>(SelectedTicks(x, filterVar, s.m_From, s.m_To).m_Count);
        if (s.m_Histogram)
            CountAroundEvents(lags, events, ref, x, filterVar, s.m_From, s.m_To, s.m_NoSelfCount, 0, counts.data());
        counted = true;
    } else if (x->m_Type == PAR_CONTINUOUS) {
        if (!x->m_Timestamps.empty() && !ref->m_Timestamps.empty()) {
            IAppServices& app = GetAppServices();
            app.BeginProgress(0, 100,
                              FormatString(s.m_Histogram ? "PSTH for %s..." : "Raster min/max for %s...",
                                           x->m_Name.c_str()));
            // A fiftieth of the reference timestamps, at least 2: 1000 give a step of 20, while 60
            // would give 1 and are raised to 2.
            const int step = std::max(2, static_cast<int>(ref->m_Timestamps.size() / 50));
            // Run even when no histogram is wanted, because the lowest and highest value it finds
            // go into the group as well.
            AverageAroundEvents(doc, x, grid, events, cell.m_Filter, s.m_From, s.m_To, step, averages);
            app.EndProgress();
        }
        // An m_Lo of 1e100 is taken to mean that no value was found, and the range becomes 0 to 1.
        // A flat signal gets a height of 1, so 3 to 3 becomes 3 to 4. Either way the range is
        // never empty.
        if (averages.m_Lo == 1e100) {
            averages.m_Lo = 0.0;
            averages.m_Hi = 1.0;
        } else if (averages.m_Lo >= averages.m_Hi) {
            averages.m_Hi = averages.m_Lo + 1.0;
        }
    }

    auto* group = new CPar(cell.m_Name.c_str(), PAR_LIST);
    group->m_pObject = ref;
    group->m_pRefVar = ref;
    group->m_ExtraInt = cell.m_Filter;
    group->m_pVar = x;
    if (x->m_Type == PAR_CONTINUOUS) {
        group->m_Extra4 = averages.m_Lo;
        group->m_Extra5 = averages.m_Hi;
    }
    const double length = doc.FilterTimeInRange(cell.m_Filter, doc.GetStartTick(), doc.GetEndTick(), s.m_From, s.m_To);
    const double frequency = counted && length > 0.0 ? spikes / length : 0.0;

    if (s.m_Histogram) {
        std::vector<double> h = VectorOnHugePages<double>(nB);
        if (counted) {
            const double divisor = NormalizationDivisor(s.m_Normalization, nRef > 0.0 ? nRef : 1.0, s.m_Bin);
            for (size_t b = 0; b < nB; ++b)
                h[b] = counts[b] / divisor;
        } else if (x->m_Type == PAR_CONTINUOUS && !averages.m_Sums.empty()) {
            // Moved, not copied, as the averages are not needed again. The two limits beside them
            // are plain numbers that the move leaves alone, and they are still read below.
            h = std::move(averages.m_Sums);
        }
        ApplySmoothing(s.m_Kernel, h);
        // Made with no values of its own, since the finished histogram is moved in on the next
        // line. The group's range and mean are read from it only after that.
        auto* vector = new CPar(x->m_Name.c_str(), 0, s.m_Lo, s.m_Bin, 0);
        vector->m_Values = std::move(h);
        vector->m_pObject = x;
        if (x->m_Type == PAR_CONTINUOUS) {
            vector->m_Extra2 = averages.m_Lo;
            vector->m_Extra3 = averages.m_Hi;
        }
        group->m_SubValues.push_back(vector);
        group->m_Low = vector->GetVectorMin();
        group->m_High = vector->GetVectorMax();
        group->m_Extra1 = vector->GetVectorMean();
        AddPerieventEntries(group, vector, grid, ref, {nRef, spikes, length, frequency});
    } else {
        auto* reference = new CPar(x->m_Name.c_str(), static_cast<void*>(x));
        if (x->m_Type == PAR_CONTINUOUS) {
            // The range drawn is that of the whole signal. What was found around the reference
            // events is kept apart, in m_Extra4 and m_Extra5.
            reference->m_Extra2 = group->m_Low = x->GetMinValue();
            reference->m_Extra3 = group->m_High = x->GetMaxValue();
        }
        group->m_SubValues.push_back(reference);
        AddNumber(group, "XMin", s.m_Lo);
        AddNumber(group, "XMax", s.m_Hi);
        group->m_SubValues.push_back(new CPar("Reference", ref->m_Name.c_str()));
        AddNumber(group, ResultName::kNumRefEvents, nRef);
        group->m_SubValues.push_back(new CPar("YMin", 0));
        // The height is the number of reference events, one unit for each.
        AddNumber(group, "YMax", nRef);
        AddNumber(group, "Spikes", spikes);
        AddNumber(group, "Filter Length", length);
        AddNumber(group, "Mean Freq.", frequency);
    }
    return group;
}

} // namespace

namespace {

// The settings and the grid, made with or without a histogram, so both
// refuse the same bins.
int ReadPeriRasterSettings(CQelDoc& doc, const ParList& params, PeriRasterSettings& s, BinGrid& grid)
{
    if (!ReadSpikeTrainSettings(doc, params, kXMinSec, -0.2, kXMaxSec, 0.2, s, kSmoothHistogram))
        return 0;
    s.m_Histogram = GetParameterInt(params, kHistogram, 0) != 0;
    s.m_NoSelfCount = GetParameterInt(params, kNoSelfcount, 1) != 0;
    // Written so that NaN is refused too.
    if (!(s.m_Hi > s.m_Lo)) {
        doc.m_LastError = kPeriRasterRangeError;
        return 0;
    }
    const BinGridStatus status = MakeBinGrid(doc, s.m_Lo, s.m_Hi, s.m_Bin, grid);
    // A grid can be reported as Ok and still have no bins or no width in ticks. Such a grid is
    // refused too, with BadRange put in place of Ok so that there is an error text to show.
    if (status != BinGridStatus::Ok || grid.m_Count == 0 || grid.m_UpT <= grid.m_LoT) {
        doc.m_LastError = BinGridErrorText(doc, status == BinGridStatus::Ok ? BinGridStatus::BadRange : status,
                                           kPeriRasterBinError);
        return 0;
    }
    return 1;
}

} // namespace

int CheckPerieventRasters(CQelDoc& doc, const ParList& params)
{
    PeriRasterSettings s;
    BinGrid grid;
    return ReadPeriRasterSettings(doc, params, s, grid);
}

int CalcPerieventRasters(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    PeriRasterSettings s;
    BinGrid grid;
    if (!ReadPeriRasterSettings(doc, params, s, grid))
        return 0;
    const LagCounter lags(grid);
    std::vector<int32_t> counts = VectorOnHugePages<int32_t>(static_cast<size_t>(grid.m_Count));

    std::string error;
    // The groups enter the results in the order in which the cells are visited. The lambda works
    // on the local settings, grid and buffer by reference, so it must not outlive this call.
    const int ok = VisitPerieventCells(
        doc, params, view, "Perievent Raster",
        [&](const PerieventCell& cell) { results.push_back(PeriRasterCell(doc, s, grid, lags, counts, cell)); },
        error);
    if (!ok) {
        doc.m_LastError = error;
        // Cells done before the failure have already added groups, and these are dropped so that a
        // refused analysis leaves no partial result.
        DiscardResults(results, firstGraph);
        return 0;
    }
    return 1;
}
