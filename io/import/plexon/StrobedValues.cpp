/*
 * Splits strobed words into markers whose fields hold the words as text, and turns position words
 * into continuous variables. The decoding path first writes the bit fields as text, then builds
 * the position variables by reading those texts back, so a marker that already exists can serve as
 * the source just as well. Fields are found by their place in the marker's list, which makes their
 * order a contract between the functions here. The memory estimate mirrors the same paths and has
 * to change together with them.
 */
#include "io/import/plexon/StrobedValues.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/plexon/PlexonOptions.h"
#include "platform/Format.h"
#include "platform/Reporting.h"

namespace {

constexpr int kPositionCount = 16;
// Position words closer together than this belong to one video frame.
constexpr double kFrameGapSeconds = 0.01;

// DIO must stay field 0 and the bit fields 1 to 3 in this order: the filling loop,
// MakePositionVariables and DeleteBitFields address them by index, not by name.
CPar* NewMarker(const char* name, double frequency, bool bitFields)
{
    auto* marker = new CPar(name, frequency, 0);
    marker->m_SubValues.push_back(new CPar("DIO", 0, 0.0, 1.0, 0));
    if (bitFields) {
        for (const char* field : {"Bit_14", "Bits_13_10", "Bits_9_0"})
            marker->m_SubValues.push_back(new CPar(field, 0, 0.0, 1.0, 0));
    }
    return marker;
}

// Leading blanks skipped, then an optional sign and digits; 0 otherwise.
int FieldNumber(const std::string& text)
{
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return 0;
    int value = 0;
    const char* begin = text.data() + i;
    // std::from_chars takes a minus sign but no plus, so the plus is stepped over here. Where
    // there are no digits, or too many for an int, it leaves value at 0.
    if (*begin == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

void DeleteBitFields(CPar& marker)
{
    // Field 0, the whole word, stays. The list holds plain pointers, so a field is deleted before
    // its entry is dropped.
    while (marker.m_SubValues.size() > 1) {
        delete marker.m_SubValues.back();
        marker.m_SubValues.pop_back();
    }
}

// The bytes a text of `length` characters takes beyond its std::string: none
// where it fits in the string itself, else its block of the heap.
int64_t TextHeapBytes(size_t length)
{
    constexpr size_t kInPlace = 15; // the characters a std::string holds without the heap
    // The characters and their closing zero are rounded up to a multiple of 16, and 16 bytes are
    // added for the block itself: 20 characters give 36 / 16 * 16 + 16 = 48 bytes.
    return length <= kInPlace ? 0 : static_cast<int64_t>((length + 1 + 15) / 16 * 16 + 16);
}

} // namespace

int64_t StrobedValuesBytes(const std::vector<int32_t>& timestamps, const CPlexonImportOptions& options)
{
    const auto words = static_cast<int64_t>(timestamps.size());
    if (words == 0)
        return 0;
    // The widest text of a word (all of its 16 bits set).
    const int64_t text =
        static_cast<int64_t>(sizeof(std::string)) + TextHeapBytes(FormatStrobedWord(0xFFFF, options.m_SE_Format,
                                                                                     options.m_SE_Length).size());
    const bool decoded = options.m_PlxExtractPositionData != 0;
    // The markers' arrays are made to size: a tick and one text a word, or
    // four texts while the words are decoded, of which the bit fields go
    // again unless they are kept. Events and position variables grow as
    // they come, up to twice what they hold.
    int64_t grown = 0;
    if (decoded) {
        if (options.m_SE_Create != 0)
            grown += 2 * 4;
        // A position sample takes a tick (4), a fragment index (4) and a 16-bit sample (2),
        // doubled for the growth of the arrays.
        grown += 2 * (4 + 4 + 2);
    }
    const int64_t made = 4 + (decoded ? 4 : 1) * text + grown;
    const int64_t kept = 4 + (decoded && options.m_PLX_GenerateBitFields != 0 ? 4 : 1) * text + grown;
    // Sorting a marker by time, beside what is kept: the order of its
    // words, the sort's buffer and the new ticks, then each field's texts
    // again, one field at a time.
    const bool sorted = std::is_sorted(timestamps.begin(), timestamps.end());
    // Sorting comes after unwanted bit fields are gone, so the larger of the two peaks counts, not
    // their sum. With texts of 32 bytes and no events, a decoded word takes 4 + 128 + 20 = 152
    // bytes while made and 56 + 48 = 104 while sorted; if the bit fields are kept, the sort needs
    // 152 + 48 = 200.
    const int64_t perWord = sorted ? made : std::max(made, kept + 8 + 4 + 4 + text);
    return words * perWord;
}

std::string MakeStrobedEventName(int word, const CPlexonImportOptions& options)
{
    return options.m_SE_Prefix + FormatStrobedWord(word, options.m_SE_Format, options.m_SE_Length);
}

std::string PositionVariableName(int index)
{
    static const char* const kNames[] = {"Centroid1_X", "Centroid1_Y", "Centroid2_X", "Centroid2_Y",
                                         "Motion",      "LED1_X",      "LED1_Y",      "LED2_X",
                                         "LED2_Y",      "LED3_X",      "LED3_Y"};
    // Coordinates 11 to 15 have no name in the table and become "Pos_11" to "Pos_15".
    if (index >= 0 && index < static_cast<int>(std::size(kNames)))
        return kNames[index];
    return FormatString("Pos_%d", index);
}

void MakePositionVariables(CQelDoc& doc, const CPar& marker, const CPlexonImportOptions& options)
{
    // A marker made without bit fields, or stripped of them, has too few fields and yields no
    // position variables.
    if (marker.m_SubValues.size() < 4)
        return;
    const CPar& bit14 = *marker.m_SubValues[1];
    const CPar& index = *marker.m_SubValues[2];
    const CPar& value = *marker.m_SubValues[3];
    const size_t n = std::min({marker.m_Timestamps.size(), bit14.m_Strings.size(), index.m_Strings.size(),
                               value.m_Strings.size()});

    std::vector<std::unique_ptr<CPar>> positions;
    for (int i = 0; i < kPositionCount; ++i) {
        auto var = std::make_unique<CPar>(PositionVariableName(i).c_str(), PAR_CONTINUOUS);
        var->m_Value = doc.m_TimestampFrequency;
        var->SetSamplingRate(doc.m_TimestampFrequency);
        var->m_ADFactor = 1.0;
        positions.push_back(std::move(var));
    }

    const int64_t latency = doc.SecondsToTicks(options.m_Plx_Position_Latency);
    const int64_t gap = doc.SecondsToTicks(kFrameGapSeconds);
    // Far enough back that the first position word opens a frame even at tick 0: at 40000 Hz the
    // gap is 400 ticks, previous is -401, and 401 ticks exceed 0.01 s.
    int64_t previous = -1 - gap;
    int64_t frameTime = -1;
    for (size_t i = 0; i < n; ++i) {
        if (FieldNumber(bit14.m_Strings[i]) != 1)
            continue;
        const int k = FieldNumber(index.m_Strings[i]);
        const int v = FieldNumber(value.m_Strings[i]);
        const int64_t tick = marker.m_Timestamps[i];
        // The distance is taken from the previous position word, not from the start of the frame.
        // At 40000 Hz, words at ticks 1000, 1040 and 1080 share the time of the first; one at 2400
        // opens a new frame. A frame that the latency moves before tick 0 is dropped whole.
        if (static_cast<double>(tick - previous) / doc.m_TimestampFrequency > kFrameGapSeconds)
            frameTime = tick - latency;
        previous = tick;
        if (frameTime < 0 || k < 0 || k >= kPositionCount)
            continue;
        CPar& var = *positions[static_cast<size_t>(k)];
        var.m_Timestamps.push_back(static_cast<int32_t>(frameTime));
        // Each sample is a fragment of its own, and m_Ends takes the index at which it starts. The
        // closing entry below is the sample count, so three samples give 0, 1, 2, 3.
        var.m_Ends.push_back(static_cast<int32_t>(var.m_Samples.size()));
        var.m_Samples.push_back(static_cast<int16_t>(v));
    }
    for (auto& var : positions) {
        if (var->m_Samples.empty())
            continue;
        var->m_Ends.push_back(static_cast<int32_t>(var->m_Samples.size()));
        doc.m_Continuous.push_back(var.release());
    }
}

void ProcessStrobedValues(CQelDoc& doc, const std::vector<int32_t>& timestamps, const std::vector<int32_t>& values,
                          int positionDataOnly, const CPlexonImportOptions& options)
{
    ProgressThrottle progress("Processing strobed values...", 200);
    const size_t n = std::min(timestamps.size(), values.size());
    const double frequency = doc.m_TimestampFrequency;

    // Without position data the words stay whole in one marker: bit 15 is not split off, and no
    // events are made.
    if (!positionDataOnly && !options.m_PlxExtractPositionData) {
        CPar* strobed = NewMarker("Strobed", frequency, false);
        // Made to size: grown by doubling they would take half as much again
        // at their peak.
        strobed->m_Timestamps.reserve(n);
        strobed->m_SubValues[0]->m_Strings.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            strobed->m_Timestamps.push_back(timestamps[i]);
            strobed->m_SubValues[0]->m_Strings.push_back(
                FormatStrobedWord(values[i], options.m_SE_Format, options.m_SE_Length));
        }
        doc.m_Markers.push_back(strobed);
        return;
    }

    std::unique_ptr<CPar> markers[2] = {std::unique_ptr<CPar>(NewMarker("Strobed", frequency, true)),
                                        std::unique_ptr<CPar>(NewMarker("Strobed_1", frequency, true))};
    // Each marker made to size for the words it receives.
    const auto seconds = static_cast<size_t>(
        std::count_if(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), [](int32_t word) {
            return (word & 0x8000) != 0;
        }));
    for (int m = 0; m < 2; ++m) {
        const size_t words = m == 0 ? n - seconds : seconds;
        markers[m]->m_Timestamps.reserve(words);
        for (CPar* field : markers[m]->m_SubValues)
            field->m_Strings.reserve(words);
    }
    std::map<int, CPar*> eventByWord;
    std::vector<std::unique_ptr<CPar>> events;
    const bool createEvents = !positionDataOnly && options.m_SE_Create != 0;
    for (size_t i = 0; i < n; ++i) {
        const int word = values[i];
        const bool second = (word & 0x8000) != 0;
        // Bit 15 only chooses the marker and is taken out of the value: 0x8005 is stored as 5 in
        // the second marker.
        const int value = second ? (word & 0x7FFF) : word;
        CPar& target = *markers[second ? 1 : 0];
        target.m_Timestamps.push_back(timestamps[i]);
        target.m_SubValues[0]->m_Strings.push_back(FormatStrobedWord(value, options.m_SE_Format, options.m_SE_Length));
        // The word 0x4A05 gives bit 14 = 1, index 2 and value 517, which is a sample of
        // Centroid2_X. The padding to four places is why FieldNumber skips blanks.
        target.m_SubValues[1]->m_Strings.push_back(FormatString("%1d", (value >> 14) & 1));
        target.m_SubValues[2]->m_Strings.push_back(FormatString("%1d", (value >> 10) & 0xF));
        target.m_SubValues[3]->m_Strings.push_back(FormatString("%4d", value & 0x3FF));
        if (createEvents) {
            // The key is the word with bit 15, so 5 and 0x8005 get separate events, the latter
            // with "_1" after its name. The map only borrows the pointers; the events list owns
            // them until the document takes them.
            CPar*& event = eventByWord[word];
            if (!event) {
                std::string name = MakeStrobedEventName(value, options);
                if (second)
                    name += "_1";
                events.push_back(std::make_unique<CPar>(name.c_str(), frequency, 0));
                event = events.back().get();
            }
            event->m_TimestampBuffer.push_back(timestamps[i]);
        }
        progress.Update(static_cast<int>(100 * static_cast<int64_t>(i) / static_cast<int64_t>(n)));
    }
    if (!positionDataOnly) {
        for (auto& event : events) {
            // Ticks were gathered in the buffer, which must be flushed before the event is handed
            // over.
            event->FlushTimestampBuffer();
            doc.m_Events.push_back(event.release());
        }
    }
    for (auto& marker : markers) {
        if (marker->m_Timestamps.empty())
            continue;
        // The position variables are read from the bit fields, so this has to come before the
        // fields are deleted. A marker that is not released to the document is freed with the
        // array.
        MakePositionVariables(doc, *marker, options);
        if (!options.m_PLX_GenerateBitFields)
            DeleteBitFields(*marker);
        if (!positionDataOnly)
            doc.m_Markers.push_back(marker.release());
    }
    progress.End();
}
