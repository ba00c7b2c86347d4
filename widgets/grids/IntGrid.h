#pragma once
#include "models/grids/IntGridModel.h"
#include "widgets/grids/DialogGrid.h"

// The interval grid of "Create New Interval Variable", "Edit Epochs" and the
// epoch-count page (CIntGridModel holds the cells and the rules). The owner
// sets the frequency and, for epochs, the epoch list before Initialize.
class CIntGrid : public CDialogGrid {
  Q_OBJECT
public:
  explicit CIntGrid(QWidget* parent = nullptr);
  CIntGridModel* Model() const { return static_cast<CIntGridModel*>(Cells()); }

  void Initialize(int epochMode);
  // The owner takes the variable.
  CPar* ReadIntervals() { return Model()->ReadIntervals(); }

  int& m_bEpochMode;
  double& m_dTimestampFrequency;
  CPar*& m_pIntervals;
  CPar*& m_pEpochs;
};
