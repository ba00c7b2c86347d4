// Opening a .qel file of 100,000 events of one timestamp each (about 21 MB,
// almost all of it variable headers) as a document, beside reading the same
// file with CDataFileReader alone, in the same run. The document's open adds
// the post-import step: the checks, the name cleaning, the sorted lists.
// Counters as BenchReference.h describes, the reader alone as the reference;
// the goal is reader_over_ours at least 0.5.
// The file lives in the temporary folder and is removed at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchReference.h"
#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "platform/Format.h"
#include "platform/MemoryPolicy.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 100'000;

fs::path TheFile()
{
    static const fs::path path = [] {
        fs::path dir = fs::temp_directory_path() / ("qel-bench-open-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::path file = dir / "events.qel";
        // Names ascending, as the writer orders a document's lists.
        std::vector<CPar*> events;
        events.reserve(kEvents);
        for (int i = 0; i < kEvents; ++i) {
            auto* var = new CPar(FormatString("Event%06d", i).c_str(), 40000.0, 0);
            var->m_Timestamps = {i * 10 + 5};
            events.push_back(var);
        }
        QelWriteSource source;
        source.m_TimestampFrequency = 40000.0;
        source.m_EndTick = kEvents * 10 + 10;
        source.m_Lists[QELVAR_EVENT] = &events;
        CDataFileWriter writer(source);
        CQelSafeFileSink sink(file.string());
        if (sink.Open()) {
            writer.Write(sink);
            sink.Commit();
        }
        for (CPar* var : events)
            delete var;
        return file;
    }();
    return path;
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double ReadAlone(const std::string& path)
{
    auto start = std::chrono::steady_clock::now();
    CQelFileSource file;
    QelFileContents contents;
    if (!file.Open(path))
        return -1.0;
    CDataFileReader reader;
    reader.Read(file, contents);
    benchmark::DoNotOptimize(contents.m_Vars[QELVAR_EVENT].data());
    return Seconds(start);
}

double OpenDocument(const std::string& path, size_t& events)
{
    auto start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CQelDoc>();
    if (!doc->OnOpenDocument(path, ReaderKind::None, ImportOptions()))
        return -1.0;
    events = doc->m_Events.size();
    const double seconds = Seconds(start);
    doc.reset();
    return seconds;
}

void BM_OpenManyEvents(benchmark::State& state)
{
    const std::string path = TheFile().string();
    if (!fs::exists(path)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    ReadAlone(path); // untimed: brings the file into the page cache
    benchref::CMedianTime opens;
    benchref::CMedianTime reads;
    size_t events = 0;
    int round = 0;
    for (auto _ : state) {
        // The sides take turns going first.
        double read = (round % 2 == 1) ? ReadAlone(path) : 0.0;
        const double open = OpenDocument(path, events);
        if (round++ % 2 == 0)
            read = ReadAlone(path);
        if (open < 0.0 || read < 0.0) {
            state.SkipWithError("cannot read the file");
            return;
        }
        state.SetIterationTime(open);
        opens.Add(open);
        reads.Add(read);
    }
    if (events != static_cast<size_t>(kEvents)) {
        state.SkipWithError("the document did not hold every event");
        return;
    }
    benchref::Report(state, "reader", opens.Get(), reads.Get());
}

BENCHMARK(BM_OpenManyEvents)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ApplyMemoryPolicy();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TheFile().parent_path(), ec);
    return 0;
}
