#pragma once
// A page of options whose rows are built from their descriptors: the row's
// text and control come from the descriptor, and the page keeps each field
// bound to its option, so the sheet's owner exchanges a page's fields with
// the options in one step (CopyOptions) instead of one line per field.
#include "widgets/PropertySheet.h"
#include "platform/OptionDesc.h"

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

class COptionPage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;

    // The page's fields, in the order their rows were made.
    const OptionBindings& Bindings() const { return m_Bindings; }

    // The row the descriptor's control asks for (Check, Radio, Combo, Edit).
    void AddOptionRow(QVBoxLayout* layout, const IntOption& option, int* field);
    QCheckBox* AddOptionCheck(QVBoxLayout* layout, const IntOption& option, int* field);
    // The buttons with ids 0..n-1, in a group box titled by the label when
    // there is one.
    QButtonGroup* AddOptionRadios(QVBoxLayout* layout, const IntOption& option, int* field);
    // The label and the list on one line.
    QComboBox* AddOptionCombo(QVBoxLayout* layout, const IntOption& option, int* field);
    // The label and the edit on one line; numbers checked against the range.
    QLineEdit* AddOptionEdit(QVBoxLayout* layout, const IntOption& option, int* field);
    QLineEdit* AddOptionEdit(QVBoxLayout* layout, const DoubleOption& option, double* field);
    QLineEdit* AddOptionEdit(QVBoxLayout* layout, const TextOption& option, std::string* field);

    // For rows laid out by hand: the field joins the page's bindings.
    template <class T>
    void BindOptionField(const OptionDesc<T>& option, OptionValue<T>& field)
    {
        m_Bindings.push_back(BindOption(option, field));
    }

private:
    OptionBindings m_Bindings;
};
