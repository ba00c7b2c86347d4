// Reading 1 GB recordings with our readers beside a plain read() of the same
// bytes and beside numpy pulling the same samples and times out of them
// (np.fromfile with the record layout, then one array per channel), in the
// same run, the files in the page cache for all:
// - a Neuralynx set of 16 continuous .ncs files of 64 MB each (1044-byte
//   records of 512 samples);
// - one Spike2 .smr file of 16 waveform channels, whose blocks of 16,000
//   samples are chained per channel and laid out in turns.
// Counters: ms (ours, median), plain_ms, plain_over_ours, numpy_ms,
// numpy_over_ours, and neo_ms, neo's NeuralynxRawIO or Spike2RawIO reading
// the same files (header parse plus every signal; 0 when neo is missing).
// The files are written at the start into a temporary folder and removed at
// the end; skips when that folder has less than 2.5 GB free.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "BenchReference.h"
#include "BenchUtil.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportReaders.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/import/spike2/Spike2Reader.h"
#include "platform/MemoryPolicy.h"
#include "tests/io/Spike2Files.h"

namespace {

namespace fs = std::filesystem;

// ReadOnce accepts a document only when it holds exactly this many continuous channels, so the
// writers and that check must change together.
constexpr int kChannels = 16;
// Record bytes alone, without the 16384-byte header: 67,108,864 / 1044 gives 64,280 whole records
// per file.
constexpr int64_t kNcsBytes = 64 << 20;
constexpr int kSmrBlockSamples = 16000;

// The process id keeps two runs at the same time from overwriting or removing each other's files.
// The path is only named here; TheFiles creates the directories.
fs::path Folder()
{
    static const fs::path dir = fs::temp_directory_path() / ("qel-bench-rec-" + std::to_string(::getpid()));
    return dir;
}

// The generator is passed by reference, so each channel continues the random sequence where the
// previous one stopped instead of repeating its samples.
void WriteNcs(const fs::path& path, int channel, std::mt19937& random)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // With the lines neo needs to know the recording system.
    std::string header = "######## Neuralynx Data File Header\r\n-FileVersion 3.4\r\n-ApplicationName Cheetah "
                         "\"6.4.1\"\r\n-HardwareSubSystemType DigitalLynxSX\r\n-TimeCreated 2020/01/01 "
                         "00:00:00\r\n-TimeClosed 2020/01/01 01:00:00\r\n-FileType CSC\r\n-RecordSize 1044\r\n"
                         "-InputInverted False\r\n-AcqEntName CSC" +
                         std::to_string(channel) + "\r\n-SamplingFrequency 32000\r\n-ADBitVolts 0.000000030518\r\n"
                         "-ADChannel " + std::to_string(channel) + "\r\n";
    // The text is padded with zero bytes to 16384, the offset at which the records start and from
    // which the numpy side reads.
    header.resize(16384, '\0');
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    CBinaryFileBuilder records;
    std::vector<int16_t> samples(512);
    uint64_t us = 0;
    // A record is written only if it fits whole, so the file never ends in a partial one.
    for (int64_t written = 16384; written + 1044 <= 16384 + kNcsBytes; written += 1044) {
        // The remainder is converted to int before 4096 is taken off; in unsigned arithmetic small
        // values would wrap. The result spans -4096..4095.
        for (int16_t& s : samples)
            s = static_cast<int16_t>(static_cast<int>(random() % 8192) - 4096);
        // The fields add up to 8 + 4 + 4 + 4 + 2 * 512 = 1044 bytes, in the order of the numpy
        // dtype above; a change here needs the same change there.
        records.UInt64(us).Int32(channel).Int32(32000).Int32(512).Int16s(samples);
        // 512 samples at 32000 Hz last 16,000 microseconds, so the records follow each other
        // without a gap.
        us += 16000;
        // Flushing past 8 MB keeps memory small. That happens every 8036 records, as 8036 * 1044 =
        // 8,389,584 is the first size above 8,388,608.
        if (records.Size() > (8 << 20)) {
            out.write(reinterpret_cast<const char*>(records.Data().data()), static_cast<std::streamsize>(records.Size()));
            records = CBinaryFileBuilder();
        }
    }
    // The records since the last flush: 64,280 - 7 * 8036 = 8028 of them, which would be lost
    // without this write.
    out.write(reinterpret_cast<const char*>(records.Data().data()), static_cast<std::streamsize>(records.Size()));
}

