/*
 * Shows markers as consecutive blocks of columns whose widths depend on their field counts.
 * ComputeSize adds the widths up, and ColumnToMarker walks the same blocks in the same order to
 * find the marker and the place inside it. Titles, lengths and values rest on that lookup, so a
 * change to the block layout must be made in both places.
 */
#include "models/sheets/MarkersSheet.h"

#include <algorithm>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"

void CMarkersSheet::ComputeSize()
{
    int cols = 0;
    size_t longest = 0;
    if (m_pDoc)
        for (const CPar* marker : m_pDoc->m_Markers) {
            // One timestamp column on top of the fields, so a marker without fields still takes a
            // column.
            cols += static_cast<int>(marker->m_SubValues.size()) + 1;
            longest = std::max(longest, marker->m_Timestamps.size());
        }
    m_nCols = cols > 0 ? cols : 10;
    m_nRows = static_cast<int>(std::clamp<size_t>(longest + 1, 30, INT32_MAX - 1));
}

int CMarkersSheet::ColumnToMarker(int col, int& sub) const
{
    sub = 0;
    if (!m_pDoc)
        return -1;
    const int64_t a = static_cast<int64_t>(col) - 1;
    int64_t s = 0;
    for (size_t m = 0; m < m_pDoc->m_Markers.size(); ++m) {
        const int64_t fields = static_cast<int64_t>(m_pDoc->m_Markers[m]->m_SubValues.size());
        // The upper bound is included because the timestamp column comes before the fields. With
        // markers of 2 and 1 fields, column 5 gives a = 4: the first block covers 0 to 2, the
        // second 3 to 4, so the result is marker 1 with sub = 1.
        if (a >= s && a <= s + fields) {
            sub = static_cast<int>(a - s);
            return static_cast<int>(m);
        }
        s += fields + 1;
    }
    return -1;
}

bool CMarkersSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!CDataSheet::GetCell(row, col, cell))
        return false;
    int sub = 0;
    if (row == 1 && ColumnToMarker(col, sub) < 0)
        cell.m_Background = kSheetWhite;
    return true;
}

std::string CMarkersSheet::ColumnTitle(int col) const
{
    int sub = 0;
    const int m = ColumnToMarker(col, sub);
    if (m < 0)
        return {};
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(m)];
    if (sub == 0)
        return marker->m_Name + "\nTimestamp";
    return marker->m_Name + "\n" + marker->m_SubValues[static_cast<size_t>(sub - 1)]->m_Name;
}

int CMarkersSheet::ColumnLength(int col) const
{
    int sub = 0;
    const int m = ColumnToMarker(col, sub);
    if (m < 0)
        return 0;
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(m)];
    // A field column is as long as its own list of strings, whatever the number of timestamps.
    const size_t n = sub == 0 ? marker->m_Timestamps.size() : marker->m_SubValues[static_cast<size_t>(sub - 1)]->m_Strings.size();
    return static_cast<int>(std::min<size_t>(n, INT32_MAX));
}

std::string CMarkersSheet::ColumnValue(int col, int index) const
{
    int sub = 0;
    // No test for -1 here: ColumnLength answers 0 for such columns, so GetCell does not ask for
    // their values.
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(ColumnToMarker(col, sub))];
    if (sub == 0)
        return FormatString("%.6f", marker->TicksToSeconds(marker->m_Timestamps[static_cast<size_t>(index)]));
    return marker->m_SubValues[static_cast<size_t>(sub - 1)]->m_Strings[static_cast<size_t>(index)];
}
