// Real transform of 2^20 values beside numpy.fft.rfft of the same length,
// timed in the same run (counters as BenchReference.h describes). Ours runs
// in place on a buffer refilled before each call (untimed); numpy allocates
// its result each call, which its allocator serves from memory it has used
// before once warm. numpy 1.24 transforms in double only: the float side is
// compared with rfft of a float32 array, conversion included.

#include "analyses/numeric/Fft.h"

#include "bench/BenchReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr long kLength = 1L << 20;

double NumpyRfftSeconds(long n, const char* dtype)
{
    return benchref::PythonBestSeconds("import numpy as np\nx = np.random.default_rng(1).normal(size=" +
                                           std::to_string(n) + ").astype(np." + dtype + ")",
                                       "np.fft.rfft(x)", 20, 5);
}

std::vector<double> Input(long n)
{
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    for (long i = 1; i <= n; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(0.001 * static_cast<double>(i) * static_cast<double>(i % 97));
    return x;
}

template <typename T>
void RunRealFft(benchmark::State& state, double numpySeconds)
{
    const long n = state.range(0);
    const std::vector<double> source = Input(n);
    std::vector<T> data(source.begin(), source.end());
    benchref::CBestTime best;
    for (auto _ : state) {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<T>(source[i]);
        const double seconds = benchref::Seconds([&] { RealFft(data.data(), n, 1, nullptr); });
        benchmark::DoNotOptimize(data.data());
        best.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "numpy", best.Get(), numpySeconds);
}

void BM_RealFftDouble(benchmark::State& state)
{
    static const double numpy = NumpyRfftSeconds(state.range(0), "float64");
    RunRealFft<double>(state, numpy);
}

void BM_RealFftFloat(benchmark::State& state)
{
    static const double numpy = NumpyRfftSeconds(state.range(0), "float32");
    RunRealFft<float>(state, numpy);
}

} // namespace

BENCHMARK(BM_RealFftDouble)->Arg(kLength)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealFftFloat)->Arg(kLength)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
