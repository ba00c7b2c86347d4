/*
 * Lets the user pick Matlab variable names and say whether they become neurons or events. The
 * constructor fills the list, exec puts m_Target into the combo box, and accept copies the
 * selection and the target back into the public fields before closing. After Cancel the fields
 * keep what they held, so the result of exec tells whether they are new.
 */
#include "dialogs/GetFromMLDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CGetFromML::CGetFromML(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), m_NamesOffered(names) {
  setWindowTitle(QStringLiteral("Get Timestamp Variables from Matlab"));
  setObjectName(QStringLiteral("CGetFromML"));
  auto* layout = new QVBoxLayout(this);
  auto* explanation = new QLabel(
      QStringLiteral("Using this dialog, you can copy from Matlab arrays representing spike trains. Each array should "
                     "be either 1xN or Nx1 matrix containing an array of timestamps in seconds."),
      this);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  layout->addWidget(
      new QLabel(QStringLiteral("Please select the variables you would like to transfer to Velmora:"), this));
  m_List = new QListWidget(this);
  m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With sorting on, rows need not follow the order of m_NamesOffered, so the choice is read back
  // by text and not by index.
  m_List->setSortingEnabled(true);
  layout->addWidget(m_List);
  layout->addWidget(new QLabel(QStringLiteral("Add new variables to:"), this));
  m_TargetBox = new QComboBox(this);
  m_TargetBox->addItems({QStringLiteral("The List of Neurons"), QStringLiteral("The List of Events")});
  layout->addWidget(m_TargetBox);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The list is filled once; changing m_NamesOffered after construction does not alter it.
  for (const std::string& name : m_NamesOffered)
    m_List->addItem(QString::fromStdString(name));
}

int CGetFromML::exec() {
  // Applied at this point so that the caller can set m_Target after construction; a value other
  // than 1 shows as neurons.
  m_TargetBox->setCurrentIndex(m_Target == 1 ? 1 : 0);
  return QDialog::exec();
}

void CGetFromML::accept() {
  m_Target = m_TargetBox->currentIndex();
  // Cleared first so that a second OK does not append to the earlier choice.
  m_NamesChosen.clear();
  // Walking the rows gives the names in displayed order, which selectedItems() does not promise.
  // Selecting nothing is allowed and leaves the vector empty.
  for (int i = 0; i < m_List->count(); ++i)
    if (m_List->item(i)->isSelected())
      m_NamesChosen.push_back(m_List->item(i)->text().toStdString());
  QDialog::accept();
}
