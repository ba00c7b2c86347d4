/*
 * Passes an epoch list through the interval grid and back, with CEpochTable writing the rows using
 * the frequency Load stored.
 */
#include "widgets/EpochGrid.h"

#include "block/AnalysisDialogs.h"

CEpochGrid::CEpochGrid(QWidget* parent) : CIntGrid(parent) { setMinimumHeight(120); }

void CEpochGrid::Load(const CPar& epochs, double frequency)
{
  // Zero, negative and NaN frequencies all fail the comparison and become 1.0.
  m_dTimestampFrequency = frequency > 0.0 ? frequency : 1.0;
  // Only read while the grid fills itself.
  m_pEpochs = const_cast<CPar*>(&epochs);
  Initialize(1);
  m_pEpochs = nullptr;
}

std::string CEpochGrid::Write(CPar& epochs) const
{
  CEpochTable table;
  table.m_Frequency = m_dTimestampFrequency;
  // Rows and columns count from 1, so the last row is m_nRows itself.
  for (int r = 1; r <= Model()->m_nRows; ++r)
    table.m_Rows.push_back({CellText(r, 1).trimmed().toStdString(), CellText(r, 2).trimmed().toStdString()});
  return table.Write(epochs);
}
