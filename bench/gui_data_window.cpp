// Opening a recording into its data window, as File > Open does: a .qel
// file of one neuron with 10^7 timestamps (and 10^8 when
// QEL_BENCH_LARGE_RECORDINGS is set; the file is then 400 MB).
//  - ours: CQelDoc::OnOpenDocument, then the data window with its seven
//    sheets (models, tables, initial updates) shown offscreen on the
//    Timestamps tab and painted once;
//  - open: the document open alone (goal: open_over_ours at least 0.67,
//    the window costing at most half the open);
//  - numpy: numpy.fromfile of the same file (a plain read of its bytes).
// Each side's median of the rounds is reported (ms, open_ms, numpy_ms and
// their ratios as BenchReference.h describes), with the peak of the resident
// memory that ours added (peak_MB, max over the rounds), the file's size
// (file_MB) and the budget the peak must keep to: 1.15 x the file + 150 MB
// (budget_MB). The file is written at the start into a temporary folder and
// removed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchUtil.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "views/data/DataChildFrame.h"
#include "views/data/SheetView.h"
#include "widgets/sheets/SheetModel.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 5;

// The application lives until main tears it down, before the exit handlers.
std::unique_ptr<QApplication>& AppHolder()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_gui_data_window";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication>& app = AppHolder();
    if (!app) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}

fs::path Folder()
{
    static const fs::path dir = fs::temp_directory_path() / ("qel-bench-data-window-" + std::to_string(::getpid()));
    return dir;
}

// A .qel file of one neuron with `count` timestamps, written by the program.
fs::path Recording(int64_t count)
{
    const fs::path path = Folder() / ("neuron" + std::to_string(count) + ".qel");
    if (fs::exists(path))
        return path;
    fs::create_directories(Folder());
    CQelDoc doc;
    doc.m_TimestampFrequency = 40000.0;
    auto* neuron = new CPar("sig001a", 40000.0, 0);
    neuron->m_Timestamps.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        neuron->m_Timestamps[static_cast<size_t>(i)] = static_cast<int32_t>(2 * i + 1);
    doc.m_Neurons.push_back(neuron);
    doc.m_EndTick = static_cast<int32_t>(2 * count + 2);
    doc.UpdateVariableLists(SELECT_NEURONS);
    if (doc.SaveToPath(path.string()) != 1)
        throw std::runtime_error("cannot write the benchmark recording");
    return path;
}

// The document open and its data window, shown and painted; the window's
// last sheet takes the document with it when the frame goes.
void OpenIntoDataWindow(const fs::path& path)
{
    auto* doc = new CQelDoc;
    if (!doc->OnOpenDocument(path.string(), ReaderKind::None, ImportOptions())) {
        delete doc;
        throw std::runtime_error("the benchmark recording did not open");
    }
    auto frame = std::make_unique<CDataChildFrame>(doc, nullptr);
    frame->resize(1000, 700);
    frame->InitialUpdate();
    frame->show();
    frame->TabWindow()->setCurrentIndex(1);
    QApplication::processEvents();
    CSheetView* sheet = frame->Sheet(1);
    if (!sheet || sheet->Model()->GridRows() < 2)
        throw std::runtime_error("the Timestamps sheet is empty");
    sheet->Table()->viewport()->repaint();
    frame.reset();
}

void OpenAlone(const fs::path& path)
{
    auto doc = std::make_unique<CQelDoc>();
    if (!doc->OnOpenDocument(path.string(), ReaderKind::None, ImportOptions()))
        throw std::runtime_error("the benchmark recording did not open");
    benchmark::DoNotOptimize(doc->m_Neurons.size());
}

void BM_OpenDataWindow(benchmark::State& state)
{
    App();
    const fs::path path = Recording(state.range(0));
    const double fileBytes = static_cast<double>(fs::file_size(path));
    std::vector<double> ours, alone, numpy;
    double peak = 0.0;
    OpenAlone(path); // untimed: the file into the page cache
    int round = 0;
    for (auto _ : state) {
        // The sides take turns going first.
        if (round % 2 == 1)
            alone.push_back(benchref::Seconds([&] { OpenAlone(path); }));
        const double before = static_cast<double>(bench::CurrentRss());
        bench::ResetPeakRss();
        const double seconds = benchref::Seconds([&] { OpenIntoDataWindow(path); });
        peak = std::max(peak, static_cast<double>(bench::PeakRss()) - before);
        if (round++ % 2 == 0)
            alone.push_back(benchref::Seconds([&] { OpenAlone(path); }));
        ours.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    // numpy's read of the file, one warm run a round.
    const std::string setup = "import numpy as np\npath = " + std::string("'") + path.string() + "'\n";
    for (int r = 0; r < kRounds; ++r)
        numpy.push_back(benchref::PythonBestSeconds(setup, "a = np.fromfile(path, dtype=np.uint8)", 1, 1));
    const double oursSeconds = benchref::Median(ours);
    benchref::Report(state, "open", oursSeconds, benchref::Median(alone));
    const double py = benchref::Median(numpy);
    state.counters["numpy_ms"] = py * 1e3;
    state.counters["numpy_over_ours"] = oursSeconds > 0.0 ? py / oursSeconds : 0.0;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["budget_MB"] = (1.15 * fileBytes + 150e6) / 1e6;
}

void Arguments(benchmark::internal::Benchmark* b)
{
    b->Arg(10'000'000);
    if (std::getenv("QEL_BENCH_LARGE_RECORDINGS"))
        b->Arg(100'000'000);
}
BENCHMARK(BM_OpenDataWindow)
    ->Apply(Arguments)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const bool ran = RunQelBenchmarks(argc, argv);
    AppHolder().reset();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return ran ? 0 : 1;
}
