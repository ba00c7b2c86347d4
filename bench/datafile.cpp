// Writing and reading a 1 GB .qel file (one continuous variable of 5 x 10^8
// samples and a neuron of 10^7 timestamps) beside plain write()/read() of the
// same number of bytes, in the same run. Both sides flush to the disk
// (fsync) when writing; the reads come from the page cache on both sides.
// Counters as BenchReference.h describes (ms, plain_ms, plain_over_ours),
// and peak_MB (peak resident memory during our operation, reset before it)
// with peak_per_data (that peak over the data size).
// Skips when the temporary folder has less than 3 GB free; removes its files.
//
// BM_DataFileOpenTimestamps opens a file of one neuron with 5 x 10^8
// timestamps (2 GB; QEL_BENCH_OPEN_TIMESTAMPS sets another count) through
// the document, as File > Open does (the reader and the checks after it),
// beside a plain read() of its bytes, with the same peak counters (over the
// memory before the open). /0: ascending timestamps; /1: all of them 0, as
// in a damaged file, which the checks after reading repair to one. Each
// also opens a file whose header claims that many timestamps but holds
// 1000, which must be refused without the memory (claimed_peak_MB).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "bench/BenchReference.h"
#include "bench/BenchUtil.h"
#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/MemoryPolicy.h"

namespace {

namespace fs = std::filesystem;
using bench::PeakRss;
using bench::ReadAll;
using bench::ResetPeakRss;
using bench::Seconds;

constexpr int64_t kSamples = 500'000'000;
constexpr int64_t kTimestamps = 10'000'000;
constexpr double kNeededBytes = 3e9;

struct Files {
    fs::path dir;
    fs::path qel;
    fs::path plain;
    int64_t dataBytes = 0;
};

Files& TheFiles()
{
    static Files files = [] {
        Files f;
        f.dir = fs::temp_directory_path() / ("qel-bench-" + std::to_string(::getpid()));
        f.qel = f.dir / "big.qel";
        f.plain = f.dir / "plain.bin";
        return f;
    }();
    return files;
}

bool EnoughSpace()
{
    std::error_code ec;
    fs::space_info info = fs::space(fs::temp_directory_path(), ec);
    return !ec && static_cast<double>(info.available) >= kNeededBytes;
}

void WriteAll(int fd, const char* p, int64_t n)
{
    while (n > 0) {
        ssize_t done = ::write(fd, p, static_cast<size_t>(n));
        if (done <= 0)
            throw std::runtime_error("write failed");
        p += done;
        n -= done;
    }
}

// The plain side: the same bytes from the same memory, one write() each.
double PlainWrite(const CPar& neuron, const CPar& cont, const fs::path& path)
{
    auto start = std::chrono::steady_clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("open failed");
    std::vector<char> headers(static_cast<size_t>(kQelFileHeaderSize + 2 * kQelVarHeaderSize + 16), 0);
    WriteAll(fd, headers.data(), static_cast<int64_t>(headers.size()));
    WriteAll(fd, reinterpret_cast<const char*>(neuron.m_Timestamps.data()),
             static_cast<int64_t>(neuron.m_Timestamps.size() * 4));
    WriteAll(fd, reinterpret_cast<const char*>(cont.m_Samples.data()), static_cast<int64_t>(cont.m_Samples.size() * 2));
    ::fsync(fd);
    ::close(fd);
    return Seconds(start);
}

void BM_DataFileWrite(benchmark::State& state)
{
    Files& files = TheFiles();
    if (!EnoughSpace()) {
        state.SkipWithError("skipped: less than 3 GB free in the temporary folder");
        return;
    }
    fs::create_directories(files.dir);
    std::vector<CPar*> neurons{new CPar("sig001a", 40000.0, 0)};
    std::vector<CPar*> continuous{new CPar("AD01", PAR_CONTINUOUS)};
    CPar& neuron = *neurons[0];
    CPar& cont = *continuous[0];
    neuron.m_Timestamps.resize(kTimestamps);
    for (int64_t i = 0; i < kTimestamps; ++i)
        neuron.m_Timestamps[static_cast<size_t>(i)] = static_cast<int32_t>(i * 100);
    cont.m_Value = 40000.0;
    cont.m_Y = 1000.0;
    cont.m_Samples.resize(kSamples);
    for (int64_t i = 0; i < kSamples; ++i)
        cont.m_Samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 7);
    cont.m_Timestamps = {0};
    cont.m_Ends = {0, static_cast<int32_t>(kSamples)};
    files.dataBytes = kTimestamps * 4 + kSamples * 2;

