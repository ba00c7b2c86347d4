/*
 * Maps the block's results and summary onto text tables and onto the grid of the results window.
 * The grid counts rows and columns from 1, while the block has its result titles in row 0 and its
 * summary names in column 0, so each kind is shifted along one axis. ComputeSize and BlockCell
 * must agree on that shift.
 */
#include "views/results/ResultTables.h"

#include "block/Block.h"
#include "platform/Format.h"

NumTextTable ResultsTextTable(const CBlock& block, bool withTitles)
{
    NumTextTable t;
    t.m_FirstRow = withTitles ? 0 : 1;
    t.m_LastRow = block.GetResultRowCount();
    t.m_FirstColumn = 1;
    t.m_LastColumn = block.GetResultColumnCount();
    t.m_Cell = [&block](int row, int column, std::string& text) {
        return block.GetResultCell(row, column, text) != 0;
    };
    return t;
}

NumTextTable SummaryTextTable(const CBlock& block)
{
    NumTextTable t;
    t.m_FirstRow = 1;
    t.m_LastRow = block.GetSummaryRowCount();
    t.m_FirstColumn = 0;
    t.m_LastColumn = block.GetSummaryColumnCount();
    t.m_Cell = [&block](int row, int column, std::string& text) {
        // The summary getter takes the column first, the results getter the row first.
        return block.GetSummaryCell(column, row, text) != 0;
    };
    return t;
}

void CResultSheet::ComputeSize()
{
    if (!m_pBlock) {
        m_nRows = 30;
        m_nCols = 6;
        return;
    }
    if (m_Summary) {
        m_nRows = m_pBlock->GetSummaryRowCount();
        // One column more for the row names; the summary's row count already includes its titles.
        m_nCols = m_pBlock->GetSummaryColumnCount() + 1;
    } else {
        // One row more for the titles: 10 result rows and 4 columns make a grid of 11 by 4.
        m_nRows = m_pBlock->GetResultRowCount() + 1;
        m_nCols = m_pBlock->GetResultColumnCount();
    }
}

bool CResultSheet::BlockCell(int row, int col, std::string& text) const
{
    text.clear();
    if (!m_pBlock || row < 1 || col < 1)
        return false;
    if (m_Summary)
        return m_pBlock->GetSummaryCell(col - 1, row, text) != 0;
    return m_pBlock->GetResultCell(row - 1, col, text) != 0;
}

bool CResultSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!m_bInitialized || !m_pBlock || row < 1 || col < 1 || row > m_nRows || col > m_nCols)
        return false;
    cell = SheetCell{};
    if (row == 1) {
        cell.m_Align = kAlignCenter;
        cell.m_Background = m_LabelColor;
    }
    // A place where the block has no cell still counts as a valid, empty grid cell.
    BlockCell(row, col, cell.m_Text);
    return true;
}

std::string CResultSheet::GetRowHeader(int row) const
{
    if (!m_bInitialized || row < 2)
        return {};
    // Grid row 2 is the first row below the titles and is labelled 1.
    return FormatString("%d", row - 1);
}
