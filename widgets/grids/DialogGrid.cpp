#include "widgets/grids/DialogGrid.h"

#include "models/grids/GridCells.h"
#include "widgets/sheets/SheetDelegate.h"
#include "widgets/sheets/SheetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

CDialogGrid::CDialogGrid(std::unique_ptr<CGridCells> cells, QWidget* parent)
    : QTableView(parent), m_Cells(std::move(cells)) {
  m_Model = new CSheetModel(m_Cells.get(), this);
  m_Delegate = new CSheetDelegate(this);
  CGridCells* model = m_Cells.get();
  m_Model->m_Validate = [model](int row, int col, const std::string& text, std::string& message) {
    return model->ValidateCell(row, col, text, message);
  };
  setModel(m_Model);
  setItemDelegate(m_Delegate);
  setFont(CSheetModel::SheetFont());
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  setWordWrap(false);
  horizontalHeader()->setHighlightSections(false);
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
  delete m_Model;
  m_Model = nullptr;
}

void CDialogGrid::Refresh() {
  m_Model->Sync();
  emit m_Model->headerDataChanged(Qt::Horizontal, 0, std::max(m_Model->columnCount() - 1, 0));
  const int header = m_Cells->m_HeaderHeight;
  horizontalHeader()->setFixedHeight(header > 0 ? header : QFontMetrics(CSheetModel::SheetFont()).height() + 8);
  ApplyWidths();
  const int row = m_Cells->m_nCurrentRow - 1;
  const int col = m_Cells->m_nCurrentCol - 1;
  if (row >= 0 && col >= 0 && row < m_Model->rowCount() && col < m_Model->columnCount())
    selectionModel()->setCurrentIndex(m_Model->index(row, col), QItemSelectionModel::ClearAndSelect);
  viewport()->update();
}

void CDialogGrid::ApplyWidths() {
  const std::vector<int> widths = m_Cells->ColumnWidths(viewport()->width() + verticalHeader()->width());
  if (widths.empty())
    return;
  verticalHeader()->setVisible(widths[0] > 0);
  if (widths[0] > 0)
    verticalHeader()->setFixedWidth(widths[0]);
  for (size_t c = 1; c < widths.size() && static_cast<int>(c) <= m_Model->columnCount(); ++c)
    setColumnWidth(static_cast<int>(c) - 1, widths[c]);
  const QString corner = QString::fromStdString(m_Cells->GetColumnHeader(0));
  m_Corner->setVisible(widths[0] > 0 && !corner.isEmpty());
  m_Corner->setText(corner);
  m_Corner->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
  m_Corner->raise();
}

QString CDialogGrid::CellText(int row, int col) const {
  return QString::fromStdString(m_Cells->Text(row, col));
}

bool CDialogGrid::SetCellText(int row, int col, const QString& text) {
  return m_Model->setData(m_Model->index(row - 1, col - 1), text, Qt::EditRole);
}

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
  const QModelIndex index = indexAt(e->position().toPoint());
  QTableView::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && index.isValid() &&
      index.data(kSheetKindRole).toInt() == static_cast<int>(SheetCellKind::CheckBox))
    OnCheckBoxClicked(index.row() + 1, index.column() + 1);
}

void CDialogGrid::keyPressEvent(QKeyEvent* e) {
  const QModelIndex index = currentIndex();
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && index.isValid() &&
      index.data(kSheetKindRole).toInt() == static_cast<int>(SheetCellKind::CheckBox)) {
    OnCheckBoxClicked(index.row() + 1, index.column() + 1);
    return;
  }
  QTableView::keyPressEvent(e);
}

void CDialogGrid::OnCheckBoxClicked(int row, int col) {
  SheetCell& cell = m_Cells->Cell(row, col);
  cell.m_Text = cell.m_Text == "0" ? "1" : "0";
  m_Model->RefreshAll();
}

void CDialogGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) {
    m_Cells->m_nCurrentRow = current.row() + 1;
    m_Cells->m_nCurrentCol = current.column() + 1;
    OnCurrentCellMoved(current.row() + 1, current.column() + 1);
  }
}
