/*
 * Asks how the background of a histogram peak is calculated, from the bins outside the peak or
 * from shoulders given by two lag times. The dialog works on its own copy of the data: the
 * constructor loads m_Data into the controls, accept checks them and writes them back, and Run
 * hands the copy to the caller. The chosen method decides which fields are enabled.
 */
#include "dialogs/HistPeakDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/DataExchange.h"
#include "platform/Helpers.h"
#include "qtplatform/MessageBox.h"

CHistPeakDlg::CHistPeakDlg(const CHistPeakData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
  setWindowTitle(tr("Histogram Peak Analysis"));
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Background Calculation"), this);
  auto* layout = new QVBoxLayout(group);
  m_Method = new QButtonGroup(this);
  // Ids follow the order of the texts, 0 for bins outside and 1 for shoulders. They are the values
  // kept in background, so the order must not change.
  int id = 0;
  for (const char* text : {"Use bins outside peak and trough", "Use 'shoulders' of the histogram  "}) {
    auto* button = new QRadioButton(QString::fromUtf8(text), group);
    m_Method->addButton(button, id++);
    layout->addWidget(button);
  }
  auto* form = new QFormLayout;
  m_Width = new QComboBox(group);
  // Offers the odd widths from 1 to 51: k = 0 gives 1 and k = 25 gives 51.
  for (int k = 0; k < 26; ++k)
    m_Width->addItem(QString::number(2 * k + 1));
  form->addRow(tr("Peak/Trough width (bins):"), m_Width);
  layout->addLayout(form);
  layout->addWidget(new QLabel(tr("For shoulders, use bins that include lag times "), group));
  m_Left = new QLineEdit(group);
  m_Right = new QLineEdit(group);
  auto* shoulders = new QFormLayout;
  shoulders->addRow(tr("less than (sec):"), m_Left);
  shoulders->addRow(tr("more than (sec):"), m_Right);
  layout->addLayout(shoulders);
  outer->addWidget(group);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(box);

  if (QAbstractButton* b = m_Method->button(m_Data.background))
    b->setChecked(true);
  // peakWidth holds the list index and not the number of bins: 3 selects the entry 7. A value
  // outside 0 to 25 leaves the box without a selection.
  m_Width->setCurrentIndex(m_Data.peakWidth >= 0 && m_Data.peakWidth < 26 ? m_Data.peakWidth : -1);
  // Fifteen significant digits keep a decimal such as 0.015 unchanged when OK reads the text back.
  m_Left->setText(QString::number(m_Data.leftShoulder, 'g', 15));
  m_Right->setText(QString::number(m_Data.rightShoulder, 'g', 15));
  connect(m_Method, &QButtonGroup::idClicked, this, [this] { UpdateEnabled(); });
  // idClicked reports user clicks and not the setChecked call above, so the initial state has to
  // be set here.
  UpdateEnabled();
}

void CHistPeakDlg::UpdateEnabled()
{
  // With no method checked the id is -1, which is treated like 0: the width is enabled and the
  // shoulders are not.
  const bool shoulders = m_Method->checkedId() == 1;
  m_Left->setEnabled(shoulders);
  m_Right->setEnabled(shoulders);
  m_Width->setEnabled(!shoulders);
}

void CHistPeakDlg::accept()
{
  double left = 0.0, right = 0.0;
  // Both numbers go into locals first, so if the left one is valid and the right one is not,
  // m_Data still holds both old values.
  for (auto [edit, value] : {std::pair{m_Left, &left}, std::pair{m_Right, &right}})
    if (!ParseDdxNumber(edit->text().toStdString(), *value)) {
      QelMessageBox(this, kIconExclamation, kDdxEnterNumber);
      edit->setFocus();
      edit->selectAll();
      return;
    }
  // No checked method is stored as 0, in line with the state UpdateEnabled shows for it.
  m_Data.background = m_Method->checkedId() < 0 ? 0 : m_Method->checkedId();
  m_Data.peakWidth = m_Width->currentIndex();
  m_Data.leftShoulder = left;
  m_Data.rightShoulder = right;
  QDialog::accept();
}

int CHistPeakDlg::Run(CHistPeakData& data, QWidget* parent)
{
  CHistPeakDlg dlg(data, parent);
  if (dlg.exec() != QDialog::Accepted)
    return 0;
  // Reached only after OK; on Cancel the caller's data stays as it was and the result is 0.
  data = dlg.Data();
  return 1;
}
