/*
 * Works out the cells of a grid that shows one entry of the document's m_Waveforms at a time,
 * picked by m_nVariable. ComputeSize fits the grid to the largest entry, so choosing another needs
 * no new size; OnUpdate decides when the size is worked out again. GetCell formats each text from
 * the document when asked, and nothing is cached here.
 */
#include "models/sheets/WaveformsSheet.h"

#include <algorithm>

#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/grids/GridCells.h"
#include "platform/Helpers.h"

namespace {

// The cap leaves room for the title row that ComputeSize adds, which could otherwise overflow an
// int.
int WaveCount(const CPar* var) { return static_cast<int>(std::min<size_t>(var->m_Timestamps.size(), INT32_MAX - 2)); }

} // namespace

void CWaveformsSheet::ComputeSize()
{
    int cols = 10;
    int rows = 30;
    if (m_pDoc)
        for (const CPar* var : m_pDoc->m_Waveforms) {
            // Points start at column 3, so 32 points need 34 columns; capping before adding 2
            // keeps the sum within int.
            cols = std::max(cols, std::min(var->m_PointsPerWave, INT32_MAX - 2) + 2);
            rows = std::max(rows, WaveCount(var));
        }
    m_nCols = cols;
    m_nRows = rows + 1;
    // A shorter list can leave the index past its end; it then falls back to the first entry.
    if (!m_pDoc || m_nVariable < 0 || m_nVariable >= static_cast<int>(m_pDoc->m_Waveforms.size()))
        m_nVariable = 0;
}

bool CWaveformsSheet::OnUpdate(int hint, bool editorScriptRunning)
{
    const bool listChanged = hint == HINT_VARIABLES_ADDED || hint == HINT_VARIABLE_RENAMED;
    if (!listChanged && !DataSheetHintRebuilds(hint, editorScriptRunning))
        return false;
    if (listChanged)
        m_nVariable = 0;
    ComputeSize();
    // Before initialisation the size is brought up to date all the same, but the result stays
    // false.
    return m_bInitialized != 0;
}

CPar* CWaveformsSheet::ShownVariable() const
{
    if (!m_pDoc || m_nVariable < 0 || m_nVariable >= static_cast<int>(m_pDoc->m_Waveforms.size()))
        return nullptr;
    return m_pDoc->m_Waveforms[static_cast<size_t>(m_nVariable)];
}

std::vector<std::string> CWaveformsSheet::ChooserEntries() const
{
    std::vector<std::string> names;
    if (m_pDoc)
        for (const CPar* var : m_pDoc->m_Waveforms)
            names.push_back(var->m_Name);
    return names;
}

void CWaveformsSheet::ChooseVariable(int index)
{
    if (m_pDoc && index >= 0 && index < static_cast<int>(m_pDoc->m_Waveforms.size()))
        m_nVariable = index;
}

std::string CWaveformsSheet::GetColumnHeader(int col) const
{
    if (col == 1)
        return "Variable";
    if (col >= 3)
        return FormatString("%d", col - 2);
    return {};
}

bool CWaveformsSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!m_bInitialized || row <= 0 || col <= 0 || col > m_nCols || row > m_nRows)
        return false;
    cell = SheetCell{};
    const CPar* var = ShownVariable();
    if (col == 1) {
        cell.m_Align = kAlignLeft;
        if (row == 1 && var)
            cell.m_Text = var->m_Name;
        return true;
    }
    if (row == 1) {
        cell.m_Align = kAlignCenter;
        cell.m_Background = m_LabelColor;
        cell.m_Text = col == 2 ? std::string("TimeStamp") : FormatString("w/f value %d", col - 2);
        return true;
    }
    if (!var)
        return true;
    // Row 1 holds the titles, so row 2 is waveform 0; rows below a shorter variable's last
    // waveform stay blank.
    const int wave = row - 2;
    if (wave >= WaveCount(var))
        return true;
    if (col == 2) {
        cell.m_Text = FormatString("%.6f", var->TicksToSeconds(var->m_Timestamps[static_cast<size_t>(wave)]));
        return true;
    }
    const int point = col - 3;
    if (point >= var->m_PointsPerWave)
        return true;
    std::string text = FormatString("%.6f", var->GetWaveValue(wave, point));
    TrimZerosKeepOneDecimal(text);
    cell.m_Text = std::move(text);
    return true;
}
