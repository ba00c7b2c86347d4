// Gaussian smoothing of the 3D viewer's 513 x 513 matrix (a 512 x 512 view
// with its border): the separable kernel with the border renormalisation,
// beside scipy.ndimage doing the same in the same run: correlate1d along
// both axes with the same 64 weights (zeros beyond the border), divided by
// the outer product of the weights that fall inside. Both give the same
// values up to rounding: "same_values" is 1 when the sums of the two
// results agree, and the 64 x 64 kernel loop over every cell (4096
// multiply-adds per cell) checks ours once, untimed ("max_difference").
// Counters as BenchReference.h describes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "graphics/SceneMatrix.h"

namespace {

void BM_SmoothSceneMatrix(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    constexpr double kRadius = 3.0;
    CSceneMatrix source, ours, reference;
    source.Allocate(n, n);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            source.At(i, j) = std::sin(i * 0.05) * std::cos(j * 0.07) + ((i * 31 + j * 17) % 11) * 0.1;
    benchref::CMedianTime rounds;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] { SmoothSceneMatrix(source, kRadius, ours); });
        rounds.Add(seconds);
        state.SetIterationTime(seconds);
    }
    const std::string setup =
        "import numpy as np\nfrom scipy import ndimage\nn = " + std::to_string(n + 1) +
        "\ni, j = np.meshgrid(np.arange(n), np.arange(n), indexing='ij')\n"
        "a = np.sin(i * 0.05) * np.cos(j * 0.07) + ((i * 31 + j * 17) % 11) * 0.1\n"
        "g = np.exp2(-4.0 * np.arange(-32, 32) ** 2 / " + std::to_string(kRadius * kRadius) + ")\n"
        "ones = np.ones(n)\n";
    const std::string statement =
        "num = ndimage.correlate1d(ndimage.correlate1d(a, g, axis=0, mode='constant'), g, axis=1, mode='constant')\n"
        "w = ndimage.correlate1d(ones, g, mode='constant')\n"
        "r = num / np.outer(w, w)\n";
    std::string printed;
    const double scipy = benchref::PythonMedianSeconds(setup + statement + "print(repr(float(r.sum())))\n", statement, 7,
                                                     2, &printed);
    double scipySum = 0.0;
    std::istringstream in(printed);
    in.imbue(std::locale::classic());
    in >> scipySum;
    double oursSum = 0.0;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            oursSum += ours.At(i, j);
    benchref::Report(state, "scipy", rounds.Get(), scipy);
    state.counters["same_values"] = std::fabs(oursSum - scipySum) <= 1e-9 * std::fabs(scipySum) ? 1.0 : 0.0;

    SmoothSceneMatrixDirect(source, BuildSmoothingKernel(kRadius), reference);
    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            worst = std::max(worst, std::fabs(ours.At(i, j) - reference.At(i, j)));
    state.counters["max_difference"] = worst;
    if (worst > 1e-9)
        state.SkipWithError("the two smoothings differ");
}

} // namespace

BENCHMARK(BM_SmoothSceneMatrix)->Arg(512)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

QEL_BENCHMARK_MAIN()
