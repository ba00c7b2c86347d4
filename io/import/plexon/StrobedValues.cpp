#include "io/import/plexon/StrobedValues.h"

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
    if (*begin == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

void DeleteBitFields(CPar& marker)
{
    while (marker.m_SubValues.size() > 1) {
        delete marker.m_SubValues.back();
        marker.m_SubValues.pop_back();
    }
}

} // namespace

std::string MakeStrobedEventName(int word, const CPlexonImportOptions& options)
{
    return options.m_SE_Prefix + FormatStrobedWord(word, options.m_SE_Format, options.m_SE_Length);
}

std::string PositionVariableName(int index)
{
    static const char* const kNames[] = {"Centroid1_X", "Centroid1_Y", "Centroid2_X", "Centroid2_Y",
                                         "Motion",      "LED1_X",      "LED1_Y",      "LED2_X",
                                         "LED2_Y",      "LED3_X",      "LED3_Y"};
    if (index >= 0 && index < static_cast<int>(std::size(kNames)))
        return kNames[index];
    return FormatString("Pos_%d", index);
}

void MakePositionVariables(CQelDoc& doc, const CPar& marker, const CPlexonImportOptions& options)
{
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
    int64_t previous = -1 - gap;
    int64_t frameTime = -1;
    for (size_t i = 0; i < n; ++i) {
        if (FieldNumber(bit14.m_Strings[i]) != 1)
            continue;
        const int k = FieldNumber(index.m_Strings[i]);
        const int v = FieldNumber(value.m_Strings[i]);
        const int64_t tick = marker.m_Timestamps[i];
        if (static_cast<double>(tick - previous) / doc.m_TimestampFrequency > kFrameGapSeconds)
            frameTime = tick - latency;
        previous = tick;
        if (frameTime < 0 || k < 0 || k >= kPositionCount)
            continue;
        CPar& var = *positions[static_cast<size_t>(k)];
        var.m_Timestamps.push_back(static_cast<int32_t>(frameTime));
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

    if (!positionDataOnly && !options.m_PlxExtractPositionData) {
        CPar* strobed = NewMarker("Strobed", frequency, false);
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
    std::map<int, CPar*> eventByWord;
    std::vector<std::unique_ptr<CPar>> events;
    const bool createEvents = !positionDataOnly && options.m_SE_Create != 0;
    for (size_t i = 0; i < n; ++i) {
        const int word = values[i];
        const bool second = (word & 0x8000) != 0;
        const int value = second ? (word & 0x7FFF) : word;
        CPar& target = *markers[second ? 1 : 0];
        target.m_Timestamps.push_back(timestamps[i]);
        target.m_SubValues[0]->m_Strings.push_back(FormatStrobedWord(value, options.m_SE_Format, options.m_SE_Length));
        target.m_SubValues[1]->m_Strings.push_back(FormatString("%1d", (value >> 14) & 1));
        target.m_SubValues[2]->m_Strings.push_back(FormatString("%1d", (value >> 10) & 0xF));
        target.m_SubValues[3]->m_Strings.push_back(FormatString("%4d", value & 0x3FF));
        if (createEvents) {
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
            event->FlushTimestampBuffer();
            doc.m_Events.push_back(event.release());
        }
    }
    for (auto& marker : markers) {
        if (marker->m_Timestamps.empty())
            continue;
        MakePositionVariables(doc, *marker, options);
        if (!options.m_PLX_GenerateBitFields)
            DeleteBitFields(*marker);
        if (!positionDataOnly)
            doc.m_Markers.push_back(marker.release());
    }
    progress.End();
}
