#pragma once
// The axis pages: "Line" (both axes), "Numerics" of the X and of the Y axis,
// and the Y axis's "Minimum and Maximum".
#include "graphics/GraphicsHost.h"
#include "widgets/PropertySheet.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CXLineProp : public CPropertyPage {
public:
    CXLineProp();
    void OnInitDialog() override;
    // 1 for the X axis; 0 lists the Y axis's tick sides and show choices.
    int m_XForm = 1;
    CAxisLineData m_Data;

    QLineEdit* m_Thickness;
    QComboBox* m_TickStyle;
    QLineEdit* m_TickSize;
    QComboBox* m_ShowLine;
    CColorButton* m_ColorButton;
};

// What both "Numerics" pages share: the numerics font with its description,
// "Change Font ..." and the colour button beside it, show choice, steps and
// distance.
class CNumPropPage : public CPropertyPage {
public:
    void OnInitDialog() override;
    void ChangeFont();
    CAxisNumericsData m_Data;
    std::string m_FontDescription;

    QLabel* m_FontLabel;
    QPushButton* m_ChangeFont;
    CColorButton* m_ColorButton;
    QComboBox* m_ShowNumerics;
    QLineEdit* m_MultiplyBy;
    QCheckBox* m_MajorAuto;
    QLineEdit* m_MajorStep;
    QCheckBox* m_MinorAuto;
    QLineEdit* m_MinorStep;
    QLineEdit* m_Distance;

protected:
    CNumPropPage();
    // Builds the shared rows into the grid from row on; returns the next row.
    int BuildCommon(class QGridLayout* grid, int row, const QString& lastShowChoice, CDdxRange multiplyRange);
};

class CXNumProp : public CNumPropPage {
public:
    CXNumProp();
    QCheckBox* m_MinimumAuto;
    QLineEdit* m_Minimum;
    QCheckBox* m_MaximumAuto;
    QLineEdit* m_Maximum;
    QComboBox* m_TicksNumerics;
};

class CYNumProp : public CNumPropPage {
public:
    CYNumProp();
};

class CYAxisMinMaxPage : public CPropertyPage {
public:
    CYAxisMinMaxPage();
    CAxisRangeData m_Data;
    QButtonGroup* m_MaxType;
    QButtonGroup* m_MinType;
    QLineEdit* m_FixedMax;
    QLineEdit* m_FixedMin;
};
