// Data-variable methods of CPar beside plain loops that do the same job on
// the same data, in the same run (counters as BenchReference.h describes):
//   SortTimestamps on 10^7 ticks already in order  vs  one linear order check
//   BuildMinMaxEnvelope of 10^8 samples             vs  a per-block min/max
//                                                      loop and its coarser levels
//   GetContBinAverages of 10^8 samples, 10^5 bins   vs  a sum over each bin's run
// Each should stay within 2x (plain_over_ours at least 0.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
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
    const std::vector<int>& ticks = SortedTicks();
    benchref::RunBeside(
        state, "plain", [&] { benchmark::DoNotOptimize(par.SortTimestamps(nullptr)); },
        [&] {
            size_t i = 1;
            for (; i < ticks.size(); ++i)
                if (ticks[i] <= ticks[i - 1])
                    break;
            benchmark::DoNotOptimize(i);
        });
    state.SetItemsProcessed(state.iterations() * kTicks);
}

// Level 0 holds the min and max of each block of kEnvelopeWidth samples (one
// tick per sample, fragments back to back); each coarser level merges pairs.
void PlainEnvelope(const std::vector<int16_t>& samples, std::vector<int16_t>& mins, std::vector<int16_t>& maxs)
{
    const size_t width = kEnvelopeWidth;
    const size_t blocks = (samples.size() + width - 1) / width;
    const int16_t* data = samples.data();
    for (size_t b = 0; b < blocks; ++b) {
        const int16_t* p = data + b * width;
        const size_t n = std::min(width, samples.size() - b * width);
        int16_t mn = p[0];
        int16_t mx = p[0];
        for (size_t i = 1; i < n; ++i) {
            mn = std::min(mn, p[i]);
            mx = std::max(mx, p[i]);
        }
        mins[b] = mn;
        maxs[b] = mx;
    }
    size_t below = 0;
    for (size_t count = blocks; count > 1; count = (count + 1) / 2) {
        const size_t here = below + count;
        for (size_t b = 0; 2 * b < count; ++b) {
            const size_t c = below + 2 * b;
            const size_t d = 2 * b + 1 < count ? c + 1 : c;
            mins[here + b] = std::min(mins[c], mins[d]);
            maxs[here + b] = std::max(maxs[c], maxs[d]);
        }
        below = here;
    }
}

void BM_BuildEnvelope(benchmark::State& state)
{
    CPar& signal = Signal();
    std::vector<int16_t> mins(2 * static_cast<size_t>(kSamples / kEnvelopeWidth) + 64);
    std::vector<int16_t> maxs(mins.size());
    benchref::RunBeside(
        state, "plain",
        [&] {
            signal.BuildMinMaxEnvelope(kEnvelopeWidth);
            benchmark::DoNotOptimize(signal.m_EnvMin.data());
        },
        [&] {
            PlainEnvelope(signal.m_Samples, mins, maxs);
            benchmark::DoNotOptimize(mins.data());
        });
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// Fragments at one tick per sample: each bin's samples within a fragment
// are one run, summed without a division per sample.
void PlainBinAverages(const CPar& signal, int64_t binTicks, std::vector<int64_t>& sums, std::vector<int64_t>& counts,
                      std::vector<double>& out)
{
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    const int16_t* data = signal.m_Samples.data();
    for (size_t f = 0; f + 1 < signal.m_Ends.size() && f < signal.m_Timestamps.size(); ++f) {
        const int64_t stamp = signal.m_Timestamps[f];
        const int64_t first = signal.m_Ends[f];
        const int64_t last = signal.m_Ends[f + 1];
        for (int64_t i = first; i < last;) {
            const int64_t b = (stamp + (i - first)) / binTicks;
            const int64_t end = std::min(last, first + (b + 1) * binTicks - stamp);
            int32_t sum = 0; // runs are far shorter than 2^16 samples
            for (int64_t j = i; j < end; ++j)
                sum += data[j];
            sums[static_cast<size_t>(b)] += sum;
            counts[static_cast<size_t>(b)] += end - i;
            i = end;
        }
    }
    for (size_t b = 0; b < out.size(); ++b)
        out[b] = counts[b] ? signal.RawToMV(static_cast<double>(sums[b]) / static_cast<double>(counts[b])) : 0.0;
}

void BM_ContBinAverages(benchmark::State& state)
{
    CPar& signal = Signal();
    const int64_t binTicks = kSamples / kBins;
    const double bin = static_cast<double>(binTicks) / kFrequency; // seconds
    std::vector<double> out;
    std::vector<int> valid;
    std::vector<double> plain(kBins);
    std::vector<int64_t> sums(kBins);
    std::vector<int64_t> counts(kBins);
    benchref::RunBeside(
        state, "plain",
        [&] {
            signal.GetContBinAverages(0, bin, kBins, out, nullptr, valid);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            PlainBinAverages(signal, binTicks, sums, counts, plain);
            benchmark::DoNotOptimize(plain.data());
        });
    state.SetItemsProcessed(state.iterations() * kSamples);
}

} // namespace

BENCHMARK(BM_SortTimestampsSorted)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEnvelope)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContBinAverages)->UseManualTime()->Unit(benchmark::kMillisecond);

QEL_BENCHMARK_MAIN()
