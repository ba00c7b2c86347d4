// Operations on variables (counters as BenchReference.h describes).
//
// Selections: Sync, NotSync and FirstAfter of 10^6 timestamps around 10^5
// references, beside numpy on trains of the same law in the same run:
// searchsorted of r + a and r + b, then a flag array (a difference array
// summed up) that picks the result. Join: the union of two 10^6 trains
// beside numpy's union1d.
//
// Continuous variables of 10^8 samples through the operations model: Copy,
// Shift, IntervalFilter (half the samples kept) and Join (two halves). The
// reference is a memcpy of the output into a fresh buffer, as ours gets
// one. Extra counters: peak_extra_MB (peak resident memory during our run
// above what was resident before it) and peak_per_output (that over the
// output's bytes; one output copy is 1.0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchUtil.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "models/OpModel.h"

namespace {

// Two families of benchmarks run here, each on input that is built once, on first use, and then
// shared. The selections and the timestamp Join time a direct call on CPar trains and set the
// median against a Python run. The continuous ones drive a COpModel by variable name, then time a
// memcpy of the result and track resident memory. Every loop times its own rounds and passes the
// seconds on as manual time, so setup and cleanup between rounds are not counted.
constexpr int kTimestamps = 1000000;
// An upper bound, because duplicates are removed after drawing.
constexpr int kReferences = 100000;
constexpr int kWindowFrom = -20; // ticks, at 1 tick per millisecond
constexpr int kWindowTo = 40;
constexpr double kFrequency = 1000.0;

// Timestamps step 1..39 ticks; references a sorted tenth of the span.
struct Trains {
    Trains()
    {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> step(1, 39);
        var = std::make_unique<CPar>("v", kFrequency, 0);
        other = std::make_unique<CPar>("w", kFrequency, 0);
        // Both trains draw from one generator in turn, so they differ from each other but repeat
        // in every run. Steps of at least 1 keep each strictly increasing, and a million steps of
        // at most 39 stay below 39 million ticks.
        for (CPar* train : {var.get(), other.get()}) {
            int32_t t = 0;
            train->m_Timestamps.resize(kTimestamps);
            for (int32_t& x : train->m_Timestamps)
                x = t += step(rng);
        }
        reference = std::make_unique<CPar>("r", kFrequency, 0);
        const int32_t span = var->m_Timestamps.back();
        std::uniform_int_distribution<int32_t> any(0, span);
        for (int i = 0; i < kReferences; ++i)
            reference->m_Timestamps.push_back(any(rng));
        std::sort(reference->m_Timestamps.begin(), reference->m_Timestamps.end());
        // unique drops only adjacent equal values, so it depends on the sort before it. The
        // references end up strictly ascending.
        reference->m_Timestamps.erase(std::unique(reference->m_Timestamps.begin(), reference->m_Timestamps.end()),
                                      reference->m_Timestamps.end());
    }
    std::unique_ptr<CPar> var;
    std::unique_ptr<CPar> other;
    std::unique_ptr<CPar> reference;
};

Trains& SharedTrains()
{
    static Trains trains;
    return trains;
}

// The numbers differ from those in Trains, but the distribution matches: numpy's upper bound is
// exclusive, so integers(1, 40) gives 1..39, and the + 1 lets a reference fall on the last
// timestamp. np.unique sorts and removes duplicates as the C++ side does.
double NumpySeconds(const std::string& statement)
{
    const std::string setup = "import numpy as np\n"
                              "g = np.random.default_rng(1)\n"
                              "n = " + std::to_string(kTimestamps) + "\n"
                              "v = np.cumsum(g.integers(1, 40, n)).astype(np.int32)\n"
                              "w = np.cumsum(g.integers(1, 40, n)).astype(np.int32)\n"
                              "r = np.unique(g.integers(0, int(v[-1]) + 1, " + std::to_string(kReferences) +
                              ")).astype(np.int32)\n"
                              "a, b = " + std::to_string(kWindowFrom) + ", " + std::to_string(kWindowTo) + "\n";
    return benchref::PythonMedianSeconds(setup, statement);
}

// lo/hi of every window and the mask of positions inside any of them.
const char* const kNumpyWindows = "lo = np.searchsorted(v, r + a, 'left')\n"
                                  "hi = np.searchsorted(v, r + b, 'right')\n";
const char* const kNumpyInside = "inside = np.cumsum(np.bincount(lo, minlength=n + 1)[:n] - "
                                 "np.bincount(hi, minlength=n + 1)[:n]) > 0\n";

using WindowOp = void (*)(const CPar*, const CPar*, double, double, CPar*);

// The Python side is measured once, before the loop. The operation writes to the same result
// object in every round, and count is its size after the last one.
void RunSelection(benchmark::State& state, WindowOp op, const std::string& numpy)
{
    Trains& trains = SharedTrains();
    const double theirs = NumpySeconds(numpy);
    CPar result("s", kFrequency, 0);
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] {
            op(trains.var.get(), trains.reference.get(), kWindowFrom / kFrequency, kWindowTo / kFrequency, &result);
        });
        // The same seconds feed the median for the comparison and the benchmark's own time, so the
        // two figures rest on the same rounds.
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "numpy", rounds.Get(), theirs);
    state.counters["count"] = static_cast<double>(result.m_Timestamps.size());
}

