#pragma once

// Numerical results into workbook files: the cell-name rules of the Excel
// exports, the array checks and the export of an array into a sheet of a
// .xlsx workbook.

#include <functional>
#include <string>
#include <vector>

// Rows of cell texts, the first row at the top.
using ExcelArray = std::vector<std::vector<std::string>>;

// A result table as the result views show it: header row 0, value rows
// 1..m_Rows, columns 1..m_Columns.
struct CExcelTable {
    int m_Columns = 0;
    int m_Rows = 0;
    std::function<std::string(int row, int column)> m_Cell;
};

// The export kinds of the "Send to Excel" choice.
enum : int { kExcelKindResults = 1, kExcelKindSummary = 2, kExcelKindMainDiagonals = 3, kExcelKindCorrDiagonals = 4 };

// Every column of the table (the results and the summary arrays), with an
// optional first column "File Name" / the document title and the optional
// header row; line feeds of the cells become "_".
ExcelArray BuildExcelTableArray(const CExcelTable& table, const std::string& title, bool includeFileName,
                                bool includeHeader);
// Only the columns whose header holds "\nMain Diag." (kind 3) or
// "\nCorr. Diag." (kind 4), in order.
ExcelArray BuildExcelDiagonalArray(int kind, const CExcelTable& table, const std::string& title,
                                   bool includeFileName, bool includeHeader);

// The texts of the row at a 0-based index of an array, asked for as the
// row is written.
using ExcelRowSource = std::function<void(int index, std::vector<std::string>& cells)>;

// An array known by its size before any cell is made: the sheet's limits
// are checked on the size, and the rows are made one at a time as the
// sheet is written, so an export holds a row and its file's buffer, never
// the array (a result of millions of rows would take gigabytes, and the
// largest sheet, held whole, twenty times its file). Build() makes the
// whole array under the memory gate's watch, so a big array that fits
// stops with std::bad_alloc where the room ends.
struct CExcelArrayPlan {
    int m_Rows = 0;
    int m_Columns = 0;
    ExcelRowSource m_Row;
    ExcelArray Build() const;
};
CExcelArrayPlan PlanExcelTableArray(const CExcelTable& table, const std::string& title, bool includeFileName,
                                    bool includeHeader);
CExcelArrayPlan PlanExcelDiagonalArray(int kind, const CExcelTable& table, const std::string& title,
                                       bool includeFileName, bool includeHeader);

// Column of the leading capital letters: A 1 ... IV 256; -1 for none, three
// or more letters or a column beyond 256.
int ParseExcelColumn(const std::string& cell);
// The decimal number after the leading capital letters (blanks and a sign
// allowed, stops at the first non-digit); 0 when there is none.
int ExcelRowNumber(const std::string& cell);
// A cell text is valid when, capitalised, something follows its letters and
// that rest has a row number other than 0.
bool IsValidExcelCell(const std::string& cell);
// A failure detail as shown: at most 255 characters, control characters as
// blanks.
std::string ExcelDetailText(const std::string& detail);
void ReplaceNewlinesWithUnderscores(std::string& text);
// The message for an array of rows x columns at (column, row) that does not
// fit the 256-column, 65536-row limits; empty when it fits.
std::string ExcelLimitMessage(int column, int row, int columns, int rows);

// The workbook file a name stands for: ".xlsx" kept, ".xls" gains an "x",
// other names get ".xlsx"; a name not starting with "/" lies in the
// documents folder.
std::string WorkbookFilePath(const std::string& name, const std::string& documentsFolder);

// Writes the array into the sheet (found by exact name or added) of the
// workbook file (read first when it exists, made when not), at the top-left
// cell or below the filled cells of column A, and saves it. Messages are
// shown here. 0 when the workbook's folder does not exist, else 1.
int ExportArrayToWorkbook(const std::string& workbookName, const std::string& documentsFolder,
                          const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                          const ExcelArray& array);
// The same for an array not made yet: one beyond the limits is refused
// before its cells are made; the rows that fit are made as the sheet is
// written into the file, and "Not enough memory." ends an export the room
// does not hold, with the workbook file left as it was.
int ExportArrayToWorkbook(const std::string& workbookName, const std::string& documentsFolder,
                          const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                          const CExcelArrayPlan& plan);
