/*
 * Estimates a power spectrum for each variable of a view and puts the spectra on one shared
 * frequency grid. CalcPowerSpectra reads the settings, adds the shared columns, then sends each
 * variable that has timestamps down one of two paths: ContinuousSpectrum transforms blocks of
 * samples and remaps them with MapOntoGrid, while TrainSpectrum transforms binned timestamps whose
 * bins already match the accumulator one to one. Both add into an accumulator that starts at zero,
 * and Normalise scales it afterwards. The Run object carries progress, window and work buffers
 * from one variable to the next.
 */
#include "analyses/PowerSpectra.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpectralSteps.h"
#include "analyses/numeric/Fft.h"
#include "analyses/numeric/Spectra.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/Reporting.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// Sorted interval arrays of the continuous filter.
struct IntervalView {
    const int32_t* m_Starts = nullptr;
    const int32_t* m_Ends = nullptr;
    int m_Count = 0;

    explicit IntervalView(const CPar* intervals)
    {
        // A null filter leaves the count at zero; ContinuousSpectrum then skips each step that
        // would read the pointers.
        if (!intervals)
            return;
        m_Starts = intervals->m_Timestamps.data();
        m_Ends = intervals->m_Ends.data();
        // The shorter array sets the count, so neither pointer is read past its end. The arrays
        // are only borrowed: the variable must stay alive and unchanged while the view is in use.
        m_Count = static_cast<int>(std::min(intervals->m_Timestamps.size(), intervals->m_Ends.size()));
    }
};

// Block spectra p(0..M/2-1) spread over the analysis grid: bin i covers
// i df .. (i + 1) df and takes the parts of the block bins of width c that
// it overlaps (the last block bin also takes what lies above it).
void MapOntoGrid(const std::vector<double>& p, long m, double c, const SpectralSettings& s, std::vector<double>& out)
{
    const long half = m / 2;
    for (int i = 0; i < s.m_G; ++i) {
        const double lo = i * s.m_Df;
        const double hi = (i + 1) * s.m_Df;
        const long a = static_cast<long>(lo / c);
        // Grid bins that start at or above the top of the block spectrum get nothing added.
        if (a >= half)
            break;
        const long e = std::min(static_cast<long>(hi / c), half - 1);
        double v;
        // The grid bin lies inside one block bin and takes its share of the width: with c = 0.5
        // and a grid step of 0.1, bin 0 takes 0.2 of p[0].
        if (a == e) {
            v = (hi - lo) / c * p[static_cast<size_t>(a)];
        } else {
            // Part of the first block bin, the whole bins between, then part of the last. With c =
            // 0.5 and a grid step of 1.2, bin 1 covers 1.2 to 2.4 and gets 0.6 p[2] + p[3] + 0.8
            // p[4].
            v = (1.0 - (lo - a * c) / c) * p[static_cast<size_t>(a)];
            for (long j = a + 1; j < e; ++j)
                v += p[static_cast<size_t>(j)];
            v += (hi - e * c) / c * p[static_cast<size_t>(e)];
        }
        out[static_cast<size_t>(i)] += v;
    }
}

// Hann weights over M + 1 for the blocks of one length, kept between variables.
struct BlockWindow {
    long m_M = 0;
    std::vector<float> m_W;
    double m_Power = 0.0;

    void Make(long m)
    {
        if (m == m_M)
            return;
        m_M = m;
        m_W.assign(static_cast<size_t>(m) + 1, 0.0f);
        m_Power = 0.0;
        // Dividing by M + 1 keeps both end weights above zero: M = 3 would give 0.5, 1, 0.5 and a
        // power of 1.5. Slot 0 stays zero because the buffers count from 1.
        for (long k = 1; k <= m; ++k) {
            const double w = 0.5 * (1.0 - std::cos(kTwoPi * static_cast<double>(k) / static_cast<double>(m + 1)));
            m_W[static_cast<size_t>(k)] = static_cast<float>(w);
            m_Power += w * w;
        }
    }
};

// State shared by all variables of one calculation. Both spectrum functions resize and clear
// m_Buffer before use, so nothing in it carries over. CalcPowerSpectra fills the members by
// position, so their order matters.
struct Run {
    IAppServices& m_App;
    CProgressReporting m_Progress;
    BlockWindow m_Window;
    std::vector<float> m_Buffer;
    std::vector<double> m_Sum;
};

