#pragma once
#include <QAbstractTableModel>
#include <QFont>

#include "platform/DrawingContext.h"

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
// Qt-free code when shown, nothing is copied. Model row r and column c are
// the grid's row r + 1 and column c + 1; the grid's header row and column
// are the header views.
class CSheetModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit CSheetModel(CDataSheet* sheet, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Edits go to the validator; false when it refuses (message in LastRefusal).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  CDataSheet* Sheet() const { return m_Sheet; }
  // Takes the sheet's size afresh (after its initial update).
  void Reset();
  // The sheet changed: rows and columns are added or removed to its new
  // size (the header keeps its widths), then every cell is shown again.
  void Sync();
  // The sheet rewrote cells in place.
  void RefreshAll();
  const QString& LastRefusal() const { return m_LastRefusal; }

  // Accepts or refuses the text typed into a cell (grid row and column).
  std::function<bool(int row, int col, const std::string& text, std::string& message)> m_Validate;

  // "MS Sans Serif" 8 pt of the sheets.
  static QFont SheetFont();

private:
  int SheetRows() const;
  int SheetCols() const;

  CDataSheet* m_Sheet;
  QString m_LastRefusal;
  int m_Rows = 0;
  int m_Cols = 0;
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
