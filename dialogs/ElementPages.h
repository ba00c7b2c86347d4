#pragma once
// The property pages that every element's sheet is built from: "Border and
// Area", the text page (texts and axis titles), the line page and
// "Location". Each page keeps its fields in public members that the owner
// fills before the sheet runs and reads after OK.
#include "dialogs/OwnerDrawnControls.h"
#include "graphics/FontSpec.h"
#include "graphics/GraphicsHost.h"
#include "models/ElementPageModel.h"
#include "widgets/PropertySheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

// "Border and Area".
class CRectProp : public CPropertyPage {
public:
    CRectProp();
    CRectPropData m_Data;

    CColorButton* m_BorderColorButton;
    CColorButton* m_AreaColorButton;
    QLineEdit* m_Thickness;
    QCheckBox* m_Left;
    QCheckBox* m_Right;
    QCheckBox* m_Top;
    QCheckBox* m_Bottom;
    QCheckBox* m_FillArea;
};

// The text page in one of four modes (TEXT_PAGE_...): orientation for a
// text element, none, or "Show Label" for an axis title.
class CTextProp : public CPropertyPage {
public:
    explicit CTextProp(const QString& caption = QStringLiteral("Properties"));
    void OnInitDialog() override;

    int m_DistanceShown = 0;
    FontSpec m_Font{""};
    int m_Mode = TEXT_PAGE_ELEMENT;
    std::string m_FontDescription;
    int m_Choice = 0;
    std::string m_Text;
    double m_Distance = 0.0;

    // "Change Font ..." (also from tests).
    void ChangeFont();
    // The insert menu's command: the token replaces the text's selection.
    void InsertToken(const std::string& token);

    QLineEdit* m_TextEdit;
    CMenuButton* m_InsertButton;
    QMenu* m_InsertMenu;
    QLabel* m_FontLabel;
    QPushButton* m_ChangeFont;
    CColorButton* m_ColorButton;
    QLabel* m_ChoiceLabel;
    QComboBox* m_ChoiceCombo;
    QLabel* m_DistanceLabel;
    QLineEdit* m_DistanceEdit;
};

// The line page: colour, thickness, style and arrow lists, arrow size.
class CLineProp : public CPropertyPage {
public:
    CLineProp();
    CLinePropData m_Data;

    CColorButton* m_ColorButton;
    QLineEdit* m_Thickness;
    CMarkerListBox* m_StyleList;
    CMarkerListBox* m_ArrowList;
    QLineEdit* m_ArrowSize;
};

// "Location": placement units, alignments, position and size. Its labels
// and enabled fields follow the element's kind; changing units or an
// alignment re-expresses the element's place in the new setting.
class CCoordPage : public CPropertyPage {
public:
    CCoordPage();
    void OnInitDialog() override;
    CCoordData m_Data;

    QComboBox* m_XUnits;
    QComboBox* m_XAlign;
    QLineEdit* m_X;
    QLineEdit* m_Width;
    QComboBox* m_YUnits;
    QComboBox* m_YAlign;
    QLineEdit* m_Y;
    QLineEdit* m_Height;
    QLabel* m_XLabel;
    QLabel* m_WidthLabel;
    QLabel* m_YLabel;
    QLabel* m_HeightLabel;

private:
    void OnXChanged();
    void OnYChanged();
};
