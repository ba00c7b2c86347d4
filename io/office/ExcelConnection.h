#pragma once

// The live link to a spreadsheet: a session workbook file that analyses
// send their results to and scripts set cells in. Connect opens or makes
// the file and shows it once in the desktop's spreadsheet program; every
// write reads the file again first, so what the user saved there stays.

#include <functional>
#include <string>

#include "io/office/ExcelExport.h"

class CExcelConnection {
public:
    // 1 when the link stands, 0 after a failure has been shown.
    int Connect();
    // Forgets the workbook; the file and the program showing it stay.
    void Disconnect();
    int IsConnected() const { return m_Connected; }
    const std::string& WorkbookPath() const { return m_Path; }

    // Writes the array with its first cell at topLeft (small letters
    // accepted) into the sheet of that exact name, added when missing.
    void SendResults(const ExcelArray& array, const std::string& sheetName, const std::string& topLeft);
    // The same for an array not made yet: one beyond the sheet's limits is
    // refused before its cells are made.
    void SendResults(const CExcelArrayPlan& plan, const std::string& sheetName, const std::string& topLeft);
    // One text into one cell: 1 written, 0 failed (shown).
    int SetCell(const std::string& sheetName, const std::string& cell, const std::string& text);

    // The workbook file of the link (the option's name in the documents
    // folder); set by the application.
    std::function<std::string()> m_WorkbookPath;
    // Shows the file in the desktop's spreadsheet program.
    std::function<void(const std::string& path)> m_ShowWorkbook;

private:
    // Reads (or, when the file went away, remakes) the workbook, writes and
    // saves; false with a detail.
    bool Write(const std::string& sheetName, const std::string& topLeft, int rows, int columns,
               const ExcelRowSource& source, bool checkLimits, std::string& error);
    void Send(const std::string& sheetName, const std::string& topLeft, int rows, int columns,
              const ExcelRowSource& source);

    int m_Connected = 0;
    std::string m_Path;
};
