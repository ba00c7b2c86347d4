/*
 * Wraps a CRowParGridModel as a dialog grid and adds no state of its own, so what the cells hold
 * is reached through Model().
 */
#pragma once
#include "models/grids/RowParGridModel.h"
#include "widgets/grids/DialogGrid.h"

// The grid of "Row Parameter" (CRowParGridModel).
class CRowParGrid : public CDialogGrid {
  Q_OBJECT
public:
  explicit CRowParGrid(QWidget* parent = nullptr);
  CRowParGridModel* Model() const { return static_cast<CRowParGridModel*>(Cells()); }

  void Initialize(const CPar* list);
  void ApplyFormulas(int count, double a, double b, double c, double d);
};
