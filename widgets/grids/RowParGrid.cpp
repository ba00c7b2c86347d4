/*
 * Fills the cells from a CPar list or from a count and four numbers; the model changes first, then
 * Refresh brings the view up to date.
 */
#include "widgets/grids/RowParGrid.h"

#include "widgets/sheets/SheetModel.h"

CRowParGrid::CRowParGrid(QWidget* parent) : CDialogGrid(std::make_unique<CRowParGridModel>(), parent) {
  setObjectName(QStringLiteral("RowParGrid"));
}

void CRowParGrid::Initialize(const CPar* list) {
  Model()->m_LabelColor = SheetLabelColor();
  Model()->Initialize(list);
  Refresh();
}

void CRowParGrid::ApplyFormulas(int count, double a, double b, double c, double d) {
  Model()->ApplyFormulas(count, a, b, c, d);
  Refresh();
}
