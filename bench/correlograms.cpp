// Perievent histogram of 10^6 spikes (100 Hz over 10^4 s) around 10^4
// events, and the autocorrelogram of the same train, both from -0.2 to 0.2 s
// in 1 ms bins at 40 kHz, through the analyses' compute functions, beside
// numpy: numpy.searchsorted for every window's ends, the neighbours' offsets
// gathered with repeat and arange, then numpy.bincount (the autocorrelogram
// in chunks of 65536 windows, and its lag-0 self counts taken off). Both sides
// read the same ticks (written to a temporary file for python). Counters as
// BenchReference.h describes, and "same_counts": 1 when both histograms hold
// the same total.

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
#include "analyses/PerieventHistogram.h"
#include "bench/BenchReference.h"
#include "bench/BenchView.h"
#include "document/Par.h"
#include "document/QelDoc.h"

namespace {

constexpr double kFrequency = 40000.0;
constexpr int kSeconds = 10000;
constexpr int kEvents = 10000;

struct NumpyResult {
    double pehSeconds = 0.0;
    double autoSeconds = 0.0;
    double pehTotal = -1.0;
    double autoTotal = -1.0;
};

struct Data {
    Data()
    {
        std::mt19937 rng(7);
        std::exponential_distribution<double> gap(100.0);
        std::vector<int32_t> ticks;
        double t = 0.0;
        while (true) {
            t += gap(rng);
            if (t >= kSeconds)
                break;
            const int32_t tick = static_cast<int32_t>(t * kFrequency);
            if (ticks.empty() || tick > ticks.back())
                ticks.push_back(tick);
        }
        std::uniform_int_distribution<int32_t> at(static_cast<int32_t>(kFrequency), (kSeconds - 1) * 40000);
        std::vector<int32_t> events(kEvents);
        for (int32_t& e : events)
            e = at(rng);
        std::sort(events.begin(), events.end());
        events.erase(std::unique(events.begin(), events.end()), events.end());

        train = new CPar("Neuron", kFrequency, 0);
        train->m_Timestamps = std::move(ticks);
        reference = new CPar("Event", kFrequency, 0);
        reference->m_Timestamps = std::move(events);
        doc.m_TimestampFrequency = kFrequency;
        doc.m_StartTick = 0;
        doc.m_EndTick = kSeconds * 40000;
        doc.m_Neurons.push_back(train);
        doc.m_Events.push_back(reference);
        doc.m_TimestampVars = {train, reference};
        doc.m_ReferenceVars = {reference, train};
        numpy = RunNumpy();
    }

    NumpyResult RunNumpy() const
    {
        NumpyResult r;
        char folder[] = "/tmp/qel-bench-XXXXXX";
        if (!mkdtemp(folder))
            return r;
        const std::string trainPath = std::string(folder) + "/train.i32";
        const std::string eventPath = std::string(folder) + "/events.i32";
        auto save = [](const std::string& path, const std::vector<int32_t>& v) {
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(v.data(), sizeof(int32_t), v.size(), f);
                std::fclose(f);
            }
        };
        save(trainPath, train->m_Timestamps);
        save(eventPath, reference->m_Timestamps);
        // -0.2 s .. 0.2 s at 40 kHz in bins of 40 ticks.
        const std::string setup = "import numpy as np\n"
                                  "t = np.fromfile('" +
                                  trainPath +
                                  "', dtype=np.int32)\n"
                                  "ev = np.fromfile('" +
                                  eventPath +
                                  "', dtype=np.int32)\n"
                                  "lo, up, bT, nB = -8000, 8000, 40, 400\n"
                                  "def peh(ev):\n"
                                  "    a = np.searchsorted(t, ev + lo); b = np.searchsorted(t, ev + up)\n"
                                  "    cnt = b - a\n"
                                  "    idx = np.repeat(a - np.cumsum(cnt) + cnt, cnt) + np.arange(cnt.sum())\n"
                                  "    off = t[idx] - np.repeat(ev + lo, cnt)\n"
                                  "    return np.bincount(off // bT, minlength=nB)\n"
                                  "def auto():\n"
                                  "    h = sum(peh(t[i:i + 65536]) for i in range(0, len(t), 65536))\n"
                                  "    h[-lo // bT] -= len(t)\n"
                                  "    return h\n"
                                  "print(int(peh(ev).sum()), int(auto().sum()))\n";
        std::string totals;
        r.pehSeconds = benchref::PythonBestSeconds(setup, "peh(ev)", 7, 2, &totals);
        r.autoSeconds = benchref::PythonBestSeconds(setup, "auto()", 7, 2);
        if (std::sscanf(totals.c_str(), "%lf %lf", &r.pehTotal, &r.autoTotal) != 2)
            r = NumpyResult();
        std::remove(trainPath.c_str());
        std::remove(eventPath.c_str());
        rmdir(folder);
        return r;
    }

    CQelDoc doc;
    CPar* train = nullptr; // owned by the document
    CPar* reference = nullptr;
    NumpyResult numpy;
};

Data& SharedData()
{
    static Data data;
    return data;
}

using Compute = int (*)(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*);

void Run(benchmark::State& state, Compute compute, double numpySeconds, double numpyTotal)
{
    Data& data = SharedData();
    BenchView view(data.train);
    ParList params = {new CPar("XMin (sec)", -0.2), new CPar("XMax (sec)", 0.2), new CPar("Bin (sec)", 0.001),
                      new CPar("Reference", 0)};
    benchref::CBestTime best;
    double counted = 0.0;
    for (auto _ : state) {
        ParList results;
        int first = 0;
        int ok = 0;
        const double seconds = benchref::Seconds([&] { ok = compute(data.doc, params, results, &first, &view); });
        best.Add(seconds);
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
    benchref::Report(state, "numpy", best.Get(), numpySeconds);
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

} // namespace

BENCHMARK(BM_PerieventHistogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Autocorrelogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
