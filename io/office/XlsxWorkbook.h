#pragma once

// A .xlsx workbook read, changed and written by our own code: sheets found
// or added by exact name, cells written as numbers or inline strings, every
// part we do not change copied through as it was.

#include "io/office/OfficePackage.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Cell references in files beyond these are treated as damage.
constexpr int kXlsxMaxRow = 1048576;
constexpr int kXlsxMaxColumn = 16384;

// "A" -> 1 ... "XFD" -> 16384; the column name of a 1-based column.
std::string XlsxColumnName(int column);
// "B3" -> column 2, row 3; false for anything else.
bool ParseXlsxCellReference(const std::string& reference, int& column, int& row);
// True when the whole text reads as a finite number in the C locale.
bool IsXlsxNumberText(const std::string& text);

// The texts of the row at a 0-based index of a block of rows, given as the
// rows are written.
using XlsxRowSource = std::function<void(int index, std::vector<std::string>& cells)>;

class CXlsxWorkbook : private COfficeParts {
public:
    CXlsxWorkbook();
    ~CXlsxWorkbook();

    // An empty workbook without sheets (add one before saving).
    void CreateNew();
    // Reads a workbook file; false with a detail for anything we cannot read.
    bool Load(const std::string& path, std::string& error);
    bool LoadFromBytes(const std::string& bytes, std::string& error);

    std::vector<std::string> SheetNames() const;
    // Index of the sheet of exactly this name (case included), or -1.
    int FindSheet(const std::string& name) const;
    // Adds a sheet at the end; -1 with a detail for a name a workbook cannot hold.
    int AddSheet(const std::string& name, std::string& error);

    // The text or number text of a cell (1-based), empty when it has none.
    bool CellText(int sheet, int row, int column, std::string& text, std::string& error);
    // First row 1..lastRow whose column-A cell is empty, 0 when all are filled.
    bool FirstEmptyRowInColumnA(int sheet, int lastRow, int& row, std::string& error);
    // Writes rows of texts with their first cell at (row, column). Empty
    // texts clear the cell.
    bool WriteArray(int sheet, int row, int column, const std::vector<std::vector<std::string>>& cells,
                    std::string& error);
    // The same for `rows` rows of at most `columns` texts that are asked
    // of `source` only as the sheet is written (by Save or SaveToBytes, or
    // by the first later look at or change of the sheet), so that a big
    // block is never held whole. The source must stay valid until then.
    bool WriteRows(int sheet, int row, int column, int rows, int columns, XlsxRowSource source,
                   std::string& error);

    // The archive bytes of the workbook as it stands.
    bool SaveToBytes(std::string& bytes, std::string& error);
    // Writes a new file beside `path` and renames it over the old one, so
    // a failure leaves the old file as it was. The archive goes to the file
    // as it is made, each sheet's rows as their texts are given.
    bool Save(const std::string& path, std::string& error);

private:
    struct CSheet {
        std::string m_Name;
        std::string m_Part; // zip entry name
    };
    struct CSheetCells; // parsed cells of one sheet

    // A block of rows not written into the sheet's tree yet.
    struct CPendingRows {
        int m_Row = 0;
        int m_Column = 0;
        int m_Rows = 0;
        XlsxRowSource m_Source;
    };

    // The parsed cells, with the sheet's pending rows written into them.
    CSheetCells* Cells(int sheet, std::string& error);
    CSheetCells* ParsedCells(int sheet, std::string& error);
    // The texts of one row into the tree, from `column` on.
    void SetRowCells(CSheetCells& cells, int row, int column, const std::vector<std::string>& texts);
    // The archive through `zip`: the parts as they are, changed ones
    // written anew, sheets with pending rows streamed.
    bool WritePackage(CZipWriter& zip, std::string& error);
    bool StreamSheet(int sheet, CZipWriter& zip, std::string& error);
    bool LoadSharedStrings(std::string& error);

    std::vector<CSheet> m_Sheets;
    std::string m_WorkbookPart;
    std::string m_WorkbookRelsPart;
    std::map<int, std::unique_ptr<CSheetCells>> m_Cells;
    std::map<int, CPendingRows> m_Pending;
    std::vector<std::string> m_SharedStrings;
    bool m_SharedStringsLoaded = false;
};
