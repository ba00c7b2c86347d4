// How soon Esc reaches each analysis: every type recalculated through its
// block at large settings (a long recording of many neurons, small bins,
// wide windows, many shifts, predictors and the options that add a loop),
// with the application's event handling timed. The computation handles its
// events (where Esc arrives) at its looks at the stop flag; the longest
// stretch between two of them, or from the start to the first and from the
// last to the end, is how long Esc could wait. A second run of the same page
// sets the flag at its first look past the middle of the first run and
// times how long the computation then takes to return.
//
// Counters of each case:
//   run_s        the whole computation (the recalculation's scope), seconds
//   looks        the times the events were handled
//   max_gap_ms   the longest stretch without them
//   max_cpu_gap_ms  the same in this thread's CPU time, which the machine's
//                load does not stretch (run_cpu_s: the whole computation);
//                gap_ends_at: the look that ends it (0: the first, looks:
//                the end of the computation)
//   stop_ms      from the flag set at the middle look to the return
//                (stop_cpu_ms: in CPU time)
//   stopped      1 when the stopped run said so (the page as it was)
//   in_margin    1 when the longest stretch and the return after the flag
//                both took at most kMarginMs of CPU: Esc is heard and obeyed
//                within half a second of work
// Nothing here asserts a time: the machine's load moves the figures; a
// stretch far over a few hundred milliseconds is a loop without a look. The
// cases out of the margin are listed at the end of the run.
//
// bench_esc_polls --benchmark_filter=Spectrogram runs one type's cases.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "bench/BenchMain.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Options.h"

using namespace ParamName;

namespace {

using Clock = std::chrono::steady_clock;

// The CPU time of this thread, ms: on a loaded machine the wall-clock
// stretches grow with the load, the CPU ones show the work between looks.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

constexpr double kFrequency = 40000.0;
constexpr int kSeconds = 2000;
constexpr int kNeurons = 32;
constexpr int kEvents = 4000;
constexpr double kSignalRate = 2000.0;
// The most CPU time between two looks, or from the flag to the return, that
// a case is held to.
constexpr double kMarginMs = 500.0;

// The application as the computation meets it, with the event handling
// timed and the flag set at a chosen look.
class TimedEvents : public CAppServices {
public:
    TimedEvents() : m_Previous(SetAppServices(this)) {}
    ~TimedEvents() override { SetAppServices(m_Previous); }
    TimedEvents(const TimedEvents&) = delete;
    TimedEvents& operator=(const TimedEvents&) = delete;

    void BeginCalculation(const std::string& name) override
    {
        CAppServices::BeginCalculation(name);
        if (m_CalculationDepth == 1) {
            m_Looks.clear();
            m_CpuLooks.clear();
            m_CpuStart = ThreadCpuMs();
            m_Start = Clock::now();
            m_FlagSet = {};
            m_CpuFlagSet = 0.0;
        }
    }
    void EndCalculation(int stopped) override
    {
        CAppServices::EndCalculation(stopped);
        if (m_CalculationDepth == 0) {
            m_End = Clock::now();
            m_CpuEnd = ThreadCpuMs();
        }
    }

