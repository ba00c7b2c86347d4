/*
 * Serves a CDataSheet to Qt views as a table that can be shorter than the sheet: a window of rows
 * in which the first m_Frozen stay put and the rest are shifted by m_Offset. Model rows count from
 * 0 and sheet rows from 1; GridRow and ModelRow convert between them. The row and column counts
 * are copies, so after the sheet changes size Reset or Sync has to run before views see it. Edits
 * go out through m_Validate. CSheetCornerModel repeats the top left cells of the same model and
 * follows its signals.
 */
#include "widgets/sheets/SheetModel.h"

#include "models/sheets/DataSheet.h"
#include "platform/Options.h"
#include "qtplatform/QtDrawingContext.h"

#include <QColor>

#include <algorithm>

COLORREF SheetLabelColor() {
  // Entry 10 exists only in a table of 11 or more colours; a shorter one gives the default.
  const std::vector<std::uint32_t>& table = GetCoreOptions().m_ColorTable;
  return table.size() > 10 ? static_cast<COLORREF>(table[10]) : kDefaultLabelColor;
}

CSheetModel::CSheetModel(CDataSheet* sheet, QObject* parent) : QAbstractTableModel(parent), m_Sheet(sheet) {}

QFont CSheetModel::SheetFont() {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPointSize(8);
  return f;
}

// A missing or uninitialized sheet counts as empty, and a negative count as 0.
int CSheetModel::SheetRows() const { return m_Sheet && m_Sheet->m_bInitialized ? std::max(m_Sheet->m_nRows, 0) : 0; }

int CSheetModel::SheetCols() const { return m_Sheet && m_Sheet->m_bInitialized ? std::max(m_Sheet->m_nCols, 0) : 0; }

int CSheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ModelRows(); }

int CSheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_Cols; }

QVariant CSheetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= ModelRows())
    return {};
  return CellData(GridRow(index.row()), index.column() + 1, role);
}

// Takes a sheet row directly, so it also reaches rows outside the window.
QVariant CSheetModel::GridData(int gridRow, int col, int role) const { return CellData(gridRow, col, role); }

QVariant CSheetModel::CellData(int gridRow, int gridCol, int role) const {
  SheetCell cell;
  // The limits are the counts from the last Reset or Sync, not the sheet's own, so cells added
  // since then stay empty.
  if (!m_Sheet || gridRow < 1 || gridRow > m_Rows || gridCol < 1 || gridCol > m_Cols ||
      !m_Sheet->GetCell(gridRow, gridCol, cell))
    return {};
  switch (role) {
  case Qt::DisplayRole:
    // The delegate knows a labelled box by its DisplayRole differing from its EditRole, which
    // keeps the raw text.
    if (cell.m_Kind == SheetCellKind::CheckBox && !cell.m_CheckLabel.empty())
      return QString::fromStdString(cell.m_CheckLabel);
    return QString::fromStdString(cell.m_Text);
  case Qt::EditRole:
    return QString::fromStdString(cell.m_Text);
  case Qt::BackgroundRole:
    return QColor(ToQColor(cell.m_Background));
  case Qt::TextAlignmentRole: {
    Qt::Alignment h = cell.m_Align == kAlignLeft ? Qt::AlignLeft : cell.m_Align == kAlignCenter ? Qt::AlignHCenter
                                                                                                 : Qt::AlignRight;
    return int(h | Qt::AlignVCenter);
  }
  case Qt::FontRole: {
    QFont f = SheetFont();
    if (cell.m_Bold)
      f.setWeight(QFont::Bold);
    return f;
  }
  case Qt::CheckStateRole:
    if (cell.m_Kind == SheetCellKind::CheckBox)
      return cell.m_Text == "0" ? Qt::Unchecked : Qt::Checked;
    return {};
  case kSheetKindRole:
    return static_cast<int>(cell.m_Kind);
  case kSheetTipRole:
    return QString::fromStdString(cell.m_Tip);
  case kSheetBoldRole:
    return cell.m_Bold;
  default:
    return {};
  }
}

