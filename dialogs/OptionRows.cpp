/*
 * Turns option descriptors into rows of controls on a page. The builders first record the option
 * and its field through BindOptionField and then tie a control to the same field, so a value can
 * pass from option to field to control and back. AddOptionRow chooses the builder for integer
 * options by the descriptor's control kind; options of type double and text have their own
 * AddOptionEdit overloads.
 */
#include "dialogs/OptionRows.h"

#include "dialogs/PageControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// One choice per line: "A\nB" gives two entries, at 0 and 1. Empty lines are kept, so a trailing
// newline would add a blank choice.
QStringList ChoiceLines(const char* choices) { return QString::fromUtf8(choices).split(QLatin1Char('\n')); }

template <class T>
CDdxRange RangeOf(const OptionDesc<T>& option)
{
    // Without limits the descriptor's lo and hi are ignored and a default range is passed on.
    return option.Ranged() ? DdxRange(option.lo, option.hi) : CDdxRange{};
}

} // namespace

void COptionPage::AddOptionRow(QVBoxLayout* layout, const IntOption& option, int* field)
{
    switch (option.control) {
    case OptionControl::Check:
        AddOptionCheck(layout, option, field);
        break;
    case OptionControl::Radio:
        AddOptionRadios(layout, option, field);
        break;
    case OptionControl::Combo:
        AddOptionCombo(layout, option, field);
        break;
    case OptionControl::Edit:
        AddOptionEdit(layout, option, field);
        break;
    // Makes no row and no binding either, so such a field is missing from Bindings() unless
    // BindOptionField is called for it.
    case OptionControl::None:
        break;
    }
}

QCheckBox* COptionPage::AddOptionCheck(QVBoxLayout* layout, const IntOption& option, int* field)
{
    BindOptionField(option, *field);
    return AddCheckRow(this, layout, option.label, field);
}

QButtonGroup* COptionPage::AddOptionRadios(QVBoxLayout* layout, const IntOption& option, int* field)
{
    BindOptionField(option, *field);
    // An empty label means no group box, and the buttons go straight into the page's layout. The
    // first character is read unchecked, so the label must not be null.
    QVBoxLayout* rows = *option.label ? AddGroup(this, layout, option.label) : layout;
    auto* group = new QButtonGroup(this);
    int id = 0;
    for (const QString& text : ChoiceLines(option.choices)) {
        auto* button = new QRadioButton(text, this);
        // Ids count up from 0 in line order, so the field holds the line number of the choice: the
        // third line is stored as 2.
        group->addButton(button, id++);
        rows->addWidget(button);
    }
    BindRadio(group, field);
    return group;
}

QComboBox* COptionPage::AddOptionCombo(QVBoxLayout* layout, const IntOption& option, int* field)
{
    BindOptionField(option, *field);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(option.label), this));
    auto* combo = new QComboBox(this);
    // The combo stores the row, so the order of the descriptor's lines fixes the meaning of saved
    // values.
    combo->addItems(ChoiceLines(option.choices));
    row->addWidget(combo);
    layout->addLayout(row);
    BindChoice(combo, field);
    return combo;
}

QLineEdit* COptionPage::AddOptionEdit(QVBoxLayout* layout, const IntOption& option, int* field)
{
    BindOptionField(option, *field);
    // BindInteger returns the edit it was given, so the caller gets the row's control already
    // bound.
    return BindInteger(AddEditRow(this, layout, option.label), field, RangeOf(option));
}

QLineEdit* COptionPage::AddOptionEdit(QVBoxLayout* layout, const DoubleOption& option, double* field)
{
    BindOptionField(option, *field);
    return BindNumber(AddEditRow(this, layout, option.label), field, RangeOf(option));
}

QLineEdit* COptionPage::AddOptionEdit(QVBoxLayout* layout, const TextOption& option, std::string* field)
{
    BindOptionField(option, *field);
    return BindText(AddEditRow(this, layout, option.label), field);
}
