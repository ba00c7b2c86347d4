#pragma once
// The cells of a grid on a dialog, kept by the grid (unlike the data
// sheets, which answer from the document): texts, kinds, colours, header
// texts and the column-width rule. The Qt grid shows it through the sheets'
// table model.

#include <string>
#include <vector>

#include "models/sheets/DataSheet.h"

class CGridCells : public CDataSheet {
public:
    CGridCells() : CDataSheet(nullptr) {}

    // Rows and columns after the header row and column; cells inside keep
    // their contents, new ones take the column's default.
    void SetGridSize(int rows, int cols);
    SheetCell& Cell(int row, int col);
    const SheetCell& Cell(int row, int col) const;
    const std::string& Text(int row, int col) const;
    void SetText(int row, int col, const std::string& text);
    // Every cell of the column gets this kind, alignment and background.
    void SetColumnStyle(int col, SheetCellKind kind, int align, COLORREF background);

    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string GetRowHeader(int row) const override;
    std::string GetColumnHeader(int col) const override;

    // Checks a typed text and keeps it; false with the message when refused.
    virtual bool ValidateCell(int row, int col, const std::string& text, std::string& message);
    // Widths of the header column and the columns for a client width; 0 hides.
    virtual std::vector<int> ColumnWidths(int clientWidth) const;

    // Copy, Cut and Paste of cells, for a grid that takes them.
    virtual bool TakesClipboard() const { return false; }
    // The texts of rows top..bottom, columns left..right (from 1), in the
    // sheets' clipboard form: tabs between cells, line breaks between rows.
    std::string CopyText(int top, int left, int bottom, int right) const;
    // Empties the cells of the rectangle (what Cut leaves).
    void ClearCells(int top, int left, int bottom, int right);
    // Puts clipboard text into the cells from (row, col); false, with the
    // message shown and no cell changed, when it does not fit the grid.
    virtual bool PasteText(const std::string& text, int row, int col);

    // Header texts: [0] the corner, [c] column c.
    std::vector<std::string> m_ColumnHeaders;
    // Height of the header row in pixels, 0 for the default.
    int m_HeaderHeight = 0;
    // The current cell the grid should show.
    int m_nCurrentRow = 1;
    int m_nCurrentCol = 1;

protected:
    // Empties one cell (Cut); a grid that keeps values beside the texts
    // forgets the cell's value too.
    virtual void ClearCell(int row, int col) { SetText(row, col, std::string()); }

    struct ColumnStyle {
        SheetCellKind m_Kind = SheetCellKind::Edit;
        int m_Align = kAlignRight;
        COLORREF m_Background = kSheetWhite;
    };
    std::vector<std::vector<SheetCell>> m_Cells;
    std::vector<ColumnStyle> m_Styles;
};

// TrimTrailingZeros that keeps one digit after the point ("2.000" gives "2.0").
void TrimZerosKeepOneDecimal(std::string& text);

// A strict number for a grid cell, "Please enter number" otherwise.
bool CheckGridNumber(const std::string& text, double& value, std::string& message);
