#pragma once
#include "views/data/SheetView.h"

class CTimestampsSheet;

// The "Timestamps" sheet (CTimestampsSheet holds the cells and the rules):
// Copy, Cut and Paste through the clipboard's text.
class CDataView : public CSheetView {
  Q_OBJECT
public:
  explicit CDataView(CQelDoc* doc, QWidget* parent = nullptr);
  CTimestampsSheet* TsSheet() const;

  void OnInitialUpdate() override;
  void OnDocumentUpdate(int hint) override;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;
  bool OnSheetKey(QKeyEvent* e) override;

  // False when nothing was copied (nothing chosen, or too much). Names
  // alone copy their whole columns.
  bool OnEditCopy();
  void OnEditCut();
  void OnEditPaste();

private:
  bool Copy(bool forCut);
};

// Ctrl+C, Ctrl+X and Ctrl+V as the sheets' Edit commands; true when taken.
bool RouteEditKey(CSheetView& sheet, QKeyEvent* e);
