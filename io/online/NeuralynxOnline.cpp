/*
 * Keeps one client connection to the Neuralynx library and turns the records it delivers into
 * document variables. Starting a document connects the client, gives the document its own state
 * and does a first read; Fetch then asks the library for new records and ApplyBatch sorts them
 * into neurons, markers and events. The connection and options are shared, while the record
 * buffer, variable maps, time base and reset clock belong to each document's state. Stored times
 * count from the base tick, so a reset drops the base and the next usable batch sets a new one.
 */
#include "io/online/NeuralynxOnline.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/online/OnlineData.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const char* const kRetrievingException =
    "Velmora encountered an exception while retrieving data from Neuralynx server.\n\n"
    "It is recommended that you save your work and restart Velmora.";

// The record's tick (microseconds x frequency x 1e-6, toward zero); false
// when it does not fit 64 bits.
bool RecordTick(int64_t microseconds, double frequency, int64_t& tick)
{
    // At 40000 ticks per second, 1234 microseconds give 49.36 and so tick 49.
    const double value = std::trunc(static_cast<double>(microseconds) * frequency * 0.000001);
    // The bounds lie just inside the 64-bit range, because converting a larger double to int64_t
    // is undefined. They also keep a valid tick from equalling the limits that ApplyBatch starts
    // its minimum and maximum from.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return false;
    tick = static_cast<int64_t>(value);
    return true;
}

// The source name, read no further than its 32 bytes.
std::string SourceName(const NlxRecord& r)
{
    return std::string(r.Name, strnlen(r.Name, sizeof r.Name));
}

} // namespace

CNeuralynxOnline& TheNeuralynxOnline()
{
    static CNeuralynxOnline client;
    return client;
}

void CNeuralynxOnline::LoadOptions(const IProfileStore& profile)
{
    m_ServerName = ReadOption(profile, kNlxServerName);
    m_ResetPeriodMinutes = ReadOption(profile, kNlxResetPeriodMinutes);
    if (!std::isfinite(m_ResetPeriodMinutes) || m_ResetPeriodMinutes < 0.0)
        m_ResetPeriodMinutes = kNlxResetPeriodMinutes.def;
    m_Reset = ReadOption(profile, kNlxReset);
    m_UpdatePeriod = std::clamp(ReadOption(profile, kNlxUpdatePeriod), kMinUpdatePeriod, kMaxUpdatePeriod);
    m_LibraryFolder = ReadOption(profile, kNlxLibraryFolder);
}

void CNeuralynxOnline::SaveOptions(IProfileStore& profile) const
{
    WriteOption(profile, kNlxServerName, m_ServerName);
    WriteOption(profile, kNlxResetPeriodMinutes, m_ResetPeriodMinutes);
    WriteOption(profile, kNlxReset, m_Reset);
    WriteOption(profile, kNlxUpdatePeriod, m_UpdatePeriod);
    WriteOption(profile, kNlxLibraryFolder, m_LibraryFolder);
}

// Connect calls this on failures after the library has loaded. The function pointers lead into the
// library, so they are cleared along with it, and a later Fetch finds m_GetTimestamps null and
// returns.
void CNeuralynxOnline::Disconnect()
{
    m_Connected = 0;
    m_GetLibraryVersion = nullptr;
    m_ConnectToNLServer = nullptr;
    m_DisconnectFromNLServer = nullptr;
    m_GetTimestamps = nullptr;
    m_Library.Free();
}

int CNeuralynxOnline::Connect()
{
    if (m_Connected)
        return 1;
    const std::string folder = OnlineLibraryFolder(m_LibraryFolder);
    try {
        if (!m_Library.Load(folder, kNeuralynxLibrary)) {
            ShowMessage("Unable to load the %s.\n\nPlease make sure that %s is installed in\n%s",
                        kNeuralynxLibrary, kNeuralynxLibrary,
                        folder.empty() ? "the folder of the program's libraries." : folder.c_str());
            return 0;
        }
        m_GetLibraryVersion = m_Library.Get<GetLibraryVersionFn>("GetLibraryVersion");
        if (!m_GetLibraryVersion) {
            Disconnect();
            ShowMessage("Unable to find 'GetLibraryVersion' function in the QelNeuralynx DLL");
            return 0;
        }
        // The version is checked before the other functions are looked up, so a library with
        // another version number is not asked to connect.
        const int version = m_GetLibraryVersion();
        if (version != NLX_LIBRARY_VERSION) {
            Disconnect();
            ShowMessage("Unsupported version (%d) of QelNeuralynx DLL.\n\n"
                        "Please make sure that the latest versions of Velmora and QelNeuralynx.dll is installed",
                        version);
            return 0;
        }
        m_ConnectToNLServer = m_Library.Get<ConnectToNLServerFn>("ConnectToNLServer");
        m_DisconnectFromNLServer = m_Library.Get<DisconnectFromNLServerFn>("DisconnectFromNLServer");
        m_GetTimestamps = m_Library.Get<GetTimestampsFn>("GetTimestamps");
        const char* missing = !m_ConnectToNLServer ? "ConnectToNLServer"
                              : !m_DisconnectFromNLServer ? "DisconnectFromNLServer"
                              : !m_GetTimestamps          ? "GetTimestamps"
                                                          : nullptr;
        if (missing) {
            Disconnect();
            ShowMessage("Unable to find '%s' function in the QelNeuralynx DLL", missing);
            return 0;
        }
        // The buffer starts zeroed and its last byte is set to zero before printing, so the text
        // ends inside the 1024 bytes even when the library fills them all.
        char error[NLX_ERROR_BUFFER] = {};
        if (!m_ConnectToNLServer(m_ServerName.c_str(), error)) {
            Disconnect();
            error[sizeof error - 1] = '\0';
            ShowMessage("Unable to establish communication with Neuralynx data server:\n\n%s", error);
            return 0;
        }
    } catch (...) {
        Disconnect();
        ShowMessage("Velmora encountered an exception while connecting to Neuralynx server.\n\n"
                    "It is recommended that you save your work and restart Velmora.");
        return 0;
    }
    m_Connected = 1;
    return 1;
}

