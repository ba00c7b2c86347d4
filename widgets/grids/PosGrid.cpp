/*
 * Hands the model the sheets' label colour ahead of Initialize, and follows each change of the
 * cells made here with Refresh.
 */
#include "widgets/grids/PosGrid.h"

#include "widgets/sheets/SheetModel.h"

CPosGrid::CPosGrid(QWidget* parent)
    : CDialogGrid(std::make_unique<CPosGridModel>(), parent), m_pDoc(Model()->m_pDoc) {
  setObjectName(QStringLiteral("PosGrid"));
}

void CPosGrid::Initialize() {
  Model()->m_LabelColor = SheetLabelColor();
  Model()->Initialize();
  Refresh();
}

void CPosGrid::FillGridCoordinates(int nx, int ny) {
  Model()->FillGridCoordinates(nx, ny);
  Refresh();
}
