// Reading a 1 GB .plx file (64 channels of 4 units with 32-point waveforms,
// 16 slow channels at 1 kHz) beside one plain read() of the same file and
// numpy.fromfile of it, in the same run, the file in the page cache for all.
// The reader runs as the memory rule chooses (one pass on a machine with
// room) and forced to two passes; the default must be at least as fast as
// the two passes, and within 1.5 times the plain read. The same recording
// saved as a .qel file is opened by the program's own reader in the same
// rounds: qel_ms, qel_over_ours (goal: at most 1.2, the .qel open within
// 1.2 times the .plx read), qel_peak_MB and qel_page_faults; the first round
// alone, the first .qel open of the process: qel_first_ms beside first_ms
// (the .plx read of that round), qel_first_over_first (goal: at most 1.2),
// qel_first_page_faults beside first_page_faults. Each side reports the
// median of its rounds: ms (ours), plain_ms, plain_over_ours, numpy_ms,
// numpy_over_ours (above 1 we are faster), ratio (ours / plain), the CPU
// time of ours and of the plain read (cpu_ms, plain_cpu_ms,
// plain_cpu_over_ours), page_faults (median of ours), peak_MB
// (peak resident memory during the read, reset before it), vars_MB (the
// bytes of the variables' arrays), peak_per_vars.
// A 100 MB file of the same kind is also read by neo's PlexonRawIO (Debian's
// python3-neo, best of three: header parse plus every spike train, waveform
// and signal) beside our reader; neo_s is 0 when neo is missing.
// The files are written at the start into a temporary folder and removed at
// the end; skips when that folder has less than 3 GB free. QEL_BENCH_PLX_MB
// sets another size of the big file (in MB) for a quicker look.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <ctime>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "io/import/plexon/PlxReader.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "tests/support/PlexonFiles.h"
#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSpikeChannels = 64;
constexpr int kUnits = 4;
constexpr int kPoints = 32;
constexpr int kSlowChannels = 16;
constexpr int kFrequency = 40000;
constexpr int kSlowRate = 1000;
constexpr int kSlowBlock = 250;     // samples per A/D block: 4 blocks a second
constexpr int kSpikesPerChunk = 1280; // 20 Hz a unit in each 250 ms

fs::path Folder()
{
    static const fs::path dir = fs::temp_directory_path() / ("qel-bench-plx-" + std::to_string(::getpid()));
    return dir;
}

