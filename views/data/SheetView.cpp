/*
 * Shows a CDataSheet as a grid with frozen rows and columns, and copies and prints it. Overlays
 * for the frozen rows, the frozen columns and their corner lie on the main table, and
 * SyncFrozenGeometry keeps them in line with it. A long sheet may have just a window of its rows
 * in the model, so grid rows (from 1) differ from model rows (from 0). Selection, anchor and
 * current cell are kept in grid rows and projected into the window when it moves. ScrollRowsTo
 * moves window and scroll bars together, while m_Scrolling keeps the bars from answering each
 * other.
 */
#include "views/data/SheetView.h"

#include "document/QelDoc.h"
#include "document/DocApp.h"
#include "models/sheets/DataSheet.h"
#include "models/sheets/SheetClipboard.h"
#include "platform/AppServices.h"
#include "platform/Options.h"
#include "widgets/AppShell.h"
#include "widgets/DocumentViews.h"
#include "widgets/sheets/SheetDelegate.h"
#include "widgets/sheets/SheetModel.h"
#include "widgets/sheets/SheetSelectionModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QHBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

// ---- The grid

CSheetTable::CSheetTable(CSheetView* owner, QWidget* parent) : QTableView(parent), m_Owner(owner) {}

// Qt knows nothing of the overlays and takes a cell beneath one for visible. The old bar positions
// are noted, Qt scrolls, and then each direction is put back or corrected.
void CSheetTable::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) {
    QTableView::scrollTo(index, hint);
    return;
  }
  const int v = verticalScrollBar()->value();
  const int h = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  if (m_StillVertically || index.row() < m_FrozenRows) {
    verticalScrollBar()->setValue(v);
  } else if (m_FrozenRows > 0) {
    // A row that went under the frozen rows comes out below them.
    int frozenHeight = 0;
    for (int r = 0; r < m_FrozenRows; ++r)
      frozenHeight += rowHeight(r);
    // Rows scroll one per step, so the bar's value is the top model row. With 2 frozen rows and
    // model row 10 the bar goes to 8: rows 8 and 9 lie under the overlay and row 10 shows just
    // below it.
    if (rowViewportPosition(index.row()) < frozenHeight)
      verticalScrollBar()->setValue(std::max(0, index.row() - m_FrozenRows));
  }
  if (m_StillHorizontally || index.column() < m_FrozenColumns) {
    horizontalScrollBar()->setValue(h);
  } else if (m_FrozenColumns > 0) {
    // Likewise a column that went under the frozen columns (sideways the
    // grid scrolls by pixels).
    int frozenWidth = 0;
    for (int c = 0; c < m_FrozenColumns; ++c)
      frozenWidth += columnWidth(c);
    const int x = columnViewportPosition(index.column());
    // With frozen columns 120 pixels wide and a column starting at 90, the bar goes back by 30 and
    // the column starts at 120.
    if (x < frozenWidth)
      horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (frozenWidth - x));
  }
}

QModelIndex CSheetTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (this == m_Owner->Table() && m_Owner->Model()->IsWindowed()) {
    if ((modifiers & Qt::ControlModifier) && (action == MoveHome || action == MoveEnd)) {
      // The first or the last row of the grid, in the first or the last
      // column: the window goes there first, so the cell is a model row.
      const bool home = action == MoveHome;
      // The largest int stands for the end, as ScrollRowsTo cuts it to the last scroll position.
      m_Owner->ScrollRowsTo(home ? 0 : std::numeric_limits<int>::max());
      const int rows = model()->rowCount();
      const int cols = model()->columnCount();
      if (rows <= 0 || cols <= 0)
        return {};
      return model()->index(home ? 0 : rows - 1, home ? 0 : cols - 1);
    }
    // Qt moves from the table's current index, which is missing while the current row is outside
    // the window. The window is brought to that row first.
    m_Owner->BringCurrentIntoWindow();
  }
  return QTableView::moveCursor(action, modifiers);
}

// Turns a viewport point into a grid row and column, both from 1. When it returns false, row and
// col are unchanged.
bool CSheetTable::GridCellAt(const QPoint& p, int& row, int& col) const {
  const int rows = model() ? model()->rowCount() : 0;
  const int cols = model() ? model()->columnCount() : 0;
  if (rows <= 0 || cols <= 0)
    return false;
  int r = rowAt(p.y());
  int c = columnAt(p.x());
  if (m_SelectsInGrid) {
    // On the corner a point off the cells counts as the nearest edge.
    if (r < 0)
      r = p.y() < 0 ? 0 : rows - 1;
    if (c < 0)
      c = p.x() < 0 ? 0 : cols - 1;
  }
  if (r < 0 || c < 0)
    return false;
  // The corner's rows are frozen: grid row = its row + 1.
  row = m_SelectsInGrid ? r + 1 : m_Owner->Model()->GridRow(r);
  col = c + 1;
  return true;
}

// Takes the place of Qt's selection in model rows. The choice goes to CSheetSelectionModel in grid
// rows, so it can reach beyond the row window.
void CSheetTable::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  // The rectangle runs from where the choice began to its moving end (the
  // pointer, or the current cell the keys moved to).
  int endRow = 0, endCol = 0;
  // A moving end that is off the cells leaves the choice as it was.
  if (!GridCellAt(rect.bottomRight(), endRow, endCol))
    return;
  CSheetSelectionModel* selection = m_Owner->SelectionModel();
  CSheetSelection& grid = selection->Grid();
  int startRow = 0, startCol = 0;
  if ((command & QItemSelectionModel::Current) && grid.HasAnchor()) {
    // Extending: the anchor is kept in grid rows, also when the window
    // has moved past it since.
    startRow = grid.AnchorRow();
    startCol = grid.AnchorCol();
  } else {
    if (!GridCellAt(rect.topLeft(), startRow, startCol))
      return;
    grid.SetAnchor(startRow, startCol);
  }
  SheetRange range;
  // The end may lie above or left of the start. From row 7, column 4 to row 3, column 6 the range
  // is rows 3 to 7 and columns 4 to 6.
  range.m_Top = std::min(startRow, endRow);
  range.m_Bottom = std::max(startRow, endRow);
  range.m_Left = std::min(startCol, endCol);
  range.m_Right = std::max(startCol, endCol);
  selection->SelectGrid({range}, command);
}

// The corner's model has just the frozen cells, so selecting all there is passed to the grid.
void CSheetTable::selectAll() {
  if (m_SelectsInGrid)
    m_Owner->Table()->selectAll();
  else
    QTableView::selectAll();
}

void CSheetTable::keyPressEvent(QKeyEvent* e) {
  // The sheet's own keys come first, then Ctrl+Shift+Home and End, and Qt gets the rest. The order
  // matters because Qt would otherwise open an editor or move the cell for a key that the sheet
  // uses.
  if (m_Owner->OnSheetKey(e))
    return;
  if (this == m_Owner->Table() && m_Owner->ExtendToEdge(e))
    return;
  // Between these two calls the row window stays where it is. Moving it while Qt works would make
  // the model rows Qt holds mean other grid rows.
  m_Owner->BeginGridKey();
  QTableView::keyPressEvent(e);
  m_Owner->EndGridKey();
}

