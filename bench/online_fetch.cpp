// One fetch of 10,000 spike records from the simulated Plexon client
// library into an online document that already holds 10^7 timestamps,
// beside the same library call appending the same timestamps to plain
// vectors (one per channel and unit, as full as the document's). Goal:
// within 3 times the plain vectors, and far below the update interval
// ("UpdateInt", 10 s by default). Counters: ms, plain_vectors_ms,
// plain_vectors_over_ours, update_interval_over_ours.

#include <benchmark/benchmark.h>

#include "BenchReference.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/online/PlexonOnline.h"
#include "bench/BenchMain.h"
#include "tests/support/OnlineScenario.h"

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int64_t kHeld = 10000000;

struct Setup {
    std::unique_ptr<CQelDoc> doc;
    COnlineLibrary library;
    PL_GetTimeStampStructuresFn fetch = nullptr;
    std::array<std::vector<int32_t>, 130 * 5> vectors;
    std::vector<PL_Event> buffer = std::vector<PL_Event>(kRecords);
    ImportOptions options;
};

void Prepare(Setup& setup)
{
    ImportOptions& options = setup.options;
    options.m_PlexonOnline.m_LibraryFolder = QEL_SIM_ONLINE_DIR "/full";
    options.m_PlexonOnline.m_ResetType = 3; // never reset
    WritePlexonScenario("tick 25\ngenerate " + std::to_string(kRecords) + "\n");
    setup.doc = std::make_unique<CQelDoc>();
    if (!ConnectPlexonClient(*setup.doc, options))
        return;
    while (setup.doc->m_Neurons.empty() ||
           static_cast<int64_t>(setup.doc->m_Neurons.size() * setup.doc->m_Neurons[0]->m_Timestamps.size()) < kHeld)
        setup.doc->UpdateFromPlexonServer(options);
    // The plain vectors start as full as the document's variables.
    for (const CPar* var : setup.doc->m_Neurons)
        setup.vectors[static_cast<size_t>(var->m_Channel * 5 + var->m_Unit)] = var->m_Timestamps;
    setup.library.Load(QEL_SIM_ONLINE_DIR "/full", kPlexClientLibrary);
    setup.fetch = setup.library.Get<PL_GetTimeStampStructuresFn>("PL_GetTimeStampStructures");
}

// Made on first use and torn down by main: the document must say goodbye to
// the client library while the library's globals still live. Left to the exit
// handlers, a static made before the library was loaded would be destroyed
// after the library's own globals, and PL_CloseClient would write into them.
std::unique_ptr<Setup>& Holder()
{
    static std::unique_ptr<Setup> s;
    return s;
}

Setup& Shared()
{
    std::unique_ptr<Setup>& s = Holder();
    if (!s) {
        s = std::make_unique<Setup>();
        Prepare(*s);
    }
    return *s;
}

void BM_PlexonFetch(benchmark::State& state)
{
    Setup& s = Shared();
    if (!s.fetch || !s.doc || !s.doc->m_PlexonOnline) {
        state.SkipWithError("the simulated Plexon library could not be loaded");
        return;
    }
    int64_t held = 0;
    for (const CPar* var : s.doc->m_Neurons)
        held += static_cast<int64_t>(var->m_Timestamps.size());
    state.counters["held_timestamps"] = static_cast<double>(held);
    benchref::CMedianTime ours;
    benchref::RunBeside(
        state, "plain_vectors",
        [&] {
            const double seconds = benchref::Seconds([&] { s.doc->UpdateFromPlexonServer(s.options); });
            ours.Add(seconds);
        },
        [&] {
            int count = kRecords;
            s.fetch(&count, s.buffer.data());
            for (int i = 0; i < count; ++i) {
                const PL_Event& r = s.buffer[static_cast<size_t>(i)];
                s.vectors[static_cast<size_t>(r.Channel * 5 + r.Unit)].push_back(static_cast<int32_t>(r.TimeStamp));
            }
        });
    state.counters["update_interval_over_ours"] = ours.Get() > 0.0 ? 10.0 / ours.Get() : 0.0;
}

} // namespace

BENCHMARK(BM_PlexonFetch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
int main(int argc, char** argv)
{
    if (!RunQelBenchmarks(argc, argv))
        return 1;
    Holder().reset();
    return 0;
}
