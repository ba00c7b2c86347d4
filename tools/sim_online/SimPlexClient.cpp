// A Plexon client library for the tests: it plays the scenario named by
// QEL_SIM_PLEXON_SCENARIO. Settings: "tick N" (default 25), "init N" (the
// registration result, default 1). Records: "spike CH UNIT TS",
// "event CH UNIT TS", "strobe WORD TS", "record TYPE CH UNIT TS". With
// "generate N" every fetch returns N spikes on channels 1 to 16.

#include "io/online/PlexClientApi.h"
#include "tools/sim_online/Scenario.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Shared by the exported calls: PL_InitClientEx2 loads it, each scripted fetch moves m_Next on by
// one batch, and PL_CloseClient puts an empty one in its place.
sim::Scenario g_Scenario;
// Time of the next generated spike. It runs on from fetch to fetch and goes back to 0 in
// PL_InitClientEx2, not in PL_CloseClient.
uint32_t g_GeneratedTime = 0;

// The fields are positional, and any kind other than the first three is read as "record". The
// attribute is needed because the one caller is compiled out with QEL_SIM_WITHOUT_STRUCTURES.
[[maybe_unused]] PL_Event MakeRecord(const std::vector<std::string>& w)
{
    PL_Event e;
    // Clears the fields that are not set below, which would otherwise hold stack contents.
    std::memset(&e, 0, sizeof e);
    const std::string& kind = w[0];
    if (kind == "spike" || kind == "event") {
        e.Type = kind == "spike" ? PL_SINGLE_WF_TYPE : PL_EXT_EVENT_TYPE;
        e.Channel = static_cast<int16_t>(sim::Word(w, 1));
        e.Unit = static_cast<int16_t>(sim::Word(w, 2));
        e.TimeStamp = static_cast<uint32_t>(sim::Word(w, 3));
    } else if (kind == "strobe") {
        e.Type = PL_EXT_EVENT_TYPE;
        e.Channel = PL_STROBED_CHANNEL;
        // Going through uint16_t keeps the 16 bits of a large strobe word: 40000 is stored as
        // -25536, and a cast back to uint16_t gives 40000 again.
        e.Unit = static_cast<int16_t>(static_cast<uint16_t>(sim::Word(w, 1)));
        e.TimeStamp = static_cast<uint32_t>(sim::Word(w, 2));
    } else {
        e.Type = static_cast<int8_t>(sim::Word(w, 1));
        e.Channel = static_cast<int16_t>(sim::Word(w, 2));
        e.Unit = static_cast<int16_t>(sim::Word(w, 3));
        e.TimeStamp = static_cast<uint32_t>(sim::Word(w, 4));
    }
    return e;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int PL_InitClientEx2(int type, void* window)
{
    try {
        g_Scenario = sim::LoadScenario("QEL_SIM_PLEXON_SCENARIO", {"spike", "event", "strobe", "record"});
        g_GeneratedTime = 0;
        if (!g_Scenario.m_Error.empty() || type != 2)
            return 0;
        return static_cast<int>(g_Scenario.Number("init", 1));
    } catch (...) {
        // A C caller cannot catch a C++ exception, so a failure of any kind becomes the result 0.
        return 0;
    }
}

__attribute__((visibility("default"))) int PL_GetTimeStampTick(void)
{
    return static_cast<int>(g_Scenario.Number("tick", 25));
}

#ifndef QEL_SIM_WITHOUT_STRUCTURES
__attribute__((visibility("default"))) int PL_GetTimeStampStructures(int* count, PL_Event* records)
{
    try {
        // On entry *count is the room in records, on return the number of records. A negative room
        // counts as 0.
        const int capacity = std::max(*count, 0);
        *count = 0;
        if (g_Scenario.m_Generate > 0) {
            const int n = static_cast<int>(std::min<long long>(g_Scenario.m_Generate, capacity));
            for (int i = 0; i < n; ++i) {
                PL_Event& e = records[i];
                std::memset(&e, 0, sizeof e);
                e.Type = PL_SINGLE_WF_TYPE;
                // Channels change fastest: i = 0 gives channel 1 unit 1, i = 17 channel 2 unit 2,
                // and i = 64 is back at channel 1 unit 1.
                e.Channel = static_cast<int16_t>(1 + i % 16);
                e.Unit = static_cast<int16_t>(1 + (i / 16) % 4);
                e.TimeStamp = g_GeneratedTime;
                // Spikes are 7 ticks apart: a fetch of three gives 0, 7 and 14, and the next fetch
                // starts at 21.
                g_GeneratedTime += 7;
            }
            *count = n;
            return 1;
        }
        // A script that has been played to its end still succeeds, with no records.
        if (g_Scenario.m_Next >= g_Scenario.m_Batches.size())
            return 1;
        // m_Next moves on before the batch is looked at, so a batch that throws is used up and the
        // next fetch plays the one after it.
        const sim::Batch& batch = g_Scenario.m_Batches[g_Scenario.m_Next++];
        if (batch.m_Throw)
            throw std::runtime_error("simulated failure");
        // Records that do not fit are dropped, not kept for the next fetch.
        const size_t n = std::min(batch.m_Records.size(), static_cast<size_t>(capacity));
        for (size_t i = 0; i < n; ++i)
            records[i] = MakeRecord(batch.m_Records[i]);
        // A scripted count may claim more than the buffer holds.
        *count = batch.m_HasCount ? static_cast<int>(batch.m_Count) : static_cast<int>(n);
        return 1;
    } catch (...) {
        *count = 0;
        return 0;
    }
}
#endif

__attribute__((visibility("default"))) void PL_CloseClient(void)
{
    g_Scenario = sim::Scenario();
}

} // extern "C"
