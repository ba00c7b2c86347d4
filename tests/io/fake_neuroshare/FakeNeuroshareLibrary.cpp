// A Neuroshare library for the tests: the published C API over a small data
// set held in memory, with entities of all four kinds. The name of the file
// opened chooses a variant: "failopen" refuses the open, "badres" gives a
// timestamp resolution of 0, "throw" throws from ns_GetEventData,
// "shortseg" returns a segment shorter than its smallest count, "varseg"
// gives segments of varying length, "overclaim" claims more contiguous
// analog values than were asked for. Built without ns_GetTimeByIndex when
// QEL_FAKE_WITHOUT_TIME_BY_INDEX is defined.

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/import/neuroshare/NeuroshareApi.h"

namespace {

// Serves a Neuroshare client from four globals that stand for one open file. Opening stores the
// path, rebuilds the entity list from it and hands out handle 1; the info calls then describe
// entities by their index in that list, and the data calls copy items into the caller's buffers.
// Words in the stored path switch variants on, both while the list is built and later inside
// single calls. A failing call leaves its text in a shared error string, to be fetched through
// ns_GetLastErrorMsg. Calls on entities need an open file before them, and closing makes them fail
// again.
struct EventItem {
    double time;
    std::vector<unsigned char> data;
};
// One waveform item; samples is the length per source, so both sources of an item share it.
struct Segment {
    double time;
    int32_t unit;
    uint32_t samples;
};
// One record serves the four kinds. Fields of the other kinds keep their empty defaults, and the
// data calls lean on that: an index into the events of a neural entity is refused because that
// vector is empty.
struct Entity {
    std::string label;
    uint32_t type = 0;
    uint32_t eventType = 0;
    uint32_t maxLength = 0;
    std::string description;
    std::vector<EventItem> events;
    uint32_t unitId = 0;
    std::string probe;
    std::vector<double> spikeTimes;
    double rate = 0, minVal = 0, maxVal = 0, resolution = 0;
    std::string units;
    std::vector<std::pair<double, uint32_t>> runs; // analog: start time, length
    std::vector<Segment> segments;
    uint32_t minCount = 0, maxCount = 0;

    // The item count follows the type. What is no event, neural or segment entity gets the sum of
    // its analog runs: ain1 has 1000 + 500 = 1500 items, while the entity of type 7 has no runs
    // and so 0.
    uint32_t Items() const
    {
        if (type == ns_ENTITY_EVENT)
            return static_cast<uint32_t>(events.size());
        if (type == ns_ENTITY_NEURAL)
            return static_cast<uint32_t>(spikeTimes.size());
        if (type == ns_ENTITY_SEGMENT)
            return static_cast<uint32_t>(segments.size());
        uint32_t n = 0;
        for (const auto& r : runs)
            n += r.second;
        return n;
    }
};

Entity Make(const char* label, uint32_t type)
{
    Entity e;
    e.label = label;
    e.type = type;
    return e;
}

std::string g_File;
// Holds the text of the latest failure; a call that succeeds does not clear it.
std::string g_Error;
std::vector<Entity> g_Entities;
bool g_Open = false;

// Searches the whole path, folders included, so one path can switch on several variants at once
// and a folder name counts too.
bool Has(const char* word) { return g_File.find(word) != std::string::npos; }

// Low byte first: 300 is 0x012C and becomes the bytes 44, 1.
std::vector<unsigned char> Word(uint16_t v) { return {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)}; }
// The closing zero is left out, so "hello" is five bytes and a reader must go by the returned
// length.
std::vector<unsigned char> Chars(const char* text) { return {text, text + std::strlen(text)}; }

