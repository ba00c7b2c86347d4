// A template applied to a graph window and the page drawn, as the window
// applies one: read, put in place of the page before, computed and drawn
// into a 1600 x 1000 window image. tests/data/block/nested_graph_rounded.qtp
// (a stream the fuzzer found: a graph nested in the model graph, rounded
// sizes, and its one graph in a matrix fixed at 1,717,986,918 columns)
// beside the rate histogram's own template over the same recording, in
// turns in the same run, on one thread and each apply on a new thread (where
// nothing measured before is at hand). Counters as BenchReference.h describes, the
// ordinary template's apply the reference ("ordinary"):
// ordinary_over_ours near 1 when the long matrix costs what an ordinary page
// does.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "bench/BenchReference.h"
#include "block/Block.h"
#include "block/BlockWindow.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "qtplatform/QtDrawingContext.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr double kDpi = 96.0;

// A graph window over one neuron, drawn into an image of the window's size.
class Window : public IBlockWindow {
public:
    Window(CQelDoc* doc, CPar* var) : m_Doc(doc), m_Var(var)
    {
        m_Block = std::make_unique<CBlock>(DRect(0.25, 0.25, 10.75, 8.25, kDpi), 0, kDpi);
        m_Block->m_pDoc = doc;
        m_Block->SetView(this);
    }
    ~Window() override { m_Block->SetView(nullptr); }
    int GetVarCount() const override { return 1; }
    CPar* GetVarAt(int i) const override { return i == 0 ? m_Var : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock& block) override { ApplyBlockInWindow(*this, block); }
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    CBlock& WindowBlock() override { return *m_Block; }
    CQelDoc& WindowDocument() override { return *m_Doc; }
    double WindowScale() const override { return kDpi; }
    void ReleaseBlockElements() override {}
    void CopyIntoBlock(CBlock& source) override { CopyBlockInto(*this, source, m_Stream); }

    // The template applied and the page drawn; false when it did not apply.
    bool Apply(const std::string& path)
    {
        if (LoadTemplateInWindow(*this, path, false) != 1)
            return false;
        m_Image.fill(Qt::white);
        QPainter painter(&m_Image);
        CQtDrawingContext dc(painter, kDpi, false);
        m_Block->Draw(dc);
        return true;
    }

    CQelDoc* m_Doc;
    CPar* m_Var;
    std::unique_ptr<CBlock> m_Block;
    std::vector<unsigned char> m_Stream;
    QImage m_Image{kWidth, kHeight, QImage::Format_RGB32};
};

struct Setup {
    Setup()
    {
        OffscreenGuiApp();
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = 1000.0;
        doc.m_EndTick = 100000;
        // 100 s of a neuron firing every 37 ms.
        auto* neuron = new CPar("neuron", 1000.0, 0);
        for (int32_t t = 0; t < 100000; t += 37)
            neuron->m_Timestamps.push_back(t);
        doc.m_Neurons.push_back(neuron);
        window = std::make_unique<Window>(&doc, neuron);
        // The rate histogram's own template, written by the program.
        folder = std::filesystem::temp_directory_path() / ("qel-bench-template-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ordinary = (folder / "Rate.qtp").string();
        CBlock block(DRect(0.25, 0.25, 10.75, 8.25, kDpi), 0, kDpi);
        block.SetView(window.get());
        block.SetFunction(0, &doc);
        block.SetDefaultAxisTitles();
        block.ResolveVariableParameters(&doc, 1, 1);
        if (!block.SaveTemplate(ordinary.c_str(), 0, 1))
            std::fprintf(stderr, "the ordinary template was not written\n");
        block.SetView(nullptr);
    }
    ~Setup() { std::filesystem::remove_all(folder); }

    CQelDoc doc;
    std::unique_ptr<Window> window;
    std::filesystem::path folder;
    std::string ordinary;
    const std::string nested = std::string(QEL_BENCH_DIR) + "/../tests/data/block/nested_graph_rounded.qtp";
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_TemplateApply(benchmark::State& state)
{
    Setup& s = TheSetup();
    const bool fresh = state.range(0) != 0;
    bool applied = true;
    int columns = 0;
    // On a thread of its own an apply finds none of what the axes measured
    // on the thread before (as the first apply of a template).
    auto run = [fresh](auto&& apply) {
        if (fresh)
            std::thread(apply).join();
        else
            apply();
    };
    benchref::RunBeside(
        state, "ordinary",
        [&] {
            run([&] {
                applied = s.window->Apply(s.nested) && applied;
                columns = s.window->m_Block->m_Columns;
            });
        },
        [&] { run([&] { applied = s.window->Apply(s.ordinary) && applied; }); });
    if (!applied)
        state.SkipWithError("a template did not apply");
    // The columns the nested template's page was laid out in.
    state.counters["columns"] = columns;
}
// 0: the applies in turns on one thread; 1: each on a thread of its own.
BENCHMARK(BM_TemplateApply)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("fresh_thread")
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace

QEL_BENCHMARK_MAIN()
