/*
 * Imports a recording through a Neuroshare library chosen by the caller. The library is loaded and
 * its functions looked up, the file is opened, and each entity is turned by its type into markers,
 * neurons, waveforms or continuous variables of the document. Times in seconds become 32-bit ticks
 * at the document's frequency, which is therefore set before the first entity is read, and
 * voltages become 16-bit samples with a factor and an offset. Errors travel as two exception
 * types: one for a stop with a message, after which the file can still be closed, and one for an
 * exception thrown by the library, after which it is not called again.
 */
#include "io/import/neuroshare/NeuroshareImport.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/ImportHelpers.h"
#include "io/import/neuroshare/NeuroshareApi.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

namespace {

// This is 2^29 bytes; a larger length reported by the library is refused before memory is
// requested.
constexpr uint32_t kMaxEventDataLength = 536870912;
// This is 2^28 items. Stored as doubles they take 2^31 bytes, which still fits the 32-bit byte
// size passed to the library, and sample indexes up to this limit fit an int32_t.
constexpr uint32_t kMaxItemCount = 268435456;
// With 33 unit slots for each source, an entity has at most 64 * 33 = 2112 slots.
constexpr uint32_t kMaxSources = 64;
constexpr int kUnitSlots = 33; // bits 0 to 31, and 32 for unit 0

// Ends the import: the message has been shown (or is empty), the file is
// closed as the stop says, the library unloaded.
struct CNsStop {
    // An empty text ends the import without a message box.
    std::string m_Text;
    // False just when the open call itself failed, since there is no file handle to close then.
    bool m_CloseFile = true;
};
// A C++ exception escaped from the library while this function ran.
struct CNsLibraryException {
    std::string m_Function;
};

// The record fields have a fixed width and may be filled to the last byte without a terminator, so
// the length search stops at the width.
std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Compares without regard to case. The casts to unsigned char are needed because std::tower-style
// character functions are undefined for negative values, which bytes above 127 would give where
// char is signed.
bool SameText(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Gives the factor that turns a value into millivolts: 2 V becomes 2000 and 500 uV becomes 0.5.
// Any other unit, "mV" included, keeps its numbers unchanged. The micro sign is matched as the
// single byte B5, with both cases of the letter V written out.
double UnitMultiplier(const std::string& units)
{
    if (SameText(units, "V") || SameText(units, "Volts"))
        return 1000.0;
    if (SameText(units, "uV") || SameText(units, "microVolts") || units == "\xB5V" || units == "\xB5v")
        return 0.001;
    return 1.0;
}

// Owns the loaded library. The function pointers lead into its code, so they are valid only while
// this object lives, and only after Load and then Resolve have succeeded.
class CNeuroshareLibrary {
public:
    ~CNeuroshareLibrary()
    {
        if (m_Handle)
            dlclose(m_Handle);
    }
    // RTLD_NOW binds the library's own undefined symbols at once, so an unmet dependency fails
    // here and not in the middle of an import. RTLD_LOCAL keeps its names from serving libraries
    // loaded later.
    bool Load(const std::string& path) { return (m_Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)); }
    // The name of the first function missing, or empty.
    std::string Resolve()
    {
        // Pairs each exported name with the pointer it fills. The table order decides which name
        // is reported when several are absent.
        const std::pair<const char*, void**> table[] = {
            {"ns_GetLibraryInfo", reinterpret_cast<void**>(&m_GetLibraryInfo)},
            {"ns_OpenFile", reinterpret_cast<void**>(&OpenFile)},
            {"ns_CloseFile", reinterpret_cast<void**>(&CloseFile)},
            {"ns_GetFileInfo", reinterpret_cast<void**>(&GetFileInfo)},
            {"ns_GetLastErrorMsg", reinterpret_cast<void**>(&GetLastErrorMsg)},
            {"ns_GetEntityInfo", reinterpret_cast<void**>(&GetEntityInfo)},
            {"ns_GetEventInfo", reinterpret_cast<void**>(&GetEventInfo)},
            {"ns_GetEventData", reinterpret_cast<void**>(&GetEventData)},
            {"ns_GetNeuralInfo", reinterpret_cast<void**>(&GetNeuralInfo)},
            {"ns_GetNeuralData", reinterpret_cast<void**>(&GetNeuralData)},
            {"ns_GetAnalogInfo", reinterpret_cast<void**>(&GetAnalogInfo)},
            {"ns_GetAnalogData", reinterpret_cast<void**>(&GetAnalogData)},
            {"ns_GetSegmentInfo", reinterpret_cast<void**>(&GetSegmentInfo)},
            {"ns_GetSegmentSourceInfo", reinterpret_cast<void**>(&GetSegmentSourceInfo)},
            {"ns_GetSegmentData", reinterpret_cast<void**>(&GetSegmentData)},
            {"ns_GetTimeByIndex", reinterpret_cast<void**>(&GetTimeByIndex)},
        };
        for (const auto& [name, slot] : table) {
            *slot = dlsym(m_Handle, name);
            // The search ends at the first absent name and leaves the later pointers null, so the
            // caller must give up on a non-empty result.
            if (!*slot)
                return name;
        }
        return {};
    }

    ns_OpenFileFn OpenFile = nullptr;
    ns_CloseFileFn CloseFile = nullptr;
    ns_GetFileInfoFn GetFileInfo = nullptr;
    ns_GetLastErrorMsgFn GetLastErrorMsg = nullptr;
    ns_GetEntityInfoFn GetEntityInfo = nullptr;
    ns_GetEventInfoFn GetEventInfo = nullptr;
    ns_GetEventDataFn GetEventData = nullptr;
    ns_GetNeuralInfoFn GetNeuralInfo = nullptr;
    ns_GetNeuralDataFn GetNeuralData = nullptr;
    ns_GetAnalogInfoFn GetAnalogInfo = nullptr;
    ns_GetAnalogDataFn GetAnalogData = nullptr;
    ns_GetSegmentInfoFn GetSegmentInfo = nullptr;
    ns_GetSegmentSourceInfoFn GetSegmentSourceInfo = nullptr;
    ns_GetSegmentDataFn GetSegmentData = nullptr;
    ns_GetTimeByIndexFn GetTimeByIndex = nullptr;

private:
    void* m_Handle = nullptr;
    ns_GetLibraryInfoFn m_GetLibraryInfo = nullptr;
};

// Reads one file into the document. It holds references to the document and the library, so both
// must outlive it; closing the file is left to the caller, which uses the public handle and flag
// below.
class CNeuroshareImport {
public:
    CNeuroshareImport(CQelDoc& doc, CNeuroshareLibrary& lib, const std::string& library, int segmentOption,
                      int analogOption, const CNeuroshareOptions& o)
        : m_Doc(doc), m_Lib(lib), m_Library(library), m_Segments(segmentOption == 1), m_Analog(analogOption == 1),
          m_Neural(o.m_ImportNeuronalEntities == 1), m_SegmentNeurons(o.m_CreateNeuronsForSegments != 0)
    {
    }
    void Run(const std::string& path, CImportProgress& progress);
    // Holds a usable handle only while m_Open is true.
    uint32_t m_File = 0;
    bool m_Open = false;

private:
    // Runs one library call; a nonzero result stops the import with the
    // call's message and the library's text.
    template <class F, class... Args>
    void Call(const char* function, const char* what, const char* shortName, F f, Args... args)
    {
        int32_t result = 0;
        try {
            // The arguments are passed by value, so results come back through the pointers among
            // them. An exception from the library is replaced by one that names the function, and
            // that type bypasses the handler that would close the file.
            result = f(args...);
        } catch (...) {
            throw CNsLibraryException{function};
        }
        if (result == 0)
            return;
        // The buffer starts zeroed, so a library that writes no text gives an empty message. The
        // result of this second call is not checked, because the import is stopping anyway.
        std::array<char, 1024> text{};
        try {
            m_Lib.GetLastErrorMsg(text.data(), static_cast<uint32_t>(text.size()));
        } catch (...) {
            throw CNsLibraryException{"ns_GetLastErrorMsg"};
        }
        // Guarantees an end for the %s below even if the library filled all 1024 bytes.
        text.back() = '\0';
        throw CNsStop{FormatString("Unable to %s using Neuroshare DLL.\nFunction: %s, result = %d, error message:\n%s",
                                   what, shortName, result, text.data())};
    }
    int32_t Tick(double seconds, const std::string& label)
    {
        // Rounds to the nearest tick: at 100000 ticks per second, 1.234567 s gives 123456.7 and is
        // stored as 123457. The frequency must already be set by Run.
        const double t = std::round(seconds * m_Doc.m_TimestampFrequency);
        // The condition is written as a negated range so that NaN, which fails both comparisons,
        // is refused too. At 100000 ticks per second the upper limit is reached after about 21474
        // s.
        if (!(t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max()))
            throw CNsStop{FormatString("Unable to import file.\n\nThe time %.6f s of entity '%s' lies beyond the "
                                       "2147483647 ticks a timestamp can hold.",
                                       seconds, label.c_str())};
        return static_cast<int32_t>(t);
    }

