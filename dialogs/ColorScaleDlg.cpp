/*
 * Edits a copy of the colour scale settings, which the caller reads through Data after the dialog
 * is accepted. The constructor fills the controls from the given data, and accept validates both
 * numbers before it stores anything.
 */
#include "dialogs/ColorScaleDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "platform/DataExchange.h"
#include "platform/Helpers.h"
#include "qtplatform/MessageBox.h"

CColorScaleDlg::CColorScaleDlg(const CColorScaleData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_MinType(new QComboBox(this)), m_MaxType(new QComboBox(this)),
      m_FixedMin(new QLineEdit(this)), m_FixedMax(new QLineEdit(this))
{
  setWindowTitle(tr("Color Scale Properties"));
  m_MinType->addItems({tr("Local Minimum"), tr("Global Minimum"), tr("Fixed Value")});
  m_MaxType->addItems({tr("Local Maximum"), tr("Global Maximum"), tr("Fixed Value")});
  auto* form = new QFormLayout(this);
  form->addRow(tr("Minimum Type:"), m_MinType);
  form->addRow(tr("Fixed Minimum:"), m_FixedMin);
  form->addRow(tr("Maximum Type:"), m_MaxType);
  form->addRow(tr("Fixed Maximum:"), m_FixedMax);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(box);
  // Only 0 to 2 name an entry; another value, such as 3, leaves the combo box without a choice.
  m_MinType->setCurrentIndex(data.minType >= 0 && data.minType < 3 ? data.minType : -1);
  m_MaxType->setCurrentIndex(data.maxType >= 0 && data.maxType < 3 ? data.maxType : -1);
  // Fifteen significant digits keep a value such as 0.1 readable as "0.1" instead of exposing its
  // binary rounding.
  m_FixedMin->setText(QString::number(data.fixedMin, 'g', 15));
  m_FixedMax->setText(QString::number(data.fixedMax, 'g', 15));
}

// Both numbers must parse, even when the type is not "Fixed Value". On the first failure the edit
// is focused and selected, m_Data stays unchanged and the dialog stays open, because
// QDialog::accept is not reached.
void CColorScaleDlg::accept()
{
  double values[2] = {};
  QLineEdit* edits[2] = {m_FixedMin, m_FixedMax};
  for (int i = 0; i < 2; ++i)
    if (!ParseDdxNumber(edits[i]->text().toStdString(), values[i])) {
      QelMessageBox(this, kIconExclamation, kDdxEnterNumber);
      edits[i]->setFocus();
      edits[i]->selectAll();
      return;
    }
  m_Data.minType = m_MinType->currentIndex();
  m_Data.maxType = m_MaxType->currentIndex();
  m_Data.fixedMin = values[0];
  m_Data.fixedMax = values[1];
  QDialog::accept();
}
