/*
 * Gathers the intervals between neighbouring spikes that follow the reference events and turns
 * them into a mean, a standard deviation and a coefficient of variation per time bin. One reader
 * turns the parameters into settings or refuses them; the check runs it alone, the calculation
 * runs it first. The calculation selects the reference events once, then walks their windows over
 * a variable's ticks, adding up count, sum and sum of squares per bin. Those three totals give the
 * statistics, packed in one result group per variable. The walk relies on references and ticks in
 * ascending order.
 */
#include "analyses/Regularity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BinColumns.h"
#include "analyses/CorrelogramSteps.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

constexpr const char* kRegularityRangeError = "Invalid XMin, XMax\nXMax should be greater than XMin + Bin";

// Marks of the selected positions of a variable's timestamps.
std::vector<char> MarksOf(const SelectedTicks& selected)
{
    // One mark for each tick, selected or not, so that a tick's index is also its mark's index.
    // Runs are half-open: a run {2, 5} marks positions 2, 3 and 4.
    std::vector<char> marks(selected.m_Ticks.size(), 0);
    for (const auto& [first, last] : selected.m_Runs)
        std::fill(marks.begin() + first, marks.begin() + last, 1);
    return marks;
}

} // namespace

namespace {

struct RegularitySettings {
    double m_XMin = 0.0;
    double m_Bin = 0.0002;
    int32_t m_From = 0;
    int32_t m_To = 0;
    BinGrid m_Grid;
    CPar* m_Reference = nullptr;
};

// The settings, each refused with its reason.
int ReadRegularitySettings(CQelDoc& doc, const ParList& params, RegularitySettings& s)
{
    const int refIndex = GetParameterInt(params, kReference, doc.GetDefaultReferenceIndex());
    s.m_XMin = GetParameterDouble(params, kXMinSec, 0.0);
    const double xmax = GetParameterDouble(params, kXMaxSec, 0.05);
    // The default bin is never finer than one timestamp tick.
    s.m_Bin = GetParameterDouble(params, kBinSec, std::max(0.0002, doc.TickDuration()));
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    // Cut at the end of the data before the comparison below, so a selection that starts at or
    // past the end is refused as empty.
    s.m_To = std::min(s.m_To, doc.GetEndTick());
    if (s.m_From >= s.m_To) {
        ShowMessage("Invalid 'Select Data' interval");
        return 0;
    }
    // Written so that NaN counts as 0 too.
    if (!(s.m_XMin > 0.0))
        s.m_XMin = 0.0;
    // Uses the XMin just raised to 0, so the grid does not begin before the reference event.
    const BinGridStatus status = MakeBinGrid(doc, s.m_XMin, xmax, s.m_Bin, s.m_Grid);
    if (status != BinGridStatus::Ok) {
        doc.m_LastError = BinGridErrorText(doc, status, kRegularityRangeError);
        return 0;
    }
    if (refIndex < 0 || refIndex >= doc.GetReferenceVarCount()) {
        doc.m_LastError = "Invalid ref. event";
        return 0;
    }
    s.m_Reference = doc.GetReferenceVar(refIndex);
    return 1;
}

} // namespace

int CheckRegularity(CQelDoc& doc, const ParList& params)
{
    // The settings are thrown away; only whether they were accepted matters here.
    RegularitySettings s;
    return ReadRegularitySettings(doc, params, s);
}

