// Power spectrum and spectrogram of 10^7 continuous samples through the
// analyses' compute functions, beside scipy.signal in the same run:
// - power spectrum at 20 kHz, 5000 Hz and 1024 values (blocks of 4096
//   samples) beside scipy.signal.welch with nperseg 4096, no overlap, linear
//   detrend and the same window (hann(4098)[1:-1]);
// - spectrogram at 10 kHz, 256 values (windows of 512 moved by 256) beside
//   scipy.signal.spectrogram with hann(512, sym=False), noverlap 256 and no
//   detrend.
// Both sides read the same samples (written to a temporary file for python;
// python gets them in millivolts before the clock starts). Counters as
// BenchReference.h describes; "top_ratio" is our largest value over scipy's
// after both scalings (near 1: ours also counts the last, partial block, as
// the analysis does, where welch drops it); "same_shifts" is 1 when both
// spectrograms have as many columns; "page_faults" is the fewest pages a
// spectrogram run touched for the first time. Run the whole program (both
// benchmarks in this order), not a filter of it: the spectrogram's ~100 MB of
// shift vectors meet a heap the power spectra used before. The process sets
// the allocator exactly as Qel's own main does (ApplyMemoryPolicy, through
// QEL_BENCHMARK_MAIN) and nothing more; scipy's process keeps its freed
// memory too (BenchReference.h). BM_SpectrogramLoop computes and frees the
// spectrogram in a loop at 10^7 and at 3x10^7 samples (see there).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "analyses/PowerSpectra.h"
#include "analyses/Spectrogram.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchView.h"
#include "document/Par.h"
#include "document/QelDoc.h"

namespace {

constexpr int kSamples = 10000000;
constexpr double kFrequency = 40000.0;
constexpr double kAd = 0.01;

std::vector<int16_t> Samples(int count = kSamples)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<int16_t> raw(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        raw[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(2000.0 * std::sin(0.05 * i) + noise(rng)));
    return raw;
}

struct Reference {
    double seconds = 0.0;
    double top = 0.0; // largest value, scaled as ours
};

// Runs the statement over the samples in x (millivolts) after setup.
Reference RunScipy(const std::vector<int16_t>& raw, const std::string& setup, const std::string& statement,
                   const std::string& top)
{
    Reference r;
    char folder[] = "/tmp/qel-bench-XXXXXX";
    if (!mkdtemp(folder))
        return r;
    const std::string path = std::string(folder) + "/samples.i16";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(raw.data(), sizeof(int16_t), raw.size(), f);
        std::fclose(f);
    }
    const std::string prologue = "import numpy as np\nfrom scipy import signal\nx = np.fromfile('" + path +
                                 "', dtype=np.int16) * " + std::to_string(kAd) + "\n" + setup + "\n" + statement +
                                 "\nprint(repr(float(" + top + ")))\n";
    std::string printed;
    r.seconds = benchref::PythonMedianSeconds(prologue, statement, 5, 2, &printed);
    std::istringstream in(printed);
    in.imbue(std::locale::classic());
    in >> r.top;
    std::remove(path.c_str());
    rmdir(folder);
    return r;
}

// Pages the process has touched for the first time so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

CPar* Signal(CQelDoc& doc, const std::vector<int16_t>& raw, double rate)
{
    auto* var = new CPar("AD01", PAR_CONTINUOUS);
    var->m_Value = kFrequency;
    var->m_Y = rate;
    var->m_Timestamps = {0};
    var->m_Ends = {0, static_cast<int32_t>(raw.size())};
    var->m_Samples = raw;
    var->m_ADFactor = kAd;
    doc.m_Continuous.push_back(var);
    return var;
}

template <class Compute>
void RunOurs(benchmark::State& state, CQelDoc& doc, ParList& params, CPar* var, const Reference& scipy,
             Compute compute, double scale)
{
    BenchView view(var);
    benchref::CMedianTime rounds;
    double top = 0.0;
    for (auto _ : state) {
        ParList results;
        int first = 0;
        const double seconds = benchref::Seconds([&] { compute(doc, params, results, &first, &view, nullptr); });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
        top = 0.0;
        for (const CPar* group : results)
            top = std::max(top, group->m_High);
        DeleteParameters(results);
    }
    benchref::Report(state, "scipy", rounds.Get(), scipy.seconds);
    state.counters["top_ratio"] = scipy.top > 0.0 ? top / (scipy.top * scale) : 0.0;
}

void BM_PowerSpectrum(benchmark::State& state)
{
    static const std::vector<int16_t> raw = Samples();
    static const Reference scipy = RunScipy(
        raw, "w = signal.windows.hann(4098)[1:-1]",
        "f, p = signal.welch(x, fs=20000.0, window=w, nperseg=4096, noverlap=0, detrend='linear')", "p[1:].max()");
    CQelDoc doc;
    doc.m_TimestampFrequency = kFrequency;
    doc.m_EndTick = static_cast<int32_t>(kSamples / 20000.0 * kFrequency);
    CPar* var = Signal(doc, raw, 20000.0);
    ParList params;
    CreateDefaultParameters(doc, 14, params);
    SetParameterInt(params, ParamName::kMaxFreqHz, 9);                // 5000 Hz
    SetParameterInt(params, ParamName::kSpectrumNumberOfFrValues, 5); // 1024
    SetParameterInt(params, ParamName::kNormalization, 0);
    // Our largest value lies on the analysis grid, which here is scipy's
    // own (df = fs / 4096): ours is welch's density times fs / (2 M).
    RunOurs(state, doc, params, var, scipy, CalcPowerSpectra, 20000.0 / (2.0 * 4096.0));
    DeleteParameters(params);
}

