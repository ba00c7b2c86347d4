// Gaussian smoothing of the 3D viewer's 513 x 513 matrix (a 512 x 512 view
// with its border): the separable kernel with the border renormalisation,
// beside the 64 x 64 kernel loop over every cell that it replaces (4096
// multiply-adds per cell). Both give the same values up to rounding.
// Counters as BenchReference.h describes; goal: kernel_loop_over_ours at
// least 20.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "bench/BenchReference.h"
#include "graphics/SceneMatrix.h"

namespace {

void BM_SmoothSceneMatrix(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CSceneMatrix source, ours, reference;
    source.Allocate(n, n);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            source.At(i, j) = std::sin(i * 0.05) * std::cos(j * 0.07) + ((i * 31 + j * 17) % 11) * 0.1;
    const std::vector<double> kernel = BuildSmoothingKernel(3.0);
    benchref::RunBeside(
        state, "kernel_loop", [&] { SmoothSceneMatrix(source, 3.0, ours); },
        [&] { SmoothSceneMatrixDirect(source, kernel, reference); });
    double worst = 0.0;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            worst = std::max(worst, std::fabs(ours.At(i, j) - reference.At(i, j)));
    state.counters["max_difference"] = worst;
    if (worst > 1e-9)
        state.SkipWithError("the two smoothings differ");
}

} // namespace

BENCHMARK(BM_SmoothSceneMatrix)->Arg(512)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
