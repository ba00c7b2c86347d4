/*
 * Builds rows of controls and appends them to a caller's layout. The owner or page passed in is
 * the Qt parent of the widgets, so they are deleted with it and the returned pointers carry no
 * ownership. AddCheckRow and AddRadios also bind the control to an int field, which must stay
 * valid as long as the page uses it.
 */
#include "dialogs/PageControls.h"

#include "widgets/PropertySheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QCheckBox* AddCheckRow(CPropertyPage* page, QVBoxLayout* layout, const char* text, int* field)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), page);
    layout->addWidget(box);
    page->BindCheck(box, field);
    return box;
}

QLineEdit* AddEditRow(QWidget* owner, QVBoxLayout* layout, const char* label)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(label), owner));
    auto* edit = new QLineEdit(owner);
    row->addWidget(edit);
    layout->addLayout(row);
    return edit;
}

QButtonGroup* AddRadioRows(QWidget* owner, QVBoxLayout* layout, std::initializer_list<const char*> texts)
{
    // The group makes its own buttons exclusive, so several groups can share one owner without
    // unchecking each other.
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* text : texts) {
        auto* button = new QRadioButton(QString::fromUtf8(text), owner);
        // Ids follow the order of the texts: three texts get 0, 1 and 2. Reordering them changes
        // the meaning of a bound field.
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    return group;
}

QButtonGroup* AddRadios(CPropertyPage* page, QVBoxLayout* layout, std::initializer_list<const char*> texts, int* field)
{
    QButtonGroup* group = AddRadioRows(page, layout, texts);
    page->BindRadio(group, field);
    return group;
}

QVBoxLayout* AddGroup(QWidget* owner, QVBoxLayout* layout, const char* title)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), owner);
    layout->addWidget(group);
    return new QVBoxLayout(group);
}

QLineEdit* AddBrowseRow(QWidget* owner, QVBoxLayout* layout, const char* label, std::function<void()> browse,
                        bool labelOnSameLine, QPushButton** buttonOut)
{
    auto* row = new QHBoxLayout;
    if (label) {
        auto* text = new QLabel(QString::fromUtf8(label), owner);
        if (labelOnSameLine)
            row->addWidget(text);
        else
            layout->addWidget(text);
    }
    auto* edit = new QLineEdit(owner);
    edit->setMinimumWidth(300);
    row->addWidget(edit);
    auto* button = new QPushButton(QStringLiteral("Browse..."), owner);
    button->setAutoDefault(false);
    row->addWidget(button);
    layout->addLayout(row);
    // With owner as context, the connection ends when owner is destroyed, so browse is not run
    // after that.
    QObject::connect(button, &QPushButton::clicked, owner, std::move(browse));
    if (buttonOut)
        *buttonOut = button;
    return edit;
}
