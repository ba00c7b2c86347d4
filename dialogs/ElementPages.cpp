/*
 * Builds the widgets of the four pages and ties the inputs to the pages' public members. The
 * constructors pass member addresses to the Bind calls before the owner has filled those members,
 * so whatever depends on their values waits for OnInitDialog. UpdateData(true) then carries the
 * controls into the members and UpdateData(false) carries them back. The text page adds font and
 * token commands, and the location page recalculates its numbers when units or alignment change.
 */
#include "dialogs/ElementPages.h"

#include "graphics/Element.h"
#include "graphics/LineOrArrow.h"
#include "qtplatform/QtDrawingContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the number fields of these pages one common width limit; the text edit of CTextProp is
// made directly because it needs more room.
QLineEdit* NewEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(110);
    return edit;
}

} // namespace

// ---- Border and Area

CRectProp::CRectProp() : CPropertyPage(QStringLiteral("Border and Area"))
{
    auto* layout = new QVBoxLayout(this);
    auto* border = new QGroupBox(QStringLiteral("Border"), this);
    auto* grid = new QGridLayout(border);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), border), 0, 0);
    m_BorderColorButton = BindColor(new CColorButton(1057, border), &m_Data.border.color);
    grid->addWidget(m_BorderColorButton, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Thickness (points):"), border), 1, 0);
    // The range given here bounds the thickness to 0 to 100 points.
    m_Thickness = BindNumber(NewEdit(border), &m_Data.border.thickness, DdxRange(0, 100));
    grid->addWidget(m_Thickness, 1, 1);
    auto* sides = new QGroupBox(QStringLiteral("Draw borders"), border);
    auto* sideLayout = new QHBoxLayout(sides);
    m_Left = BindCheck(new QCheckBox(QStringLiteral("Left"), sides), &m_Data.borderLeft);
    m_Right = BindCheck(new QCheckBox(QStringLiteral("Right"), sides), &m_Data.borderRight);
    m_Top = BindCheck(new QCheckBox(QStringLiteral("Top"), sides), &m_Data.borderTop);
    m_Bottom = BindCheck(new QCheckBox(QStringLiteral("Bottom"), sides), &m_Data.borderBottom);
    // The order of this list is the order of the boxes on the page, left to right.
    for (QCheckBox* box : {m_Left, m_Right, m_Top, m_Bottom}) sideLayout->addWidget(box);
    grid->addWidget(sides, 2, 0, 1, 2);
    layout->addWidget(border);

    auto* area = new QGroupBox(QStringLiteral("Area"), this);
    auto* areaLayout = new QGridLayout(area);
    m_FillArea = BindCheck(new QCheckBox(QStringLiteral("Fill Area"), area), &m_Data.fillArea);
    areaLayout->addWidget(m_FillArea, 0, 0, 1, 2);
    areaLayout->addWidget(new QLabel(QStringLiteral("Color:"), area), 1, 0);
    m_AreaColorButton = BindColor(new CColorButton(1023, area), &m_Data.areaColor);
    areaLayout->addWidget(m_AreaColorButton, 1, 1);
    layout->addWidget(area);
    layout->addStretch();
}

// ---- Text page

