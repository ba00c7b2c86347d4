/*
 * Asks with two check boxes what is saved along with a template; Run starts them from the caller's
 * flags and copies them back after OK.
 */
#include "dialogs/TemplateOptionsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

// Any non-zero flag checks its box, so a 5 comes back from SavePath as 1.
CTemplateOptionsDlg::CTemplateOptionsDlg(int savePath, int saveSel, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Template Options"));
  auto* layout = new QVBoxLayout(this);
  m_Path = new QCheckBox(QStringLiteral("Save Reference to the Data File"), this);
  m_Path->setChecked(savePath != 0);
  m_Sel = new QCheckBox(QStringLiteral("Save the List of Selected Variables"), this);
  m_Sel->setChecked(saveSel != 0);
  layout->addWidget(m_Path);
  layout->addWidget(m_Sel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CTemplateOptionsDlg::SavePath() const { return m_Path->isChecked() ? 1 : 0; }
int CTemplateOptionsDlg::SaveSel() const { return m_Sel->isChecked() ? 1 : 0; }

// The references are written only after OK. Cancel, Escape or closing the window returns false and
// leaves the caller's values exactly as they were.
bool CTemplateOptionsDlg::Run(int& savePath, int& saveSel, QWidget* parent) {
  CTemplateOptionsDlg dlg(savePath, saveSel, parent);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  savePath = dlg.SavePath();
  saveSel = dlg.SaveSel();
  return true;
}