CNeuralynxDocState::CNeuralynxDocState() : m_Buffer(static_cast<size_t>(kMaxRecords)) {}

void CNeuralynxDocState::Fetch(CQelDoc& doc, const ImportOptions&)
{
    if (!doc.m_NeuralynxOnline || doc.m_PauseUpdates || !m_Client)
        return;
    const uint32_t now = GetAppServices().TickCount();
    // The unsigned difference stays right when the tick counter wraps past 2^32. A period of 30
    // minutes is over after 1800000 ms; the reset comes before the new records are read, so they
    // land in the emptied document.
    if (m_Client->m_Reset && static_cast<double>(now - m_ResetClock) >= m_Client->m_ResetPeriodMinutes * 60000.0)
        ResetData(doc, false);
    if (!m_Client->m_GetTimestamps)
        return;
    int count = kMaxRecords;
    try {
        if (!m_Client->m_GetTimestamps(&count, m_Buffer.data()))
            return;
        ApplyBatch(doc, count);
    } catch (...) {
        ShowMessage("%s", kRetrievingException);
    }
}

void CNeuralynxDocState::ApplyBatch(CQelDoc& doc, int count)
{
    // Limits the library's count to the buffer, so the loops below cannot read outside it.
    count = std::clamp(count, 0, kMaxRecords);
    const NlxRecord* records = m_Buffer.data();
    const double frequency = doc.m_TimestampFrequency;
    const auto live = LiveVariables(doc);
    // Variables may have left the document since the last batch. Their entries are found by
    // address, without touching the objects, and a later record with the same key makes a new
    // variable.
    for (auto it = m_NeuronMap.begin(); it != m_NeuronMap.end();)
        it = live.count(it->second) ? std::next(it) : m_NeuronMap.erase(it);
    for (auto it = m_EventMap.begin(); it != m_EventMap.end();)
        it = live.count(it->second) ? std::next(it) : m_EventMap.erase(it);

    // Ticks of the records; a record whose tick does not fit is skipped.
    std::vector<int64_t> ticks(static_cast<size_t>(count));
    std::vector<char> valid(static_cast<size_t>(count));
    int64_t smallest = std::numeric_limits<int64_t>::max(), largestTick = std::numeric_limits<int64_t>::min();
    for (int i = 0; i < count; ++i) {
        valid[static_cast<size_t>(i)] = RecordTick(records[i].TimeStamp, frequency, ticks[static_cast<size_t>(i)]);
        if (valid[static_cast<size_t>(i)]) {
            smallest = std::min(smallest, ticks[static_cast<size_t>(i)]);
            largestTick = std::max(largestTick, ticks[static_cast<size_t>(i)]);
        }
    }
    const bool any = smallest != std::numeric_limits<int64_t>::max();
    // The smallest tick becomes the base, not the first one, since records may be out of time
    // order: ticks 500, 300 and 900 give base 300 and times 200, 0 and 600.
    if (!m_BaseSet && any) {
        m_BaseTick = smallest;
        m_BaseSet = true;
    }
    // Before a time would pass 2^31 ticks the data start again.
    int64_t span = 0;
    // The subtraction can itself overflow for ticks far apart, which counts as too long. ResetData
    // clears the base, so it is set again from this batch; records still too far from it are
    // skipped in the loop below.
    if (any && (__builtin_sub_overflow(largestTick, m_BaseTick, &span) || span > kLongestOnlineTick)) {
        ResetData(doc, false);
        m_BaseTick = smallest;
        m_BaseSet = true;
        ShowOnlineTimeLimitMessage(doc);
    }

    // Read after the possible reset, so that an end tick from before it is not carried over.
    int64_t largest = doc.m_EndTick;
    bool created = false;
    for (int i = 0; i < count; ++i) {
        const NlxRecord& r = records[i];
        if ((r.Type != NLX_SPIKE_TYPE && r.Type != NLX_EVENT_TYPE) || !valid[static_cast<size_t>(i)])
            continue;
        int64_t t64 = 0;
        if (__builtin_sub_overflow(ticks[static_cast<size_t>(i)], m_BaseTick, &t64) || t64 < 0 ||
            t64 > kLongestOnlineTick)
            continue;
        const auto t = static_cast<int32_t>(t64);
        const std::string name = SourceName(r);
        if (r.Type == NLX_SPIKE_TYPE) {
            // The lookup makes a null entry for a new key, and the reference lets the new variable
            // be stored there. The source name is not part of the key and matters just when the
            // variable is made: electrode 0, cell 2 without a name gives Sc1_2.
            CPar*& neuron = m_NeuronMap[{r.Cell, r.Electrode}];
            if (!neuron) {
                const std::string varName = name.empty()
                                                ? FormatString("Sc%lld_%d", static_cast<long long>(r.Electrode) + 1, r.Cell)
                                                : FormatString("%s_%d", name.c_str(), r.Cell);
                neuron = NewOnlineTimestamps(varName, frequency, 0, 0);
                doc.m_Neurons.push_back(neuron);
                created = true;
            }
            if (AppendOnlineTimestamp(*neuron, t))
                largest = std::max<int64_t>(largest, t);
            continue;
        }
        const std::string markerName = name.empty() ? "Events" : name;
        CPar* marker = nullptr;
        for (CPar* m : doc.m_Markers)
            if (m->m_Name == markerName)
                marker = m;
        if (!marker) {
            marker = NewOnlineMarker(markerName, frequency, {"TTL Value", "TTL ValueHex"});
            doc.m_Markers.push_back(marker);
            created = true;
        }
        // A TTL value of 255 is stored as 255 and 000000FF. The marker refuses a tick not later
        // than its last one, but the event variable below is still offered it.
        if (AppendMarkerEntry(*marker, t, {FormatString("%d", r.Cell), FormatString("%08X", static_cast<unsigned>(r.Cell))}))
            largest = std::max<int64_t>(largest, t);
        CPar*& event = m_EventMap[r.Cell];
        if (!event) {
            const std::string varName =
                name.empty() ? FormatString("Event_%d", r.Cell) : FormatString("%s_%d", name.c_str(), r.Cell);
            event = NewOnlineTimestamps(varName, frequency, 0, 0);
            doc.m_Events.push_back(event);
            created = true;
        }
        if (AppendOnlineTimestamp(*event, t))
            largest = std::max<int64_t>(largest, t);
    }
    const int64_t oneSecond = static_cast<int64_t>(frequency);
    // The document lasts at least one second, even without data, and the cap keeps the value
    // within 32 bits for the cast.
    doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(std::max({largest, oneSecond}), kLongestOnlineTick));
    if (created)
        doc.UpdateVariableLists(SELECT_KEEP);
    doc.UpdateAllViews(nullptr, 3);
}

