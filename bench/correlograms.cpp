// Perievent histogram of 10^6 spikes (100 Hz over 10^4 s) around 10^4
// events, the autocorrelogram of the same train and its crosscorrelogram
// against a second, independent train of 10^6 spikes, all from -0.2 to 0.2 s
// in 1 ms bins at 40 kHz, through the analyses' compute functions, beside
// numpy: numpy.searchsorted for every window's ends, the neighbours' offsets
// gathered with repeat and arange, then numpy.bincount (the auto- and
// crosscorrelograms in chunks of 65536 windows, the autocorrelogram's lag-0
// self counts taken off). Both sides read the same ticks (written to a
// temporary file for python). Counters as BenchReference.h describes, and
// "same_counts": 1 when both histograms hold the same total.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "analyses/Autocorrelogram.h"
#include "analyses/Crosscorrelogram.h"
#include "analyses/PerieventHistogram.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchView.h"
#include "document/Par.h"
#include "document/QelDoc.h"

namespace {

// Compares three correlation analyses with numpy on identical spike trains, for speed and for the
// total number of counts. The shared data is built once: random trains and events go into a
// document, are saved as raw ticks, and a Python script is timed on them. Each benchmark then
// hands its compute function and the matching numpy time and total to one common routine, which
// times the calls, sums the last histogram and reports both comparisons.
constexpr double kFrequency = 40000.0;
// 10000 s at 40000 ticks per second is 400,000,000 ticks, which fits in int32_t.
constexpr int kSeconds = 10000;
constexpr int kEvents = 10000;

struct NumpyResult {
    double pehSeconds = 0.0;
    double autoSeconds = 0.0;
    double crossSeconds = 0.0;
    // No sum of counts can be -1, so same_counts stays 0 when numpy gave no totals.
    double pehTotal = -1.0;
    double autoTotal = -1.0;
    double crossTotal = -1.0;
};

struct Data {
    // A Poisson train of 100 Hz over the whole recording.
    static std::vector<int32_t> Train(std::mt19937& rng)
    {
        std::exponential_distribution<double> gap(100.0);
        std::vector<int32_t> ticks;
        double t = 0.0;
        while (true) {
            t += gap(rng);
            if (t >= kSeconds)
                break;
            const int32_t tick = static_cast<int32_t>(t * kFrequency);
            // Keeps the ticks strictly increasing. Spikes at 1.00001 s and 1.00002 s both truncate
            // to tick 40000, and the second is dropped; a spike's only partner at lag 0 is then
            // itself, which the numpy side relies on when it takes off one count per spike.
            if (ticks.empty() || tick > ticks.back())
                ticks.push_back(tick);
        }
        return ticks;
    }

    Data()
    {
        std::mt19937 rng(7);
        std::vector<int32_t> ticks = Train(rng);
        // Events stay at least 1 s from both ends, so every window of 0.2 s either way lies inside
        // the recording.
        std::uniform_int_distribution<int32_t> at(static_cast<int32_t>(kFrequency), (kSeconds - 1) * 40000);
        std::vector<int32_t> events(kEvents);
        for (int32_t& e : events)
            e = at(rng);
        // Sorting brings equal ticks together, as unique needs. Dropping repeats can leave
        // slightly fewer than kEvents events.
        std::sort(events.begin(), events.end());
        events.erase(std::unique(events.begin(), events.end()), events.end());

        train = new CPar("Neuron", kFrequency, 0);
        train->m_Timestamps = std::move(ticks);
        other = new CPar("Other", kFrequency, 0);
        other->m_Timestamps = Train(rng);
        reference = new CPar("Event", kFrequency, 0);
        reference->m_Timestamps = std::move(events);
        doc.m_TimestampFrequency = kFrequency;
        doc.m_StartTick = 0;
        doc.m_EndTick = kSeconds * 40000;
        doc.m_Neurons.push_back(train);
        doc.m_Neurons.push_back(other);
        doc.m_Events.push_back(reference);
        doc.m_TimestampVars = {train, other, reference};
        // The order is what Run's Reference parameter indexes: 0 picks the events, 1 the first
        // train.
        doc.m_ReferenceVars = {reference, train, other};
        // Must come last, since RunNumpy writes out the ticks of all three variables.
        numpy = RunNumpy();
    }

