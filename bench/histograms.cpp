// Rate histogram of 10^7 spikes into 10^5 bins and into 10^7 bins, and an
// interspike interval histogram with its statistics on 10^7 spikes, all
// through the analyses' compute functions on a document, beside numpy on a
// train of the same law in the same run (counters as BenchReference.h
// describes). numpy's fastest ways to the same results: searchsorted of the
// bin edges in the sorted ticks (10^7 bins: as the doubles the histogram
// holds), and for the intervals one integer count of each interval in
// ticks, from which the histogram, mean, SD and median follow. Each
// recalculation of the 10^7 bins makes its 80 MB of values and 40 MB of
// counts anew, as a user's recalculation does: what that costs beyond the
// work itself is what it measures.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analyses/IsiHistogram.h"
#include "analyses/RateHistogram.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchView.h"
#include "document/Par.h"
#include "document/QelDoc.h"

namespace {

constexpr int kSpikes = 10000000;
constexpr int kRateBins = 100000;
constexpr double kFrequency = 40000.0;

double NumpySeconds(const std::string& statement, int bins = kRateBins)
{
    const std::string setup = "import numpy as np\n"
                              "t = np.cumsum(np.random.default_rng(1).integers(1, 340, " +
                              std::to_string(kSpikes) +
                              ")).astype(np.int32)\n"
                              "bT = int(t[-1]) // " +
                              std::to_string(bins) +
                              " + 1\n"
                              "edges = (np.arange(" +
                              std::to_string(bins + 1) + ") * bT).astype(np.int32)\n";
    return benchref::PythonMedianSeconds(setup, statement);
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

using Compute = int (*)(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*, CBlock*);

void RunAnalysis(benchmark::State& state, Compute compute, ParList& params, double numpySeconds)
{
    Train& train = SharedTrain();
    BenchView view(train.var.get());
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        ParList results;
        int first = 0;
        int ok = 0;
        const double seconds =
            benchref::Seconds([&] { ok = compute(train.doc, params, results, &first, &view, nullptr); });
        if (!ok)
            state.SkipWithError(train.doc.m_LastError.c_str());
        DeleteParameters(results);
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    DeleteParameters(params);
    benchref::Report(state, "numpy", rounds.Get(), numpySeconds);
}

void BM_RateHistogram(benchmark::State& state)
{
    static const double numpy = NumpySeconds("np.diff(np.searchsorted(t, edges))");
    Train& train = SharedTrain();
    const double end = train.doc.GetEndTime();
    ParList params = {new CPar("XMin (sec)", 0.0), new CPar("XMax (sec)", end),
                      new CPar("Bin (sec)", train.doc.RoundToTick(end / kRateBins + 1.0 / kFrequency))};
    RunAnalysis(state, CalcRateHistograms, params, numpy);
}

// 10^7 bins of 17 ticks on average: counts of 0 to a few, and a result of
// 10^7 doubles.
void BM_RateHistogramFineBins(benchmark::State& state)
{
    constexpr int kFineBins = 10000000;
    static const double numpy =
        NumpySeconds("np.diff(np.searchsorted(t, edges)).astype(np.float64)", kFineBins);
    Train& train = SharedTrain();
    const double end = train.doc.GetEndTime();
    const double bin = train.doc.RoundToTick(end / kFineBins + 1.0 / kFrequency);
    ParList params = {new CPar("XMin (sec)", 0.0), new CPar("XMax (sec)", bin * kFineBins),
                      new CPar("Bin (sec)", bin)};
    RunAnalysis(state, CalcRateHistograms, params, numpy);
}

void BM_IsiHistogram(benchmark::State& state)
{
    // Bins of 4 ticks from 0 to 400 ticks, as the parameters below.
    static const double numpy = NumpySeconds("d = np.diff(t)\n"
                                             "n = d.size\n"
                                             "c = np.bincount(d, minlength=400)\n"
                                             "h = c[:400].reshape(100, 4).sum(axis=1)\n"
                                             "v = np.arange(c.size)\n"
                                             "mean = (c @ v) / n\n"
                                             "sd = np.sqrt((c @ (v - mean) ** 2) / (n - 1))\n"
                                             "median = np.searchsorted(np.cumsum(c), n // 2, side='right')\n");
    ParList params = {new CPar("Min interval (sec)", 0.0), new CPar("Max interval (sec)", 0.01),
                      new CPar("Bin (sec)", 0.0001)};
    RunAnalysis(state, CalcIsiHistograms, params, numpy);
}

} // namespace

BENCHMARK(BM_RateHistogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RateHistogramFineBins)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_IsiHistogram)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
QEL_BENCHMARK_MAIN()
