/*
 * Forwards the filling of the weights to CPopGridModel and calls Refresh after each fill, so that
 * the view follows the cells. The reference members can bind to the model's fields because the
 * base, which owns the cells, is constructed first.
 */
#include "widgets/grids/PopGrid.h"

#include "widgets/sheets/SheetModel.h"

CPopGrid::CPopGrid(QWidget* parent)
    : CDialogGrid(std::make_unique<CPopGridModel>(), parent), m_pDoc(Model()->m_pDoc),
      m_pWeights(Model()->m_pWeights) {
  setObjectName(QStringLiteral("PopGrid"));
}

void CPopGrid::Initialize() {
  Model()->m_LabelColor = SheetLabelColor();
  Model()->Initialize();
  Refresh();
}

void CPopGrid::FillAverageOfAllNeurons() {
  Model()->FillAverageOfAllNeurons();
  Refresh();
}

void CPopGrid::FillSumOfAllNeurons() {
  Model()->FillSumOfAllNeurons();
  Refresh();
}

void CPopGrid::FillAverageOfSelected() {
  Model()->FillAverageOfSelected();
  Refresh();
}

void CPopGrid::FillSumOfSelected() {
  Model()->FillSumOfSelected();
  Refresh();
}
