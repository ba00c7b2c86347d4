/*
 * Shows a CPopVectorsSheet in the common grid under a frozen first row, has the sheet check each
 * typed text through the model's validator, and pastes vectors from the current column on the
 * clipboard text.
 */
#include "views/data/PopView.h"

#include "widgets/sheets/SheetModel.h"
#include "models/sheets/PopVectorsSheet.h"
#include "models/sheets/SheetPaste.h"
#include "views/data/DataView.h"

CPopView::CPopView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CPopVectorsSheet>(doc), DocViewKind::Other, parent) {
  setObjectName(QStringLiteral("PopVectorsSheet"));
  auto* sheet = static_cast<CPopVectorsSheet*>(Sheet());
  Model()->m_Validate = [sheet](int row, int col, const std::string& text, std::string& message) {
    return sheet->ValidateCell(row, col, text, message);
  };
}

void CPopView::OnInitialUpdate() {
  CSheetView::OnInitialUpdate();
  SetFrozenRows(1);
}

bool CPopView::IsCommandEnabled(int id) const {
  switch (id) {
  // Copy needs a first range that WidenSheetRange accepts, not just a selection.
  case ID_SHEET_COPY: return SelectionRuleEnabled();
  case ID_SHEET_CUT: return false;
  case ID_SHEET_PASTE: return IsInitialized();
  default: return CSheetView::IsCommandEnabled(id);
  }
}

void CPopView::OnCommand(int id) {
  if (id == ID_SHEET_PASTE)
    OnEditPaste();
  else
    CSheetView::OnCommand(id);
}

bool CPopView::OnSheetKey(QKeyEvent* e) { return RouteEditKey(*this, e); }

void CPopView::OnEditPaste() {
  int row = 0, col = 0;
  // Without a current cell CurrentCell sets col to 0, and PastePopVectors gets that 0.
  CurrentCell(row, col);
  PastePopVectors(*m_pDoc, col, ClipboardText());
}
