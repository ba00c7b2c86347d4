// Sync through a script beside the direct operation and numpy (counters as
// BenchReference.h describes): 10^6 timestamps, 10^5 references, the window
// -0.01..0.01 s at 1000 ticks per second.
//   s = Sync(d.v, d.r, -0.01, 0.01)
// Goals: within 1.2x of the direct VarSync call, faster than numpy's
// searchsorted selection of the same trains.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/VarOperations.h"
#include "scripting/DocScriptHost.h"
#include "scripting/NParser.h"

namespace {

constexpr int kTimestamps = 1000000;
constexpr int kReferences = 100000;
// At this rate the script's 0.01 s is 10 ticks, the number written into the numpy statement.
constexpr double kFrequency = 1000.0;

// One document with the two trains; the script reaches it by handle.
class CBenchHost : public CDocScriptHost {
public:
    // Builds both trains once with a fixed seed, so the script and the direct call work on
    // identical data.
    CBenchHost()
    {
        std::mt19937 rng(1);
        // Steps of 1 to 39 ticks average 20, so the train ends near tick 20,000,000, and at most
        // at 39,000,000, well inside int32.
        std::uniform_int_distribution<int> step(1, 39);
        auto* v = new CPar("v", kFrequency, 0);
        int32_t t = 0;
        v->m_Timestamps.resize(kTimestamps);
        for (int32_t& x : v->m_Timestamps)
            x = t += step(rng);
        auto* r = new CPar("r", kFrequency, 0);
        // References fall anywhere from 0 to the last timestamp, so windows lie over the whole
        // train.
        std::uniform_int_distribution<int32_t> any(0, t);
        for (int i = 0; i < kReferences; ++i)
            r->m_Timestamps.push_back(any(rng));
        // Sorting must come first, because std::unique drops only neighbouring duplicates. The
        // train can end up with fewer than kReferences entries.
        std::sort(r->m_Timestamps.begin(), r->m_Timestamps.end());
        r->m_Timestamps.erase(std::unique(r->m_Timestamps.begin(), r->m_Timestamps.end()), r->m_Timestamps.end());
        m_Doc.m_TimestampFrequency = kFrequency;
        m_Doc.m_Events = {v, r};
        // Called after m_Events is filled, so that the lists it updates can take in both trains.
        m_Doc.UpdateVariableLists(SELECT_KEEP);
        m_Handle = GetDocumentHandle(&m_Doc);
    }
    CScriptGlobals& GetScriptGlobals() override { return m_Globals; }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void SetScriptErrorLine(int) override {}
    bool PumpMessages() override { return false; }
    void SendScriptOutput(const std::string&) override {}
    void BringToFront() override {}
    int RunScriptFile(const std::string&) override { return 0; }
    std::vector<std::string>& GetFoundFiles() override { return m_FoundFiles; }
    int ShowScriptDialog(CScriptDialogRequest&) override { return 0; }

    CQelDoc m_Doc;
    uint32_t m_Handle = 0;

protected:
    // This host knows one document, so any other pointer counts as closed.
    bool IsDocumentAlive(const CQelDoc* doc) override { return doc == &m_Doc; }
    void SetMergeGap(double) override {}
    void RunFileNew() override {}

private:
    CScriptGlobals m_Globals;
    std::vector<std::string> m_FoundFiles;
};

// Built on first use and kept for the whole run; the callers fetch it before their clocks start,
// so making the trains is never timed.
CBenchHost& SharedHost()
{
    static CBenchHost host;
    return host;
}

// The trains follow the same distributions as the host's but come from numpy's own generator, so
// the values differ. The upper bound of integers() is exclusive: 40 here matches 39 above.
double NumpySeconds()
{
    const std::string setup = "import numpy as np\n"
                              "g = np.random.default_rng(1)\n"
                              "n = " + std::to_string(kTimestamps) + "\n"
                              "v = np.cumsum(g.integers(1, 40, n)).astype(np.int32)\n"
                              "r = np.unique(g.integers(0, int(v[-1]) + 1, " + std::to_string(kReferences) +
                              ")).astype(np.int32)\n";
    // Adds 1 where a window begins and takes 1 off just past its end; a running sum above 0 marks
    // timestamps in at least one window, each kept once. With v = 5, 15, 30 and r = 20, lo is 1
    // and hi is 3, so 15 and 30 stay. Index n, for windows past the end, is counted and then cut
    // off.
    const std::string statement = "lo = np.searchsorted(v, r - 10, 'left')\n"
                                  "hi = np.searchsorted(v, r + 10, 'right')\n"
                                  "inside = np.cumsum(np.bincount(lo, minlength=n + 1)[:n] - "
                                  "np.bincount(hi, minlength=n + 1)[:n]) > 0\n"
                                  "res = v[inside]\n";
    return benchref::PythonMedianSeconds(setup, statement);
}

double DirectSeconds()
{
    CBenchHost& host = SharedHost();
    benchref::CMedianTime rounds;
    for (int i = 0; i < 5; ++i) {
        // A new result for each round, made outside the clock, so no round starts with the
        // previous output. The lookups by name are timed, as the script also has to find its
        // variables.
        CPar result("s", kFrequency, 0);
        rounds.Add(benchref::Seconds(
            [&] { VarSync(host.m_Doc.FindVariable("v"), host.m_Doc.FindVariable("r"), -0.01, 0.01, &result); }));
    }
    return rounds.Get();
}

void BM_ScriptSync(benchmark::State& state)
{
    CBenchHost& host = SharedHost();
    static const double direct = DirectSeconds();
    static const double numpy = NumpySeconds();
    // The handle is written into the text as a number, and d.v and d.r then name the trains of
    // that document.
    const std::string script =
        "d = " + std::to_string(host.m_Handle) + "\ns = Sync(d.v, d.r, -0.01, 0.01)\nn = GetSpikeCount(s)\n";
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        // Each round makes a new parser, so parsing and compiling count as part of the script's
        // cost.
        const double seconds = benchref::Seconds([&] {
            CNParser parser(host);
            parser.SetScript(script);
            parser.SetRunning(1);
            benchmark::DoNotOptimize(parser.CompileAndRun());
        });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "direct", rounds.Get(), direct);
    benchref::Report(state, "numpy", rounds.Get(), numpy);
}

BENCHMARK(BM_ScriptSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

QEL_BENCHMARK_MAIN()
