/*
 * Carries out Copy, Cut and Paste for the timestamps sheet. A key arrives in OnSheetKey,
 * RouteEditKey turns it into a command id, and OnCommand picks the handler, as it does for
 * commands from elsewhere. Cut depends on Copy and removes nothing unless the text was copied
 * first.
 */
#include "views/data/DataView.h"

#include "widgets/sheets/SheetModel.h"
#include "models/sheets/SheetPaste.h"
#include "models/sheets/TimestampsSheet.h"

#include <QKeyEvent>

bool RouteEditKey(CSheetView& sheet, QKeyEvent* e) {
  int id = 0;
  if (e->matches(QKeySequence::Copy))
    id = ID_SHEET_COPY;
  else if (e->matches(QKeySequence::Cut))
    id = ID_SHEET_CUT;
  else if (e->matches(QKeySequence::Paste))
    id = ID_SHEET_PASTE;
  if (id == 0)
    return false;
  if (sheet.IsCommandEnabled(id))
    sheet.OnCommand(id);
  // The key counts as taken even if the command is disabled and nothing ran.
  return true;
}

CDataView::CDataView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CTimestampsSheet>(doc), DocViewKind::Timestamps, parent) {
  setObjectName(QStringLiteral("TimestampsSheet"));
}

// The cast holds because the constructor gives the base class a CTimestampsSheet.
CTimestampsSheet* CDataView::TsSheet() const { return static_cast<CTimestampsSheet*>(Sheet()); }

void CDataView::OnInitialUpdate() {
  CSheetView::OnInitialUpdate();
  SetFrozenRows(1);
}

void CDataView::OnDocumentUpdate(int hint) { CSheetView::OnDocumentUpdate(hint); }

bool CDataView::IsCommandEnabled(int id) const {
  switch (id) {
  case ID_SHEET_COPY:
  case ID_SHEET_CUT: return SelectionRuleEnabled();
  // Unlike Copy and Cut, Paste needs no selection, only an initialized view.
  case ID_SHEET_PASTE: return IsInitialized();
  default: return CSheetView::IsCommandEnabled(id);
  }
}

void CDataView::OnCommand(int id) {
  switch (id) {
  case ID_SHEET_COPY: OnEditCopy(); break;
  case ID_SHEET_CUT: OnEditCut(); break;
  case ID_SHEET_PASTE: OnEditPaste(); break;
  default: CSheetView::OnCommand(id); break;
  }
}

bool CDataView::OnSheetKey(QKeyEvent* e) { return RouteEditKey(*this, e); }

bool CDataView::OnEditCopy() { return Copy(false); }

bool CDataView::Copy(bool forCut) {
  const std::vector<SheetRange> ranges = SelectedRanges();
  if (ranges.empty())
    return false;
  SheetRange bounds;
  if (!SelectionBounds(bounds))
    return false;
  // Names alone stand for their variables: copied with their times, as
  // the column header copies them, so that a paste makes the variables
  // and not empty ones. A cut keeps to what it removes.
  const bool namesAlone = !forCut && ranges.size() == 1 && bounds.m_Top == 1 && bounds.m_Bottom == 1;
  // Row 0 stands for the whole column: names chosen in row 1 of columns 2 to 4 become row 0 of the
  // same columns. This comes before the size check, so the check measures the full columns.
  if (namesAlone)
    bounds.m_Top = bounds.m_Bottom = 0;
  if (!CopyFits(bounds, TsSheet()->m_nRows, TsSheet()->m_nCols))
    return false;
  // Names alone requires a single range, so this branch never skips the row change below.
  if (ranges.size() > 1) {
    CopySelection();
    return true;
  }
  SheetRange range = ranges.front();
  if (namesAlone)
    range.m_Top = range.m_Bottom = 0;
  SetClipboardText(TsSheet()->CopyText(range));
  return true;
}

void CDataView::OnEditCut() {
  const std::vector<SheetRange> ranges = SelectedRanges();
  if (ranges.empty())
    return;
  // What is cut can be pasted back: a cut too big to copy is refused.
  if (!Copy(true))
    return;
  TsSheet()->Cut(ranges, this);
}

void CDataView::OnEditPaste() {
  int row = 0, col = 0;
  CurrentCell(row, col);
  const PasteOutcome out = PasteTimestamps(*m_pDoc, col, ClipboardText());
  // A negative m_FirstNew leaves the current cell where it is. With 5 columns, index 4 passes the
  // test and 5 does not.
  if (out.m_FirstNew >= 0 && out.m_FirstNew + 1 <= Model()->columnCount())
    Table()->setCurrentIndex(Model()->index(0, out.m_FirstNew));
}