    void ReadEvents(uint32_t entity, const ns_ENTITYINFO& info);
    void ReadNeural(uint32_t entity, const ns_ENTITYINFO& info);
    void ReadAnalog(uint32_t entity, const ns_ENTITYINFO& info);
    void ReadSegments(uint32_t entity, const ns_ENTITYINFO& info);

    CQelDoc& m_Doc;
    CNeuroshareLibrary& m_Lib;
    std::string m_Library;
    bool m_Segments;
    bool m_Analog;
    bool m_Neural;
    bool m_SegmentNeurons;
};

// Turns an event entity into a marker with one text field. Each event adds one timestamp and one
// string, so the two lists stay parallel.
void CNeuroshareImport::ReadEvents(uint32_t entity, const ns_ENTITYINFO& info)
{
    const std::string label = Text(info.szEntityLabel, sizeof info.szEntityLabel);
    ns_EVENTINFO event{};
    Call("ns_GetEventInfo", "get event info", "nsGetEventInfo", m_Lib.GetEventInfo, m_File, entity, &event,
         static_cast<uint32_t>(sizeof event));
    if (event.dwMaxDataLength > kMaxEventDataLength)
        throw CNsStop{FormatString("Unable to import file.\n\nInvalid maximum data length (%.0f) for event '%s' "
                                   "reported by Neuroshare library\n%s",
                                   static_cast<double>(event.dwMaxDataLength), label.c_str(), m_Library.c_str())};
    std::vector<char> buffer;
    try {
        // The extra byte is not included in the size told to the library, so a text of the full
        // length still ends with a zero.
        buffer.resize(size_t{event.dwMaxDataLength} + 1);
    } catch (const std::bad_alloc&) {
        throw CNsStop{FormatString("Unable to allocate buffer for entity '%s'. Out of memory.", label.c_str())};
    }
    auto marker = std::make_unique<CPar>(label.c_str(), m_Doc.m_TimestampFrequency, 0);
    // The marker is given this pointer on the next line, and field goes on serving as a shortcut
    // for adding the strings.
    auto* field = new CPar(Text(event.szCSVDesc, 31).c_str(), 0, 0.0, 1.0, 0);
    marker->m_SubValues.push_back(field);
    for (uint32_t i = 0; i < info.dwItemCount; ++i) {
        // Clears the previous event's bytes; otherwise a short text without its own terminator
        // would show the tail of a longer one before it.
        std::fill(buffer.begin(), buffer.end(), '\0');
        double seconds = 0.0;
        uint32_t returned = 0;
        Call("ns_GetEventData", "get event data", "nsGetEventData", m_Lib.GetEventData, m_File, entity, i, &seconds,
             static_cast<void*>(buffer.data()), event.dwMaxDataLength, &returned);
        marker->m_Timestamps.push_back(Tick(seconds, label));
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer.data());
        std::string value;
        switch (event.dwEventType) {
        case ns_EVENT_TEXT:
        // The string is taken up to the first zero byte, not by the returned length.
        case ns_EVENT_CSV: value = buffer.data(); break;
        // Numbers are padded with zeros to a fixed width: a byte of 7 becomes "007", and a word of
        // 42 becomes "00042".
        case ns_EVENT_BYTE: value = FormatString("%03d", static_cast<int>(b[0])); break;
        case ns_EVENT_WORD: {
            uint16_t w = 0;
            // The copy is limited by the buffer, which has a single byte when the maximum length
            // is 0. Bytes not copied stay zero in w. memcpy also avoids reading a number through a
            // misaligned pointer.
            std::memcpy(&w, b, std::min<size_t>(2, buffer.size()));
            value = FormatString("%05d", static_cast<int>(w));
            break;
        }
        case ns_EVENT_DWORD: {
            int32_t d = 0;
            std::memcpy(&d, b, std::min<size_t>(4, buffer.size()));
            value = FormatString("%010d", d);
            break;
        }
        // An unknown data type still adds an empty string below, which keeps the strings in step
        // with the timestamps.
        default: break;
        }
        field->m_Strings.push_back(std::move(value));
    }
    // The document receives the marker only after the last event was read; an exception before
    // this point leaves the document without it. An entity with no events still gives an empty
    // marker.
    m_Doc.m_Markers.push_back(marker.release());
}

