#pragma once
// What the variable, marker and position dialogs decide and do without
// widgets: the rename rules, the extraction of position data from markers
// and the coordinates file of neuron positions.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CPar;
class CQelDoc;
struct CPlexonImportOptions;

// The longest name the rename dialog accepts.
inline constexpr int kMaxRenameLength = 31;

// Empty when the variable may take the name, else the message of the first
// rule it breaks (length, empty, characters, leading digit, another variable
// of the document with exactly this name).
std::string CheckNewVarName(const CQelDoc& doc, const CPar* var, const std::string& name);

// A coordinate as a 16-bit sample: truncated toward zero, saturated at the
// ends of the range (never wrapped); not-a-number gives 0.
int16_t CoordinateSample(double value);

// The two continuous variables <marker>_X and <marker>_Y from a marker with
// exactly two numeric fields, added to the document. Empty on success, else
// the message; the document is unchanged then.
std::string ExtractFromCinePlexMarker(CQelDoc& doc, const CPar& marker);
// The position variables from the numeric words of a marker's first field
// (the Plexon strobed-word rules, with the Plexon options). Empty on
// success, else the message.
std::string ExtractFromStrobedEvent(CQelDoc& doc, const CPar& marker, const CPlexonImportOptions& options);

// One line of a coordinates file: "name X Y".
struct CCoordinateRecord {
    std::string m_Name;
    float m_X = 0.0f;
    float m_Y = 0.0f;
};
// Reads records until the end or the first one without all three items.
// Names longer than kMaxCoordinateNameLength are cut (the rest of the token
// is skipped), so any input stays bounded.
inline constexpr size_t kMaxCoordinateNameLength = 4096;
std::vector<CCoordinateRecord> ReadCoordinateRecords(std::istream& in);
// Gives each neuron named by a record its position (later records win);
// the number of records applied.
int ApplyCoordinateRecords(CQelDoc& doc, const std::vector<CCoordinateRecord>& records);