    std::vector<Clock::time_point> m_Looks;
    std::vector<double> m_CpuLooks;
    double m_CpuStart = 0.0;
    double m_CpuEnd = 0.0;
    Clock::time_point m_Start{};
    Clock::time_point m_End{};
    Clock::time_point m_FlagSet{};
    double m_CpuFlagSet = 0.0;
    // The flag is set at the first look this long after the start; zero:
    // never.
    Clock::duration m_StopAfter{};

protected:
    void ProcessEvents() override
    {
        if (!IsCalculating())
            return;
        m_Looks.push_back(Clock::now());
        m_CpuLooks.push_back(ThreadCpuMs());
        if (m_StopAfter > Clock::duration{} && m_FlagSet == Clock::time_point{} &&
            m_Looks.back() - m_Start >= m_StopAfter) {
            m_CancelRequested = 1;
            m_FlagSet = m_Looks.back();
            m_CpuFlagSet = m_CpuLooks.back();
        }
    }

private:
    IAppServices* m_Previous;
};

class View : public IBlockView {
public:
    int GetVarCount() const override { return static_cast<int>(m_Vars.size()); }
    CPar* GetVarAt(int i) const override { return i >= 0 && i < GetVarCount() ? m_Vars[static_cast<size_t>(i)] : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    std::vector<CPar*> m_Vars;
};

std::vector<int32_t> Poisson(std::mt19937& rng, double rate, double seconds)
{
    std::exponential_distribution<double> gap(rate);
    std::vector<int32_t> ticks;
    double t = gap(rng);
    while (t < seconds) {
        const auto tick = static_cast<int32_t>(t * kFrequency);
        if (ticks.empty() || tick > ticks.back())
            ticks.push_back(tick);
        t += gap(rng);
    }
    return ticks;
}

CPar* Signal(const char* name, double rate, const std::function<double(double)>& shape)
{
    auto* var = new CPar(name, PAR_CONTINUOUS);
    var->m_Value = kFrequency;
    var->m_Y = rate;
    const auto n = static_cast<size_t>(rate * kSeconds);
    var->m_Timestamps = {0};
    var->m_Ends = {0, static_cast<int32_t>(n)};
    var->m_Samples.resize(n);
    for (size_t i = 0; i < n; ++i)
        var->m_Samples[i] = static_cast<int16_t>(std::lround(shape(static_cast<double>(i) / rate)));
    var->m_ADFactor = 0.01;
    return var;
}

// A long recording: neurons of 5 to 40 spikes a second (some bursting),
// events, trials, two signals and a position walk over an arena, and a
// stimulus file of a frame per event.
struct Recording {
    Recording()
    {
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = kFrequency;
        doc.m_StartTick = 0;
        doc.m_EndTick = static_cast<int32_t>(kSeconds * kFrequency);
        std::mt19937 rng(5);
        for (int k = 0; k < kNeurons; ++k) {
            auto* n = new CPar(("sig" + std::to_string(100 + k)).c_str(), kFrequency, 0);
            n->m_Timestamps = Poisson(rng, 5.0 + 35.0 * k / kNeurons, kSeconds);
            if (k % 4 == 0) {
                // Bursts: three close spikes after some of the spikes.
                std::vector<int32_t> more;
                for (size_t i = 0; i < n->m_Timestamps.size(); i += 7)
                    for (int j = 1; j <= 3; ++j)
                        more.push_back(n->m_Timestamps[i] + j * 120);
                more.insert(more.end(), n->m_Timestamps.begin(), n->m_Timestamps.end());
                std::sort(more.begin(), more.end());
                more.erase(std::unique(more.begin(), more.end()), more.end());
                n->m_Timestamps = std::move(more);
            }
            doc.m_Neurons.push_back(n);
        }
        auto* events = new CPar("Ev", kFrequency, 0);
        for (int i = 0; i < kEvents; ++i)
            events->m_Timestamps.push_back(static_cast<int32_t>((i + 0.5) * kSeconds * kFrequency / kEvents));
        doc.m_Events.push_back(events);
        auto* trials = new CPar("Trials", PAR_INTERVALS);
        for (int i = 0; i < 500; ++i) {
            const auto start = static_cast<int32_t>(i * kSeconds * kFrequency / 500);
            trials->m_Timestamps.push_back(start);
            trials->m_Ends.push_back(start + static_cast<int32_t>(2.0 * kFrequency));
        }
        doc.m_Intervals.push_back(trials);
        std::normal_distribution<double> noise(0.0, 300.0);
        doc.m_Continuous.push_back(
            Signal("AD01", kSignalRate, [&](double t) { return 2000.0 * std::sin(60.0 * t) + noise(rng); }));
        doc.m_Continuous.push_back(
            Signal("AD02", kSignalRate, [&](double t) { return 1500.0 * std::cos(37.0 * t) + noise(rng); }));
        // A walk over 0..255 in both directions, 50 samples a second.
        doc.m_Continuous.push_back(Signal("X", 50.0, [](double t) { return 128.0 + 120.0 * std::sin(0.31 * t); }));
        doc.m_Continuous.push_back(Signal("Y", 50.0, [](double t) { return 128.0 + 120.0 * std::sin(0.17 * t + 1.0); }));
        for (CPar* var : doc.m_Continuous)
            var->m_ADFactor = var->m_Name.size() == 1 ? 1.0 : 0.01;
        doc.UpdateVariableLists(SELECT_NEURONS);
        view.m_Vars = doc.m_Neurons;
        view.m_Vars.push_back(doc.m_Continuous[0]);
        view.m_Vars.push_back(doc.m_Continuous[1]);

        char folder[] = "/tmp/qel-esc-XXXXXX";
        if (mkdtemp(folder)) {
            m_Folder = folder;
            stimulus = m_Folder + "/stimulus.txt";
            if (std::FILE* f = std::fopen(stimulus.c_str(), "w")) {
                std::mt19937 pixels(3);
                for (int frame = 0; frame < kEvents; ++frame) {
                    for (int row = 0; row < 16; ++row) {
                        char line[18];
                        for (int j = 0; j < 16; ++j)
                            line[j] = static_cast<char>('0' + pixels() % 10);
                        line[16] = '\n';
                        line[17] = 0;
                        std::fputs(line, f);
                    }
                    std::fputs("\n", f);
                }
                std::fclose(f);
            }
            matrix = m_Folder + "/matrix.csv";
        }
    }
    ~Recording()
    {
        if (!m_Folder.empty()) {
            std::remove(stimulus.c_str());
            std::remove(matrix.c_str());
            rmdir(m_Folder.c_str());
        }
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // The reference list's entry of that name.
    int Reference(const char* name)
    {
        for (int i = 0; i < doc.GetReferenceVarCount(); ++i)
            if (doc.GetReferenceVar(i) && doc.GetReferenceVar(i)->m_Name == name)
                return i;
        return 0;
    }

    CQelDoc doc;
    View view;
    std::string m_Folder;
    std::string stimulus;
    std::string matrix;
};

Recording& TheRecording()
{
    static Recording recording;
    return recording;
}

using Settings = std::function<void(ParList&, Recording&)>;

// The cases whose figures were out of the margin, listed after the run.
std::vector<std::string>& OutOfMargin()
{
    static std::vector<std::string> cases;
    return cases;
}

struct Measure {
    double runSeconds = 0.0;
    size_t looks = 0;
    double maxGapMs = 0.0;
    double maxCpuGapMs = 0.0;
    double gapEndsAt = 0.0;
    double runCpuSeconds = 0.0;
    double stopMs = -1.0;
    double stopCpuMs = -1.0;
    bool stopped = false;
    std::string error;
};

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One recalculation of a new block of the type with the settings.
void Recalculate(Recording& r, int type, const Settings& settings, TimedEvents& app, bool& stopped, std::string& error)
{
    // Every variable but the positions, unless the settings choose.
    r.view.m_Vars = r.doc.m_Neurons;
    r.view.m_Vars.push_back(r.doc.m_Continuous[0]);
    r.view.m_Vars.push_back(r.doc.m_Continuous[1]);
    CBlock block(DRect(0.5, 0.5, 8.5, 6.5), 0);
    block.SetView(&r.view);
    block.SetFunction(type, &r.doc);
    block.ResolveVariableParameters(&r.doc, 1, 1);
    settings(block.m_Params, r);
    r.doc.m_LastError.clear();
    block.Recalculate();
    stopped = block.LastCalculationStopped();
    error = r.doc.m_LastError;
}

Measure Run(int type, const Settings& settings)
{
    Recording& r = TheRecording();
    TimedEvents app;
    Measure m;
    bool stopped = false;
    Recalculate(r, type, settings, app, stopped, m.error);
    m.runSeconds = Ms(app.m_Start, app.m_End) / 1000.0;
    m.looks = app.m_Looks.size();
    Clock::time_point last = app.m_Start;
    for (const Clock::time_point& look : app.m_Looks) {
        m.maxGapMs = std::max(m.maxGapMs, Ms(last, look));
        last = look;
    }
    m.maxGapMs = std::max(m.maxGapMs, Ms(last, app.m_End));
    double cpu = app.m_CpuStart;
    for (size_t i = 0; i <= app.m_CpuLooks.size(); ++i) {
        const double look = i < app.m_CpuLooks.size() ? app.m_CpuLooks[i] : app.m_CpuEnd;
        if (look - cpu > m.maxCpuGapMs) {
            m.maxCpuGapMs = look - cpu;
            m.gapEndsAt = static_cast<double>(i);
        }
        cpu = look;
    }
    m.runCpuSeconds = (app.m_CpuEnd - app.m_CpuStart) / 1000.0;
    if (m.looks == 0)
        return m;
    // The first look past the middle of the run, by the clock: the looks
    // are made by the clock too, so their count differs between two runs.
    // A run that ends before its middle is reached (a later run may be the
    // faster, its memory already the process's) gives the next try its own
    // middle.
    for (int attempt = 0; attempt < 3 && app.m_FlagSet == Clock::time_point{}; ++attempt) {
        app.m_StopAfter = std::max<Clock::duration>((app.m_End - app.m_Start) / 2, std::chrono::microseconds(1));
        std::string error;
        Recalculate(r, type, settings, app, stopped, error);
    }
    m.stopped = stopped;
    if (app.m_FlagSet != Clock::time_point{}) {
        m.stopMs = Ms(app.m_FlagSet, app.m_End);
        m.stopCpuMs = app.m_CpuEnd - app.m_CpuFlagSet;
    }
    return m;
}

void Report(benchmark::State& state, const std::string& name, int type, const Settings& settings)
{
    Measure m;
    for (auto _ : state) {
        m = Run(type, settings);
        state.SetIterationTime(m.runSeconds);
    }
    state.counters["run_s"] = m.runSeconds;
    state.counters["looks"] = static_cast<double>(m.looks);
    state.counters["max_gap_ms"] = m.maxGapMs;
    state.counters["max_cpu_gap_ms"] = m.maxCpuGapMs;
    state.counters["gap_ends_at"] = m.gapEndsAt;
    state.counters["run_cpu_s"] = m.runCpuSeconds;
    state.counters["stop_ms"] = m.stopMs;
    state.counters["stop_cpu_ms"] = m.stopCpuMs;
    state.counters["stopped"] = m.stopped ? 1.0 : 0.0;
    const bool inMargin = m.maxCpuGapMs <= kMarginMs && m.stopCpuMs <= kMarginMs;
    state.counters["in_margin"] = inMargin ? 1.0 : 0.0;
    if (!inMargin)
        OutOfMargin().push_back(name + FormatString(": longest %.0f ms of CPU between looks, %.0f ms to "
                                                            "return after the flag",
                                                            m.maxCpuGapMs, m.stopCpuMs));
    if (!m.error.empty())
        state.SetLabel(m.error.substr(0, 60));
}

void Set(ParList& p, ParameterName name, double value)
{
    if (!SetParameterDouble(p, name, value))
        std::fprintf(stderr, "no parameter %s\n", name.Text());
}
void SetInt(ParList& p, ParameterName name, int value)
{
    if (!SetParameterInt(p, name, value))
        std::fprintf(stderr, "no parameter %s\n", name.Text());
}
void Whole(ParList& p)
{
    Set(p, kXMinSec, 0.0);
    Set(p, kXMaxSec, kSeconds);
}
// Smoothing, confidence limits and every "Add to Results" column on.
void Extras(ParList& p)
{
    SetParameterInt(p, kSmooth, 2);
    SetParameterDouble(p, kSmWidth, 9.0);
    SetParameterInt(p, kDrawConfidenceLimits, 1);
    SetParameterInt(p, kDrawMeanFreq, 1);
    for (int which = 0; which < 3; ++which)
        SetAddToResultsFlag(p, which, 1);
}

struct Case {
    const char* name;
    AnalysisType type;
    Settings settings;
};

std::vector<Case> Cases()
{
    using T = AnalysisType;
    return {
        {"RateHistogram/2M_bins", T::RateHistogram,
         [](ParList& p, Recording&) {
             Set(p, kBinSec, kSeconds / 2e6);
             Extras(p);
         }},
        {"RateHistogram/40M_bins_smoothed", T::RateHistogram,
         [](ParList& p, Recording& r) {
             // One neuron over the whole recording in 50 us bins, smoothed.
             r.view.m_Vars = {r.doc.m_Neurons.back()};
             Set(p, kBinSec, kSeconds / 4e7);
             Extras(p);
         }},
        {"IntervalHistogram/1M_bins", T::IntervalHistogram,
         [](ParList& p, Recording&) {
             Set(p, kMaxIntervalSec, 25.0);
             Set(p, kBinSec, 0.000025);
             Extras(p);
         }},
        {"Autocorrelogram/wide", T::Autocorrelogram,
         [](ParList& p, Recording&) {
             Set(p, kXMinSec, -2.0);
             Set(p, kXMaxSec, 2.0);
             Set(p, kBinSec, 0.000025);
             Extras(p);
         }},
        {"PerieventHistogram/wide", T::PerieventHistogram,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -2.0);
             Set(p, kXMaxSec, 2.0);
             Set(p, kBinSec, 0.0005);
             SetInt(p, kDrawCusum, 1);
             SetInt(p, kNoSelfcount, 0);
             Extras(p);
         }},
        {"Crosscorrelogram/wide", T::Crosscorrelogram,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("sig131"));
             Set(p, kXMinSec, -1.0);
             Set(p, kXMaxSec, 1.0);
             Set(p, kBinSec, 0.0005);
             SetInt(p, kDrawCusum, 1);
             Extras(p);
         }},
        {"Crosscorrelogram/shift_100", T::Crosscorrelogram,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -1.0);
             Set(p, kXMaxSec, 1.0);
             Set(p, kBinSec, 0.0001);
             SetInt(p, kShiftPredictor, 1);
             Set(p, kShiftTimes, 100.0);
             Extras(p);
         }},
        {"Crosscorrelogram/pst_predictor", T::Crosscorrelogram,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -1.0);
             Set(p, kXMaxSec, 1.0);
             Set(p, kBinSec, 0.0001);
             SetInt(p, kShiftPredictor, 2);
             Extras(p);
         }},
        {"Raster/whole", T::Raster, [](ParList& p, Recording&) { Whole(p); }},
        {"PerieventRaster/wide", T::PerieventRaster,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -5.0);
             Set(p, kXMaxSec, 5.0);
             SetInt(p, kSortTrials, 1);
             SetInt(p, kSortRef, r.Reference("sig131"));
             SetInt(p, kHistogram, 1);
             Set(p, kBinSec, 0.0005);
             SetInt(p, kSmoothHistogram, 2);
         }},
        {"JointPsth/fine", T::JointPsth,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -0.5);
             Set(p, kXMaxSec, 0.5);
             Set(p, kBinSec, 0.001);
             SetInt(p, kSmoothHistogram, 2);
         }},
        {"CumulativeGraph/whole", T::CumulativeGraph,
         [](ParList& p, Recording&) {
             Whole(p);
             SetInt(p, kDrawTicks, 1);
         }},
        {"InstantFrequency/whole", T::InstantFrequency, [](ParList& p, Recording&) { Whole(p); }},
        {"IntervalsVsTime/whole", T::IntervalsVsTime, [](ParList& p, Recording&) { Whole(p); }},
        {"PoincareMap/whole", T::PoincareMap, [](ParList& p, Recording&) { Set(p, kPoincareMaxIntSec, 100.0); }},
        {"SynchronyVsTime/whole", T::SynchronyVsTime,
         [](ParList& p, Recording& r) {
             Whole(p);
             SetInt(p, kReference, r.Reference("sig131"));
         }},
        {"TrialBinCounts/fine", T::TrialBinCounts,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -1.0);
             Set(p, kXMaxSec, 1.0);
             Set(p, kBinSec, 0.001);
         }},
        {"TrialBinCounts/8x4000x2000", T::TrialBinCounts,
         [](ParList& p, Recording& r) {
             // Eight neurons, 4,000 trials of 2,000 bins each.
             r.view.m_Vars.assign(r.doc.m_Neurons.end() - 8, r.doc.m_Neurons.end());
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMinSec, -1.0);
             Set(p, kXMaxSec, 1.0);
             Set(p, kBinSec, 0.001);
         }},
        {"PowerSpectra/16384", T::PowerSpectra,
         [](ParList& p, Recording&) {
             SetInt(p, kMaxFreqHz, 7);
             SetInt(p, kSpectrumNumberOfFrValues, 9);
             Extras(p);
         }},
        {"Bursts/max_interval", T::Bursts, [](ParList& p, Recording&) { Set(p, kRateHistBin, 0.001); }},
        {"Bursts/surprise", T::Bursts,
         [](ParList& p, Recording&) {
             SetInt(p, kAlgorithm, 1);
             Set(p, kRateHistBin, 0.001);
         }},
        {"PrincipalComponents/fine", T::PrincipalComponents, [](ParList& p, Recording&) { Set(p, kBinSec, 0.0005); }},
        {"PrincipalComponents/largest", T::PrincipalComponents,
         [](ParList& p, Recording&) {
             // Bins times neurons at the most the analysis takes.
             Set(p, kBinSec, 0.000325);
         }},
        {"PsthVsTime/200_shifts", T::PsthVsTime,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("sig131"));
             Set(p, kXMinPsthSec, -1.0);
             Set(p, kXMaxPsthSec, 1.0);
             Set(p, kBinPsthSec, 0.0005);
             Set(p, kDurationSec, 100.0);
             Set(p, kShiftSec, 1.0);
             Set(p, kPsthVsTimeNumberOfShifts, 200.0);
             SetInt(p, kSmooth, 2);
         }},
        {"CorrWithContinuous/wide", T::CorrWithContinuous,
         [](ParList& p, Recording&) {
             Set(p, kXMinSec, -2.0);
             Set(p, kXMaxSec, 2.0);
             SetInt(p, kBinType, 1);
             Set(p, kBinSec, 0.0005);
             Extras(p);
         }},
        {"CorrWithContinuous/one_neuron", T::CorrWithContinuous,
         [](ParList& p, Recording& r) {
             // Against the 2 kHz signal over the 2,000 s.
             r.view.m_Vars = {r.doc.m_Neurons.back()};
             Set(p, kXMinSec, -2.0);
             Set(p, kXMaxSec, 2.0);
             SetInt(p, kBinType, 1);
             Set(p, kBinSec, 0.0005);
         }},
        {"CorrWithContinuous/eight_neurons", T::CorrWithContinuous,
         [](ParList& p, Recording& r) {
             r.view.m_Vars.assign(r.doc.m_Neurons.end() - 8, r.doc.m_Neurons.end());
             Set(p, kXMinSec, -2.0);
             Set(p, kXMaxSec, 2.0);
             SetInt(p, kBinType, 1);
             Set(p, kBinSec, 0.0005);
         }},
        {"Regularity/fine", T::Regularity,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             Set(p, kXMaxSec, 5.0);
             Set(p, kBinSec, 0.0001);
         }},
        {"PlaceCells/fine", T::PlaceCells,
         [](ParList& p, Recording& r) {
             r.view.m_Vars.resize(4);
             SetInt(p, kXPosition, 2);
             SetInt(p, kYPosition, 3);
             Set(p, kNumberOfBinsX, 256.0);
             Set(p, kNumberOfBinsY, 256.0);
             SetInt(p, kSmoothMatrix, 1);
             Set(p, kSmoothRadius, 20.0);
             SetInt(p, kFixPositions, 1);
         }},
        {"ReverseCorrelation/long", T::ReverseCorrelation,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("Ev"));
             SetParameterString(p, kStimSequenceFile, r.stimulus.c_str());
             Set(p, kTimeMinSec, -2.0);
             Set(p, kTimeMaxSec, 0.0);
             Set(p, kTimeBinSec, 0.001);
             Set(p, kShowSliceAt, -0.2);
             SetInt(p, kSave3DMatrix, 1);
             SetParameterString(p, kSaveFile, r.matrix.c_str());
         }},
        {"EpochCounts/400_epochs", T::EpochCounts,
         [](ParList& p, Recording& r) {
             SetInt(p, kReference, r.Reference("sig131"));
             // Epochs are given in ticks around each event: 400 of 10 ms
             // from -2 s to 2 s.
             const double tick = 0.01 * kFrequency;
             if (CPar* epochs = FindParameter(p, kEpochs))
                 for (int i = 0; i < 400; ++i) {
                     auto* epoch = new CPar("epoch", 0.0);
                     epoch->m_Low = -200.0 * tick + tick * i;
                     epoch->m_High = epoch->m_Low + tick;
                     epochs->m_SubValues.push_back(epoch);
                 }
         }},
        {"Coherence/16384", T::Coherence,
         [](ParList& p, Recording&) {
             SetInt(p, kMaxFreqHz, 7);
             SetInt(p, kSpectrumNumberOfFrValues, 9);
             Extras(p);
         }},
        {"Spectrogram/90000_shifts", T::Spectrogram,
         [](ParList& p, Recording& r) {
             r.view.m_Vars = {r.doc.m_Continuous[0]};
             SetInt(p, kMaxFreqHz, 9);
             SetInt(p, kSpectrogramNumberOfFrValues, 6);
             Set(p, kShiftSec, 0.02);
             Set(p, kSpectrogramNumberOfShifts, 90000.0);
             SetInt(p, kSmooth, 2);
             for (int which = 0; which < 3; ++which)
                 SetAddFreqToResultsFlag(p, which, 1);
         }},
        {"PeriSpectrogram/wide", T::PeriSpectrogram,
         [](ParList& p, Recording& r) {
             r.view.m_Vars = {r.doc.m_Neurons[0], r.doc.m_Neurons[1], r.doc.m_Continuous[0]};
             SetInt(p, kReference, r.Reference("Ev"));
             SetInt(p, kMaxFreqHz, 9);
             SetInt(p, kSpectrogramNumberOfFrValues, 6);
             Set(p, kStartSec, -0.2);
             Set(p, kShiftSec, 0.005);
             Set(p, kSpectrogramNumberOfShifts, 80.0);
         }},
    };
}

const bool g_Registered = [] {
    for (const Case& c : Cases()) {
        const int type = static_cast<int>(c.type);
        const Settings settings = c.settings;
        const std::string name = std::string("BM_EscPolls/") + c.name;
        benchmark::RegisterBenchmark(name.c_str(), [name, type, settings](benchmark::State& state) {
            Report(state, name, type, settings);
        })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    if (!RunQelBenchmarks(argc, argv))
        return 1;
    if (OutOfMargin().empty()) {
        std::printf("Every case within %.0f ms of CPU between looks and from the flag to the return.\n", kMarginMs);
    } else {
        std::printf("Out of the margin of %.0f ms of CPU:\n", kMarginMs);
        for (const std::string& line : OutOfMargin())
            std::printf("  %s\n", line.c_str());
    }
    return 0;
}
