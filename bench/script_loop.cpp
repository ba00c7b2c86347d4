// The script engine's loop speed beside CPython running the same loop, in the
// same program run:
//   s = 0 / for i = 1 to 10000000 / s = s + i / end
// Counters: python_s (module-level loop), python_func_s (the loop inside a
// function, CPython's fast path) and the ratios python_s / script time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

// Seconds that python3 reports for its own loop; -1 when it cannot run.
double PythonSeconds(bool inFunction)
{
    const char* module = "import time\n"
                         "t = time.perf_counter()\n"
                         "s = 0\n"
                         "for i in range(1, 10000001):\n"
                         "    s = s + i\n"
                         "print(time.perf_counter() - t)\n";
    const char* function = "import time\n"
                           "def f():\n"
                           "    s = 0\n"
                           "    for i in range(1, 10000001):\n"
                           "        s = s + i\n"
                           "    return s\n"
                           "t = time.perf_counter()\n"
                           "f()\n"
                           "print(time.perf_counter() - t)\n";
    // Feed the program through a temporary file so the timing comes back on stdout.
    char path[] = "/tmp/qel_bench_loop_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1.0;
    std::FILE* file = fdopen(fd, "w");
    std::fputs(inFunction ? function : module, file);
    std::fclose(file);
    std::string command = std::string("python3 ") + path;
    std::FILE* out = popen(command.c_str(), "r");
    double seconds = -1.0;
    if (out) {
        if (std::fscanf(out, "%lf", &seconds) != 1)
            seconds = -1.0;
        pclose(out);
    }
    std::remove(path);
    return seconds;
}

void BM_ScriptLoop(benchmark::State& state)
{
    static const double python = PythonSeconds(false);
    static const double pythonFunction = PythonSeconds(true);
    CBenchHost host;
    double total = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CNParser parser(host);
        parser.SetScript(kScript);
        parser.SetRunning(1);
        benchmark::DoNotOptimize(parser.CompileAndRun());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    double script = runs ? total / runs : 0.0;
    state.counters["script_s"] = script;
    state.counters["python_s"] = python;
    state.counters["python_func_s"] = pythonFunction;
    if (script > 0.0) {
        state.counters["python_over_script"] = python / script;
        state.counters["python_func_over_script"] = pythonFunction / script;
    }
}

BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
