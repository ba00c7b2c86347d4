// A 64 x 64 place map drawn spline-smoothed into a square of 800 x 800
// pixels, beside scipy's RectBivariateSpline fitted to the same grid and
// evaluated at the same pixels, with the same palette lookup, timed in the
// same run (counters as BenchReference.h describes). Ours includes
// building the spline, as every drawing does; the image goes to a drawing
// context that keeps nothing.

#include "analyses/ParameterList.h"
#include "document/Par.h"
#include "graphics/Graph.h"
#include "platform/RecordingDrawingContext.h"

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kCells = 64;
constexpr int kSide = 800;

double Value(int i, int j)
{
    return (std::sin(i * 0.3) * std::cos(j * 0.2) + 1.0) * 5.0;
}

double ScipySeconds()
{
    const std::string setup = "import numpy as np\n"
                              "from scipy.interpolate import RectBivariateSpline\n"
                              "n, side = " + std::to_string(kCells) + ", " + std::to_string(kSide) + "\n"
                              "i = np.arange(n)\n"
                              "z = (np.sin(i[:, None] * 0.3) * np.cos(i[None, :] * 0.2) + 1.0) * 5.0\n"
                              "k = i + 0.5\n"
                              "p = np.arange(side) * (n / side)\n"
                              "pal = np.arange(256, dtype=np.uint32) * 65793\n";
    const std::string statement = "v = RectBivariateSpline(k, k, z)(p, p)\n"
                                  "img = pal[np.clip(v * (255.0 / 10.0), 0, 255).astype(np.intp)]\n";
    return benchref::PythonMedianSeconds(setup, statement, 15, 3);
}

void BM_SmoothPlaceMap(benchmark::State& state)
{
    static const double scipy = ScipySeconds();
    auto result = std::make_unique<CPar>("map", PAR_LIST);
    auto* map = new CPar("map", PAR_LIST);
    map->m_Extra3 = 10.0;
    for (int i = 0; i < kCells; ++i) {
        auto* column = new CPar("c", PAR_VECTOR);
        for (int j = 0; j < kCells; ++j) column->m_Values.push_back(Value(i, j));
        map->m_SubValues.push_back(column);
    }
    result->m_SubValues.push_back(map);
    CParList params{new CPar("Display", 2), new CPar("Smooth Colors", 1)};
    CGraph graph;
    graph.SetResult(20, &params, result.get(), 0.0, 1.0, -1);
    CNullDrawingContext dc(96.0, false, {0, 0, 2000, 2000});
    // A plot whose height decides the figure: the square is 800 pixels.
    const CRect plot{0, 0, 1400, 881};
    CRect square;
    graph.DrawPlaceCellMap(dc, plot, 1, square);
    if (square.Width() != kSide || square.Height() != kSide) state.SkipWithError("the map is not 800 pixels");
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] { graph.DrawPlaceCellMap(dc, plot, 1, square); });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "scipy", rounds.Get(), scipy);
    DeleteParameters(params);
}

} // namespace

BENCHMARK(BM_SmoothPlaceMap)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);

QEL_BENCHMARK_MAIN()
