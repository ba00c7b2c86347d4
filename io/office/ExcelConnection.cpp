/*
 * Keeps a link to one workbook file and writes arrays or single texts into it. Connect checks that
 * the file can be opened or made; later sends go through Send or SetCell, which connect first when
 * no link stands, and end in Write. Write holds no workbook between calls: it loads the file,
 * changes the copy in memory and saves it, so the link's lasting state is just a flag and a path.
 * Connect and the senders show failures to the user, while Write mostly hands its detail back as
 * text.
 */
#include "io/office/ExcelConnection.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

#include "io/office/OfficeSink.h"
#include "io/office/XlsxWorkbook.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"

namespace {

bool LoadOrCreate(const std::string& path, CXlsxWorkbook& workbook, std::string& error) {
    std::error_code code;
    if (std::filesystem::exists(path, code))
        return workbook.Load(path, error);
    workbook.CreateNew();
    return workbook.AddSheet("Sheet1", error) >= 0;
}

} // namespace

// The flag is cleared first, so a failed attempt leaves the link down even if it stood before. An
// existing file is loaded just to prove it readable; one that is missing is saved at once, so that
// the program started by m_ShowWorkbook finds a file.
int CExcelConnection::Connect() {
    m_Connected = 0;
    m_Path = m_WorkbookPath ? m_WorkbookPath() : std::string();
    std::string error;
    CXlsxWorkbook workbook;
    // A bare file name such as "book.xlsx" has an empty parent folder and skips the folder check.
    const std::string folder = std::filesystem::path(m_Path).parent_path().string();
    std::error_code code;
    if (m_Path.empty())
        error = "no workbook file is set";
    else if (!folder.empty() && !std::filesystem::is_directory(folder, code))
        error = "the folder " + folder + " does not exist";
    else if (LoadOrCreate(m_Path, workbook, error) && !std::filesystem::exists(m_Path, code))
        workbook.Save(m_Path, error);
    // Every branch above reports through the error text, so this one test covers the path, the
    // folder, the load and the save.
    if (!error.empty()) {
        ShowMessage("%s", ("Unable to connect to Excel automation server:\n\n" + m_Path + ": " + error).c_str());
        return 0;
    }
    m_Connected = 1;
    if (m_ShowWorkbook)
        m_ShowWorkbook(m_Path);
    return 1;
}

void CExcelConnection::Disconnect() {
    m_Connected = 0;
    m_Path.clear();
}

bool CExcelConnection::Write(const std::string& sheetName, const std::string& topLeft, int rows, int columns,
                             const ExcelRowSource& source, bool checkLimits, std::string& error) {
    // ParseExcelColumn and ExcelRowNumber count capital letters only, so "b7" has to become "B7"
    // before it gives column 2 and row 7.
    const std::string cell = UpperCase(topLeft);
    const int column = ParseExcelColumn(cell);
    const int row = ExcelRowNumber(cell);
    // The workbook and its sheet's cells take memory by the size of what
    // they hold, and the rows are made as the save writes them into the
    // new file: the room runs out here if anywhere, and the workbook file
    // stays as it was.
    try {
        const CRoomWatch watch;
        CXlsxWorkbook workbook;
        if (!LoadOrCreate(m_Path, workbook, error))
            return false;
        int sheet = workbook.FindSheet(sheetName);
        if (sheet < 0)
            sheet = workbook.AddSheet(sheetName, error);
        if (sheet < 0)
            return false;
        // Callers have tested the text with IsValidExcelCell, which still lets "12" (no column)
        // and "A-3" (negative row) through; both stop here, before anything is saved.
        if (column < 1 || row < 1) {
            error = "invalid cell " + topLeft;
            return false;
        }
        if (checkLimits) {
            const std::string limit = ExcelLimitMessage(column, row, columns, rows);
            if (!limit.empty()) {
                const CRoomWatchPause pause;
                ShowMessage("%s", limit.c_str());
                // True although nothing was written: the user has just seen the limit message, and
                // false would make Send show a second one.
                return true;
            }
        }
        return workbook.WriteRows(sheet, row, column, rows, columns, source, error) && workbook.Save(m_Path, error);
    } catch (const std::bad_alloc&) {
        // The watch and the workbook are already destroyed when this handler runs.
        error = "Not enough memory.";
        return false;
    }
}

void CExcelConnection::Send(const std::string& sheetName, const std::string& topLeft, int rows, int columns,
                            const ExcelRowSource& source) {
    if (!IsValidExcelCell(topLeft)) {
        ShowMessage("Unable to send numerical results to Excel.\n\nInvalid top-left cell specification.");
        return;
    }
    if (!m_Connected && !Connect())
        return;
    std::string error;
    if (!Write(sheetName, topLeft, rows, columns, source, true, error))
        ShowMessage("Unable to send data to Excel: %s", ExcelDetailText("Error: " + error).c_str());
}

void CExcelConnection::SendResults(const ExcelArray& array, const std::string& sheetName, const std::string& topLeft) {
    std::size_t columns = 0;
    for (const auto& line : array)
        columns = std::max(columns, line.size());
    // The row source refers to the caller's array without copying it; this holds because Write
    // saves before it returns.
    Send(sheetName, topLeft, int(array.size()), int(columns), [&array](int index, std::vector<std::string>& line) {
        line = array[static_cast<std::size_t>(index)];
    });
}

void CExcelConnection::SendResults(const CExcelArrayPlan& plan, const std::string& sheetName,
                                   const std::string& topLeft) {
    Send(sheetName, topLeft, plan.m_Rows, plan.m_Columns, plan.m_Row);
}

int CExcelConnection::SetCell(const std::string& sheetName, const std::string& cell, const std::string& text) {
    if (!IsValidExcelCell(cell)) {
        ShowMessage("Invalid cell specification.");
        return 0;
    }
    if (!m_Connected && !Connect())
        return 0;
    std::string error;
    if (!Write(sheetName, cell, 1, 1, [&text](int, std::vector<std::string>& line) { line = {text}; }, false, error)) {
        ShowMessage("Unable to set Excel cell: %s", ExcelDetailText("Error: " + error).c_str());
        return 0;
    }
    return 1;
}

namespace {
// Null until SetOfficeSink is called; the pointer is stored as given and nothing here deletes it.
IOfficeSink* g_OfficeSink = nullptr;
} // namespace

IOfficeSink* GetOfficeSink() { return g_OfficeSink; }
void SetOfficeSink(IOfficeSink* sink) { g_OfficeSink = sink; }
