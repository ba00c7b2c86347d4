#pragma once
#include "models/grids/SplitGridModel.h"
#include "widgets/grids/DialogGrid.h"

// The grid of "Split Marker Variable" (CSplitGridModel). The right button
// checks or unchecks the whole selection at once.
class CSplitGrid : public CDialogGrid {
  Q_OBJECT
public:
  explicit CSplitGrid(QWidget* parent = nullptr);
  CSplitGridModel* Model() const { return static_cast<CSplitGridModel*>(Cells()); }

  void Initialize();
  void CollectValues();
  void CheckAll(int flag);
  bool SplitMarker() { return Model()->SplitMarker(); }

  CQelDoc*& m_pDoc;
  int& m_nMarker;
  int& m_nField;
  std::vector<std::string>& m_Values;
  std::vector<int>& m_Counts;
  std::vector<int>& m_Checked;
  std::string& m_strMarkerPart;
  std::string& m_strFieldPart;

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};
