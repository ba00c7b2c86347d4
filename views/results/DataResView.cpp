/*
 * Shows a block's numerical results in read-only grids and carries their copy, save, Excel and
 * undo commands. The views keep no numbers: the block pointer lives in the sheet, which asks the
 * block for its cells, so a recalculation needs just new counts and a new display. The block comes
 * from the enclosing frame at the initial update, unless SetBlock gave one before. What needs the
 * graph goes through the block's valid view, which can be null at any time and is looked up anew
 * on each use.
 */
#include "views/results/DataResView.h"

#include "widgets/AppShell.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "models/sheets/SheetClipboard.h"
#include "io/office/ExcelExport.h"
#include "platform/AppServices.h"
#include "widgets/sheets/SheetModel.h"
#include "views/graph/QelView.h"
#include "views/results/DataResChildFrame.h"
#include "views/results/ResultTables.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMdiSubWindow>

namespace {

// Two-line titles show whole in the title row.
constexpr int kTitleRowHeight = 54;

// Climbs the whole parent chain, since other widgets may lie between the view and its frame. Null
// when the view stands outside such a frame, so callers must test the result.
CDataResChildFrame* ResultsFrame(const QWidget* view) {
  for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<CDataResChildFrame*>(w))
      return frame;
  return nullptr;
}

} // namespace