// Callers address entities by their position here, from 0 (Stim) to 7 (other), so a change of
// order changes their indices. The list depends on g_File, which must be set beforehand.
void Build()
{
    // Without this a second open would append the entities again.
    g_Entities.clear();
    Entity stim = Make("Stim", ns_ENTITY_EVENT);
    stim.eventType = ns_EVENT_WORD;
    stim.maxLength = 2;
    stim.description = "Stimulus code with a description longer than thirty-one characters";
    stim.events = {{0.5, Word(7)}, {1.0, Word(300)}};
    g_Entities.push_back(stim);
    Entity note = Make("Note", ns_ENTITY_EVENT);
    note.eventType = ns_EVENT_TEXT;
    note.maxLength = 16;
    note.description = "Text";
    note.events = {{0.25, Chars("hello")}, {0.75, Chars("end")}};
    g_Entities.push_back(note);
    Entity elec1 = Make("elec1", ns_ENTITY_NEURAL);
    elec1.unitId = 5;
    elec1.probe = "p";
    elec1.spikeTimes = {0.1, 0.2, 0.3};
    g_Entities.push_back(elec1);
    Entity elec2 = Make("elec2", ns_ENTITY_NEURAL);
    elec2.probe = "q";
    elec2.spikeTimes = {0.4};
    g_Entities.push_back(elec2);
    Entity ain1 = Make("ain1", ns_ENTITY_ANALOG);
    ain1.rate = 1000;
    ain1.minVal = -3.2767;
    ain1.maxVal = 3.2767;
    ain1.resolution = 0.0001;
    ain1.units = "V";
    // Two runs with a gap: at 1000 Hz the first covers 0 to 1 s, the second starts at 2 s. Item
    // indices run on across the gap, so index 1000 lies at 2.0 s.
    ain1.runs = {{0.0, 1000}, {2.0, 500}};
    g_Entities.push_back(ain1);
    Entity ain2 = Make("ain2", ns_ENTITY_ANALOG);
    ain2.rate = 500;
    ain2.minVal = -1000;
    ain2.maxVal = 1000;
    ain2.resolution = 0.25;
    ain2.units = "uV";
    ain2.runs = {{3.0, 10}};
    g_Entities.push_back(ain2);
    Entity seg = Make("seg1", ns_ENTITY_SEGMENT);
    seg.rate = 30000;
    seg.units = "uV";
    // The smallest count has to drop along with the 10-sample segment below, or that segment would
    // be under the stated minimum.
    seg.minCount = Has("varseg") ? 10 : 48;
    seg.maxCount = 48;
    seg.segments = {{1.0, 0, 48}, {1.1, 1, Has("varseg") ? 10u : 48u}, {1.2, 6, Has("shortseg") ? 9u : 48u}};
    g_Entities.push_back(seg);
    // A type outside the four kinds, so that a reader meets an entity it has to pass over or
    // refuse.
    g_Entities.push_back(Make("other", 7));
}

// Analog value i of an entity; segment sample k of source s and item i.
double AnalogValue(const Entity& e, uint32_t i) { return e.minVal + (e.maxVal - e.minVal) * ((i * 37) % 1000) / 1000.0; }
// The two sources differ widely in scale. For item 2 and sample 47, source 0 gives 470 - 200 + 2 =
// 272 and source 1 gives -1000000 + 1880000 + 2000 = 882000; both stay inside the ranges
// ns_GetSegmentSourceInfo states.
double SegmentValue(uint32_t s, uint32_t i, uint32_t k)
{
    // The casts to int come first because k is unsigned: the early samples are negative and would
    // wrap round to huge values.
    return s == 0 ? static_cast<double>(static_cast<int>(k) * 10 - 200 + static_cast<int>(i))
                  : -1000000.0 + 40000.0 * k + 1000.0 * i;
}

// Cuts the text to width - 1 characters and leaves the rest zero, so the field is terminated even
// when the text is too long, as Stim's description is meant to be. Width must be at least 1.
void Copy(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(width - 1, text.size()));
}

int32_t Fail(const char* text)
{
    g_Error = text;
    return -1;
}

// Gives null for a closed file, a handle other than 1 or an index past the end. The pointer goes
// into g_Entities and holds until the next Build.
const Entity* Find(uint32_t file, uint32_t entity)
{
    if (!g_Open || file != 1 || entity >= g_Entities.size())
        return nullptr;
    return &g_Entities[entity];
}

} // namespace

