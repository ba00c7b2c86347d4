/*
 * Computes, for each window variable, its correlation coefficient with a continuous reference at a
 * range of lags. The selection is intersected with the stretches where the reference has data, and
 * both signals are binned over the resulting intervals into series of equal length. One FFT
 * correlation gives the raw products for all lags at once; prefix sums then supply the means and
 * variances of just the bins that overlap at each lag. The reference's series and sums are made
 * once, ahead of the loop over variables. The stop flag is looked at between the long steps.
 */
#include "analyses/CorrWithCont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/BigArrays.h"
#include "analyses/BinColumns.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/SelectionIntervals.h"
#include "analyses/SpikeTrainSteps.h"
#include "analyses/numeric/Fft.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Reporting.h"

using namespace ParamName;

namespace {

constexpr double kMaxLagSpanTicks = 1932735282.3; // nine tenths of the 32-bit range

// Sums of a series over positions, for the overlap of two series at a lag.
struct PrefixSums {
    // Built a stretch at a time between looks at the stop flag; false when
    // the calculation was stopped (the sums are then short).
    [[nodiscard]] bool Make(const std::vector<double>& v)
    {
        // Entry i holds the sum of the first i values, so each array is one longer than the series
        // and starts with 0. For 2, 3, 5 the sums are 0, 2, 5, 10, and Sum(1, 3) = 10 - 2 = 8.
        m_Sum.assign(1, 0.0);
        m_Squares.assign(1, 0.0);
        m_Sum.reserve(v.size() + 1);
        m_Squares.reserve(v.size() + 1);
        return ForEachStretch(v.size(), [&](std::uint64_t begin, std::uint64_t end) {
            for (size_t i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i) {
                // Reads the entry pushed just before, so the stretches have to arrive in ascending
                // order without gaps.
                m_Sum.push_back(m_Sum[i] + v[i]);
                m_Squares.push_back(m_Squares[i] + v[i] * v[i]);
            }
        });
    }
    // Over the zero-based positions [a, b).
    double Sum(int64_t a, int64_t b) const { return m_Sum[static_cast<size_t>(b)] - m_Sum[static_cast<size_t>(a)]; }
    double Squares(int64_t a, int64_t b) const
    {
        return m_Squares[static_cast<size_t>(b)] - m_Squares[static_cast<size_t>(a)];
    }
    std::vector<double> m_Sum;
    std::vector<double> m_Squares;
};

// to[1 + i] = from[i] for every i of from, the rest of to zero: a stretch at
// a time between looks at the stop flag. False when stopped.
[[nodiscard]] bool PlaceAfterFirst(const std::vector<double>& from, std::vector<double>& to)
{
    // Position 0 stays unused because the transforms count from 1. Every entry of the target is
    // written, so an array used for the variable before carries nothing over.
    return ForEachStretch(to.size(), [&](std::uint64_t begin, std::uint64_t end) {
        for (size_t j = static_cast<size_t>(begin); j < static_cast<size_t>(end); ++j)
            to[j] = j >= 1 && j - 1 < from.size() ? from[j - 1] : 0.0;
    });
}

} // namespace

