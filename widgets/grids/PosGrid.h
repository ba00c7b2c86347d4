/*
 * Gives a dialog typed access to its position cells; the cast in Model() holds because the
 * constructor passes the base a CPosGridModel.
 */
#pragma once
#include "models/grids/PosGridModel.h"
#include "widgets/grids/DialogGrid.h"

// The grid of "Set Neuron Positions" (CPosGridModel).
class CPosGrid : public CDialogGrid {
  Q_OBJECT
public:
  explicit CPosGrid(QWidget* parent = nullptr);
  CPosGridModel* Model() const { return static_cast<CPosGridModel*>(Cells()); }

  void Initialize();
  void FillGridCoordinates(int nx, int ny);
  void StorePositions() { Model()->StorePositions(); }

  CQelDoc*& m_pDoc;
};
