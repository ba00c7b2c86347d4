#pragma once
// The grid of an epoch list: the interval grid in epoch mode. Used by the
// epoch-count page and "Edit Epochs".
#include "widgets/grids/IntGrid.h"

#include <string>

class CPar;

class CEpochGrid : public CIntGrid {
public:
  explicit CEpochGrid(QWidget* parent = nullptr);
  void Load(const CPar& epochs, double frequency);
  // Replaces the list's entries by one "epoch" per row up to the first empty
  // or bad row; returns the message about a bad cell ("" when none).
  std::string Write(CPar& epochs) const;
};