void CSheetTable::mousePressEvent(QMouseEvent* e) {
  // The overlays take no focus: the keys go on to the grid.
  if (this != m_Owner->Table())
    m_Owner->Table()->setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton) {
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.data(kSheetKindRole).toInt() == static_cast<int>(SheetCellKind::Button)) {
      // The delegate draws the button as pressed until mouseReleaseEvent clears it.
      if (auto* d = qobject_cast<CSheetDelegate*>(itemDelegate())) {
        d->SetPressed(index);
        viewport()->update(visualRect(index));
      }
    }
  }
  QTableView::mousePressEvent(e);
}

void CSheetTable::mouseReleaseEvent(QMouseEvent* e) {
  if (auto* d = qobject_cast<CSheetDelegate*>(itemDelegate())) {
    // Cleared wherever the pointer is released, so a button does not stay drawn as pressed after
    // the pointer was dragged away. The whole viewport is repainted because the old index is not
    // known here.
    d->SetPressed(QModelIndex());
    viewport()->update();
  }
  QTableView::mouseReleaseEvent(e);
}

void CSheetTable::contextMenuEvent(QContextMenuEvent* e) {
  m_Owner->OnContextMenu(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard);
  e->accept();
}

// ---- The sheet

CSheetView::CSheetView(CQelDoc* doc, std::unique_ptr<CDataSheet> sheet, DocViewKind kind, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_Sheet(std::move(sheet)), m_Kind(kind) {
  m_Model = new CSheetModel(m_Sheet.get(), this);
  m_Table = new CSheetTable(this, this);
  m_Delegate = new CSheetDelegate(m_Table);
  // The table's own bar spans just the rows in the model. For a windowed sheet this second bar
  // takes its place and spans the grid rows; UpdateRowScrollBar shows it.
  m_RowBar = new QScrollBar(Qt::Vertical, this);
  m_RowBar->setObjectName(QStringLiteral("SheetRowScrollBar"));
  m_RowBar->hide();

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_Table);
  layout->addWidget(m_RowBar);

  m_Table->setModel(m_Model);
  // The grid's choice in grid rows, shared by the overlays.
  QItemSelectionModel* plain = m_Table->selectionModel();
  m_Selection = new CSheetSelectionModel(m_Model, m_Table);
  m_Table->setSelectionModel(m_Selection);
  // setSelectionModel does not delete the model it replaces, and the old one may go just after the
  // new one is set.
  delete plain;
  m_Table->setFont(CSheetModel::SheetFont());
  m_Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_Table->setSelectionBehavior(QAbstractItemView::SelectItems);
  m_Table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  // Scrolling by rows makes the bar's value a row number. TopRow, ScrollRowsTo and the arithmetic
  // of the row window depend on that.
  m_Table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  m_Table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_Table->horizontalHeader()->setMinimumSectionSize(4);
  m_Table->horizontalHeader()->setHighlightSections(false);
  m_Table->verticalHeader()->setHighlightSections(false);
  m_Table->verticalHeader()->setDefaultSectionSize(QFontMetrics(CSheetModel::SheetFont()).height() + 6);
  m_Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_Table->horizontalHeader()->setFixedHeight(QFontMetrics(CSheetModel::SheetFont()).height() + 6);
  m_Table->setWordWrap(false);
  m_Table->setGridStyle(Qt::SolidLine);
  connect(m_Table, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { OnCellClicked(m_Model->GridRow(index.row()), index.column() + 1); });
  m_Table->setItemDelegate(m_Delegate);

  // Stacked in this order over the grid: the corner covers the others.
  m_Frozen = NewOverlay(true, false);
  m_FrozenColumn = NewOverlay(false, true);
  m_Corner = NewOverlay(true, true);
  // The corner has a model of its own, so its choices are turned into grid cells and made on the
  // main selection.
  m_Corner->m_SelectsInGrid = true;
  m_CornerModel = new CSheetCornerModel(m_Model, this);
  connect(m_Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { MirrorCornerSelection(); });
  connect(m_Table->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { MirrorCornerSelection(); });
  // The corner's header selects whole rows and columns of the grid.
  connect(m_Corner->horizontalHeader(), &QHeaderView::sectionPressed, this,
          [this](int section) { m_Table->selectColumn(section); });
  connect(m_Corner->verticalHeader(), &QHeaderView::sectionPressed, this,
          [this](int section) { m_Table->selectRow(section); });
  // Each table over the model keeps a header section per row (8 bytes a
  // row, 80 MB for the ten million rows of a page), so the frozen columns'
  // tables take the model only when columns are frozen.
  ShareModel(m_Frozen, true);
  m_FrozenDelegate = qobject_cast<CSheetDelegate*>(m_Frozen->itemDelegate());
  // Frozen columns are not edited in place: the grid's editor would open
  // beneath them.
  for (CSheetTable* t : {m_FrozenColumn, m_Corner})
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);

  // The frozen rows follow the grid sideways, the frozen columns up and down.
  connect(m_Table->horizontalScrollBar(), &QScrollBar::valueChanged, m_Frozen->horizontalScrollBar(),
          &QScrollBar::setValue);
  // The pair of connections does not run on without end, as a scroll bar reports a value just when
  // it changes.
  connect(m_Frozen->horizontalScrollBar(), &QScrollBar::valueChanged, m_Table->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(m_Table->verticalScrollBar(), &QScrollBar::valueChanged, m_FrozenColumn->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(m_FrozenColumn->verticalScrollBar(), &QScrollBar::valueChanged, m_Table->verticalScrollBar(),
          &QScrollBar::setValue);
  // A width set on the grid goes to the overlays that show the column; one
  // dragged on an overlay's header goes to the grid.
  connect(m_Table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // The frozen rows show all the columns, the other two overlays just the frozen ones. The
    // comparison of widths ends the exchange between grid and overlay.
    for (CSheetTable* t : Overlays())
      if ((t == m_Frozen || section < FrozenColumns()) && t->columnWidth(section) != size)
        t->setColumnWidth(section, size);
    SyncFrozenGeometry();
  });
  for (CSheetTable* t : Overlays())
    connect(t->horizontalHeader(), &QHeaderView::sectionResized, this, [this, t](int section, int, int size) {
      // A hidden overlay is not listened to, so sizes it takes while being set up do not reach the
      // grid.
      if (!t->isHidden() && m_Table->columnWidth(section) != size)
        m_Table->setColumnWidth(section, size);
    });
  connect(m_Table->verticalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    for (CSheetTable* t : Overlays())
      if (t->rowHeight(section) != size)
        t->setRowHeight(section, size);
    SyncFrozenGeometry();
  });
  // After a reset or new columns the overlays hide and size afresh.
  connect(m_Model, &QAbstractItemModel::modelReset, this, [this] {
    HideUnfrozenColumns();
    SyncFrozenGeometry();
    UpdateRowScrollBar();
  });
  connect(m_Model, &QAbstractItemModel::columnsInserted, this, [this] {
    HideUnfrozenColumns();
    SyncFrozenGeometry();
  });
  connect(m_Model, &QAbstractItemModel::columnsRemoved, this, [this] { SyncFrozenGeometry(); });
  connect(m_Model, &QAbstractItemModel::rowsInserted, this, [this] { SyncFrozenGeometry(); });
  connect(m_Model, &QAbstractItemModel::rowsRemoved, this, [this] { SyncFrozenGeometry(); });
  // A refill may change the row count without adding model rows (windowed).
  connect(m_Model, &QAbstractItemModel::headerDataChanged, this, [this] {
    // During a scroll the bar is set by ScrollRowsTo itself, after the window has moved.
    if (!m_Scrolling)
      UpdateRowScrollBar();
    // The choice keeps to the sheet's size and shows in the window.
    m_Selection->Grid().Clip(m_Model->GridRows(), m_Model->GridColumns());
    m_Selection->Project();
  });
  connect(m_Table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { OnTableScrolled(v); });
  // UpdateRowScrollBar and ScrollRowsTo set this bar under m_Scrolling. Just a change from
  // elsewhere, such as the user's drag, scrolls the rows.
  connect(m_RowBar, &QScrollBar::valueChanged, this, [this](int v) {
    if (!m_Scrolling)
      ScrollRowsTo(v);
  });
  m_Table->installEventFilter(this);
  // The viewport changes size with the header column and the scroll bars.
  m_Table->viewport()->installEventFilter(this);
  // The header column widens with the row numbers' digits after the
  // viewport has moved: the frozen rows take its new width then.
  m_Table->verticalHeader()->installEventFilter(this);

  if (m_pDoc)
    m_pDoc->AddView(this);
}

