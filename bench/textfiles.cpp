// Importing 200 MB of name/timestamp pairs beside a plain std::from_chars
// loop over the same file's bytes (read into a reused buffer), and writing
// and reading a 1 GB Stranger file beside plain write()/read() of the same
// bytes, in the same run. numpy.loadtxt's time for the pairs is measured on
// the first 10 MB and scaled (numpy_loadtxt_ms_scaled): reading the whole
// file would take minutes. Counters as BenchReference.h describes.
// Skips when the temporary folder has less than 3 GB free; removes its files.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchUtil.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/export/StrangerWriter.h"
#include "io/import/StrangerReader.h"
#include "io/import/TextImport.h"
#include "platform/Options.h"

namespace {

namespace fs = std::filesystem;

// The benchmarks share one set of paths, and each hands benchref::RunBeside two callbacks, ours
// first and the plain one second, that work on the same amount of data. The pairs benchmark
// generates its own text files, while the write benchmark fills a static document and leaves two
// files of equal content size behind. The read benchmark creates nothing and opens those two
// files, so it has to run after the write. Generated input is the same in every run, because the
// random seed is fixed and the ticks follow a formula.
constexpr int64_t kPairsBytes = 200'000'000;
constexpr int64_t kLoadtxtBytes = 10'000'000;
constexpr int64_t kStrTicks = 250'000'000; // 1 GB of ticks
constexpr int kStrNeurons = 4;

// The process id in the folder name keeps simultaneous runs apart. dir must stay the first member,
// because the other paths are built from it and members are initialised in declaration order.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("qel-bench-text-" + std::to_string(::getpid()));
    fs::path pairs = dir / "pairs.txt";
    fs::path pairsHead = dir / "pairs-head.txt";
    fs::path str = dir / "big.str";
    fs::path plain = dir / "plain.bin";
    ~Files()
    {
        // With an error code, remove_all reports a failure there instead of throwing, and an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Files& TheFiles()
{
    // Built on first use and destroyed at normal process exit, so the files outlive the benchmark
    // that wrote them.
    static Files files;
    return files;
}

// The files add up to about 2.2 GB: 200 MB and 10 MB of pairs plus two of 1 GB. A failed query
// counts as too little space.
bool EnoughSpace()
{
    std::error_code ec;
    const fs::space_info info = fs::space(fs::temp_directory_path(), ec);
    return !ec && info.available >= 3'000'000'000ull;
}

// Pairs of 16 channels in time order, "sig003a 12.345678" per line.
void WritePairs(const fs::path& path, int64_t bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        throw std::runtime_error("cannot write the pairs file");
    // The fixed seed makes each call produce the same lines, so the 10 MB file is an exact prefix
    // of the 200 MB one.
    std::mt19937 rng(5);
    double t = 0.0;
    int64_t written = 0;
    char line[64];
    while (written < bytes) {
        // Steps run from 100 to 1099 microseconds. Six decimals therefore still show every step,
        // and the printed times strictly increase.
        t += 1e-4 + (rng() % 1000) * 1e-6;
        const int n = std::snprintf(line, sizeof line, "sig%03da %.6f\n", static_cast<int>(rng() % 16) + 1, t);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
        // The size is checked only between lines, so the file ends on a whole line and may pass
        // the target by part of one.
        written += n;
    }
    std::fclose(f);
}

// The plain side: the file read whole into a buffer kept between runs, then
// every second word parsed with std::from_chars.
double PlainPairs(const fs::path& path, std::vector<char>& buffer)
{
    const auto start = std::chrono::steady_clock::now();
    const int64_t size = static_cast<int64_t>(fs::file_size(path));
    buffer.resize(static_cast<size_t>(size));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bench::ReadAll(fd, buffer.data(), size);
    ::close(fd);
    const char* p = buffer.data();
    const char* end = p + size;
    double sum = 0.0;
    bool number = false;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r'))
            ++p;
        const char* w = p;
        while (p < end && !(*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r'))
            ++p;
        // Words alternate between name and time, starting with a name. The final newline yields
        // one empty word in the name position, which is not parsed.
        if (number) {
            double v = 0.0;
            // from_chars takes the range from w to p, so the buffer needs no terminating zero.
            std::from_chars(w, p, v);
            sum += v;
        }
        number = !number;
    }
    benchmark::DoNotOptimize(sum);
    return bench::Seconds(start);
}

void BM_TextPairsImport(benchmark::State& state)
{
    Files& files = TheFiles();
    if (!EnoughSpace()) {
        state.SkipWithError("skipped: less than 3 GB free in the temporary folder");
        return;
    }
    fs::create_directories(files.dir);
    WritePairs(files.pairs, kPairsBytes);
    WritePairs(files.pairsHead, kLoadtxtBytes);
    GetCoreOptions().m_DeafultTSFrequency = 40000.0;
    std::vector<char> buffer;
    PlainPairs(files.pairs, buffer); // untimed: the page cache and the buffer
    benchref::RunBeside(
        state, "from_chars",
        [&] {
            // A new document for each run means every import starts empty, and its destruction
            // falls inside the callback too.
            CQelDoc doc;
            if (!ImportTextPairs(doc, files.pairs.string(), ImportOptions()))
                state.SkipWithError("the import failed");
            benchmark::DoNotOptimize(doc.m_Neurons.data());
        },
        [&] { PlainPairs(files.pairs, buffer); });
    const double loadtxt = benchref::PythonMedianSeconds(
        "import numpy as np", "np.loadtxt('" + files.pairsHead.string() + "', dtype=[('n','U8'),('t','f8')])", 1, 0);
    // The factor is 200 MB / 10 MB = 20, which assumes that loadtxt's time grows linearly with the
    // file size.
    state.counters["numpy_loadtxt_ms_scaled"] = loadtxt * 1e3 * (double(kPairsBytes) / double(kLoadtxtBytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPairsBytes);
}

CQelDoc& StrDoc()
{
    static CQelDoc doc;
    return doc;
}

// Appends four variables of 62.5 million ticks each, so the document has to come in without
// neurons.
void FillStrDoc(CQelDoc& doc)
{
    doc.m_TimestampFrequency = 40000.0;
    for (int n = 0; n < kStrNeurons; ++n) {
        auto* var = new CPar(("sig00" + std::to_string(n + 1) + "a").c_str(), 40000.0, 0);
        var->m_Timestamps.resize(static_cast<size_t>(kStrTicks / kStrNeurons));
        // Neuron n gets ticks n, n + 8, n + 16 and so on, so no tick occurs twice across neurons.
        // The largest is 62,499,999 * 8 + 3 = 499,999,995, well within int32_t.
        for (size_t i = 0; i < var->m_Timestamps.size(); ++i)
            var->m_Timestamps[i] = static_cast<int32_t>(i * 8 + static_cast<size_t>(n));
        doc.m_Neurons.push_back(var);
    }
    doc.m_EndTick = static_cast<int32_t>(kStrTicks / kStrNeurons * 8 + 8);
}

double PlainWrite(const CQelDoc& doc, const fs::path& path)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A zero-filled block stands in for the header: 156 + 56 * 4 = 380 bytes for four neurons.
    std::vector<char> head(156 + 56 * doc.m_Neurons.size(), 0);
    if (::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
        throw std::runtime_error("write failed");
    for (const CPar* v : doc.m_Neurons) {
        const char* p = reinterpret_cast<const char*>(v->m_Timestamps.data());
        size_t n = v->m_Timestamps.size() * 4;
        // write() may accept fewer bytes than asked, so the loop advances by what was taken until
        // the train is out.
        while (n > 0) {
            const ssize_t done = ::write(fd, p, n);
            if (done <= 0)
                throw std::runtime_error("write failed");
            p += done;
            n -= static_cast<size_t>(done);
        }
    }
    ::fsync(fd);
    ::close(fd);
    return bench::Seconds(start);
}

void BM_StrangerWrite(benchmark::State& state)
{
    Files& files = TheFiles();
    if (!EnoughSpace()) {
        state.SkipWithError("skipped: less than 3 GB free in the temporary folder");
        return;
    }
    fs::create_directories(files.dir);
    CQelDoc& doc = StrDoc();
    FillStrDoc(doc);
    PlainWrite(doc, files.plain); // untimed, the first gigabyte grows the page cache
    benchref::RunBeside(
        state, "plain",
        [&] {
            if (!ExportStrangerFile(doc, files.str.string()))
                state.SkipWithError("the export failed");
        },
        [&] { PlainWrite(doc, files.plain); });
    // Counts the 4-byte ticks only, 1 GB per iteration, and leaves out the 380 header bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStrTicks * 4);
}

void BM_StrangerRead(benchmark::State& state)
{
    Files& files = TheFiles();
    // Both files come from BM_StrangerWrite, so this skips when that one was filtered out or
    // skipped itself.
    if (!fs::exists(files.str) || !fs::exists(files.plain)) {
        state.SkipWithError("skipped: nothing was written");
        return;
    }
    // The document's own memory is freed between runs: both sides get fresh
    // buffers each time.
    const int64_t bytes = static_cast<int64_t>(fs::file_size(files.plain));
    benchref::RunBeside(
        state, "plain",
        [&] {
            CQelDoc doc;
            if (!ReadStrangerFile(doc, files.str.string()))
                state.SkipWithError("the read failed");
            benchmark::DoNotOptimize(doc.m_Neurons.data());
        },
        [&] { bench::PlainRead(files.plain.string(), bytes); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStrTicks * 4);
}

} // namespace

BENCHMARK(BM_TextPairsImport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// Registration order matters here, since benchmarks run in that order by default and the read
// needs this one's files.
BENCHMARK(BM_StrangerWrite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrangerRead)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
QEL_BENCHMARK_MAIN()