    QelWriteSource source;
    source.m_TimestampFrequency = 40000.0;
    source.m_Lists[QELVAR_NEURON] = &neurons;
    source.m_Lists[QELVAR_CONTINUOUS] = &continuous;

    benchref::CMedianTime rounds;
    benchref::CMedianTime plainRounds;
    int64_t peak = 0;
    // Untimed: the first gigabyte written in a run pays for growing the page
    // cache, whichever side writes it.
    PlainWrite(neuron, cont, files.plain);
    int round = 0;
    for (auto _ : state) {
        // The two sides take turns going first: on a busy machine the first
        // big write of a round pays for the page cache of the last one.
        double plain = (round % 2 == 1) ? PlainWrite(neuron, cont, files.plain) : 0.0;
        ResetPeakRss();
        auto start = std::chrono::steady_clock::now();
        CDataFileWriter writer(source);
        CQelSafeFileSink sink(files.qel.string());
        if (!sink.Open()) {
            state.SkipWithError("cannot create the file");
            break;
        }
        writer.Write(sink);
        sink.Commit();
        double qel = Seconds(start);
        peak = std::max(peak, PeakRss());
        if (round++ % 2 == 0)
            plain = PlainWrite(neuron, cont, files.plain);
        state.SetIterationTime(qel);
        rounds.Add(qel);
        plainRounds.Add(plain);
    }
    benchref::Report(state, "plain", rounds.Get(), plainRounds.Get());
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_data"] = static_cast<double>(peak) / static_cast<double>(files.dataBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files.dataBytes);
    delete neurons[0];
    delete continuous[0];
}

// The plain side: one read() into a fresh buffer of huge pages, as the
// reader asks for its arrays; with 4 KB pages the page faults alone cost
// several times the copy.
double PlainRead(const fs::path& path, int64_t bytes)
{
    constexpr size_t kHuge = size_t{1} << 21;
    const size_t size = (static_cast<size_t>(bytes) + kHuge - 1) / kHuge * kHuge;
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::aligned_alloc(kHuge, size)), &std::free);
    if (!buffer)
        throw std::runtime_error("out of memory");
    (void)::madvise(buffer.get(), size, MADV_HUGEPAGE);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("open failed");
    ReadAll(fd, buffer.get(), bytes);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
    return Seconds(start);
}

void BM_DataFileRead(benchmark::State& state)
{
    Files& files = TheFiles();
    if (!fs::exists(files.qel) || !fs::exists(files.plain)) {
        state.SkipWithError("skipped: nothing was written");
        return;
    }
    const int64_t plainBytes = static_cast<int64_t>(fs::file_size(files.plain));
    benchref::CMedianTime rounds;
    benchref::CMedianTime plainRounds;
    int64_t peak = 0;
    PlainRead(files.plain, plainBytes); // untimed, as for the writes
    int round = 0;
    for (auto _ : state) {
        if (round % 2 == 1)
            plainRounds.Add(PlainRead(files.plain, plainBytes));
        ResetPeakRss();
        auto start = std::chrono::steady_clock::now();
        {
            CQelFileSource file;
            QelFileContents contents;
            if (!file.Open(files.qel.string())) {
                state.SkipWithError("cannot open the file");
                break;
            }
            CDataFileReader reader;
            reader.Read(file, contents);
            benchmark::DoNotOptimize(contents.m_Vars[QELVAR_CONTINUOUS][0]->m_Samples.data());
            const double seconds = Seconds(start);
            state.SetIterationTime(seconds);
            rounds.Add(seconds);
            peak = std::max(peak, PeakRss());
        }
        if (round++ % 2 == 0)
            plainRounds.Add(PlainRead(files.plain, plainBytes));
    }
    benchref::Report(state, "plain", rounds.Get(), plainRounds.Get());
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_data"] = static_cast<double>(peak) / static_cast<double>(files.dataBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files.dataBytes);
}

int64_t OpenTimestampCount()
{
    const char* text = std::getenv("QEL_BENCH_OPEN_TIMESTAMPS");
    const long long n = text ? std::atoll(text) : 0;
    return n > 0 ? n : 500'000'000;
}