// Makes a hidden table as a child of the grid, outside the layout, with the grid's settings copied
// so that the cells line up. The grid must be set up before this is called. The overlay has no
// model until ShareModel gives it one.
CSheetTable* CSheetView::NewOverlay(bool stillVertically, bool stillHorizontally) {
  auto* overlay = new CSheetTable(this, m_Table);
  overlay->m_StillVertically = stillVertically;
  overlay->m_StillHorizontally = stillHorizontally;
  overlay->setItemDelegate(new CSheetDelegate(overlay));
  overlay->setFont(m_Table->font());
  overlay->setSelectionMode(m_Table->selectionMode());
  overlay->setSelectionBehavior(m_Table->selectionBehavior());
  overlay->setEditTriggers(m_Table->editTriggers());
  overlay->setFocusPolicy(Qt::NoFocus);
  // The bars are out of sight but still hold the scroll position, which the connections to the
  // grid's bars set.
  overlay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  overlay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  overlay->setVerticalScrollMode(m_Table->verticalScrollMode());
  overlay->setHorizontalScrollMode(m_Table->horizontalScrollMode());
  overlay->setFrameShape(QFrame::NoFrame);
  overlay->setWordWrap(false);
  overlay->setGridStyle(m_Table->gridStyle());
  overlay->horizontalHeader()->setMinimumSectionSize(m_Table->horizontalHeader()->minimumSectionSize());
  overlay->horizontalHeader()->setHighlightSections(false);
  overlay->verticalHeader()->setHighlightSections(false);
  overlay->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  overlay->verticalHeader()->setDefaultSectionSize(m_Table->verticalHeader()->defaultSectionSize());
  overlay->horizontalHeader()->setFixedHeight(m_Table->horizontalHeader()->height());
  connect(overlay, &QAbstractItemView::clicked, this, [this, overlay](const QModelIndex& index) {
    // The corner's rows are frozen: grid row = model row + 1 there too.
    const int row = overlay == m_Corner ? index.row() + 1 : m_Model->GridRow(index.row());
    OnCellClicked(row, index.column() + 1);
  });
  // What the overlay freezes stays put, whatever asks it to scroll.
  if (stillVertically)
    connect(overlay->verticalScrollBar(), &QScrollBar::valueChanged, overlay, [overlay](int v) {
      // Setting 0 sends the signal once more, and the test ends it there.
      if (v != 0)
        overlay->verticalScrollBar()->setValue(0);
    });
  if (stillHorizontally)
    connect(overlay->horizontalScrollBar(), &QScrollBar::valueChanged, overlay, [overlay](int v) {
      if (v != 0)
        overlay->horizontalScrollBar()->setValue(0);
    });
  overlay->hide();
  return overlay;
}

CSheetView::~CSheetView() {
  // The tables outlive the sheet (children go with the widget's base).
  m_Model->DetachSheet();
  // Nothing of the control panel may keep pointing at the sheet.
  if (m_Shell)
    m_Shell->OnViewClosed(this);
  // The pointer is cleared before the release, so a call that comes back to this view meanwhile
  // finds no document.
  CQelDoc* doc = m_pDoc;
  m_pDoc = nullptr;
  if (doc)
    ReleaseDocumentView(doc, this);
}

COLORREF CSheetView::LabelColor() { return SheetLabelColor(); }

bool CSheetView::EditorScriptRunning() const {
  return m_Shell && m_Shell->IsEditorScriptRunning();
}

// The sheet is filled before the model is reset, so the tables read the new cells. The overlays
// are fitted last, because their size depends on the model's rows and columns.
void CSheetView::OnInitialUpdate() {
  m_Sheet->m_LabelColor = LabelColor();
  m_Sheet->Initialize();
  m_Model->Reset();
  SyncFrozenGeometry();
}

void CSheetView::ActivateInApplication() {
  if (!m_Shell || !m_pDoc)
    return;
  m_Shell->SetVarSelBarTarget(m_pDoc, this);
  // The panel index is kept in the document, where SetPanelIndex writes it, so it outlasts this
  // view.
  m_Shell->ShowParameters(nullptr, this, nullptr, m_pDoc->m_nDataPanel);
}

void CSheetView::SetPanelIndex(int pane) {
  if (m_pDoc)
    m_pDoc->m_nDataPanel = pane;
}

void CSheetView::OnActivateView(bool activate) {
  if (activate)
    ActivateInApplication();
}

void CSheetView::OnDocumentUpdate(int hint) {
  m_Sheet->m_LabelColor = LabelColor();
  // A false result means that there is nothing to show anew, and the tables are left alone.
  if (m_Sheet->OnUpdate(hint, EditorScriptRunning())) {
    m_Model->Sync();
    SyncFrozenGeometry();
  }
}

