/*
 * Tells the user that a variable name is taken and returns the state of one check box.
 * AskUniqueName sets m_Name and m_Check, InitDialog copies them into the controls on show, and
 * done copies the box back before the dialog closes.
 */
#include "dialogs/UniqNameDlg.h"

#include "dialogs/DialogHook.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

} // namespace

// Passing an empty function removes the hook, after which AskUniqueName takes its answer from
// m_Check again.
void SetUniqNameDlgHook(std::function<int(CUniqNameDlg&)> hook) { DialogHookOf<CUniqNameDlg>() = std::move(hook); }

CUniqNameDlg::CUniqNameDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("New Variable Name"));
  setObjectName(QStringLiteral("UniqNameDlg"));
  m_NameEdit = new QLineEdit(this);
  m_NameEdit->setObjectName(QStringLiteral("Name"));
  // The name is for display only; a new one is typed elsewhere, as the text below it says.
  m_NameEdit->setEnabled(false);
  m_CheckBox = new QCheckBox(
      QStringLiteral("I want Velmora to generate a unique name for me if there is a name collision"), this);
  auto* buttons = new QDialogButtonBox(this);
  // The accept role makes the button box emit accepted, which leads through accept to done.
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
  close->setDefault(true);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("A variable with the name"), this));
  nameRow->addWidget(m_NameEdit, 1);
  nameRow->addWidget(new QLabel(QStringLiteral("already exists"), this));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addWidget(new QLabel(QStringLiteral("Please provide a unique name in the 'Result Name' edit control"), this));
  layout->addWidget(m_CheckBox);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CUniqNameDlg::accept);
}

// Runs on each show, so the controls follow m_Name and m_Check again.
void CUniqNameDlg::showEvent(QShowEvent* e) {
  InitDialog();
  QDialog::showEvent(e);
}

void CUniqNameDlg::InitDialog() {
  m_NameEdit->setText(QString::fromStdString(m_Name));
  m_CheckBox->setChecked(m_Check != 0);
}

// QDialog's accept and reject both end here, so Close, Escape and the window's close button all
// store the box.
void CUniqNameDlg::done(int result) {
  // The box counts however the dialog closes.
  m_Check = m_CheckBox->isChecked() ? 1 : 0;
  QDialog::done(result);
}

int AskUniqueName(const std::string& name, int generate, QWidget* parent) {
  CUniqNameDlg dialog(parent);
  dialog.m_Name = name;
  dialog.m_Check = generate;
  // A hook answers with the check box itself.
  const int answer = ExecOrHook(dialog);
  // The dialog's result code is ignored without a hook, since closing in any way is a valid
  // answer. A hook's return value is passed on unchanged.
  return DialogHookOf<CUniqNameDlg>() ? answer : dialog.m_Check;
}
