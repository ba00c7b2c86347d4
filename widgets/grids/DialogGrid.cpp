/*
 * Shows a CGridCells table in a Qt table view and adds check boxes, clipboard commands and a
 * corner title. The cells count rows and columns from 1, with column 0 as the row header, while Qt
 * counts from 0, so positions shift by one wherever the two meet. Typed edits go through the
 * model; cut, paste and check box clicks change the cells directly and then call RefreshAll so the
 * view follows. The current cell is held on both sides: currentChanged stores it in the cells and
 * Refresh selects it again.
 */
#include "widgets/grids/DialogGrid.h"

#include "models/grids/GridCells.h"
#include "widgets/sheets/SheetDelegate.h"
#include "widgets/sheets/SheetModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <climits>

CDialogGrid::CDialogGrid(std::unique_ptr<CGridCells> cells, QWidget* parent)
    : QTableView(parent), m_Cells(std::move(cells)) {
  m_Model = new CSheetModel(m_Cells.get(), this);
  m_Delegate = new CSheetDelegate(this);
  // The lambda keeps this raw pointer, so the model must not outlive m_Cells.
  CGridCells* model = m_Cells.get();
  m_Model->m_Validate = [model](int row, int col, const std::string& text, std::string& message) {
    return model->ValidateCell(row, col, text, message);
  };
  if (model->TakesClipboard())
    m_Delegate->m_PasteCells = [this](const QModelIndex& cell) { return PasteAt(cell); };
  setModel(m_Model);
  setItemDelegate(m_Delegate);
  setFont(CSheetModel::SheetFont());
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  setWordWrap(false);
  horizontalHeader()->setHighlightSections(false);
  // Lets ColumnWidths make a column as narrow as it likes; the style's own minimum would widen it.
  horizontalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(CSheetModel::SheetFont()).height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // The corner shows the header column's title, where there is one.
  m_Corner = new QLabel(this);
  m_Corner->setAlignment(Qt::AlignCenter);
  m_Corner->setFont(CSheetModel::SheetFont());
  m_Corner->hide();
}

CDialogGrid::~CDialogGrid() {
  // The model and delegate go before the cells they read.
  setModel(nullptr);
  // Deleted by hand because members are destroyed before the QObject base deletes its children;
  // left to that, the model would outlive m_Cells.
  delete m_Model;
  m_Model = nullptr;
}

void CDialogGrid::Refresh() {
  // Comes first, since the row and column counts used below are the model's.
  m_Model->Sync();
  emit m_Model->headerDataChanged(Qt::Horizontal, 0, std::max(m_Model->columnCount() - 1, 0));
  const int header = m_Cells->m_HeaderHeight;
  horizontalHeader()->setFixedHeight(header > 0 ? header : QFontMetrics(CSheetModel::SheetFont()).height() + 8);
  ApplyWidths();
  // A stored position of 0 becomes -1 and fails the test, as does one beyond the table; the
  // selection is then left alone.
  const int row = m_Cells->m_nCurrentRow - 1;
  const int col = m_Cells->m_nCurrentCol - 1;
  if (row >= 0 && col >= 0 && row < m_Model->rowCount() && col < m_Model->columnCount())
    selectionModel()->setCurrentIndex(m_Model->index(row, col), QItemSelectionModel::ClearAndSelect);
  viewport()->update();
}

void CDialogGrid::ApplyWidths() {
  // The row header's width is added because entry 0 of the result is that header's share: a 260
  // pixel viewport and a 40 pixel header offer 300.
  const std::vector<int> widths = m_Cells->ColumnWidths(viewport()->width() + verticalHeader()->width());
  if (widths.empty())
    return;
  verticalHeader()->setVisible(widths[0] > 0);
  if (widths[0] > 0)
    verticalHeader()->setFixedWidth(widths[0]);
  // Entry c sets Qt column c - 1. With three columns, entries 1 to 3 set columns 0 to 2 and
  // further entries are ignored.
  for (size_t c = 1; c < widths.size() && static_cast<int>(c) <= m_Model->columnCount(); ++c)
    setColumnWidth(static_cast<int>(c) - 1, widths[c]);
  const QString corner = QString::fromStdString(m_Cells->GetColumnHeader(0));
  m_Corner->setVisible(widths[0] > 0 && !corner.isEmpty());
  m_Corner->setText(corner);
  // The label covers the corner where both headers meet, so their sizes must be settled first;
  // this is why Refresh fixes the header height before it calls ApplyWidths.
  m_Corner->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
  m_Corner->raise();
}

