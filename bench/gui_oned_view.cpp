// The 1D viewer drawing into its cached frame offscreen.
//  - Animation: an 800-pixel plot at 2048 ticks per pixel over a signal of
//    one sample per tick, so the window holds 1,638,400 samples; one frame
//    per animation step (a 1-pixel step: the cached frame moves and the
//    uncovered column is drawn from the envelope). Goal: under 16.7 ms a
//    frame.
//  - Repaint: the whole window over a 1-hour 40 kHz signal at 1, 2^10 and
//    2^16 ticks per pixel; the cost must stay flat (one envelope block or a
//    few samples per column).
//    The reference of both: the window's samples reduced to each pixel
//    column's minimum and maximum, then one drawPolyline of two points a
//    column into an image of the same size, timed together.
//  - Envelope: building it for the 1-hour signal, beside numpy's min and max
//    over blocks of 512 samples.
// Counters as BenchReference.h describes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchReference.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/oned/OneDViewModel.h"
#include "bench/BenchMain.h"
#include "viewers/oned/OneDView.h"

namespace {

constexpr double kFrequency = 40000.0;

// The application and the scenes live until main tears them down, the
// widgets first: left to the exit handlers, the widgets and the application
// would go after parts of Qt they still use.
std::unique_ptr<QApplication>& AppHolder()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_gui_oned_view";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication>& app = AppHolder();
    if (!app) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QApplication>(argc, argv);
    }
    return *app;
}

CPar* MakeSignal(int64_t samples)
{
    auto* signal = new CPar("trace", PAR_CONTINUOUS);
    signal->m_Value = kFrequency;
    signal->m_Y = kFrequency; // one sample per tick
    signal->m_Timestamps = {0};
    signal->m_Ends = {0, static_cast<int32_t>(samples)};
    signal->m_Samples.resize(static_cast<size_t>(samples));
    unsigned noise = 12345;
    for (int64_t i = 0; i < samples; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double wave = 8000.0 * std::sin(static_cast<double>(i) * 0.0007) + static_cast<double>((noise >> 16) % 4000) - 2000.0;
        signal->m_Samples[static_cast<size_t>(i)] = static_cast<int16_t>(wave);
    }
    return signal;
}

// A viewer window over one signal with an 800-pixel plot.
struct Scene {
    explicit Scene(int64_t samples, bool buildEnvelope = true)
    {
        App();
        doc.m_TimestampFrequency = kFrequency;
        doc.m_EndTick = static_cast<int32_t>(samples);
        signal = MakeSignal(samples);
        doc.m_Continuous.push_back(signal);
        doc.m_SelectedVars = {signal};
        view = std::make_unique<C1DView3>(&doc, nullptr);
        view->Model().m_GeneratePixelData = buildEnvelope ? 1 : 0;
        view->resize(1000, 500);
        view->show();
        view->OnInitialUpdate();
        // Width so that the plot is 800 pixels wide.
        const int extra = view->Model().PlotWidth() - 800;
        view->resize(1000 - extra, 500);
        view->Model().OnSize();
        view->InvalidateAll();
        view->UpdateFrame();
    }
    // The window's samples reduced as the viewer reduces them, to the
    // minimum and maximum of each pixel column (two points a column), then
    // drawn with one drawPolyline; reduction and drawing timed together.
    double DrawPolyline()
    {
        C1DViewModel& m = view->Model();
        const CRect plot = m.m_PlotRect;
        const int64_t first = m.WindowStartTick();
        const int columns = m.PlotWidth();
        const int64_t perColumn = m.m_TicksPerPixel;
        const double min = signal->GetMinValue();
        const double max = signal->GetMaxValue();
        const int bottom = m.RowBottom(0) - 8;
        const double scale = (m.m_TraceRowHeight - 16) / (max - min);
        const int64_t samples = static_cast<int64_t>(signal->m_Samples.size());
        QPainter painter(&reference);
        painter.setPen(QPen(Qt::black, 0));
        return benchref::Seconds([&] {
            points.clear();
            const int16_t* raw = signal->m_Samples.data();
            for (int c = 0; c < columns; ++c) {
                const int64_t from = first + c * perColumn;
                const int64_t to = std::min(samples, from + perColumn);
                if (from >= to)
                    break;
                int16_t lo = raw[from];
                int16_t hi = raw[from];
                for (int64_t i = from + 1; i < to; ++i) {
                    lo = std::min(lo, raw[i]);
                    hi = std::max(hi, raw[i]);
                }
                points.emplace_back(plot.left + c, bottom - (signal->RawToMV(lo) - min) * scale);
                points.emplace_back(plot.left + c, bottom - (signal->RawToMV(hi) - min) * scale);
            }
            painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        });
    }
    // How many samples the window holds.
    int64_t WindowSamples()
    {
        C1DViewModel& m = view->Model();
        return std::min(static_cast<int64_t>(m.PlotWidth()) * m.m_TicksPerPixel,
                        static_cast<int64_t>(signal->m_Samples.size()) - m.WindowStartTick());
    }

