/*
 * Builds the axis property pages and ties each input control to a field of the page's own m_Data.
 * The constructors create the controls and register the bindings, but no values move yet, so the
 * caller can still fill m_Data after construction. OnInitDialog then prepares what depends on that
 * data, and after it the fields reach the controls. UpdateData(true) carries the controls back
 * into the fields, and UpdateData(false) shows the fields again. Combo boxes and radio groups
 * exchange a position, so the order of their texts is part of the data's meaning.
 */
#include "dialogs/AxisPages.h"

#include "models/ElementPageModel.h"
#include "qtplatform/QtDrawingContext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The parent owns the edit. The width cap keeps number fields narrow when the grid column is
// wider.
QLineEdit* NewEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaximumWidth(120);
    return edit;
}

// Clearing loses the current choice, so this may run only before the bound field is shown in the
// combo. The new list needs the same number and order of entries, because the field holds the
// index.
void Refill(QComboBox* combo, const QStringList& items)
{
    combo->clear();
    combo->addItems(items);
}

} // namespace

// ---- Line

CXLineProp::CXLineProp() : CPropertyPage(QStringLiteral("Line"))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Thickness (points):"), this), 0, 0);
    // Thickness is limited to 0 to 100 points, while the tick size below is bound without a range.
    m_Thickness = BindNumber(NewEdit(this), &m_Data.line.thickness, DdxRange(0, 100));
    grid->addWidget(m_Thickness, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 1, 0);
    m_ColorButton = BindColor(new CColorButton(1057, this), &m_Data.line.color);
    grid->addWidget(m_ColorButton, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ticks:"), this), 2, 0);
    // The field receives the entry's index, here 0 for "Down" up to 3 for "None". Binding before
    // the entries exist works because the value is transferred later.
    m_TickStyle = BindChoice(new QComboBox(this), &m_Data.ticksStyle);
    m_TickStyle->addItems({QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Both"), QStringLiteral("None")});
    grid->addWidget(m_TickStyle, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tick size (points):"), this), 3, 0);
    m_TickSize = BindNumber(NewEdit(this), &m_Data.tickSize);
    grid->addWidget(m_TickSize, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Show Line:"), this), 4, 0);
    m_ShowLine = BindChoice(new QComboBox(this), &m_Data.showLine);
    m_ShowLine->addItems({QStringLiteral("Never"), QStringLiteral("Always"), QStringLiteral("Bottom Graph Only")});
    grid->addWidget(m_ShowLine, 4, 1);
    grid->setRowStretch(5, 1);
}

// m_XForm is set after construction, so the constructor lists the X axis texts and the Y axis
// replaces them here. Positions keep their meaning: ticksStyle 0 reads "Down" for X and "Left" for
// Y, and showLine 2 reads "Bottom Graph Only" or "Left Graph Only".
void CXLineProp::OnInitDialog()
{
    if (m_XForm) return;
    Refill(m_TickStyle, {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Both"), QStringLiteral("None")});
    Refill(m_ShowLine, {QStringLiteral("Never"), QStringLiteral("Always"), QStringLiteral("Left Graph Only")});
}

// ---- Numerics

CNumPropPage::CNumPropPage() : CPropertyPage(QStringLiteral("Numerics")) {}

// Fills six rows and returns the first free one, so a start at row 0 gives 6. The grid needs no
// parent yet, since the controls are created as children of the page. m_Distance is not created
// here: each derived constructor must do so, as its row differs between the axes.
int CNumPropPage::BuildCommon(QGridLayout* grid, int row, const QString& lastShowChoice, CDdxRange multiplyRange)
{
    grid->addWidget(new QLabel(QStringLiteral("Font:"), this), row, 0);
    // The label shows a separate string, not the font itself, so m_FontDescription must be
    // formatted again whenever m_Data.font changes.
    m_FontLabel = BindText(new QLabel(this), &m_FontDescription);
    m_FontLabel->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(m_FontLabel, row, 1, 1, 2);
    m_ChangeFont = new QPushButton(QStringLiteral("Change Font ..."), this);
    // Without this, Enter in one of the edits could press this button instead of the dialog's
    // default button.
    m_ChangeFont->setAutoDefault(false);
    connect(m_ChangeFont, &QPushButton::clicked, this, &CNumPropPage::ChangeFont);
    grid->addWidget(m_ChangeFont, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), row, 0);
    m_ColorButton = BindColor(new CColorButton(1057, this), &m_Data.font.color);
    grid->addWidget(m_ColorButton, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Show Numerics:"), this), row, 0);
    m_ShowNumerics = BindChoice(new QComboBox(this), &m_Data.showNumerics);
    // The caller's text takes index 2, the one choice whose wording depends on the axis.
    m_ShowNumerics->addItems({QStringLiteral("Never"), QStringLiteral("Always"), lastShowChoice});
    grid->addWidget(m_ShowNumerics, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Multiply By:"), this), row, 0);
    m_MultiplyBy = BindNumber(NewEdit(this), &m_Data.multiplyBy, multiplyRange);
    grid->addWidget(m_MultiplyBy, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Major Unit:"), this), row, 0);
    m_MajorAuto = BindCheck(new QCheckBox(QStringLiteral("Auto"), this), &m_Data.majorAuto);
    grid->addWidget(m_MajorAuto, row, 1);
    m_MajorStep = BindNumber(NewEdit(this), &m_Data.majorStep);
    grid->addWidget(m_MajorStep, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Minor Unit:"), this), row, 0);
    m_MinorAuto = BindCheck(new QCheckBox(QStringLiteral("Auto"), this), &m_Data.minorAuto);
    grid->addWidget(m_MinorAuto, row, 1);
    m_MinorStep = BindNumber(NewEdit(this), &m_Data.minorStep);
    grid->addWidget(m_MinorStep, row++, 2);
    return row;
}

// The description is derived from m_Data.font, which the caller fills after construction, so it is
// formatted here, just before the label receives it.
void CNumPropPage::OnInitDialog()
{
    m_FontDescription = FormatFontDescription(m_Data.font);
}

// The controls are read first because the final UpdateData(false) rewrites the whole page from the
// fields, and numbers typed but not yet stored would be lost. If an entry is refused, or
// ChangeFontFields returns false, the description and controls stay as they are.
void CNumPropPage::ChangeFont()
{
    if (!UpdateData(true)) return;
    if (!ChangeFontFields(this, m_Data.font)) return;
    m_FontDescription = FormatFontDescription(m_Data.font);
    UpdateData(false);
}

CXNumProp::CXNumProp()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The shared rows take 0 to 5, so the X axis's own rows start at 6. The multiplier range is
    // wider than the Y axis's 1e-7 to 1e7.
    int row = BuildCommon(grid, 0, QStringLiteral("Bottom Graph Only"), DdxRange(1e-9, 1e8));
    grid->addWidget(new QLabel(QStringLiteral("Minimum:"), this), row, 0);
    m_MinimumAuto = BindCheck(new QCheckBox(QStringLiteral("Auto"), this), &m_Data.minimumAuto);
    grid->addWidget(m_MinimumAuto, row, 1);
    m_Minimum = BindNumber(NewEdit(this), &m_Data.minimum);
    grid->addWidget(m_Minimum, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Maximum:"), this), row, 0);
    m_MaximumAuto = BindCheck(new QCheckBox(QStringLiteral("Auto"), this), &m_Data.maximumAuto);
    grid->addWidget(m_MaximumAuto, row, 1);
    m_Maximum = BindNumber(NewEdit(this), &m_Data.maximum);
    grid->addWidget(m_Maximum, row++, 2);
    // The label spans two columns so that the edit lines up with the minimum and maximum edits in
    // column 2.
    grid->addWidget(new QLabel(QStringLiteral("Distance from ticks (points):"), this), row, 0, 1, 2);
    m_Distance = BindNumber(NewEdit(this), &m_Data.distance);
    grid->addWidget(m_Distance, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Show Numerics At Ticks:"), this), row, 0);
    m_TicksNumerics = BindChoice(new QComboBox(this), &m_Data.ticksNumerics);
    m_TicksNumerics->addItems({QStringLiteral("All major ticks"), QStringLiteral("All major ticks except 0.0"),
                               QStringLiteral("Min and Max major ticks only"), QStringLiteral("Min and Max only")});
    grid->addWidget(m_TicksNumerics, row++, 1, 1, 2);
    layout->addLayout(grid);

    auto* units = new QGroupBox(QStringLiteral("Set X Axis Units"), this);
    auto* ul = new QVBoxLayout(units);
    ul->addWidget(new QLabel(
        QStringLiteral("If X axis is showing time, you can change the time units by specifying the following values "
                       "of Multiply by:"),
        units));
    // This table is only text and the user types the factor into "Multiply By". For example, 2.5
    // seconds with 1000 reads 2500 milliseconds, and 7200 seconds with 0.000277778 reads about 2
    // hours.
    auto* table = new QLabel(
        QStringLiteral("Units\t\tMultiply By\nseconds\t\t1.0\nmilliseconds\t1000.\nminutes\t\t0.016666667\nhours\t\t"
                       "0.000277778"),
        units);
    ul->addWidget(table);
    // Long text would otherwise set the minimum width of the page. The cast counts on the sentence
    // being the first item of this layout, so nothing but a label may be inserted before it.
    qobject_cast<QLabel*>(ul->itemAt(0)->widget())->setWordWrap(true);
    layout->addWidget(units);
    layout->addStretch();
}

CYNumProp::CYNumProp()
{
    auto* grid = new QGridLayout(this);
    int row = BuildCommon(grid, 0, QStringLiteral("Left Graph Only"), DdxRange(1e-7, 1e7));
    grid->addWidget(new QLabel(QStringLiteral("Distance from ticks (points):"), this), row, 0, 1, 2);
    m_Distance = BindNumber(NewEdit(this), &m_Data.distance);
    grid->addWidget(m_Distance, row++, 2);
    // After the distance row, row is 7, an empty row that takes the spare height and keeps the
    // controls at the top.
    grid->setRowStretch(row, 1);
}

// ---- Minimum and Maximum

CYAxisMinMaxPage::CYAxisMinMaxPage() : CPropertyPage(QStringLiteral("Minimum and Maximum"))
{
    auto* layout = new QVBoxLayout(this);
    // Builds one group box and hands its button group and edit back through the reference
    // parameters, which set the page's members. Button ids are the positions in texts, so they are
    // the values stored in the type field: 0 for the individual graph up to 4 for the same neuron.
    auto addGroup = [this, layout](const QString& title, const QStringList& texts, QButtonGroup*& group,
                                   QLineEdit*& fixed, double* fixedField, int* typeField) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        group = new QButtonGroup(box);
        for (int i = 0; i < texts.size(); ++i) {
            auto* radio = new QRadioButton(texts[i], box);
            group->addButton(radio, i);
            grid->addWidget(radio, i, 0);
            // The edit sits beside choice 2 and is created only there, so texts must have at least
            // three entries or the BindNumber below gets an unset pointer. By its wording, choice
            // 3 uses the same number as a factor of the graph mean.
            if (i == 2) {
                fixed = NewEdit(box);
                grid->addWidget(fixed, i, 1);
            }
        }
        BindRadio(group, typeField);
        BindNumber(fixed, fixedField);
        layout->addWidget(box);
    };
    addGroup(QStringLiteral("Maximum"),
             {QStringLiteral("Use individual graph maximum"),
              QStringLiteral("Use global maximum (maximum of all the graphs)"),
              QStringLiteral("Use user-specified maximum:"),
              QStringLiteral("Use the value equal to individual graph mean multiplied by user-specified maximum"),
              QStringLiteral("Use maximum of all the graphs with the same neuron")},
             m_MaxType, m_FixedMax, &m_Data.fixedMax, &m_Data.maxType);
    addGroup(QStringLiteral("Minimum"),
             {QStringLiteral("Use individual graph minimum"),
              QStringLiteral("Use global minimum (minimum of all the graphs)"),
              QStringLiteral("Use user-specified minimum:"),
              QStringLiteral("Use the value equal to individual graph mean multiplied by user-specified minimum"),
              QStringLiteral("Use minimum of all the graphs with the same neuron")},
             m_MinType, m_FixedMin, &m_Data.fixedMin, &m_Data.minType);
    layout->addStretch();
}
