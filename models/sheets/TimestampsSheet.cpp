/*
 * Answers the table's questions straight from the document's timestamp variables, keeping no cell
 * text of its own. Grid column c shows variable c - 1, with the name in row 1 and the times from
 * row 2 down; ColumnVariable does this mapping for the other methods and gives null for the spare
 * columns. Cut checks everything and asks first, and only then edits the document.
 */
#include "models/sheets/TimestampsSheet.h"

#include <algorithm>

#include "document/DocApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/SheetClipboard.h"
#include "models/sheets/SheetPaste.h"
#include "platform/AppServices.h"

void CTimestampsSheet::ComputeSize()
{
    const int n = m_pDoc ? static_cast<int>(m_pDoc->m_TimestampVars.size()) : 0;
    size_t longest = 0;
    if (m_pDoc)
        for (const CPar* var : m_pDoc->m_TimestampVars)
            longest = std::max(longest, var->m_Timestamps.size());
    // One spare column follows the variables and one extra row holds the names, within the minimum
    // size. Twelve variables with at most 100 timestamps give 13 columns and 101 rows; no document
    // gives 10 and 30.
    m_nCols = std::max(n + 1, 10);
    m_nRows = static_cast<int>(std::clamp<size_t>(longest + 1, 30, INT32_MAX - 1));
}

CPar* CTimestampsSheet::ColumnVariable(int col) const
{
    if (!m_pDoc || col < 1 || col > static_cast<int>(m_pDoc->m_TimestampVars.size()))
        return nullptr;
    return m_pDoc->m_TimestampVars[static_cast<size_t>(col - 1)];
}

std::string CTimestampsSheet::ColumnTitle(int col) const
{
    const CPar* var = ColumnVariable(col);
    return var ? var->m_Name : std::string();
}

int CTimestampsSheet::ColumnLength(int col) const
{
    const CPar* var = ColumnVariable(col);
    return var ? static_cast<int>(std::min<size_t>(var->m_Timestamps.size(), INT32_MAX)) : 0;
}

// Checks neither argument: col must have a variable and index must be below ColumnLength(col), as
// CellText makes sure.
std::string CTimestampsSheet::ColumnValue(int col, int index) const
{
    const CPar* var = ColumnVariable(col);
    return FormatString("%.6f", var->TicksToSeconds(var->m_Timestamps[static_cast<size_t>(index)]));
}

int CTimestampsSheet::TextRows(int col) const
{
    return ColumnVariable(col) ? 1 + ColumnLength(col) : 0;
}

std::string CTimestampsSheet::CellText(int row, int col) const
{
    if (col < 1 || !ColumnVariable(col))
        return {};
    if (row == 1)
        return ColumnTitle(col);
    if (row >= 2 && row - 2 < ColumnLength(col))
        return ColumnValue(col, row - 2);
    return {};
}

std::string CTimestampsSheet::CopyText(SheetRange range) const
{
    if (!WidenSheetRange(range, m_nRows, m_nCols))
        return {};
    CWaitCursor wait;
    // The callback gets offsets from 0, which are moved to the range's corner.
    return FormatClipboardText(range.m_Bottom - range.m_Top + 1, range.m_Right - range.m_Left + 1,
                               [&](int r, int c) { return CellText(range.m_Top + r, range.m_Left + c); });
}

bool CTimestampsSheet::Cut(const std::vector<SheetRange>& ranges, IDocView* keepView)
{
    if (!m_pDoc)
        return false;
    // The first pass changes nothing, so a refusal or a "no" leaves the document as it was, even
    // when other ranges could have been cut.
    bool wholeColumns = false;
    for (const SheetRange& range : ranges)
        for (int c = std::max(range.m_Left, 1); c <= range.m_Right; ++c) {
            CPar* var = ColumnVariable(c);
            if (!var)
                continue;
            if (range.m_Top == 0)
                wholeColumns = true;
            else if (m_pDoc->GetVariableKind(var) == VARKIND_MARKER && range.m_Bottom >= 2) {
                // Its field values would no longer match its timestamps.
                DocShowMessage(kMarkerEditRefusal);
                return false;
            }
        }
    if (wholeColumns && GetAppServices().AskYesNo(kDeleteColumnsQuestion) != kAnswerYes)
        return false;
    for (const SheetRange& range : ranges)
        for (int c = std::max(range.m_Left, 1); c <= range.m_Right; ++c) {
            CPar* var = ColumnVariable(c);
            if (!var)
                continue;
            // Only marked here and deleted after the loop, so that column numbers keep pointing at
            // the same variables meanwhile.
            if (range.m_Top == 0) {
                var->m_Selected = -1;
                continue;
            }
            std::vector<int32_t>& ts = var->m_Timestamps;
            // Row r holds timestamp r - 2. Rows 1 to 4 give first 0 and last 2, so three values go
            // and the name in row 1 is untouched. A range below the last value, or on the name
            // alone, has first above last and erases nothing.
            const int64_t first = std::max<int64_t>(range.m_Top - 2, 0);
            const int64_t last = std::min<int64_t>(range.m_Bottom - 2, static_cast<int64_t>(ts.size()) - 1);
            if (first <= last)
                ts.erase(ts.begin() + first, ts.begin() + last + 1);
        }
    m_pDoc->SetModified(1);
    m_pDoc->DeleteMarkedVariables(keepView);
    return true;
}
