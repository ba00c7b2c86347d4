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
#include "io/ReaderOptions.h"
#include "io/online/OnlineLibrary.h"
#include "io/online/PlexClientApi.h"
#include "io/online/PlexonOnlineOptions.h"

class CPar;
class CQelDoc;

inline constexpr const char* kPlexClientLibrary = "libPlexClient.so";

class CPlexonOnlineState : public IDocOnlineState {
public:
    static constexpr int kMaxRecords = PL_MAX_RECORDS;
    static constexpr int kPositionCount = 11;

    CPlexonOnlineState();
    // Deregisters the client while connected and frees the library.
    ~CPlexonOnlineState() override;

    void ResetData(CQelDoc& doc, bool notify) override;
    // One fetch with the options handed in (the application's, at every
    // fetch, so that a change in the options dialog holds at once).
    void Fetch(CQelDoc& doc, const ImportOptions& options) override;
    // Steps after the library call: the records of m_Buffer[0, count).
    void ApplyBatch(CQelDoc& doc, int count, const ImportOptions& options);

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
    void AddPositionWord(CQelDoc& doc, int second, int value, int32_t t, const CPlexonImportOptions& options);
};

// Connects a fresh document to the server: loads the library, registers,
// checks the tick length, runs the first fetch and starts timer 1. 0 after a
// message (or silently when the server refused the client).
int ConnectPlexonClient(CQelDoc& doc, const ImportOptions& options);
