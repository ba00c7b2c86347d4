#pragma once
// The main of a benchmark program: the program's allocator policy first, as
// Qel's own mains set it, so that benchmarks measure the program as it runs.
#include <benchmark/benchmark.h>

#include "platform/MemoryPolicy.h"

// Runs the benchmarks the command line asks for under that policy; false
// when an argument is not understood. A program with state to tear down
// before the exit handlers calls it from its own main.
inline bool RunQelBenchmarks(int& argc, char** argv)
{
    ApplyMemoryPolicy();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

#define QEL_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char** argv) { return RunQelBenchmarks(argc, argv) ? 0 : 1; }