// The variables are emptied but kept, so the maps stay usable. The clock restarts here too, so a
// reset at the time limit also begins a new reset period. ApplyBatch passes notify as false
// because it updates the views at its end.
void CNeuralynxDocState::ResetData(CQelDoc& doc, bool notify)
{
    ClearOnlineData(doc);
    doc.m_EndTick = static_cast<int32_t>(std::min<double>(doc.m_TimestampFrequency, kLongestOnlineTick));
    m_BaseSet = false;
    m_BaseTick = 0;
    m_ResetClock = GetAppServices().TickCount();
    if (notify)
        doc.UpdateAllViews(nullptr, 3);
}

int StartNeuralynxOnline(CQelDoc& doc, const ImportOptions& options)
{
    ParkReader(GetAppServices(), ReaderKind::None);
    doc.m_TimestampFrequency = 1000000.0 / NeuralynxResolution(options.m_Neuralynx.m_LynxRes);
    doc.m_StartTick = 0;
    auto state = std::make_unique<CNeuralynxDocState>();
    doc.m_NeuralynxOnline = 1;
    GetAppServices().PumpMessages();
    CNeuralynxOnline& client = TheNeuralynxOnline();
    if (!client.Connect()) {
        doc.m_NeuralynxOnline = 0;
        return 0;
    }
    state->m_Client = &client;
    state->m_ResetClock = GetAppServices().TickCount();
    // The state needs its client and clock, and must belong to the document, before the first
    // read: Fetch returns at once when it has no client.
    doc.m_pOnlineState = std::move(state);
    doc.ReadNeuralynxServerData(options);
    if (OnlineHooks().m_StartTimer && !OnlineHooks().m_StartTimer(doc, 2))
        return 0;
    return 1;
}
