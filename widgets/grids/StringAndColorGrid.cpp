/*
 * Keeps a list of names and colours on screen: a change goes to the model first, then to the view.
 * Moves of the current cell go the other way, from the view to the model, which gets the row
 * alone.
 */
#include "widgets/grids/StringAndColorGrid.h"

#include "widgets/sheets/SheetModel.h"

CStringAndColorGrid::CStringAndColorGrid(QWidget* parent)
    : CDialogGrid(std::make_unique<CStringAndColorGridModel>(), parent), m_Names(Model()->m_Names),
      m_Colors(Model()->m_Colors), m_pHost(Model()->m_pHost) {
  setObjectName(QStringLiteral("StringAndColorGrid"));
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void CStringAndColorGrid::Initialize() {
  Model()->Initialize();
  Refresh();
}

void CStringAndColorGrid::SetColorByName(const std::string& name, std::uint32_t color) {
  Model()->SetColorByName(name, color);
  Refresh();
}

void CStringAndColorGrid::SetColorAt(int index, std::uint32_t color) {
  Model()->SetColorAt(index, color);
  // RefreshAll keeps the row and column counts the sheet model already has, enough for a change of
  // colour.
  SheetModel()->RefreshAll();
}

void CStringAndColorGrid::DeleteCurrentRow() {
  Model()->DeleteCurrentRow();
  Refresh();
}

void CStringAndColorGrid::OnCurrentCellMoved(int row, int) { Model()->CurrentCellMoved(row); }
