/*
 * Puts the cells and rules of CVariablesSheet on the grid of CSheetView and carries user actions
 * between them. The constructor gives the sheet callbacks to the shell and gives the model its
 * validator; OnInitialUpdate then fills the sheet, resets the model and sets the column widths.
 * Clicks, commands and document hints change the sheet first and refresh the model afterwards,
 * with Sync after a refill and RefreshAll after a change of cell contents. The column widths live
 * in the shell's options, read at the initial update and written back on a resize and at
 * destruction.
 */
#include "views/data/FileSumView.h"

#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "document/QelDoc.h"
#include "models/sheets/VariableFilter.h"
#include "models/sheets/VariablesSheet.h"
#include "views/data/MultiLineTooltipsPlugin.h"
#include "widgets/sheets/SheetModel.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>

CFileSumView::CFileSumView(CQelDoc* doc, QWidget* parent)
    : CSheetView(doc, std::make_unique<CVariablesSheet>(doc), DocViewKind::FileSummary, parent) {
  setObjectName(QStringLiteral("VariablesSheet"));
  CVariablesSheet* sheet = VarSheet();
  sheet->m_pSender = this;
  // The sheet reaches the shell through these callbacks, which look at m_Shell when called. With
  // no shell the scope is 1 and status texts are dropped.
  sheet->m_SelectionScope = [this](bool analysisViewsOpen) {
    return m_Shell ? m_Shell->SelectionScope(analysisViewsOpen) : 1;
  };
  sheet->m_ShowStatus = [this](const std::string& text) {
    if (m_Shell)
      m_Shell->ShowStatusText(text);
  };
  m_Model->m_Validate = [this](int row, int col, const std::string& text, std::string& message) {
    return VarSheet()->ValidateCell(row, col, text, message);
  };
  // Widths go back to the options as the user changes them.
  connect(m_Table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { StoreColumnWidths(); });
}

// The widths are read here because the base destructor detaches the sheet from the model, and
// m_Table and m_Model belong to the base.
CFileSumView::~CFileSumView() { StoreColumnWidths(); }

// The cast holds because the constructor gives the base a CVariablesSheet.
CVariablesSheet* CFileSumView::VarSheet() const { return static_cast<CVariablesSheet*>(Sheet()); }

bool CFileSumView::MatchNamePattern(const std::string& pattern, const std::string& name) {
  // The leading :: picks the free function. Without it the method would call itself without end.
  return ::MatchNamePattern(pattern, name);
}

bool CFileSumView::MatchCondition(const std::string& condition, double value) {
  return ::MatchCondition(condition, value);
}

void CFileSumView::UpdateTitle() {
  const QString title = QStringLiteral("%1: Data").arg(QString::fromStdString(m_pDoc->GetTitle()));
  setWindowTitle(title);
  // The view may sit several widgets below its frame, so the search climbs the parents and stops
  // at the nearest one.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      frame->setWindowTitle(title);
      break;
    }
}

void CFileSumView::StoreColumnWidths() {
  if (!m_Shell || !IsInitialized())
    return;
  const std::vector<int> widths = ColumnWidths();
  // Entry 0 is the width of the row header and entry n that of grid column n. Columns after the
  // seventh are not stored.
  for (size_t i = 0; i < widths.size() && i < 8; ++i)
    m_Shell->Options().m_ColumnWidth[i] = widths[i];
}

