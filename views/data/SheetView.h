#pragma once
#include "document/DocViews.h"
#include "models/sheets/DataSheet.h"
#include "platform/CommandIds.h"
#include "widgets/CommandTarget.h"
#include "widgets/PanelView.h"

#include <QRegion>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <vector>

class CQelDoc;
class IAppShell;
class CSheetCornerModel;
class CSheetDelegate;
class CSheetModel;
class CSheetSelectionModel;
class CSheetView;
class QPagedPaintDevice;
class QScrollBar;
class QPrinter;

// Edit and file commands the sheets answer.
enum SheetCommand : int {
  ID_SHEET_PRINT = CommandId::kFilePrintDialog,          // "File > Print...\tCtrl+P"
  ID_SHEET_PRINT_DIRECT = CommandId::kFilePrintDirect,   // "Print"
  ID_SHEET_PRINT_PREVIEW = CommandId::kFilePrintPreview, // "File > Print Preview"
  ID_SHEET_COPY = CommandId::kEditCopy,
  ID_SHEET_CUT = CommandId::kEditCut,
  ID_SHEET_PASTE = CommandId::kEditPaste,
};

// The grid of a sheet: a table view whose keys, clicks and context menu go
// to the sheet first.
class CSheetTable : public QTableView {
  Q_OBJECT
public:
  CSheetTable(CSheetView* owner, QWidget* parent);
  // The scrolling grid keeps the current cell out from under the frozen
  // rows and columns; the overlays keep still in the directions they freeze.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void selectAll() override;
  // An editor is open, or a drag or a selection by the mouse is under way.
  bool IsEditing() const { return state() == EditingState; }
  bool IsIdle() const { return state() == NoState; }
  int m_FrozenRows = 0;
  int m_FrozenColumns = 0;
  // Set on the corner, whose model is its own: what it selects is selected
  // in the grid, which the corner then mirrors.
  bool m_SelectsInGrid = false;
  // Set on the overlays: this table never scrolls up and down (the frozen
  // rows) or sideways (the frozen columns).
  bool m_StillVertically = false;
  bool m_StillHorizontally = false;

protected:
  // Ctrl+Home and Ctrl+End of a windowed sheet move its row window first;
  // a current cell outside the window brings the window back to it.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  // The cells between the anchor (in grid rows, wherever the window is) and
  // the rectangle's end (the pointer or the new current cell) are chosen.
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

private:
  // The grid cell of a point of this table; false off the cells.
  bool GridCellAt(const QPoint& p, int& row, int& col) const;
  CSheetView* m_Owner;
};

// What every data sheet shares: the model over the sheet's Qt-free code, the
// grid with frozen leading rows and columns (overlays over the scrolling
// grid that share its model and selection: the rows along the top, the
// columns down the left, the corner where both meet), the document's hints,
// the Edit commands
// (through ICommandTarget), printing and preview, and the link to the
// document and its frame.
class CSheetView : public QWidget, public IDocView, public ICommandTarget, public IPanelView {
  Q_OBJECT
public:
  CSheetView(CQelDoc* doc, std::unique_ptr<CDataSheet> sheet, DocViewKind kind, QWidget* parent = nullptr);
  ~CSheetView() override;

  CQelDoc* GetDocument() const { return m_pDoc; }
  CDataSheet* Sheet() const { return m_Sheet.get(); }
  CSheetModel* Model() const { return m_Model; }
  // What is chosen, in grid rows over every row.
  CSheetSelectionModel* SelectionModel() const { return m_Selection; }
  CSheetTable* Table() const { return m_Table; }
  CSheetTable* FrozenTable() const { return m_Frozen; }
  CSheetTable* FrozenColumnTable() const { return m_FrozenColumn; }
  CSheetTable* CornerTable() const { return m_Corner; }
  // The cells on screen that are controls (push buttons, check boxes, cell
  // widgets), in global coordinates: what a floating bar must leave free.
  QRegion ControlRegion() const;
  void SetFrame(IDocFrame* frame) { m_Frame = frame; }
  // The application the sheet lives in (none for a sheet shown alone).
  void SetShell(IAppShell* shell) { m_Shell = shell; }
  IAppShell* Shell() const { return m_Shell; }