// Reads the times of an entity in one call and gives the same ticks to each neuron made from it.
// An entity without items still gives its neurons, with no timestamps.
void CNeuroshareImport::ReadNeural(uint32_t entity, const ns_ENTITYINFO& info)
{
    const std::string label = Text(info.szEntityLabel, sizeof info.szEntityLabel);
    ns_NEURALINFO neural{};
    Call("ns_GetNeuralInfo", "get neural info", "nsGetNeuralInfo", m_Lib.GetNeuralInfo, m_File, entity, &neural,
         static_cast<uint32_t>(sizeof neural));
    if (info.dwItemCount > kMaxItemCount)
        throw CNsStop{FormatString("Unable to import file.\n\nInvalid item count (%.0f) for entity '%s' reported by "
                                   "Neuroshare library",
                                   static_cast<double>(info.dwItemCount), label.c_str())};
    const std::string probe = Text(neural.szProbeInfo, sizeof neural.szProbeInfo);
    std::vector<double> seconds;
    try {
        seconds.resize(info.dwItemCount);
    } catch (const std::bad_alloc&) {
        throw CNsStop{FormatString("Unable to allocate memory for entity '%s'", label.c_str())};
    }
    // With no items the vector's data pointer may be null, so the library is not called.
    if (info.dwItemCount > 0)
        Call("ns_GetNeuralData", "get neural data", "nsGetNeuralData", m_Lib.GetNeuralData, m_File, entity, 0u,
             info.dwItemCount, seconds.data());
    std::vector<int32_t> ticks(seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i)
        ticks[i] = Tick(seconds[i], label);
    // The unit identifier is a set of bits: each bit gives a neuron.
    const uint32_t units = neural.dwSourceUnitID;
    // An identifier of 5 has bits 0 and 2 set and gives two neurons, ending in "_u0" and "_u2",
    // with equal timestamps.
    for (int u = 0; u < 32; ++u) {
        if (!(units & (uint32_t{1} << u)))
            continue;
        auto* n = new CPar(FormatString("%s_%s_u%d", label.c_str(), probe.c_str(), u).c_str(),
                           m_Doc.m_TimestampFrequency, 0);
        n->m_Timestamps = ticks;
        m_Doc.m_Neurons.push_back(n);
    }
    // No bit set means one neuron without a unit suffix. The loop above made no neuron in this
    // case, so the ticks can be moved instead of copied.
    if (units == 0) {
        auto* n = new CPar(FormatString("%s_%s", label.c_str(), probe.c_str()).c_str(), m_Doc.m_TimestampFrequency, 0);
        n->m_Timestamps = std::move(ticks);
        m_Doc.m_Neurons.push_back(n);
    }
}

