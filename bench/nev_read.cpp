// Reading NEV 2.3 files with our reader, beside a plain read() of the same
// bytes and beside numpy placing every packet by its own timestamp
// (np.fromfile with the packet layout, then each unit's timestamps sorted),
// in the same run, the file in the page cache for all:
// - 2 million neural packets (208 MB, 24 units, some 3,000 packets a second
//   for about 11 minutes) holding what damaged files hold: blocks written
//   late, a page of zero bytes, late packets at the end, and a restart of
//   the clock;
// - 1 million packets whose timestamps are random: every other one out of
//   time order.
// Counters: ms (ours, median), plain_ms, plain_over_ours, numpy_ms,
// numpy_over_ours. The files are written at the start into a temporary
// folder and removed at the end; skips when that folder has less than 1 GB
// free.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "BenchReference.h"
#include "BenchUtil.h"
#include "document/QelDoc.h"
#include "io/import/ImportReaders.h"
#include "io/import/nev/NevReader.h"
#include "platform/MemoryPolicy.h"
#include "tests/io/NevFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSecond = 30000;
constexpr size_t kPackets = 2'000'000;

fs::path Folder()
{
    static const fs::path dir = fs::temp_directory_path() / ("qel-bench-nev-" + std::to_string(::getpid()));
    return dir;
}

struct File {
    fs::path path;
    int64_t bytes = 0;
    size_t units = 0;
    bool ready = false;
};

File Write(const std::string& name, const std::vector<NevPacket>& packets, size_t units)
{
    File f;
    std::error_code ec;
    const fs::space_info space = fs::space(fs::temp_directory_path(), ec);
    if (ec || space.available < 1'000'000'000ULL)
        return f;
    NevTestFile nev;
    nev.minor = 3;
    nev.packetSize = 104;
    for (const NevPacket& p : packets)
        nev.Neural(p.stamp, p.id, p.unit);
    CBinaryFileBuilder bytes = nev.Build();
    if (bytes.Size() > 50 * 4096)
        for (size_t k = 40 * 4096; k < 41 * 4096; ++k)
            bytes.Patch<uint8_t>(k, 0);
    fs::create_directories(Folder());
    f.path = Folder() / name;
    bytes.WriteTo(f.path.string());
    f.bytes = static_cast<int64_t>(bytes.Size());
    f.units = units;
    RegisterImportReaders();
    f.ready = true;
    return f;
}

File& Damaged()
{
    static File file = [] {
        // Two recordings, the clock restarting between them.
        std::vector<NevPacket> packets = NevRecording(30, 400 * kSecond, 1);
        std::vector<NevPacket> second = NevRecording(288, 400 * kSecond, 2);
        packets.insert(packets.end(), second.begin(), second.end());
        packets.resize(kPackets);
        for (size_t at = 100'000; at + 200'000 < kPackets; at += 250'000)
            NevWriteLate(packets, at, 64, kSecond / 3);
        NevWriteLate(packets, kPackets - 1000, 20, 10 * kSecond);
        return Write("damaged.nev", packets, 24);
    }();
    return file;
}

File& Random()
{
    static File file = [] {
        std::mt19937 random(5);
        std::vector<NevPacket> packets(kPackets / 2);
        for (NevPacket& p : packets)
            p = {static_cast<uint32_t>(random() % (600 * kSecond)), 1 + static_cast<int>(random() % 8), 1};
        return Write("random.nev", packets, 8);
    }();
    return file;
}

const char* const kNumpySetup =
    "import numpy as np\n"
    "rec = np.dtype([('t', '<u4'), ('id', '<u2'), ('unit', 'u1'), ('x', 'u1'), ('w', 'V96')])\n";
const char* const kNumpy =
    "r = np.fromfile(PATH, dtype=rec, offset=336)\n"
    "t = r['t'].astype(np.int64)\n"
    "key = r['id'].astype(np.int64) * 256 + r['unit']\n"
    "keep = (r['id'] >= 1) & (r['id'] <= 255) & (r['unit'] >= 1) & (r['unit'] <= 16)\n"
    "t = t[keep]; key = key[keep]\n"
    "order = np.lexsort((t, key))\n"
    "ks = key[order]; ts = t[order]\n"
    "out = np.split(ts, np.flatnonzero(np.diff(ks)) + 1)\n";

double ReadOnce(const File& file)
{
    const auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQelDoc>();
    if (!ImportNev(*doc, file.path.string(), CNevOptions()) || doc->m_Neurons.size() != file.units)
        throw std::runtime_error("the reader refused the benchmark file");
    return bench::Seconds(start);
}

void Run(benchmark::State& state, const File& file)
{
    if (!file.ready) {
        state.SkipWithError("skipped: less than 1 GB free in the temporary folder");
        return;
    }
    bench::PlainRead(file.path.string(), file.bytes); // untimed: the file into the page cache
    ReadOnce(file);                                   // and our arrays' memory warm
    benchref::CMedianTime ours, plain;
    for (auto _ : state) {
        plain.Add(bench::PlainRead(file.path.string(), file.bytes));
        const double seconds = ReadOnce(file);
        ours.Add(seconds);
        state.SetIterationTime(seconds);
    }
    const std::string setup = "PATH = '" + file.path.string() + "'\n" + kNumpySetup;
    const double numpy = benchref::PythonMedianSeconds(setup, kNumpy, 5, 1);
    const double median = ours.Get();
    state.counters["ms"] = median * 1e3;
    state.counters["plain_ms"] = plain.Get() * 1e3;
    state.counters["plain_over_ours"] = plain.Get() / median;
    state.counters["numpy_ms"] = numpy * 1e3;
    state.counters["numpy_over_ours"] = numpy / median;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.bytes);
}

void BM_Nev2MillionPacketsDamaged(benchmark::State& state) { Run(state, Damaged()); }
void BM_NevMillionPacketsOutOfOrder(benchmark::State& state) { Run(state, Random()); }

BENCHMARK(BM_Nev2MillionPacketsDamaged)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NevMillionPacketsOutOfOrder)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ApplyMemoryPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
