/*
 * Registers a client with the Plexon server and files the records it delivers as variables of a
 * document. ConnectPlexonClient loads the library, checks the tick length and hands the state
 * object to the document; after that Fetch fills m_Buffer and ApplyBatch sorts the records into
 * spike, event, strobed and position variables. Server times are unsigned 32-bit counts, and the
 * document gets them minus m_BaseTimestamp, which ResetData sets anew. The slot arrays hold plain
 * pointers to variables listed in the document, so they are checked against it before a batch is
 * filed.
 */
#include "io/online/PlexonOnline.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/plexon/PlexonOptions.h"
#include "io/import/plexon/StrobedValues.h"
#include "io/online/OnlineData.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr int32_t kLeastEndTick = 40000;
constexpr double kFrameGapSeconds = 0.01;

// Microseconds per tick. ConnectPlexonClient divides by this value, so the check also keeps out
// zero and negative replies.
bool IsValidTick(int tick)
{
    return tick == 25 || tick == 40 || tick == 50;
}

// Updates after the last reset that trigger the next one (type 0).
int64_t ResetUpdateCount(const CPlexonOnlineOptions& o)
{
    const double interval = std::max(o.m_UpdateInt, 1);
    // Minutes to updates: 5.0 minutes at 10000 ms give 300000 / 10000 = 30. ApplyBatch compares
    // with >, so the reset comes with the 31st counted update.
    const double updates = std::floor(o.m_ResetIntDouble * 60000.0 / interval);
    // Written as a negation so that NaN, which fails the comparison, ends here too. A count of 0
    // makes ApplyBatch reset at each fetch.
    if (!(updates >= 0.0))
        return 0;
    return updates > 1e15 ? static_cast<int64_t>(1e15) : static_cast<int64_t>(updates);
}

} // namespace

CPlexonOnlineState::CPlexonOnlineState() : m_Buffer(static_cast<size_t>(kMaxRecords)) {}

CPlexonOnlineState::~CPlexonOnlineState()
{
    // Members are destroyed after this body, so the library behind m_CloseClient is still loaded
    // here. An exception leaving a destructor would end the program, hence the empty catch.
    if (m_Connection && m_CloseClient) {
        try {
            m_CloseClient();
        } catch (...) {
        }
    }
}

void CPlexonOnlineState::ForgetMissingVariables(CQelDoc& doc)
{
    // The slots are raw pointers, so one whose variable has left the document must be emptied
    // before ApplyBatch uses it. The next record for an emptied neuron or event slot makes a new
    // variable.
    const auto live = LiveVariables(doc);
    ForgetMissingSlots(live, m_Neurons.data(), m_Neurons.size());
    ForgetMissingSlots(live, m_Events.data(), m_Events.size());
    ForgetMissingSlots(live, m_Strobed, 2);
    ForgetMissingSlots(live, m_Positions.data(), m_Positions.size());
    for (auto it = m_StrobedEvents.begin(); it != m_StrobedEvents.end();)
        it = live.count(it->second) ? std::next(it) : m_StrobedEvents.erase(it);
}

void CPlexonOnlineState::MakePositionVariables(CQelDoc& doc)
{
    for (int i = 0; i < kPositionCount; ++i) {
        auto* var = new CPar(PositionVariableName(i).c_str(), PAR_CONTINUOUS);
        var->m_Value = doc.m_TimestampFrequency;
        var->SetSamplingRate(doc.m_TimestampFrequency);
        var->m_ADFactor = 1.0;
        // The samples keep arriving: no cached statistics.
        var->m_AlwaysRecompute = 1;
        doc.m_Continuous.push_back(var);
        m_Positions[static_cast<size_t>(i)] = var;
    }
}

