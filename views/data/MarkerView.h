#pragma once
#include "views/data/SheetView.h"

// The "Markers" sheet (CMarkersSheet): read-only; Copy takes the selected
// cells.
class CMarkerView : public CSheetView {
  Q_OBJECT
public:
  explicit CMarkerView(CQelDoc* doc, QWidget* parent = nullptr);
  void OnInitialUpdate() override;
  void OnDocumentUpdate(int hint) override;
  bool IsCommandEnabled(int id) const override;
  bool OnSheetKey(QKeyEvent* e) override;
};