  // The initial update: the sheet's set-up, then the grid shows it.
  virtual void OnInitialUpdate();
  bool IsInitialized() const { return m_Sheet->m_bInitialized != 0; }
  // The frame activates or deactivates the sheet (tab or window change).
  virtual void OnActivateView(bool activate);

  // IDocView: the common rebuild of the data sheets.
  DocViewKind GetViewKind() const override { return m_Kind; }
  IDocFrame* GetFrame() override { return m_Frame; }
  void OnDocumentUpdate(int hint) override;

  // ICommandTarget: printing, Copy of the selected cells; Cut and Paste off.
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;

  // IPanelView: the control panel stores the pane the user picks while a
  // sheet of the data window is in front; the document's data windows
  // show it again when they come forward.
  void SetPanelIndex(int pane) override;

  // Selection in grid rows and columns (whole columns have rows 0, whole
  // rows have columns 0), also where the row window shows none of it.
  bool HasSelection() const;
  // Nothing chosen (the tables' clearSelection keeps a choice that the
  // window does not show).
  void ClearSelection();
  SheetRange FirstSelectedRange() const;
  // The Copy and Cut rule of the sheets that take it.
  bool SelectionRuleEnabled() const;
  // Grid rows with a selected cell, or the current cell's row.
  std::vector<int> SelectedRows() const;
  // The grid's current cell (0, 0 when none), in the row window or not.
  bool CurrentCell(int& row, int& col) const;
  // Copy of the chosen cells; a choice of more cells than the clipboard
  // takes is refused with a message (CopyFits).
  void CopySelection();
  QString SelectionText() const;
  // The rectangle around every chosen cell, widened as the selection rule
  // does; false when nothing is chosen.
  bool SelectionBounds(SheetRange& bounds) const;
  // False, after the message that says how big it is, when a range (widened
  // to a grid of that many rows and columns) holds more cells that can hold
  // text than Copy takes.
  bool CopyFits(SheetRange range, int rows, int cols) const;

  // Every selected range, as FirstSelectedRange gives the first.
  std::vector<SheetRange> SelectedRanges() const;
  // A grid row's height on the grid and its overlays.
  void SetRowHeight(int row, int height);
  // The clipboard's text as UTF-8 (NULs kept).
  static std::string ClipboardText();
  static void SetClipboardText(const std::string& text);

  void SetFrozenRows(int rows);
  int FrozenRows() const { return m_Table->m_FrozenRows; }
  void SetFrozenColumns(int columns);
  int FrozenColumns() const { return m_Table->m_FrozenColumns; }
  // The table that shows a grid cell on top: the corner, the frozen rows,
  // the frozen columns or the scrolling grid.
  CSheetTable* TableAt(int row, int col) const;
  // A widget (a drop-down list) in a grid cell, on the table that shows the
  // cell; null removes (and deletes) what any table held there. The tables
  // delete their cell widgets when the model is reset.
  void SetCellWidget(int row, int col, QWidget* widget);
  QWidget* CellWidget(int row, int col) const;
  // The first grid row shown below the frozen ones, and scrolling to it.
  int TopRow() const;
  void ScrollToTopRow(int row);
  // Scrolls the grid so that the first row below the frozen ones is that
  // many rows down (the value of the sheet's vertical scroll bar).
  void ScrollRowsTo(int value);
  int RowScrollValue() const;
  // The sheet's own vertical scroll bar over every grid row, shown instead
  // of the grid's while the sheet is windowed (see CSheetModel).
  QScrollBar* RowScrollBar() const { return m_RowBar; }
  // The model rows a table keeps at most (tests window short sheets).
  void SetRowWindow(int rows);
  // Shift+Ctrl+Home and Shift+Ctrl+End: the choice reaches from the anchor
  // to the first or the last row. False for other keys.
  bool ExtendToEdge(QKeyEvent* e);
  // The keys of the grid: the window waits until the key is handled, so the
  // cells that Qt took for the key stay the cells it meant.
  void BeginGridKey() { ++m_KeyDepth; }
  void EndGridKey();
  // A current cell outside the row window: the window moves to show it.
  void BringCurrentIntoWindow();

