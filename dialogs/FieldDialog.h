#pragma once
// A modal dialog whose controls are bound to plain member fields, like a
// property page: the caller fills the fields, DoModal puts them into the
// controls, OK reads them back through the same checks as the sheets (a
// refused value keeps the dialog open with the focus in its field), then
// OnOK may refuse too. Cancel leaves the fields as the caller filled them.
// Enter is OK, Esc is Cancel, tab order is the order of the controls.
#include "widgets/PropertySheet.h"

#include <QDialog>
#include <QDialogButtonBox>

#include <functional>

class QVBoxLayout;

class CFieldDialog : public QDialog {
public:
    CFieldDialog(const QString& title, QWidget* parent = nullptr);

    // The controls go into Body(); Page() binds them.
    CPropertyPage* Page() const { return m_Page; }
    QVBoxLayout* Body() const { return m_Body; }
    QDialogButtonBox* Buttons() const { return m_Buttons; }
    QPushButton* OkButton() const { return m_Buttons->button(QDialogButtonBox::Ok); }
    // A single button ("Close") that ends the dialog as OK does.
    void UseCloseButton(const QString& text = QStringLiteral("Close"));

    bool UpdateData(bool save) { return m_Page->UpdateData(save); }
    // OnInitDialog, then the fields into the controls; once.
    void InitDialog();
    // 1 (OK) or 2 (Cancel).
    int DoModal();
    void accept() override;
    // Dialogs whose fields count however they close (no Cancel button) read
    // them on Esc too.
    void SetReadOnClose(bool read) { m_ReadOnClose = read; }
    void reject() override;

    // Tests answer dialogs here: called inside the modal loop of DoModal.
    static std::function<void(CFieldDialog&)> s_OnShown;

protected:
    virtual void OnInitDialog() {}
    // After the fields were read; false keeps the dialog open.
    virtual bool OnOK() { return true; }

private:
    CPropertyPage* m_Page;
    QVBoxLayout* m_Body;
    QDialogButtonBox* m_Buttons;
    bool m_Initialised = false;
    bool m_ReadOnClose = false;
};
