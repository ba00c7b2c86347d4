/*
 * Keeps the cells of a dialog grid as vectors of rows, addressed from 1, while entry 0 of the
 * column styles and header texts belongs to the header column. SetGridSize shapes this storage and
 * has to come before SetColumnStyle, which ignores columns the grid does not have yet. Text,
 * SetText and GetCell check their bounds, Cell does not. Derived grids override ValidateCell,
 * ClearCell and PasteText to check input or keep values in step with the texts.
 */
#include "models/grids/GridCells.h"

#include <algorithm>
#include <cmath>

#include "models/sheets/PopVectorsSheet.h"
#include "models/sheets/SheetClipboard.h"
#include "platform/Helpers.h"

void CGridCells::SetGridSize(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    // The styles grow before the cells because each new cell below copies m_Styles[c + 1].
    m_Styles.resize(static_cast<size_t>(cols) + 1);
    m_Cells.resize(static_cast<size_t>(rows));
    for (auto& row : m_Cells) {
        // A row just added has an old size of 0, so all its cells take the column style. Going
        // from 2 to 3 columns styles only index 2 of an existing row, from m_Styles[3].
        const size_t old = row.size();
        row.resize(static_cast<size_t>(cols));
        for (size_t c = old; c < row.size(); ++c) {
            const ColumnStyle& style = m_Styles[c + 1];
            row[c].m_Kind = style.m_Kind;
            row[c].m_Align = style.m_Align;
            row[c].m_Background = style.m_Background;
        }
    }
    m_nRows = rows;
    m_nCols = cols;
    m_ColumnHeaders.resize(static_cast<size_t>(cols) + 1);
    m_bInitialized = 1;
}

void CGridCells::SetColumnStyle(int col, SheetCellKind kind, int align, COLORREF background)
{
    if (col < 1 || col > m_nCols)
        return;
    m_Styles[static_cast<size_t>(col)] = {kind, align, background};
    for (auto& row : m_Cells) {
        SheetCell& cell = row[static_cast<size_t>(col - 1)];
        cell.m_Kind = kind;
        cell.m_Align = align;
        cell.m_Background = background;
    }
}

// No bounds check: row and col must lie in 1..m_nRows and 1..m_nCols.
SheetCell& CGridCells::Cell(int row, int col) { return m_Cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)]; }

const SheetCell& CGridCells::Cell(int row, int col) const
{
    return m_Cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
}

const std::string& CGridCells::Text(int row, int col) const
{
    // A static string, so the returned reference stays valid for a position outside the grid.
    static const std::string none;
    if (row < 1 || col < 1 || row > m_nRows || col > m_nCols)
        return none;
    return Cell(row, col).m_Text;
}

void CGridCells::SetText(int row, int col, const std::string& text)
{
    if (row >= 1 && col >= 1 && row <= m_nRows && col <= m_nCols)
        Cell(row, col).m_Text = text;
}

bool CGridCells::GetCell(int row, int col, SheetCell& cell) const
{
    if (row < 1 || col < 1 || row > m_nRows || col > m_nCols)
        return false;
    cell = Cell(row, col);
    return true;
}

std::string CGridCells::GetRowHeader(int row) const { return std::to_string(row); }

std::string CGridCells::GetColumnHeader(int col) const
{
    return col >= 0 && static_cast<size_t>(col) < m_ColumnHeaders.size() ? m_ColumnHeaders[static_cast<size_t>(col)]
                                                                         : std::string();
}

// The base grid accepts whatever is typed and leaves the message untouched.
bool CGridCells::ValidateCell(int row, int col, const std::string& text, std::string&)
{
    SetText(row, col, text);
    return true;
}

std::vector<int> CGridCells::ColumnWidths(int) const { return {}; }

std::string CGridCells::CopyText(int top, int left, int bottom, int right) const
{
    // The rectangle is clamped to the grid first, and one wholly outside gives an empty text. The
    // callback counts from 0, hence the added top and left.
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, m_nRows);
    right = std::min(right, m_nCols);
    if (top > bottom || left > right)
        return {};
    return FormatClipboardText(bottom - top + 1, right - left + 1,
                               [&](int r, int c) { return Text(top + r, left + c); });
}

void CGridCells::ClearCells(int top, int left, int bottom, int right)
{
    // Goes through the virtual ClearCell, so a grid that keeps values beside the texts drops them
    // as well.
    for (int r = std::max(top, 1); r <= std::min(bottom, m_nRows); ++r)
        for (int c = std::max(left, 1); c <= std::min(right, m_nCols); ++c)
            ClearCell(r, c);
}

bool CGridCells::PasteText(const std::string&, int, int) { return false; }

bool CheckGridNumber(const std::string& text, double& value, std::string& message)
{
    // The finite test also refuses an infinity or not-a-number that the parser might let through.
    if (ParseDoubleStrict(text, value) && std::isfinite(value))
        return true;
    message = kEnterNumber;
    return false;
}

void TrimZerosKeepOneDecimal(std::string& text)
{
    // Looked up before trimming, since the trim can take the point away with the zeros. A text
    // that had no point gets no ".0", nor does one with an exponent, where the suffix would spoil
    // the number.
    const bool point = text.find('.') != std::string::npos;
    TrimTrailingZeros(text);
    if (point && text.find('.') == std::string::npos && text.find_first_of("eE") == std::string::npos)
        text += ".0";
}
