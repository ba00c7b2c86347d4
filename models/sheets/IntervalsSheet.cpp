/*
 * Answers interval cells straight from the document's variables through the base class's cell
 * rule. ColumnVariable maps a grid column to its variable, and the column's parity picks starts or
 * ends. Since the title, length and value of a column all go through that mapping, they have to
 * change together.
 */
#include "models/sheets/IntervalsSheet.h"

#include <algorithm>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"

namespace {

// The shorter list decides, so an index below this count is valid for starts and ends alike.
size_t IntervalCount(const CPar* var) { return std::min(var->m_Timestamps.size(), var->m_Ends.size()); }

} // namespace

void CIntervalsSheet::ComputeSize()
{
    const int n = m_pDoc ? static_cast<int>(m_pDoc->m_Intervals.size()) : 0;
    size_t longest = 0;
    if (m_pDoc)
        for (const CPar* var : m_pDoc->m_Intervals)
            longest = std::max(longest, IntervalCount(var));
    m_nCols = std::max(2 * n, 10);
    // One row more than the longest variable, for the title.
    m_nRows = static_cast<int>(std::clamp<size_t>(longest + 1, 30, INT32_MAX - 1));
}

CPar* CIntervalsSheet::ColumnVariable(int col) const
{
    if (!m_pDoc || col < 1)
        return nullptr;
    // Columns 3 and 4 both give 1, the second variable.
    const size_t k = static_cast<size_t>((col - 1) / 2);
    return k < m_pDoc->m_Intervals.size() ? m_pDoc->m_Intervals[k] : nullptr;
}

bool CIntervalsSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!CDataSheet::GetCell(row, col, cell))
        return false;
    // Only the titles of variables are painted as labels.
    if (row == 1 && !ColumnVariable(col))
        cell.m_Background = kSheetWhite;
    return true;
}

std::string CIntervalsSheet::ColumnTitle(int col) const
{
    const CPar* var = ColumnVariable(col);
    if (!var)
        return {};
    return var->m_Name + (col % 2 == 1 ? "\nstart" : "\nend");
}

int CIntervalsSheet::ColumnLength(int col) const
{
    const CPar* var = ColumnVariable(col);
    return var ? static_cast<int>(std::min<size_t>(IntervalCount(var), INT32_MAX)) : 0;
}

std::string CIntervalsSheet::ColumnValue(int col, int index) const
{
    // Relies on GetCell asking only for indexes below ColumnLength, which is 0 where there is no
    // variable.
    const CPar* var = ColumnVariable(col);
    const auto& ticks = col % 2 == 1 ? var->m_Timestamps : var->m_Ends;
    return FormatString("%.6f", var->TicksToSeconds(ticks[static_cast<size_t>(index)]));
}
