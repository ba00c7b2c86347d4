// Timestamp searches beside std::lower_bound on a long spike train, in the
// same run (counters as BenchReference.h describes): random queries, and
// forward-moving queries that pass the previous result as the hint (bins of
// a histogram, successive reference events).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "platform/RandomAndSearch.h"

namespace {
constexpr int kTicks = 10'000'000;
constexpr int kQueries = 1'000'000;

// Both query sets hold the same values, so the two benchmarks differ only in the order of the
// searches.
struct Data {
    std::vector<int> ticks;
    std::vector<int> randomQueries;
    std::vector<int> forwardQueries;
};

const Data& GetData()
{
    // Filled once, on the first call; each benchmark calls this before its timed part.
    static const Data data = [] {
        Data d;
        std::mt19937 rng(12345);
        d.ticks.reserve(kTicks);
        int t = 0;
        for (int i = 0; i < kTicks; ++i) {
            // Gaps of 1 to 40 keep the ticks strictly ascending, as a binary search needs. The
            // last one is at most 400,000,000, which fits an int.
            t += 1 + static_cast<int>(rng() % 40);
            d.ticks.push_back(t);
        }
        // The range runs 10 past the last tick, so a query can also have no tick at or after it;
        // lower_bound then gives kTicks.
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
    benchref::RunBeside(
        state, "lower_bound",
        [&] {
            // Sums of indexes can reach 10^6 * 10^7 = 10^13, too much for an int. Handing the sum
            // to DoNotOptimize keeps the searches from being removed as unused.
            long long sum = 0;
            for (const int q : d.randomQueries)
                sum += FindFirstAtOrAfter(d.ticks.data(), kTicks, q, -1);
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            long long sum = 0;
            for (const int q : d.randomQueries)
                sum += std::lower_bound(d.ticks.begin(), d.ticks.end(), q) - d.ticks.begin();
            benchmark::DoNotOptimize(sum);
        });
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// The reference searches only from its previous answer on, as ours does.
void BM_ForwardFindWithHint(benchmark::State& state)
{
    const Data& d = GetData();
    benchref::RunBeside(
        state, "lower_bound",
        [&] {
            long long sum = 0;
            // Starting from the previous answer works only because the queries ascend, so the
            // answer never moves back. With ticks 5, 9, 14 and queries 6, 9, 12 the indexes are 1,
            // 1, 2.
            int hint = 0;
            for (const int q : d.forwardQueries) {
                hint = FindFirstAtOrAfter(d.ticks.data(), kTicks, q, hint);
                sum += hint;
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            long long sum = 0;
            // Keeps the previous iterator as the start of the next search; a smaller query later
            // on would miss ticks before it.
            auto from = d.ticks.begin();
            for (const int q : d.forwardQueries) {
                from = std::lower_bound(from, d.ticks.end(), q);
                sum += from - d.ticks.begin();
            }
            benchmark::DoNotOptimize(sum);
        });
    // One item is one search, so the rate reads as searches per second.
    state.SetItemsProcessed(state.iterations() * kQueries);
}
} // namespace

BENCHMARK(BM_RandomFind)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardFindWithHint)->UseManualTime()->Unit(benchmark::kMillisecond);

QEL_BENCHMARK_MAIN()
