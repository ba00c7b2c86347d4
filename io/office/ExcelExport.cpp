/*
 * Turns result tables into arrays of cell texts and writes such arrays into a sheet of a workbook
 * file. A table first becomes a plan, which knows its size and makes a row on request; Build turns
 * the plan into a whole array, while the export passes the row source on to the workbook. The
 * export runs in a fixed order: folder, load or create, sheet, target cell, limits, rows, save.
 * Its rows are asked for as late as the save, so whatever a row source refers to must live until
 * then.
 */
#include "io/office/ExcelExport.h"

#include "io/office/XlsxWorkbook.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

namespace {

constexpr int kExcelColumnLimit = 256;
constexpr int kExcelRowLimit = 65536;
constexpr int kColumnAScanRows = 64000;

// Counts only 'A' to 'Z', so callers capitalise user input first; "AB12" gives 2 and "ab12" gives
// 0.
std::size_t LeadingCapitals(const std::string& cell) {
    std::size_t n = 0;
    while (n < cell.size() && cell[n] >= 'A' && cell[n] <= 'Z')
        ++n;
    return n;
}

void ShowFailure(const std::string& detail) {
    ShowMessage("%s", ("Unable to send numerical results to Excel.\nDetail: " + ExcelDetailText(detail)).c_str());
}

} // namespace

std::string ExcelDetailText(const std::string& detail) {
    std::string shown = detail.substr(0, 255);
    for (char& c : shown)
        if (std::uint8_t(c) < 0x20)
            c = ' ';
    return shown;
}

int ParseExcelColumn(const std::string& cell) {
    const std::size_t letters = LeadingCapitals(cell);
    int column = -1;
    // Two letters count in base 26 with A as 1: "AA" is 26 + 1 = 27 and "IV" is 26 * 9 + 22 = 256,
    // the last column. "IW" gives 257 and so -1.
    if (letters == 1)
        column = cell[0] - 'A' + 1;
    else if (letters == 2)
        column = 26 * (cell[0] - 'A' + 1) + (cell[1] - 'A' + 1);
    return column >= 1 && column <= kExcelColumnLimit ? column : -1;
}

int ExcelRowNumber(const std::string& cell) {
    return std::atoi(cell.c_str() + LeadingCapitals(cell));
}

bool IsValidExcelCell(const std::string& cell) {
    const std::string upper = UpperCase(cell);
    // Tests the row part alone. "12" and "A-3" pass, so code that needs a usable position must
    // also check that the column and the row are at least 1.
    return LeadingCapitals(upper) < upper.size() && ExcelRowNumber(upper) != 0;
}

void ReplaceNewlinesWithUnderscores(std::string& text) { std::replace(text.begin(), text.end(), '\n', '_'); }

namespace {

// Row i = 0 is the table's header, which is why the added first column holds "File Name" there and
// the document title in the other rows. The line is cleared first, so a caller can reuse one
// vector for all rows.
void BuildRow(const CExcelTable& table, const std::vector<int>& columns, const std::string& title,
              bool includeFileName, int i, std::vector<std::string>& line) {
    line.clear();
    line.reserve(columns.size() + (includeFileName ? 1 : 0));
    if (includeFileName)
        line.push_back(i == 0 ? "File Name" : title);
    for (int c : columns) {
        std::string text = table.m_Cell ? table.m_Cell(i, c) : std::string();
        ReplaceNewlinesWithUnderscores(text);
        line.push_back(std::move(text));
    }
}

CExcelArrayPlan PlanColumns(const CExcelTable& table, std::vector<int> columns, const std::string& title,
                            bool includeFileName, bool includeHeader) {
    CExcelArrayPlan plan;
    // A table without value rows still gets one, so its m_Cell is asked for row 1. Ten value rows
    // with a header make 11.
    plan.m_Rows = std::max(table.m_Rows, 1) + (includeHeader ? 1 : 0);
    plan.m_Columns = static_cast<int>(columns.size()) + (includeFileName ? 1 : 0);
    // Maps an array index to a table row: with a header index 0 is row 0, without one index 0 is
    // row 1.
    const int first = includeHeader ? 0 : 1;
    // The table, columns and title are captured by value, so the plan can outlive the arguments.
    // Whatever the table's m_Cell itself refers to must still exist when the rows are made.
    plan.m_Row = [table, columns = std::move(columns), title, includeFileName, first](int index,
                                                                                      std::vector<std::string>& line) {
        BuildRow(table, columns, title, includeFileName, first + index, line);
    };
    return plan;
}

} // namespace

