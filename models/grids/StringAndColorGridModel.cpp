#include "models/grids/StringAndColorGridModel.h"

#include <algorithm>

std::vector<int> CStringAndColorGridModel::ColumnWidths(int clientWidth) const
{
    return {0, 250, std::max(clientWidth - 250, 40)};
}

void CStringAndColorGridModel::Initialize()
{
    m_Cells.clear();
    m_ColumnHeaders = {"", "Interval", "Color"};
    ShowRows();
    // No row is current until the user picks one.
    m_nCurrentRow = 0;
    m_nCurrentCol = 0;
}

void CStringAndColorGridModel::ShowRows()
{
    m_Colors.resize(m_Names.size(), 0xFFFFFF);
    // Grows past the first hundred rows rather than hiding names.
    SetGridSize(std::max<int>(kMinRows, static_cast<int>(m_Names.size())), 2);
    SetColumnStyle(1, SheetCellKind::Static, kAlignLeft, kSheetWhite);
    SetColumnStyle(2, SheetCellKind::Static, kAlignLeft, kSheetWhite);
    for (int row = 1; row <= m_nRows; ++row) {
        const size_t i = static_cast<size_t>(row - 1);
        SetText(row, 1, i < m_Names.size() ? m_Names[i] : std::string());
        SetText(row, 2, {});
        if (i < m_Names.size())
            Cell(row, 2).m_Background = static_cast<COLORREF>(m_Colors[i]);
    }
}

void CStringAndColorGridModel::SetColorByName(const std::string& name, std::uint32_t color)
{
    const auto at = std::find(m_Names.begin(), m_Names.end(), name);
    if (at != m_Names.end()) {
        SetColorAt(static_cast<int>(at - m_Names.begin()), color);
        return;
    }
    m_Names.push_back(name);
    m_Colors.push_back(color);
    ShowRows();
}

void CStringAndColorGridModel::SetColorAt(int index, std::uint32_t color)
{
    if (index < 0 || index >= static_cast<int>(m_Names.size()))
        return;
    m_Colors[static_cast<size_t>(index)] = color;
    if (index < m_nRows)
        Cell(index + 1, 2).m_Background = static_cast<COLORREF>(color);
}

void CStringAndColorGridModel::DeleteCurrentRow()
{
    const int index = m_nCurrentRow - 1;
    if (index >= 0 && index < static_cast<int>(m_Names.size())) {
        m_Names.erase(m_Names.begin() + index);
        m_Colors.erase(m_Colors.begin() + index);
    }
    m_Cells.clear();
    ShowRows();
    CurrentCellMoved(m_nCurrentRow);
}

void CStringAndColorGridModel::CurrentCellMoved(int row)
{
    m_nCurrentRow = row;
    if (!m_pHost)
        return;
    const int index = row - 1;
    if (index >= 0 && index < static_cast<int>(m_Names.size()))
        m_pHost->SetCurrentRow(index, m_Colors[static_cast<size_t>(index)]);
    else
        m_pHost->SetCurrentRow(-1, 0);
}
