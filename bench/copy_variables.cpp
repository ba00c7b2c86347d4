// Copying variables into a document at another frequency (counters as
// BenchReference.h describes).
//
// CopyVariablesFrom of one neuron of 10^7 timestamps and of one continuous
// variable of 10^8 samples in 1000 fragments, from 40 kHz to 30 kHz. The
// reference is a plain loop over the same arrays into fresh vectors, as the
// copy gets them: each tick converted with the same rounding, and the
// samples and fragment starts copied.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "document/Par.h"
#include "document/QelDoc.h"

namespace {

constexpr double kFrom = 40000.0;
constexpr double kTo = 30000.0;

std::unique_ptr<CQelDoc> MakeSource(bool continuous)
{
    auto doc = std::make_unique<CQelDoc>();
    doc->m_TimestampFrequency = kFrom;
    std::mt19937 rng(1);
    if (!continuous) {
        // Steps of 2 to 80 ticks never fall together at 30 kHz.
        std::uniform_int_distribution<int> step(2, 80);
        auto* var = new CPar("Unit", kFrom, 0);
        var->m_Timestamps.resize(10000000);
        int32_t t = 0;
        for (int32_t& x : var->m_Timestamps)
            x = t += step(rng);
        doc->m_Neurons.push_back(var);
    } else {
        constexpr int kFragments = 1000;
        constexpr int kPerFragment = 100000;
        auto* var = new CPar("Lfp", PAR_CONTINUOUS);
        var->m_Value = kFrom;
        var->m_Y = kFrom;
        var->m_Samples.resize(size_t(kFragments) * kPerFragment);
        for (size_t i = 0; i < var->m_Samples.size(); ++i)
            var->m_Samples[i] = static_cast<int16_t>(i * 7);
        for (int f = 0; f <= kFragments; ++f) {
            if (f < kFragments)
                var->m_Timestamps.push_back(f * 110000);
            var->m_Ends.push_back(f * kPerFragment);
        }
        doc->m_Continuous.push_back(var);
    }
    doc->UpdateVariableLists(SELECT_KEEP);
    // Chosen for the copy after the rebuild, which sets the flags.
    for (CPar* var : doc->m_AllVars)
        var->m_Selected = 1;
    return doc;
}

int32_t Convert(int32_t t)
{
    const double x = (t / kFrom) * kTo;
    const double f = std::floor(x);
    return static_cast<int32_t>(x - f >= 0.5 ? f + 1.0 : f);
}

void RunCopy(benchmark::State& state, bool continuous)
{
    auto source = MakeSource(continuous);
    const CPar* var = continuous ? source->m_Continuous.front() : source->m_Neurons.front();
    benchref::RunBeside(
        state, "plain_loop",
        [&] {
            CQelDoc target;
            target.m_TimestampFrequency = kTo;
            target.CopyVariablesFrom(source.get());
            benchmark::DoNotOptimize(target.m_AllVars.data());
        },
        [&] {
            std::vector<int32_t> ticks(var->m_Timestamps.size());
            for (size_t i = 0; i < ticks.size(); ++i)
                ticks[i] = Convert(var->m_Timestamps[i]);
            std::vector<int32_t> starts(var->m_Ends);
            std::vector<int16_t> samples(var->m_Samples);
            benchmark::DoNotOptimize(ticks.data());
            benchmark::DoNotOptimize(starts.data());
            benchmark::DoNotOptimize(samples.data());
        });
}

void BM_CopyTimestamps(benchmark::State& state) { RunCopy(state, false); }
void BM_CopyContinuous(benchmark::State& state) { RunCopy(state, true); }

} // namespace

BENCHMARK(BM_CopyTimestamps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_CopyContinuous)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
QEL_BENCHMARK_MAIN()