// Writes a file of at least `bytes`; its header names every channel and,
// as the acquisition program leaves it, counts the timestamps, waveforms and
// continuous samples of each.
void WritePlx(const fs::path& path, int64_t bytes)
{
    PlxTestFile header;
    header.pointsPerWave = kPoints;
    header.frequency = kFrequency;
    for (int c = 1; c <= kSpikeChannels; ++c)
        header.dsp.push_back({"sig" + std::to_string(c), c, 20});
    for (int c = 1; c <= kSlowChannels; ++c)
        header.slow.push_back({"AD" + std::to_string(c), c, kSlowRate, 2, 1000});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const CBinaryFileBuilder head = header.Build();
    out.write(reinterpret_cast<const char*>(head.Data().data()), static_cast<std::streamsize>(head.Size()));
    int64_t written = static_cast<int64_t>(head.Size());
    std::mt19937 random(7);
    std::vector<int16_t> wave(kPoints);
    std::vector<int16_t> slow(kSlowBlock);
    const int32_t chunkTicks = kFrequency * kSlowBlock / kSlowRate;
    int32_t spikes[kSpikeChannels + 1][kUnits + 1] = {};
    int32_t slowSamples[kSlowChannels + 1] = {};
    for (int32_t t0 = 0; written < bytes; t0 += chunkTicks) {
        CBinaryFileBuilder chunk;
        for (int c = 1; c <= kSlowChannels; ++c) {
            for (int16_t& s : slow)
                s = static_cast<int16_t>(random() % 4096 - 2048);
            chunk.Int16(5).UInt16(0).Int32(t0).Int16(c).Int16(0).Int16(1).Int16(kSlowBlock).Int16s(slow);
            slowSamples[c] += kSlowBlock;
        }
        for (int k = 0; k < kSpikesPerChunk; ++k) {
            for (int16_t& s : wave)
                s = static_cast<int16_t>(random() % 4096 - 2048);
            const int unit = 1 + k % kUnits;
            const int channel = 1 + (k / kUnits) % kSpikeChannels;
            const int32_t t = t0 + 1 + static_cast<int32_t>(int64_t{k} * (chunkTicks - 2) / kSpikesPerChunk);
            chunk.Int16(1).UInt16(0).Int32(t).Int16(channel).Int16(unit).Int16(1).Int16(kPoints).Int16s(wave);
            ++spikes[channel][unit];
        }
        out.write(reinterpret_cast<const char*>(chunk.Data().data()), static_cast<std::streamsize>(chunk.Size()));
        written += static_cast<int64_t>(chunk.Size());
    }
    // The header's counts: timestamps (offset 256) and waveforms (2856) as
    // int32[130][5], continuous samples from index 300 of int32[512] (5456).
    auto patch = [&out](int64_t at, int32_t value) {
        out.seekp(at);
        out.write(reinterpret_cast<const char*>(&value), sizeof value);
    };
    for (int c = 1; c <= kSpikeChannels; ++c) {
        for (int u = 1; u <= kUnits; ++u) {
            patch(256 + 4 * (c * 5 + u), spikes[c][u]);
            patch(2856 + 4 * (c * 5 + u), spikes[c][u]);
        }
    }
    for (int c = 1; c <= kSlowChannels; ++c)
        patch(5456 + 4 * (300 + c), slowSamples[c]);
    if (!out)
        throw std::runtime_error("cannot write the benchmark file");
}

// 1 GB, or QEL_BENCH_PLX_MB megabytes for a quicker look.
int64_t BigFileBytes()
{
    const char* mb = std::getenv("QEL_BENCH_PLX_MB");
    const int64_t asked = mb ? std::atoll(mb) : 0;
    return asked > 0 ? asked << 20 : int64_t{1} << 30;
}

struct Files {
    fs::path big;
    fs::path bigQel; // the big file's recording in the program's own format
    fs::path small;
    bool ready = false;
};

Files& TheFiles()
{
    static Files files = [] {
        Files f;
        std::error_code ec;
        const fs::space_info space = fs::space(fs::temp_directory_path(), ec);
        if (ec || space.available < 3'000'000'000ULL)
            return f;
        fs::create_directories(Folder());
        f.big = Folder() / "big.plx";
        f.bigQel = Folder() / "big.qel";
        f.small = Folder() / "small.plx";
        WritePlx(f.big, BigFileBytes());
        WritePlx(f.small, 100'000'000);
        RegisterImportReaders();
        {
            CQelDoc doc;
            if (!ImportPlx(doc, f.big.string(), CPlexonImportOptions()) || doc.SaveToPath(f.bigQel.string()) != 1)
                return f;
        }
        ReleaseFreeMemory();
        f.ready = true;
        return f;
    }();
    return files;
}

int64_t VariableBytes(const CQelDoc& doc)
{
    int64_t bytes = 0;
    for (const ParList* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Waveforms, &doc.m_Continuous, &doc.m_Markers,
                                &doc.m_Intervals}) {
        for (const CPar* v : *list)
            bytes += static_cast<int64_t>(v->m_Timestamps.size() * 4 + v->m_Ends.size() * 4 + v->m_Samples.size() * 2);
    }
    return bytes;
}