QString CDialogGrid::CellText(int row, int col) const {
  return QString::fromStdString(m_Cells->Text(row, col));
}

bool CDialogGrid::SetCellText(int row, int col, const QString& text) {
  // Uses the model's edit path instead of writing the cell: row 2, column 1 becomes index (1, 0).
  return m_Model->setData(m_Model->index(row - 1, col - 1), text, Qt::EditRole);
}

// In a grid of four columns, Tab leaves from index 3 and Shift+Tab from index 0 instead of
// wrapping to another row. Calling QWidget's version skips the view's cell navigation.
bool CDialogGrid::focusNextPrevChild(bool next) {
  const QModelIndex current = currentIndex();
  const int last = m_Model->columnCount() - 1;
  // Leaving at the ends hands the focus on along the dialog's tab order.
  if (!current.isValid() || (next && current.column() >= last) || (!next && current.column() <= 0))
    return QWidget::focusNextPrevChild(next);
  return QTableView::focusNextPrevChild(next);
}

void CDialogGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  ApplyWidths();
}

void CDialogGrid::mouseReleaseEvent(QMouseEvent* e) {
  // Looked up before the base class handles the release, so that nothing it does to the view can
  // change which cell is meant.
  const QModelIndex index = indexAt(e->position().toPoint());
  QTableView::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && index.isValid() &&
      index.data(kSheetKindRole).toInt() == static_cast<int>(SheetCellKind::CheckBox))
    OnCheckBoxClicked(index.row() + 1, index.column() + 1);
}

// Gives the 1-based, inclusive rectangle around the selection, or the current cell when nothing is
// selected. Selected indexes (0, 0) and (2, 1) give rows 1 to 3 and columns 1 to 2. On false the
// outputs are not set.
bool CDialogGrid::SelectedCells(int& top, int& left, int& bottom, int& right) const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
      return false;
    top = bottom = current.row() + 1;
    left = right = current.column() + 1;
    return true;
  }
  // Extreme starting values, so the first index replaces all four.
  top = left = INT_MAX;
  bottom = right = 0;
  for (const QModelIndex& index : selected) {
    top = std::min(top, index.row() + 1);
    bottom = std::max(bottom, index.row() + 1);
    left = std::min(left, index.column() + 1);
    right = std::max(right, index.column() + 1);
  }
  return true;
}

void CDialogGrid::CopyCells() {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (m_Cells->TakesClipboard() && SelectedCells(top, left, bottom, right))
    QApplication::clipboard()->setText(QString::fromStdString(m_Cells->CopyText(top, left, bottom, right)));
}

void CDialogGrid::CutCells() {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!m_Cells->TakesClipboard() || !SelectedCells(top, left, bottom, right))
    return;
  // The text must be taken before ClearCells empties the cells.
  QApplication::clipboard()->setText(QString::fromStdString(m_Cells->CopyText(top, left, bottom, right)));
  m_Cells->ClearCells(top, left, bottom, right);
  m_Model->RefreshAll();
}

void CDialogGrid::PasteCells() { PasteAt(currentIndex()); }

bool CDialogGrid::PasteAt(const QModelIndex& cell) {
  const QString text = QApplication::clipboard()->text();
  // PasteText stands last, so the cells are touched only once there is a clipboard grid, a target
  // cell and some text. The result tells the delegate whether the paste took place.
  if (!m_Cells->TakesClipboard() || !cell.isValid() || text.isEmpty() ||
      !m_Cells->PasteText(text.toStdString(), cell.row() + 1, cell.column() + 1))
    return false;
  m_Model->RefreshAll();
  return true;
}

