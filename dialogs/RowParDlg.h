#pragma once
// "Row Parameter": one X range per row of graphs of a rate histogram, typed
// into a grid or made by two formulas. The parameter changes only on OK.
#include <QDialog>

#include "block/AnalysisDialogs.h"

class CPar;
class QLineEdit;
class QPushButton;
class CRowParGrid;

class CRowParDlg : public QDialog {
public:
  explicit CRowParDlg(CPar& range, QWidget* parent = nullptr);
  void accept() override;
  QLineEdit* RowsEdit() const { return m_Edits[0]; }
  // a, b, c, d of XMin = a + b * ROW and XMax = c + d * ROW.
  QLineEdit* FormulaEdit(int i) const { return m_Edits[1 + i]; }
  QPushButton* ApplyButton() const { return m_Apply; }
  CRowParGrid* Grid() const { return m_Grid; }
  static int Run(CPar& range, QWidget* parent);

private:
  // The edits into the table's fields; false after the standard message.
  bool ReadEdits();

  CPar& m_Range;
  CRowParTable m_Table;
  QLineEdit* m_Edits[5] = {};
  QPushButton* m_Apply = nullptr;
  CRowParGrid* m_Grid = nullptr;
};
