/*
 * Keeps the option itself in m_SaveBeforeRun and uses the check box only while the dialog is up.
 * Run refills the box at each start, so a tick changed before Cancel is gone the next time.
 */
#include "editor/ScriptOptionsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace qelscript {

std::function<void(CScriptOptionsDlg&)> CScriptOptionsDlg::s_OnShown;

CScriptOptionsDlg::CScriptOptionsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Options"));
  auto* layout = new QVBoxLayout(this);
  m_SaveBox = new QCheckBox(QStringLiteral("&Save script before executing Run command"), this);
  layout->addWidget(m_SaveBox);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int CScriptOptionsDlg::Run() {
  m_SaveBox->setChecked(m_SaveBeforeRun != 0);
  // Queued before exec because exec blocks until the dialog closes; the zero timer then fires
  // inside its event loop.
  if (s_OnShown)
    QTimer::singleShot(0, this, [this] { s_OnShown(*this); });
  const int result = exec();
  if (result == QDialog::Accepted)
    m_SaveBeforeRun = m_SaveBox->isChecked() ? 1 : 0;
  return result;
}

} // namespace qelscript