// Ids not listed are disabled. Derived views answer for their own commands first and pass on the
// others.
bool CSheetView::IsCommandEnabled(int id) const {
  switch (id) {
  case ID_SHEET_PRINT:
  case ID_SHEET_PRINT_DIRECT:
  case ID_SHEET_PRINT_PREVIEW:
    return IsInitialized();
  case ID_SHEET_COPY:
    return HasSelection();
  default:
    return false;
  }
}

void CSheetView::OnCommand(int id) {
  switch (id) {
  case ID_SHEET_PRINT: PrintSheet(true); break;
  case ID_SHEET_PRINT_DIRECT: PrintSheet(false); break;
  case ID_SHEET_PRINT_PREVIEW: PrintPreview(); break;
  case ID_SHEET_COPY: CopySelection(); break;
  default: break;
  }
}

bool CSheetView::HasSelection() const { return !m_Selection->Grid().Empty(); }

void CSheetView::ClearSelection() { m_Selection->ClearGrid(); }

SheetRange CSheetView::FirstSelectedRange() const {
  const std::vector<SheetRange> ranges = SelectedRanges();
  // With no selection the result is a default SheetRange, so callers that need to tell the two
  // apart ask HasSelection first.
  return ranges.empty() ? SheetRange{} : ranges.front();
}

std::vector<SheetRange> CSheetView::SelectedRanges() const {
  return m_Selection->Grid().Ranges(m_Model->GridRows(), m_Model->GridColumns());
}

void CSheetView::SetRowHeight(int row, int height) {
  // The row is a grid row. One outside the row window has no height in the table, and the call
  // does nothing.
  const int modelRow = m_Model->ModelRow(row);
  if (modelRow < 0)
    return;
  m_Table->setRowHeight(modelRow, height);
  for (CSheetTable* t : Overlays())
    t->setRowHeight(modelRow, height);
  SyncFrozenGeometry();
}

std::string CSheetView::ClipboardText() {
  return QApplication::clipboard()->text().toStdString();
}

void CSheetView::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

bool CSheetView::SelectionRuleEnabled() const {
  if (!HasSelection())
    return false;
  // Judged by the first range alone. The range is a copy, so widening it leaves the selection as
  // it is.
  SheetRange range = FirstSelectedRange();
  return WidenSheetRange(range, m_Sheet->m_nRows, m_Sheet->m_nCols);
}

// Returns grid rows in rising order without repeats: ranges 3 to 5 and 4 to 6 give 3, 4, 5, 6.
// With no usable range the current cell's row is returned alone, and with no current cell the list
// is empty.
std::vector<int> CSheetView::SelectedRows() const {
  // By ranges: a whole column of a long sheet is one range, not a cell each.
  std::set<int> rows;
  for (SheetRange range : SelectedRanges())
    if (WidenSheetRange(range, m_Model->GridRows(), m_Model->GridColumns()))
      for (int r = range.m_Top; r <= range.m_Bottom; ++r)
        rows.insert(r);
  int row = 0, col = 0;
  if (rows.empty() && CurrentCell(row, col))
    rows.insert(row);
  return {rows.begin(), rows.end()};
}

// Without a current cell both values become 0, which is no grid row or column, as those start at
// 1. A current cell may lie outside the row window.
bool CSheetView::CurrentCell(int& row, int& col) const {
  const CSheetSelection& grid = m_Selection->Grid();
  row = grid.HasCurrent() ? grid.CurrentRow() : 0;
  col = grid.HasCurrent() ? grid.CurrentCol() : 0;
  return grid.HasCurrent();
}

// Finds the smallest rectangle around the ranges. Rows 2 to 3 in column 1 and row 6 in columns 3
// to 4 give rows 2 to 6, columns 1 to 4. If it returns false, bounds is unchanged.
bool CSheetView::SelectionBounds(SheetRange& bounds) const {
  bool any = false;
  for (SheetRange r : SelectedRanges()) {
    if (!WidenSheetRange(r, m_Model->GridRows(), m_Model->GridColumns()))
      continue;
    if (!any) {
      bounds = r;
    } else {
      bounds.m_Top = std::min(bounds.m_Top, r.m_Top);
      bounds.m_Left = std::min(bounds.m_Left, r.m_Left);
      bounds.m_Bottom = std::max(bounds.m_Bottom, r.m_Bottom);
      bounds.m_Right = std::max(bounds.m_Right, r.m_Right);
    }
    any = true;
  }
  return any;
}

bool CSheetView::CopyFits(SheetRange range, int rows, int cols) const {
  // A range that cannot be widened gives nothing to refuse, so it counts as fitting.
  if (!WidenSheetRange(range, rows, cols))
    return true;
  const CDataSheet* sheet = m_Model->Sheet();
  // Both ends belong to the range, so rows 2 to 6 count as 5. The sums are done in 64 bits, and -1
  // stands for the text cell count when the model has no sheet.
  const std::string refusal = ClipboardSizeRefusal(static_cast<std::int64_t>(range.m_Bottom) - range.m_Top + 1,
                                                   static_cast<std::int64_t>(range.m_Right) - range.m_Left + 1,
                                                   sheet ? TextCellCount(*sheet, range) : -1);
  if (refusal.empty())
    return true;
  DocShowMessage(refusal);
  return false;
}

QString CSheetView::SelectionText() const {
  SheetRange bounds;
  if (!SelectionBounds(bounds))
    return {};
  // Every grid row of the rectangle, in the row window or not; cells
  // between separate ranges that are not chosen copy as empty.
  std::vector<SheetRange> chosen = SelectedRanges();
  // Widened once here, so that isChosen can compare plain bounds for each cell.
  for (SheetRange& r : chosen)
    WidenSheetRange(r, m_Model->GridRows(), m_Model->GridColumns());
  auto isChosen = [&](int row, int col) {
    for (const SheetRange& r : chosen)
      if (row >= r.m_Top && row <= r.m_Bottom && col >= r.m_Left && col <= r.m_Right)
        return true;
    return false;
  };
  // One range fills its own bounding rectangle, so the search through the ranges can be left out
  // for each cell.
  const bool single = chosen.size() == 1;
  const std::string text =
      FormatClipboardText(bounds.m_Bottom - bounds.m_Top + 1, bounds.m_Right - bounds.m_Left + 1, [&](int r, int c) {
        const int row = bounds.m_Top + r;
        const int col = bounds.m_Left + c;
        if (!single && !isChosen(row, col))
          return std::string();
        return m_Model->GridData(row, col, Qt::DisplayRole).toString().toStdString();
      });
  return QString::fromStdString(text);
}

void CSheetView::CopySelection() {
  SheetRange bounds;
  // The size is checked before the text is built, so a refused copy costs no time and leaves the
  // clipboard as it was.
  if (!SelectionBounds(bounds) || !CopyFits(bounds, m_Model->GridRows(), m_Model->GridColumns()))
    return;
  CWaitCursor wait;
  QApplication::clipboard()->setText(SelectionText());
}

