// Real transform of 2^20 doubles beside numpy.fft.rfft of the same length,
// timed in the same run. numpy's time comes from Debian's python3 through
// popen; its counter is 0 when python3 or numpy is missing.

#include "analyses/numeric/Fft.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr long kLength = 1L << 20;

// Seconds per numpy.fft.rfft call of n doubles (best of five), or 0.
double NumpyRfftSeconds(long n)
{
    static double seconds = -1.0;
    if (seconds >= 0.0)
        return seconds;
    seconds = 0.0;
    char command[512];
    std::snprintf(command, sizeof command,
                  "/usr/bin/python3 -c \"import numpy as np, timeit; x = np.random.default_rng(1).normal(size=%ld); "
                  "print(min(timeit.repeat(lambda: np.fft.rfft(x), number=10, repeat=5)) / 10)\" 2>/dev/null",
                  n);
    if (FILE* pipe = popen(command, "r")) {
        double value = 0.0;
        if (std::fscanf(pipe, "%lf", &value) == 1)
            seconds = value;
        pclose(pipe);
    }
    return seconds;
}

std::vector<double> Input(long n)
{
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    for (long i = 1; i <= n; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(0.001 * static_cast<double>(i) * static_cast<double>(i % 97));
    return x;
}

template <typename T>
void RunRealFft(benchmark::State& state)
{
    const long n = state.range(0);
    const std::vector<double> source = Input(n);
    std::vector<T> data(source.begin(), source.end());
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<T>(source[i]);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RealFft(data.data(), n, 1, nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(data.data());
    }
    const double ours = total / static_cast<double>(state.iterations());
    const double numpy = NumpyRfftSeconds(n);
    state.counters["ms"] = ours * 1e3;
    state.counters["numpy_ms"] = numpy * 1e3;
    state.counters["ratio_to_numpy"] = numpy > 0.0 ? ours / numpy : 0.0;
}

void BM_RealFftDouble(benchmark::State& state) { RunRealFft<double>(state); }
void BM_RealFftFloat(benchmark::State& state) { RunRealFft<float>(state); }

void BM_NumpyRfft(benchmark::State& state)
{
    const double seconds = NumpyRfftSeconds(state.range(0));
    if (seconds <= 0.0) {
        state.SkipWithError("python3 with numpy is not available");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds);
}

} // namespace

BENCHMARK(BM_RealFftDouble)->Arg(kLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealFftFloat)->Arg(kLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumpyRfft)->Arg(kLength)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
