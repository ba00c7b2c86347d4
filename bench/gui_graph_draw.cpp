// Drawing long data into a 1600 x 1000 image through the graph, beside Qt
// drawing the same data directly: a continuous trace of 10^6 samples and a
// raster of 10^5 spikes (drawLines of every tick). The graph reduces the
// trace to each pixel column's minimum and maximum; so does the trace's
// reference, from the raw samples, before its drawPolyline of two points a
// column (timed together). Counters as BenchReference.h describes, Qt's
// drawing as the reference (goal: qt_over_ours at least 0.67, within 1.5
// times Qt's time).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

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
constexpr double kFrequency = 10000.0; // ticks per second
constexpr int kSamples = 1000000;
constexpr int kSpikes = 100000;

// One raster window over one variable, laid out and bound by a first drawing.
struct Scene {
    explicit Scene(bool trace)
    {
        OffscreenGuiApp();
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
            m_Xs = xs;
            m_Ys = ys;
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
    // The trace's minimum and maximum in each pixel column, from the raw
    // samples, as two points a column.
    void ReduceTrace()
    {
        const CPar& s = *view.var;
        const int columns = plot.right - plot.left + 1;
        lows.assign(static_cast<size_t>(columns), 1e300);
        highs.assign(static_cast<size_t>(columns), -1e300);
        const double xScale = m_Xs / kFrequency;
        const double xOffset = -data.left * m_Xs;
        const double yScale = -s.m_ADFactor * m_Ys;
        const double yOffset = plot.bottom + (data.bottom - s.m_MVOffset) * m_Ys;
        const int16_t* raw = s.m_Samples.data();
        for (int i = 0; i < kSamples; ++i) {
            const int c = std::clamp(static_cast<int>(i * xScale + xOffset), 0, columns - 1);
            const double y = raw[i] * yScale + yOffset;
            lows[static_cast<size_t>(c)] = std::min(lows[static_cast<size_t>(c)], y);
            highs[static_cast<size_t>(c)] = std::max(highs[static_cast<size_t>(c)], y);
        }
        points.clear();
        for (int c = 0; c < columns; ++c) {
            if (lows[static_cast<size_t>(c)] > highs[static_cast<size_t>(c)])
                continue;
            points.emplace_back(plot.left + c, lows[static_cast<size_t>(c)]);
            points.emplace_back(plot.left + c, highs[static_cast<size_t>(c)]);
        }
    }
    double DrawQt()
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        return benchref::Seconds([&] {
            if (m_Xs != 0.0) {
                ReduceTrace();
                painter.drawPolyline(points.data(), static_cast<int>(points.size()));
            }
            if (!lines.empty())
                painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        });
    }

    CQelDoc doc;
    OneVarBlockView view;
    std::unique_ptr<CBlock> block;
    CGraph* graph = nullptr;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    CRect plot;
    DRect data;
    double m_Xs = 0.0; // pixels per second of the trace, 0 for the raster
    double m_Ys = 0.0;
    std::vector<double> lows;
    std::vector<double> highs;
    std::vector<QPointF> points;
    std::vector<QLine> lines;
};

void Run(benchmark::State& state, Scene& scene)
{
    benchref::CMedianTime ours;
    for (auto _ : state)
        ours.Add(scene.DrawOurs());
    benchref::CMedianTime qt;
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

QEL_BENCHMARK_MAIN()
