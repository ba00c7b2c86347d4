// Timestamp searches against std::lower_bound on a long spike train:
// random queries, and forward-moving queries that pass the previous result
// as the hint (bins of a histogram, successive reference events).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/RandomAndSearch.h"

namespace {
constexpr int kTicks = 10'000'000;
constexpr int kQueries = 1'000'000;

struct Data {
    std::vector<int> ticks;
    std::vector<int> randomQueries;
    std::vector<int> forwardQueries;
};

const Data& GetData()
{
    static const Data data = [] {
        Data d;
        std::mt19937 rng(12345);
        d.ticks.reserve(kTicks);
        int t = 0;
        for (int i = 0; i < kTicks; ++i) {
            t += 1 + static_cast<int>(rng() % 40);
            d.ticks.push_back(t);
        }
        std::uniform_int_distribution<int> any(0, t + 10);
        for (int i = 0; i < kQueries; ++i)
            d.randomQueries.push_back(any(rng));
        d.forwardQueries = d.randomQueries;
        std::sort(d.forwardQueries.begin(), d.forwardQueries.end());
        return d;
    }();
    return data;
}

void BM_RandomFind(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state) {
        long long sum = 0;
        for (const int q : d.randomQueries)
            sum += FindFirstAtOrAfter(d.ticks.data(), kTicks, q, -1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_RandomLowerBound(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state) {
        long long sum = 0;
        for (const int q : d.randomQueries)
            sum += std::lower_bound(d.ticks.begin(), d.ticks.end(), q) - d.ticks.begin();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_ForwardFindWithHint(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state) {
        long long sum = 0;
        int hint = 0;
        for (const int q : d.forwardQueries) {
            hint = FindFirstAtOrAfter(d.ticks.data(), kTicks, q, hint);
            sum += hint;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_ForwardLowerBound(benchmark::State& state)
{
    const Data& d = GetData();
    for (auto _ : state) {
        long long sum = 0;
        for (const int q : d.forwardQueries)
            sum += std::lower_bound(d.ticks.begin(), d.ticks.end(), q) - d.ticks.begin();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
} // namespace

BENCHMARK(BM_RandomFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomLowerBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardFindWithHint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardLowerBound)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
