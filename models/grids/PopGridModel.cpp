/*
 * Shows one row per entry of the document's m_TimestampVars, with a fixed name and an editable
 * weight. Initialize builds the rows, the four fill methods overwrite the whole weight column
 * through Fill, and ReadWeights turns the texts into a PAR_POPVECTOR variable the caller then
 * holds. Row r stands for entry r - 1 throughout, so the list must keep its order while the grid
 * is in use.
 */
#include "models/grids/PopGridModel.h"

#include <algorithm>
#include <cmath>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"

namespace {

// Ten decimals, then trimmed: a third becomes "0.3333333333" and one becomes "1.0".
std::string AverageText(double value)
{
    std::string text = FormatString("%.10f", value);
    TrimZerosKeepOneDecimal(text);
    return text;
}

} // namespace

int CPopGridModel::VariableCount() const
{
    return m_pDoc ? static_cast<int>(m_pDoc->m_TimestampVars.size()) : 0;
}

// The zero hides the header column.
std::vector<int> CPopGridModel::ColumnWidths(int clientWidth) const { return {0, 120, std::max(clientWidth - 140, 40)}; }

void CPopGridModel::Initialize()
{
    m_Cells.clear();
    // Without a document the grid gets 20 blank rows, and the return below comes before the styles
    // and weights are set up.
    SetGridSize(m_pDoc ? VariableCount() : 20, 2);
    m_ColumnHeaders = {"", "Variable", "Weight"};
    if (!m_pDoc)
        return;
    SetColumnStyle(1, SheetCellKind::Static, kAlignLeft, m_LabelColor);
    SetColumnStyle(2, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    m_pWeights = new CPar("temp", PAR_POPVECTOR);
    m_pWeights->m_Values.assign(static_cast<size_t>(VariableCount()), 0.0);
    for (int row = 1; row <= m_nRows; ++row) {
        SetText(row, 1, m_pDoc->m_TimestampVars[static_cast<size_t>(row - 1)]->m_Name);
        SetText(row, 2, "0.0");
    }
    m_nCurrentRow = 1;
    m_nCurrentCol = 2;
}

// Writes each row, not just the picked ones: the rest go back to "0.0", so a fill replaces earlier
// weights instead of adding to them.
template <class Pick>
void CPopGridModel::Fill(const std::string& value, Pick pick)
{
    for (int row = 1; row <= std::min(m_nRows, VariableCount()); ++row)
        SetText(row, 2, pick(m_pDoc->m_TimestampVars[static_cast<size_t>(row - 1)]) ? value : std::string("0.0"));
}

void CPopGridModel::FillAverageOfAllNeurons()
{
    if (!m_pDoc)
        return;
    // The divisor is the size of m_Neurons, while the weights go to the rows whose kind is neuron.
    // Four neurons give 0.25 each; none gives zeros and avoids dividing by zero.
    const int n = static_cast<int>(m_pDoc->m_Neurons.size());
    const auto neuron = [this](const CPar* var) { return m_pDoc->GetVariableKind(var) == VARKIND_NEURON; };
    Fill(n > 0 ? AverageText(1.0 / n) : std::string("0.0"), neuron);
}

void CPopGridModel::FillSumOfAllNeurons()
{
    if (!m_pDoc)
        return;
    Fill("1.0", [this](const CPar* var) { return m_pDoc->GetVariableKind(var) == VARKIND_NEURON; });
}

void CPopGridModel::FillAverageOfSelected()
{
    if (!m_pDoc)
        return;
    // Only the selected variables that get a weight count.
    const auto selected = [](const CPar* var) { return var->m_Selected == 1; };
    // Counts over the same list that Fill walks, so the k weights of 1 / k add up to one, apart
    // from rounding.
    const int k = static_cast<int>(std::count_if(m_pDoc->m_TimestampVars.begin(), m_pDoc->m_TimestampVars.end(), selected));
    Fill(k > 0 ? AverageText(1.0 / k) : std::string("0.0"), selected);
}

void CPopGridModel::FillSumOfSelected()
{
    if (!m_pDoc)
        return;
    Fill("1.0", [](const CPar* var) { return var->m_Selected == 1; });
}

bool CPopGridModel::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    double value = 0.0;
    if (!CheckGridNumber(text, value, message))
        return false;
    SetText(row, col, text);
    return true;
}

CPar* CPopGridModel::ReadWeights()
{
    if (!m_pWeights)
        m_pWeights = new CPar("temp", PAR_POPVECTOR);
    const int t = VariableCount();
    // Sized by the variables, not the grid rows, so the result has an entry for each variable. A
    // text that is no finite number leaves its entry at 0.0 without a message.
    m_pWeights->m_Values.assign(static_cast<size_t>(t), 0.0);
    for (int row = 1; row <= std::min(t, m_nRows); ++row) {
        double value = 0.0;
        if (ParseDoubleStrict(Text(row, 2), value) && std::isfinite(value))
            m_pWeights->m_Values[static_cast<size_t>(row - 1)] = value;
    }
    // The member is cleared as the object is handed over, so the next call makes a new one and
    // cannot change this result.
    CPar* result = m_pWeights;
    m_pWeights = nullptr;
    return result;
}