void CSheetView::SetFrozenRows(int rows) {
  rows = std::max(0, rows);
  // Each table needs the count for its own scrollTo. The model and the corner's model get it
  // before the geometry is worked out, since that reads their rows.
  for (CSheetTable* t : {m_Table, m_Frozen, m_FrozenColumn, m_Corner})
    t->m_FrozenRows = rows;
  m_Model->SetFrozenRows(rows);
  m_CornerModel->SetFrozen(rows, FrozenColumns());
  SyncFrozenGeometry();
  UpdateRowScrollBar();
}

// Gives an overlay its model or takes it away. The frozen rows and the frozen columns use the
// grid's model and its selection model, so a choice shows on them at once. The corner has a
// separate model, and its selection is copied by MirrorCornerSelection.
void CSheetView::ShareModel(CSheetTable* overlay, bool share) {
  QAbstractItemModel* model = overlay == m_Corner ? static_cast<QAbstractItemModel*>(m_CornerModel) : m_Model;
  // Returns if the overlay is already in the wanted state. Going on would replace its selection
  // model and connect the corner's signal again.
  if ((overlay->model() == model) == share)
    return;
  // Without the model the overlay drops its cell widgets too.
  overlay->setModel(share ? model : nullptr);
  if (!share)
    return;
  if (overlay != m_Corner) {
    overlay->setSelectionModel(m_Table->selectionModel());
    return;
  }
  // A cell made current in the corner is the grid's current cell.
  connect(overlay->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // m_Mirroring is set while the corner copies the grid's current cell, and the test keeps that
    // copy from going back to the grid.
    if (!m_Mirroring && current.isValid())
      m_Table->selectionModel()->setCurrentIndex(m_CornerModel->ToSource(current), QItemSelectionModel::NoUpdate);
  });
  MirrorCornerSelection();
}

void CSheetView::MirrorCornerSelection() {
  if (m_Corner->model() != m_CornerModel || m_Mirroring)
    return;
  m_Mirroring = true;
  const int rows = m_CornerModel->rowCount();
  const int cols = m_CornerModel->columnCount();
  QItemSelection mirrored;
  for (const QItemSelectionRange& range : m_Table->selectionModel()->selection()) {
    // The range is cut to the corner. With 2 frozen rows and 1 frozen column, model rows 0 to 9
    // and columns 0 to 3 become rows 0 to 1 and column 0. A range that starts at row 2 ends above
    // its start and is skipped.
    const int bottom = std::min(range.bottom(), rows - 1);
    const int right = std::min(range.right(), cols - 1);
    if (range.top() <= bottom && range.left() <= right)
      mirrored.select(m_CornerModel->index(range.top(), range.left()), m_CornerModel->index(bottom, right));
  }
  m_Corner->selectionModel()->select(mirrored, QItemSelectionModel::ClearAndSelect);
  m_Corner->selectionModel()->setCurrentIndex(m_CornerModel->FromSource(m_Table->currentIndex()),
                                              QItemSelectionModel::NoUpdate);
  m_Mirroring = false;
}

// Row and column count from 1. The corner's model starts at the first grid row, so subtracting 1
// is enough there; for the other tables the row goes through the window.
QModelIndex CSheetView::IndexOn(const CSheetTable* table, int row, int col) const {
  if (table == m_Corner)
    return m_CornerModel->index(row - 1, col - 1);
  return m_Model->index(m_Model->ModelRow(row), col - 1);
}

void CSheetView::SetFrozenColumns(int columns) {
  columns = std::max(0, columns);
  // Compared before the loop overwrites the old count.
  const bool changed = columns != m_Table->m_FrozenColumns;
  for (CSheetTable* t : {m_Table, m_Frozen, m_FrozenColumn, m_Corner})
    t->m_FrozenColumns = columns;
  m_CornerModel->SetFrozen(FrozenRows(), columns);
  for (CSheetTable* t : {m_FrozenColumn, m_Corner})
    ShareModel(t, columns > 0);
  // Comes after ShareModel, as the overlay has no columns to hide until it has the model.
  if (changed)
    HideUnfrozenColumns();
  SyncFrozenGeometry();
}

void CSheetView::HideUnfrozenColumns() {
  const int frozen = m_Table->m_FrozenColumns;
  if (frozen <= 0)
    return;
  // The corner's own model has the frozen columns only.
  m_FrozenColumn->setUpdatesEnabled(false);
  // This overlay has the whole model, so the columns after the frozen ones are hidden. With 2
  // frozen columns, columns 0 and 1 stay. Painting is off meanwhile to save a repaint for each
  // column.
  for (int c = 0; c < m_Model->columnCount(); ++c)
    m_FrozenColumn->setColumnHidden(c, c >= frozen);
  m_FrozenColumn->setUpdatesEnabled(true);
}

// Finds the table that lies on top at a grid cell. A cell in both a frozen row and a frozen column
// belongs to the corner, so that case is tested first.
CSheetTable* CSheetView::TableAt(int row, int col) const {
  const bool frozenRow = row >= 1 && row <= FrozenRows();
  const bool frozenCol = col >= 1 && col <= FrozenColumns();
  if (frozenRow && frozenCol)
    return m_Corner;
  if (frozenRow)
    return m_Frozen;
  if (frozenCol)
    return m_FrozenColumn;
  return m_Table;
}

void CSheetView::SetCellWidget(int row, int col, QWidget* widget) {
  CSheetTable* top = TableAt(row, col);
  for (CSheetTable* t : {m_Table, m_Frozen, m_FrozenColumn, m_Corner}) {
    const QModelIndex index = IndexOn(t, row, col);
    // setIndexWidget hands the widget to the table and removes the one that was there. The tables
    // beneath lose theirs, so a cell does not keep a second widget after the frozen area has
    // changed.
    if (t == top)
      t->setIndexWidget(index, widget);
    else if (t->indexWidget(index))
      t->setIndexWidget(index, nullptr);
  }
}

// Collects, in screen coordinates, the shown parts of buttons, check boxes and cells with widgets.
// Just the rows and columns now in each viewport are searched, so the cost does not grow with the
// sheet.
QRegion CSheetView::ControlRegion() const {
  QRegion region;
  for (const CSheetTable* t : {m_Table, m_Frozen, m_FrozenColumn, m_Corner}) {
    const QAbstractItemModel* model = t->model();
    if (!t->isVisible() || !model || model->rowCount() == 0 || model->columnCount() == 0)
      continue;
    const QRect shown = t->viewport()->rect();
    const int top = std::max(0, t->rowAt(shown.top()));
    // rowAt gives -1 when the cells end above the viewport's lower edge; the last model row is
    // taken then. The columns are treated alike.
    const int bottom = t->rowAt(shown.bottom()) < 0 ? model->rowCount() - 1 : t->rowAt(shown.bottom());
    const int left = std::max(0, t->columnAt(shown.left()));
    const int right = t->columnAt(shown.right()) < 0 ? model->columnCount() - 1 : t->columnAt(shown.right());
    const QPoint origin = t->viewport()->mapToGlobal(QPoint(0, 0));
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        const QModelIndex index = model->index(r, c);
        const auto kind = static_cast<SheetCellKind>(index.data(kSheetKindRole).toInt());
        if (kind == SheetCellKind::Button || kind == SheetCellKind::CheckBox || t->indexWidget(index))
          region += t->visualRect(index).intersected(shown).translated(origin);
      }
  }
  return region;
}

