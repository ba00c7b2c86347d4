#pragma once

// The Neuralynx online client: one connection through libQelNeuralynx.so
// for the whole run (CNeuralynxOnline) and documents that turn its records
// into variables on every tick of the main frame's timer 2.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/DocReaders.h"
#include "io/online/NeuralynxClientApi.h"
#include "io/online/NeuralynxOnlineOptions.h"
#include "io/online/OnlineLibrary.h"

class CPar;
class CQelDoc;
class IProfileStore;

inline constexpr const char* kNeuralynxLibrary = "libQelNeuralynx.so";

class CNeuralynxOnline {
public:
    CNeuralynxOnline() = default;
    virtual ~CNeuralynxOnline() = default;
    CNeuralynxOnline(const CNeuralynxOnline&) = delete;
    CNeuralynxOnline& operator=(const CNeuralynxOnline&) = delete;

    // Loads, checks and connects once; TRUE at once when connected.
    int Connect();
    // Section "NeuralynxOnline".
    void LoadOptions(const IProfileStore& profile);
    void SaveOptions(IProfileStore& profile) const;
    // Back to no library and no connection (the next Connect starts over).
    void Disconnect();

    int m_Connected = 0;
    COnlineLibrary m_Library;
    GetLibraryVersionFn m_GetLibraryVersion = nullptr;
    ConnectToNLServerFn m_ConnectToNLServer = nullptr;
    DisconnectFromNLServerFn m_DisconnectFromNLServer = nullptr;
    GetTimestampsFn m_GetTimestamps = nullptr;

    std::string m_ServerName = kNlxServerName.def;
    double m_ResetPeriodMinutes = kNlxResetPeriodMinutes.def;
    int m_Reset = kNlxReset.def;
    int m_UpdatePeriod = kNlxUpdatePeriod.def;             // ms, timer 2
    std::string m_LibraryFolder = kNlxLibraryFolder.def; // empty: the program's library folder

    static constexpr int kMinUpdatePeriod = static_cast<int>(kNlxUpdatePeriod.lo);
    static constexpr int kMaxUpdatePeriod = static_cast<int>(kNlxUpdatePeriod.hi);
};

// The application's one client.
CNeuralynxOnline& TheNeuralynxOnline();

class CNeuralynxDocState : public IDocOnlineState {
public:
    static constexpr int kMaxRecords = NLX_MAX_RECORDS;

    CNeuralynxDocState();
    void Fetch(CQelDoc& doc, const ImportOptions& options) override;
    void ResetData(CQelDoc& doc, bool notify) override;
    // Steps after the library call: the records of m_Buffer[0, count).
    void ApplyBatch(CQelDoc& doc, int count);

    CNeuralynxOnline* m_Client = nullptr;
    std::vector<NlxRecord> m_Buffer;
    // Keyed by (cell, electrode).
    std::map<std::pair<int, int>, CPar*> m_NeuronMap;
    std::map<int, CPar*> m_EventMap;
    bool m_BaseSet = false;
    int64_t m_BaseTick = 0;
    uint32_t m_ResetClock = 0;
};

// Starts a fresh document as a Neuralynx online document: frequency from
// "LynxRes", connection, first fetch, timer 2. 0 after a message.
int StartNeuralynxOnline(CQelDoc& doc, const ImportOptions& options);