void CFileSumView::OnInitialUpdate() {
  IAppShell* shell = m_Shell;
  // The test keeps a second initial update from making another plugin. The frozen rows are a view
  // of their own and get their own mouse events, so they are attached too.
  if (!m_pTipPlugin) {
    m_pTipPlugin = new CMultiLineTooltipsPlugin(m_Table, 1500);
    m_pTipPlugin->Attach(m_Frozen);
  }
  UpdateTitle();
  if (shell) {
    m_pDoc->m_nDataPanel = shell->Options().m_ShowAnalysesPanel ? 1 : shell->GetActivePanel();
    // An online document or one without a path leaves the last folder as it was. The path
    // "C:/data/a.dat" gives "C:/data/", since absolutePath drops the file name and the closing
    // slash.
    if (!m_pDoc->m_PlexonOnline && !m_pDoc->GetPathName().empty())
      shell->Options().m_LastDataDir =
          QFileInfo(QString::fromStdString(m_pDoc->GetPathName())).absolutePath().toStdString() + "/";
  }
  m_Sheet->m_LabelColor = LabelColor();
  VarSheet()->Initialize();
  m_Model->Reset();
  // All eight widths are copied before any is applied. Resizing a column triggers
  // StoreColumnWidths, which writes the whole set back, so reading the options during the resizing
  // could pick up old grid widths.
  std::vector<int> widths(8);
  for (int i = 0; i < 8; ++i)
    widths[static_cast<size_t>(i)] = shell ? shell->Options().m_ColumnWidth[i] : CAppOptions().m_ColumnWidth[i];
  SetColumnWidths(widths);
  update();
}

void CFileSumView::OnActivateView(bool activate) {
  if (m_pTipPlugin)
    m_pTipPlugin->HideTip();
  CVariablesSheet* sheet = VarSheet();
  // 0 means that no row was saved: TopRow counts from 1, so a saved row is not 0.
  if (sheet->m_nSavedTopRow != 0)
    ScrollToTopRow(sheet->m_nSavedTopRow);
  if (activate) {
    ActivateInApplication();
    // A page of a QTabWidget lies in the tab widget's inner stack, so the tab widget is the
    // grandparent.
    if (auto* tabs = qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
      tabs->update();
    if (IsInitialized())
      if (m_Shell)
        m_Shell->PostRedrawTabs();
    update();
  }
}

void CFileSumView::OnDocumentUpdate(int hint) {
  m_Sheet->m_LabelColor = LabelColor();
  switch (VarSheet()->Update(hint, EditorScriptRunning())) {
  case VarSheetUpdate::Refill:
    m_Model->Sync();
    break;
  case VarSheetUpdate::RewriteChecks:
  case VarSheetUpdate::RewriteNames:
    m_Model->RefreshAll();
    break;
  case VarSheetUpdate::Retitle:
    UpdateTitle();
    if (m_Shell)
      m_Shell->PostRedrawTabs();
    break;
  default:
    break;
  }
}

void CFileSumView::FillVariableTable() {
  m_Sheet->m_LabelColor = LabelColor();
  VarSheet()->FillVariableTable();
  m_Model->Sync();
}

bool CFileSumView::IsCommandEnabled(int id) const {
  switch (id) {
  case ID_SHEET_CUT:
    // SelectedRows falls back to the current cell's row, so it can be non-empty with nothing
    // selected. HasSelection rules that case out.
    return IsInitialized() && !SelectedRows().empty() && HasSelection();
  case ID_SHEET_PASTE:
    return AlwaysDisabled();
  case ID_SELECT_SELECTED_VARS:
  case ID_DESELECT_SELECTED_VARS:
  case ID_SELECT_ALL_VARS:
  case ID_DESELECT_ALL_VARS:
  case ID_DELETE_SELECTED_VARS:
    return IsInitialized();
  default:
    return CSheetView::IsCommandEnabled(id);
  }
}

void CFileSumView::OnCommand(int id) {
  CVariablesSheet* sheet = VarSheet();
  switch (id) {
  case ID_SHEET_CUT:
  case ID_DELETE_SELECTED_VARS:
    DeleteSelectedVariables();
    return;
  case ID_SHEET_PASTE:
    return;
  case ID_SELECT_SELECTED_VARS:
  case ID_DESELECT_SELECTED_VARS:
    // With no selection this works on the current cell's row, which SelectedRows returns instead.
    sheet->SetRowsSelected(SelectedRows(), id == ID_SELECT_SELECTED_VARS ? 1 : 0);
    m_Model->RefreshAll();
    return;
  case ID_SELECT_ALL_VARS:
  case ID_DESELECT_ALL_VARS:
    sheet->SetAllSelected(id == ID_SELECT_ALL_VARS ? 1 : 0);
    m_Model->RefreshAll();
    return;
  default:
    CSheetView::OnCommand(id);
  }
}

bool CFileSumView::HandleCellClick(int row, int col) {
  CVariablesSheet* sheet = VarSheet();
  switch (sheet->HandleCellClick(row, col)) {
  case VarSheetClick::AnalysisStarted:
    // Starting an analysis can take the user to another view. The top row is kept so that
    // OnActivateView can scroll back to it.
    sheet->m_nSavedTopRow = TopRow();
    return true;
  case VarSheetClick::Handled:
    m_Model->RefreshAll();
    return true;
  default:
    return false;
  }
}

void CFileSumView::ApplySelectionChange(int row, int col) {
  VarSheet()->ApplySelectionChange(row, col);
  m_Model->RefreshAll();
}

// The sheet's own click rules come first. What they leave unhandled matters just for a check box
// in column 1 of a variable's row. Space in OnSheetKey takes the same path.
void CFileSumView::OnCellClicked(int row, int col) {
  if (!IsInitialized())
    return;
  if (HandleCellClick(row, col))
    return;
  CVariablesSheet* sheet = VarSheet();
  if (col == 1 && sheet->GetCellKind(row, col) == SheetCellKind::CheckBox && sheet->IsVariableRow(row)) {
    // The grid toggles the box, then the flag follows the box.
    sheet->SetCellText(row, col, sheet->GetCellText(row, col) == "0" ? "1" : "0");
    ApplySelectionChange(row, col);
  }
}

void CFileSumView::DeleteSelectedVariables() {
  if (!IsInitialized())
    return;
  // The current cell's row goes when nothing is selected, because SelectedRows returns it then.
  VarSheet()->DeleteRows(SelectedRows());
}

// The grid asks here before Qt handles a key, and true ends the handling.
bool CFileSumView::OnSheetKey(QKeyEvent* e) {
  if (m_pTipPlugin)
    m_pTipPlugin->HideTip();
  if (!IsInitialized())
    return false;
  if (e->matches(QKeySequence::Cut) || (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier)) {
    DeleteSelectedVariables();
    return true;
  }
  // Space is used up even without a current cell. Passed on, it would count as a typed character
  // and could open the cell's editor.
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
    int row = 0, col = 0;
    if (CurrentCell(row, col))
      OnCellClicked(row, col);
    return true;
  }
  return CSheetView::OnSheetKey(e);
}

