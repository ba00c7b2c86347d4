#pragma once
// The graph's pages: "Grid" and "Graph" of its own sheet, and the "Graph"
// page the analysis sheets add for the model graph.
#include "dialogs/OwnerDrawnControls.h"
#include "graphics/GraphicsHost.h"
#include "graphics/LineSpec.h"
#include "widgets/PropertySheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CGraphGrid : public CPropertyPage {
public:
    CGraphGrid();
    CGraphGridData m_Data;

    QComboBox* m_Horizontal;
    QComboBox* m_Vertical;
    QLineEdit* m_Thickness;
    CColorButton* m_ColorButton;
    CMarkerListBox* m_StyleList;
};

// The "Graph" page: style, line colour and thickness, fill under the line
// and its colour. The graph's own sheet limits the thickness to 0..100; the
// analysis sheets' page (CGraphProp3) does not.
class CGraphPropPage : public CPropertyPage {
public:
    LineSpec m_Line{0, 0.0};
    COLORREF m_FillColor = 0;
    int m_GraphStyle = -1;
    int m_FillUnder = 0;

    QComboBox* m_Style;
    CColorButton* m_LineColorButton;
    QLineEdit* m_Thickness;
    QCheckBox* m_Fill;
    CColorButton* m_FillColorButton;

protected:
    CGraphPropPage(const QString& styleLabel, CDdxRange thicknessRange);
};

class CGraphProp2 : public CGraphPropPage {
public:
    CGraphProp2();
};

class CGraphProp3 : public CGraphPropPage {
public:
    CGraphProp3();
};