ExcelArray CExcelArrayPlan::Build() const {
    if (!m_Row)
        return {};
    // The watch covers the allocation of the rows as well as their filling; std::bad_alloc passes
    // on to the caller.
    const CRoomWatch watch;
    ExcelArray array(static_cast<std::size_t>(m_Rows));
    for (int i = 0; i < m_Rows; ++i)
        m_Row(i, array[static_cast<std::size_t>(i)]);
    return array;
}

CExcelArrayPlan PlanExcelTableArray(const CExcelTable& table, const std::string& title, bool includeFileName,
                                    bool includeHeader) {
    std::vector<int> columns;
    for (int c = 1; c <= table.m_Columns; ++c)
        columns.push_back(c);
    return PlanColumns(table, std::move(columns), title, includeFileName, includeHeader);
}

CExcelArrayPlan PlanExcelDiagonalArray(int kind, const CExcelTable& table, const std::string& title,
                                       bool includeFileName, bool includeHeader) {
    // Any kind other than kExcelKindMainDiagonals selects the correlation columns. The search
    // works on the raw header with its line feed, which BuildRow replaces only later.
    const std::string suffix = kind == kExcelKindMainDiagonals ? "\nMain Diag." : "\nCorr. Diag.";
    std::vector<int> columns;
    for (int c = 1; c <= table.m_Columns; ++c)
        if (table.m_Cell && table.m_Cell(0, c).find(suffix) != std::string::npos)
            columns.push_back(c);
    return PlanColumns(table, std::move(columns), title, includeFileName, includeHeader);
}

ExcelArray BuildExcelTableArray(const CExcelTable& table, const std::string& title, bool includeFileName,
                                bool includeHeader) {
    return PlanExcelTableArray(table, title, includeFileName, includeHeader).Build();
}

ExcelArray BuildExcelDiagonalArray(int kind, const CExcelTable& table, const std::string& title,
                                   bool includeFileName, bool includeHeader) {
    return PlanExcelDiagonalArray(kind, table, title, includeFileName, includeHeader).Build();
}

std::string ExcelLimitMessage(int column, int row, int columns, int rows) {
    // Counted in 64 bits: a row number read from a cell text may be near
    // the top of int.
    const long long lastColumn = static_cast<long long>(column) + columns - 1;
    if (lastColumn > kExcelColumnLimit)
        return FormatString("Unable to send numerical results to Excel.\n\nThe last column to be set (%lld) exceeds "
                            "Excel column limit (256).",
                            lastColumn);
    // The start cell counts as one of the rows, hence the - 1: seven rows from row 65530 end at
    // 65536 and fit, eight do not. When both limits are exceeded, only the column message is
    // given.
    const long long lastRow = static_cast<long long>(row) + rows - 1;
    if (lastRow > kExcelRowLimit)
        return FormatString("Unable to send numerical results to Excel.\n\nThe last row to be set (%lld) exceeds "
                            "Excel row limit (65536).",
                            lastRow);
    return {};
}

std::string WorkbookFilePath(const std::string& name, const std::string& documentsFolder) {
    return OfficeFilePath(name, documentsFolder, ".xls");
}