QVariant CSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (!m_Sheet)
    return {};
  if (role == Qt::DisplayRole) {
    if (orientation == Qt::Vertical)
      return QString::fromStdString(m_Sheet->GetRowHeader(GridRow(section)));
    return QString::fromStdString(m_Sheet->GetColumnHeader(section + 1));
  }
  if (role == Qt::FontRole)
    return SheetFont();
  if (role == Qt::TextAlignmentRole)
    return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags CSheetModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  SheetCell cell;
  if (m_Sheet && m_Sheet->GetCell(GridRow(index.row()), index.column() + 1, cell) && cell.m_Kind == SheetCellKind::Edit)
    f |= Qt::ItemIsEditable;
  return f;
}

bool CSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !m_Validate)
    return false;
  std::string message;
  m_LastRefusal.clear();
  // The model stores nothing itself: m_Validate takes the text or refuses it with a message, which
  // the delegate reads from LastRefusal to show it and reopen the editor.
  if (!m_Validate(GridRow(index.row()), index.column() + 1, value.toString().toStdString(), message)) {
    m_LastRefusal = QString::fromStdString(message);
    return false;
  }
  emit dataChanged(index, index);
  return true;
}

void CSheetModel::Reset() {
  beginResetModel();
  m_Rows = SheetRows();
  m_Cols = SheetCols();
  m_Offset = std::clamp(m_Offset, 0, MaxRowOffset());
  endResetModel();
}

// Takes up the sheet's new size by adding or removing rows and columns at the end, where Reset
// would make views drop their selection and open editor.
void CSheetModel::Sync() {
  const int before = ModelRows();
  const int rows = SheetRows();
  const int after = std::min(rows, m_Window);
  const int cols = SheetCols();
  if (after > before) {
    beginInsertRows({}, before, after - 1);
    // Set between the begin and end calls, so that views find the new count when endInsertRows
    // tells them.
    m_Rows = rows;
    endInsertRows();
  } else if (after < before) {
    beginRemoveRows({}, after, before - 1);
    m_Rows = rows;
    endRemoveRows();
  }
  // With before equal to after neither branch has run, yet the sheet may have grown or shrunk
  // beyond the window.
  m_Rows = rows;
  m_Offset = std::clamp(m_Offset, 0, MaxRowOffset());
  if (cols > m_Cols) {
    beginInsertColumns({}, m_Cols, cols - 1);
    m_Cols = cols;
    endInsertColumns();
  } else if (cols < m_Cols) {
    beginRemoveColumns({}, cols, m_Cols - 1);
    m_Cols = cols;
    endRemoveColumns();
  }
  RefreshAll();
}

void CSheetModel::SetRowWindow(int rows) {
  beginResetModel();
  // Leaves room for at least two rows below the frozen ones: with m_Frozen 3, a request for 2
  // gives 5.
  m_Window = std::max(rows, m_Frozen + 2);
  m_Offset = std::clamp(m_Offset, 0, MaxRowOffset());
  endResetModel();
}

void CSheetModel::SetFrozenRows(int rows) {
  rows = std::max(rows, 0);
  if (rows == m_Frozen)
    return;
  m_Frozen = rows;
  // At offset 0 GridRow gives modelRow + 1 on both sides of the frozen edge, so no cell changes
  // and no refresh is needed.
  if (m_Window < m_Frozen + 2)
    SetRowWindow(m_Frozen + 2);
  else if (m_Offset != 0)
    RefreshAll();
}

bool CSheetModel::SetRowOffset(int offset) {
  offset = std::clamp(offset, 0, MaxRowOffset());
  if (offset == m_Offset)
    return false;
  // Model indexes keep their places while the sheet rows under them change, so a selection stays
  // at its place in the window.
  m_Offset = offset;
  RefreshAll();
  return true;
}

// With 2 frozen rows and an offset of 100, model row 1 is sheet row 2 and model row 2 is sheet row
// 103.
int CSheetModel::GridRow(int modelRow) const {
  return modelRow < m_Frozen ? modelRow + 1 : modelRow + 1 + m_Offset;
}

// The inverse of GridRow, or -1 for a row not in the window. With the same numbers, sheet row 103
// gives 103 - 1 - 100 = 2, while row 50 gives -51, which is under m_Frozen.
int CSheetModel::ModelRow(int gridRow) const {
  if (gridRow < 1 || gridRow > m_Rows)
    return -1;
  if (gridRow <= m_Frozen)
    return gridRow - 1;
  const int row = gridRow - 1 - m_Offset;
  return row >= m_Frozen && row < ModelRows() ? row : -1;
}

