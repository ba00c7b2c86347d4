#pragma once

// The Plexon online client: a document that takes spike, event and strobed
// records live from the Plexon server through libPlexClient.so and grows as
// the main frame's timer 1 fetches them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/DocReaders.h"
#include "io/import/ImportOptions.h"
#include "io/online/OnlineLibrary.h"
#include "io/online/PlexClientApi.h"
#include "io/online/PlexonOnlineOptions.h"

class CPar;
class CQelDoc;

inline constexpr const char* kPlexClientLibrary = "libPlexClient.so";

// The options of the "Plexon Client", "Online", "General" and "Plexon"
// sections the client reads at every fetch.
struct CPlexonOnlineOptions {
    int m_UpdateInt = kPlxClientUpdateInt.def;      // ms between fetches
    int m_ResetType = kPlxClientResetType.def;      // 0 by update count, 1 on an event channel, 2 on a strobed value
    double m_ResetIntDouble = kPlxClientResetIntDouble.def; // minutes
    int m_ResetEvent = kPlxClientResetEvent.def;
    int m_ResetStrobe = kPlxClientResetStrobe.def;
    int m_CreateStrobed = kOnlineCreateStrobed.def;
    int m_OnlineSelAll = kOnlineSelAll.def;
    int m_OnlinePosData = kOnlinePosData.def;
    std::string m_SE_Prefix = kPlxSEPrefix.def;
    int m_SE_Format = kPlxSEFormat.def;
    int m_SE_Length = kPlxSELength.def;
    double m_Plx_Position_Latency = kPlxPositionLatency.def;
    std::string m_LibraryFolder = kPlxClientLibraryFolder.def; // empty: the program's library folder
    OptionBindings Bindings()
    {
        return {BindOption(kPlxClientUpdateInt, m_UpdateInt),
                BindOption(kPlxClientResetType, m_ResetType),
                BindOption(kPlxClientResetIntDouble, m_ResetIntDouble),
                BindOption(kPlxClientResetEvent, m_ResetEvent),
                BindOption(kPlxClientResetStrobe, m_ResetStrobe),
                BindOption(kOnlineCreateStrobed, m_CreateStrobed),
                BindOption(kOnlineSelAll, m_OnlineSelAll),
                BindOption(kOnlinePosData, m_OnlinePosData),
                BindOption(kPlxSEPrefix, m_SE_Prefix),
                BindOption(kPlxSEFormat, m_SE_Format),
                BindOption(kPlxSELength, m_SE_Length),
                BindOption(kPlxPositionLatency, m_Plx_Position_Latency),
                BindOption(kPlxClientLibraryFolder, m_LibraryFolder)};
    }
};

CPlexonOnlineOptions GetPlexonOnlineOptions();
// The application's current values; an empty function restores the defaults.
void SetPlexonOnlineOptionsSource(std::function<CPlexonOnlineOptions()> source);

class CPlexonOnlineState : public IDocOnlineState {
public:
    static constexpr int kMaxRecords = PL_MAX_RECORDS;
    static constexpr int kPositionCount = 11;

    CPlexonOnlineState();
    // Deregisters the client while connected and frees the library.
    ~CPlexonOnlineState() override;

    void Fetch(CQelDoc& doc) override;
    void ResetData(CQelDoc& doc, bool notify) override;
    // Steps after the library call: the records of m_Buffer[0, count).
    void ApplyBatch(CQelDoc& doc, int count, const CPlexonOnlineOptions& options);

    COnlineLibrary m_Library;
    PL_GetTimeStampStructuresFn m_GetTimeStampStructures = nullptr;
    PL_CloseClientFn m_CloseClient = nullptr;
    PL_GetTimeStampTickFn m_GetTimeStampTick = nullptr;
    int m_Connection = 0;
    std::vector<PL_Event> m_Buffer;

    std::array<CPar*, 130 * 5> m_Neurons{};
    std::array<CPar*, 261 * 4> m_Events{};
    CPar* m_Strobed[2] = {nullptr, nullptr};
    std::unordered_map<std::string, CPar*> m_StrobedEvents;
    std::array<CPar*, kPositionCount> m_Positions{};
    double m_LastPositionTime[2] = {-1.0, -1.0};
    int64_t m_FrameTick[2] = {-1, -1};
    int m_UpdateCounter = 0;
    bool m_FirstFetchDone = false;
    bool m_BaseSet = false;
    uint32_t m_BaseTimestamp = 2147483647u;
    uint32_t m_LastBatchTimestamp = 0;

private:
    // Slots of variables that left the document are emptied.
    void ForgetMissingVariables(CQelDoc& doc);
    void MakePositionVariables(CQelDoc& doc);
    void AddPositionWord(CQelDoc& doc, int second, int value, int32_t t, const CPlexonOnlineOptions& options);
};

// Connects a fresh document to the server: loads the library, registers,
// checks the tick length, runs the first fetch and starts timer 1. 0 after a
// message (or silently when the server refused the client).
int ConnectPlexonClient(CQelDoc& doc);