namespace {

// The export of an array of rows x columns, whose rows `source` makes as
// they are written, only when the array fits the sheet's limits.
int ExportToWorkbook(const std::string& workbookName, const std::string& documentsFolder, const std::string& sheetName,
                     int useFirstEmptyRow, const std::string& topLeft, int rows, int columns,
                     const ExcelRowSource& source) {
    const std::string path = WorkbookFilePath(workbookName, documentsFolder);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::error_code code;
    // The one case that returns 0; later failures show their message and return 1.
    if (!folder.empty() && !std::filesystem::is_directory(folder, code)) {
        ShowMessage("Please provide a valid workbook file name: directory '%s' does not exist", folder.c_str());
        return 0;
    }
    // Reading the workbook and its sheet's cells takes memory by the size
    // of what it holds, and the rows are made as the save writes them into
    // the new file: the room runs out in these steps if anywhere, and the
    // workbook file stays as it was.
    auto watched = [](const auto& step) {
        try {
            const CRoomWatch watch;
            step();
            return true;
        } catch (const std::bad_alloc&) {
            ShowFailure("Not enough memory.");
            return false;
        }
    };
    CXlsxWorkbook workbook;
    std::string error;
    bool read = true;
    if (!watched([&] {
            if (std::filesystem::exists(path, code))
                read = workbook.Load(path, error);
            else
                workbook.CreateNew();
        }))
        return 1;
    if (!read) {
        ShowFailure(path + ": " + error);
        return 1;
    }
    int sheet = workbook.FindSheet(sheetName);
    if (sheet < 0)
        sheet = workbook.AddSheet(sheetName, error);
    if (sheet < 0) {
        ShowFailure(error);
        return 1;
    }
    std::string target = UpperCase(topLeft);
    // The given top-left cell is ignored in this mode. Row 0 means that the scanned part of column
    // A has no empty cell; a found row 15 becomes "A15" and passes through the same checks as a
    // typed cell.
    if (useFirstEmptyRow) {
        int row = 0;
        bool found = true;
        if (!watched([&] { found = workbook.FirstEmptyRowInColumnA(sheet, kColumnAScanRows, row, error); }))
            return 1;
        if (!found) {
            ShowFailure(path + ": " + error);
            return 1;
        }
        if (row == 0) {
            ShowMessage("Unable to find empty cell in column 'A'");
            return 1;
        }
        target = FormatString("A%d", row);
    }
    const int column = ParseExcelColumn(target);
    // The column and sign tests catch what IsValidExcelCell accepts, such as "12" or "A-3".
    if (!IsValidExcelCell(target) || column < 0 || ExcelRowNumber(target) < 1) {
        ShowMessage("Unable to send numerical results to Excel.\n\nInvalid top-left cell specification.");
        return 1;
    }
    const int row = ExcelRowNumber(target);
    const std::string limit = ExcelLimitMessage(column, row, columns, rows);
    if (!limit.empty()) {
        // No return here: the rows are skipped, but the workbook is still saved, including a sheet
        // added above.
        ShowMessage("%s", limit.c_str());
    } else {
        bool written = true;
        if (!watched([&] { written = workbook.WriteRows(sheet, row, column, rows, columns, source, error); }))
            return 1;
        if (!written) {
            ShowFailure(error);
            return 1;
        }
    }
    // The save's message says what became of the workbook.
    bool saved = true;
    // When memory ran out, watched has shown its message; the second test reports only a save that
    // ran and failed.
    if (watched([&] { saved = workbook.Save(path, error); }) && !saved)
        ShowFailure(error);
    return 1;
}

} // namespace

int ExportArrayToWorkbook(const std::string& workbookName, const std::string& documentsFolder,
                          const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                          const ExcelArray& array) {
    // Lines may differ in length, so the widest one sets the column count for the limit check.
    std::size_t columns = 0;
    for (const auto& line : array)
        columns = std::max(columns, line.size());
    return ExportToWorkbook(workbookName, documentsFolder, sheetName, useFirstEmptyRow, topLeft, int(array.size()),
                            int(columns), [&array](int index, std::vector<std::string>& line) {
                                line = array[static_cast<std::size_t>(index)];
                            });
}

int ExportArrayToWorkbook(const std::string& workbookName, const std::string& documentsFolder,
                          const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                          const CExcelArrayPlan& plan) {
    return ExportToWorkbook(workbookName, documentsFolder, sheetName, useFirstEmptyRow, topLeft, plan.m_Rows,
                            plan.m_Columns, plan.m_Row);
}
