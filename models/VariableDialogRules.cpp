/*
 * Checks new variable names and turns marker text or coordinate records into document data. Both
 * extract functions parse every text value before they change the document, so a bad value returns
 * a message with nothing added, and an empty string means success. Coordinates take two steps:
 * ReadCoordinateRecords parses a stream with the small helpers above it, and
 * ApplyCoordinateRecords copies the results onto neurons by name.
 */
#include "models/VariableDialogRules.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/plexon/StrobedValues.h"
#include "models/sheets/VariableNames.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

std::string CheckNewVarName(const CQelDoc& doc, const CPar* var, const std::string& name)
{
    bool unused = true;
    for (const CPar* other : doc.m_AllVars)
        if (other && other != var && other->m_Name == name)
            unused = false;
    return CheckVariableName(name, kMaxRenameLength, unused);
}

int16_t CoordinateSample(double value)
{
    // NaN would pass both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Fractions are cut toward zero and the range is clamped before the cast: 12.9 gives 12, -3.7
    // gives -3 and 40000 gives 32767.
    const double t = std::trunc(value);
    if (t >= 32767.0)
        return 32767;
    if (t <= -32768.0)
        return -32768;
    return static_cast<int16_t>(t);
}

namespace {

std::unique_ptr<CPar> NewPositionVariable(const std::string& name, double frequency)
{
    auto var = std::make_unique<CPar>(name.c_str(), PAR_CONTINUOUS);
    var->m_Value = frequency;
    var->SetSamplingRate(frequency);
    var->m_ADFactor = 1.0;
    return var;
}

} // namespace

std::string ExtractFromCinePlexMarker(CQelDoc& doc, const CPar& marker)
{
    if (marker.m_SubValues.size() != 2)
        return "Selected Marker cannot be used for CinePlex position data extraction:\n\nThe Marker Variable "
               "should contain 2 values for each timestamp";
    const CPar* fields[2] = {marker.m_SubValues[0], marker.m_SubValues[1]};
    const size_t n = marker.m_Timestamps.size();
    std::vector<double> values[2];
    // Goes row by row, X before Y, so the message names the earliest bad row.
    for (size_t i = 0; i < n; ++i)
        for (int axis = 0; axis < 2; ++axis) {
            const std::string text =
                fields[axis] && i < fields[axis]->m_Strings.size() ? fields[axis]->m_Strings[i] : std::string();
            double v = 0.0;
            if (!ParseDoubleStrict(text, v))
                return FormatString("Selected Marker cannot be used for position data extraction:\n\nThe value "
                                    "'%s' (%s column, value %d) cannot be converted to number",
                                    text.c_str(), axis == 0 ? "X" : "Y", static_cast<int>(i + 1));
            values[axis].push_back(v);
        }

    const double frequency = doc.GetTimestampFrequency();
    ParList vars;
    for (int axis = 0; axis < 2; ++axis) {
        std::unique_ptr<CPar> var = NewPositionVariable(marker.m_Name + (axis == 0 ? "_X" : "_Y"), frequency);
        for (size_t i = 0; i < n; ++i) {
            var->m_Timestamps.push_back(marker.m_Timestamps[i]);
            // Each timestamp starts a fragment of one sample, so entry i is i, and the n added
            // after the loop closes the last one: three timestamps give 0, 1, 2, 3.
            var->m_Ends.push_back(static_cast<int32_t>(i));
            var->m_Samples.push_back(CoordinateSample(values[axis][i]));
        }
        var->m_Ends.push_back(static_cast<int32_t>(n));
        // Ownership leaves the unique_ptr here and travels with the raw pointers to AddVariables.
        vars.push_back(var.release());
    }
    doc.AddVariables(vars, 1);
    return {};
}

std::string ExtractFromStrobedEvent(CQelDoc& doc, const CPar& marker, const CPlexonImportOptions& options)
{
    const CPar* field = marker.m_SubValues.empty() ? nullptr : marker.m_SubValues[0];
    const size_t n = marker.m_Timestamps.size();
    // Holds one word per timestamp in the same order, since the two lists are passed on side by
    // side.
    std::vector<int32_t> words;
    for (size_t i = 0; i < n; ++i) {
        const std::string text = field && i < field->m_Strings.size() ? field->m_Strings[i] : std::string();
        double v = 0.0;
        if (!ParseDoubleStrict(text, v))
            return FormatString("Selected Marker cannot be used for position data extraction:\n\nThe value '%s' "
                                "(strobed value number %d) cannot be converted to number",
                                text.c_str(), static_cast<int>(i + 1));
        const double t = std::trunc(v);
        words.push_back(t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(t));
    }
    ProcessStrobedValues(doc, marker.m_Timestamps, words, 1, options);
    // The lists are rebuilt before the views are notified, so the views find the new variables
    // there.
    doc.UpdateVariableLists(0);
    doc.UpdateAllViews(nullptr, 3);
    return {};
}

namespace {

// Skips blanks; false at the end of the input.
bool SkipBlanks(std::istream& in)
{
    // An int keeps EOF distinct from every byte value.
    int c;
    while ((c = in.peek()) != EOF && std::isspace(static_cast<unsigned char>(c)))
        in.get();
    return c != EOF;
}

std::string ReadToken(std::istream& in)
{
    std::string token;
    int c;
    while ((c = in.peek()) != EOF && !std::isspace(static_cast<unsigned char>(c))) {
        in.get();
        // A token over the limit is cut but still consumed to its end, so its tail is not read as
        // the next field.
        if (token.size() < kMaxCoordinateNameLength)
            token.push_back(static_cast<char>(c));
    }
    return token;
}

bool ReadFloat(std::istream& in, float& out)
{
    if (!SkipBlanks(in))
        return false;
    const std::string token = ReadToken(in);
    // from_chars accepts no leading plus sign, so it is stepped over: "+1.5" reads as 1.5.
    const char* begin = token.data() + (!token.empty() && token[0] == '+' ? 1 : 0);
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    // Like "%f": a number at the start of the token is taken.
    return ec == std::errc() && ptr != begin;
}

} // namespace

std::vector<CCoordinateRecord> ReadCoordinateRecords(std::istream& in)
{
    std::vector<CCoordinateRecord> records;
    // Line ends count as blanks, so a record may span lines.
    while (SkipBlanks(in)) {
        CCoordinateRecord r;
        r.m_Name = ReadToken(in);
        // A missing or unreadable coordinate ends the reading without an error, and the records
        // before it are returned: "n1 1 2 n2 x 3" yields n1 alone.
        if (!ReadFloat(in, r.m_X) || !ReadFloat(in, r.m_Y))
            break;
        records.push_back(std::move(r));
    }
    return records;
}

int ApplyCoordinateRecords(CQelDoc& doc, const std::vector<CCoordinateRecord>& records)
{
    int applied = 0;
    for (const CCoordinateRecord& r : records)
        for (CPar* neuron : doc.m_Neurons)
            if (neuron && neuron->m_Name == r.m_Name) {
                neuron->m_X = r.m_X;
                neuron->m_Y = r.m_Y;
                // Counts matched records, not distinct neurons: two records for one name count as
                // 2, and the later coordinates stay.
                ++applied;
                // When several neurons share a name, the first in the list gets the coordinates.
                break;
            }
    return applied;
}
