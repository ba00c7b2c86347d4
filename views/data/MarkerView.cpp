/*
 * Shows a CMarkersSheet in the common grid, with the first row frozen and its title height set
 * again after each document update.
 */
#include "views/data/MarkerView.h"

#include "models/sheets/MarkersSheet.h"
#include "views/data/DataView.h"

CMarkerView::CMarkerView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CMarkersSheet>(doc), DocViewKind::Other, parent) {
  setObjectName(QStringLiteral("MarkersSheet"));
}

void CMarkerView::OnInitialUpdate() {
  CSheetView::OnInitialUpdate();
  SetRowHeight(1, CMarkersSheet::kTitleRowHeight);
  SetFrozenRows(1);
}

void CMarkerView::OnDocumentUpdate(int hint) {
  CSheetView::OnDocumentUpdate(hint);
  SetRowHeight(1, CMarkersSheet::kTitleRowHeight);
}

bool CMarkerView::IsCommandEnabled(int id) const {
  // The base asks just for a selection. Here the first range must also pass WidenSheetRange.
  if (id == ID_SHEET_COPY)
    return SelectionRuleEnabled();
  return CSheetView::IsCommandEnabled(id);
}

bool CMarkerView::OnSheetKey(QKeyEvent* e) { return RouteEditKey(*this, e); }
