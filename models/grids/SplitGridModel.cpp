#include "models/grids/SplitGridModel.h"

#include <algorithm>
#include <memory>

#include "document/DocApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"

std::vector<int> CSplitGridModel::ColumnWidths(int clientWidth) const
{
    const int w = std::max((clientWidth - 30) / 2, 40);
    return {0, w, w};
}

void CSplitGridModel::Initialize()
{
    m_Cells.clear();
    SetGridSize(10, 2);
    m_ColumnHeaders = {"", "Value", "# of Events"};
    m_HeaderHeight = 0;
    SetColumnStyle(1, SheetCellKind::Static, kAlignLeft, kSheetWhite);
    SetColumnStyle(2, SheetCellKind::Static, kAlignRight, m_LabelColor);
    m_nCurrentRow = 1;
    m_nCurrentCol = 1;
}

bool CSplitGridModel::ValidChoice() const
{
    if (!m_pDoc || m_nMarker < 0 || m_nMarker >= static_cast<int>(m_pDoc->m_Markers.size()))
        return false;
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(m_nMarker)];
    return m_nField >= 0 && m_nField < static_cast<int>(marker->m_SubValues.size());
}

void CSplitGridModel::CollectValues()
{
    if (!ValidChoice())
        return;
    CWaitCursor wait;
    m_Values.clear();
    m_Counts.clear();
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(m_nMarker)];
    const CPar* field = marker->m_SubValues[static_cast<size_t>(m_nField)];
    for (const std::string& value : field->m_Strings) {
        // Byte order (std::string compares as unsigned characters).
        const auto at = std::lower_bound(m_Values.begin(), m_Values.end(), value);
        const size_t i = static_cast<size_t>(at - m_Values.begin());
        if (at != m_Values.end() && *at == value) {
            ++m_Counts[i];
            continue;
        }
        m_Values.insert(at, value);
        m_Counts.insert(m_Counts.begin() + static_cast<ptrdiff_t>(i), 1);
    }
    m_Cells.clear();
    SetGridSize(static_cast<int>(m_Values.size()), 2);
    m_ColumnHeaders = {"", field->m_Name + "\nValue", "# of markers\nwith this value"};
    m_HeaderHeight = 54;
    SetColumnStyle(1, SheetCellKind::CheckBox, kAlignLeft, kSheetWhite);
    SetColumnStyle(2, SheetCellKind::Static, kAlignRight, m_LabelColor);
    for (size_t i = 0; i < m_Values.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        std::string label = m_Values[i];
        TrimTrailingZeros(label);
        Cell(row, 1).m_CheckLabel = label;
        SetText(row, 1, "1");
        SetText(row, 2, FormatString("%d", m_Counts[i]));
    }
    m_nCurrentRow = 1;
    m_nCurrentCol = 1;
}

void CSplitGridModel::ToggleRows(const std::vector<int>& rows)
{
    if (!ValidChoice() || rows.empty() || m_Values.empty())
        return;
    const int first = rows.front();
    if (first < 1 || first > m_nRows)
        return;
    const std::string flag = Text(first, 1) == "0" ? "1" : "0";
    for (int row : rows)
        if (row >= 1 && row <= m_nRows)
            SetText(row, 1, flag);
}

void CSplitGridModel::CheckAll(int flag)
{
    for (int row = 1; row <= m_nRows && !m_Values.empty(); ++row)
        SetText(row, 1, FormatString("%d", flag));
}

bool CSplitGridModel::SplitMarker()
{
    if (!ValidChoice())
        return false;
    CWaitCursor wait;
    const CPar* marker = m_pDoc->m_Markers[static_cast<size_t>(m_nMarker)];
    const CPar* field = marker->m_SubValues[static_cast<size_t>(m_nField)];
    // One value per marker event, or the values would name the wrong events.
    if (field->m_Strings.size() != marker->m_Timestamps.size()) {
        DocShowMessage("Invalid marker arrays.");
        return false;
    }
    m_Checked.assign(m_Values.size(), 0);
    std::vector<std::unique_ptr<CPar>> made(m_Values.size());
    for (size_t i = 0; i < m_Values.size(); ++i) {
        int checked = 0;
        ParseIntStrict(Text(static_cast<int>(i) + 1, 1), checked);
        m_Checked[i] = checked;
        if (checked)
            made[i] = std::make_unique<CPar>((m_strMarkerPart + m_strFieldPart + m_Values[i]).c_str(),
                                             m_pDoc->m_TimestampFrequency, 0);
    }
    for (size_t e = 0; e < marker->m_Timestamps.size(); ++e) {
        const auto at = std::lower_bound(m_Values.begin(), m_Values.end(), field->m_Strings[e]);
        if (at == m_Values.end() || *at != field->m_Strings[e]) {
            DocShowMessage("Unable to split marker: incorrect frequency array!");
            return false;
        }
        if (auto& var = made[static_cast<size_t>(at - m_Values.begin())])
            var->m_Timestamps.push_back(marker->m_Timestamps[e]);
    }
    ParList list;
    for (auto& var : made)
        if (var)
            list.push_back(var.release());
    if (list.empty())
        return false;
    m_pDoc->AddVariables(list, 1);
    return true;
}
