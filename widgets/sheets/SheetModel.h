#pragma once
#include <QAbstractTableModel>
#include <QFont>

#include "platform/DrawingContext.h"

#include <algorithm>
#include <functional>
#include <string>

class CDataSheet;

// The colour of the label cells of every sheet and dialog grid: entry 10 of
// the program's colour table.
COLORREF SheetLabelColor();

// Item roles beyond Qt's own.
enum SheetRole : int {
  kSheetKindRole = Qt::UserRole + 1, // SheetCellKind as int
  kSheetTipRole,                     // the cell's multi-line tip
  kSheetBoldRole,
};

// The table model of a data sheet: every cell is asked of the sheet's
// Qt-free code when shown, nothing is copied. The grid's header row and
// column are the header views; model column c is the grid's column c + 1.
//
// A Qt table keeps a record per row in its header views, so a sheet of
// more rows than the row window (a timestamp column of 10^8 entries) is
// shown through a window of that many model rows that moves with the
// sheet's scroll bar: the frozen leading rows are always model rows 0 to
// frozen - 1, and the model rows after them show the grid rows from the
// window's offset on. Model row r is grid row GridRow(r): r + 1, plus the
// offset past the frozen rows. A shorter sheet has no window (offset 0).
class CSheetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Rows a table over the model keeps at most.
  static constexpr int kDefaultRowWindow = 1 << 16;

  explicit CSheetModel(CDataSheet* sheet, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Edits go to the validator; false when it refuses (message in LastRefusal).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  CDataSheet* Sheet() const { return m_Sheet; }
  // The sheet goes before the tables over the model: from here on they
  // are answered nothing.
  void DetachSheet() { m_Sheet = nullptr; }
  // Takes the sheet's size afresh (after its initial update).
  void Reset();
  // The sheet changed: rows and columns are added or removed to its new
  // size (the header keeps its widths), then every cell is shown again.
  void Sync();
  // The sheet rewrote cells in place.
  void RefreshAll();
  const QString& LastRefusal() const { return m_LastRefusal; }

  // The grid's rows (the sheet's m_nRows as last taken), whatever the window.
  int GridRows() const { return m_Rows; }
  int GridColumns() const { return m_Cols; }
  bool IsWindowed() const { return m_Rows > m_Window; }
  int RowWindow() const { return m_Window; }
  // Sets the window's size (at least 2 rows beyond the frozen ones); for
  // the tests, which show the window on short sheets.
  void SetRowWindow(int rows);
  void SetFrozenRows(int rows);
  int FrozenRows() const { return m_Frozen; }
  int RowOffset() const { return m_Offset; }
  int MaxRowOffset() const { return IsWindowed() ? m_Rows - m_Window : 0; }
  // Moves the window (clamped); true when it moved. The cells and row
  // headers are shown again; selections are the view's business.
  bool SetRowOffset(int offset);
  // Grid row (from 1) of a model row, and the model row of a grid row (-1
  // outside the window).
  int GridRow(int modelRow) const;
  int ModelRow(int gridRow) const;
  // A grid cell's data and a grid row's header text, in or out of the window.
  QVariant GridData(int gridRow, int col, int role) const;
  QString GridRowHeader(int gridRow) const;

  // Accepts or refuses the text typed into a cell (grid row and column).
  std::function<bool(int row, int col, const std::string& text, std::string& message)> m_Validate;

  // "MS Sans Serif" 8 pt of the sheets.
  static QFont SheetFont();

private:
  int SheetRows() const;
  int SheetCols() const;

  // Model rows for the grid rows.
  int ModelRows() const { return std::min(m_Rows, m_Window); }
  QVariant CellData(int gridRow, int gridCol, int role) const;

  CDataSheet* m_Sheet;
  QString m_LastRefusal;
  int m_Rows = 0;
  int m_Cols = 0;
  int m_Window = kDefaultRowWindow;
  int m_Frozen = 0;
  int m_Offset = 0;
};

// The frozen corner's model: only the frozen rows and columns of a sheet
// model, so the corner's table keeps no header section per sheet row (a
// table over ten million rows keeps 80 MB of them). Cells, flags and
// headers are the sheet model's; row r and column c are its own.
class CSheetCornerModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit CSheetCornerModel(CSheetModel* source, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The frozen counts; the model resets only when its size changes, so
  // its cell widgets outlive a refill of the sheet.
  void SetFrozen(int rows, int cols);
  QModelIndex ToSource(const QModelIndex& index) const;
  // Invalid outside the corner.
  QModelIndex FromSource(const QModelIndex& index) const;

private:
  void Update();

  CSheetModel* m_Source;
  int m_FrozenRows = 0;
  int m_FrozenCols = 0;
  int m_Rows = 0;
  int m_Cols = 0;
};
