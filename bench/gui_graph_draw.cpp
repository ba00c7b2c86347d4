// Drawing long data into a 1600 x 1000 image through the graph, beside Qt
// drawing the same points directly: a continuous trace of 10^6 samples
// (drawPolyline of every sample) and a raster of 10^5 spikes (drawLines of
// every tick). The graph reduces the trace to each pixel column's minimum
// and maximum and draws the ticks in one batch. Counters as
// BenchReference.h describes, Qt's direct drawing as the reference (goal:
// qt_over_ours at least 0.67, within 1.5 times Qt's time).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPointF>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchReference.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "platform/Options.h"
#include "platform/gui/QtDrawingContext.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr double kDpi = 96.0;
constexpr double kFrequency = 10000.0; // ticks per second
constexpr int kSamples = 1000000;
constexpr int kSpikes = 100000;

class BenchView : public IBlockView {
public:
    int GetVarCount() const override { return var ? 1 : 0; }
    CPar* GetVarAt(int i) const override { return i == 0 ? var : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    bool DrawsAllCells() const override { return true; }
    CPar* var = nullptr;
};

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_gui_graph_draw";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

// One raster window over one variable, laid out and bound by a first drawing.
struct Scene {
    explicit Scene(bool trace)
    {
        App();
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = kFrequency;
        doc.m_EndTick = kSamples; // 100 s
        if (trace) {
            auto* signal = new CPar("trace", PAR_CONTINUOUS);
            signal->m_Value = kFrequency;
            signal->m_Y = kFrequency; // one sample per tick
            signal->m_Timestamps = {0};
            signal->m_Ends = {0, kSamples};
            signal->m_Samples.resize(kSamples);
            unsigned noise = 12345;
            for (int i = 0; i < kSamples; ++i) {
                noise = noise * 1103515245u + 12345u;
                const double wave = 8000.0 * std::sin(i * 0.0007) + static_cast<double>((noise >> 16) % 4000) - 2000.0;
                signal->m_Samples[static_cast<size_t>(i)] = static_cast<int16_t>(wave);
            }
            doc.m_Continuous.push_back(signal);
            view.var = signal;
        } else {
            auto* neuron = new CPar("neuron", kFrequency, 0);
            for (int i = 0; i < kSpikes; ++i)
                neuron->m_Timestamps.push_back(i * (kSamples / kSpikes) + (i * 7) % 5);
            doc.m_Neurons.push_back(neuron);
            view.var = neuron;
        }
        block = std::make_unique<CBlock>(DRect(0.0, 0.0, kWidth / kDpi, kHeight / kDpi, kDpi), 5, kDpi);
        block->SetView(&view);
        block->SetFunction(5, &doc);
        block->SetDefaultAxisTitles();
        block->ResolveVariableParameters(&doc, 1, 1);
        block->Recalculate();
        block->m_NeedsRecalc = 0;
        {
            QPainter painter(&image);
            CQtDrawingContext dc(painter, kDpi, false);
            block->Draw(dc);
        }
        graph = block->GetModelGraph();
        const CGraphRecord& record = block->GetGraphRecords().at(0);
        plot = record.plotRect[0];
        data = record.dataRect[0];
        // The same points in pixels, for Qt to draw as they are.
        const double xs = (plot.right - plot.left) / (data.right - data.left);
        const double ys = (plot.bottom - plot.top) / (data.top - data.bottom);
        if (trace) {
            const CPar& s = *view.var;
            points.reserve(kSamples);
            for (int i = 0; i < kSamples; ++i)
                points.emplace_back(plot.left + (i / kFrequency - data.left) * xs,
                                    plot.bottom - (s.GetContValue(0, i) - data.bottom) * ys);
        } else {
            const int top = plot.top + (plot.bottom - plot.top) / 5;
            const int bottom = plot.bottom - (plot.bottom - plot.top) / 5;
            for (int32_t t : view.var->m_Timestamps) {
                const int x = plot.left + static_cast<int>((t / kFrequency - data.left) * xs);
                lines.emplace_back(x, top, x, bottom);
            }
        }
    }
    double DrawOurs()
    {
        QPainter painter(&image);
        CQtDrawingContext dc(painter, kDpi, false);
        return benchref::Seconds([&] { graph->Draw(dc); });
    }
    double DrawQt()
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        return benchref::Seconds([&] {
            if (!points.empty())
                painter.drawPolyline(points.data(), static_cast<int>(points.size()));
            if (!lines.empty())
                painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        });
    }

    CQelDoc doc;
    BenchView view;
    std::unique_ptr<CBlock> block;
    CGraph* graph = nullptr;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    CRect plot;
    DRect data;
    std::vector<QPointF> points;
    std::vector<QLine> lines;
};

void Run(benchmark::State& state, Scene& scene)
{
    benchref::CBestTime ours;
    for (auto _ : state)
        ours.Add(scene.DrawOurs());
    benchref::CBestTime qt;
    for (int k = 0; k < 5; ++k)
        qt.Add(scene.DrawQt());
    benchref::Report(state, "qt", ours.Get(), qt.Get());
}

void BM_ContinuousTrace(benchmark::State& state)
{
    static Scene scene(true);
    Run(state, scene);
}
BENCHMARK(BM_ContinuousTrace)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SpikeRaster(benchmark::State& state)
{
    static Scene scene(false);
    Run(state, scene);
}
BENCHMARK(BM_SpikeRaster)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