QMenu* CFileSumView::CreateContextMenu() {
  auto* menu = new QMenu(this);
  menu->setTitle(QStringLiteral("_POPUP_FS"));
  const std::pair<int, const char*> items[] = {
      {ID_SELECT_SELECTED_VARS, "Select Variables Corresponding to Selected Cells"},
      {ID_DESELECT_SELECTED_VARS, "Deselect Variables Corresponding to Selected Cells"},
      {ID_SELECT_ALL_VARS, "Select All Variables"},
      {ID_DESELECT_ALL_VARS, "Deselect All Variables"},
  };
  for (const auto& [id, text] : items) {
    QAction* a = menu->addAction(QString::fromLatin1(text));
    a->setData(id);
    // The id is copied into the lambda under its own name, as C++17 cannot capture a structured
    // binding directly.
    connect(a, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
  }
  return menu;
}

QPoint CFileSumView::KeyboardMenuPos() const { return mapToGlobal(QPoint(5, 5)); }

void CFileSumView::OnContextMenu(const QPoint& globalPos, bool fromKeyboard) {
  if (m_pTipPlugin)
    m_pTipPlugin->HideTip();
  // The position is recorded before the test of m_RunContextMenu, so it is known even when no menu
  // is run.
  m_LastMenuPos = fromKeyboard ? KeyboardMenuPos() : globalPos;
  if (!m_RunContextMenu)
    return;
  QMenu* menu = CreateContextMenu();
  // exec returns once the menu has closed. The menu is a child of the view, so without the delete
  // each opening would leave one more menu until the view goes.
  menu->exec(m_LastMenuPos);
  delete menu;
}