  // Widths of the header column and the grid's columns, in pixels.
  std::vector<int> ColumnWidths() const;
  void SetColumnWidths(const std::vector<int>& widths);

  // Draws the sheet on the pages of a printer or PDF writer.
  int RenderPages(QPagedPaintDevice* device);
  void PrintSheet(bool withDialog);
  void PrintPreview();

  // The three shared handlers of the Edit commands.
  static bool AlwaysDisabled() { return false; }
  static bool AlwaysEnabled() { return true; }
  static void EmptyHandler() {}

  // The application's label colour (entry 10 of its colour table).
  static COLORREF LabelColor();
  bool EditorScriptRunning() const;

  // Called by the grid.
  virtual bool OnSheetKey(QKeyEvent* e);
  virtual void OnCellClicked(int row, int col);
  virtual void OnContextMenu(const QPoint& globalPos, bool fromKeyboard);
  // Widths, heights, hidden columns, scroll places and places of the
  // overlays, from the grid.
  void SyncFrozenGeometry();

protected:
  void resizeEvent(QResizeEvent* e) override;
  // Keys sent to the sheet itself (the selection bar passes Ctrl+X, Y, Z on).
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Tells the application that the sheet is the active one.
  void ActivateInApplication();

  CQelDoc* m_pDoc;
  std::unique_ptr<CDataSheet> m_Sheet;
  DocViewKind m_Kind;
  IDocFrame* m_Frame = nullptr;
  IAppShell* m_Shell = nullptr;
  CSheetModel* m_Model;
  CSheetTable* m_Table;
  CSheetTable* m_Frozen;
  CSheetTable* m_FrozenColumn;
  CSheetTable* m_Corner;
  CSheetDelegate* m_Delegate;
  CSheetDelegate* m_FrozenDelegate;

private:
  CSheetTable* NewOverlay(bool stillVertically, bool stillHorizontally);
  // Rows below the frozen ones that fit the grid's viewport.
  int VisibleRows() const;
  // The sheet's scroll bar: shown while windowed, its range over every row.
  void UpdateRowScrollBar();
  // The grid scrolled inside the window: the sheet's scroll bar follows,
  // and the window moves when the grid nears its edge.
  void OnTableScrolled(int value);
  // Moves the window to an offset; the selection and the current cell stay
  // on their grid cells as far as the window shows them.
  void MoveRowWindow(int offset);
  // The current cell of the grid selection on the grid, or none when the
  // window does not hold it.
  void ShowCurrentInWindow();
  QScrollBar* m_RowBar;
  CSheetSelectionModel* m_Selection;
  bool m_Scrolling = false;
  int m_KeyDepth = 0;
  // Gives an overlay the grid's model and selection (the corner its own
  // model), or takes them away.
  void ShareModel(CSheetTable* overlay, bool share);
  // A grid cell's index on a table's model.
  QModelIndex IndexOn(const CSheetTable* table, int row, int col) const;
  // The corner shows the grid's selection and current cell.
  void MirrorCornerSelection();
  CSheetCornerModel* m_CornerModel;
  bool m_Mirroring = false;
  std::vector<CSheetTable*> Overlays() const { return {m_Frozen, m_FrozenColumn, m_Corner}; }
  // The width of the header column and the frozen columns, and the height
  // of the header row and the frozen rows, in pixels.
  int FrozenWidth() const;
  int FrozenHeight() const;
  // The frozen column overlays show only the frozen columns.
  void HideUnfrozenColumns();
};
