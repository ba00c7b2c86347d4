/*
 * Shows a CIntervalsSheet in the common grid with its title row frozen and set to the sheet's
 * title height, and turns a paste into new interval variables through PasteIntervals.
 */
#include "views/data/IntView.h"

#include "widgets/sheets/SheetModel.h"
#include "models/sheets/IntervalsSheet.h"
#include "models/sheets/SheetPaste.h"
#include "views/data/DataView.h"

CIntView::CIntView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CIntervalsSheet>(doc), DocViewKind::Intervals, parent) {
  setObjectName(QStringLiteral("IntervalsSheet"));
}

void CIntView::OnInitialUpdate() {
  CSheetView::OnInitialUpdate();
  // SetRowHeight ignores a row that the model does not hold, so it follows the base's filling of
  // the sheet.
  SetRowHeight(1, CIntervalsSheet::kTitleRowHeight);
  SetFrozenRows(1);
}

void CIntView::OnDocumentUpdate(int hint) {
  CSheetView::OnDocumentUpdate(hint);
  SetRowHeight(1, CIntervalsSheet::kTitleRowHeight);
}

bool CIntView::IsCommandEnabled(int id) const {
  switch (id) {
  case ID_SHEET_CUT: return false;
  case ID_SHEET_PASTE: return IsInitialized();
  default: return CSheetView::IsCommandEnabled(id);
  }
}

void CIntView::OnCommand(int id) {
  if (id == ID_SHEET_PASTE)
    OnEditPaste();
  else
    CSheetView::OnCommand(id);
}

bool CIntView::OnSheetKey(QKeyEvent* e) { return RouteEditKey(*this, e); }

void CIntView::OnEditPaste() { PasteIntervals(*m_pDoc, ClipboardText()); }
