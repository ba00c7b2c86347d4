/*
 * Makes, for each variable of the view, a stack of perievent vectors, one for each position of a
 * time window that moves through the recording in equal steps. The settings reader turns seconds
 * into ticks and refuses bad values; the check and the calculation both go through it, so they
 * accept the same parameters. The calculation then takes variables in turn and, inside each, the
 * windows: it finds the reference events of the window by binary search, adds up counts or signal
 * averages around them in a buffer that all windows reuse, divides, smooths, and widens the value
 * range of the stack.
 */
#include "analyses/PsthVsTime.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/CorrelogramSteps.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Smoothing.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

// Compared with Duration times the timestamp frequency while both are still doubles, before the
// product is turned into an integer tick count.
constexpr double kTickLimit = 1932735282.3;
// Windows times bins held at once; beyond it the memory would decide.
constexpr int64_t kMaxStackValues = 25000000;

// The label of one window: the variable's name, then the window's start and end in seconds on a
// second line. Six decimals are printed and the zeros at the end cut, so 1.250000 reads 1.25.
std::string WindowName(const std::string& var, double start, double end)
{
    std::string a = FormatString("%.6f", start);
    std::string b = FormatString("%.6f", end);
    TrimTrailingZeros(a);
    TrimTrailingZeros(b);
    return FormatString("%s\n(%s, %s)", var.c_str(), a.c_str(), b.c_str());
}

} // namespace

namespace {

struct PsthTimeSettings {
    int m_RefIndex = 0;
    double m_XMin = -0.2;
    double m_XMax = 0.2;
    double m_Bin = 0.01;
    double m_Start = 0.0;
    double m_Shift = 10.0;
    int m_Normalization = 0;
    // Matters only where the counted variable is the reference itself.
    bool m_NoSelfCount = true;
    BinGrid m_Grid;
    // Window w covers [m_S0 + w m_K, m_S0 + w m_K + m_D), in ticks.
    int64_t m_S0 = 0;
    int64_t m_D = 0;
    // A step smaller than m_D makes windows overlap, and an event then counts in each window that
    // holds it. With Start 0, Duration 100 s and Shift 10 s, an event at 95 s is in windows 0 to
    // 9, since window 9 begins at 90 s and window 10 at 100 s.
    int64_t m_K = 0;
    int m_Windows = 1;
    SmoothingKernel m_Kernel;
};

// The settings, each refused with its reason.
int ReadPsthTimeSettings(CQelDoc& doc, const ParList& params, PsthTimeSettings& s)
{
    s.m_RefIndex = GetParameterInt(params, kReference, 0);
    s.m_XMin = GetParameterDouble(params, kXMinPsthSec, -0.2);
    s.m_XMax = GetParameterDouble(params, kXMaxPsthSec, 0.2);
    s.m_Bin = GetParameterDouble(params, kBinPsthSec, 0.01);
    s.m_Start = GetParameterDouble(params, kStartSec, 0.0);
    const double duration = GetParameterDouble(params, kDurationSec, 100.0);
    const double frequency = doc.GetTimestampFrequency();
    // Written so that NaN is refused too.
    if (!(duration > 0.0)) {
        doc.m_LastError = "PSTH vs. Time: Invalid Duration:\nDuration should be positive.";
        return 0;
    }
    // Has to come before Duration is converted to ticks below. The negated comparison also turns
    // away an infinite Duration.
    if (!(duration * frequency <= kTickLimit)) {
        doc.m_LastError = "PSTH vs. Time: Invalid Duration:\nDuration in time ticks exceeds 32-bit integer limit.";
        return 0;
    }
    s.m_Shift = GetParameterDouble(params, kShiftSec, 10.0);
    // Read as a double so that a huge or fractional number can be bounded before it becomes an
    // int.
    const double shifts = GetParameterDouble(params, kPsthVsTimeNumberOfShifts, 1.0);
    s.m_Normalization = GetParameterInt(params, kNormalization, 0);
    s.m_NoSelfCount = GetParameterInt(params, kNoSelfcount, 1) != 0;
    const int smoothType = GetParameterInt(params, kSmooth, 2);
    const double width = GetParameterDouble(params, kSmWidth, 3.0);
    // Checked whatever type of smoothing is asked for; both ends, 3 and 100000, are admitted.
    if (!(width >= 3.0 && width <= 100000.0)) {
        ShowMessage("PSTH vs. Time: Invalid 'Smooth Width' value. The value should be within the range (3, 100000)");
        return 0;
    }

    const BinGridStatus status = MakeBinGrid(doc, s.m_XMin, s.m_XMax, s.m_Bin, s.m_Grid);
    if (status != BinGridStatus::Ok) {
        if (status == BinGridStatus::BadBin)
            doc.m_LastError = FormatString("PSTH vs. Time: Invalid Bin\nBin should be >= %.6f", doc.TickDuration());
        else
            doc.m_LastError = BinGridErrorText(
                doc, status, "PSTH vs. Time: Invalid XMin, XMax\nXMax should be greater than XMin + Bin",
                "PSTH vs. Time: Invalid XMin, XMax:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit.");
        return 0;
    }

    s.m_S0 = doc.SecondsToTicks(s.m_Start);
    s.m_D = doc.SecondsToTicks(duration);
    s.m_K = doc.SecondsToTicks(s.m_Shift);
    // Only the first window has to fit in the session. Later ones may run past its end and then
    // simply hold fewer reference events, or none: in a session of 300 s with windows of 100 s
    // moved by 10 s, window 21 already ends at 310 s.
    if (!std::isfinite(s.m_Start) || static_cast<int64_t>(doc.GetEndTick()) < s.m_S0 + s.m_D) {
        doc.m_LastError = FormatString("PSTH vs. Time: Invalid Start, Duration\n(Start+Duration) should be less than "
                                       "the session length (%.3f s)",
                                       doc.GetEndTime());
        return 0;
    }
    // A positive Shift shorter than a tick can still become 0 ticks, and then all windows would
    // lie on the same place, so the tick value is tested as well.
    if (!(s.m_Shift > 0.0) || s.m_K <= 0) {
        doc.m_LastError = "PSTH vs. Time: Invalid Shift\nShift should be positive";
        return 0;
    }
    // The number is cut, not rounded: 5.7 gives 5 windows. Anything below 2, NaN included, gives
    // one. The cap comes before the cast because converting a double outside the range of int is
    // undefined.
    s.m_Windows = shifts >= 2.0 ? static_cast<int>(std::min(shifts, 2147483647.0)) : 1;
    // Multiplied in 64 bits, since the product of two ints can overflow. With 40 bins, 500000
    // windows make 20 million values and pass, while a million windows make 40 million and are
    // refused.
    if (static_cast<int64_t>(s.m_Windows) * s.m_Grid.m_Count > kMaxStackValues) {
        doc.m_LastError = FormatString("PSTH vs. Time: %d windows of %d bins make too large a result.\n"
                                       "Use fewer shifts or a larger bin.",
                                       s.m_Windows, s.m_Grid.m_Count);
        return 0;
    }

    s.m_Kernel.m_Type = smoothType;
    MakeSmoothingKernel(smoothType, width, s.m_Kernel.m_Weights);
    // The index counts the document's reference variables from 0. With it checked here, the
    // calculation uses it without another test.
    if (s.m_RefIndex < 0 || s.m_RefIndex >= doc.GetReferenceVarCount()) {
        doc.m_LastError = "PSTH vs. Time: Invalid reference event";
        return 0;
    }
    return 1;
}

} // namespace

