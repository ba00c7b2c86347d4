#pragma once
// Rows of controls that pages and field dialogs build again and again: a
// bound check box, a labelled edit, a group of radio buttons with ids 0..n-1,
// and an edit with its "Browse..." button.
#include <QString>

#include <functional>
#include <initializer_list>

class CPropertyPage;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

QCheckBox* AddCheckRow(CPropertyPage* page, QVBoxLayout* layout, const char* text, int* field);
// The label and the edit on one line; the caller binds the edit.
QLineEdit* AddEditRow(QWidget* owner, QVBoxLayout* layout, const char* label);
QButtonGroup* AddRadioRows(QWidget* owner, QVBoxLayout* layout, std::initializer_list<const char*> texts);
// The radio rows bound to the page's field.
QButtonGroup* AddRadios(CPropertyPage* page, QVBoxLayout* layout, std::initializer_list<const char*> texts, int* field);
// A titled group box on its own row; its controls go into the returned layout.
QVBoxLayout* AddGroup(QWidget* owner, QVBoxLayout* layout, const char* title);
// The label (none when null) on its own line, then the edit and "Browse...",
// whose click runs browse.
QLineEdit* AddBrowseRow(QWidget* owner, QVBoxLayout* layout, const char* label, std::function<void()> browse,
                        bool labelOnSameLine = false, QPushButton** button = nullptr);