namespace {

// The bin width is kept twice: m_Bin in seconds as asked for and m_BinT rounded to ticks.
// m_Fractional says that the two differ, and the computation then works with m_Bin.
struct CorrContSettings {
    int32_t m_From = 0;
    int32_t m_To = 0;
    SmoothingKernel m_Kernel;
    CPar* m_Reference = nullptr;
    double m_Bin = 0.01;
    int32_t m_BinT = 1;
    bool m_Fractional = false;
    double m_XMinSeconds = -0.1;
    int64_t m_XMin = 0; // ticks
    int64_t m_XMax = 0;
};

// The settings, each refused with its reason.
int ReadCorrContSettings(CQelDoc& doc, const ParList& params, CorrContSettings& s)
{
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    if (!ReadSmoothing(params, s.m_Kernel))
        return 0;
    const int refIndex = GetParameterInt(params, kReference, 0);
    // The reference is an index into the continuous variables alone, counted from zero; an empty
    // slot is refused like an index out of range.
    if (refIndex < 0 || refIndex >= static_cast<int>(doc.m_Continuous.size()) || !doc.m_Continuous[static_cast<size_t>(refIndex)]) {
        doc.m_LastError = "Corr. with Cont.: Invalid reference variable";
        return 0;
    }
    s.m_Reference = doc.m_Continuous[static_cast<size_t>(refIndex)];

    const double tick = doc.TickDuration();
    const double rate = s.m_Reference->m_Y;
    // Bin type 0 takes one sample interval of the reference as the bin; m_Y is its sampling rate.
    const double bin =
        GetParameterInt(params, kBinType, 0) == 0 ? 1.0 / rate : GetParameterDouble(params, kBinSec, 0.01);
    // The smallest bin allowed is one sample of the reference, or one tick if that is longer, so
    // that a bin is not narrower than the sample spacing. At 1000 samples per second and ticks of
    // 0.0001 s it is 10 ticks, and a bin of 0.0005 s is refused.
    const double sampleStep = std::max(1.0 / rate, tick);
    const int32_t sampleTicks = doc.SecondsToTicks(sampleStep);
    const int32_t b = std::isfinite(bin) ? doc.SecondsToTicks(bin) : 0;
    if (!(bin > 0.0) || bin < tick || b < 1 || b < sampleTicks || !std::isfinite(bin)) {
        doc.m_LastError = FormatString("Corr. with Cont.: Invalid Bin\nBin should be >= %.6f", sampleStep);
        return 0;
    }

    s.m_XMinSeconds = GetParameterDouble(params, kXMinSec, -0.1);
    const double xmaxSeconds = GetParameterDouble(params, kXMaxSec, 0.1);
    // Both limits are checked in seconds before they are converted, so that a value beyond the
    // tick range is refused before it becomes a tick.
    if (doc.CheckTickRange(s.m_XMinSeconds) != 0 || doc.CheckTickRange(xmaxSeconds) != 0) {
        doc.m_LastError = kRangeTooLongText;
        return 0;
    }
    s.m_XMin = doc.SecondsToTicks(s.m_XMinSeconds);
    s.m_XMax = doc.SecondsToTicks(xmaxSeconds);
    if (s.m_XMax <= s.m_XMin) {
        doc.m_LastError = "Corr. with Cont.: Invalid XMin, XMax\nXMax should be greater than XMin";
        return 0;
    }
    if (s.m_XMax - s.m_XMin > static_cast<int64_t>(doc.m_EndTick) - doc.m_StartTick) {
        doc.m_LastError = FormatString("Corr. with Cont.: Invalid XMin, XMax\nXMax-XMin should be less than %.6f",
                                       doc.GetEndTime());
        return 0;
    }
    s.m_Bin = bin;
    s.m_BinT = b;
    // The rounded width counts as exact within a relative error of 0.00001. With ticks of 0.001 s,
    // a bin of 0.0025 s is off by 0.0005 s whichever way it rounds; the ratio 0.2 makes it
    // fractional.
    s.m_Fractional = std::fabs(doc.TicksToSeconds(b) - bin) / bin > 0.00001;
    if (static_cast<double>(s.m_XMax - s.m_XMin) > kMaxLagSpanTicks) {
        doc.m_LastError = kRangeTooLongText;
        return 0;
    }
    return 1;
}

} // namespace

int CheckCorrWithCont(CQelDoc& doc, const ParList& params)
{
    CorrContSettings s;
    return ReadCorrContSettings(doc, params, s);
}

