#include "io/office/ExcelExport.h"

#include "io/office/XlsxWorkbook.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kExcelColumnLimit = 256;
constexpr int kExcelRowLimit = 65536;
constexpr int kColumnAScanRows = 64000;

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
    return LeadingCapitals(upper) < upper.size() && ExcelRowNumber(upper) != 0;
}

void ReplaceNewlinesWithUnderscores(std::string& text) { std::replace(text.begin(), text.end(), '\n', '_'); }

namespace {

ExcelArray BuildColumns(const CExcelTable& table, const std::vector<int>& columns, const std::string& title,
                        bool includeFileName, bool includeHeader) {
    const int first = includeHeader ? 0 : 1;
    const int rows = std::max(table.m_Rows, 1);
    ExcelArray array;
    for (int i = first; i <= rows; ++i) {
        std::vector<std::string> line;
        if (includeFileName)
            line.push_back(i == 0 ? "File Name" : title);
        for (int c : columns) {
            std::string text = table.m_Cell ? table.m_Cell(i, c) : std::string();
            ReplaceNewlinesWithUnderscores(text);
            line.push_back(std::move(text));
        }
        array.push_back(std::move(line));
    }
    return array;
}

} // namespace

ExcelArray BuildExcelTableArray(const CExcelTable& table, const std::string& title, bool includeFileName,
                                bool includeHeader) {
    std::vector<int> columns;
    for (int c = 1; c <= table.m_Columns; ++c)
        columns.push_back(c);
    return BuildColumns(table, columns, title, includeFileName, includeHeader);
}

ExcelArray BuildExcelDiagonalArray(int kind, const CExcelTable& table, const std::string& title,
                                   bool includeFileName, bool includeHeader) {
    const std::string suffix = kind == kExcelKindMainDiagonals ? "\nMain Diag." : "\nCorr. Diag.";
    std::vector<int> columns;
    for (int c = 1; c <= table.m_Columns; ++c)
        if (table.m_Cell && table.m_Cell(0, c).find(suffix) != std::string::npos)
            columns.push_back(c);
    return BuildColumns(table, columns, title, includeFileName, includeHeader);
}

std::string ExcelLimitMessage(int column, int row, int columns, int rows) {
    const int lastColumn = column + columns - 1;
    if (lastColumn > kExcelColumnLimit)
        return FormatString("Unable to send numerical results to Excel.\n\nThe last column to be set (%d) exceeds Excel "
                            "column limit (256).",
                            lastColumn);
    const int lastRow = row + rows - 1;
    if (lastRow > kExcelRowLimit)
        return FormatString("Unable to send numerical results to Excel.\n\nThe last row to be set (%d) exceeds Excel row "
                            "limit (65536).",
                            lastRow);
    return {};
}

std::string WorkbookFilePath(const std::string& name, const std::string& documentsFolder) {
    return OfficeFilePath(name, documentsFolder, ".xls");
}

int ExportArrayToWorkbook(const std::string& workbookName, const std::string& documentsFolder,
                          const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                          const ExcelArray& array) {
    const std::string path = WorkbookFilePath(workbookName, documentsFolder);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::error_code code;
    if (!folder.empty() && !std::filesystem::is_directory(folder, code)) {
        ShowMessage("Please provide a valid workbook file name: directory '%s' does not exist", folder.c_str());
        return 0;
    }
    CXlsxWorkbook workbook;
    std::string error;
    if (std::filesystem::exists(path, code)) {
        if (!workbook.Load(path, error)) {
            ShowFailure(path + ": " + error);
            return 1;
        }
    } else {
        workbook.CreateNew();
    }
    int sheet = workbook.FindSheet(sheetName);
    if (sheet < 0)
        sheet = workbook.AddSheet(sheetName, error);
    if (sheet < 0) {
        ShowFailure(error);
        return 1;
    }
    std::string target = UpperCase(topLeft);
    if (useFirstEmptyRow) {
        int row = 0;
        if (!workbook.FirstEmptyRowInColumnA(sheet, kColumnAScanRows, row, error)) {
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
    if (!IsValidExcelCell(target) || column < 0 || ExcelRowNumber(target) < 1) {
        ShowMessage("Unable to send numerical results to Excel.\n\nInvalid top-left cell specification.");
        return 1;
    }
    const int row = ExcelRowNumber(target);
    std::size_t columns = 0;
    for (const auto& line : array)
        columns = std::max(columns, line.size());
    const std::string limit = ExcelLimitMessage(column, row, int(columns), int(array.size()));
    if (!limit.empty())
        ShowMessage("%s", limit.c_str());
    else if (!workbook.WriteArray(sheet, row, column, array, error)) {
        ShowFailure(error);
        return 1;
    }
    // The save's message says what became of the workbook.
    if (!workbook.Save(path, error))
        ShowFailure(error);
    return 1;
}
