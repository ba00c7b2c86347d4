#pragma once
#include "models/grids/PopGridModel.h"
#include "widgets/grids/DialogGrid.h"

// The weights grid of "Add Population Vector" (CPopGridModel holds the
// cells and the fill rules).
class CPopGrid : public CDialogGrid {
  Q_OBJECT
public:
  explicit CPopGrid(QWidget* parent = nullptr);
  CPopGridModel* Model() const { return static_cast<CPopGridModel*>(Cells()); }

  void Initialize();
  void FillAverageOfAllNeurons();
  void FillSumOfAllNeurons();
  void FillAverageOfSelected();
  void FillSumOfSelected();
  // The owner takes the vector.
  CPar* ReadWeights() { return Model()->ReadWeights(); }

  CQelDoc*& m_pDoc;
  CPar*& m_pWeights;
};