CTextProp::CTextProp(const QString& caption) : CPropertyPage(caption)
{
    // The mode is not known yet at this point, since the owner sets m_Mode after construction. The
    // page is therefore built complete, in its text element form, and OnInitDialog hides or
    // relabels what the mode does not use.
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Text:"), this), 0, 0);
    m_TextEdit = BindText(new QLineEdit(this), &m_Text);
    m_TextEdit->setMinimumWidth(260);
    grid->addWidget(m_TextEdit, 0, 1, 1, 2);
    m_InsertButton = new CMenuButton(QStringLiteral("Insert"), this);
    m_InsertMenu = new QMenu(m_InsertButton);
    for (const CInsertToken& t : InsertMenuTokens()) {
        // The lambda below captures this string by value, so the menu action keeps its own copy of
        // the token for as long as it exists.
        const std::string token = t.token;
        m_InsertMenu->addAction(QString::fromUtf8(t.menuText), this, [this, token] { InsertToken(token); });
    }
    m_InsertButton->AttachMenu(m_InsertMenu);
    grid->addWidget(m_InsertButton, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("Font:"), this), 1, 0);
    // The label shows m_FontDescription, a text derived from m_Font, so it has to be formatted
    // again whenever the font changes.
    m_FontLabel = BindText(new QLabel(this), &m_FontDescription);
    m_FontLabel->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(m_FontLabel, 1, 1, 1, 2);
    m_ChangeFont = new QPushButton(QStringLiteral("Change Font ..."), this);
    // Push buttons in a dialog are auto-default in Qt; switching that off keeps Enter in the text
    // field from opening the font chooser.
    m_ChangeFont->setAutoDefault(false);
    connect(m_ChangeFont, &QPushButton::clicked, this, &CTextProp::ChangeFont);
    grid->addWidget(m_ChangeFont, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 2, 0);
    // The colour is part of m_Font itself, so the button and ChangeFont work on the same struct.
    m_ColorButton = BindColor(new CColorButton(1057, this), &m_Font.color);
    grid->addWidget(m_ColorButton, 2, 1);

    m_ChoiceLabel = new QLabel(QStringLiteral("Orientation:"), this);
    grid->addWidget(m_ChoiceLabel, 3, 0);
    m_ChoiceCombo = BindChoice(new QComboBox(this), &m_Choice);
    m_ChoiceCombo->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    grid->addWidget(m_ChoiceCombo, 3, 1);

    m_DistanceLabel = new QLabel(QStringLiteral("Distance from numerics (points):"), this);
    grid->addWidget(m_DistanceLabel, 4, 0, 1, 2);
    m_DistanceEdit = BindNumber(NewEdit(this), &m_Distance);
    grid->addWidget(m_DistanceEdit, 4, 2);
    grid->setRowStretch(5, 1);
}

void CTextProp::OnInitDialog()
{
    // The description is formatted here because the owner fills m_Font after the constructor has
    // run.
    m_FontDescription = FormatFontDescription(m_Font);
    if (m_Mode == TEXT_PAGE_NO_ORIENTATION) {
        m_ChoiceCombo->setEnabled(false);
        m_ChoiceCombo->hide();
        m_ChoiceLabel->hide();
    } else if (m_Mode == TEXT_PAGE_X_TITLE || m_Mode == TEXT_PAGE_Y_TITLE) {
        m_ChoiceLabel->setText(QStringLiteral("Show Label"));
        // Clearing drops the orientation entries and the current index, so m_Choice has to reach
        // the combo after this refill. The new order gives the stored numbers their meaning: 0
        // never, 1 always, 2 one graph only. A stored 2 thus reads "Bottom Graph Only" for the X
        // title and "Left Graph Only" for the Y title.
        m_ChoiceCombo->clear();
        m_ChoiceCombo->addItems({QStringLiteral("Never"), QStringLiteral("Always"),
                                 m_Mode == TEXT_PAGE_X_TITLE ? QStringLiteral("Bottom Graph Only")
                                                             : QStringLiteral("Left Graph Only")});
    }
    // A text element leaves the flag at 0 and loses the field; the axis title pages set it to 1.
    if (!m_DistanceShown) {
        m_DistanceLabel->hide();
        m_DistanceEdit->setEnabled(false);
        m_DistanceEdit->hide();
    }
}

void CTextProp::ChangeFont()
{
    // Collects what the user has typed or picked so far, including the colour in m_Font. Without
    // this, the UpdateData(false) at the end would put older member values back over the controls.
    // If the controls cannot be read, the font chooser is not opened.
    if (!UpdateData(true)) return;
    // A false result ends the command before the description and the controls are refreshed.
    if (!ChangeFontFields(this, m_Font)) return;
    m_FontDescription = FormatFontDescription(m_Font);
    UpdateData(false);
}