// Builds one continuous variable from runs of samples without gaps. All values are collected as
// doubles first and converted to 16 bits at the end.
void CNeuroshareImport::ReadAnalog(uint32_t entity, const ns_ENTITYINFO& info)
{
    const std::string label = Text(info.szEntityLabel, sizeof info.szEntityLabel);
    ns_ANALOGINFO analog{};
    Call("ns_GetAnalogInfo", "get analog info", "nsGetAnalogInfo", m_Lib.GetAnalogInfo, m_File, entity, &analog,
         static_cast<uint32_t>(sizeof analog));
    // The range must be positive because NeuroshareScale may divide it into steps. The negated
    // form also refuses NaN limits.
    if (!(analog.dMaxVal - analog.dMinVal > 0.0))
        throw CNsStop{FormatString("Invalid analog info for entity '%s'. MaxVal <= MinVal", label.c_str())};
    const CNeuroshareScale scale = NeuroshareScale(analog.dMinVal, analog.dMaxVal, analog.dResolution,
                                                   Text(analog.szUnits, sizeof analog.szUnits));
    auto var = std::make_unique<CPar>(label.c_str(), PAR_CONTINUOUS);
    var->m_Value = m_Doc.m_TimestampFrequency;
    var->SetSamplingRate(analog.dSampleRate);
    var->m_ADFactor = scale.m_Factor;
    var->m_MVOffset = scale.m_Offset;
    // The list starts with 0 and gains the end of each run, so it has one entry more than the
    // timestamps. For 1000 samples with a gap after 600 it becomes 0, 600, 1000, beside two
    // timestamps.
    var->m_Ends.push_back(0);
    if (info.dwItemCount > kMaxItemCount)
        throw CNsStop{FormatString("Unable to import file.\n\nInvalid item count (%.0f) for entity '%s' reported by "
                                   "Neuroshare library",
                                   static_cast<double>(info.dwItemCount), label.c_str())};
    std::vector<double> values;
    try {
        values.resize(info.dwItemCount);
    } catch (const std::bad_alloc&) {
        throw CNsStop{FormatString("Unable to allocate memory for entity '%s'", label.c_str())};
    }
    const uint32_t total = info.dwItemCount;
    // Each pass asks for everything that remains and advances only by the run without a gap.
    // Values written beyond that run are overwritten by the next pass, which starts at its end.
    for (uint32_t index = 0; index < total;) {
        uint32_t contiguous = 0;
        Call("ns_GetAnalogData", "get analog data", "nsGetAnalogData", m_Lib.GetAnalogData, m_File, entity, index,
             total - index, &contiguous, values.data() + index);
        // A run of zero samples would leave the index where it is and the loop would never end.
        if (contiguous == 0)
            throw CNsStop{FormatString("Did not receive data for variable '%s'\r\n", label.c_str())};
        // A library may claim more than was asked for: only what remains counts.
        contiguous = std::min(contiguous, total - index);
        double seconds = 0.0;
        // Only the first sample of a run needs its time; the others follow from the sampling rate.
        Call("ns_GetTimeByIndex", "get time by index", "nsGetTimeByIndex", m_Lib.GetTimeByIndex, m_File, entity,
             index, &seconds);
        var->m_Timestamps.push_back(Tick(seconds, label));
        index += contiguous;
        // The cast cannot overflow, as the item count was limited to 2^28 above.
        var->m_Ends.push_back(static_cast<int32_t>(index));
    }
    var->m_Samples.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        var->m_Samples[i] = scale.Sample(values[i]);
    values = {};
    // The statistics are updated only after the samples are in place.
    var->UpdateSampleStats();
    m_Doc.m_Continuous.push_back(var.release());
}

