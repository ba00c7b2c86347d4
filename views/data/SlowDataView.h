#pragma once
#include "widgets/MyComboBox.h"
#include "views/data/SheetView.h"

#include <QPointer>

class CContinuousSheet;

// The "Continuous" sheet (CContinuousSheet computes every cell when it is
// shown): read-only; long variables are paged, the page chosen in a
// drop-down list in the top-left cell, which stays in view with the
// frozen first column.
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
  // The page chooser's grid row (in column 1).
  static constexpr int kChooserRow = 2;
  QPointer<CMyComboBox> m_pChooser;
};