    CQelDoc doc;
    CPar* signal = nullptr;
    std::unique_ptr<C1DView3> view;
    QImage reference{1000, 500, QImage::Format_RGB32};
    std::vector<QPointF> points;
};

std::unique_ptr<Scene>& AnimationHolder()
{
    static std::unique_ptr<Scene> scene;
    return scene;
}

std::unique_ptr<Scene>& HourHolder()
{
    static std::unique_ptr<Scene> scene;
    return scene;
}

void BM_AnimationFrame(benchmark::State& state)
{
    if (!AnimationHolder())
        AnimationHolder() = std::make_unique<Scene>(int64_t{120} * 40000); // 2 minutes
    Scene& scene = *AnimationHolder();
    C1DViewModel& m = scene.view->Model();
    m.Pars().m_AnimationShift = 1;
    m.Pars().m_AnimationRunning = 1;
    m.OnHScroll(C1DScrollCode::ThumbTrack, 100);
    scene.view->UpdateFrame();
    const int64_t windowSamples = scene.WindowSamples();
    benchref::CMedianTime qt;
    for (int k = 0; k < 5; ++k)
        qt.Add(scene.DrawPolyline());
    benchref::CMedianTime ours;
    for (auto _ : state) {
        if (!m.Pars().m_AnimationRunning || m.m_HScroll.m_Pos + 2 >= m.m_HScroll.m_Max - m.m_HScroll.m_Page) {
            state.PauseTiming();
            m.Pars().m_AnimationRunning = 1;
            m.OnHScroll(C1DScrollCode::ThumbTrack, 100);
            scene.view->UpdateFrame();
            state.ResumeTiming();
        }
        ours.Add(benchref::Seconds([&] {
            m.AnimationStep();
            benchmark::DoNotOptimize(scene.view->UpdateFrame().constBits());
        }));
    }
    state.counters["window_samples"] = static_cast<double>(windowSamples);
    benchref::Report(state, "qt", ours.Get(), qt.Get());
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

Scene& HourScene()
{
    if (!HourHolder())
        HourHolder() = std::make_unique<Scene>(int64_t{3600} * 40000);
    return *HourHolder();
}

void BM_Repaint(benchmark::State& state)
{
    Scene& scene = HourScene();
    C1DViewModel& m = scene.view->Model();
    m.m_TicksPerPixel = static_cast<int>(state.range(0));
    m.SetHorzScroll(-100);
    m.OnHScroll(C1DScrollCode::ThumbTrack, m.m_HScroll.m_Max / 2);
    benchref::CMedianTime ours;
    for (auto _ : state) {
        scene.view->InvalidateAll();
        ours.Add(benchref::Seconds([&] { benchmark::DoNotOptimize(scene.view->UpdateFrame().constBits()); }));
    }
    benchref::CMedianTime qt;
    for (int k = 0; k < 5; ++k)
        qt.Add(scene.DrawPolyline());
    benchref::Report(state, "qt", ours.Get(), qt.Get());
}
BENCHMARK(BM_Repaint)->Arg(1)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BuildEnvelope(benchmark::State& state)
{
    Scene& scene = HourScene();
    CPar& signal = *scene.signal;
    benchref::CMedianTime ours;
    for (auto _ : state)
        ours.Add(benchref::Seconds([&] { signal.BuildMinMaxEnvelope(512); }));
    const double numpy = benchref::PythonMedianSeconds(
        "import numpy as np\nrng = np.random.default_rng(1)\na = rng.integers(-10000, 10000, 144000000, dtype=np.int16)\n"
        "b = a.reshape(-1, 512)",
        "b.min(1); b.max(1)", 3, 1);
    benchref::Report(state, "numpy", ours.Get(), numpy);
}
BENCHMARK(BM_BuildEnvelope)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!RunQelBenchmarks(argc, argv))
        return 1;
    AnimationHolder().reset();
    HourHolder().reset();
    AppHolder().reset();
    return 0;
}