// The file of one neuron: headers from the layout, timestamps in pieces, so
// that writing it never holds them all. With `held` below the claimed count
// the file ends early.
void WriteNeuronFile(const fs::path& path, int64_t claimed, int64_t held, bool zeros)
{
    QelFileHeader header;
    header.m_TimestampFrequency = 40000.0;
    header.m_VarCount = 1;
    header.m_EndTick = static_cast<int32_t>(std::min<int64_t>(claimed + 1, INT32_MAX));
    QelVarHeader neuron;
    neuron.m_Kind = QELVAR_NEURON;
    neuron.m_HeaderVersion = 101;
    neuron.m_Name = "sig001a";
    neuron.m_DataOffset = static_cast<int32_t>(kQelFileHeaderSize + kQelVarHeaderSize);
    neuron.m_Count = static_cast<int32_t>(claimed);
    std::vector<uint8_t> bytes(static_cast<size_t>(kQelFileHeaderSize + kQelVarHeaderSize));
    EncodeFileHeader(header, bytes.data());
    EncodeVarHeader(neuron, bytes.data() + kQelFileHeaderSize);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("open failed");
    WriteAll(fd, reinterpret_cast<const char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    std::vector<int32_t> piece(1 << 20);
    for (int64_t done = 0; done < held;) {
        const int64_t k = std::min<int64_t>(held - done, static_cast<int64_t>(piece.size()));
        for (int64_t i = 0; i < k; ++i)
            piece[static_cast<size_t>(i)] = zeros ? 0 : static_cast<int32_t>(done + i + 1);
        WriteAll(fd, reinterpret_cast<const char*>(piece.data()), k * 4);
        done += k;
    }
    ::close(fd);
}

void BM_DataFileOpenTimestamps(benchmark::State& state)
{
    Files& files = TheFiles();
    if (!EnoughSpace()) {
        state.SkipWithError("skipped: less than 3 GB free in the temporary folder");
        return;
    }
    fs::create_directories(files.dir);
    const int64_t count = OpenTimestampCount();
    const fs::path path = files.dir / "neuron.qel";
    const fs::path claimed = files.dir / "claimed.qel";
    const bool zeros = state.range(0) == 1;
    WriteNeuronFile(path, count, count, zeros);
    WriteNeuronFile(claimed, count, 1000, zeros);
    const int64_t dataBytes = count * 4;

    benchref::CMedianTime rounds;
    benchref::CMedianTime plainRounds;
    int64_t peak = 0;
    int64_t claimedPeak = 0;
    PlainRead(path, static_cast<int64_t>(fs::file_size(path))); // untimed
    int round = 0;
    for (auto _ : state) {
        if (round % 2 == 1)
            plainRounds.Add(PlainRead(path, static_cast<int64_t>(fs::file_size(path))));
        const int64_t before = bench::CurrentRss();
        ResetPeakRss();
        auto start = std::chrono::steady_clock::now();
        {
            CQelDoc doc;
            if (!doc.ReadDataFile(path.string()) || doc.m_Neurons.size() != 1
                || static_cast<int64_t>(doc.m_Neurons[0]->m_Timestamps.size()) != (zeros ? 1 : count)) {
                state.SkipWithError("the file did not open whole");
                break;
            }
            const double seconds = Seconds(start);
            state.SetIterationTime(seconds);
            rounds.Add(seconds);
            peak = std::max(peak, PeakRss() - before);
        }
        {
            ResetPeakRss();
            const int64_t at = bench::CurrentRss();
            CQelDoc doc;
            if (doc.ReadDataFile(claimed.string())) {
                state.SkipWithError("a file holding 1000 of its timestamps opened");
                break;
            }
            claimedPeak = std::max(claimedPeak, PeakRss() - at);
        }
        if (round++ % 2 == 0)
            plainRounds.Add(PlainRead(path, static_cast<int64_t>(fs::file_size(path))));
    }
    benchref::Report(state, "plain", rounds.Get(), plainRounds.Get());
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_data"] = static_cast<double>(peak) / static_cast<double>(dataBytes);
    state.counters["claimed_peak_MB"] = static_cast<double>(claimedPeak) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dataBytes);
    fs::remove(path);
    fs::remove(claimed);
}

BENCHMARK(BM_DataFileWrite)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataFileRead)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataFileOpenTimestamps)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ApplyMemoryPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TheFiles().dir, ec);
    return 0;
}
