/*
 * Shows population vectors as columns of weights beside a column of variable names, and stores
 * typed weights back into the document. GetCell replaces the base rule because the first column
 * holds labels and weights are editable. Weight i belongs to grid row i + 2, in GetCell and
 * ValidateCell alike, and both find the vector through ColumnVector.
 */
#include "models/sheets/PopVectorsSheet.h"

#include <algorithm>
#include <cmath>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"

void CPopVectorsSheet::ComputeSize()
{
    const size_t t = m_pDoc ? m_pDoc->m_TimestampVars.size() : 0;
    const int p = m_pDoc ? static_cast<int>(m_pDoc->m_PopVectors.size()) : 0;
    m_nRows = static_cast<int>(std::clamp<size_t>(t + 1, 20, INT32_MAX - 1));
    // The name column, the vectors and a spare column; up to 8 vectors fit into the minimum of 10.
    m_nCols = p >= 8 ? p + 2 : 10;
}

CPar* CPopVectorsSheet::ColumnVector(int col) const
{
    if (!m_pDoc || col < 2 || col - 2 >= static_cast<int>(m_pDoc->m_PopVectors.size()))
        return nullptr;
    return m_pDoc->m_PopVectors[static_cast<size_t>(col - 2)];
}

bool CPopVectorsSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!m_bInitialized || row <= 0 || col <= 0 || col > m_nCols || row > m_nRows || !m_pDoc)
        return false;
    cell = SheetCell{};
    const ParList& vars = m_pDoc->m_TimestampVars;
    if (row == 1) {
        cell.m_Align = kAlignCenter;
        cell.m_Background = m_LabelColor;
        if (col == 1)
            cell.m_Text = "Variable";
        else if (const CPar* vector = ColumnVector(col))
            cell.m_Text = vector->m_Name;
        return true;
    }
    const size_t index = static_cast<size_t>(row - 2);
    if (col == 1) {
        cell.m_Align = kAlignLeft;
        cell.m_Background = m_LabelColor;
        if (index < vars.size())
            cell.m_Text = vars[index]->m_Name;
        return true;
    }
    // Cells without a stored weight keep the static kind, so filler cells offer no editing.
    if (const CPar* vector = ColumnVector(col); vector && index < vector->m_Values.size()) {
        cell.m_Text = FormatString("%.6f", vector->m_Values[index]);
        cell.m_Kind = SheetCellKind::Edit;
    }
    return true;
}

bool CPopVectorsSheet::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    CPar* vector = ColumnVector(col);
    if (!vector || row < 2 || static_cast<size_t>(row - 2) >= vector->m_Values.size())
        return true;
    double value = 0.0;
    // Infinity and NaN are refused like plain text, and the old weight stays.
    if (!ParseDoubleStrict(text, value) || !std::isfinite(value)) {
        message = kEnterNumber;
        return false;
    }
    vector->m_Values[static_cast<size_t>(row - 2)] = value;
    m_pDoc->SetModified(1);
    return true;
}
