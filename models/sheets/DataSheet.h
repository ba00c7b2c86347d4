#pragma once
// What every data sheet shares, without any toolkit: the grid's size, the
// rule of the document's update hints, the cells of the sheets that answer
// on demand and the selection rule of Copy and Cut. Rows and columns count as
// the grid does: row 0 is the header row, column 0 the header column.

#include <cstdint>
#include <string>

#include "models/sheets/SheetCell.h"

class CQelDoc;

// Whether a data sheet rebuilds itself on a hint: hints 1, 3, 4 and 5 unless
// a script sent by the script editor runs, and hint 7, which ends that run.
bool DataSheetHintRebuilds(int hint, bool editorScriptRunning);

// A rectangle of grid cells, both ends included. Whole columns have top and
// bottom row 0; whole rows have left and right column 0.
struct SheetRange {
    int m_Top = 0;
    int m_Left = 0;
    int m_Bottom = 0;
    int m_Right = 0;
};

// Widens whole columns to rows 1..rows and whole rows to columns 1..cols and
// keeps the range off the header; false when nothing of it is left.
bool WidenSheetRange(SheetRange& range, int rows, int cols);

class CDataSheet;
// The cells of a range (already widened) that can hold text.
std::int64_t TextCellCount(const CDataSheet& sheet, const SheetRange& range);

class CDataSheet {
public:
    explicit CDataSheet(CQelDoc* doc) : m_pDoc(doc) {}
    virtual ~CDataSheet() = default;
    CDataSheet(const CDataSheet&) = delete;
    CDataSheet& operator=(const CDataSheet&) = delete;

    CQelDoc* GetDocument() const { return m_pDoc; }

    // The sheet's own rule for m_nCols and m_nRows.
    virtual void ComputeSize() {}
    // The common set-up's part that needs no window: the size, then the flag.
    virtual void Initialize();
    // The common rebuild; true when the grid must take the new size.
    virtual bool OnUpdate(int hint, bool editorScriptRunning);
    // The cell at a grid position; false when the sheet does not answer it
    // (then the grid keeps its default).
    virtual bool GetCell(int row, int col, SheetCell& cell) const;
    // The header column's text of a row (row numbers of the table).
    virtual std::string GetRowHeader(int row) const;
    // The header row's text of a column (empty on most sheets).
    virtual std::string GetColumnHeader(int /*col*/) const { return {}; }

    // How many grid rows, from row 1 on, can hold text in a column: Copy
    // counts these against the clipboard's limit, not the empty cells that
    // fill the grid beside and below the data. Every row unless the sheet
    // knows better.
    virtual int TextRows(int /*col*/) const { return m_nRows; }

    // The common cell rule of the on-demand sheets asks for these.
    virtual std::string ColumnTitle(int col) const { return {}; }
    virtual int ColumnLength(int col) const { return 0; }
    virtual std::string ColumnValue(int col, int index) const { return {}; }

    // Entry 10 of the application's colour table; the GUI keeps it current.
    COLORREF m_LabelColor = kDefaultLabelColor;
    int m_nCols = 0;
    int m_nRows = 0;
    int m_bInitialized = 0;

protected:
    CQelDoc* m_pDoc;
};