void BM_Spectrogram(benchmark::State& state)
{
    static const std::vector<int16_t> raw = Samples();
    static const Reference scipy = RunScipy(
        raw, "w = signal.windows.hann(512, sym=False)",
        "f, t, s = signal.spectrogram(x, fs=10000.0, window=w, nperseg=512, noverlap=256, detrend=False)",
        "s.shape[1]");
    CQelDoc doc;
    doc.m_TimestampFrequency = kFrequency;
    doc.m_EndTick = static_cast<int32_t>(kSamples / 10000.0 * kFrequency);
    CPar* var = Signal(doc, raw, 10000.0);
    ParList params;
    CreateDefaultParameters(doc, 24, params);
    SetParameterInt(params, ParamName::kSpectrogramNumberOfFrValues, 4); // 256
    SetParameterDouble(params, ParamName::kShiftSec, 0.02561); // 256 bins of 0.1 ms
    SetParameterDouble(params, ParamName::kSpectrogramNumberOfShifts, (kSamples - 512) / 256 + 1);
    BenchView view(var);
    benchref::CMedianTime rounds;
    size_t shifts = 0;
    long fewestFaults = -1;
    for (auto _ : state) {
        ParList results;
        int first = 0;
        const long faults = MinorFaults();
        const double seconds =
            benchref::Seconds([&] { CalcSpectrogramAnalysis(doc, params, results, &first, &view); });
        const long made = MinorFaults() - faults;
        fewestFaults = fewestFaults < 0 ? made : std::min(fewestFaults, made);
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
        shifts = results.empty() ? 0 : results[0]->m_SubValues.front()->m_SubValues.size();
        DeleteParameters(results);
    }
    benchref::Report(state, "scipy", rounds.Get(), scipy.seconds);
    state.counters["same_shifts"] = static_cast<double>(shifts) == scipy.top ? 1.0 : 0.0;
    state.counters["page_faults"] = static_cast<double>(fewestFaults);
    DeleteParameters(params);
}

// One spectrogram of `count` samples as bench_spectra's, computed and freed
// `calls` times in a row: seconds of each call, and the fewest pages a call
// touched for the first time.
std::vector<double> SpectrogramLoop(int count, int calls, long& fewestFaults)
{
    CQelDoc doc;
    doc.m_TimestampFrequency = kFrequency;
    doc.m_EndTick = static_cast<int32_t>(count / 10000.0 * kFrequency);
    CPar* var = Signal(doc, Samples(count), 10000.0);
    ParList params;
    CreateDefaultParameters(doc, 24, params);
    SetParameterInt(params, ParamName::kSpectrogramNumberOfFrValues, 4);
    SetParameterDouble(params, ParamName::kShiftSec, 0.02561);
    SetParameterDouble(params, ParamName::kSpectrogramNumberOfShifts, (count - 512) / 256 + 1);
    BenchView view(var);
    std::vector<double> seconds;
    fewestFaults = -1;
    for (int call = 0; call < calls; ++call) {
        ParList results;
        int first = 0;
        const long faults = MinorFaults();
        seconds.push_back(benchref::Seconds([&] { CalcSpectrogramAnalysis(doc, params, results, &first, &view); }));
        const long made = MinorFaults() - faults;
        fewestFaults = fewestFaults < 0 ? made : std::min(fewestFaults, made);
        DeleteParameters(results);
    }
    DeleteParameters(params);
    return seconds;
}

// A loop that computes and frees spectrograms (a script over files): each
// call of 3x10^7 samples (~330 MB of shift vectors, more than the heap
// always keeps) beside 3 times a call of 10^7, in the same run, the
// calls after each loop's first. Counters: small_ms and big_ms (medians),
// big_worst_ms (the slowest big call), big_over_3small and
// worst_over_3small (goal: at most 1.5), big_first_ms, big_page_faults
// (the fewest of a big call).
void BM_SpectrogramLoop(benchmark::State& state)
{
    constexpr int kCalls = 6;
    for (auto _ : state) {
        long smallFaults = 0, bigFaults = 0;
        std::vector<double> small = SpectrogramLoop(kSamples, kCalls, smallFaults);
        std::vector<double> big = SpectrogramLoop(3 * kSamples, kCalls, bigFaults);
        const double bigFirst = big.front();
        small.erase(small.begin());
        big.erase(big.begin());
        const double smallMedian = benchref::Median(small);
        const double bigMedian = benchref::Median(big);
        const double bigWorst = *std::max_element(big.begin(), big.end());
        state.SetIterationTime(bigMedian);
        state.counters["small_ms"] = smallMedian * 1e3;
        state.counters["big_ms"] = bigMedian * 1e3;
        state.counters["big_worst_ms"] = bigWorst * 1e3;
        state.counters["big_first_ms"] = bigFirst * 1e3;
        state.counters["big_over_3small"] = bigMedian / (3.0 * smallMedian);
        state.counters["worst_over_3small"] = bigWorst / (3.0 * smallMedian);
        state.counters["big_page_faults"] = static_cast<double>(bigFaults);
    }
}

} // namespace

BENCHMARK(BM_PowerSpectrum)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectrogram)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

QEL_BENCHMARK_MAIN()