    NumpyResult RunNumpy() const
    {
        NumpyResult r;
        // A writable array, because mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/qel-bench-XXXXXX";
        if (!mkdtemp(folder))
            return r;
        const std::string trainPath = std::string(folder) + "/train.i32";
        const std::string eventPath = std::string(folder) + "/events.i32";
        const std::string otherPath = std::string(folder) + "/other.i32";
        // Raw int32 values without a header, the layout np.fromfile reads back with the same type.
        auto save = [](const std::string& path, const std::vector<int32_t>& v) {
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(v.data(), sizeof(int32_t), v.size(), f);
                std::fclose(f);
            }
        };
        save(trainPath, train->m_Timestamps);
        save(eventPath, reference->m_Timestamps);
        save(otherPath, other->m_Timestamps);
        // -0.2 s .. 0.2 s at 40 kHz in bins of 40 ticks.
        const std::string setup = "import numpy as np\n"
                                  "t = np.fromfile('" +
                                  trainPath +
                                  "', dtype=np.int32)\n"
                                  "ev = np.fromfile('" +
                                  eventPath +
                                  "', dtype=np.int32)\n"
                                  "u = np.fromfile('" +
                                  otherPath +
                                  "', dtype=np.int32)\n"
                                  "lo, up, bT, nB = -8000, 8000, 40, 400\n"
                                  "def peh(ev, t=t):\n"
                                  "    a = np.searchsorted(t, ev + lo); b = np.searchsorted(t, ev + up)\n"
                                  "    cnt = b - a\n"
                                  "    idx = np.repeat(a - np.cumsum(cnt) + cnt, cnt) + np.arange(cnt.sum())\n"
                                  "    off = t[idx] - np.repeat(ev + lo, cnt)\n"
                                  "    return np.bincount(off // bT, minlength=nB)\n"
                                  "def cross():\n"
                                  "    return sum(peh(t[i:i + 65536], u) for i in range(0, len(t), 65536))\n"
                                  "def auto():\n"
                                  "    h = sum(peh(t[i:i + 65536]) for i in range(0, len(t), 65536))\n"
                                  "    h[-lo // bT] -= len(t)\n"
                                  "    return h\n"
                                  "print(int(peh(ev).sum()), int(auto().sum()), int(cross().sum()))\n";
        // In the script, both searches take the left side, so a window holds offsets from -8000 up
        // to but not including 8000: 400 bins of 40 ticks. The index line lists neighbours without
        // a loop: starts a = 3, 10 with counts 2, 3 give bases 3, 3, 8, 8, 8, and adding 0 to 4
        // gives 3, 4, 10, 11, 12. Lag 0 falls in bin 8000 // 40 = 200, where auto() removes the
        // self counts.
        std::string totals;
        // Only this call collects the three totals that the setup prints; the setup is the same
        // for the other two.
        r.pehSeconds = benchref::PythonMedianSeconds(setup, "peh(ev)", 7, 2, &totals);
        r.autoSeconds = benchref::PythonMedianSeconds(setup, "auto()", 7, 2);
        r.crossSeconds = benchref::PythonMedianSeconds(setup, "cross()", 7, 2);
        // Unless all three totals parse, the times are dropped too, so no partial result is used.
        if (std::sscanf(totals.c_str(), "%lf %lf %lf", &r.pehTotal, &r.autoTotal, &r.crossTotal) != 3)
            r = NumpyResult();
        std::remove(trainPath.c_str());
        std::remove(eventPath.c_str());
        std::remove(otherPath.c_str());
        // rmdir removes only an empty folder, so the files go first.
        rmdir(folder);
        return r;
    }

    CQelDoc doc;
    CPar* train = nullptr; // owned by the document
    CPar* reference = nullptr;
    CPar* other = nullptr;
    NumpyResult numpy;
};

Data& SharedData()
{
    static Data data;
    return data;
}

using Compute = int (*)(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*, CBlock*);

// reference: the index among the reference candidates (0 the events, 1 the
// first train), the variable is the train or, for the crosscorrelogram, the
// second train.
void Run(benchmark::State& state, Compute compute, double numpySeconds, double numpyTotal, int reference = 0,
         bool second = false)
{
    Data& data = SharedData();
    BenchView view(second ? data.other : data.train);
    // The same window as the script: 0.001 s is 40 ticks, and 0.4 s holds 400 bins. Run owns these
    // parameters and deletes them after the loop.
    ParList params = {new CPar("XMin (sec)", -0.2), new CPar("XMax (sec)", 0.2), new CPar("Bin (sec)", 0.001),
                      new CPar("Reference", reference)};
    benchref::CMedianTime rounds;
    double counted = 0.0;
    for (auto _ : state) {
        ParList results;
        int first = 0;
        int ok = 0;
        // Only the compute call is timed; summing and deleting the results happen outside it.
        const double seconds =
            benchref::Seconds([&] { ok = compute(data.doc, params, results, &first, &view, nullptr); });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
        if (!ok) {
            state.SkipWithError(data.doc.m_LastError.c_str());
            break;
        }
        const std::vector<double>& h = results.front()->m_SubValues.front()->m_Values;
        counted = std::accumulate(h.begin(), h.end(), 0.0);
        DeleteParameters(results);
    }
    DeleteParameters(params);
    benchref::Report(state, "numpy", rounds.Get(), numpySeconds);
    // Counts are whole numbers far below 2^53, so comparing doubles exactly is sound. About
    // 400,000 are expected around the events (10^4 windows of 0.4 s at 100 Hz) and about 4 * 10^7
    // for each correlogram.
    state.counters["same_counts"] = counted == numpyTotal ? 1.0 : 0.0;
}

void BM_PerieventHistogram(benchmark::State& state)
{
    const NumpyResult& numpy = SharedData().numpy;
    Run(state, CalcPerieventHistograms, numpy.pehSeconds, numpy.pehTotal);
}

void BM_Autocorrelogram(benchmark::State& state)
{
    const NumpyResult& numpy = SharedData().numpy;
    Run(state, CalcAutocorrelograms, numpy.autoSeconds, numpy.autoTotal);
}

// The goal: at least 5 times numpy's speed.
void BM_Crosscorrelogram(benchmark::State& state)
{
    const NumpyResult& numpy = SharedData().numpy;
    // Windows sit on the first train and count the second, as cross() does in the script.
    Run(state, CalcCrosscorrelograms, numpy.crossSeconds, numpy.crossTotal, 1, true);
}

} // namespace

// Manual time makes the benchmark use the seconds Run passes to SetIterationTime.
BENCHMARK(BM_PerieventHistogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Autocorrelogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Crosscorrelogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
QEL_BENCHMARK_MAIN()
