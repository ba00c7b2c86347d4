// The Parameters pane over a Perievent Histograms page of a document of
// 1,000, 5,000 and 20,000 neurons, as each look at the page's window asks
// of it (CPU time, one thread):
//  - BM_PaneLoad: the load of the page's parameters (the Reference list
//    has a line per timestamp variable, each bound to its variable);
//  - BM_PaneReRead: the read of the page again while the pane shows it
//    (what a computation that moved a value, or a rename, asks);
//  - BM_VariablesNotice: the document's notice that compares its
//    variables with those it last told of, nothing changed.
// The cost should grow in step with the variables.

#include <benchmark/benchmark.h>

#include "analyses/AnalysisTypes.h"
#include "bench/BenchMain.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/ControlGridModel.h"
#include "platform/Format.h"
#include "platform/Options.h"

#include <memory>
#include <vector>

namespace {

class PaneHost : public IControlGridHost {
public:
    int IsValidView(IGridView* view) override { return view ? 1 : 0; }
    const std::vector<std::uint32_t>& ColorTable() override { return GetCoreOptions().m_ColorTable; }
    int UseDefAxisLabels() override { return 1; }
    void SetGridDialogOpen(int) override {}
    int RunListDialog(GridListDialog, CPar&, IDocData*, IGridView*) override { return 0; }
};

class PageView : public IBlockView {
public:
    int GetVarCount() const override { return var ? 1 : 0; }
    CPar* GetVarAt(int i) const override { return i == 0 ? var : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    CPar* var = nullptr;
};

class GridView : public IGridView {
public:
    explicit GridView(IDocData* doc) : m_Doc(doc) {}
    IDocData* GetGridDocument() override { return m_Doc; }
    bool IsGraphView() const override { return true; }
    void InvalidateView() override {}
    void ShowNumericalResults() override {}
    void CutSelectedElement() override {}

private:
    IDocData* m_Doc;
};

// A document of `count` neurons, a few spikes each, and a perievent
// histogram page of the first.
struct Page {
    explicit Page(int count) : gridView(&doc)
    {
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = 1000.0;
        doc.m_EndTick = 100000;
        for (int n = 0; n < count; ++n) {
            auto* neuron = new CPar(FormatString("sig%05d", n + 1).c_str(), 1000.0, 0);
            for (int32_t t = 7 + n % 50; t < 100000; t += 9000 + n % 1000)
                neuron->m_Timestamps.push_back(t);
            doc.m_Neurons.push_back(neuron);
        }
        doc.UpdateVariableLists(SELECT_NEURONS);
        view.var = doc.m_Neurons.front();
        const int type = static_cast<int>(AnalysisType::PerieventHistogram);
        block = std::make_unique<CBlock>(DRect(0.0, 0.0, 8.0, 6.0, 96.0), type, 96.0);
        block->SetView(&view);
        block->SetFunction(type, &doc);
        block->SetDefaultAxisTitles();
        block->ResolveVariableParameters(&doc, 1, 1);
    }
    CQelDoc doc;
    PageView view;
    GridView gridView;
    std::unique_ptr<CBlock> block;
    PaneHost host;
};

void BM_PaneLoad(benchmark::State& state)
{
    Page page(static_cast<int>(state.range(0)));
    CControlGridModel grid(page.host);
    for (auto _ : state) {
        grid.LoadParameters(page.block.get(), &page.gridView, 1);
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.counters["rows"] = grid.RowCount();
}

void BM_PaneReRead(benchmark::State& state)
{
    Page page(static_cast<int>(state.range(0)));
    CControlGridModel grid(page.host);
    grid.LoadParameters(page.block.get(), &page.gridView, 1);
    std::vector<int> changed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.RefreshChangedValues(0, changed));
    }
}

void BM_VariablesNotice(benchmark::State& state)
{
    Page page(static_cast<int>(state.range(0)));
    page.doc.UpdateAllViews(nullptr, 0);
    for (auto _ : state)
        page.doc.UpdateAllViews(nullptr, 0);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int count : {1000, 5000, 20000})
        b->Arg(count);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PaneLoad)->Apply(Sizes);
BENCHMARK(BM_PaneReRead)->Apply(Sizes);
BENCHMARK(BM_VariablesNotice)->Apply(Sizes);

} // namespace

QEL_BENCHMARK_MAIN()