extern "C" {

int32_t ns_GetLibraryInfo(void* info, uint32_t size)
{
    std::memset(info, 0, size);
    return 0;
}

int32_t ns_OpenFile(const char* path, uint32_t* file)
{
    // Stored before anything else, as both the refusal below and Build look for their words in it.
    g_File = path;
    if (Has("failopen"))
        return Fail("the file is locked");
    Build();
    g_Open = true;
    *file = 1;
    return 0;
}

int32_t ns_CloseFile(uint32_t file)
{
    if (!g_Open || file != 1)
        return Fail("not open");
    // The entities stay in memory; the cleared flag alone makes Find refuse them.
    g_Open = false;
    return 0;
}

int32_t ns_GetFileInfo(uint32_t file, ns_FILEINFO* info, uint32_t size)
{
    if (!g_Open || file != 1 || size != sizeof(ns_FILEINFO))
        return Fail("bad file info call");
    std::memset(info, 0, sizeof *info);
    info->dwEntityCount = static_cast<uint32_t>(g_Entities.size());
    // The inverse is about 30,003 ticks a second, not a round 30,000, so times converted to ticks
    // do not come out as whole multiples.
    info->dTimeStampResolution = Has("badres") ? 0.0 : 0.00003333;
    return 0;
}

int32_t ns_GetLastErrorMsg(char* text, uint32_t size)
{
    Copy(text, size, g_Error);
    return 0;
}

int32_t ns_GetEntityInfo(uint32_t file, uint32_t entity, ns_ENTITYINFO* info, uint32_t size)
{
    const Entity* e = Find(file, entity);
    if (!e || size != sizeof(ns_ENTITYINFO))
        return Fail("bad entity");
    Copy(info->szEntityLabel, sizeof info->szEntityLabel, e->label);
    info->dwEntityType = e->type;
    info->dwItemCount = e->Items();
    return 0;
}

int32_t ns_GetEventInfo(uint32_t file, uint32_t entity, ns_EVENTINFO* info, uint32_t size)
{
    const Entity* e = Find(file, entity);
    if (!e || e->type != ns_ENTITY_EVENT || size != sizeof(ns_EVENTINFO))
        return Fail("bad event entity");
    info->dwEventType = e->eventType;
    info->dwMinDataLength = 0;
    info->dwMaxDataLength = e->maxLength;
    Copy(info->szCSVDesc, sizeof info->szCSVDesc, e->description);
    return 0;
}

int32_t ns_GetEventData(uint32_t file, uint32_t entity, uint32_t index, double* time, void* data, uint32_t size,
                        uint32_t* returned)
{
    // Comes before the checks, so the exception leaves through the C interface even for a bad
    // entity or index.
    if (Has("throw"))
        throw std::runtime_error("fake library failure");
    const Entity* e = Find(file, entity);
    if (!e || index >= e->events.size())
        return Fail("bad event item");
    const EventItem& item = e->events[index];
    *time = item.time;
    // A small buffer gets a cut item and no error: "hello" into 3 bytes gives "hel" and a returned
    // length of 3.
    const size_t n = std::min<size_t>(size, item.data.size());
    std::memcpy(data, item.data.data(), n);
    *returned = static_cast<uint32_t>(n);
    return 0;
}

int32_t ns_GetNeuralInfo(uint32_t file, uint32_t entity, ns_NEURALINFO* info, uint32_t size)
{
    const Entity* e = Find(file, entity);
    if (!e || e->type != ns_ENTITY_NEURAL || size != sizeof(ns_NEURALINFO))
        return Fail("bad neural entity");
    info->dwSourceEntityID = 0;
    info->dwSourceUnitID = e->unitId;
    Copy(info->szProbeInfo, sizeof info->szProbeInfo, e->probe);
    return 0;
}

int32_t ns_GetNeuralData(uint32_t file, uint32_t entity, uint32_t start, uint32_t count, double* times)
{
    const Entity* e = Find(file, entity);
    if (!e || start + count > e->spikeTimes.size())
        return Fail("bad neural range");
    for (uint32_t i = 0; i < count; ++i)
        times[i] = e->spikeTimes[start + i];
    return 0;
}

int32_t ns_GetAnalogInfo(uint32_t file, uint32_t entity, ns_ANALOGINFO* info, uint32_t size)
{
    const Entity* e = Find(file, entity);
    if (!e || e->type != ns_ENTITY_ANALOG || size != sizeof(ns_ANALOGINFO))
        return Fail("bad analog entity");
    std::memset(info, 0, sizeof *info);
    info->dSampleRate = e->rate;
    info->dMinVal = e->minVal;
    info->dMaxVal = e->maxVal;
    info->dResolution = e->resolution;
    Copy(info->szUnits, sizeof info->szUnits, e->units);
    return 0;
}

// Delivers values from a single run per call, so a caller must repeat from start plus the
// contiguous count. For ain1, start 900 and count 300 give 100 values, up to the gap; the other
// 200 need a call from index 1000.
int32_t ns_GetAnalogData(uint32_t file, uint32_t entity, uint32_t start, uint32_t count, uint32_t* contiguous,
                         double* values)
{
    const Entity* e = Find(file, entity);
    if (!e || start + count > e->Items())
        return Fail("bad analog range");
    // The run that holds the start index.
    uint32_t first = 0;
    for (const auto& run : e->runs) {
        if (start < first + run.second) {
            const uint32_t n = std::min(count, first + run.second - start);
            for (uint32_t i = 0; i < n; ++i)
                values[i] = AnalogValue(*e, start + i);
            *contiguous = Has("overclaim") ? n + 1000 : n;
            return 0;
        }
        // Moves first to the index where the next run begins: with start 1200 in ain1 it becomes
        // 1000, and 300 values are left in the second run.
        first += run.second;
    }
    // Reached by a request for no values at the very end, or on an entity without runs.
    return Fail("no such index");
}

int32_t ns_GetSegmentInfo(uint32_t file, uint32_t entity, ns_SEGMENTINFO* info, uint32_t size)
{
    const Entity* e = Find(file, entity);
    if (!e || e->type != ns_ENTITY_SEGMENT || size != sizeof(ns_SEGMENTINFO))
        return Fail("bad segment entity");
    info->dwSourceCount = 2;
    info->dwMinSampleCount = e->minCount;
    info->dwMaxSampleCount = e->maxCount;
    info->dSampleRate = e->rate;
    Copy(info->szUnits, sizeof info->szUnits, e->units);
    return 0;
}

int32_t ns_GetSegmentSourceInfo(uint32_t file, uint32_t entity, uint32_t source, ns_SEGSOURCEINFO* info,
                                uint32_t size)
{
    const Entity* e = Find(file, entity);
    if (!e || source > 1 || size != sizeof(ns_SEGSOURCEINFO))
        return Fail("bad segment source");
    std::memset(info, 0, sizeof *info);
    info->dMinVal = source == 0 ? -8192.0 : -1000000.0;
    info->dMaxVal = source == 0 ? 8192.0 : 1000000.0;
    info->dResolution = 1.0;
    Copy(info->szProbeInfo, sizeof info->szProbeInfo, source == 0 ? "a" : "b");
    return 0;
}

// Writes the two sources one after the other, spaced by maxCount and not by the segment's own
// length. With maxCount 48, source 1 starts at data[48] even when the segment has 9 samples, and
// data[9] to data[47] stay untouched. Size is in bytes and must cover both full rows: 2 x 48 x 8 =
// 768.
int32_t ns_GetSegmentData(uint32_t file, uint32_t entity, int32_t index, double* time, double* data, uint32_t size,
                          uint32_t* samples, int32_t* unit)
{
    const Entity* e = Find(file, entity);
    if (!e || index < 0 || static_cast<size_t>(index) >= e->segments.size() ||
        size < 2 * e->maxCount * sizeof(double))
        return Fail("bad segment item");
    const Segment& s = e->segments[static_cast<size_t>(index)];
    *time = s.time;
    *samples = s.samples;
    *unit = s.unit;
    for (uint32_t src = 0; src < 2; ++src)
        for (uint32_t k = 0; k < s.samples; ++k)
            data[src * e->maxCount + k] = SegmentValue(src, static_cast<uint32_t>(index), k);
    return 0;
}

#ifndef QEL_FAKE_WITHOUT_TIME_BY_INDEX
// Walks the runs as ns_GetAnalogData does, so that gaps count in the time. Index 1200 of ain1 is
// 200 into the second run: 2.0 + 200 / 1000 = 2.2 s. Index 1500 is past the last run and fails, as
// does an entity without runs.
int32_t ns_GetTimeByIndex(uint32_t file, uint32_t entity, uint32_t index, double* time)
{
    const Entity* e = Find(file, entity);
    if (!e)
        return Fail("bad entity");
    uint32_t first = 0;
    for (const auto& run : e->runs) {
        if (index < first + run.second) {
            *time = run.first + (index - first) / e->rate;
            return 0;
        }
        first += run.second;
    }
    return Fail("no such index");
}
#endif

} // extern "C"
