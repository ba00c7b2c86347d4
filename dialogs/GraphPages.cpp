/*
 * Builds the Grid and Graph property pages and binds their controls to member fields, so that
 * UpdateData on the base page can move the values both ways with no transfer code here. Each Bind
 * call returns the control it was given, which lets one expression create, bind and store it. The
 * two Graph pages share one constructor and differ in a label and in the thickness range.
 */
#include "dialogs/GraphPages.h"

#include "graphics/LineOrArrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CGraphGrid::CGraphGrid() : CPropertyPage(QStringLiteral("Grid"))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Horizontal Grid Lines:"), this), 0, 0);
    // The entry's position is the value of horizGrid: 0 none, 1 all major ticks, 2 only Y = 0.
    // Inserting an entry in the middle would change what existing values mean.
    m_Horizontal = BindChoice(new QComboBox(this), &m_Data.horizGrid);
    m_Horizontal->addItems({QStringLiteral("None"), QStringLiteral("All major Y axis  ticks"), QStringLiteral("Y = 0 only")});
    grid->addWidget(m_Horizontal, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vertical Grid Lines"), this), 1, 0);
    m_Vertical = BindChoice(new QComboBox(this), &m_Data.vertGrid);
    m_Vertical->addItems({QStringLiteral("None"), QStringLiteral("All major X  axis ticks"), QStringLiteral("X = 0 only")});
    grid->addWidget(m_Vertical, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line thickness (points):"), this), 2, 0);
    // The range is checked when the page is read, so a thickness of 120 is refused and the field
    // keeps its old value.
    m_Thickness = BindNumber(new QLineEdit(this), &m_Data.line.thickness, DdxRange(0, 100));
    grid->addWidget(m_Thickness, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line color:"), this), 3, 0);
    m_ColorButton = BindColor(new CColorButton(1057, this), &m_Data.line.color);
    grid->addWidget(m_ColorButton, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Line style:"), this), 4, 0);
    m_StyleList = new CMarkerListBox(LINE_OR_ARROW_STYLE, this);
    m_StyleList->FillEntries(4);
    m_StyleList->setMaximumHeight(80);
    grid->addWidget(BindChoice(m_StyleList, &m_Data.line.style), 4, 1);
    // The empty row 5 takes the spare height, which keeps the controls together at the top.
    grid->setRowStretch(5, 1);
}

// Shared by both Graph pages; being protected, it can run only through a derived class. The bound
// fields already hold their in-class values here, and m_GraphStyle starts at -1, no style, until
// the owner sets one.
CGraphPropPage::CGraphPropPage(const QString& styleLabel, CDdxRange thicknessRange)
    : CPropertyPage(QStringLiteral("Graph"))
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(styleLabel, this), 0, 0);
    m_Style = BindChoice(new QComboBox(this), &m_GraphStyle);
    m_Style->addItems(
        {QStringLiteral("Polyline"), QStringLiteral("Vertical Lines"), QStringLiteral("Bars"), QStringLiteral("Histogram")});
    top->addWidget(m_Style, 0, 1);
    layout->addLayout(top);

    auto* line = new QGroupBox(QStringLiteral("Line"), this);
    auto* lg = new QGridLayout(line);
    lg->addWidget(new QLabel(QStringLiteral("Color:"), line), 0, 0);
    // The controls are children of the group box, but the bindings belong to the page, so one
    // UpdateData call covers both groups.
    m_LineColorButton = BindColor(new CColorButton(1057, line), &m_Line.color);
    lg->addWidget(m_LineColorButton, 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("Thickness (points):"), line), 1, 0);
    m_Thickness = BindNumber(new QLineEdit(line), &m_Line.thickness, thicknessRange);
    lg->addWidget(m_Thickness, 1, 1);
    layout->addWidget(line);

    auto* area = new QGroupBox(QStringLiteral("Area"), this);
    auto* ag = new QGridLayout(area);
    // Nothing here links this box to the fill colour below, so the colour can be changed while
    // filling is off.
    m_Fill = BindCheck(new QCheckBox(QStringLiteral("Fill Area under graph"), area), &m_FillUnder);
    ag->addWidget(m_Fill, 0, 0, 1, 2);
    ag->addWidget(new QLabel(QStringLiteral("Color:"), area), 1, 0);
    m_FillColorButton = BindColor(new CColorButton(1023, area), &m_FillColor);
    ag->addWidget(m_FillColorButton, 1, 1);
    layout->addWidget(area);
    layout->addStretch();
}

// A thickness of 150 is refused on this page but taken by CGraphProp3.
CGraphProp2::CGraphProp2() : CGraphPropPage(QStringLiteral("Style:"), DdxRange(0, 100)) {}

// The empty braces pass a default CDdxRange, which sets no limits on the thickness.
CGraphProp3::CGraphProp3() : CGraphPropPage(QStringLiteral("Graph Style:"), {}) {}
