// Undo snapshots of an analysis block of 16 rate histograms (1,000 bins each).
//
// SnapshotAndUndo: one snapshot (the block written to a file) and one Undo
// (the current state written for Redo, the snapshot read back) beside numpy
// saving the same result values to a file and loading them again
// (Counters as BenchReference.h describes).
//
// MemoryAfterSteps: the process's memory after 10 and after 1,000 edits that
// each took a snapshot, all undone and redone again. Snapshots live on disk,
// so the growth is the two lists of file names (goal: under 1 MB).
// Counters: rss_kb_10, rss_kb_1000, peak_kb_10, peak_kb_1000 and growth_kb
// (peak after 1,000 over peak after 10).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"

namespace {

constexpr int kNeurons = 16;

class UndoView : public IBlockView {
public:
    int GetVarCount() const override { return static_cast<int>(vars.size()); }
    CPar* GetVarAt(int i) const override { return i >= 0 && i < GetVarCount() ? vars[static_cast<size_t>(i)] : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    void SetVariables(const std::vector<CPar*>& v) override { vars = v; }
    std::vector<CPar*> vars;
};

struct Scene {
    Scene()
    {
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        char pattern[] = "/tmp/qel-bench-undo-XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        CBlock::SetSnapshotFolder(folder, 1);
        doc.m_TimestampFrequency = 20000.0;
        doc.m_EndTick = 20000 * 100;
        for (int v = 0; v < kNeurons; ++v) {
            auto* var = new CPar(("Neuron" + std::to_string(v)).c_str(), doc.m_TimestampFrequency, 0);
            for (int t = 100 + v; t < doc.m_EndTick; t += 300 + 7 * v)
                var->m_Timestamps.push_back(t);
            doc.m_Neurons.push_back(var);
        }
        doc.UpdateVariableLists(SELECT_NEURONS);
        view.vars = doc.m_Neurons;
    }
    ~Scene()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::unique_ptr<CBlock> MakeBlock()
    {
        auto block = std::make_unique<CBlock>(DRect(0.5, 0.5, 8.0, 10.0), 0);
        block->SetView(&view);
        block->SetFunction(0, &doc);
        block->SetDefaultAxisTitles();
        block->ResolveVariableParameters(&doc, 1, 1);
        SetParameterDouble(block->m_Params, ParamName::kBinSec, 0.1);
        block->Recalculate();
        block->m_SnapshotsEnabled = 1;
        return block;
    }

    std::string folder;
    CQelDoc doc;
    UndoView view;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

long CurrentRssKb()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Edits, undoes them all and redoes them all.
void RunHistory(CBlock& block, int steps)
{
    for (int i = 0; i < steps; ++i) {
        block.SaveUndoSnapshot(0);
        SetParameterDouble(block.m_Params, ParamName::kBinSec, 0.1 + 0.001 * (i % 7));
    }
    while (block.CanUndo())
        block.Undo();
    while (block.CanRedo())
        block.Redo();
}

// Runs first, before the timing benchmark raises the peak.
void MemoryAfterSteps(benchmark::State& state)
{
    Scene& scene = GetScene();
    long rss10 = 0, rss1000 = 0, peak10 = 0, peak1000 = 0;
    for (auto _ : state) {
        {
            auto block = scene.MakeBlock();
            RunHistory(*block, 10);
            rss10 = CurrentRssKb();
            peak10 = PeakRssKb();
        }
        auto block = scene.MakeBlock();
        RunHistory(*block, 1000);
        rss1000 = CurrentRssKb();
        peak1000 = PeakRssKb();
    }
    state.counters["rss_kb_10"] = static_cast<double>(rss10);
    state.counters["rss_kb_1000"] = static_cast<double>(rss1000);
    state.counters["peak_kb_10"] = static_cast<double>(peak10);
    state.counters["peak_kb_1000"] = static_cast<double>(peak1000);
    state.counters["growth_kb"] = static_cast<double>(peak1000 - peak10);
}

void SnapshotAndUndo(benchmark::State& state)
{
    Scene& scene = GetScene();
    auto block = scene.MakeBlock();
    // The reference writes and reads the same result values.
    std::vector<double> values;
    for (const CPar* result : block->m_Results)
        if (!result->m_SubValues.empty())
            values.insert(values.end(), result->m_SubValues.front()->m_Values.begin(),
                          result->m_SubValues.front()->m_Values.end());
    const std::string setup = "import numpy as np, os\n"
                              "a = np.random.rand(" + std::to_string(values.size()) + ")\n"
                              "path = '" + scene.folder + "/reference.npy'\n";
    const double reference =
        benchref::PythonMedianSeconds(setup, "np.save(path, a)\nb = np.load(path)\nos.remove(path)\n", 20, 3);

    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] {
            block->SaveUndoSnapshot(0);
            block->Undo();
        });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
        block->DeleteUndoFiles();
    }
    benchref::Report(state, "numpy", rounds.Get(), reference);
}

} // namespace

BENCHMARK(MemoryAfterSteps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SnapshotAndUndo)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
QEL_BENCHMARK_MAIN()