int CheckPSTHvsTime(CQelDoc& doc, const ParList& params)
{
    PsthTimeSettings s;
    return ReadPsthTimeSettings(doc, params, s);
}

int CalcPSTHvsTime(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    PsthTimeSettings s;
    if (!ReadPsthTimeSettings(doc, params, s))
        return 0;
    const int refIndex = s.m_RefIndex;
    const double xmin = s.m_XMin;
    const double xmax = s.m_XMax;
    const double bin = s.m_Bin;
    const double start = s.m_Start;
    const double shift = s.m_Shift;
    const int normalization = s.m_Normalization;
    const bool noSelfCount = s.m_NoSelfCount;
    const BinGrid& grid = s.m_Grid;
    const int64_t s0 = s.m_S0;
    const int64_t d = s.m_D;
    const int64_t k = s.m_K;
    const int windows = s.m_Windows;
    const SmoothingKernel& kernel = s.m_Kernel;
    const double frequency = doc.GetTimestampFrequency();
    CPar* reference = doc.GetReferenceVar(refIndex);
    // The searches for a window's events need ascending times, so the events are read through
    // OrderedTicks and not from the variable directly.
    const OrderedTicks orderedRefs(reference->m_Timestamps);
    const std::vector<int32_t>& refs = orderedRefs.Ticks();
    const LagCounter lags(grid);
    const size_t n = static_cast<size_t>(grid.m_Count);
    // One buffer for all variables and windows; it is cleared before each window that has events.
    std::vector<double> sums = VectorOnHugePages<double>(n);
    std::vector<double> averages;
    std::vector<int> valid;

    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* x = view->GetVarAt(v);
        if (!x)
            continue;
        // A stop ends the loop but not the function: the groups finished so far are still sent on
        // and the result is 1.
        if (CalculationStopped())
            break;
        doc.WaitIfOnline();
        auto* stack = new CPar(x->m_Name.c_str(), PAR_LIST);
        auto* group = new CPar(x->m_Name.c_str(), PAR_LIST);
        group->m_pVar = x;
        group->m_pRefVar = reference;
        // The stack goes in first, and the named numbers follow it once the value range is known.
        group->m_SubValues.push_back(stack);
        double ylow = 0.0;
        double yhigh = 1.0;
        const bool continuous = x->m_Type == PAR_CONTINUOUS;
        const OrderedTicks ordered(x->m_Timestamps);
        const std::vector<int32_t>& t = ordered.Ticks();
        for (int w = 0; w < windows; ++w) {
            // A window's vector, its smoothing and its range.
            if (CalculationStopped(4 * n + 1))
                break;
            const int64_t ws = s0 + w * k;
            const int64_t we = ws + d;
            // Added before it is known whether the window has events, so that position w in the
            // stack stays window w even when nothing is counted.
            auto* vector = new CPar(WindowName(x->m_Name, static_cast<double>(ws) / frequency,
                                               static_cast<double>(we) / frequency)
                                        .c_str(),
                                    static_cast<int>(n), xmin, bin, 0);
            stack->m_SubValues.push_back(vector);
            if (t.empty() || refs.empty())
                continue;
            // Both searches look for the first event not below a bound, which makes the window
            // half-open. With events at ticks 5, 10, 20 and 30, the window [10, 30) takes 10 and
            // 20. The comparison is between 32-bit events and 64-bit bounds, as a late window can
            // lie beyond the 32-bit range.
            const auto first = std::lower_bound(refs.begin(), refs.end(), ws,
                                                [](int32_t a, int64_t b) { return a < b; });
            const auto last = std::lower_bound(first, refs.end(), we, [](int32_t a, int64_t b) { return a < b; });
            const double events = static_cast<double>(last - first);
            if (events == 0.0)
                continue;
            std::fill(sums.begin(), sums.end(), 0.0);
            if (continuous) {
                for (auto r = first; r != last; ++r) {
                    if (CalculationStopped(n + 1))
                        break;
                    // The bins begin at m_LoT relative to the event, so the event's tick is added
                    // to get their place in the recording. Each event gives one average per bin,
                    // and these are summed over the events.
                    EventBinAverages(x, grid, static_cast<int64_t>(*r) + grid.m_LoT, nullptr, averages, valid);
                    for (size_t b = 0; b < n; ++b)
                        sums[b] += averages[b];
                }
            } else {
                // Made anew for each window, because overlapping windows go back to events earlier
                // than the last one visited.
                WindowCursor cursor(t.data(), static_cast<int>(t.size()));
                const bool skipSelf = noSelfCount && x == reference;
                for (auto r = first; r != last; ++r)
                    CountEventWindow(lags, grid, cursor, t.data(), *r, skipSelf, 1.0, sums);
            }
            // For counts, normalization 1 gives counts per reference event and 2 gives a rate.
            // With 50 events and bins of 0.01 s the rate's divisor is 0.5, so 10 counts become 20
            // per second. Other values leave the counts as they are.
            double divisor = 1.0;
            if (normalization == 1)
                divisor = events;
            else if (normalization == 2 && !continuous)
                divisor = events * bin;
            if (divisor == 0.0)
                divisor = 1.0;
            for (size_t b = 0; b < n; ++b)
                vector->m_Values[b] = sums[b] / divisor;
            // Smoothing comes before the range is taken, so that the range fits the values kept in
            // the vector.
            ApplySmoothing(kernel, vector->m_Values);
            const double lo = vector->GetVectorMin();
            const double hi = vector->GetVectorMax();
            // Window 0 replaces the starting range of 0 to 1 and later windows only widen it. When
            // no window has been counted, the starting range stays and the graph has one of
            // nonzero height.
            ylow = w == 0 ? lo : std::min(ylow, lo);
            yhigh = w == 0 ? hi : std::max(yhigh, hi);
        }
        // These two hold the time axis, not the value range. It ends one step after the last
        // window's start: Start 0 with 5 windows and a Shift of 10 s gives 0 to 50, whatever the
        // Duration.
        group->m_Low = start;
        group->m_High = start + windows * shift;
        AddNumber(group, "XMin", xmin);
        AddNumber(group, "XMax", xmax);
        group->m_SubValues.push_back(new CPar("Reference", reference->m_Name.c_str()));
        AddNumber(group, "YMin", ylow);
        AddNumber(group, "YMax", yhigh);
        AddNumber(group, ResultName::kColorScaleMin, ylow);
        AddNumber(group, ResultName::kColorScaleMax, yhigh);
        // All timestamps of the variable, not just those near events or inside the windows.
        AddNumber(group, "Spikes", static_cast<double>(t.size()));
        results.push_back(group);
    }
    SendResultsToMatlabIfAsked(params, results, 2, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
