/*
 * Shows the values of a marker variable with their check marks and shares the model's fields with
 * the owner by reference. Initialize and CollectValues pass the label colour first and end in
 * Refresh, while check marks only need the cells repainted.
 */
#include "widgets/grids/SplitGrid.h"

#include "widgets/sheets/SheetModel.h"

#include <QMouseEvent>

#include <set>

CSplitGrid::CSplitGrid(QWidget* parent)
    : CDialogGrid(std::make_unique<CSplitGridModel>(), parent), m_pDoc(Model()->m_pDoc),
      m_nMarker(Model()->m_nMarker), m_nField(Model()->m_nField), m_Values(Model()->m_Values),
      m_Counts(Model()->m_Counts), m_Checked(Model()->m_Checked), m_strMarkerPart(Model()->m_strMarkerPart),
      m_strFieldPart(Model()->m_strFieldPart) {
  setObjectName(QStringLiteral("SplitGrid"));
}

void CSplitGrid::Initialize() {
  Model()->m_LabelColor = SheetLabelColor();
  Model()->Initialize();
  Refresh();
}

void CSplitGrid::CollectValues() {
  Model()->m_LabelColor = SheetLabelColor();
  Model()->CollectValues();
  Refresh();
}

void CSplitGrid::CheckAll(int flag) {
  Model()->CheckAll(flag);
  SheetModel()->RefreshAll();
}

void CSplitGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // Rows of the selected ranges in order, a whole column meaning every row.
    std::vector<int> rows;
    // Two selected ranges can cover the same row, which would otherwise reach ToggleRows twice.
    // Model rows 0 to 2 and 1 to 3 give 1, 2, 3, 4.
    std::set<int> seen;
    for (const QItemSelectionRange& range : selectionModel()->selection())
      for (int r = range.top(); r <= range.bottom(); ++r)
        if (seen.insert(r + 1).second)
          rows.push_back(r + 1);
    Model()->ToggleRows(rows);
    SheetModel()->RefreshAll();
  }
  CDialogGrid::mouseReleaseEvent(e);
}