// Bits 10 to 13 of the word pick the variable and bits 0 to 9 are the sample: 0x4C05 gives index 3
// and sample 5.
void CPlexonOnlineState::AddPositionWord(CQelDoc& doc, int second, int value, int32_t t,
                                         const CPlexonImportOptions& options)
{
    const double seconds = t / doc.m_TimestampFrequency;
    // The gap is measured from the previous word, not from the start of the frame. The initial
    // time of -1.0 makes even a first word at tick 0 open a frame.
    if (seconds - m_LastPositionTime[second] > kFrameGapSeconds)
        m_FrameTick[second] = static_cast<int64_t>(t) - doc.SecondsToTicks(options.m_Plx_Position_Latency);
    const int index = (value >> 10) & 0xF;
    // Subtracting the latency can put a frame before tick 0, and its words are then dropped.
    // Indices 11 to 15 have no variable.
    if (m_FrameTick[second] >= 0 && index < kPositionCount) {
        if (CPar* var = m_Positions[static_cast<size_t>(index)]) {
            var->m_Timestamps.push_back(static_cast<int32_t>(m_FrameTick[second]));
            // m_Ends starts with 0 and then takes the running sample count, so each sample forms a
            // fragment with its own timestamp: two samples give 0, 1, 2.
            if (var->m_Ends.empty())
                var->m_Ends.push_back(0);
            var->m_Samples.push_back(static_cast<int16_t>(value & 0x3FF));
            var->m_Ends.push_back(static_cast<int32_t>(var->m_Samples.size()));
        }
    }
    m_LastPositionTime[second] = seconds;
}

void CPlexonOnlineState::Fetch(CQelDoc& doc, const ImportOptions& options)
{
    if (!doc.m_PlexonOnline)
        return;
    CWaitCursor wait;
    if (!m_GetTimeStampStructures || doc.m_PauseUpdates)
        return;
    // Counted before the call, so a fetch that throws still brings the timed reset nearer, while a
    // paused one does not.
    ++m_UpdateCounter;
    // Goes in as the room in m_Buffer and comes back as the number of records; the clamp after the
    // call keeps it within the buffer.
    int count = kMaxRecords;
    try {
        m_GetTimeStampStructures(&count, m_Buffer.data());
    } catch (...) {
        ShowMessage("Velmora encountered an exception while retrieving data from Plexon server.\n\n"
                    "It is recommended that you save your work and restart Velmora.");
        return;
    }
    ApplyBatch(doc, std::clamp(count, 0, kMaxRecords), options);
}