void WriteSmr(const fs::path& path, std::mt19937& random)
{
    SmrTestFile f;
    f.length = 0;
    // 2^30 bytes over 16 channels and 32,000 bytes per block give 2097 blocks per channel, rounded
    // down.
    const int blocks = static_cast<int>((int64_t{1} << 30) / kChannels / (2 * kSmrBlockSamples));
    std::vector<int16_t> samples(kSmrBlockSamples);
    for (int c = 0; c < kChannels; ++c) {
        SmrTestChannel ch;
        ch.title = "ch" + std::to_string(c);
        ch.physical = c;
        ch.divider = 40;
        // A 20-byte block head plus the samples, so each block is exactly full.
        ch.blockSize = 20 + 2 * kSmrBlockSamples;
        for (int b = 0; b < blocks; ++b) {
            for (int16_t& s : samples)
                s = static_cast<int16_t>(static_cast<int>(random() % 8192) - 4096);
            // A block starts 16000 * 40 = 640,000 ticks after the one before it. The last start,
            // 2096 * 640,000 = 1,341,440,000, still fits a 32-bit int; many more blocks would
            // overflow it.
            ch.Samples(b * kSmrBlockSamples * 40, samples);
        }
        f.channels.push_back(std::move(ch));
    }
    f.Build().WriteTo(path.string());
}

struct Files {
    fs::path ncsFolder;
    fs::path smr;
    // Sizes on disk, headers included; Run uses them for the throughput figure.
    int64_t ncsBytes = 0;
    int64_t smrBytes = 0;
    bool ready = false;
};