void CDialogGrid::contextMenuEvent(QContextMenuEvent* e) {
  if (!m_Cells->TakesClipboard()) {
    QTableView::contextMenuEvent(e);
    return;
  }
  // A click outside the selection makes the clicked cell current first.
  if (e->reason() == QContextMenuEvent::Mouse) {
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(e->globalPos()));
    // A click inside the selection keeps it, so Copy and Cut act on the whole of it.
    if (index.isValid() && !selectionModel()->isSelected(index))
      setCurrentIndex(index);
  }
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("GridMenu"));
  // The part after the tab character is only displayed; the keys themselves are handled in
  // keyPressEvent.
  QAction* copy = menu.addAction(QStringLiteral("&Copy\tCtrl+C"), this, &CDialogGrid::CopyCells);
  QAction* cut = menu.addAction(QStringLiteral("Cu&t\tCtrl+X"), this, &CDialogGrid::CutCells);
  QAction* paste = menu.addAction(QStringLiteral("&Paste\tCtrl+V"), this, &CDialogGrid::PasteCells);
  const bool cells = currentIndex().isValid() || selectionModel()->hasSelection();
  copy->setEnabled(cells);
  cut->setEnabled(cells);
  // Paste needs a current cell to start from, while Copy and Cut can also work from a selection
  // alone.
  paste->setEnabled(currentIndex().isValid() && !QApplication::clipboard()->text().isEmpty());
  menu.exec(e->globalPos());
}

CDialogGrid::ClipboardKey CDialogGrid::ClipboardKeyOf(const QKeyEvent* e) const {
  if (!m_Cells->TakesClipboard())
    return ClipboardKey::None;
  const QKeyCombination key = e->keyCombination();
  // The older Insert and Delete combinations are tested by hand, as a platform's standard bindings
  // need not include them.
  if (e->matches(QKeySequence::Paste) || key == QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert))
    return ClipboardKey::Paste;
  if (e->matches(QKeySequence::Cut) || key == QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete))
    return ClipboardKey::Cut;
  if (e->matches(QKeySequence::Copy) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_Insert))
    return ClipboardKey::Copy;
  return ClipboardKey::None;
}

bool CDialogGrid::event(QEvent* e) {
  // The grid's clipboard keys go before a window's commands of the same keys.
  if (e->type() == QEvent::ShortcutOverride && ClipboardKeyOf(static_cast<QKeyEvent*>(e)) != ClipboardKey::None) {
    // Accepting the override makes Qt deliver the key as an ordinary key press, which then reaches
    // keyPressEvent instead of a shortcut.
    e->accept();
    return true;
  }
  return QTableView::event(e);
}

void CDialogGrid::keyPressEvent(QKeyEvent* e) {
  switch (ClipboardKeyOf(e)) {
  case ClipboardKey::Paste: PasteCells(); return;
  case ClipboardKey::Cut: CutCells(); return;
  case ClipboardKey::Copy: CopyCells(); return;
  case ClipboardKey::None: break;
  }
  const QModelIndex index = currentIndex();
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && index.isValid() &&
      index.data(kSheetKindRole).toInt() == static_cast<int>(SheetCellKind::CheckBox)) {
    OnCheckBoxClicked(index.row() + 1, index.column() + 1);
    // The base class is kept from also treating the space as a key that starts an edit or changes
    // the selection.
    return;
  }
  QTableView::keyPressEvent(e);
}

void CDialogGrid::OnCheckBoxClicked(int row, int col) {
  SheetCell& cell = m_Cells->Cell(row, col);
  // Any text but "0" counts as checked, so "1" and an empty text both turn into "0".
  cell.m_Text = cell.m_Text == "0" ? "1" : "0";
  m_Model->RefreshAll();
}

void CDialogGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // When there is no current cell the stored position stays, so a later Refresh can return to it.
  // The cells are updated before OnCurrentCellMoved, which can therefore rely on them.
  if (current.isValid()) {
    m_Cells->m_nCurrentRow = current.row() + 1;
    m_Cells->m_nCurrentCol = current.column() + 1;
    OnCurrentCellMoved(current.row() + 1, current.column() + 1);
  }
}