void CPlexonOnlineState::ApplyBatch(CQelDoc& doc, int count, const ImportOptions& all)
{
    const CPlexonOnlineOptions& options = all.m_PlexonOnline;
    const CPlexonImportOptions& names = all.m_Plexon;
    count = std::clamp(count, 0, kMaxRecords);
    const PL_Event* records = m_Buffer.data();
    ForgetMissingVariables(doc);
    bool created = false;
    // A reset leaves m_FirstFetchDone set, so position variables are made at most once, depending
    // on the option's value at the first fetch.
    if (!m_FirstFetchDone) {
        m_FirstFetchDone = true;
        if (options.m_OnlinePosData) {
            MakePositionVariables(doc);
            created = true;
        }
    }

    // Reset before the records of this fetch are filed.
    bool reset = false;
    uint32_t trigger = 0;
    if (options.m_ResetType == 0) {
        reset = m_UpdateCounter > ResetUpdateCount(options);
    } else if (options.m_ResetType == 1 || options.m_ResetType == 2) {
        for (int i = 0; i < count && !reset; ++i) {
            const PL_Event& r = records[i];
            if (r.Type != PL_EXT_EVENT_TYPE)
                continue;
            if (options.m_ResetType == 1 ? r.Channel == options.m_ResetEvent
                                         : r.Channel == PL_STROBED_CHANNEL && r.Unit == options.m_ResetStrobe) {
                reset = true;
                trigger = r.TimeStamp;
            }
        }
    }
    // ResetData takes its new origin from m_LastBatchTimestamp, which here still belongs to an
    // earlier batch. Storing this batch's time first would put the origin at its last record, and
    // the older ones would be dropped as negative.
    if (reset)
        ResetData(doc, false);
    if (count > 0)
        m_LastBatchTimestamp = records[count - 1].TimeStamp;
    if (!m_BaseSet && count > 0) {
        m_BaseTimestamp = records[0].TimeStamp;
        for (int i = 1; i < count; ++i)
            m_BaseTimestamp = std::min(m_BaseTimestamp, records[i].TimeStamp);
        m_BaseSet = true;
    }

    // Document times are 32-bit ticks: before one would pass 2^31 the data
    // start again from the oldest record of this fetch.
    if (m_BaseSet) {
        // The differences are taken in 64 bits because they can be negative or exceed int32_t. An
        // empty batch leaves latest at its minimum and triggers nothing.
        int64_t latest = std::numeric_limits<int64_t>::min();
        uint32_t oldest = std::numeric_limits<uint32_t>::max();
        for (int i = 0; i < count; ++i) {
            latest = std::max(latest, static_cast<int64_t>(records[i].TimeStamp) - m_BaseTimestamp);
            oldest = std::min(oldest, records[i].TimeStamp);
        }
        if (latest > kLongestOnlineTick) {
            ResetData(doc, false);
            // Replaces the origin ResetData has just set, which is the last record of this batch.
            m_BaseTimestamp = oldest;
            ShowOnlineTimeLimitMessage(doc);
        }
    }

    // Computed once the origin is final. With a trigger at 5000 and an origin of 4200 the
    // threshold is 800: a record at 4900 (tick 700) is dropped, the trigger itself is kept.
    int64_t threshold = 0;
    if (reset && (options.m_ResetType == 1 || options.m_ResetType == 2))
        threshold = static_cast<int64_t>(trigger) - m_BaseTimestamp;
    const double frequency = doc.m_TimestampFrequency;
    const std::string codeFormatPrefix = names.m_SE_Prefix;
    int32_t largest = 0;
    for (int i = 0; i < count; ++i) {
        const PL_Event& r = records[i];
        if (r.Type != PL_SINGLE_WF_TYPE && r.Type != PL_EXT_EVENT_TYPE)
            continue;
        const int64_t t64 = static_cast<int64_t>(r.TimeStamp) - m_BaseTimestamp;
        if (t64 < threshold || t64 < 0 || t64 > kLongestOnlineTick)
            continue;
        const auto t = static_cast<int32_t>(t64);
        CPar* target = nullptr;
        if (r.Type == PL_SINGLE_WF_TYPE) {
            if (r.Channel < 1 || r.Channel > 128 || r.Unit < 1 || r.Unit > 4)
                continue;
            // Five slots per channel: channel 3, unit 2 uses slot 17 and is named dsp003b. The
            // highest index, 128 * 5 + 4 = 644, fits the 650 slots.
            CPar*& slot = m_Neurons[static_cast<size_t>(r.Channel * 5 + r.Unit)];
            if (!slot) {
                slot = NewOnlineTimestamps(FormatString("dsp%03d%c", r.Channel, 'a' + r.Unit - 1), frequency,
                                           r.Channel, r.Unit);
                doc.m_Neurons.push_back(slot);
                created = true;
            }
            target = slot;
        } else if (r.Channel >= 1 && r.Channel <= 260 && r.Channel != PL_STROBED_CHANNEL) {
            const int unit = r.Unit >= 0 && r.Unit <= 3 ? r.Unit : 0;
            CPar*& slot = m_Events[static_cast<size_t>(r.Channel * 4 + unit)];
            if (!slot) {
                slot = NewOnlineTimestamps(FormatString("Event%02d_%d", r.Channel, unit), frequency, r.Channel, unit);
                doc.m_Events.push_back(slot);
                created = true;
            }
            target = slot;
        } else if (r.Channel == PL_STROBED_CHANNEL) {
            // Made unsigned so that bit 15 is not read as a sign. It selects the second marker,
            // and the other 15 bits are the value: 0x8005 files 5 in Strobed_1.
            const int word = static_cast<uint16_t>(r.Unit);
            const int second = (word & 0x8000) ? 1 : 0;
            const int value = word & 0x7FFF;
            CPar*& marker = m_Strobed[second];
            if (!marker) {
                marker = NewOnlineMarker(second ? "Strobed_1" : "Strobed", frequency, {"DIO"});
                doc.m_Markers.push_back(marker);
                created = true;
            }
            if (!AppendMarkerEntry(*marker, t, {FormatStrobedWord(value, names.m_SE_Format, names.m_SE_Length)}))
                continue;
            largest = std::max(largest, t);
            // Bit 14 marks a position word. The slot is empty if the option was off at the first
            // fetch.
            if (options.m_OnlinePosData && (value & 0x4000) && m_Positions[0])
                AddPositionWord(doc, second, value, t, names);
            if (!options.m_CreateStrobed)
                continue;
            std::string name = codeFormatPrefix + FormatStrobedWord(value, names.m_SE_Format, names.m_SE_Length);
            if (second)
                name += "_1";
            // operator[] adds an empty entry for a new name; it is filled below with an event of
            // that name already in the document, or else a new one.
            CPar*& event = m_StrobedEvents[name];
            if (!event) {
                for (CPar* e : doc.m_Events)
                    if (e->m_Name == name)
                        event = e;
            }
            if (!event) {
                event = NewOnlineTimestamps(name, frequency, 0, 0);
                doc.m_Events.push_back(event);
                created = true;
            }
            target = event;
        } else {
            continue;
        }
        if (AppendOnlineTimestamp(*target, t))
            largest = std::max(largest, t);
    }

    doc.m_EndTick = std::max({doc.m_EndTick, largest, kLeastEndTick});
    if (created)
        doc.UpdateVariableLists(options.m_OnlineSelAll == 1 ? SELECT_NEURONS_EVENTS : SELECT_KEEP);
    doc.UpdateAllViews(nullptr, 3);
}

