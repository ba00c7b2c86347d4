#pragma once
#include <QItemSelectionModel>

#include "models/sheets/SheetSelection.h"

#include <vector>

class CSheetModel;

// The selection model of a sheet's tables. What the user chooses is kept
// in grid rows over every row (CSheetSelection); the tables are shown the
// part that their row window holds. Every choice made through the tables
// (clicks, drags, keys, headers, Select All) comes here as model rows and is
// taken into grid rows, so a range keeps its rows outside the window when
// the window moves.
class CSheetSelectionModel : public QItemSelectionModel {
  Q_OBJECT
public:
  explicit CSheetSelectionModel(CSheetModel* model, QObject* parent = nullptr);

  using QItemSelectionModel::select;
  void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
  // Nothing stays chosen (also on a reset of the model, which clears).
  void clear() override;

  const CSheetSelection& Grid() const { return m_Grid; }
  CSheetSelection& Grid() { return m_Grid; }
  // Grid ranges chosen by the flags, then shown in the window.
  void SelectGrid(const std::vector<SheetRange>& ranges, QItemSelectionModel::SelectionFlags command);
  // Nothing chosen, also where the window shows nothing of the choice.
  void ClearGrid();
  // Shows the grid's choice in the window: after every change, after the
  // window moved or the sheet changed size.
  void Project();
  bool IsProjecting() const { return m_Projecting; }

private:
  SheetRange ToGrid(const QItemSelectionRange& range, QItemSelectionModel::SelectionFlags command) const;
  static unsigned ToFlags(QItemSelectionModel::SelectionFlags command);

  CSheetModel* m_Sheet;
  CSheetSelection m_Grid;
  bool m_Projecting = false;
};