int CalcCorrWithCont(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block)
{
    *firstGraph = 0;
    CorrContSettings s;
    if (!ReadCorrContSettings(doc, params, s))
        return 0;
    const int32_t fromTick = s.m_From;
    const int32_t toTick = s.m_To;
    const SmoothingKernel& kernel = s.m_Kernel;
    CPar* reference = s.m_Reference;
    const double bin = s.m_Bin;
    const int32_t b = s.m_BinT;
    const bool fractional = s.m_Fractional;
    const double xminSeconds = s.m_XMinSeconds;
    const int64_t xmin = s.m_XMin;
    const int64_t xmax = s.m_XMax;

    // Esc is looked at before the columns and each array sized by the
    // recording are made, and between the pieces of the setup: a stop there
    // leaves nothing made.
    if (CalculationStoppedNow())
        return 0;
    // The number of lag bins, rounded up: a span of 205 ticks in bins of 10 gives 21. It never
    // exceeds the span, which the settings limit to the 32-bit range, so the cast to int below
    // holds it.
    const int64_t q = (xmax - xmin + b - 1) / b;
    int64_t k = 0;
    double xminAligned = 0.0;
    if (!fractional) {
        // The grid is shifted so that bin k is centred on lag zero. With 0.001 s ticks, b = 10 and
        // xmin = -100: h = -5, k = 95 / 10 = 9, and the first bin starts at -5 - 90 = -95 ticks,
        // or -0.095 s; bin 9 then covers -5 to 5.
        const int64_t h = -(static_cast<int64_t>(b) / 2);
        k = (h - xmin) / b;
        xminAligned = static_cast<double>(h - k * b) / doc.GetTimestampFrequency();
    } else {
        // The same alignment in seconds: bin k starts at -bin / 2 here too, without going through
        // the rounded tick width.
        k = static_cast<int64_t>(std::floor(binrule::SpanQuotient(xminSeconds, -bin / 2.0, bin)));
        xminAligned = -bin / 2.0 - static_cast<double>(k) * bin;
    }
    // From here on results holds columns, so each early return below discards them first.
    AddBinColumns(params, results, firstGraph, xminAligned, bin, static_cast<int>(q));

    // The selection, cut to the reference's data.
    int filter = GetParameterInt(params, kIntervalFilter, 0);
    if (filter < 1 || filter > doc.GetIntervalCount())
        filter = 0;
    std::unique_ptr<CPar> selected = SelectionIntervals(doc, FilterVariableOf(doc, filter), true, fromTick, toTick);
    // An empty selection is given one placeholder interval at negative ticks, so that VarIntAnd
    // gets a list with an entry in it.
    if (selected->m_Timestamps.empty()) {
        selected->m_Timestamps.push_back(-1000);
        selected->m_Ends.push_back(-999);
    }
    if (CalculationStoppedNow()) {
        DiscardResults(results, firstGraph);
        return 0;
    }
    const std::unique_ptr<CPar> fragments(MakeFragmentIntervals(reference, doc.GetTimestampFrequency()));
    auto intervals = std::make_unique<CPar>("temp_filter", PAR_INTERVALS);
    intervals->m_Value = doc.GetTimestampFrequency();
    VarIntAnd(fragments.get(), selected.get(), intervals.get());
    if (CalculationStoppedNow()) {
        DiscardResults(results, firstGraph);
        return 0;
    }

    // The bins of all intervals are laid end to end in one series of m bins. Each interval starts
    // a new bin and its last, partial bin counts: e - s = 24 with b = 10 gives (24 + 1 + 9) / 10 =
    // 3.
    int64_t m = 0;
    for (int i = 0; i < IntervalCountOf(intervals.get()); ++i) {
        const int64_t s = intervals->m_Timestamps[static_cast<size_t>(i)];
        const int64_t e = intervals->m_Ends[static_cast<size_t>(i)];
        if (!fractional)
            m += std::max<int64_t>(0, (e - s + 1 + b - 1) / b);
        else
            m += std::max<int64_t>(0, static_cast<int64_t>(binrule::TickBinCount(
                                          static_cast<int32_t>(e - s), doc.GetTimestampFrequency(), bin)));
    }
    // Checked before m is cast to int and before anything is allocated by it.
    if (m > kMaxHistogramBins) {
        doc.m_LastError = TooManyBinsText();
        DiscardResults(results, firstGraph);
        return 0;
    }
    // p is the smallest power of two not below m, and the transform length is twice that: m = 1000
    // gives 1024 and 2048. The upper half is therefore zeros, which keeps the circular correlation
    // from wrapping one end of the series onto the other.
    int64_t p = 1;
    while (p < m)
        p *= 2;
    const int64_t length = 2 * p;
    const int bins = static_cast<int>(m);

    IAppServices& app = GetAppServices();
    CProgressReporting progress;
    app.BeginProgress(0, 100, "Rate Histogram for Reference Variable ...");
    // The reference's bins take their pages a stretch at a time between
    // looks; the pass below then fills them in place.
    std::vector<double> r;
    if (!AssignOnHugePagesLooking(r, static_cast<size_t>(bins))) {
        app.EndProgress();
        DiscardResults(results, firstGraph);
        return 0;
    }
    if (!fractional)
        reference->GetContBinAveragesInIntervalsTicks(intervals.get(), b, bins, r, &progress);
    else
        reference->GetContBinAveragesInIntervals(intervals.get(), bin, bins, r, &progress);
    // The prefix sums and the lag loop count on exactly this many bins, so the length is settled
    // here whatever the pass left.
    r.resize(static_cast<size_t>(bins), 0.0);
    app.EndProgress();
    // Esc during the reference's pass stops the calculation there.
    if (CalculationStopped(static_cast<std::uint64_t>(bins))) {
        DiscardResults(results, firstGraph);
        return 0;
    }
    PrefixSums rs;
    // The transforms' arrays are hundreds of megabytes at fine bins: their
    // first touch is made a stretch at a time between looks at the stop flag.
    std::vector<double> r1;
    std::vector<double> x1;
    std::vector<double> answer;
    std::vector<double> transform;
    // The order matters: PlaceAfterFirst fills r1 to its present size, so r1 must be allocated
    // first. The first step that is stopped ends the chain. r1 is filled only here, so the
    // correlations in the loop rely on it staying unchanged.
    if (!rs.Make(r) || !AssignOnHugePagesLooking(r1, static_cast<size_t>(length) + 1) || !PlaceAfterFirst(r, r1) ||
        !AssignOnHugePagesLooking(x1, static_cast<size_t>(length) + 1) ||
        !AssignOnHugePagesLooking(answer, static_cast<size_t>(2 * length) + 1) ||
        !AssignOnHugePagesLooking(transform, static_cast<size_t>(2 * length) + 1)) {
        DiscardResults(results, firstGraph);
        return 0;
    }
    // Without a view there are no variables and just the columns are returned. A stop leaves the
    // loop with the return value still 1; CalculateAnalysis then looks at the cancel flag and
    // discards the results.
    for (int v = 0; v < (view ? view->GetVarCount() : 0); ++v) {
        if (CalculationStopped())
            break;
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        app.BeginProgress(0, 100, FormatString("Correlation for %s ...", var->m_Name.c_str()));
        app.SetProgress(0);
        std::vector<double> x;
        if (!AssignOnHugePagesLooking(x, static_cast<size_t>(bins))) {
            app.EndProgress();
            break;
        }
        // Signals enter as means and all other types as counts. Using the reference's intervals,
        // width and bin count makes position i mean the same time in both series.
        if (var->m_Type == PAR_CONTINUOUS) {
            if (!fractional)
                var->GetContBinAveragesInIntervalsTicks(intervals.get(), b, bins, x, &progress);
            else
                var->GetContBinAveragesInIntervals(intervals.get(), bin, bins, x, &progress);
        } else if (!fractional) {
            var->GetBinCountsInIntervalsTicks(intervals.get(), b, bins, x, &progress);
        } else {
            var->GetBinCountsInIntervals(intervals.get(), bin, bins, x, &progress);
        }
        x.resize(static_cast<size_t>(bins), 0.0);
        // Each pass handles the events as it goes; a stop ends the run
        // before the next one.
        if (CalculationStopped(static_cast<std::uint64_t>(bins))) {
            app.EndProgress();
            break;
        }
        if (!PlaceAfterFirst(x, x1)) {
            app.EndProgress();
            break;
        }
        FftCorrelation(x1.data(), r1.data(), static_cast<long>(length), answer.data(), transform.data(), &progress);
        PrefixSums xs;
        if (CalculationStopped(static_cast<std::uint64_t>(length)) || !xs.Make(x)) {
            app.EndProgress();
            break;
        }

        // Lags skipped below keep the value 0.
        std::vector<double> values(static_cast<size_t>(q), 0.0);
        for (int64_t n = 0; n < q; ++n) {
            const int64_t d = n - k;
            // Equals p + d, so the test drops lags outside the transform's range, from -p up to
            // but not including p.
            const int64_t entry = length / 2 - k + n;
            if (entry < 0 || entry >= length)
                continue;
            // The number of bin pairs that overlap at this lag. One pair has no variance, so a
            // coefficient needs at least two.
            const int64_t c = m - std::abs(d);
            if (c <= 1)
                continue;
            // Lag d: ans[1 + d] for d >= 0, ans[length + 1 + d] below.
            const double raw = answer[static_cast<size_t>(d >= 0 ? 1 + d : length + 1 + d)];
            // X[i + d] against R[i] where both exist.
            const int64_t x0 = d >= 0 ? d : 0;
            // With m = 100 and d = -3, c is 97 and X[0..96] is paired with R[3..99].
            const int64_t r0 = d >= 0 ? 0 : -d;
            const double sx = xs.Sum(x0, x0 + c);
            const double sxx = xs.Squares(x0, x0 + c);
            const double sr = rs.Sum(r0, r0 + c);
            const double srr = rs.Squares(r0, r0 + c);
            const double cd = static_cast<double>(c);
            // Sums of squared deviations over the overlap only. For X = 1, 2, 3 and R = 2, 4, 6 at
            // lag 0: vx = 14 - 12 = 2, vr = 56 - 48 = 8, root = 4, and (28 - 6 * 12 / 3) / 4 = 1.
            const double vx = sxx - sx * sx / cd;
            const double vr = srr - sr * sr / cd;
            // A constant stretch has no variance, and rounding can even push the difference below
            // zero; both are tested before the root, and the value stays 0.
            const double root = vx > 0.0 && vr > 0.0 ? std::sqrt(vx * vr) : 0.0;
            if (root > 0.0)
                values[static_cast<size_t>(n)] = (raw - sx * sr / cd) / root;
        }
        // Smoothing works on the finished coefficients, so YMin, YMax and the statistics below
        // describe the smoothed curve.
        ApplySmoothing(kernel, values);
        CPar* group = MakeHistogramGroup(var->m_Name, var, std::move(values), xminAligned, bin);
        const CPar* column = group->m_SubValues.front();
        AddNumber(group, "XMin", xminAligned);
        // The end of the aligned grid, not the XMax asked for: 20 bins of 0.01 s from -0.095 end
        // at 0.105.
        AddNumber(group, "XMax", xminAligned + static_cast<double>(q) * bin);
        AddNumber(group, "YMin", column->GetVectorMin());
        AddNumber(group, "YMax", column->GetVectorMax());
        AddHistogramStatistics(group, column);
        results.push_back(group);
        app.EndProgress();
    }

    PostResultsToExcelIfAsked(params, results, block);
    SendResultsToMatlabIfAsked(params, results, 0, 0);
    return 1;
}
