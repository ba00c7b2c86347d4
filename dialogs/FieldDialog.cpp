/*
 * Runs a modal dialog around one property page whose bindings carry values between controls and
 * fields. DoModal initialises the dialog, shows it and maps the outcome to 1 or 2; accept reads
 * the controls, then asks OnOK, and closes only if both agree.
 */
#include "dialogs/FieldDialog.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

std::function<void(CFieldDialog&)> CFieldDialog::s_OnShown;

CFieldDialog::CFieldDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_Page = new CPropertyPage(title, this);
    m_Body = new QVBoxLayout(m_Page);
    m_Body->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Page);
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_Buttons);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &CFieldDialog::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CFieldDialog::UseCloseButton(const QString& text)
{
    // The button keeps its Ok role, so under its new text it still goes through accept and
    // OkButton still finds it.
    m_Buttons->setStandardButtons(QDialogButtonBox::Ok);
    OkButton()->setText(text);
}

void CFieldDialog::InitDialog()
{
    if (m_Initialised)
        return;
    // Set before OnInitDialog, so that a nested call from an override returns at once.
    m_Initialised = true;
    OnInitDialog();
    m_Page->UpdateData(false);
    if (QPushButton* ok = OkButton())
        ok->setDefault(true);
}

int CFieldDialog::DoModal()
{
    InitDialog();
    // The zero timer fires once exec() runs its event loop; the hook is tested again because it
    // may have been cleared by then.
    if (s_OnShown)
        QTimer::singleShot(0, this, [this] {
            if (s_OnShown)
                s_OnShown(*this);
        });
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CFieldDialog::accept()
{
    // Covers a dialog accepted without DoModal, where unfilled controls would otherwise overwrite
    // the caller's fields.
    InitDialog();
    if (!m_Page->UpdateData(true) || !OnOK())
        return;
    QDialog::accept();
}

void CFieldDialog::reject()
{
    if (m_ReadOnClose && m_Initialised)
        m_Page->UpdateData(true);
    QDialog::reject();
}
