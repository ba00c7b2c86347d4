// The script engine's loop speed beside CPython running the same loop, in the
// same program run (counters as BenchReference.h describes):
//   s = 0 / for i = 1 to 10000000 / s = s + i / end

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchReference.h"
#include "document/Par.h"
#include "scripting/NParser.h"

namespace {

const char* const kScript = "s = 0\nfor i = 1 to 10000000\n   s = s + i\nend\n";

// A host without documents: the loop needs none.
class CBenchHost : public IScriptHost {
public:
    CScriptGlobals& GetScriptGlobals() override { return m_Globals; }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void SetScriptErrorLine(int) override {}
    bool PumpMessages() override { return false; }
    bool IsDocumentOpen(uint32_t) override { return false; }
    CPar* FindDocVariable(uint32_t, const std::string&, uint32_t*) override { return nullptr; }
    CPar* GetDocVariable(uint32_t, uint32_t) override { return nullptr; }
    bool LocateDocVariable(const CPar*, uint32_t*, uint32_t*) override { return false; }
    bool AddDocVariable(uint32_t, std::unique_ptr<CPar>, uint32_t*) override { return false; }
    int GetTimestampVariableCount(uint32_t) override { return 0; }

private:
    CScriptGlobals m_Globals;
};

// The same loop in Debian's python3: at module level, and inside a function
// (CPython's fast path for local names).
const char* const kPythonLoop = "s = 0\n"
                                "for i in range(1, 10000001):\n"
                                "    s = s + i\n";
const char* const kPythonFunction = "def f():\n"
                                    "    s = 0\n"
                                    "    for i in range(1, 10000001):\n"
                                    "        s = s + i\n"
                                    "    return s\n";

void BM_ScriptLoop(benchmark::State& state)
{
    static const double python = benchref::PythonBestSeconds("", kPythonLoop, 5, 1);
    static const double pythonFunction = benchref::PythonBestSeconds(kPythonFunction, "f()", 5, 1);
    CBenchHost host;
    benchref::CBestTime best;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] {
            CNParser parser(host);
            parser.SetScript(kScript);
            parser.SetRunning(1);
            benchmark::DoNotOptimize(parser.CompileAndRun());
        });
        best.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "python", best.Get(), python);
    benchref::Report(state, "python_func", best.Get(), pythonFunction);
}

BENCHMARK(BM_ScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
