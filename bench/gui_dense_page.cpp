// A page of eight rate histograms of 3.2 million bins each, counts changing
// from bin to bin, painted into a 1600 x 1000 window image. Each pixel
// column of a plot holds thousands of bins; the page paints them as the
// column's highest and lowest point. The same page is painted as devices
// that keep every step are (the way it was painted on the screen before),
// and numpy's reduction of the same amount of data to each pixel column's
// minimum and maximum is the reference: a paint bound by the width costs
// about one pass over the data. Counters as BenchReference.h describes.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "bench/BenchReference.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "platform/Options.h"
#include "qtplatform/QtDrawingContext.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr double kDpi = 96.0;
constexpr double kFrequency = 40000.0;
constexpr int kGraphs = 8;
constexpr int kBins = 3200000;   // of 1 ms: 3200 s
constexpr int kTicksPerBin = 40; // at 40 kHz

struct Page {
    Page()
    {
        OffscreenGuiApp();
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = kFrequency;
        doc.m_EndTick = kBins * kTicksPerBin;
        // 0, 1 or 2 spikes a bin, drawn at random: dense, changing counts.
        auto* neuron = new CPar("neuron", kFrequency, 0);
        neuron->m_Timestamps.reserve(static_cast<size_t>(kBins) * 3 / 2);
        uint32_t s = 2024;
        for (int bin = 0; bin < kBins; ++bin) {
            s = s * 1664525u + 1013904223u;
            const int count = static_cast<int>((s >> 24) % 3);
            for (int k = 0; k < count; ++k)
                neuron->m_Timestamps.push_back(bin * kTicksPerBin + 5 + 15 * k);
        }
        doc.m_Neurons.push_back(neuron);
        view.var = neuron;
        view.graphs = kGraphs;
        block = std::make_unique<CBlock>(DRect(0.0, 0.0, kWidth / kDpi, kHeight / kDpi, kDpi), 0, kDpi);
        block->SetView(&view);
        block->SetFunction(0, &doc);
        block->SetDefaultAxisTitles();
        block->ResolveVariableParameters(&doc, 1, 1);
        SetParameterDouble(block->m_Params, ParamName::kBinSec, kTicksPerBin / kFrequency);
        block->Recalculate();
        block->m_NeedsRecalc = 0;
        Paint(true);
    }
    // One paint of the page into the window image; `pixels` false paints
    // every step, as devices that keep shapes are given them.
    double Paint(bool pixels)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        CQtDrawingContext dc(painter, kDpi, false);
        if (CGraph* graph = block->GetModelGraph())
            graph->m_ReducePixelColumns = pixels;
        return benchref::Seconds([&] { block->Draw(dc); });
    }
    // Bins in one page and the widest plot, in pixels.
    int64_t Bins() const
    {
        int64_t n = 0;
        for (const CPar* result : block->m_Results)
            if (result && !result->m_SubValues.empty() && result->m_SubValues[0])
                n += static_cast<int64_t>(result->m_SubValues[0]->m_Values.size());
        return n;
    }
    int PlotWidth() const
    {
        int width = 1;
        for (const CGraphRecord& record : block->GetGraphRecords())
            width = std::max(width, record.plotRect[0].right - record.plotRect[0].left);
        return width;
    }

    CQelDoc doc;
    OneVarBlockView view; // the one neuron, in each of the eight graphs
    std::unique_ptr<CBlock> block;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
};

Page& ThePage()
{
    static Page page;
    return page;
}

// numpy: the same number of float64 bins, each plot's bins cut into its
// pixel columns and reduced to their minimum and maximum.
double NumpyColumnExtremes(int64_t bins, int width)
{
    const int64_t perPlot = bins / kGraphs;
    const int64_t perColumn = std::max<int64_t>(1, perPlot / width);
    const std::string setup = "import numpy as np\n"
                              "rng = np.random.default_rng(2024)\n"
                              "v = rng.integers(0, 3, size=(" +
                              std::to_string(kGraphs) + ", " + std::to_string(width) + ", " +
                              std::to_string(perColumn) + ")).astype(np.float64) * 1000.0\n";
    return benchref::PythonMedianSeconds(setup, "lo = v.min(axis=2); hi = v.max(axis=2)");
}

void BM_DensePage(benchmark::State& state)
{
    Page& page = ThePage();
    const bool pixels = state.range(0) != 0;
    benchref::CMedianTime ours;
    for (auto _ : state)
        ours.Add(page.Paint(pixels));
    static const double numpy = NumpyColumnExtremes(page.Bins(), page.PlotWidth());
    benchref::Report(state, "numpy", ours.Get(), numpy);
    state.counters["bins"] = static_cast<double>(page.Bins());
    state.counters["plot_px"] = page.PlotWidth();
}
// 1: as a window paints it now; 0: every step, as before (and as SVG, PDF
// and print are given it).
BENCHMARK(BM_DensePage)->Arg(1)->Arg(0)->ArgName("pixels")->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

QEL_BENCHMARK_MAIN()
