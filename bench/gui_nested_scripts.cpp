// A script that runs another in a loop, started as the script editor starts
// one, in the program's own application over a document of 1,000 or 20,000
// neurons with its data window and a Perievent Histograms window in front:
//   for i = 1 to <calls> / RunScript("<called>") / end
// where the called script writes a neuron in place (AddTimestamp) or writes
// nothing (x = 1). CPU time of the process (all threads) until the run and
// the events after it are done, median of the rounds:
//   call_cpu_ms  per call of RunScript;
//   run_cpu_ms   the whole run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "bench/BenchApp.h"
#include "bench/BenchReference.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Options.h"
#include "qtplatform/MessageBox.h"
#include "views/graph/QelView.h"

namespace {

std::string g_Folder;

// The program with the document open, its data window and the page's window
// in front, and the two called scripts in its scripts folder.
struct Program {
    explicit Program(int count)
    {
        app = StartBenchProgram();
        ready = app != nullptr;
        if (!ready)
            return;
        const std::string path = g_Folder + "/neurons" + std::to_string(count) + ".qel";
        ready = SaveNeuronsDocument(path, count);
        const std::filesystem::path scripts = GetCoreOptions().m_ScriptDir;
        std::filesystem::create_directories(scripts);
        std::ofstream(scripts / "small_add.qsc") << "doc = GetActiveDocument()\nAddTimestamp(doc.sig002, 9.5)\n";
        std::ofstream(scripts / "small.qsc") << "x = 1\n";
        CMainFrame* frame = app->MainFrame();
        frame->resize(1600, 1000);
        frame->show();
        ready = ready && app->OpenDocumentFile(path);
        CQelDoc* doc = ready ? app->GetActiveDoc() : nullptr;
        if (!doc) {
            ready = false;
            return;
        }
        for (CPar* neuron : doc->m_Neurons)
            neuron->m_Selected = neuron->m_Name == "sig001" ? 1 : 0;
        doc->UpdateVariableLists(SELECT_FROM_FLAGS);
        app->SelectAnalysis(doc, static_cast<int>(AnalysisType::PerieventHistogram));
        SettleBenchEvents();
        ready = dynamic_cast<CQelView*>(app->GetActiveView()) != nullptr &&
                app->MainFrame()->MdiArea()->subWindowList().size() == 2;
    }
    ~Program()
    {
        if (app)
            app->ExitInstance();
        app.reset();
        SetMessageBoxHook({});
        CAnalysisSheetDlg::SetRunHook({});
    }
    // The loop run as the editor runs a script: CPU seconds until the events
    // after it are handled.
    double Run(const std::string& text)
    {
        const double cpu = benchref::CpuSeconds();
        app->RunScriptText(text);
        SettleBenchEvents();
        return benchref::CpuSeconds() - cpu;
    }

    std::unique_ptr<CQelApp> app;
    bool ready = false;
};

// Arguments: neurons, calls, whether the called script writes.
void BM_NestedRunScript(benchmark::State& state)
{
    const int calls = static_cast<int>(state.range(1));
    std::unique_ptr<Program> program = std::make_unique<Program>(static_cast<int>(state.range(0)));
    if (!program->ready) {
        state.SkipWithError("the program did not open the document and its page");
        return;
    }
    const std::string loop = FormatString("for i = 1 to %d\n   RunScript(\"%s\")\nend\n", calls,
                                          state.range(2) ? "small_add" : "small");
    CPar* written = program->app->GetActiveDoc()->FindVariable("sig002");
    std::vector<double> runs;
    for (auto _ : state) {
        const size_t before = written->m_Timestamps.size();
        const double seconds = program->Run(loop);
        // The first round's first call adds 9.5 s to sig002; what the run's
        // end does with the same time added again varies.
        if (runs.empty() && (written->m_Timestamps.size() > before) != (state.range(2) != 0)) {
            state.SkipWithError("the called script did not run");
            return;
        }
        runs.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["run_cpu_ms"] = benchref::Median(runs) * 1e3;
    state.counters["call_cpu_ms"] = benchref::Median(runs) * 1e3 / calls;
    program.reset();
}
BENCHMARK(BM_NestedRunScript)
    ->ArgNames({"neurons", "calls", "write"})
    ->ArgsProduct({{1000, 20000}, {20, 1000}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// The program's own application, over private folders.
int main(int argc, char** argv) { return RunQelAppBenchmarks(argc, argv, "bench_gui_nested_scripts", g_Folder); }
