#pragma once
// "Edit Epochs": the epochs of an epoch-count window, from the parameter grid.
#include <QDialog>

class CEpochGrid;
class CPar;

class CEpochsDlg : public QDialog {
public:
  CEpochsDlg(CPar& epochs, double frequency, QWidget* parent = nullptr);
  void accept() override;
  CEpochGrid* Grid() const { return m_Grid; }
  static int Run(CPar& epochs, double frequency, QWidget* parent);

private:
  CPar& m_Epochs;
  CEpochGrid* m_Grid;
};
