/*
 * Shows two options for saving a template as check boxes and turns them back into 0 or 1; Run
 * wraps the modal round trip for callers that hold the flags as ints.
 */
#include "dialogs/TemplateSaveOptionsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

// The boxes start from the flags, with zero as unchecked and any other value as checked.
CTemplateSaveOptionsDlg::CTemplateSaveOptionsDlg(int savePath, int saveSel, QWidget* parent) : QDialog(parent) {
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

int CTemplateSaveOptionsDlg::SavePath() const { return m_Path->isChecked() ? 1 : 0; }
int CTemplateSaveOptionsDlg::SaveSel() const { return m_Sel->isChecked() ? 1 : 0; }

// Both flags change together or not at all: without OK the function leaves before the first
// assignment, and the false result tells the caller that nothing was chosen.
bool CTemplateSaveOptionsDlg::Run(int& savePath, int& saveSel, QWidget* parent) {
  CTemplateSaveOptionsDlg dlg(savePath, saveSel, parent);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  savePath = dlg.SavePath();
  saveSel = dlg.SaveSel();
  return true;
}
