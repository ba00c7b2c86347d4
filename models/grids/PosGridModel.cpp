#include "models/grids/PosGridModel.h"

#include <algorithm>
#include <cmath>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"

std::vector<int> CPosGridModel::ColumnWidths(int clientWidth) const
{
    const int w = std::max((clientWidth - 120) / 2 - 1, 30);
    return {0, 100, w, w};
}

void CPosGridModel::Initialize()
{
    const int n = m_pDoc ? static_cast<int>(m_pDoc->m_Neurons.size()) : 0;
    m_Cells.clear();
    SetGridSize(n > 0 ? n : 20, 3);
    m_ColumnHeaders = {"", "Neuron", "X Coord.", "Y Coord."};
    SetColumnStyle(1, SheetCellKind::Static, kAlignLeft, m_LabelColor);
    SetColumnStyle(2, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    SetColumnStyle(3, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    for (int row = 1; row <= n; ++row) {
        const CPar* neuron = m_pDoc->m_Neurons[static_cast<size_t>(row - 1)];
        SetText(row, 1, neuron->m_Name);
        SetText(row, 2, FormatString("%.2f", neuron->m_X));
        SetText(row, 3, FormatString("%.2f", neuron->m_Y));
    }
    m_nCurrentRow = 1;
    m_nCurrentCol = 2;
}

void CPosGridModel::FillGridCoordinates(int nx, int ny)
{
    if (!m_pDoc || nx < 1 || ny < 1)
        return;
    const int n = std::min(static_cast<int>(m_pDoc->m_Neurons.size()), m_nRows);
    for (int i = 1; i <= n; ++i) {
        const int k = i - 1;
        const int column = k % nx;
        const int gridRow = k / nx;
        if (gridRow >= ny) {
            SetText(i, 2, "-1.");
            SetText(i, 3, "-1.");
            continue;
        }
        double x = (column + 0.5) * 100.0 / nx;
        double y = (gridRow + 0.5) * 100.0 / ny;
        if (x > 100.0)
            x = 0.0;
        if (y > 100.0)
            y = 0.0;
        SetText(i, 2, FormatString("%.2f", x));
        SetText(i, 3, FormatString("%.2f", y));
    }
}

void CPosGridModel::StorePositions()
{
    if (!m_pDoc)
        return;
    const int n = std::min(static_cast<int>(m_pDoc->m_Neurons.size()), m_nRows);
    for (int row = 1; row <= n; ++row) {
        CPar* neuron = m_pDoc->m_Neurons[static_cast<size_t>(row - 1)];
        double value = 0.0;
        if (ParseDoubleStrict(Text(row, 2), value) && std::isfinite(value))
            neuron->m_X = value;
        if (ParseDoubleStrict(Text(row, 3), value) && std::isfinite(value))
            neuron->m_Y = value;
    }
}

bool CPosGridModel::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    double value = 0.0;
    if (!CheckGridNumber(text, value, message))
        return false;
    SetText(row, col, text);
    return true;
}