QWidget* CSheetView::CellWidget(int row, int col) const {
  const CSheetTable* top = TableAt(row, col);
  return top->indexWidget(IndexOn(top, row, col));
}

// The row header counts too: a header of 50 with frozen columns of 80 and 60 gives 190.
int CSheetView::FrozenWidth() const {
  int width = m_Table->verticalHeader()->width();
  for (int c = 0; c < FrozenColumns() && c < m_Model->columnCount(); ++c)
    width += m_Table->columnWidth(c);
  return width;
}

int CSheetView::FrozenHeight() const {
  int height = m_Table->horizontalHeader()->height();
  for (int r = 0; r < FrozenRows() && r < m_Model->rowCount(); ++r)
    height += m_Table->rowHeight(r);
  return height;
}

// Shows, sizes and places the overlays after a change of the grid. Sizes are set just where they
// differ, which ends the chain of resize signals that leads back here.
void CSheetView::SyncFrozenGeometry() {
  // The frozen counts may exceed what the model holds, for instance while the sheet is empty.
  const int rows = std::min(FrozenRows(), m_Model->rowCount());
  const int cols = std::min(FrozenColumns(), m_Model->columnCount());
  const bool initialized = IsInitialized();
  m_Frozen->setVisible(FrozenRows() > 0);
  m_FrozenColumn->setVisible(initialized && cols > 0);
  m_Corner->setVisible(initialized && cols > 0 && FrozenRows() > 0);
  if (FrozenRows() <= 0 && cols <= 0)
    return;
  const int headerWidth = m_Table->verticalHeader()->width();
  const int headerHeight = m_Table->horizontalHeader()->height();
  for (CSheetTable* t : Overlays()) {
    if (t->isHidden())
      continue;
    // The overlays draw the headers again over the grid's own, so header sizes that differ would
    // shift their cells.
    t->verticalHeader()->setFixedWidth(headerWidth);
    t->horizontalHeader()->setFixedHeight(headerHeight);
    t->setEditTriggers(t == m_Frozen ? m_Table->editTriggers() : QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows + 1 && r < m_Model->rowCount(); ++r)
      if (t->rowHeight(r) != m_Table->rowHeight(r))
        t->setRowHeight(r, m_Table->rowHeight(r));
  }
  if (!m_Frozen->isHidden())
    for (int c = 0; c < m_Model->columnCount(); ++c)
      if (m_Frozen->columnWidth(c) != m_Table->columnWidth(c))
        m_Frozen->setColumnWidth(c, m_Table->columnWidth(c));
  for (CSheetTable* t : {m_FrozenColumn, m_Corner})
    for (int c = 0; c < cols; ++c)
      if (t->columnWidth(c) != m_Table->columnWidth(c))
        t->setColumnWidth(c, m_Table->columnWidth(c));

  const int frame = m_Table->frameWidth();
  const int viewWidth = m_Table->viewport()->width();
  const int viewHeight = m_Table->viewport()->height();
  // Never wider or higher than the grid shows.
  const int width = std::min(FrozenWidth(), headerWidth + viewWidth);
  const int height = std::min(FrozenHeight(), headerHeight + viewHeight);
  if (!m_Frozen->isHidden()) {
    m_Frozen->setGeometry(frame, frame, viewWidth + headerWidth, height);
    m_Frozen->horizontalScrollBar()->setValue(m_Table->horizontalScrollBar()->value());
    m_Frozen->raise();
  }
  if (!m_FrozenColumn->isHidden()) {
    m_FrozenColumn->setGeometry(frame, frame, width, headerHeight + viewHeight);
    m_FrozenColumn->verticalScrollBar()->setValue(m_Table->verticalScrollBar()->value());
    m_FrozenColumn->raise();
  }
  if (!m_Corner->isHidden()) {
    m_Corner->setGeometry(frame, frame, width, height);
    // Raised last, so the corner lies over the other two overlays.
    m_Corner->raise();
  }
}

// The first row below the frozen ones: with 1 frozen row and the scroll at 0 it is row 2.
// ScrollToTopRow turns row 2 back into 0.
int CSheetView::TopRow() const { return RowScrollValue() + m_Table->m_FrozenRows + 1; }

void CSheetView::ScrollToTopRow(int row) { ScrollRowsTo(std::max(0, row - 1 - m_Table->m_FrozenRows)); }

// The position in the whole sheet: the table's bar at 30 in a window that starts 1000 rows down
// gives 1030.
int CSheetView::RowScrollValue() const { return m_Table->verticalScrollBar()->value() + m_Model->RowOffset(); }

int CSheetView::VisibleRows() const {
  // Counts rows of the default height, so higher title rows are not allowed for. Both limits of 1
  // matter: one avoids a division by zero, the other a page step of 0.
  const int rowHeight = std::max(1, m_Table->verticalHeader()->defaultSectionSize());
  return std::max(1, m_Table->viewport()->height() / rowHeight);
}

void CSheetView::SetRowWindow(int rows) {
  m_Model->SetRowWindow(rows);
  UpdateRowScrollBar();
}

void CSheetView::UpdateRowScrollBar() {
  const bool windowed = m_Model->IsWindowed();
  const Qt::ScrollBarPolicy policy = windowed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  // A new policy can resize the viewport, and the event filter then calls this method again. The
  // test ends that.
  if (m_Table->verticalScrollBarPolicy() != policy)
    m_Table->setVerticalScrollBarPolicy(policy);
  if (!windowed) {
    m_RowBar->hide();
    return;
  }
  const int value = RowScrollValue();
  const int visible = VisibleRows();
  // Setting the range can change the value too, so both are set under the flag; otherwise the bar
  // would start a scroll.
  m_Scrolling = true;
  // With 1000 rows and 40 visible the bar ends at 960, where the last row is in view.
  m_RowBar->setRange(0, std::max(0, m_Model->GridRows() - visible));
  m_RowBar->setPageStep(visible);
  m_RowBar->setSingleStep(1);
  m_RowBar->setValue(value);
  m_Scrolling = false;
  m_RowBar->show();
}

