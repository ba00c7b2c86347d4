// Real transform of 2^20 values beside the same length in python, timed in
// the same run (counters as BenchReference.h describes). Ours runs in place on
// a buffer refilled before each call (untimed); python allocates its result
// each call, which its allocator serves from memory it has used before once
// warm. Double beside numpy.fft.rfft; float beside scipy.fft.rfft of a
// float32 array, which transforms in single precision (numpy 1.24 would
// convert to double first).

#include "analyses/numeric/Fft.h"

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr long kLength = 1L << 20;

double NumpyRfftSeconds(long n, const char* dtype)
{
    return benchref::PythonMedianSeconds("import numpy as np\nx = np.random.default_rng(1).normal(size=" +
                                           std::to_string(n) + ").astype(np." + dtype + ")",
                                       "np.fft.rfft(x)", 20, 5);
}

// scipy.fft transforms float32 in single precision.
double ScipyRfftSeconds(long n)
{
    return benchref::PythonMedianSeconds("import numpy as np\nimport scipy.fft\nx = np.random.default_rng(1).normal(size=" +
                                           std::to_string(n) + ").astype(np.float32)",
                                       "scipy.fft.rfft(x)", 20, 5);
}

std::vector<double> Input(long n)
{
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    for (long i = 1; i <= n; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(0.001 * static_cast<double>(i) * static_cast<double>(i % 97));
    return x;
}

template <typename T>
void RunRealFft(benchmark::State& state, const char* reference, double referenceSeconds)
{
    const long n = state.range(0);
    const std::vector<double> source = Input(n);
    std::vector<T> data(source.begin(), source.end());
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<T>(source[i]);
        const double seconds = benchref::Seconds([&] { RealFft(data.data(), n, 1, nullptr); });
        benchmark::DoNotOptimize(data.data());
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, reference, rounds.Get(), referenceSeconds);
}

void BM_RealFftDouble(benchmark::State& state)
{
    static const double numpy = NumpyRfftSeconds(state.range(0), "float64");
    RunRealFft<double>(state, "numpy", numpy);
}

void BM_RealFftFloat(benchmark::State& state)
{
    static const double scipy = ScipyRfftSeconds(state.range(0));
    RunRealFft<float>(state, "scipy", scipy);
}

} // namespace

BENCHMARK(BM_RealFftDouble)->Arg(kLength)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealFftFloat)->Arg(kLength)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

QEL_BENCHMARK_MAIN()
