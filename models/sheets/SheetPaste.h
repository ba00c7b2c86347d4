#pragma once
// What Paste does to the document on the Timestamps, Intervals and
// Pop. Vectors sheets, given the clipboard's text. Messages go through the
// application's message box; the document sends its own update hints.

#include <string>
#include <string_view>

class CQelDoc;

struct PasteOutcome {
    // The message shown, "" when none.
    std::string m_Message;
    // The data report shown after an append, "" when none.
    std::string m_Report;
    // Values that were numbers but went nowhere (outside the tick range).
    int m_OutOfRange = 0;
    int m_Appended = 0;
    int m_NewVariables = 0;
    // Position of the first new variable in its list, -1 when none.
    int m_FirstNew = -1;
    bool m_Changed = false;
};

inline constexpr const char* kMarkerEditRefusal = "Marker variables cannot be edited on this sheet.";

// Timestamps sheet. column is the grid column of the current cell: a column
// of a timestamp variable appends to it and the ones to its right, any other
// makes new events from a title line.
PasteOutcome PasteTimestamps(CQelDoc& doc, int column, std::string_view text);
// Intervals sheet: always new interval variables, two fields each.
PasteOutcome PasteIntervals(CQelDoc& doc, std::string_view text);
// Pop. Vectors sheet: a column of a vector fills weights from weight 0 of it
// and the vectors to its right; any other makes new vectors from a title line.
PasteOutcome PastePopVectors(CQelDoc& doc, int column, std::string_view text);

// The message about skipped out-of-range values ("" when none).
std::string OutOfRangeMessage(int count);
