/*
 * Builds the interval grid over a CIntGridModel; its public reference members alias the model's
 * fields, so an owner's writes reach the model directly.
 */
#include "widgets/grids/IntGrid.h"

CIntGrid::CIntGrid(QWidget* parent)
    : CDialogGrid(std::make_unique<CIntGridModel>(), parent), m_bEpochMode(Model()->m_bEpochMode),
      m_dTimestampFrequency(Model()->m_dTimestampFrequency), m_pIntervals(Model()->m_pIntervals),
      m_pEpochs(Model()->m_pEpochs) {
  setObjectName(QStringLiteral("IntGrid"));
}

void CIntGrid::Initialize(int epochMode) {
  Model()->Initialize(epochMode);
  Refresh();
}