void CPlexonOnlineState::ResetData(CQelDoc& doc, bool notify)
{
    ClearOnlineData(doc);
    // The last time seen becomes tick 0. With m_BaseSet on, ApplyBatch does not choose an origin
    // of its own, and records older than this one are skipped.
    m_BaseTimestamp = m_LastBatchTimestamp;
    m_BaseSet = true;
    // These values count from the old origin; if kept, they could tie new position words to a
    // frame of the cleared data.
    m_LastPositionTime[0] = m_LastPositionTime[1] = -1.0;
    m_FrameTick[0] = m_FrameTick[1] = -1;
    m_UpdateCounter = 0;
    doc.m_EndTick = 1;
    if (notify)
        doc.UpdateAllViews(nullptr, 3);
}

// The state stays in a local unique_ptr until the checks have passed, so an early return frees the
// library and, once m_Connection is set, deregisters the client.
int ConnectPlexonClient(CQelDoc& doc, const ImportOptions& options)
{
    ParkReader(GetAppServices(), ReaderKind::None);
    doc.m_PauseUpdates = 0;
    const std::string folder = OnlineLibraryFolder(options.m_PlexonOnline.m_LibraryFolder);
    auto state = std::make_unique<CPlexonOnlineState>();
    if (!state->m_Library.Load(folder, kPlexClientLibrary)) {
        ShowMessage("Unable to load the %s.\nPlease make sure that the file %s\nis copied to the folder %s",
                    kPlexClientLibrary, kPlexClientLibrary, folder.empty() ? "of the program's libraries" : folder.c_str());
        return 0;
    }
    auto init = state->m_Library.Get<PL_InitClientEx2Fn>("PL_InitClientEx2");
    state->m_GetTimeStampStructures = state->m_Library.Get<PL_GetTimeStampStructuresFn>("PL_GetTimeStampStructures");
    state->m_CloseClient = state->m_Library.Get<PL_CloseClientFn>("PL_CloseClient");
    state->m_GetTimeStampTick = state->m_Library.Get<PL_GetTimeStampTickFn>("PL_GetTimeStampTick");
    const char* missing = !init                               ? "Unable to find 'PL_InitClientEx2' function in the DLL."
                          : !state->m_GetTimeStampStructures ? "Unable to find 'PL_GetTimeStampStructures' function in the DLL."
                          : !state->m_CloseClient            ? "Unable to find 'CloseClient' function in the DLL."
                          : !state->m_GetTimeStampTick       ? "Unable to find 'GetTimeStampTick' function in the DLL."
                                                             : nullptr;
    if (missing) {
        ShowMessage("%s", missing);
        return 0;
    }
    int tick = 0;
    try {
        void* window = OnlineHooks().m_WindowHandle ? OnlineHooks().m_WindowHandle() : nullptr;
        state->m_Connection = init(2, window);
        if (!state->m_Connection)
            return 0;
        tick = state->m_GetTimeStampTick();
    } catch (...) {
        ShowMessage("Velmora encountered an exception while connecting to Plexon server.\n\n"
                    "It is recommended that you save your work and restart Velmora.");
        return 0; // the state's destructor deregisters the client
    }
    if (!IsValidTick(tick)) {
        // The destructor calls PL_CloseClient and frees the library.
        state.reset();
        ShowMessage("Unable to get the timestamp tick value!\n"
                    "The server reported %d microseconds; 25, 40 or 50 are expected.\n"
                    "Please install the latest Plexon server software and make sure that %s\n"
                    "in %s comes with it.",
                    tick, kPlexClientLibrary, folder.c_str());
        return 0;
    }
    doc.m_StartTick = 0;
    // Ticks per second: 25 microseconds give 40000, 50 give 20000. Set before the update below,
    // because new variables take this frequency.
    doc.m_TimestampFrequency = 1000000.0 / tick;
    doc.m_PlexonOnline = state->m_Connection;
    doc.m_pOnlineState = std::move(state);
    doc.UpdateFromPlexonServer(options);
    if (OnlineHooks().m_StartTimer && !OnlineHooks().m_StartTimer(doc, 1))
        return 0;
    return 1;
}
