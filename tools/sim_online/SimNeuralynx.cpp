// A Neuralynx client library for the tests: it plays the scenario named by
// QEL_SIM_NEURALYNX_SCENARIO. Settings: "version N" (default 101),
// "connect 0 TEXT..." (refuse with the text). Records (NAME "-" for an
// empty name): "spike NAME ELECTRODE CELL US", "event NAME TTL US",
// "record TYPE NAME ELECTRODE CELL US". "nothing" makes a fetch report no
// data.

#include "io/online/NeuralynxClientApi.h"
#include "tools/sim_online/Scenario.h"

#include <algorithm>
#include <cstring>

namespace {

// The one state the exported calls share: GetLibraryVersion fills it, ConnectToNLServer reads its
// error and settings, and GetTimestamps moves m_Next through its batches. Until GetLibraryVersion
// has run it is empty, so a connect succeeds and a fetch finds no batch.
sim::Scenario g_Scenario;

// Adds no terminator: a shorter name ends in the zeros MakeRecord put there, one that fills the
// field has none.
[[maybe_unused]] void SetName(NlxRecord& r, const std::string& name)
{
    if (name != "-")
        std::memcpy(r.Name, name.data(), std::min(name.size(), sizeof r.Name));
}

[[maybe_unused]] NlxRecord MakeRecord(const std::vector<std::string>& w)
{
    NlxRecord r;
    std::memset(&r, 0, sizeof r);
    const std::string& kind = w[0];
    const std::string name = w.size() > 1 ? w[1] : "-";
    if (kind == "spike") {
        r.Type = NLX_SPIKE_TYPE;
        SetName(r, name);
        // Word gives 0 for a missing word, so "spike - 3" makes electrode 3, cell 0, time 0.
        r.Electrode = static_cast<int32_t>(sim::Word(w, 2));
        r.Cell = static_cast<int32_t>(sim::Word(w, 3));
        r.TimeStamp = sim::Word(w, 4);
    } else if (kind == "event") {
        r.Type = NLX_EVENT_TYPE;
        SetName(r, name);
        r.Cell = static_cast<int32_t>(sim::Word(w, 2));
        r.TimeStamp = sim::Word(w, 3);
    } else {
        r.Type = static_cast<int32_t>(sim::Word(w, 1));
        SetName(r, w.size() > 2 ? w[2] : "-");
        r.Electrode = static_cast<int32_t>(sim::Word(w, 3));
        r.Cell = static_cast<int32_t>(sim::Word(w, 4));
        r.TimeStamp = sim::Word(w, 5);
    }
    return r;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetLibraryVersion(void)
{
    try {
        // Replaces the whole scenario, m_Next included, so another call plays it from the first
        // batch again. A file that cannot be read still gives the default version; its error comes
        // out at connect.
        g_Scenario = sim::LoadScenario("QEL_SIM_NEURALYNX_SCENARIO", {"spike", "event", "record"});
        return static_cast<int>(g_Scenario.Number("version", NLX_LIBRARY_VERSION));
    } catch (...) {
        return 0;
    }
}

__attribute__((visibility("default"))) int ConnectToNLServer(const char* server, char* error)
{
    std::string text;
    if (!g_Scenario.m_Error.empty()) {
        text = g_Scenario.m_Error;
    } else if (const auto* refuse = g_Scenario.Setting("connect"); refuse && !refuse->empty() && (*refuse)[0] == "0") {
        for (size_t i = 1; i < refuse->size(); ++i)
            text += (i > 1 ? " " : "") + (*refuse)[i];
        if (text.empty())
            text = std::string("server '") + server + "' does not answer";
    } else {
        return 1;
    }
    // Longer text is cut to leave one byte for the terminator.
    const size_t n = std::min(text.size(), static_cast<size_t>(NLX_ERROR_BUFFER - 1));
    std::memcpy(error, text.data(), n);
    error[n] = '\0';
    return 0;
}

__attribute__((visibility("default"))) int DisconnectFromNLServer(void)
{
    return 1;
}

#ifndef QEL_SIM_WITHOUT_TIMESTAMPS
__attribute__((visibility("default"))) int GetTimestamps(int* count, NlxRecord* records)
{
    try {
        // On entry count is the room in records; a negative one becomes 0 here, as the cast to
        // size_t below would make it huge.
        const int capacity = std::max(*count, 0);
        *count = 0;
        if (g_Scenario.m_Next >= g_Scenario.m_Batches.size())
            return 0;
        // The batch is used up even when it reports no data, so the next fetch goes on to the
        // following one.
        const sim::Batch& batch = g_Scenario.m_Batches[g_Scenario.m_Next++];
        if (batch.m_Nothing || batch.m_Throw)
            return 0;
        // Records beyond the capacity are dropped, not kept for the next fetch. A "count"
        // directive changes only the number reported: with room for both, 2 records and "count
        // 500" fill 2 entries and report 500.
        const size_t n = std::min(batch.m_Records.size(), static_cast<size_t>(capacity));
        for (size_t i = 0; i < n; ++i)
            records[i] = MakeRecord(batch.m_Records[i]);
        *count = batch.m_HasCount ? static_cast<int>(batch.m_Count) : static_cast<int>(n);
        return 1;
    } catch (...) {
        *count = 0;
        return 0;
    }
}
#endif

} // extern "C"