// Adds the mean block spectrum of a continuous variable to acc; used counts
// the blocks. False when the user cancelled.
bool ContinuousSpectrum(CPar* var, const SpectralSettings& s, const CPar* filter, Run& run, std::vector<double>& acc,
                        int64_t& used)
{
    const double r = var->m_Y;
    const long n = static_cast<long>(var->m_Samples.size());
    // The negated test also catches a NaN rate. Returning true with used unchanged means an empty
    // spectrum, not a cancelled run.
    if (!(r > 0.0) || !std::isfinite(r) || n == 0)
        return true;
    const int target = std::max(64, RoundToNearest(r / s.m_Df));
    // The block length is the first power of two that reaches the target, from 64 up to 65536. A
    // rate of 1000 with a grid step of 0.5 asks for 2000 samples and gets 2048, so c is about
    // 0.488.
    long m = 64;
    while (m < target && m < 65536)
        m *= 2;
    const double c = r / static_cast<double>(m);
    const long blocks = (n + m - 1) / m;
    const IntervalView intervals(filter);
    std::vector<int> sampleTicks;
    // With a filter every sample's tick is needed, so they are expanded once; without one only the
    // block ends are looked up.
    if (filter)
        var->GetContSampleTicks(sampleTicks);
    auto tickOf = [&](long i) {
        if (filter)
            return i < static_cast<long>(sampleTicks.size()) ? sampleTicks[static_cast<size_t>(i)] : 0;
        return var->GetContPointTick(static_cast<int>(i));
    };

    run.m_Window.Make(m);
    const float* w = run.m_Window.m_W.data();
    run.m_Buffer.assign(static_cast<size_t>(m) + 1, 0.0f);
    float* y = run.m_Buffer.data();
    run.m_Sum.assign(static_cast<size_t>(m / 2), 0.0);
    const double a = var->m_ADFactor;
    const double offset = var->m_MVOffset;
    const int16_t* samples = var->m_Samples.data();
    // Sums of x and x^2 over x = 1..M.
    const double md = static_cast<double>(m);
    // These sums depend on the block length alone, so the line fit of each block only has to add
    // up the terms with y.
    const double sx = md * (md + 1.0) / 2.0;
    const double sxx = md * (md + 1.0) * (2.0 * md + 1.0) / 6.0;
    const double d = md * sxx - sx * sx;

    for (long b = 0; b < blocks; ++b) {
        const long first = b * m;
        const int64_t p = tickOf(first);
        const int64_t e = tickOf(std::min(first + m, n - 1));
        // Selection works on whole blocks: a block that merely touches the range is used in full,
        // including its samples outside it.
        if (s.m_SelectData) {
            if (p > s.m_To)
                break;
            if (e < s.m_From)
                continue;
        }
        int kInterval = 0;
        // The binary search needs interval ends in ascending order. If no interval ends at or
        // after this block, none can for later blocks either, hence the break.
        if (filter) {
            // The first interval that ends at or after the block's start.
            kInterval = static_cast<int>(std::lower_bound(intervals.m_Ends, intervals.m_Ends + intervals.m_Count, p) -
                                         intervals.m_Ends);
            if (kInterval == intervals.m_Count)
                break;
            if (e < intervals.m_Starts[kInterval])
                continue;
        }

        const long have = std::min(m, n - first);
        double sum = 0.0;
        long counted = 0;
        if (!filter) {
            for (long j = 0; j < have; ++j) {
                const float v = static_cast<float>(samples[first + j] * a + offset);
                y[j + 1] = v;
                sum += v;
            }
            counted = have;
        } else {
            std::vector<char> keep(static_cast<size_t>(have), 0);
            for (long j = 0; j < have; ++j) {
                const int64_t t = tickOf(first + j);
                // The index only moves forward, as the ticks do. With intervals 10..20 and 30..40,
                // tick 25 moves on to the second one and is left out because 30 is still ahead.
                while (kInterval < intervals.m_Count && intervals.m_Ends[kInterval] < t)
                    ++kInterval;
                if (kInterval < intervals.m_Count && intervals.m_Starts[kInterval] <= t) {
                    const float v = static_cast<float>(samples[first + j] * a + offset);
                    y[j + 1] = v;
                    sum += v;
                    keep[static_cast<size_t>(j)] = 1;
                    ++counted;
                }
            }
            // Samples outside the intervals take the mean of those kept, so the gaps bring in no
            // jump to zero.
            const float mean = counted ? static_cast<float>(sum / static_cast<double>(counted)) : 0.0f;
            for (long j = 0; j < have; ++j)
                if (!keep[static_cast<size_t>(j)])
                    y[j + 1] = mean;
        }
        // A block can overlap an interval and still have no sample in it; it must not count in
        // used, which later divides the sum.
        if (counted == 0)
            continue;
        const float mean = static_cast<float>(sum / static_cast<double>(counted));
        // The buffer still holds the previous block's transform, so a short last block has to
        // overwrite its tail, here with the mean.
        for (long j = have; j < m; ++j)
            y[j + 1] = mean;
        ++used;

        run.m_App.SetProgress(static_cast<int>(b * 100 / blocks));
        if (run.m_App.PumpMessages())
            return false;

        // Least-squares line over x = 1..M, sums in double.
        double sy = 0.0;
        double sxy = 0.0;
        for (long x = 1; x <= m; ++x) {
            sy += y[x];
            sxy += static_cast<double>(x) * y[x];
        }
        double slope = 0.0;
        double intercept = sy / md;
        if (d != 0.0) {
            slope = (md * sxy - sy * sx) / d;
            intercept = (sy - slope * sx) / md;
        }
        // Progress moves in quarters of a block: for block 2 of 5 the calls give 40, 45, 50 and
        // 55.
        run.m_App.SetProgress(static_cast<int>((b * 400 + 100) / (4 * blocks)));
        // The line has to go before the weights are applied; otherwise the window would spread the
        // offset and drift over the low frequencies.
        for (long x = 1; x <= m; ++x)
            y[x] = static_cast<float>(y[x] - (slope * static_cast<double>(x) + intercept)) * w[x];
        run.m_App.SetProgress(static_cast<int>((b * 400 + 200) / (4 * blocks)));
        RealFft(y, m, 1, &run.m_Progress);
        run.m_App.SetProgress(static_cast<int>((b * 400 + 300) / (4 * blocks)));

        double* sumP = run.m_Sum.data();
        // After the transform y[1] is the zero-frequency term and the pairs from y[3] on are real
        // and imaginary parts. y[2] is not read.
        sumP[0] += 2.0 * static_cast<double>(y[1]) * y[1];
        for (long k = 1; k < m / 2; ++k) {
            const double re = y[2 * k + 1];
            const double im = y[2 * k + 2];
            sumP[k] += re * re + im * im;
        }
    }
    // The grid mapping is linear: the sum of the block spectra is mapped once.
    const double norm = run.m_Window.m_Power * md;
    if (norm > 0.0)
        for (double& v : run.m_Sum)
            v /= norm;
    MapOntoGrid(run.m_Sum, m, c, s, acc);
    return true;
}