// Sorts the segments of an entity by source and unit. Each pair that occurs gets a variable of its
// own, a waveform variable if the lengths are fixed and otherwise a continuous one with a fragment
// per segment, and on request a neuron with the same timestamps.
void CNeuroshareImport::ReadSegments(uint32_t entity, const ns_ENTITYINFO& info)
{
    const std::string label = Text(info.szEntityLabel, sizeof info.szEntityLabel);
    ns_SEGMENTINFO segment{};
    Call("ns_GetSegmentInfo", "get segment info", "nsGetSegmentInfo", m_Lib.GetSegmentInfo, m_File, entity, &segment,
         static_cast<uint32_t>(sizeof segment));
    if (segment.dwSourceCount == 0)
        throw CNsStop{FormatString("Invalid number of sources (0) for entity '%s'", label.c_str())};
    if (segment.dwSourceCount > kMaxSources)
        throw CNsStop{FormatString("Unable to import entity '%s'. Too many sources (%d)", label.c_str(),
                                   static_cast<int>(segment.dwSourceCount))};
    const uint32_t sources = segment.dwSourceCount;
    const uint32_t longest = segment.dwMaxSampleCount;
    // Decides the kind of variable for the whole entity, before any segment is read.
    const bool fixed = segment.dwMinSampleCount == segment.dwMaxSampleCount;
    const std::string units = Text(segment.szUnits, sizeof segment.szUnits);
    std::vector<CNeuroshareScale> scales;
    std::vector<std::string> probes;
    for (uint32_t s = 0; s < sources; ++s) {
        ns_SEGSOURCEINFO source{};
        Call("ns_GetSegmentSourceInfo", "get segment source info", "nsGetSegmentSourceInfo",
             m_Lib.GetSegmentSourceInfo, m_File, entity, s, &source, static_cast<uint32_t>(sizeof source));
        // Each source has its own range and resolution, while the unit text comes from the segment
        // record and is shared by all sources.
        scales.push_back(NeuroshareScale(source.dMinVal, source.dMaxVal, source.dResolution, units));
        probes.push_back(Text(source.szProbeInfo, sizeof source.szProbeInfo));
    }
    // The product is formed in 64 bits, since two 32-bit counts can overflow 32 bits. The limit
    // also keeps the byte size of the data buffer, at 8 bytes a value, within the uint32_t passed
    // below.
    if (uint64_t{sources} * longest > kMaxItemCount || longest > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw CNsStop{FormatString("Unable to allocate memory for entity '%s'", label.c_str())};
    struct Slot {
        std::unique_ptr<CPar> m_Var;
        std::unique_ptr<CPar> m_Neuron;
    };
    // The slots are ordered by source, then unit: source 1 with unit bit 2 is at 1 * 33 + 2 = 35.
    // The vector is never resized afterwards, so references to its slots stay valid.
    std::vector<Slot> slots(static_cast<size_t>(sources) * kUnitSlots);
    // Returns the slot of a source and unit and creates its variables on first use, so units that
    // never occur leave nothing behind. For label "seg", probe "p" and bit 2 the names are
    // "seg_p_u2_wf" and "seg_p_u2_ts"; slot 32 leaves out the "_u" part.
    auto slotOf = [&](uint32_t s, int u) -> Slot& {
        Slot& slot = slots[static_cast<size_t>(s) * kUnitSlots + static_cast<size_t>(u)];
        if (slot.m_Var)
            return slot;
        const std::string base = u == 32 ? FormatString("%s_%s", label.c_str(), probes[s].c_str())
                                         : FormatString("%s_%s_u%d", label.c_str(), probes[s].c_str(), u);
        slot.m_Var = std::make_unique<CPar>((base + "_wf").c_str(), fixed ? PAR_WAVEFORMS : PAR_CONTINUOUS);
        CPar& v = *slot.m_Var;
        v.m_Value = m_Doc.m_TimestampFrequency;
        if (fixed) {
            // Waveform variables keep the sampling rate in m_Y, and each wave has the same number
            // of points.
            v.m_Y = segment.dSampleRate;
            v.m_PointsPerWave = static_cast<int32_t>(longest);
        } else {
            v.SetSamplingRate(segment.dSampleRate);
        }
        v.m_ADFactor = scales[s].m_Factor;
        v.m_MVOffset = scales[s].m_Offset;
        if (m_SegmentNeurons)
            slot.m_Neuron = std::make_unique<CPar>((base + "_ts").c_str(), m_Doc.m_TimestampFrequency, 0);
        return slot;
    };
    std::vector<double> data;
    try {
        data.resize(static_cast<size_t>(sources) * longest);
    } catch (const std::bad_alloc&) {
        throw CNsStop{FormatString("Unable to allocate memory for entity '%s'", label.c_str())};
    }
    // One call returns the samples of all sources for a segment, together with a single time and
    // unit value. The buffer is reused, so its contents are copied out before the next call.
    for (uint32_t i = 0; i < info.dwItemCount; ++i) {
        double seconds = 0.0;
        uint32_t count = 0;
        int32_t unit = 0;
        Call("ns_GetSegmentData", "get segment data", "nsGetSegmentData", m_Lib.GetSegmentData, m_File, entity,
             static_cast<int32_t>(i), &seconds, data.data(), static_cast<uint32_t>(data.size() * sizeof(double)),
             &count, &unit);
        // The upper limit keeps reads inside a source's part of the buffer. With fixed lengths
        // both limits are equal, so each wave has exactly m_PointsPerWave samples.
        if (count < segment.dwMinSampleCount || count > longest)
            throw CNsStop{FormatString("Error when getting segment data using Neuroshare DLL. Incorrect number of "
                                       "samples returned.\nEntity '%s', segment %d, number of samples %d",
                                       label.c_str(), static_cast<int>(i + 1), static_cast<int>(count))};
        const int32_t tick = Tick(seconds, label);
        // The unit is handled as unsigned so that bit 31 is tested like the others.
        const uint32_t bits = static_cast<uint32_t>(unit);
        for (uint32_t s = 0; s < sources; ++s) {
            for (int u = 0; u < kUnitSlots; ++u) {
                // A value of 0 selects slot 32 alone, and any other value selects the slot of each
                // set bit. A value of 6 stores the segment twice, in slots 1 and 2.
                const bool chosen = bits == 0 ? u == 32 : (u < 32 && (bits & (uint32_t{1} << u)));
                if (!chosen)
                    continue;
                Slot& slot = slotOf(s, u);
                CPar& v = *slot.m_Var;
                v.m_Timestamps.push_back(tick);
                if (slot.m_Neuron)
                    slot.m_Neuron->m_Timestamps.push_back(tick);
                // Records where the fragment starts, so this must come before its samples are
                // added.
                if (!fixed)
                    v.m_Ends.push_back(static_cast<int32_t>(v.m_Samples.size()));
                // The sources lie one after another at a distance of the longest segment, even
                // when fewer samples were returned. With a longest segment of 40, source 2 starts
                // at value 80.
                const double* values = data.data() + static_cast<size_t>(s) * longest;
                for (uint32_t k = 0; k < count; ++k)
                    v.m_Samples.push_back(scales[s].Sample(values[k]));
            }
        }
    }
    // The document is filled only after the last segment was read, so a stop inside the loop above
    // adds nothing from this entity. Variables arrive in the order of sources, then units.
    for (Slot& slot : slots) {
        if (!slot.m_Var || slot.m_Var->m_Timestamps.empty())
            continue;
        CPar* v = slot.m_Var.release();
        v->UpdateSampleStats();
        if (fixed) {
            m_Doc.m_Waveforms.push_back(v);
        } else {
            // Adds the end of the last fragment to the list of starts. Two segments of 30 and 40
            // samples give 0, 30, 70.
            v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
            m_Doc.m_Continuous.push_back(v);
        }
        if (slot.m_Neuron && !slot.m_Neuron->m_Timestamps.empty())
            m_Doc.m_Neurons.push_back(slot.m_Neuron.release());
    }
}

// Opens the file, sets the time base of the document and passes each entity to the reader for its
// type. The file remains open on return, and failures leave as exceptions.
void CNeuroshareImport::Run(const std::string& path, CImportProgress& progress)
{
    GetAppServices().PumpMessages();
    try {
        Call("ns_OpenFile", "open data file", "nsOpenFile", m_Lib.OpenFile, path.c_str(), &m_File);
    } catch (CNsStop& stop) {
        // The exception is caught by reference, so the changed flag travels on with the rethrow.
        stop.m_CloseFile = false;
        throw;
    }
    // Set only after a successful open; from here on the caller has a file to close.
    m_Open = true;
    GetAppServices().PumpMessages();
    ns_FILEINFO file{};
    Call("ns_GetFileInfo", "get data file info", "nsGetFileInfo", m_Lib.GetFileInfo, m_File, &file,
         static_cast<uint32_t>(sizeof file));
    // The resolution is the divisor of the next step. The negated test refuses zero, negative
    // values and NaN.
    if (!(file.dTimeStampResolution > 0.0))
        throw CNsStop{FormatString("File timestamp resolution (%.6f) is invalid. A positive value is "
                                   "expected.\n\nUnable to load the file",
                                   file.dTimeStampResolution)};
    // The resolution is the length of a tick in seconds, so 0.00001 gives 100000 ticks per second.
    // Tick and the variables made by the readers use this value, hence its place before the loop.
    m_Doc.m_TimestampFrequency = 1.0 / file.dTimeStampResolution;
    m_Doc.m_StartTick = 0;
    for (uint32_t e = 0; e < file.dwEntityCount; ++e) {
        ns_ENTITYINFO info{};
        Call("ns_GetEntityInfo", "get entity info", "nsGetEntityInfo", m_Lib.GetEntityInfo, m_File, e, &info,
             static_cast<uint32_t>(sizeof info));
        // Events are imported whatever the options say; the other three kinds depend on them, and
        // unknown types are passed over.
        switch (info.dwEntityType) {
        case ns_ENTITY_EVENT: ReadEvents(e, info); break;
        case ns_ENTITY_ANALOG:
            if (m_Analog)
                ReadAnalog(e, info);
            break;
        case ns_ENTITY_SEGMENT:
            if (m_Segments)
                ReadSegments(e, info);
            break;
        case ns_ENTITY_NEURAL:
            if (m_Neural)
                ReadNeural(e, info);
            break;
        default: break;
        }
        // The product is formed in 64 bits because a large entity number times 100 can exceed 32
        // bits. The division is only reached inside the loop, where the count is at least 1.
        progress.Update(static_cast<int>(uint64_t{e} * 100 / file.dwEntityCount));
    }
}

} // namespace

