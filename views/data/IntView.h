#pragma once
#include "views/data/SheetView.h"

// The "Intervals" sheet (CIntervalsSheet): two-line titles, Paste makes new
// interval variables; Copy is the grid's.
class CIntView : public CSheetView {
  Q_OBJECT
public:
  explicit CIntView(CQelDoc* doc, QWidget* parent = nullptr);
  void OnInitialUpdate() override;
  void OnDocumentUpdate(int hint) override;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;
  bool OnSheetKey(QKeyEvent* e) override;
  // The document sends hint 4 to its data sheets alone through this.
  void UpdateWithHint(int hint) { OnDocumentUpdate(hint); }
  void OnEditPaste();
};
