// The script engine's loop speed beside CPython running the same loop, in the
// same program run (counters as BenchReference.h describes):
//   s = 0 / for i = 1 to 10000000 / s = s + i / end
// and a loop that calls built-ins.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchMain.h"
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
    void SendScriptOutput(const std::string&) override {}
    void BringToFront() override {}
    int RunScriptFile(const std::string&) override { return 0; }
    std::vector<std::string>& GetFoundFiles() override { return m_FoundFiles; }
    int ShowScriptDialog(CScriptDialogRequest&) override { return 0; }
    std::vector<std::string> GetDocVariableNames(uint32_t, const std::string&) override { return {}; }
    bool PumpMessages() override { return false; }
    bool IsDocumentOpen(uint32_t) override { return false; }
    CPar* FindDocVariable(uint32_t, const std::string&, uint32_t*) override { return nullptr; }
    CPar* GetDocVariable(uint32_t, uint32_t) override { return nullptr; }
    bool LocateDocVariable(const CPar*, uint32_t*, uint32_t*) override { return false; }
    bool AddDocVariable(uint32_t, std::unique_ptr<CPar>, uint32_t*) override { return false; }
    int GetTimestampVariableCount(uint32_t) override { return 0; }

private:
    CScriptGlobals m_Globals;
    std::vector<std::string> m_FoundFiles;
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

// Runs the script as the timed side and reports it beside python's best times
// of the same work at module level and inside a function.
void TimeScript(benchmark::State& state, const char* script, double python, double pythonFunction)
{
    CBenchHost host;
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] {
            CNParser parser(host);
            parser.SetScript(script);
            parser.SetRunning(1);
            benchmark::DoNotOptimize(parser.CompileAndRun());
        });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "python", rounds.Get(), python);
    benchref::Report(state, "python_func", rounds.Get(), pythonFunction);
}

void BM_ScriptLoop(benchmark::State& state)
{
    static const double python = benchref::PythonMedianSeconds("", kPythonLoop, 5, 1);
    static const double pythonFunction = benchref::PythonMedianSeconds(kPythonFunction, "f()", 5, 1);
    TimeScript(state, kScript, python, pythonFunction);
}

BENCHMARK(BM_ScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A million passes calling three built-ins (a number, a text cut, a number
// text), beside the same work in python3: NumToStr's text is "%.6f" without
// trailing zeros there too.
const char* const kBuiltinScript = "s = 0\n"
                                   "for i = 1 to 1000000\n"
                                   "   s = s + sqrt(i)\n"
                                   "   t = Mid(\"abcdefgh\", 2, 3)\n"
                                   "   u = NumToStr(i)\n"
                                   "end\n";
const char* const kPythonBuiltins = "import math\n"
                                    "def f():\n"
                                    "    s = 0\n"
                                    "    for i in range(1, 1000001):\n"
                                    "        s = s + math.sqrt(i)\n"
                                    "        t = 'abcdefgh'[1:4]\n"
                                    "        u = ('%.6f' % i).rstrip('0').rstrip('.')\n"
                                    "    return s\n";
const char* const kPythonBuiltinsModule = "s = 0\n"
                                          "for i in range(1, 1000001):\n"
                                          "    s = s + math.sqrt(i)\n"
                                          "    t = 'abcdefgh'[1:4]\n"
                                          "    u = ('%.6f' % i).rstrip('0').rstrip('.')\n";

void BM_ScriptBuiltins(benchmark::State& state)
{
    static const double pythonFunction = benchref::PythonMedianSeconds(kPythonBuiltins, "f()", 5, 1);
    static const double python = benchref::PythonMedianSeconds("import math", kPythonBuiltinsModule, 5, 1);
    TimeScript(state, kBuiltinScript, python, pythonFunction);
}

BENCHMARK(BM_ScriptBuiltins)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

QEL_BENCHMARK_MAIN()
