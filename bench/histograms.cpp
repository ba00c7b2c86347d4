// Rate histogram of 10^7 spikes into 10^5 bins beside numpy.bincount, and an
// interspike interval histogram with its statistics on 10^7 spikes beside
// numpy.diff + numpy.histogram + numpy.median, both through the analyses'
// compute functions on a document. numpy's times come from Debian's python3
// through popen on a train of the same law; a counter is 0 without numpy.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "analyses/IsiHistogram.h"
#include "analyses/RateHistogram.h"
#include "bench/BenchView.h"
#include "document/Par.h"
#include "document/QelDoc.h"

namespace {

constexpr int kSpikes = 10000000;
constexpr int kRateBins = 100000;
constexpr double kFrequency = 40000.0;

// Seconds of one run of the python statement (best of five), or 0.
double NumpySeconds(const char* statement)
{
    char command[1024];
    std::snprintf(command, sizeof command,
                  "/usr/bin/python3 -c \"import numpy as np, timeit; "
                  "t = np.cumsum(np.random.default_rng(1).integers(1, 340, %d)).astype(np.int32); "
                  "bT = int(t[-1]) // %d + 1; "
                  "print(min(timeit.repeat(lambda: %s, number=1, repeat=5)))\" 2>/dev/null",
                  kSpikes, kRateBins, statement);
    double seconds = 0.0;
    if (FILE* pipe = popen(command, "r")) {
        if (std::fscanf(pipe, "%lf", &seconds) != 1)
            seconds = 0.0;
        pclose(pipe);
    }
    return seconds;
}

struct Train {
    Train()
    {
        var = std::make_unique<CPar>("Neuron", kFrequency, 0);
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> step(1, 339);
        var->m_Timestamps.resize(kSpikes);
        int32_t t = 0;
        for (int32_t& x : var->m_Timestamps)
            x = t += step(rng);
        doc.m_TimestampFrequency = kFrequency;
        doc.m_StartTick = 0;
        doc.m_EndTick = t + 1;
    }
    CQelDoc doc;
    std::unique_ptr<CPar> var;
};

Train& SharedTrain()
{
    static Train train;
    return train;
}

using Compute = int (*)(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*);

void RunAnalysis(benchmark::State& state, Compute compute, ParList& params, double numpySeconds)
{
    Train& train = SharedTrain();
    BenchView view(train.var.get());
    double total = 0.0;
    for (auto _ : state) {
        ParList results;
        int first = 0;
        const auto start = std::chrono::steady_clock::now();
        const int ok = compute(train.doc, params, results, &first, &view);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok)
            state.SkipWithError(train.doc.m_LastError.c_str());
        DeleteParameters(results);
    }
    DeleteParameters(params);
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["ms"] = ours * 1e3;
    state.counters["numpy_ms"] = numpySeconds * 1e3;
    state.counters["numpy_over_ours"] = ours > 0.0 ? numpySeconds / ours : 0.0;
}

void BM_RateHistogram(benchmark::State& state)
{
    static const double numpy = NumpySeconds("np.bincount(t // bT, minlength=100000)");
    Train& train = SharedTrain();
    const double end = train.doc.GetEndTime();
    ParList params = {new CPar("XMin (sec)", 0.0), new CPar("XMax (sec)", end),
                      new CPar("Bin (sec)", train.doc.RoundToTick(end / kRateBins + 1.0 / kFrequency))};
    RunAnalysis(state, CalcRateHistograms, params, numpy);
}

void BM_IsiHistogram(benchmark::State& state)
{
    static const double numpy =
        NumpySeconds("(lambda d: (np.histogram(d, bins=100, range=(0, 400)), np.median(d)))(np.diff(t))");
    ParList params = {new CPar("Min interval (sec)", 0.0), new CPar("Max interval (sec)", 0.01),
                      new CPar("Bin (sec)", 0.0001)};
    RunAnalysis(state, CalcIsiHistograms, params, numpy);
}

} // namespace

BENCHMARK(BM_RateHistogram)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IsiHistogram)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
