/*
 * Fills a non-editable combo box from newline-separated text and calls its owner, when one is set,
 * each time the list closes or editing ends.
 */
#include "graphics/gui/MyComboBox.h"

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
}

void CMyComboBox::SetChoiceList(const std::string& choices)
{
    clear();
    size_t start = 0;
    while (start < choices.size()) {
        size_t end = choices.find('\n', start);
        if (end == std::string::npos) end = choices.size();
        addItem(QString::fromUtf8(choices.data() + start, static_cast<qsizetype>(end - start)));
        // Steps past the newline: two in a row give an empty entry, a trailing one gives none.
        start = end + 1;
    }
}

void CMyComboBox::NotifyOwner()
{
    if (m_Owner) m_Owner(kMyComboCloseUpCommand);
}

void CMyComboBox::hidePopup()
{
    QComboBox::hidePopup();
    NotifyOwner();
    emit CloseUp();
}

void CMyComboBox::EndEdit()
{
    NotifyOwner();
}
