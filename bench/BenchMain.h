#pragma once
// The main of a benchmark program: the program's allocator policy first, as
// Qel's own mains set it, so that benchmarks measure the program as it runs.
#include <benchmark/benchmark.h>

#include "platform/MemoryPolicy.h"

#define QEL_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        ApplyMemoryPolicy();                                                                                           \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