CResultSheetView::CResultSheetView(CQelDoc* doc, bool summary, QWidget* parent)
    : CSheetView(doc, std::make_unique<CResultSheet>(doc, summary),
                 summary ? DocViewKind::ResultsSummary : DocViewKind::NumericResults, parent) {
  // The frozen part is a table of its own with its own edit triggers, so editing has to be
  // switched off in both.
  for (CSheetTable* t : {Table(), FrozenTable()})
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The static cast holds because the constructor hands the base class a CResultSheet.
CResultSheet* CResultSheetView::ResultSheet() const { return static_cast<CResultSheet*>(Sheet()); }

CBlock* CResultSheetView::Block() const { return ResultSheet()->m_pBlock; }

void CResultSheetView::SetBlock(CBlock* block) { ResultSheet()->m_pBlock = block; }

// Null without a block, without a valid view, or when that view is of another class.
CQelView* CResultSheetView::GraphView() const {
  CBlock* block = Block();
  return block ? dynamic_cast<CQelView*>(block->GetValidView()) : nullptr;
}

IDocView* CResultSheetView::GetResultSource() { return GraphView(); }

void CResultSheetView::OnInitialUpdate() {
  // The block has to be in the sheet before the base class's update, because ComputeSize without
  // one falls back to a 30 by 6 grid. A frame without a block leaves an earlier SetBlock in force.
  if (CDataResChildFrame* frame = ResultsFrame(this); frame && frame->m_pBlock)
    SetBlock(frame->m_pBlock);
  CSheetView::OnInitialUpdate();
  SetRowHeight(1, kTitleRowHeight);
  SetFrozenRows(1);
}

// The order matters: the counts are computed before the model syncs to them, and the frozen part
// is aligned last, when the title row has its height again.
void CResultSheetView::Refresh() {
  ResultSheet()->m_LabelColor = LabelColor();
  ResultSheet()->ComputeSize();
  Model()->Sync();
  SetRowHeight(1, kTitleRowHeight);
  SyncFrozenGeometry();
}

// Unlike OnDocumentUpdate, this path needs a block and also runs during an editor script.
void CResultSheetView::RefreshFromBlock(int hint) {
  if (hint != HINT_ANALYSIS_RECALCULATED || !Block() || !IsInitialized())
    return;
  Refresh();
}

// Recalculations during an editor script are passed over here; the script's closing hint is
// accepted too, so that the sheet catches up once.
void CResultSheetView::OnDocumentUpdate(int hint) {
  if ((hint == HINT_ANALYSIS_RECALCULATED || hint == HINT_EDITOR_SCRIPT_DONE) && !EditorScriptRunning() &&
      IsInitialized())
    Refresh();
}

void CResultSheetView::OnActivateView(bool activate) {
  if (!activate || !Block())
    return;
  if (IAppShell* shell = Shell()) {
    shell->SetVarSelBarTarget(GetDocument(), GraphView());
    // The "again" form keeps values the user has typed in the parameter grid for this view but not
    // applied.
    shell->ShowParametersAgain(Block(), this, nullptr, 2);
  }
}

bool CResultSheetView::IsCommandEnabled(int id) const {
  switch (id) {
  case ID_SHEET_COPY: return SelectionRuleEnabled();
  // The cells are the block's computed results, so nothing can be cut from them or pasted into
  // them.
  case ID_SHEET_CUT:
  case ID_SHEET_PASTE: return false;
  case kSaveResultsCommand:
  case kSaveSummaryCommand:
  case kSendToExcelCommand: return true;
  // OnCommand passes undo and redo to the graph view, so they are offered only while that view
  // exists.
  case kUndoCommand: return Block() && Block()->CanUndo() && GraphView();
  case kRedoCommand: return Block() && Block()->CanRedo() && GraphView();
  default: return CSheetView::IsCommandEnabled(id);
  }
}

void CResultSheetView::OnCommand(int id) {
  switch (id) {
  case kSaveResultsCommand: SaveAsText(false); break;
  case kSaveSummaryCommand: SaveAsText(true); break;
  case kSendToExcelCommand:
    if (IAppShell* shell = Shell(); shell && Block() && GetDocument())
      shell->SendResultsToExcelWithDialog(Block(), GetDocument(),
                                          Block()->Analysis() == AnalysisType::JointPsth ? 1 : 0);
    break;
  case kUndoCommand:
  case kRedoCommand:
    if (CQelView* view = GraphView())
      view->OnCommand(id);
    break;
  default: CSheetView::OnCommand(id); break;
  }
}

void CResultSheetView::SaveAsText(bool summary) {
  CBlock* block = Block();
  if (!block)
    return;
  // An empty path means that the dialog was cancelled; the table is built only after a path is
  // known.
  const std::string path = m_AskPath ? m_AskPath() : AskNumTextPath(this, Shell());
  if (path.empty())
    return;
  // The title line is always written here.
  SaveNumTextInteractive(summary ? SummaryTextTable(*block) : ResultsTextTable(*block, true), path);
}

// ---- Results sheet

void CDataResView::OnInitialUpdate() {
  // The base class goes first, as it sets the block through which GraphView finds the graph.
  // Without a graph the window number stays 1.
  CResultSheetView::OnInitialUpdate();
  if (CQelView* view = GraphView())
    m_nWindowNumber = view->GraphNumber();
  UpdateTitle();
}

void CDataResView::UpdateTitle() {
  if (!GetDocument())
    return;
  // Document "Cells" with graph number 2 gives "Cells: Results2"; view and frame carry the same
  // title.
  const QString title =
      QStringLiteral("%1: Results%2").arg(QString::fromStdString(GetDocument()->GetTitle())).arg(m_nWindowNumber);
  setWindowTitle(title);
  if (CDataResChildFrame* frame = ResultsFrame(this))
    frame->setWindowTitle(title);
  if (IAppShell* shell = Shell())
    shell->PostRedrawTabs();
}

void CDataResView::OnDocumentUpdate(int hint) {
  // Saving can give the document another name, so the title is built again.
  if (hint == HINT_FILE_SAVED)
    UpdateTitle();
  CResultSheetView::OnDocumentUpdate(hint);
}

QString CDataResView::ResultsCopyText() const {
  SheetRange range = FirstSelectedRange();
  const CResultSheet* sheet = ResultSheet();
  if (!HasSelection() || !WidenSheetRange(range, sheet->m_nRows, sheet->m_nCols))
    return {};
  // The callback gets offsets from zero: with rows 2 to 4 and columns 1 to 3 selected it is asked
  // for 3 by 3 cells, and offset (0, 0) reads grid cell (2, 1).
  const std::string text = FormatClipboardText(range.m_Bottom - range.m_Top + 1, range.m_Right - range.m_Left + 1,
                                               [&](int r, int c) {
                                                 std::string cell;
                                                 sheet->BlockCell(range.m_Top + r, range.m_Left + c, cell);
                                                 // A line break inside a two-line title would split
                                                 // the row when the text is pasted.
                                                 ReplaceNewlinesWithUnderscores(cell);
                                                 return cell;
                                               });
  return QString::fromStdString(text);
}

void CDataResView::CopyResults() {
  if (!HasSelection())
    return;
  // Separate ranges go by the common copy of the sheets.
  if (SelectedRanges().size() > 1) {
    CopySelection();
    return;
  }
  SheetRange range = FirstSelectedRange();
  // The size is checked before any cell is read. ResultsCopyText takes the selection afresh, so it
  // does not depend on this range.
  if (!CopyFits(range, ResultSheet()->m_nRows, ResultSheet()->m_nCols))
    return;
  CWaitCursor wait;
  QApplication::clipboard()->setText(ResultsCopyText());
}

void CDataResView::OnCommand(int id) {
  if (id == ID_SHEET_COPY)
    CopyResults();
  else
    CResultSheetView::OnCommand(id);
}

bool CDataResView::OnSheetKey(QKeyEvent* e) {
  // The copy key must take the same path as the menu command, or it would yield the common sheet
  // copy instead.
  if (e->matches(QKeySequence::Copy)) {
    CopyResults();
    return true;
  }
  return CResultSheetView::OnSheetKey(e);
}

// ---- Summary

void CDataSumView::OnInitialUpdate() {
  CResultSheetView::OnInitialUpdate();
  // Grid column 1 is the block's summary column 0, the row names.
  SetFrozenColumns(1);
}
