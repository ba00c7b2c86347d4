// The program started over a document of 20,000 neurons (and 1,000 and
// 5,000) with its data window and a Perievent Histograms window of one
// neuron: Ctrl+Tab between the two, as the main window does it (the next
// window activated), and the events that follow handled until none is
// left. CPU time of the process (all threads), median of the rounds:
//   page_cpu_ms  the page's window brought to the front (the Parameters
//                pane loads the page, the window paints);
//   data_cpu_ms  the data window brought to the front.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "bench/BenchApp.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "qtplatform/MessageBox.h"
#include "views/graph/QelView.h"

namespace {

std::string g_Folder;

// The program with the document open and the two windows.
struct Program {
    explicit Program(int count)
    {
        app = StartBenchProgram();
        ready = app != nullptr;
        if (!ready)
            return;
        const std::string path = g_Folder + "/neurons" + std::to_string(count) + ".qel";
        ready = SaveNeuronsDocument(path, count);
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
        ready = dynamic_cast<CQelView*>(app->GetActiveView()) != nullptr && Area()->subWindowList().size() == 2;
    }
    ~Program()
    {
        if (app)
            app->ExitInstance();
        app.reset();
        SetMessageBoxHook({});
        CAnalysisSheetDlg::SetRunHook({});
    }
    QMdiArea* Area() const { return app->MainFrame()->MdiArea(); }
    bool PageInFront() const { return dynamic_cast<CQelView*>(app->GetActiveView()) != nullptr; }
    // Ctrl+Tab: CPU seconds until the events are handled.
    double Next()
    {
        const double cpu = benchref::CpuSeconds();
        Area()->activateNextSubWindow();
        SettleBenchEvents();
        return benchref::CpuSeconds() - cpu;
    }

    std::unique_ptr<CQelApp> app;
    bool ready = false;
};

void BM_PageToFront(benchmark::State& state)
{
    std::unique_ptr<Program> program = std::make_unique<Program>(static_cast<int>(state.range(0)));
    if (!program->ready) {
        state.SkipWithError("the program did not open the document and its page");
        return;
    }
    std::vector<double> page, data;
    for (auto _ : state) {
        if (program->PageInFront())
            data.push_back(program->Next());
        const double seconds = program->Next();
        if (!program->PageInFront()) {
            state.SkipWithError("Ctrl+Tab did not bring the page's window to the front");
            return;
        }
        page.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["page_cpu_ms"] = benchref::Median(page) * 1e3;
    state.counters["data_cpu_ms"] = benchref::Median(data) * 1e3;
    program.reset();
}
BENCHMARK(BM_PageToFront)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// The program's own application, over private folders.
int main(int argc, char** argv) { return RunQelAppBenchmarks(argc, argv, "bench_gui_page_to_front", g_Folder); }