// CPU time of the process (user and system), in seconds: on a busy machine
// it shows what the wall time may hide.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Pages the process has touched for the first time so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Reads the file with our reader; seconds, peak and the variables' size.
double ReadOurs(const fs::path& path, int64_t& peak, int64_t& vars, double* cpu = nullptr, long* faults = nullptr)
{
    bench::ResetPeakRss();
    const long faultsBefore = MinorFaults();
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQelDoc>();
    if (!ImportPlx(*doc, path.string(), CPlexonImportOptions()))
        throw std::runtime_error("the reader refused the benchmark file");
    const double seconds = bench::Seconds(start);
    if (cpu)
        *cpu = CpuSeconds() - cpuStart;
    if (faults)
        *faults = MinorFaults() - faultsBefore;
    peak = std::max(peak, bench::PeakRss());
    vars = VariableBytes(*doc);
    // Closed, as the program closes a document: the kept heap goes back.
    doc.reset();
    ReleaseFreeMemory();
    return seconds;
}

// Opens the .qel file with the program's reader; seconds, peak and faults.
double OpenQel(const fs::path& path, int64_t& peak, std::vector<double>& faults)
{
    bench::ResetPeakRss();
    const long faultsBefore = MinorFaults();
    const auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQelDoc>();
    if (!doc->ReadDataFile(path.string()))
        throw std::runtime_error("the .qel file did not open");
    const double seconds = bench::Seconds(start);
    faults.push_back(static_cast<double>(MinorFaults() - faultsBefore));
    peak = std::max(peak, bench::PeakRss());
    doc.reset();
    ReleaseFreeMemory();
    return seconds;
}

// The plain read, in wall and CPU seconds.
double PlainRead(const fs::path& path, int64_t bytes, std::vector<double>& cpu)
{
    const double cpuStart = CpuSeconds();
    const double seconds = bench::PlainRead(path.string(), bytes);
    cpu.push_back(CpuSeconds() - cpuStart);
    return seconds;
}