Files& TheFiles()
{
    // The static makes the first caller write the files, and both benchmarks then share them. An
    // early return leaves ready false, which Run turns into a skip.
    static Files files = [] {
        Files f;
        std::error_code ec;
        const fs::space_info space = fs::space(fs::temp_directory_path(), ec);
        if (ec || space.available < 2'500'000'000ULL)
            return f;
        // The fixed seed gives the same samples in every run.
        std::mt19937 random(3);
        f.ncsFolder = Folder() / "ncs";
        fs::create_directories(f.ncsFolder);
        for (int c = 0; c < kChannels; ++c) {
            // Numbering from 10 gives CSC10 to CSC25, all with two digits, so sorting by name is
            // also channel order; CSC2 would sort after CSC10.
            const fs::path p = f.ncsFolder / ("CSC" + std::to_string(c + 10) + ".ncs");
            WriteNcs(p, c, random);
            f.ncsBytes += static_cast<int64_t>(fs::file_size(p));
        }
        f.smr = Folder() / "big.smr";
        WriteSmr(f.smr, random);
        f.smrBytes = static_cast<int64_t>(fs::file_size(f.smr));
        RegisterImportReaders();
        f.ready = true;
        return f;
    }();
    return files;
}

// Directory iteration has no defined order, so the paths are sorted; the first one is what
// ReadOnce hands to the reader.
std::vector<fs::path> NcsPaths()
{
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(TheFiles().ncsFolder))
        paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The numpy reference and neo, each in its own Python process.
const char* const kNcsNumpySetup =
    "import glob, numpy as np, sys\n"
    "paths = sorted(glob.glob(FOLDER + '/ncs/*.ncs'))\n"
    "rec = np.dtype([('t', '<u8'), ('ch', '<u4'), ('f', '<u4'), ('n', '<u4'), ('s', '<i2', 512)])\n";
const char* const kNcsNumpy =
    "out = []\n"
    "for p in paths:\n"
    "    r = np.fromfile(p, dtype=rec, offset=16384)\n"
    "    out.append((r['t'] // 20, r['s'].reshape(-1).copy()))\n";
const char* const kSmrNumpySetup =
    "import numpy as np\n"
    "PATH = FOLDER + '/big.smr'\n";
// Follows each channel's chain as the file stores it: the 140-byte channel entries start at byte
// 512, so channel 2 has bytes 792 to 931. Each block head gives the next block's offset, and an
// offset of 0 or less ends the chain early.
const char* const kSmrNumpy =
    "raw = np.fromfile(PATH, dtype=np.uint8)\n"
    "n = int(raw[30:32].view('<i2')[0])\n"
    "out = []\n"
    "for c in range(n):\n"
    "    h = raw[512 + 140 * c: 652 + 140 * c]\n"
    "    at = int(h[6:10].view('<i4')[0]); blocks = int(h[14:16].view('<u2')[0])\n"
    "    times, parts = [], []\n"
    "    for b in range(blocks):\n"
    "        if at <= 0: break\n"
    "        head = raw[at:at + 20]\n"
    "        items = int(head[18:20].view('<i2')[0])\n"
    "        times.append(int(head[8:12].view('<i4')[0]))\n"
    "        parts.append(raw[at + 20: at + 20 + 2 * items].view('<i2'))\n"
    "        at = int(head[4:8].view('<i4')[0])\n"
    "    out.append((np.array(times), np.concatenate(parts)))\n";
// The header parse sits in the timed statement, as our reader's time also covers its header work.
const char* const kNcsNeo =
    "from neo.rawio import NeuralynxRawIO\n"
    "r = NeuralynxRawIO(dirname=FOLDER + '/ncs'); r.parse_header()\n"
    "for s in range(r.segment_count(0)):\n"
    "    for k in range(len(r.header['signal_streams'])):\n"
    "        r.get_analogsignal_chunk(0, s, None, None, k, None)\n";
const char* const kSmrNeo =
    "from neo.rawio import Spike2RawIO\n"
    "r = Spike2RawIO(filename=FOLDER + '/big.smr'); r.parse_header()\n"
    "for s in range(r.segment_count(0)):\n"
    "    for k in range(len(r.header['signal_streams'])):\n"
    "        r.get_analogsignal_chunk(0, s, None, None, k, None)\n";

// Times one import into a new document. For Neuralynx only the first file is named, yet all 16
// channels must arrive, so the reader has to find the others in the folder. The return value is
// computed before doc is destroyed, so freeing the samples is not counted.
double ReadOnce(bool ncs)
{
    const auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQelDoc>();
    const int ok = ncs ? ImportNeuralynx(*doc, NcsPaths().front().string(), ImportOptions())
                       : ImportSpike2(*doc, TheFiles().smr.string(), CSpike2Options());
    // An incomplete import would look fast, so it throws instead of giving a time.
    if (!ok || doc->m_Continuous.size() != static_cast<size_t>(kChannels))
        throw std::runtime_error("the reader refused the benchmark file");
    return bench::Seconds(start);
}

// Adds up the times of the single reads; listing the folder and asking for file sizes stay outside
// the sum.
double PlainReadAll(bool ncs)
{
    double seconds = 0.0;
    if (ncs) {
        for (const fs::path& p : NcsPaths())
            seconds += bench::PlainRead(p.string(), static_cast<int64_t>(fs::file_size(p)));
    } else {
        seconds = bench::PlainRead(TheFiles().smr.string(), TheFiles().smrBytes);
    }
    return seconds;
}

void Run(benchmark::State& state, bool ncs)
{
    if (!TheFiles().ready) {
        state.SkipWithError("skipped: less than 2.5 GB free in the temporary folder");
        return;
    }
    PlainReadAll(ncs); // untimed: the files into the page cache
    ReadOnce(ncs);     // and our arrays' memory warm
    benchref::CMedianTime ours, plain;
    // Plain read and import alternate within each round, so a slow spell of the machine touches
    // both medians. Only the import's seconds become the iteration time.
    for (auto _ : state) {
        plain.Add(PlainReadAll(ncs));
        const double seconds = ReadOnce(ncs);
        ours.Add(seconds);
        state.SetIterationTime(seconds);
    }
    // A line of Python that defines FOLDER, which the setups and statements refer to; it must come
    // before them.
    const std::string folder = "FOLDER = " + std::string("'") + Folder().string() + "'\n";
    const double numpy = benchref::PythonMedianSeconds(folder + (ncs ? kNcsNumpySetup : kSmrNumpySetup),
                                                  ncs ? kNcsNumpy : kSmrNumpy, 3, 1);
    const double neo = benchref::PythonMedianSeconds(folder, ncs ? kNcsNeo : kSmrNeo, 2, 0);
    const double median = ours.Get();
    state.counters["ms"] = median * 1e3;
    state.counters["plain_ms"] = plain.Get() * 1e3;
    // Ratios above 1 mean ours is faster: 200 ms plain against 250 ms ours gives 0.8.
    state.counters["plain_over_ours"] = plain.Get() / median;
    state.counters["numpy_ms"] = numpy * 1e3;
    state.counters["numpy_over_ours"] = numpy / median;
    state.counters["neo_ms"] = neo * 1e3;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (ncs ? TheFiles().ncsBytes : TheFiles().smrBytes));
}

void BM_Ncs16Channels1GB(benchmark::State& state) { Run(state, true); }
void BM_Smr16Channels1GB(benchmark::State& state) { Run(state, false); }

// Manual time is required, since Run reports its own seconds and the loop also holds the plain
// reads.
BENCHMARK(BM_Ncs16Channels1GB)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smr16Channels1GB)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Runs before the benchmarks allocate anything large, so all of them work under the same
    // memory policy.
    ApplyMemoryPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code form does not throw, also when a skipped run never made the folder.
    fs::remove_all(Folder(), ec);
    return 0;
}
