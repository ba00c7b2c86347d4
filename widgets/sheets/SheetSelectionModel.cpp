/*
 * Keeps a sheet's selection in grid rows and mirrors into Qt's selection the part that the row
 * window holds. A choice made in a table enters select() as model rows, is turned into grid ranges
 * and applied to m_Grid, and Project() then writes the visible part back through the base class.
 * m_Projecting is set during that write-back, so a selection or current-cell change arriving
 * meanwhile leaves the grid's choice alone.
 */
#include "widgets/sheets/SheetSelectionModel.h"

#include "widgets/sheets/SheetModel.h"

#include <algorithm>

CSheetSelectionModel::CSheetSelectionModel(CSheetModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), m_Sheet(model) {
  // The current cell in grid rows: it stays when the window moves past it.
  connect(this, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // An invalid index, sent when Qt drops its current cell, leaves the grid's current cell as it
    // was.
    if (!m_Projecting && current.isValid())
      m_Grid.SetCurrent(m_Sheet->GridRow(current.row()), current.column() + 1);
  });
}

unsigned CSheetSelectionModel::ToFlags(QItemSelectionModel::SelectionFlags command) {
  unsigned flags = kSheetSelectNone;
  if (command & Clear)
    flags |= kSheetSelectClear;
  if (command & Select)
    flags |= kSheetSelectSelect;
  if (command & Deselect)
    flags |= kSheetSelectDeselect;
  if (command & Toggle)
    flags |= kSheetSelectToggle;
  if (command & Current)
    flags |= kSheetSelectCurrent;
  return flags;
}

// Rows or columns that are chosen whole are left unset in the result; Project() reads a top or
// left of 0 as all of them.
SheetRange CSheetSelectionModel::ToGrid(const QItemSelectionRange& range,
                                        QItemSelectionModel::SelectionFlags command) const {
  SheetRange grid;
  // All of the window's rows are the whole column (its header, Select All).
  const bool wholeColumns = (command & Columns) || (range.top() == 0 && range.bottom() == m_Sheet->rowCount() - 1);
  const bool wholeRows = (command & Rows) || (range.left() == 0 && range.right() == m_Sheet->columnCount() - 1);
  if (!wholeColumns) {
    // Each end is converted by itself: with 2 frozen rows and offset 100, model rows 1 to 5 become
    // grid rows 2 to 106, including the rows hidden between.
    grid.m_Top = m_Sheet->GridRow(range.top());
    grid.m_Bottom = m_Sheet->GridRow(range.bottom());
  }
  if (!wholeRows) {
    grid.m_Left = range.left() + 1;
    grid.m_Right = range.right() + 1;
  }
  return grid;
}

void CSheetSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
  if (m_Projecting) {
    QItemSelectionModel::select(selection, command);
    return;
  }
  std::vector<SheetRange> ranges;
  for (const QItemSelectionRange& range : selection)
    if (range.isValid() && range.model() == model())
      ranges.push_back(ToGrid(range, command));
  // One cell chosen afresh (a cell made current by the program or the
  // keys) is where a later Shift extension starts.
  if (!(command & Current) && (command & (Select | Toggle)) && selection.size() == 1 &&
      selection.front().isValid() && selection.front().top() == selection.front().bottom() &&
      selection.front().left() == selection.front().right())
    m_Grid.SetAnchor(m_Sheet->GridRow(selection.front().top()), selection.front().left() + 1);
  SelectGrid(ranges, command);
}

void CSheetSelectionModel::SelectGrid(const std::vector<SheetRange>& ranges,
                                      QItemSelectionModel::SelectionFlags command) {
  m_Grid.Apply(ranges, ToFlags(command));
  Project();
}

void CSheetSelectionModel::clear() {
  m_Grid.Reset();
  QItemSelectionModel::clear();
}

void CSheetSelectionModel::ClearGrid() {
  // Reset() drops these too, so they are saved and put back; a later Shift extension still has its
  // starting cell.
  const int anchorRow = m_Grid.AnchorRow(), anchorCol = m_Grid.AnchorCol();
  const int currentRow = m_Grid.CurrentRow(), currentCol = m_Grid.CurrentCol();
  m_Grid.Reset();
  m_Grid.SetAnchor(anchorRow, anchorCol);
  m_Grid.SetCurrent(currentRow, currentCol);
  Project();
}

void CSheetSelectionModel::Project() {
  const int rows = m_Sheet->rowCount();
  const int cols = m_Sheet->columnCount();
  const int frozen = std::min(m_Sheet->FrozenRows(), rows);
  const int offset = m_Sheet->RowOffset();
  QItemSelection shown;
  for (const SheetRange& r : m_Grid.Ranges(m_Sheet->GridRows(), cols)) {
    const int left = r.m_Left == 0 ? 0 : r.m_Left - 1;
    const int right = r.m_Left == 0 ? cols - 1 : std::min(r.m_Right, cols) - 1;
    auto add = [&](int top, int bottom) {
      if (top <= bottom && left <= right)
        shown.select(m_Sheet->index(top, left), m_Sheet->index(bottom, right));
    };
    if (r.m_Top == 0) {
      add(0, rows - 1);
      continue;
    }
    // The frozen rows, then the rows the window shows.
    add(r.m_Top - 1, std::min(r.m_Bottom, frozen) - 1);
    // With 2 frozen rows and offset 100, grid rows 50 to 110 give model rows 2 to 9 here, while
    // the frozen part above comes out empty and add() skips it.
    add(std::max(r.m_Top - 1 - offset, frozen), std::min(r.m_Bottom - 1 - offset, rows - 1));
  }
  m_Projecting = true;
  // Replaces all that Qt showed before; an empty selection therefore clears the tables while
  // m_Grid keeps its ranges.
  QItemSelectionModel::select(shown, ClearAndSelect);
  m_Projecting = false;
}
