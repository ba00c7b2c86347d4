#include "widgets/MyComboBox.h"

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // Qt hides the list before it applies the chosen item: a choice ends the
    // close-up once it is in place, so the owner reads the new value.
    connect(this, &QComboBox::activated, this, [this] { FinishCloseUp(); });
}

void CMyComboBox::SetChoiceList(const std::string& choices)
{
    clear();
    size_t start = 0;
    while (start < choices.size()) {
        size_t end = choices.find('\n', start);
        if (end == std::string::npos) end = choices.size();
        addItem(QString::fromUtf8(choices.data() + start, static_cast<qsizetype>(end - start)));
        start = end + 1;
    }
}

void CMyComboBox::InitForCell(const std::string& choices, int value)
{
    m_CloseUpPending = false;
    SetChoiceList(choices);
    setCurrentIndex(value >= 0 && value < count() ? value : -1);
}

void CMyComboBox::NotifyOwner()
{
    if (m_Owner) m_Owner(kMyComboCloseUpCommand);
}

void CMyComboBox::showPopup()
{
    if (m_OnOpen) m_OnOpen();
    QComboBox::showPopup();
}

void CMyComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // Without a choice (the list was dismissed) the close-up ends when the
    // current event is done.
    m_CloseUpPending = true;
    QMetaObject::invokeMethod(this, [this] { FinishCloseUp(); }, Qt::QueuedConnection);
}

void CMyComboBox::FinishCloseUp()
{
    if (!m_CloseUpPending) return;
    m_CloseUpPending = false;
    NotifyOwner();
    emit CloseUp();
}

void CMyComboBox::EndEdit()
{
    NotifyOwner();
}