void RunRead(benchmark::State& state, const fs::path& path, bool twoPasses, const fs::path& qel = {})
{
    if (!TheFiles().ready) {
        state.SkipWithError("skipped: less than 3 GB free in the temporary folder");
        return;
    }
    // The rule reads in two passes when the file is above a third of the
    // free memory: tell it there is just enough to hold the file.
    const int64_t sizeMB = static_cast<int64_t>(fs::file_size(path)) >> 20;
    if (twoPasses)
        SetMemoryStatusSource([sizeMB] { return MemoryStatus{4 * sizeMB, 2 * sizeMB}; });
    const int64_t bytes = static_cast<int64_t>(fs::file_size(path));
    std::vector<double> ours, plain, numpy, oursCpu, plainCpu, qelOpens, oursFaults, qelFaults;
    int64_t peak = 0, vars = 0, qelPeak = 0;
    bench::PlainRead(path.string(), bytes); // untimed: the file into the page cache
    if (!qel.empty())
        bench::PlainRead(qel.string(), static_cast<int64_t>(fs::file_size(qel)));
    int round = 0;
    for (auto _ : state) {
        // The sides take turns going first.
        if (round % 2 == 1) {
            plain.push_back(PlainRead(path, bytes, plainCpu));
            if (!qel.empty())
                qelOpens.push_back(OpenQel(qel, qelPeak, qelFaults));
        }
        double cpu = 0.0;
        long faults = 0;
        const double seconds = ReadOurs(path, peak, vars, &cpu, &faults);
        oursFaults.push_back(static_cast<double>(faults));
        if (round++ % 2 == 0) {
            plain.push_back(PlainRead(path, bytes, plainCpu));
            if (!qel.empty())
                qelOpens.push_back(OpenQel(qel, qelPeak, qelFaults));
        }
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        oursCpu.push_back(cpu);
    }
    SetMemoryStatusSource({});
    // numpy's read of the file, one warm run a round.
    const std::string setup = "import numpy as np\npath = '" + path.string() + "'\n";
    for (int r = 0; r < static_cast<int>(ours.size()); ++r)
        numpy.push_back(benchref::PythonBestSeconds(setup, "a = np.fromfile(path, dtype=np.uint8)", 1, 1));
    const double oursSeconds = benchref::Median(ours);
    const double plainSeconds = benchref::Median(plain);
    benchref::Report(state, "plain", oursSeconds, plainSeconds);
    const double numpySeconds = benchref::Median(numpy);
    state.counters["numpy_ms"] = numpySeconds * 1e3;
    state.counters["numpy_over_ours"] = oursSeconds > 0.0 ? numpySeconds / oursSeconds : 0.0;
    state.counters["ratio"] = plainSeconds > 0.0 ? oursSeconds / plainSeconds : 0.0;
    const double cpu = benchref::Median(oursCpu);
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["plain_cpu_ms"] = benchref::Median(plainCpu) * 1e3;
    state.counters["plain_cpu_over_ours"] = cpu > 0.0 ? benchref::Median(plainCpu) / cpu : 0.0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["vars_MB"] = static_cast<double>(vars) / 1e6;
    state.counters["peak_per_vars"] = static_cast<double>(peak) / static_cast<double>(vars);
    state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(bytes);
    state.counters["page_faults"] = benchref::Median(oursFaults);
    if (!qelOpens.empty()) {
        const double qelSeconds = benchref::Median(qelOpens);
        state.counters["qel_ms"] = qelSeconds * 1e3;
        state.counters["qel_over_ours"] = oursSeconds > 0.0 ? qelSeconds / oursSeconds : 0.0;
        state.counters["qel_peak_MB"] = static_cast<double>(qelPeak) / 1e6;
        state.counters["qel_page_faults"] = benchref::Median(qelFaults);
        // The first round: the process's first .qel open beside that
        // round's .plx read.
        state.counters["first_ms"] = ours.front() * 1e3;
        state.counters["qel_first_ms"] = qelOpens.front() * 1e3;
        state.counters["qel_first_over_first"] = ours.front() > 0.0 ? qelOpens.front() / ours.front() : 0.0;
        state.counters["first_page_faults"] = oursFaults.front();
        state.counters["qel_first_page_faults"] = qelFaults.front();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

void BM_Plx1GB(benchmark::State& state) { RunRead(state, TheFiles().big, false, TheFiles().bigQel); }
void BM_Plx1GBTwoPasses(benchmark::State& state) { RunRead(state, TheFiles().big, true); }

// neo on the 100 MB file: parse and read everything, best of three.
double NeoSeconds(const fs::path& path)
{
    const std::string script =
        "import sys, time\n"
        "from neo.rawio.plexonrawio import PlexonRawIO\n"
        "best = 1e9\n"
        "for _ in range(3):\n"
        "    t = time.perf_counter()\n"
        "    r = PlexonRawIO(filename=sys.argv[1]); r.parse_header()\n"
        "    for i in range(len(r.header['spike_channels'])):\n"
        "        r.get_spike_timestamps(0, 0, i, None, None); r.get_spike_raw_waveforms(0, 0, i, None, None)\n"
        "    for s in range(len(r.header['signal_streams'])):\n"
        "        r.get_analogsignal_chunk(0, 0, None, None, s, None)\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best)\n";
    std::string out;
    if (RunProgram({"/usr/bin/python3", "-c", script, path.string()}, out) != 0)
        return 0.0;
    return std::atof(out.c_str());
}

void BM_Plx100MBBesideNeo(benchmark::State& state)
{
    if (!TheFiles().ready) {
        state.SkipWithError("skipped: less than 3 GB free in the temporary folder");
        return;
    }
    const fs::path& path = TheFiles().small;
    double best = 1e9;
    int64_t peak = 0, vars = 0;
    for (auto _ : state) {
        const double seconds = ReadOurs(path, peak, vars);
        best = std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    const double neo = NeoSeconds(path);
    state.counters["ours_best_s"] = best;
    state.counters["neo_s"] = neo;
    state.counters["neo_over_ours"] = neo > 0.0 ? neo / best : 0.0;
}

BENCHMARK(BM_Plx1GB)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plx1GBTwoPasses)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plx100MBBesideNeo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const bool ran = RunQelBenchmarks(argc, argv);
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return ran ? 0 : 1;
}
