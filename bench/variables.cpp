// Data-variable methods of CPar against plain loops over the same data, in
// the same run:
//   SortTimestamps on 10^7 ticks already in order  vs  one linear order check
//   BuildMinMaxEnvelope of 10^8 samples             vs  one-pass min/max
//   GetContBinAverages of 10^8 samples, 10^5 bins   vs  one-pass bin sums
// Each pair should stay within 2x.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/Par.h"

namespace {

constexpr int kTicks = 10'000'000;
constexpr int64_t kSamples = 100'000'000;
constexpr int kFragments = 100;
constexpr int kBins = 100'000;
constexpr double kFrequency = 40000.0; // one tick per sample
constexpr int kEnvelopeWidth = 100;    // ticks per level-0 block

const std::vector<int>& SortedTicks()
{
    static const std::vector<int> ticks = [] {
        std::vector<int> t(kTicks);
        for (int i = 0; i < kTicks; ++i)
            t[static_cast<size_t>(i)] = 3 * i + 1;
        return t;
    }();
    return ticks;
}

// 10^8 samples in 100 fragments that follow each other in time.
CPar& Signal()
{
    static std::unique_ptr<CPar> signal = [] {
        auto par = std::make_unique<CPar>("Signal", PAR_CONTINUOUS);
        par->m_Value = kFrequency;
        par->m_Y = kFrequency;
        par->m_Samples.resize(static_cast<size_t>(kSamples));
        uint32_t state = 12345;
        for (auto& s : par->m_Samples) {
            state = state * 1664525u + 1013904223u;
            s = static_cast<int16_t>(state >> 16);
        }
        const int64_t per = kSamples / kFragments;
        for (int f = 0; f < kFragments; ++f) {
            par->m_Timestamps.push_back(static_cast<int>(f * per));
            par->m_Ends.push_back(static_cast<int>(f * per));
        }
        par->m_Ends.push_back(static_cast<int>(kSamples));
        return par;
    }();
    return *signal;
}

void BM_SortTimestampsSorted(benchmark::State& state)
{
    CPar par("Spikes", PAR_TIMESTAMPS);
    par.m_Value = kFrequency;
    par.m_Timestamps = SortedTicks();
    for (auto _ : state)
        benchmark::DoNotOptimize(par.SortTimestamps(nullptr));
    state.SetItemsProcessed(state.iterations() * kTicks);
}

void BM_PlainOrderCheck(benchmark::State& state)
{
    const std::vector<int>& ticks = SortedTicks();
    for (auto _ : state) {
        size_t i = 1;
        for (; i < ticks.size(); ++i)
            if (ticks[i] <= ticks[i - 1])
                break;
        benchmark::DoNotOptimize(i);
        benchmark::DoNotOptimize(ticks.back());
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

void BM_BuildEnvelope(benchmark::State& state)
{
    CPar& signal = Signal();
    for (auto _ : state) {
        signal.BuildMinMaxEnvelope(kEnvelopeWidth);
        benchmark::DoNotOptimize(signal.m_EnvMin.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_PlainMinMax(benchmark::State& state)
{
    const std::vector<int16_t>& samples = Signal().m_Samples;
    for (auto _ : state) {
        int16_t mn = samples[0];
        int16_t mx = samples[0];
        for (int16_t s : samples) {
            mn = std::min(mn, s);
            mx = std::max(mx, s);
        }
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_ContBinAverages(benchmark::State& state)
{
    CPar& signal = Signal();
    const double bin = static_cast<double>(kSamples) / kBins / kFrequency; // seconds
    std::vector<double> out;
    std::vector<int> valid;
    for (auto _ : state) {
        signal.GetContBinAverages(0, bin, kBins, out, nullptr, valid);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_PlainBinAverages(benchmark::State& state)
{
    const CPar& signal = Signal();
    const int64_t binTicks = kSamples / kBins;
    std::vector<double> out(kBins);
    std::vector<int64_t> sums(kBins);
    std::vector<int64_t> counts(kBins);
    for (auto _ : state) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int f = 0; f < kFragments; ++f) {
            const int64_t stamp = signal.m_Timestamps[static_cast<size_t>(f)];
            const int64_t first = signal.m_Ends[static_cast<size_t>(f)];
            const int64_t last = signal.m_Ends[static_cast<size_t>(f) + 1];
            for (int64_t i = first; i < last; ++i) {
                const int64_t b = (stamp + (i - first)) / binTicks;
                sums[static_cast<size_t>(b)] += signal.m_Samples[static_cast<size_t>(i)];
                ++counts[static_cast<size_t>(b)];
            }
        }
        for (size_t b = 0; b < out.size(); ++b)
            out[b] = counts[b] ? signal.RawToMV(static_cast<double>(sums[b]) / static_cast<double>(counts[b])) : 0.0;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

} // namespace

BENCHMARK(BM_SortTimestampsSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOrderCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContBinAverages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBinAverages)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