void BM_Sync(benchmark::State& state)
{
    RunSelection(state, VarSync, std::string(kNumpyWindows) + kNumpyInside + "res = v[inside]\n");
}

void BM_NotSync(benchmark::State& state)
{
    // The complement of the mask in BM_Sync, so on the same data the two selections split v
    // without overlap.
    RunSelection(state, VarNotSync, std::string(kNumpyWindows) + kNumpyInside + "res = v[~inside]\n");
}

// A window with lo equal to hi holds no timestamp and is dropped. Marking through a flag array
// keeps a timestamp once even when it is the first in several windows.
void BM_FirstAfter(benchmark::State& state)
{
    RunSelection(state, VarFirstAfter,
                 std::string(kNumpyWindows) + "m = np.zeros(n, bool)\nm[lo[lo < hi]] = True\nres = v[m]\n");
}

void BM_Join(benchmark::State& state)
{
    Trains& trains = SharedTrains();
    const double theirs = NumpySeconds("res = np.union1d(v, w)\n");
    CPar result("j", kFrequency, 0);
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] { VarJoin(trains.var.get(), trains.other.get(), &result); });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "numpy", rounds.Get(), theirs);
}

// ---- Continuous variables ----

constexpr int64_t kSamples = 100000000;
constexpr int kFragments = 100;

// Fragment f starts at tick m_Timestamps[f] and holds samples m_Ends[f] up to m_Ends[f + 1], which
// is why m_Ends has one entry more. The caller owns the returned object.
CPar* Signal(const char* name, int64_t samples, int32_t firstTick)
{
    auto* var = new CPar(name, PAR_CONTINUOUS);
    var->m_Value = kFrequency;
    var->m_Y = kFrequency; // one sample per tick
    const int64_t per = samples / kFragments;
    for (int f = 0; f < kFragments; ++f) {
        // The extra 10 ticks leave a gap between fragments. In Whole, fragment 1 starts at tick
        // 1,000,010 while its first sample has index 1,000,000.
        var->m_Timestamps.push_back(static_cast<int32_t>(firstTick + f * (per + 10)));
        var->m_Ends.push_back(static_cast<int32_t>(f * per));
    }
    var->m_Ends.push_back(static_cast<int32_t>(samples));
    var->m_Samples.resize(static_cast<size_t>(samples));
    for (size_t i = 0; i < var->m_Samples.size(); ++i)
        var->m_Samples[i] = static_cast<int16_t>(i * 7);
    return var;
}

struct Signals {
    Signals()
    {
        doc.m_TimestampFrequency = kFrequency;
        doc.m_Continuous.push_back(Signal("Whole", kSamples, 0));
        // This is tick 100,010,000, past the end of Whole near 100,001,000. FirstHalf starts here
        // and ends near 150,011,000, before SecondHalf starts at 200,020,000, so the halves never
        // overlap in time.
        const int32_t afterWhole = static_cast<int32_t>(kSamples + 100 * kFragments);
        doc.m_Continuous.push_back(Signal("FirstHalf", kSamples / 2, afterWhole));
        doc.m_Continuous.push_back(Signal("SecondHalf", kSamples / 2, afterWhole * 2));
        // Periods of 10^5 ticks, the first half of each kept.
        auto* halves = new CPar("Halves", PAR_INTERVALS);
        halves->m_Value = kFrequency;
        // Each interval runs from t to t + 49,999, which is 50,000 ticks of every 100,000 with
        // both ends counted.
        for (int32_t t = 0; t < afterWhole; t += 100000) {
            halves->m_Timestamps.push_back(t);
            halves->m_Ends.push_back(t + 49999);
        }
        doc.m_Intervals.push_back(halves);
        doc.UpdateVariableLists(SELECT_NEURONS);
    }
    CQelDoc doc;
};

