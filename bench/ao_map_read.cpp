// Reading a 500 MB Alpha Omega .MAP file beside a plain read() of the same
// bytes, in the same run, the file in the page cache for both. The file holds
// 16 continuous channels at 20 kHz in multiplexed blocks of 120 records of
// 256 samples, with a level-spike channel and a digital channel between them.
// Counters: ms (ours, median), plain_ms, plain_over_ours. The file is written
// at the start into a temporary folder and removed at the end; skips when
// that folder has less than 1 GB free.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchReference.h"
#include "BenchUtil.h"
#include "document/QelDoc.h"
#include "io/import/ImportReaders.h"
#include "io/import/alphaomega/MapReader.h"
#include "platform/MemoryPolicy.h"
#include "tests/import/VendorFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 16;
constexpr int kSamples = 256;
constexpr int kRecordsPerBlock = 120;
constexpr int64_t kTargetBytes = int64_t{500} << 20;

struct MapFile {
    fs::path path;
    int64_t bytes = 0;
    bool ready = false;
};

const MapFile& TheFile()
{
    static const MapFile file = [] {
        MapFile f;
        const fs::path dir = fs::temp_directory_path() / ("qel-bench-map-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        if (fs::space(dir).available < (int64_t{1} << 30))
            return f;
        f.path = dir / "big.map";
        MapTestFile head;
        for (int c = 0; c < kChannels; ++c)
            head.Continuous(c + 1, 20.0f, kSamples + 2, 0, "Ch" + std::to_string(c + 1));
        head.Spike(1, 100, 20.0f, 0.5f, 1.0f, "Unit").Digital(10012, 1.0f, "Lever");
        std::ofstream out(f.path, std::ios::binary | std::ios::trunc);
        const CBinaryFileBuilder start = head.Build();
        out.write(reinterpret_cast<const char*>(start.Data().data()), static_cast<std::streamsize>(start.Size()));
        std::vector<int16_t> samples(kSamples);
        for (int i = 0; i < kSamples; ++i)
            samples[static_cast<size_t>(i)] = static_cast<int16_t>((i * 37) % 2000 - 1000);
        int64_t written = static_cast<int64_t>(start.Size());
        int32_t time = 0;
        while (written < kTargetBytes) {
            MapWords w;
            for (int r = 0; r < kRecordsPerBlock; ++r) {
                w.Samples(r % kChannels + 1, samples, time);
                if (r % kChannels == kChannels - 1)
                    time += kSamples;
            }
            w.Samples(100, std::vector<int16_t>(30, 5), time).Digital(10012, time / 20, 1);
            MapTestFile block;
            block.Multiplexed(w);
            const CBinaryFileBuilder& b = block.blocks.front();
            out.write(reinterpret_cast<const char*>(b.Data().data()), static_cast<std::streamsize>(b.Size()));
            written += static_cast<int64_t>(b.Size());
        }
        f.bytes = written;
        f.ready = static_cast<bool>(out);
        return f;
    }();
    return file;
}

double ReadOnce()
{
    const auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQelDoc>();
    if (!ImportAlphaOmegaMap(*doc, TheFile().path.string(), CAlphaOmegaOptions()) ||
        doc->m_Continuous.size() != static_cast<size_t>(kChannels))
        throw std::runtime_error("the reader refused the benchmark file");
    return bench::Seconds(start);
}

void BM_AlphaOmegaMap500MB(benchmark::State& state)
{
    if (!TheFile().ready) {
        state.SkipWithError("skipped: less than 1 GB free in the temporary folder");
        return;
    }
    bench::PlainRead(TheFile().path.string(), TheFile().bytes); // untimed: the file into the page cache
    ReadOnce();                                                 // and our arrays' memory warm
    benchref::CMedianTime ours, plain;
    for (auto _ : state) {
        plain.Add(bench::PlainRead(TheFile().path.string(), TheFile().bytes));
        const double seconds = ReadOnce();
        ours.Add(seconds);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "plain", ours.Get(), plain.Get());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TheFile().bytes);
}

BENCHMARK(BM_AlphaOmegaMap500MB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ApplyMemoryPolicy();
    RegisterImportReaders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!TheFile().path.empty())
        fs::remove_all(TheFile().path.parent_path(), ec);
    return 0;
}
