#pragma once

// The numerical results of an analysis window (or their summary) as a
// tab-separated text file: cells in column order separated by a tab, a
// "\n" after every row but the last, line breaks inside a cell written as
// underscores, no quoting.

#include <functional>
#include <string>

// A table read cell by cell while it is written; rows and columns are the
// table's own numbers (the block's header row is row 0).
struct NumTextTable {
    int m_FirstRow = 0;
    int m_LastRow = 0;
    int m_FirstColumn = 1;
    int m_LastColumn = 0;
    // False where the table has no cell; it is written empty.
    std::function<bool(int row, int column, std::string& text)> m_Cell;
};

// One row as it is written, without its line end.
std::string FormatNumTextRow(const NumTextTable& table, int row);

enum class NumTextOutcome {
    Written,
    Cancelled,  // the rows written so far take the place of the file
    OpenFailed, // the file could not be created; an old one is unchanged
    WriteFailed // the disk refused the rows; an old file is unchanged
};

struct NumTextResult {
    NumTextOutcome m_Outcome = NumTextOutcome::Written;
    int m_Error = 0; // errno of a failure
    std::string m_Message; // the whole message of a failure, naming the file
    int m_RowsWritten = 0;
};

// Writes the table to path, through a new file that replaces an old one only
// once it is whole on the disk (platform/SafeFile.h). afterRow, when given, is called after every row
// whose number is a multiple of 100 with the percentage done (row x 100 /
// last row); returning true cancels the writing there.
NumTextResult WriteNumTextFile(const std::string& path, const NumTextTable& table,
                               const std::function<bool(int row, int percent)>& afterRow = {});
