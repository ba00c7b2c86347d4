#pragma once
// The perievent raster sheet's "Graph" page: the histogram's style, line and
// fill, and the raster lines (thickness, colour, custom tick height, row
// limit), all fields of the block's model graph.
#include "graphics/GraphicsHost.h"
#include "widgets/PropertySheet.h"

class CPeriRasterGraphDlg : public CPropertyPage {
public:
  explicit CPeriRasterGraphDlg(CGraphPropData& data, QWidget* parent = nullptr);
  void OnInitDialog() override;

  QLineEdit* m_RasterThickness;
  CColorButton* m_RasterColor;
  QCheckBox* m_CustomTick;
  QLineEdit* m_TickHeight;
  QCheckBox* m_LimitRows;
  QLineEdit* m_MaxRows;
  QComboBox* m_Style;
  QLineEdit* m_LineThickness;
  CColorButton* m_LineColor;
  QCheckBox* m_Fill;
  CColorButton* m_FillColor;

private:
  // The tick-height and row-count edits follow their check boxes.
  void UpdateEnabled(bool fromFields);
  CGraphPropData& m_Data;
};
