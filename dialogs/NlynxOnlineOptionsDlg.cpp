/*
 * Builds the options form from a set of values, checks the typed numbers on OK and hands the
 * result back through Run. The constructor copies the values into the fields, and accept() reads
 * them into a second copy that replaces m_Values only when both numbers pass. Cancel therefore
 * leaves the caller's values as they were.
 */
#include "dialogs/NlynxOnlineOptionsDlg.h"

#include "platform/DataExchange.h"
#include "qtplatform/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CNlynxOnlineOptionsDlg::CNlynxOnlineOptionsDlg(const CNlynxOnlineValues& values, QWidget* parent)
    : QDialog(parent), m_Values(values) {
  setWindowTitle(QStringLiteral("Neuralynx Online Analysis Options"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QString::fromUtf8(kNlxServerName.label), this), 0, 0, 1, 3);
  m_Server = new QLineEdit(QString::fromStdString(values.m_ServerName), this);
  grid->addWidget(m_Server, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QString::fromUtf8(kNlxUpdatePeriod.label), this), 2, 0);
  m_Period = new QLineEdit(QString::fromStdString(FormatDdxInteger(values.m_UpdatePeriod)), this);
  grid->addWidget(m_Period, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("milliseconds"), this), 2, 2);
  m_ResetBox = new QCheckBox(QString::fromUtf8(kNlxReset.label), this);
  m_ResetBox->setChecked(values.m_Reset != 0);
  grid->addWidget(m_ResetBox, 3, 0);
  m_Minutes = new QLineEdit(QString::fromStdString(FormatDdxNumber(values.m_ResetPeriodMinutes)), this);
  grid->addWidget(m_Minutes, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("minutes"), this), 3, 2);
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_ResetBox, &QCheckBox::toggled, this, &CNlynxOnlineOptionsDlg::UpdateEnabled);
  // The box was set before its signal was connected, so the initial state of the minutes field has
  // to be applied here.
  UpdateEnabled();
}

void CNlynxOnlineOptionsDlg::UpdateEnabled() { m_Minutes->setEnabled(m_ResetBox->isChecked()); }

void CNlynxOnlineOptionsDlg::accept() {
  // Work on a copy: if the period is good but the minutes fail, m_Values still holds neither.
  CNlynxOnlineValues v = m_Values;
  std::string message;
  // A failed check shows the message, puts the cursor in the field and returns without calling the
  // base accept(), which keeps the dialog open.
  if (!ReadDdxInteger(m_Period->text().toStdString(), DdxRange(kNlxUpdatePeriod.lo, kNlxUpdatePeriod.hi), v.m_UpdatePeriod, message)) {
    QelMessageBox(this, kIconExclamation, message);
    m_Period->setFocus();
    return;
  }
  if (!ReadDdxNumber(m_Minutes->text().toStdString(), DdxRange(kNlxResetPeriodMinutes.lo, kNlxResetPeriodMinutes.hi), v.m_ResetPeriodMinutes, message)) {
    QelMessageBox(this, kIconExclamation, message);
    m_Minutes->setFocus();
    return;
  }
  v.m_ServerName = m_Server->text().toStdString();
  v.m_Reset = m_ResetBox->isChecked() ? 1 : 0;
  m_Values = v;
  QDialog::accept();
}

bool CNlynxOnlineOptionsDlg::Run(CNlynxOnlineValues& values, QWidget* parent) {
  CNlynxOnlineOptionsDlg dlg(values, parent);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  // Reached only after OK, so the values written back have passed the checks in accept().
  values = dlg.Values();
  return true;
}
