/*
 * Supplies the behaviour that data sheets inherit, and helpers for tips and selections. Initialize
 * sets the size and then the flag without which GetCell and GetRowHeader answer nothing; OnUpdate
 * repeats the size step when a hint calls for it. The base GetCell builds a cell from three
 * virtual questions: the column's title, its length and the value at an index. For Copy, a
 * selection goes through WidenSheetRange before TextCellCount counts it.
 */
#include "models/sheets/DataSheet.h"

#include <algorithm>

#include "document/DocViews.h"
#include "platform/Format.h"

TipSize MeasureTipText(const std::string& text, const std::function<int(const std::string&)>& lineWidth,
                       int lineHeight)
{
    // An empty text still counts as one line, and a trailing line feed adds an empty last line.
    int widest = 0;
    int lines = 0;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        widest = std::max(widest, lineWidth(line));
        ++lines;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {widest + 6, lines * lineHeight + 6};
}

bool DataSheetHintRebuilds(int hint, bool editorScriptRunning)
{
    switch (hint) {
    case HINT_VARIABLES_DELETED:
    case HINT_VALUES_CHANGED:
    case HINT_VARIABLES_ADDED:
    case HINT_VARIABLE_RENAMED:
        return !editorScriptRunning;
    case HINT_EDITOR_SCRIPT_DONE:
        // Ends the run whose rebuilds were skipped.
        return true;
    default:
        return false;
    }
}

bool WidenSheetRange(SheetRange& range, int rows, int cols)
{
    // Zero at both ends marks a whole column; this must be resolved before the clamp to 1 below,
    // which would erase the mark.
    if (range.m_Top == 0 && range.m_Bottom == 0) {
        range.m_Top = 1;
        range.m_Bottom = rows;
    }
    if (range.m_Left == 0 && range.m_Right == 0) {
        range.m_Left = 1;
        range.m_Right = cols;
    }
    range.m_Top = std::max(range.m_Top, 1);
    range.m_Left = std::max(range.m_Left, 1);
    return range.m_Bottom >= range.m_Top && range.m_Right >= range.m_Left;
}

std::int64_t TextCellCount(const CDataSheet& sheet, const SheetRange& range)
{
    std::int64_t cells = 0;
    for (int c = std::max(range.m_Left, 1); c <= range.m_Right; ++c) {
        // Rows 2 to 30 of a column with 11 text rows count 11 - 2 + 1 = 10 cells.
        const int bottom = std::min(range.m_Bottom, sheet.TextRows(c));
        if (bottom >= range.m_Top)
            cells += static_cast<std::int64_t>(bottom) - std::max(range.m_Top, 1) + 1;
    }
    return cells;
}

void CDataSheet::Initialize()
{
    ComputeSize();
    m_bInitialized = 1;
}

bool CDataSheet::OnUpdate(int hint, bool editorScriptRunning)
{
    if (!DataSheetHintRebuilds(hint, editorScriptRunning))
        return false;
    // The size is brought up to date even before Initialize, but the grid is told to take it only
    // afterwards.
    ComputeSize();
    return m_bInitialized != 0;
}

bool CDataSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!m_bInitialized || row <= 0 || col <= 0 || col > m_nCols || row > m_nRows)
        return false;
    cell = SheetCell{};
    if (row == 1) {
        cell.m_Text = ColumnTitle(col);
        cell.m_Align = kAlignCenter;
        cell.m_Background = m_LabelColor;
        return true;
    }
    int index = row - 2;
    // This test is what lets ColumnValue overrides index their data without checking the range
    // again.
    if (index < ColumnLength(col))
        cell.m_Text = ColumnValue(col, index);
    return true;
}

std::string CDataSheet::GetRowHeader(int row) const
{
    if (!m_bInitialized || row < 2)
        return {};
    return FormatString("%d", row - 1);
}