int CalcRegularity(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock*)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    RegularitySettings settings;
    if (!ReadRegularitySettings(doc, params, settings))
        return 0;
    const double xmin = settings.m_XMin;
    const double bin = settings.m_Bin;
    const int cvGraph = GetParameterInt(params, kCvGraph, 0);
    const int sdGraph = GetParameterInt(params, kSdGraph, 0);
    const int isiGraph = GetParameterInt(params, kIsiGraph, 0);
    const int32_t from = settings.m_From;
    const int32_t to = settings.m_To;
    const int filter = GetParameterInt(params, kIntervalFilter, 0);
    const BinGrid& grid = settings.m_Grid;
    CPar* reference = settings.m_Reference;
    AddBinColumns(params, results, firstGraph, xmin, bin, grid.m_Count);

    const CPar* filterVar = FilterVariableOf(doc, filter);
    // Selected once and shared by all the variables, as neither the filter nor the interval
    // depends on them.
    const SelectedTicks events(reference, filterVar, from, to);
    const double nRef = static_cast<double>(events.m_Count);
    const double length = doc.FilterTimeInRange(filter, doc.GetStartTick(), doc.GetEndTick(), from, to);
    const LagCounter lags(grid);
    const size_t n = static_cast<size_t>(grid.m_Count);
    const double frequency = doc.GetTimestampFrequency();
    std::vector<double> c(n);
    std::vector<double> s(n);
    std::vector<double> q(n);
    IAppServices& app = GetAppServices();

    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* x = view->GetVarAt(v);
        if (!x)
            continue;
        std::fill(c.begin(), c.end(), 0.0);
        std::fill(s.begin(), s.end(), 0.0);
        std::fill(q.begin(), q.end(), 0.0);
        double spikes = 0.0;
        const bool timestamps = x->IsEventOrInterval();
        // A continuous variable, or one without timestamps, skips the counting but still gets its
        // result group, with vectors of zeros.
        if (timestamps && !x->m_Timestamps.empty() && !reference->m_Timestamps.empty()) {
            const SelectedTicks selected(x, filterVar, from, to);
            spikes = static_cast<double>(selected.m_Count);
            const std::vector<char> marked = MarksOf(selected);
            const std::vector<int32_t>& t = selected.m_Ticks;
            WindowCursor cursor(t.data(), static_cast<int>(t.size()));
            const int count = static_cast<int>(t.size());
            // Returning from the lambda ends only one call, so this flag makes the remaining calls
            // of ForEach do nothing.
            bool done = false;
            events.ForEach([&](int j, int32_t r) {
                if (done)
                    return;
                if (j % 1000 == 0)
                    app.PumpMessages();
                if (CalculationStopped()) {
                    done = true;
                    return;
                }
                // Widened to 64 bits first, as a reference near the end of the int32 range plus
                // the window offset could overflow.
                const int64_t lo = static_cast<int64_t>(r) + grid.m_LoT;
                const int64_t hi = static_cast<int64_t>(r) + grid.m_UpT;
                int k = cursor.First(lo);
                // No tick is left at or after this window's start. Later references have later
                // windows, so they cannot find one either.
                if (k == count) {
                    done = true;
                    return;
                }
                // An interval must start and end inside the window.
                for (; k + 1 < count; ++k) {
                    const int64_t a = t[static_cast<size_t>(k)];
                    const int64_t b = t[static_cast<size_t>(k) + 1];
                    if (a >= hi)
                        break;
                    if (a < from)
                        continue;
                    // The ends of the intervals ascend with k, so once one reaches the window's
                    // end the following ones do too.
                    if (a > to || b >= hi)
                        break;
                    // Both ends must be selected. Neighbours are taken from the full tick list, so
                    // leaving out a spike between two selected ones does not join them into one
                    // long interval.
                    if (!marked[static_cast<size_t>(k)] || !marked[static_cast<size_t>(k) + 1])
                        continue;
                    // In milliseconds: 250 ticks at 10000 ticks per second make 25.
                    const double ms = static_cast<double>(b - a) / frequency * 1000.0;
                    // The interval belongs to the bin of its first spike, wherever it ends. Where
                    // the windows of two references overlap, it is counted once for each.
                    const size_t i = static_cast<size_t>(lags.BinOf(a - lo));
                    c[i] += 1.0;
                    s[i] += ms;
                    q[i] += ms * ms;
                }
            });
        }

        std::vector<double> mean(n, 0.0);
        std::vector<double> sd(n, 0.0);
        std::vector<double> cv(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            // Bins with fewer than three intervals keep 0 for mean, deviation and CV. Intervals of
            // 10, 20 and 30 ms give c = 3, s = 60 and q = 1400, so the mean is 20, the deviation
            // sqrt((1400 - 1200) / 2) = 10 and the CV 0.5.
            if (c[i] >= 3.0) {
                mean[i] = s[i] / c[i];
                // Rounding can bring the difference slightly below zero when the intervals are
                // nearly equal; the max keeps sqrt from returning NaN.
                sd[i] = std::sqrt(std::max(0.0, (q[i] - s[i] * s[i] / c[i]) / (c[i] - 1.0)));
            }
            cv[i] = mean[i] > 0.0 ? sd[i] / mean[i] : 0.0;
        }
        double ylow = std::min(*std::min_element(mean.begin(), mean.end()), *std::min_element(sd.begin(), sd.end()));
        double yhigh = std::max(*std::max_element(mean.begin(), mean.end()), *std::max_element(sd.begin(), sd.end()));
        // With the CV as the only graph, the axis follows its own maximum instead of the range of
        // the millisecond values.
        if (cvGraph > 0 && isiGraph == 0 && sdGraph == 0) {
            ylow = 0.0;
            yhigh = GetParameterDouble(params, kCvGraphMax, 1.0);
        }
        auto* vector = new CPar(x->m_Name.c_str(), 0, xmin, bin, 0);
        // Leaves mean empty, so the CV and the axis range have to be computed before this.
        vector->m_Values = std::move(mean);
        vector->m_Samples.assign(n, 0);
        auto* group = new CPar(x->m_Name.c_str(), PAR_LIST);
        group->m_pVar = x;
        group->m_Low = ylow;
        group->m_High = yhigh;
        group->m_SubValues.push_back(vector);
        AddNumber(group, "XMin", xmin);
        // The end of the last whole bin of the grid, not the XMax parameter.
        AddNumber(group, "XMax", xmin + grid.m_Count * bin);
        AddNumber(group, ResultName::kNumRefEvents, nRef);
        AddNumber(group, "YMin", ylow);
        AddNumber(group, "YMax", yhigh);
        AddNumber(group, "Spikes", spikes);
        AddNumber(group, "Filter Length", length);
        AddNumber(group, "Mean Freq.", timestamps && length > 0.0 ? spikes / length : 0.0);
        AddNumber(group, "Mean Hist.", vector->GetVectorMean());
        AddNumber(group, "St. Dev. Hist.", vector->GetVectorStdDev());
        auto meanOf = [](const std::vector<double>& values) {
            double sum = 0.0;
            for (double value : values)
                sum += value;
            return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
        };
        // Taken in a statement of its own: as an argument beside std::move(sd) it could be
        // evaluated after the vector was emptied.
        const double sdMean = meanOf(sd);
        group->m_SubValues.push_back(MakeVectorEntry(ResultName::kStdevIsi, sdMean, std::move(sd), xmin, bin));
        if (cvGraph > 0) {
            const double cvMean = meanOf(cv);
            group->m_SubValues.push_back(MakeVectorEntry(ResultName::kCv, cvMean, std::move(cv), xmin, bin));
        }
        results.push_back(group);
    }
    return 1;
}
