#pragma once
#include "views/data/SheetView.h"
#include "platform/CommandIds.h"

#include <string>

class CMultiLineTooltipsPlugin;
class CVariablesSheet;
class QMenu;

// Commands of the Variables sheet's context menu.
enum FileSumCommand : int {
  ID_SELECT_SELECTED_VARS = CommandId::kSelectSelectedVars,     // "Select Variables Corresponding to Selected Cells"
  ID_DESELECT_SELECTED_VARS = CommandId::kDeselectSelectedVars, // "Deselect Variables Corresponding to Selected Cells"
  ID_SELECT_ALL_VARS = CommandId::kSelectAllVars,               // "Select All Variables"
  ID_DESELECT_ALL_VARS = CommandId::kDeselectAllVars,           // "Deselect All Variables"
  ID_DELETE_SELECTED_VARS = CommandId::kDeleteSelectedVars,     // "Deletes the selected variables"
};

// The "Variables" sheet: the file summary, the analysis buttons, the filter
// line and one row per variable (CVariablesSheet holds the cells and the
// rules); clicks, edits, keys, the context menu and the cell tips.
class CFileSumView : public CSheetView {
  Q_OBJECT
public:
  explicit CFileSumView(CQelDoc* doc, QWidget* parent = nullptr);
  ~CFileSumView() override;

  CVariablesSheet* VarSheet() const;
  CMultiLineTooltipsPlugin* TipPlugin() const { return m_pTipPlugin; }

  void OnInitialUpdate() override;
  void OnActivateView(bool activate) override;
  void OnDocumentUpdate(int hint) override;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;

  void FillVariableTable();
  bool HandleCellClick(int row, int col);
  void ApplySelectionChange(int row, int col);
  void DeleteSelectedVariables();
  // The context menu (its four items), owned by the caller.
  QMenu* CreateContextMenu();
  // Where the context menu opens for a keyboard request.
  QPoint KeyboardMenuPos() const;

  static bool MatchNamePattern(const std::string& pattern, const std::string& name);
  static bool MatchCondition(const std::string& condition, double value);

  bool OnSheetKey(QKeyEvent* e) override;
  void OnCellClicked(int row, int col) override;
  void OnContextMenu(const QPoint& globalPos, bool fromKeyboard) override;

  // Set by tests: the context menu is made but not run.
  bool m_RunContextMenu = true;
  QPoint m_LastMenuPos;

private:
  void UpdateTitle();
  void StoreColumnWidths();

  CMultiLineTooltipsPlugin* m_pTipPlugin = nullptr;
};
