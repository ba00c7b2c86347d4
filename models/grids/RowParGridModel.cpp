#include "models/grids/RowParGridModel.h"

#include <algorithm>
#include <cstdio>

#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "platform/Helpers.h"

std::string CRowParGridModel::NumberText(double value)
{
    std::string text = FormatString("%.5f", value);
    TrimZerosKeepOneDecimal(text);
    return text;
}

std::vector<int> CRowParGridModel::ColumnWidths(int clientWidth) const
{
    const int w = std::max((clientWidth - 60) / 2 - 1, 30);
    return {0, 60, w, w};
}

void CRowParGridModel::Initialize(const CPar* list)
{
    const int items = list ? static_cast<int>(list->m_SubValues.size()) : 0;
    m_Cells.clear();
    SetGridSize(std::max(items, 1), 3);
    m_ColumnHeaders = {"", "Row", "XMin", "XMax"};
    SetColumnStyle(1, SheetCellKind::Static, kAlignCenter, m_LabelColor);
    SetColumnStyle(2, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    SetColumnStyle(3, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    for (int row = 1; row <= m_nRows; ++row) {
        SetText(row, 1, FormatString("%d", row));
        const CPar* item = row <= items ? list->m_SubValues[static_cast<size_t>(row - 1)] : nullptr;
        double xmin = 0.0;
        double xmax = 0.0;
        if (item && std::sscanf(item->m_Text.c_str(), "%lf %lf", &xmin, &xmax) == 2) {
            SetText(row, 2, NumberText(xmin));
            SetText(row, 3, NumberText(xmax));
        }
    }
    m_nCurrentRow = 1;
    m_nCurrentCol = 2;
}

void CRowParGridModel::ApplyFormulas(int count, double a, double b, double c, double d)
{
    count = std::clamp(count, 1, 100000);
    SetGridSize(count, 3);
    SetColumnStyle(1, SheetCellKind::Static, kAlignCenter, kSheetWhite);
    for (int row = 1; row <= count; ++row) {
        SetText(row, 1, FormatString("%d", row));
        SetText(row, 2, NumberText(a + b * row));
        SetText(row, 3, NumberText(c + d * row));
    }
}

void CRowParGridModel::WriteList(CPar& list) const
{
    for (CPar* item : list.m_SubValues)
        delete item;
    list.m_SubValues.clear();
    for (int row = 1; row <= m_nRows; ++row) {
        const std::string text = Text(row, 2) + " " + Text(row, 3);
        list.m_SubValues.push_back(new CPar(ParamName::kEntryRowpar, text.c_str()));
    }
}

bool CRowParGridModel::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    double value = 0.0;
    if (!CheckGridNumber(text, value, message))
        return false;
    SetText(row, col, text);
    return true;
}