// Adds the segment spectra of a train of timestamps to acc. False when the
// user cancelled.
bool TrainSpectrum(CQelDoc& doc, const SelectedTicks& selected, const SpectralSettings& s, const std::vector<float>& w,
                   Run& run, std::vector<double>& acc)
{
    const TickSpan span = selected.Gather();
    SegmentBinner binner(span.Data(), span.Count(), s, doc.GetTimestampFrequency());
    const int h = s.m_H;
    run.m_Buffer.assign(static_cast<size_t>(h) + 1, 0.0f);
    float* y = run.m_Buffer.data();
    const int64_t n = s.m_Segments;
    for (int64_t u = 0; u < n; ++u) {
        const int64_t start = s.m_From + u * s.m_T;
        if (s.m_SelectData && start > s.m_To)
            break;
        // Progress and the cancel test run only while the percentage ends in 9, which keeps
        // message pumping out of most segments of a long run.
        const int64_t q = u * 100 / n;
        if (q % 10 == 9) {
            run.m_App.SetProgress(static_cast<int>(q));
            if (run.m_App.PumpMessages())
                return false;
        }
        // An empty segment adds nothing here, yet the caller's divisor covers all segments, so
        // silence lowers the spectrum.
        if (binner.Fill(start, y) == 0)
            continue;
        LinearDetrend(y, h);
        for (int i = 1; i <= h; ++i)
            y[i] *= w[static_cast<size_t>(i)];
        RealFft(y, h, 1, &run.m_Progress);
        // The factor 2 folds the negative frequencies into each bin above zero; bin zero has no
        // such partner. The loop reads up to y[2 * s.m_G], which must not exceed h.
        acc[0] += static_cast<double>(y[1]) * y[1];
        for (int k = 1; k < s.m_G; ++k) {
            const double re = y[2 * k + 1];
            const double im = y[2 * k + 2];
            acc[static_cast<size_t>(k)] += 2.0 * (re * re + im * im);
        }
    }
    return true;
}