void CTextProp::InsertToken(const std::string& token)
{
    // Positions of the edit count characters; the text is replaced whole so
    // the token lands where the selection was.
    const QString text = m_TextEdit->text();
    // Without a selection selectionStart is -1, so the cursor position is used and the length is
    // 0, which makes this a plain insertion. With "cd" selected in "abcdef", start is 2 and length
    // 2; a token "<x>" then gives "ab<x>ef" with the cursor at 5.
    int start = m_TextEdit->hasSelectedText() ? m_TextEdit->selectionStart() : m_TextEdit->cursorPosition();
    const int length = m_TextEdit->hasSelectedText() ? static_cast<int>(m_TextEdit->selectedText().size()) : 0;
    start = std::clamp(start, 0, static_cast<int>(text.size()));
    const QString result = text.left(start) + QString::fromStdString(token) + text.mid(start + length);
    // setText moves the cursor to the end, so the position must be set after it. The member m_Text
    // is not touched here; it follows when the page's controls are next read.
    m_TextEdit->setText(result);
    // The token is measured as a QString because cursor positions count its characters; the
    // std::string size counts bytes and would be too large for non-ASCII text.
    m_TextEdit->setCursorPosition(start + static_cast<int>(QString::fromStdString(token).size()));
    m_TextEdit->setFocus();
}

// ---- Line page