// Turns a library value into a stored sample, dropping the fraction toward zero. With a step of
// 0.5 and no wide range, 3.2 gives 6. In a wide range of -10 to 10, the value 0 lies 32768 steps
// above the smallest and gives 0.
int16_t CNeuroshareScale::Sample(double value) const
{
    const double s = m_Wide ? std::trunc((value - m_Smallest) / m_Step) - 32768.0 : std::trunc(value / m_Step);
    // NaN fails the comparison and is stored as 0, while values too low, negative infinity
    // included, are held at -32768.
    if (!(s >= -32768.0)) // also NaN
        return std::isnan(s) ? 0 : -32768;
    // The largest value of a wide range comes to 65536 - 32768 = 32768, one more than int16_t
    // holds, so the limit must be applied before the cast.
    return static_cast<int16_t>(std::min(s, 32767.0));
}

// Chooses the step between samples, and the factor and offset that turn a sample back into
// millivolts as sample * factor + offset.
CNeuroshareScale NeuroshareScale(double smallest, double largest, double resolution, const std::string& units)
{
    CNeuroshareScale scale;
    const double multiplier = UnitMultiplier(units);
    // The limits are counted in steps of the resolution to see whether they fit 16 bits. A few
    // steps too many are accepted, and Sample cuts them off. A zero resolution makes these
    // infinite or NaN, which selects the wide form.
    const double lo = std::trunc(smallest / resolution);
    const double hi = std::trunc(largest / resolution);
    // Without a usable resolution the range itself sets the step.
    scale.m_Wide = !(resolution > 0.0) || !(lo >= -32771.0 && hi <= 32771.0);
    if (scale.m_Wide) {
        // The range spans the 16 bits; sample -32768 is the smallest value.
        scale.m_Step = (largest - smallest) / 65536.0;
        scale.m_Smallest = smallest;
        // This is the value of sample 0. For 0 to 10 V in the wide form the step is 10 / 65536,
        // the offset is 5000 mV, and sample -32768 comes back as 0 mV.
        scale.m_Offset = (smallest + 32768.0 * scale.m_Step) * multiplier;
    } else {
        scale.m_Step = resolution;
    }
    scale.m_Factor = scale.m_Step * multiplier;
    return scale;
}