void Normalise(std::vector<double>& values, int normalization, double q)
{
    // A zero divisor comes from a continuous variable with no usable block; its values are zeros
    // and stay so.
    if (q == 0.0)
        q = 1.0;
    switch (normalization) {
    case 0:
        for (double& v : values)
            v /= q;
        break;
    case 2:
        // Decibels of the scaled value: 0.01 becomes -20. Zero has no logarithm and is set to
        // -200.
        for (double& v : values) {
            v /= q;
            v = v > 0.0 ? 10.0 * std::log10(v) : -200.0;
        }
        break;
    // Percent of the total, so q would cancel out and is not applied: values 1 and 3 become 25 and
    // 75. An all-zero spectrum is left alone.
    case 1: {
        double total = 0.0;
        for (double v : values)
            total += v;
        if (total != 0.0)
            for (double& v : values)
                v /= 0.01 * total;
        break;
    }
    default:
        break;
    }
}

} // namespace

namespace {

// The spectral settings and grid; 0 with the refusal said.
int ReadPowerSettings(CQelDoc& doc, const ParList& params, SpectralSettings& s)
{
    // The first parameter's name tells the template's layout, so this test comes before any
    // setting is read.
    if (params.empty() || !params.front() || params.front()->m_Name != ParamName::kMaxFreqHz.Text()) {
        ShowMessage("This is a version 1 template which is no longer supported.\nPlease create a new template with "
                    "this analysis:\n -- run the Power Spectral Densities analysis\n -- use Templates | Save As New "
                    "Template menu command to create a new template.");
        return 0;
    }
    if (!ReadSpectralSettings(doc, params, s))
        return 0;
    MakeSpectralGrid(doc, params, s);
    // The limit in the message is half the tick rate: a tick of 0.001 s gives 500.0.
    if (s.m_L < 1) {
        doc.m_LastError = FormatString("Power Spectrum: Max Freq. is too large, should be <= %.1f",
                                       1.0 / (2.0 * doc.TickDuration()));
        return 0;
    }
    return 1;
}

} // namespace

// Runs the same reader as the calculation and drops the settings, so both refuse for the same
// reasons.
int CheckPowerSpectra(CQelDoc& doc, const ParList& params)
{
    SpectralSettings s;
    return ReadPowerSettings(doc, params, s);
}

int CalcPowerSpectra(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                     CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    SpectralSettings s;
    if (!ReadPowerSettings(doc, params, s))
        return 0;
    // The shared columns go in before any variable's result.
    AddSpectralColumns(params, results, firstGraph, s);

    // The spike-train window, symmetric over H bins.
    const int h = s.m_H;
    std::vector<float> w(static_cast<size_t>(h) + 1, 0.0f);
    double power = 0.0;
    for (int i = 1; i <= h; ++i) {
        // Unlike the block window, this one divides by h - 1, so its first and last weights are
        // zero.
        const double v = 0.5 * (1.0 - std::cos(kTwoPi * (i - 1) / (h - 1)));
        w[static_cast<size_t>(i)] = static_cast<float>(v);
        power += v * v;
    }
    const ContinuousFilter filter(doc, s);
    const CPar* intervalFilter = FilterVariableOf(doc, s.m_Filter);

    IAppServices& app = GetAppServices();
    app.SetCancelFlag(0);
    Run run{app, {}, {}, {}, {}};
    const int count = view->GetVarCount();
    for (int v = 0; v < count; ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        std::vector<double> acc(static_cast<size_t>(s.m_G), 0.0);
        double spikes = 0.0;
        double q = 0.0;
        const bool continuous = var->m_Type == PAR_CONTINUOUS;
        // A variable without timestamps skips the transform but still gets a result, made from the
        // zeros in acc.
        if (!var->m_Timestamps.empty()) {
            doc.WaitIfOnline();
            app.BeginProgress(0, 100, FormatString("Spectrum for %s (press ESC to cancel)...", var->m_Name.c_str()));
            bool finished;
            if (continuous) {
                int64_t used = 0;
                finished = ContinuousSpectrum(var, s, filter.Get(), run, acc, used);
                q = static_cast<double>(used);
            } else {
                const SelectedTicks selected(var, intervalFilter, s.m_From, s.m_To);
                spikes = static_cast<double>(selected.m_Count);
                finished = TrainSpectrum(doc, selected, s, w, run, acc);
                // Segments times bins times window power, the counterpart of the norm that
                // ContinuousSpectrum applies itself; there q is only the number of blocks.
                q = static_cast<double>(s.m_Segments) * h * power;
            }
            // A cancelled run returns before DeliverResults, so spectra already finished are not
            // delivered.
            if (!finished) {
                CancelSpectralRun(doc, results, firstGraph);
                return 0;
            }
            app.EndProgress();
        } else if (!continuous) {
            q = static_cast<double>(s.m_Segments) * h * power;
        }
        Normalise(acc, s.m_Normalization, q);
        results.push_back(MakeSpectralResult(doc, var, std::move(acc), s, spikes, false));
    }
    DeliverResults(params, results, block);
    return 1;
}
