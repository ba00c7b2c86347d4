#pragma once
#include <QTableView>

#include <memory>

class CGridCells;
class CSheetDelegate;
class CSheetModel;
class QLabel;

// A grid on a dialog: a table view over a Qt-free CGridCells through the
// sheets' model and delegate. Tab in the last column and Shift+Tab in the
// first leave the grid for the dialog's next or previous control; typed
// texts go to the cells' check ("Please enter number" and the editor stays).
// Cells that take the clipboard copy, cut and paste through the keys and the
// context menu.
class CDialogGrid : public QTableView {
  Q_OBJECT
public:
  CDialogGrid(std::unique_ptr<CGridCells> cells, QWidget* parent);
  ~CDialogGrid() override;

  CGridCells* Cells() const { return m_Cells.get(); }
  CSheetModel* SheetModel() const { return m_Model; }
  // Shows the cells again after the cells changed (size, texts, headers).
  void Refresh();
  // A cell's text, grid row and column from 1.
  QString CellText(int row, int col) const;
  // Types a text into a cell as the editor would; false when refused.
  bool SetCellText(int row, int col, const QString& text);
  // Copy, Cut and Paste of the selected cells, where the cells take them
  // (Ctrl+C, Ctrl+X, Ctrl+V and their Insert and Delete forms, and the
  // context menu).
  void CopyCells();
  void CutCells();
  void PasteCells();
  // Paste from a cell down; false when the cells took nothing. Text of
  // several cells pasted into an open cell editor comes here too.
  bool PasteAt(const QModelIndex& cell);

protected:
  bool event(QEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // The current cell moved (grid row and column from 1).
  virtual void OnCurrentCellMoved(int row, int col) {}
  // A check box cell was clicked or toggled with Space.
  virtual void OnCheckBoxClicked(int row, int col);
  void ApplyWidths();

private:
  enum class ClipboardKey { None, Copy, Cut, Paste };
  ClipboardKey ClipboardKeyOf(const QKeyEvent* e) const;
  // The rectangle around the selected cells, else the current cell (rows
  // and columns from 1); false with neither.
  bool SelectedCells(int& top, int& left, int& bottom, int& right) const;

  std::unique_ptr<CGridCells> m_Cells;
  CSheetModel* m_Model;
  CSheetDelegate* m_Delegate;
  QLabel* m_Corner;
};