// Returns 1 on success and 0 after a failure. Entities finished before a failure stay in the
// document, and FinishImport is called only on success.
int ImportNeuroshare(CQelDoc& doc, const std::string& library, const std::string& path, int segmentOption,
                     int analogOption, const CNeuroshareOptions& options)
{
    IAppServices& app = GetAppServices();
    CImportProgress progress("Importing file...");
    // Declared before the import object and therefore destroyed after it; its destructor unloads
    // the library on each way out.
    CNeuroshareLibrary lib;
    if (!lib.Load(library)) {
        app.ShowMessage("Unable to load library '%s'", library.c_str());
        return 0;
    }
    const std::string missing = lib.Resolve();
    if (!missing.empty()) {
        app.ShowMessage("Unable to find '%s' function in the Neuroshare DLL", missing.c_str());
        return 0;
    }
    CNeuroshareImport import(doc, lib, library, segmentOption, analogOption, options);
    // Closes the file at most once: the flag is cleared before the call, so a close that throws is
    // not tried again.
    auto close = [&] {
        if (!import.m_Open)
            return;
        import.m_Open = false;
        try {
            lib.CloseFile(import.m_File);
        } catch (...) {
            throw CNsLibraryException{"ns_CloseFile"};
        }
    };
    // The inner block handles ordinary stops. It is nested so that an exception from close, even
    // one called inside the stop handler, reaches the outer handlers.
    try {
        try {
            import.Run(path, progress);
        } catch (const CNsStop& stop) {
            if (!stop.m_Text.empty())
                app.ShowMessage("%s", stop.m_Text.c_str());
            if (stop.m_CloseFile)
                close();
            return 0;
        }
        close();
    } catch (const CNsLibraryException& e) {
        // The file is not closed here, as that would call into the library again after it failed
        // with an exception.
        app.ShowMessage("Unable to open data file using the following Neuroshare DLL:\n%s\n\nThe DLL generated an "
                        "exception while executing function %s\n\nPlease save all your work and restart Velmora",
                        library.c_str(), e.m_Function.c_str());
        return 0;
    } catch (const CCallerMessage&) {
        // This exception is meant to pass through, so it is rethrown without a message here.
        throw;
    } catch (const std::exception&) {
        app.ShowMessage("Velmora encountered an exception while trying to import\na data file using Neuroshare "
                        "DLL.\n\nIt is recommended that you save your work and restart Velmora.");
        return 0;
    }
    // Reached only when the whole file was read and the close call did not throw.
    progress.End();
    doc.FinishImport();
    return 1;
}