// Scrolls to a position in the whole sheet, counted from 0. Without a window the table's bar takes
// it directly. With one, the window moves first if needed, and the table is then scrolled to the
// position inside it.
void CSheetView::ScrollRowsTo(int value) {
  if (!m_Model->IsWindowed()) {
    m_Table->verticalScrollBar()->setValue(value);
    return;
  }
  const int visible = VisibleRows();
  value = std::clamp(value, 0, std::max(0, m_Model->GridRows() - visible));
  // The grid's own range inside the window, and a margin at either end
  // that moves the window before the grid reaches its edge.
  const int span = std::max(1, m_Model->RowWindow() - m_Model->FrozenRows() - visible);
  // A window of 1000 rows with 1 frozen and 39 visible has a span of 960 and a margin of 240. At
  // value 5000 and offset 4100 the local position is 900, past 720, so the window moves to 4520
  // and the local position becomes 480, its middle.
  const int margin = span / 4;
  const int offset = m_Model->RowOffset();
  const int local = value - offset;
  // At either end of the sheet the window cannot move further, so the margin does not count there.
  const bool nearTop = local < margin && offset > 0;
  const bool nearEnd = local > span - margin && offset < m_Model->MaxRowOffset();
  if (local < 0 || local > span || nearTop || nearEnd)
    MoveRowWindow(value - span / 2);
  m_Scrolling = true;
  // The offset is read again because MoveRowWindow may have changed it, cut it to its limits or,
  // with an editor open, left it.
  m_Table->verticalScrollBar()->setValue(value - m_Model->RowOffset());
  m_RowBar->setValue(value);
  m_Scrolling = false;
}

void CSheetView::OnTableScrolled(int value) {
  // Takes up scrolls that Qt makes by itself, such as by the wheel. Those made under m_Scrolling
  // are already accounted for.
  if (m_Scrolling || !m_Model->IsWindowed())
    return;
  // An open editor keeps its model row, and a key's cells stay as Qt took
  // them until the key is handled: the window waits.
  if (m_Table->IsEditing() || m_KeyDepth > 0) {
    m_Scrolling = true;
    m_RowBar->setValue(value + m_Model->RowOffset());
    m_Scrolling = false;
    return;
  }
  ScrollRowsTo(value + m_Model->RowOffset());
}

void CSheetView::EndGridKey() {
  // The depth is counted, so with nested keys just the outermost one lets the window move.
  if (--m_KeyDepth > 0 || !m_Model->IsWindowed())
    return;
  // Now the window may move, if the key took the grid near its edge.
  ScrollRowsTo(RowScrollValue());
}

// Selects from the anchor to the first or last cell of the sheet. It is done here because the
// anchor may lie outside the window once the window has gone to the edge. False leaves the key to
// Qt.
bool CSheetView::ExtendToEdge(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers();
  if ((e->key() != Qt::Key_Home && e->key() != Qt::Key_End) || !(mods & Qt::ControlModifier) ||
      !(mods & Qt::ShiftModifier) || m_Table->IsEditing())
    return false;
  e->accept();
  CSheetSelection& grid = m_Selection->Grid();
  int row = 0, col = 0;
  // Without an anchor the selection starts at the current cell. This is fixed now, before the
  // current cell moves.
  if (!grid.HasAnchor() && CurrentCell(row, col))
    grid.SetAnchor(row, col);
  const bool home = e->key() == Qt::Key_Home;
  // Making the target current may scroll the table. The window waits until EndGridKey, so the
  // target index keeps its grid row.
  BeginGridKey();
  // The last (first) row's cell in the last (first) column, as Ctrl+End
  // (Ctrl+Home) moves there.
  if (m_Model->IsWindowed())
    ScrollRowsTo(home ? 0 : std::numeric_limits<int>::max());
  const int rows = m_Model->rowCount();
  const int cols = m_Model->columnCount();
  if (rows > 0 && cols > 0) {
    const QModelIndex target = m_Model->index(home ? 0 : rows - 1, home ? 0 : cols - 1);
    // With neither an anchor nor a current cell the target is its own anchor, and one cell is
    // selected.
    if (!grid.HasAnchor())
      grid.SetAnchor(m_Model->GridRow(target.row()), target.column() + 1);
    m_Table->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    SheetRange range;
    const int targetRow = m_Model->GridRow(target.row());
    // From an anchor at row 500, column 3 of a sheet with 100000 rows and 8 columns,
    // Ctrl+Shift+End gives rows 500 to 100000 and columns 3 to 8.
    range.m_Top = std::min(grid.AnchorRow(), targetRow);
    range.m_Bottom = std::max(grid.AnchorRow(), targetRow);
    range.m_Left = std::min(grid.AnchorCol(), target.column() + 1);
    range.m_Right = std::max(grid.AnchorCol(), target.column() + 1);
    m_Selection->SelectGrid({range}, QItemSelectionModel::SelectCurrent);
  }
  EndGridKey();
  return true;
}

void CSheetView::BringCurrentIntoWindow() {
  int row = 0, col = 0;
  if (!CurrentCell(row, col) || m_Model->ModelRow(row) >= 0)
    return;
  // Puts the row near the middle of the view. For row 5000 with 1 frozen and 40 visible rows the
  // value is 4978, which makes row 4980 the top row, 20 above it.
  ScrollRowsTo(std::max(0, row - 1 - m_Model->FrozenRows() - VisibleRows() / 2));
}

void CSheetView::MoveRowWindow(int offset) {
  offset = std::clamp(offset, 0, m_Model->MaxRowOffset());
  // An open editor belongs to a model row. Moving the window would put another grid row under it.
  if (offset == m_Model->RowOffset() || m_Table->IsEditing())
    return;
  // The old value is put back at the end, so a caller that had set the flag keeps it.
  const bool scrolling = m_Scrolling;
  m_Scrolling = true;
  m_Model->SetRowOffset(offset);
  // The choice and the current cell are kept in grid rows: the window
  // shows what of them it holds.
  m_Selection->Project();
  ShowCurrentInWindow();
  m_Scrolling = scrolling;
}

void CSheetView::ShowCurrentInWindow() {
  int row = 0, col = 0;
  // The index stays invalid while the current row is outside the window. The table then has no
  // current cell, so no wrong row is marked.
  QModelIndex shown;
  if (CurrentCell(row, col) && m_Model->ModelRow(row) >= 0 && col >= 1 && col <= m_Model->columnCount())
    shown = m_Model->index(m_Model->ModelRow(row), col - 1);
  if (shown != m_Table->currentIndex())
    m_Table->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
}

// Entry 0 is the row header, and entry n is grid column n. SetColumnWidths and RenderPages use the
// same order.
std::vector<int> CSheetView::ColumnWidths() const {
  std::vector<int> widths{m_Table->verticalHeader()->width()};
  for (int c = 0; c < m_Model->columnCount(); ++c)
    widths.push_back(m_Table->columnWidth(c));
  return widths;
}

void CSheetView::SetColumnWidths(const std::vector<int>& widths) {
  if (widths.empty())
    return;
  m_Table->verticalHeader()->setFixedWidth(widths[0]);
  // Entries beyond the model's columns are ignored, and columns without an entry keep their width.
  for (size_t c = 1; c < widths.size() && static_cast<int>(c) <= m_Model->columnCount(); ++c)
    m_Table->setColumnWidth(static_cast<int>(c) - 1, widths[c]);
  SyncFrozenGeometry();
}

