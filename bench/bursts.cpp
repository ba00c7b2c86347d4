// Burst detection on 10^7 spikes (a Poisson background with 1 % of the
// spikes in bursts of 5 to 20) by the maximum-interval rules with merging
// and filtering, beside a vectorised numpy form of the same rules on a train
// of the same law in the same run: numpy.diff, the threshold, the edges of
// the runs of short intervals, the merge of close runs and the filters. The
// Poisson surprise rule on our train is reported against the same numpy
// time (counters as BenchReference.h describes).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "analyses/Bursts.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"

namespace {

constexpr int kSpikes = 10000000;
constexpr double kFrequency = 10000.0;
// 5 ms: the longest interval inside a burst, for opening and closing alike.
constexpr int64_t kMaxInt = 50;
constexpr int64_t kMinInterburst = 200;
constexpr int kMinSpikes = 4;
constexpr int64_t kMinDuration = 50;

const std::string kTrainLaw = std::to_string(kSpikes);

// Background intervals exponential with a mean of 200 ticks (50 spikes/s);
// every 1250th background spike starts a burst of 5 to 20 spikes 20 to 40
// ticks apart, which puts 1 % of the spikes in bursts.
std::vector<int32_t> MakeTrain()
{
    std::mt19937 rng(7);
    std::exponential_distribution<double> background(1.0 / 200.0);
    std::uniform_int_distribution<int> length(5, 20);
    std::uniform_int_distribution<int> gap(20, 40);
    std::uniform_int_distribution<int> start(0, 1249);
    std::vector<int32_t> t;
    t.reserve(kSpikes);
    double now = 0.0;
    while (static_cast<int>(t.size()) < kSpikes) {
        now += 1.0 + background(rng);
        t.push_back(static_cast<int32_t>(now));
        if (start(rng) == 0)
            for (int k = length(rng) - 1; k > 0 && static_cast<int>(t.size()) < kSpikes; --k) {
                now += gap(rng);
                t.push_back(static_cast<int32_t>(now));
            }
    }
    return t;
}

const std::vector<int32_t>& SharedTrain()
{
    static const std::vector<int32_t> train = MakeTrain();
    return train;
}

double NumpyMaxIntervalSeconds()
{
    static const double seconds = benchref::PythonMedianSeconds(
        "import numpy as np\n"
        "rng = np.random.default_rng(7)\n"
        "n = " + kTrainLaw + "\n"
        "gaps = 1 + rng.exponential(200.0, n)\n"
        "burst = rng.integers(0, 1250, n) == 0\n"
        "parts = []\n"
        "lengths = rng.integers(5, 21, int(burst.sum()))\n"
        "extra = np.repeat(np.flatnonzero(burst), lengths - 1)\n"
        "g = np.insert(gaps, extra + 1, rng.integers(20, 41, extra.size))[:n]\n"
        "t = np.cumsum(g).astype(np.int64).astype(np.int32)\n"
        "maxint, minib, minspikes, mindur = " + std::to_string(kMaxInt) + ", " + std::to_string(kMinInterburst) +
            ", " + std::to_string(kMinSpikes) + ", " + std::to_string(kMinDuration) + "\n",
        "d = np.diff(t)\n"
        "short = np.zeros(d.size + 2, np.int8)\n"
        "short[1:-1] = d <= maxint\n"
        "edges = np.diff(short)\n"
        "first = np.flatnonzero(edges == 1)\n"
        "last = np.flatnonzero(edges == -1)\n"
        "keep = np.ones(first.size, bool)\n"
        "keep[1:] = t[first[1:]] - t[last[:-1]] >= minib\n"
        "group = np.flatnonzero(keep)\n"
        "first = first[group]\n"
        "last = last[np.r_[group[1:] - 1, last.size - 1]]\n"
        "ok = (last - first + 1 >= minspikes) & (t[last] - t[first] >= mindur)\n"
        "first, last = first[ok], last[ok]\n",
        5, 2);
    return seconds;
}

void BM_MaxIntervalBursts(benchmark::State& state)
{
    const std::vector<int32_t>& t = SharedTrain();
    const double numpy = NumpyMaxIntervalSeconds();
    std::vector<BurstSpan> bursts;
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] {
            bursts.clear();
            DetectMaxIntervalBursts(t.data(), 0, static_cast<int>(t.size()), kMaxInt, kMaxInt, kSpikes / 10,
                                    bursts);
            MergeAndFilterBursts(t.data(), kMinInterburst, kMinSpikes, kMinDuration, bursts);
        });
        benchmark::DoNotOptimize(bursts.data());
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["bursts"] = static_cast<double>(bursts.size());
    benchref::Report(state, "numpy", rounds.Get(), numpy);
}

void BM_SurpriseBursts(benchmark::State& state)
{
    const std::vector<int32_t>& t = SharedTrain();
    const double numpy = NumpyMaxIntervalSeconds();
    const double seconds = static_cast<double>(t.back() - t.front()) / kFrequency;
    const double rate = static_cast<double>(t.size()) / seconds;
    // Half the mean interval, as the analysis takes it.
    const int64_t maxInt = static_cast<int64_t>(0.5 / rate * kFrequency + 0.5);
    std::vector<BurstSpan> bursts;
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double s = benchref::Seconds([&] {
            bursts.clear();
            DetectSurpriseBursts(t.data(), 0, static_cast<int>(t.size()), maxInt, rate, kFrequency, 2.0,
                                 kSpikes / 10, bursts);
        });
        benchmark::DoNotOptimize(bursts.data());
        rounds.Add(s);
        state.SetIterationTime(s);
    }
    state.counters["bursts"] = static_cast<double>(bursts.size());
    benchref::Report(state, "numpy_maxint", rounds.Get(), numpy);
}

} // namespace

BENCHMARK(BM_MaxIntervalBursts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_SurpriseBursts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
QEL_BENCHMARK_MAIN()