QString CSheetModel::GridRowHeader(int gridRow) const {
  if (!m_Sheet || gridRow < 1 || gridRow > m_Rows)
    return {};
  return QString::fromStdString(m_Sheet->GetRowHeader(gridRow));
}

void CSheetModel::RefreshAll() {
  const int rows = rowCount();
  const int cols = columnCount();
  if (rows > 0 && cols > 0)
    emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
  if (rows > 0)
    emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}

// ---- The frozen corner

CSheetCornerModel::CSheetCornerModel(CSheetModel* source, QObject* parent)
    : QAbstractTableModel(parent), m_Source(source) {
  connect(m_Source, &QAbstractItemModel::modelReset, this, [this] { Update(); });
  connect(m_Source, &QAbstractItemModel::layoutChanged, this, [this] { Update(); });
  connect(m_Source, &QAbstractItemModel::rowsInserted, this, [this] { Update(); });
  connect(m_Source, &QAbstractItemModel::rowsRemoved, this, [this] { Update(); });
  connect(m_Source, &QAbstractItemModel::columnsInserted, this, [this] { Update(); });
  connect(m_Source, &QAbstractItemModel::columnsRemoved, this, [this] { Update(); });
  // The corner starts at row 0 and column 0, so a change whose top left lies past its last row or
  // column cannot touch it; another change refreshes the whole corner.
  connect(m_Source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
    if (m_Rows > 0 && m_Cols > 0 && topLeft.row() < m_Rows && topLeft.column() < m_Cols)
      emit dataChanged(index(0, 0), index(m_Rows - 1, m_Cols - 1));
  });
  connect(m_Source, &QAbstractItemModel::headerDataChanged, this,
          [this](Qt::Orientation orientation, int first, int) {
            const int count = orientation == Qt::Vertical ? m_Rows : m_Cols;
            if (first < count)
              emit headerDataChanged(orientation, first, count - 1);
          });
}

int CSheetCornerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_Rows; }

int CSheetCornerModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_Cols; }

QVariant CSheetCornerModel::data(const QModelIndex& index, int role) const {
  return index.isValid() ? ToSource(index).data(role) : QVariant();
}

QVariant CSheetCornerModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return m_Source->headerData(section, orientation, role);
}

Qt::ItemFlags CSheetCornerModel::flags(const QModelIndex& index) const {
  return index.isValid() ? m_Source->flags(ToSource(index)) : Qt::NoItemFlags;
}

void CSheetCornerModel::SetFrozen(int rows, int cols) {
  m_FrozenRows = std::max(rows, 0);
  m_FrozenCols = std::max(cols, 0);
  Update();
}

// Corner and source share row and column numbers. The source holds rows in place only up to its
// own m_Frozen, so the corner's frozen row count must not exceed that.
QModelIndex CSheetCornerModel::ToSource(const QModelIndex& index) const {
  return index.isValid() ? m_Source->index(index.row(), index.column()) : QModelIndex();
}

// A source cell beyond the corner gives an invalid index, since index() checks the bounds.
QModelIndex CSheetCornerModel::FromSource(const QModelIndex& index) const {
  return index.isValid() ? this->index(index.row(), index.column()) : QModelIndex();
}

void CSheetCornerModel::Update() {
  // The wanted counts are cut to what the source has: 2 frozen rows over a source of 1 row show 1,
  // and the second appears when rowsInserted calls Update again.
  const int rows = std::min(m_FrozenRows, m_Source->rowCount());
  const int cols = std::min(m_FrozenCols, m_Source->columnCount());
  // An unchanged size sends dataChanged, as a reset would clear the selection of a view on the
  // corner.
  if (rows == m_Rows && cols == m_Cols) {
    if (m_Rows > 0 && m_Cols > 0)
      emit dataChanged(index(0, 0), index(m_Rows - 1, m_Cols - 1));
    return;
  }
  beginResetModel();
  m_Rows = rows;
  m_Cols = cols;
  endResetModel();
}