CLineProp::CLineProp() : CPropertyPage(QStringLiteral("Properties"))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 0, 0);
    m_ColorButton = BindColor(new CColorButton(1057, this), &m_Data.line.color);
    grid->addWidget(m_ColorButton, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Thickness:"), this), 1, 0);
    m_Thickness = BindNumber(NewEdit(this), &m_Data.line.thickness);
    grid->addWidget(m_Thickness, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("(pts)"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Style:"), this), 2, 0);
    m_StyleList = new CMarkerListBox(LINE_OR_ARROW_STYLE, this);
    m_StyleList->FillEntries(4);
    m_StyleList->setMaximumHeight(80);
    // BindChoice hands the list back, so binding and placing happen in one expression. The
    // selected row number is what lands in style, and likewise in arrow below.
    grid->addWidget(BindChoice(m_StyleList, &m_Data.line.style), 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Arrow style:"), this), 3, 0);
    m_ArrowList = new CMarkerListBox(LINE_OR_ARROW_HEAD, this);
    m_ArrowList->FillEntries(4);
    m_ArrowList->setMaximumHeight(80);
    grid->addWidget(BindChoice(m_ArrowList, &m_Data.arrow), 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Arrow Size:"), this), 4, 0);
    m_ArrowSize = BindNumber(NewEdit(this), &m_Data.arrowSize);
    grid->addWidget(m_ArrowSize, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("(pts)"), this), 4, 2);
    grid->setRowStretch(5, 1);
}

// ---- Location

CCoordPage::CCoordPage() : CPropertyPage(QStringLiteral("Location"))
{
    auto* layout = new QVBoxLayout(this);
    auto* horiz = new QGroupBox(QStringLiteral("Horizontal"), this);
    auto* hg = new QGridLayout(horiz);
    hg->addWidget(new QLabel(QStringLiteral("Units:"), horiz), 0, 0);
    // The index of an entry is the value stored in xUnits, from 0 for "Graph Size" to 3 for
    // "Inches From Right", and xAlign works the same way. Reordering the entries would change the
    // meaning of stored locations.
    m_XUnits = BindChoice(new QComboBox(horiz), &m_Data.xUnits);
    m_XUnits->addItems({QStringLiteral("Graph Size"), QStringLiteral("Graph Data"), QStringLiteral("Inches From Left"),
                        QStringLiteral("Inches From Right")});
    hg->addWidget(m_XUnits, 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("Alignment:"), horiz), 1, 0);
    m_XAlign = BindChoice(new QComboBox(horiz), &m_Data.xAlign);
    m_XAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    hg->addWidget(m_XAlign, 1, 1);
    m_XLabel = new QLabel(QStringLiteral("Coordinate:"), horiz);
    hg->addWidget(m_XLabel, 2, 0);
    m_X = BindNumber(NewEdit(horiz), &m_Data.x);
    hg->addWidget(m_X, 2, 1);
    m_WidthLabel = new QLabel(QStringLiteral("Width:"), horiz);
    hg->addWidget(m_WidthLabel, 3, 0);
    m_Width = BindNumber(NewEdit(horiz), &m_Data.width);
    hg->addWidget(m_Width, 3, 1);
    layout->addWidget(horiz);

    auto* vert = new QGroupBox(QStringLiteral("Vertical"), this);
    auto* vg = new QGridLayout(vert);
    vg->addWidget(new QLabel(QStringLiteral("Units:"), vert), 0, 0);
    // Same index rule as in the horizontal group, with 2 measured from the top and 3 from the
    // bottom.
    m_YUnits = BindChoice(new QComboBox(vert), &m_Data.yUnits);
    m_YUnits->addItems({QStringLiteral("Graph Size"), QStringLiteral("Graph Data"), QStringLiteral("Inches From Top"),
                        QStringLiteral("Inches From Bottom")});
    vg->addWidget(m_YUnits, 0, 1);
    vg->addWidget(new QLabel(QStringLiteral("Alignment:"), vert), 1, 0);
    m_YAlign = BindChoice(new QComboBox(vert), &m_Data.yAlign);
    m_YAlign->addItems({QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
    vg->addWidget(m_YAlign, 1, 1);
    m_YLabel = new QLabel(QStringLiteral("Coordinate:"), vert);
    vg->addWidget(m_YLabel, 2, 0);
    m_Y = BindNumber(NewEdit(vert), &m_Data.y);
    vg->addWidget(m_Y, 2, 1);
    m_HeightLabel = new QLabel(QStringLiteral("Height:"), vert);
    vg->addWidget(m_HeightLabel, 3, 0);
    m_Height = BindNumber(NewEdit(vert), &m_Data.height);
    vg->addWidget(m_Height, 3, 1);
    layout->addWidget(vert);
    layout->addStretch();

    // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
    // page from m_Data does not start a recalculation. Picking the entry that is already current
    // does emit it.
    connect(m_XUnits, &QComboBox::activated, this, &CCoordPage::OnXChanged);
    connect(m_XAlign, &QComboBox::activated, this, &CCoordPage::OnXChanged);
    connect(m_YUnits, &QComboBox::activated, this, &CCoordPage::OnYChanged);
    connect(m_YAlign, &QComboBox::activated, this, &CCoordPage::OnYChanged);
}

void CCoordPage::OnInitDialog()
{
    // The owner sets the element after construction, so the kind can be looked up no earlier than
    // here. A null element gets the layout of KIND_OTHER. The layout's texts replace the
    // constructor's placeholder labels.
    const CLocationLayout l = LocationLayoutForKind(m_Data.element ? m_Data.element->GetKind() : KIND_OTHER);
    m_XLabel->setText(QString::fromStdString(l.xLabel));
    m_WidthLabel->setText(QString::fromStdString(l.widthLabel));
    m_YLabel->setText(QString::fromStdString(l.yLabel));
    m_HeightLabel->setText(QString::fromStdString(l.heightLabel));
    // Fields that do not apply to the kind are disabled but stay visible.
    m_X->setEnabled(l.x);
    m_XUnits->setEnabled(l.xUnits);
    m_XAlign->setEnabled(l.xAlign);
    m_Width->setEnabled(l.width);
    m_Y->setEnabled(l.y);
    m_YUnits->setEnabled(l.yUnits);
    m_YAlign->setEnabled(l.yAlign);
    m_Height->setEnabled(l.height);
}

void CCoordPage::OnXChanged()
{
    // Both indexes must be in m_Data before the recalculation, which gets nothing but that struct.
    // Choosing "Inches From Left", for example, stores 2 in xUnits, and the resulting x and width
    // are then written into their fields.
    m_Data.xUnits = m_XUnits->currentIndex();
    m_Data.xAlign = m_XAlign->currentIndex();
    RecalcLocationX(m_Data);
    m_X->setText(QString::fromStdString(FormatDdxNumber(m_Data.x)));
    m_Width->setText(QString::fromStdString(FormatDdxNumber(m_Data.width)));
}

void CCoordPage::OnYChanged()
{
    // The vertical twin of OnXChanged: it refreshes the y and height fields and leaves the
    // horizontal ones alone.
    m_Data.yUnits = m_YUnits->currentIndex();
    m_Data.yAlign = m_YAlign->currentIndex();
    RecalcLocationY(m_Data);
    m_Y->setText(QString::fromStdString(FormatDdxNumber(m_Data.y)));
    m_Height->setText(QString::fromStdString(FormatDdxNumber(m_Data.height)));
}