Signals& SharedSignals()
{
    // The three signals hold 400 MB of samples that stay resident until exit. They are built
    // before the first baseline is read, so they don't count as extra memory.
    static Signals signals;
    return signals;
}

// Leaves the selection unchanged when no variable has that name.
void Choose(const ParList& list, int& selection, const char* name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->m_Name == name)
            selection = static_cast<int>(i);
}

void RunContinuous(benchmark::State& state, int op, const char* first, const char* second, const char* par1)
{
    Signals& signals = SharedSignals();
    COpModel model(&signals.doc);
    model.SetOperation(op);
    Choose(model.m_FirstList, model.m_FirstOperand, first);
    if (second)
        Choose(model.m_SecondList, model.m_SecondOperand, second);
    model.m_Par1 = par1;
    benchref::CMedianTime rounds;
    benchref::CMedianTime bestCopy;
    int64_t peak = 0;
    size_t outputBytes = 0;
    for (auto _ : state) {
        model.m_ResultName = "R";
        // The peak is reset and the baseline read right before the run, so the difference covers
        // this round alone.
        bench::ResetPeakRss();
        const int64_t before = bench::CurrentRss();
        int ok = 0;
        const double seconds = benchref::Seconds([&] { ok = model.RunOperation(); });
        // Has to be read before the memcpy below, whose buffer is as large as the output and could
        // raise the peak.
        peak = std::max(peak, bench::PeakRss() - before);
        if (!ok) {
            state.SkipWithError("the operation failed");
            return;
        }
        // The variables taken here are deleted by this loop. out refers into the first of them, so
        // the copy must be done before the deletion.
        ParList made = model.TakeNewVariables();
        const std::vector<int16_t>& out = made.front()->m_Samples;
        outputBytes = out.size() * sizeof(int16_t);
        // Allocating inside the timed part makes the copy pay for touching new memory, and new
        // int16_t[] does not fill the array first.
        bestCopy.Add(benchref::Seconds([&] {
            std::unique_ptr<int16_t[]> copy(new int16_t[out.size()]);
            std::memcpy(copy.get(), out.data(), outputBytes);
            benchmark::DoNotOptimize(copy.get());
        }));
        for (CPar* var : made)
            delete var;
        // The model keeps the result in its lists; start each run afresh.
        model.m_ContinuousVars.resize(signals.doc.m_Continuous.size());
        // The operation, operands and parameter are set again in the same order as before the
        // loop, so each round starts from the same choices.
        model.SetOperation(op);
        Choose(model.m_FirstList, model.m_FirstOperand, first);
        if (second)
            Choose(model.m_SecondList, model.m_SecondOperand, second);
        model.m_Par1 = par1;
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "memcpy", rounds.Get(), bestCopy.Get());
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e6;
    // A Copy of Whole outputs 200 MB, so a peak 400 MB above the baseline would give 2.0. The
    // check avoids a division by zero when there is no output.
    state.counters["peak_per_output"] = outputBytes ? static_cast<double>(peak) / static_cast<double>(outputBytes) : 0.0;
}

void BM_ContinuousCopy(benchmark::State& state) { RunContinuous(state, OP_COPY, "Whole", nullptr, ""); }
void BM_ContinuousShift(benchmark::State& state) { RunContinuous(state, OP_SHIFT, "Whole", nullptr, "1.5"); }
void BM_ContinuousIntervalFilter(benchmark::State& state)
{
    RunContinuous(state, OP_INTERVALFILTER, "Whole", "Halves", "");
}
// Two halves of 50 million samples each, so the joined output is as long as Whole.
void BM_ContinuousJoin(benchmark::State& state) { RunContinuous(state, OP_JOIN, "FirstHalf", "SecondHalf", ""); }

} // namespace

// Rounds repeat until the manual times add up to about half a second.
BENCHMARK(BM_Sync)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_NotSync)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_FirstAfter)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Join)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
// The large signals use a fixed five rounds instead of a minimum time, which bounds the run
// length.
BENCHMARK(BM_ContinuousCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ContinuousShift)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ContinuousIntervalFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ContinuousJoin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
QEL_BENCHMARK_MAIN()
