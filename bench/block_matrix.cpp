// Layout and drawing of an analysis block of 400 rate histograms beside
// drawing the same 400 bound graphs at fixed rectangles, both on a context
// that draws nothing. The block's extra work is the matrix layout: label
// bands, the column choice and one fitting of the model graph per result.
// Counters as BenchReference.h describes, the bound graphs as the reference
// (goal: graphs_over_ours at least 0.5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "platform/Options.h"
#include "platform/RecordingDrawingContext.h"

namespace {

// Times two ways of putting the same histograms on a null drawing context: one Draw of the whole
// block, or its model graph bound to each result in turn at rectangles worked out beforehand. Both
// benchmarks share one scene, built at first use, which computes the results, draws the block once
// and derives the fixed rectangles from what that draw left behind. The order matters, because
// cell size, row count and last plot rectangle are read straight after it.
constexpr int kGraphs = 400;
constexpr int kColumns = 20;
constexpr double kCellWidth = 2.0;
constexpr double kCellHeight = 1.5;

class BenchView : public IBlockView {
public:
    int GetVarCount() const override { return static_cast<int>(vars.size()); }
    CPar* GetVarAt(int i) const override { return i >= 0 && i < GetVarCount() ? vars[static_cast<size_t>(i)] : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    // Keeps the reported size in device units; Scene divides it by 96 dots per inch to space the
    // fixed cells.
    void SetDrawingSize(int width, int height) override
    {
        cellWidth = width;
        cellHeight = height;
    }
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    bool DrawsAllCells() const override { return true; }
    std::vector<CPar*> vars;
    int cellWidth = 0;
    int cellHeight = 0;
};

struct Scene {
    Scene()
    {
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = 20000.0;
        doc.m_EndTick = 20000 * 100;
        for (int v = 0; v < kGraphs; ++v) {
            auto* var = new CPar(("Neuron" + std::to_string(v)).c_str(), doc.m_TimestampFrequency, 0);
            // Regular trains that thin out with v over 2,000,000 ticks (100 s): neuron 0 steps by
            // 2000 ticks and gets 1000 spikes, neuron 399 steps by 4793 and gets 418.
            for (int t = 100 + v; t < doc.m_EndTick; t += 2000 + 7 * v)
                var->m_Timestamps.push_back(t);
            doc.m_Neurons.push_back(var);
        }
        doc.UpdateVariableLists(SELECT_NEURONS);
        view.vars = doc.m_Neurons;
        const double width = kColumns * kCellWidth;
        const double height = (kGraphs / kColumns) * kCellHeight;
        block = std::make_unique<CBlock>(DRect(0.5, 0.5, 0.5 + width, 0.5 + height), 0);
        block->SetView(&view);
        block->SetFunction(0, &doc);
        block->SetDefaultAxisTitles();
        block->ResolveVariableParameters(&doc, 1, 1);
        block->m_NumColumns = kColumns;
        block->Recalculate();
        block->m_NeedsRecalc = 0;
        // At 96 dots per inch the block ends at 40.5 by 30.5 inches, or 3888 by 2928 units, inside
        // the 5000-unit rectangle.
        CNullDrawingContext dc(96.0, false, CRect{0, 0, 5000, 5000});
        block->Draw(dc);
        // The same plot rectangles the block drew: its last one (column
        // kColumns - 1, last row) moved cell by cell.
        const DRect last = block->GetModelGraph()->m_Rect;
        const double cellWidth = view.cellWidth / 96.0;
        const double cellHeight = view.cellHeight / 96.0;
        const int rows = block->m_Rows;
        for (int i = 0; i < kGraphs; ++i) {
            // Cells run down each column first. With 20 rows, i = 21 is column 1, row 1, so it
            // moves 18 cells left and 18 up; i = 399 does not move.
            const double dx = (i / rows - (kColumns - 1)) * cellWidth;
            const double dy = (i % rows - (rows - 1)) * cellHeight;
            cells.emplace_back(last.left + dx, last.top + dy, last.right + dx, last.bottom + dy, 96.0);
        }
    }
    CQelDoc doc;
    BenchView view;
    // Declared after doc and view, which it is given pointers to, so it is destroyed before them.
    std::unique_ptr<CBlock> block;
    std::vector<DRect> cells;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

double DrawBlock(Scene& s, CNullDrawingContext& dc)
{
    const auto t0 = std::chrono::steady_clock::now();
    s.block->Draw(dc);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Borrows the block's own model graph and rebinds it for each cell, with the block's common Y
// limits. It ends on result 399 at the rectangle taken from the block's first draw. Needs at least
// kGraphs entries in m_Results.
double DrawGraphs(Scene& s, CNullDrawingContext& dc)
{
    CGraph* graph = s.block->GetModelGraph();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kGraphs; ++i) {
        graph->SetResult(0, &s.block->m_Params, s.block->m_Results[static_cast<size_t>(i)], s.block->m_CommonYMin,
                         s.block->m_CommonYMax, i);
        graph->SetRect(s.cells[static_cast<size_t>(i)]);
        graph->SetDrawSource(0);
        graph->Draw(dc);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BlockMatrix(benchmark::State& state)
{
    Scene& s = TheScene();
    CNullDrawingContext dc(96.0, false, CRect{0, 0, 5000, 5000});
    benchref::CMedianTime rounds;
    for (auto _ : state)
        rounds.Add(DrawBlock(s, dc));
    benchref::CMedianTime reference;
    // Run after the state loop, so these five rounds stay out of the benchmark's own time.
    for (int k = 0; k < 5; ++k)
        reference.Add(DrawGraphs(s, dc));
    benchref::Report(state, "graphs", rounds.Get(), reference.Get());
}
BENCHMARK(BM_BlockMatrix)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BoundGraphsAtFixedCells(benchmark::State& state)
{
    Scene& s = TheScene();
    CNullDrawingContext dc(96.0, false, CRect{0, 0, 5000, 5000});
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawGraphs(s, dc));
}
BENCHMARK(BM_BoundGraphsAtFixedCells)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

QEL_BENCHMARK_MAIN()