void CSheetView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  SyncFrozenGeometry();
}

// For keys that reach the view itself and not one of its tables.
void CSheetView::keyPressEvent(QKeyEvent* e) {
  if (!OnSheetKey(e))
    QWidget::keyPressEvent(e);
}

bool CSheetView::eventFilter(QObject* watched, QEvent* e) {
  // The event is watched but passed on, so the tables still handle their own resize.
  if ((watched == m_Table || watched == m_Table->viewport() || watched == m_Table->verticalHeader()) &&
      e->type() == QEvent::Resize) {
    SyncFrozenGeometry();
    UpdateRowScrollBar();
  }
  return QWidget::eventFilter(watched, e);
}

bool CSheetView::OnSheetKey(QKeyEvent* e) {
  if (e->matches(QKeySequence::Copy)) {
    CopySelection();
    return true;
  }
  return false;
}

void CSheetView::OnCellClicked(int, int) {}

void CSheetView::OnContextMenu(const QPoint&, bool) {}

// ---- Printing

int CSheetView::RenderPages(QPagedPaintDevice* device) {
  // Returns the number of pages made, which is 0 when there is no device, no filled sheet or the
  // painter cannot start.
  if (!device || !IsInitialized())
    return 0;
  QPainter p;
  if (!p.begin(device))
    return 0;
  // Screen sizes are taken as 96 dots per inch. At 1200 dots per inch the scale is 12.5, and a
  // column of 80 pixels becomes 1000 units.
  const double scale = device->logicalDpiX() / 96.0;
  const double vscale = device->logicalDpiY() / 96.0;
  const QRect page(0, 0, device->width(), device->height());
  const std::vector<int> widths = ColumnWidths();
  // Every grid row, in the row window or not (r counts from 0).
  const int rows = m_Model->GridRows();
  const int cols = m_Model->columnCount();
  const int frozen = std::min(m_Table->m_FrozenRows, rows);
  auto rowHeight = [&](int r) {
    const int modelRow = m_Model->ModelRow(r + 1);
    // A row outside the window has no height in the table, so it prints with the default one.
    const int height = modelRow >= 0 ? m_Table->rowHeight(modelRow) : m_Table->verticalHeader()->defaultSectionSize();
    return static_cast<int>(height * vscale);
  };
  auto colWidth = [&](int c) { return static_cast<int>(widths[static_cast<size_t>(c)] * scale); };

  // Bands of columns that fit a page's width, the header column and the
  // frozen columns on each.
  const int frozenCols = std::min(FrozenColumns(), cols);
  int frozenWidth = colWidth(0);
  for (int c = 1; c <= frozenCols; ++c)
    frozenWidth += colWidth(c);
  std::vector<std::pair<int, int>> colBands;
  for (int c = frozenCols + 1; c <= cols;) {
    int x = frozenWidth;
    int first = c;
    // The first column of a band is taken even if it is too wide, or the loop would not end. On a
    // page 1000 wide with a header of 100, columns of 400, 400 and 300 give the bands 1 to 2 and 3
    // to 3.
    while (c <= cols && (c == first || x + colWidth(c) <= page.width()))
      x += colWidth(c++);
    colBands.push_back({first, c - 1});
  }
  // With all columns frozen no band was made. This one ends before it starts, so the pages carry
  // just the frozen columns.
  if (colBands.empty() && frozenCols > 0)
    colBands.push_back({frozenCols + 1, frozenCols});
  const QFont font = CSheetModel::SheetFont();
  int pages = 0;
  // Draws one row at height y: the row header, the frozen columns and then the band. The row
  // counts from 0, and the model's grid calls count from 1, hence r + 1.
  auto drawRow = [&](int r, int y, const std::pair<int, int>& band) {
    int x = 0;
    const QRect header(x, y, colWidth(0), rowHeight(r));
    p.fillRect(header, QColor(240, 240, 240));
    p.setPen(Qt::gray);
    p.drawRect(header);
    p.setPen(Qt::black);
    p.setFont(font);
    p.drawText(header, Qt::AlignCenter, m_Model->GridRowHeader(r + 1));
    x += colWidth(0);
    auto drawCell = [&](int c) {
      auto data = [&](int role) { return m_Model->GridData(r + 1, c, role); };
      const QRect cell(x, y, colWidth(c), rowHeight(r));
      p.fillRect(cell, data(Qt::BackgroundRole).value<QColor>());
      p.setPen(Qt::gray);
      p.drawRect(cell);
      p.setPen(Qt::black);
      QFont cellFont = font;
      cellFont.setBold(data(kSheetBoldRole).toBool());
      p.setFont(cellFont);
      QString text = data(Qt::DisplayRole).toString();
      // A check box prints as an X when checked and as an empty cell otherwise, in place of its
      // cell text.
      if (data(kSheetKindRole).toInt() == static_cast<int>(SheetCellKind::CheckBox))
        text = data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("X") : QString();
      CSheetDelegate::DrawCellText(p, cell, data(Qt::TextAlignmentRole).toInt(), text);
      // x is shared with drawRow, so each cell starts where the one before it ended.
      x += colWidth(c);
    };
    for (int c = 1; c <= frozenCols; ++c)
      drawCell(c);
    for (int c = band.first; c <= band.second; ++c)
      drawCell(c);
  };
  // A band is printed down all its rows before the next one starts. Two bands over three page
  // lengths give 6 pages.
  for (const auto& band : colBands) {
    int r = frozen;
    // The body runs at least once, so a sheet with nothing below its frozen rows still prints a
    // page with its titles.
    do {
      // The painter starts on the first page, so a new page is asked for from the second one on.
      if (pages > 0 && !device->newPage())
        break;
      ++pages;
      int y = 0;
      // The frozen title rows head every page.
      for (int f = 0; f < frozen; ++f) {
        drawRow(f, y, band);
        y += rowHeight(f);
      }
      int first = r;
      // The first row goes on the page even if it is too high for it. Without this the loop would
      // ask for new pages and never get past that row.
      while (r < rows && (r == first || y + rowHeight(r) <= page.height())) {
        drawRow(r, y, band);
        y += rowHeight(r++);
      }
    } while (r < rows);
  }
  p.end();
  return pages;
}

void CSheetView::PrintSheet(bool withDialog) {
  QPrinter printer(QPrinter::HighResolution);
  // Direct printing uses the printer that QPrinter starts with. If the system has no printer, the
  // dialog is shown all the same.
  if (withDialog || QPrinterInfo::availablePrinters().isEmpty()) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
      return;
  }
  RenderPages(&printer);
}

void CSheetView::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  // The preview asks for the pages again when its settings change, so they are rendered for the
  // target it passes each time.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { RenderPages(target); });
  preview.exec();
}
