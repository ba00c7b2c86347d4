#pragma once
#include "views/data/SheetView.h"

// The "Pop. Vectors" sheet (CPopVectorsSheet): weights typed in place,
// Copy of the selection, Paste fills or makes vectors.
class CPopView : public CSheetView {
  Q_OBJECT
public:
  explicit CPopView(CQelDoc* doc, QWidget* parent = nullptr);
  void OnInitialUpdate() override;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;
  bool OnSheetKey(QKeyEvent* e) override;
  void OnEditPaste();
};
