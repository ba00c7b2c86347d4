#pragma once
#include "views/data/SheetView.h"

class CContinuousSheet;
class CMyComboBox;

// The "Continuous" sheet (CContinuousSheet computes every cell when it is
// shown): read-only; long variables are paged, the page chosen in a
// drop-down list in the top-left cell.
class CSlowDataView : public CSheetView {
  Q_OBJECT
public:
  explicit CSlowDataView(CQelDoc* doc, QWidget* parent = nullptr);
  CContinuousSheet* ContSheet() const;
  CMyComboBox* PageChooser() const { return m_pChooser; }

  void OnInitialUpdate() override;
  void OnActivateView(bool activate) override;
  void OnDocumentUpdate(int hint) override;
  bool IsCommandEnabled(int id) const override;
  bool OnSheetKey(QKeyEvent* e) override;

  // Applies the sheet's layout to the grid.
  void LayoutGrid();
  // The chooser's list closed: the page of its current entry.
  void OnComboCloseUp(int command);

private:
  CMyComboBox* m_pChooser = nullptr;
};
