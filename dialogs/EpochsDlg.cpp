/*
 * Lets the user edit a set of epochs in a grid that is loaded on construction and written back on
 * OK; Cancel goes to reject and never reaches the write.
 */
#include "dialogs/EpochsDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "widgets/EpochGrid.h"
#include "qtplatform/MessageBox.h"

// Keeps a reference to the caller's epochs, which must therefore outlive the dialog.
CEpochsDlg::CEpochsDlg(CPar& epochs, double frequency, QWidget* parent)
    : QDialog(parent), m_Epochs(epochs), m_Grid(new CEpochGrid(this))
{
  setWindowTitle(tr("Edit Epochs"));
  auto* outer = new QVBoxLayout(this);
  auto* frame = new QGroupBox(tr("Parameter Values"), this);
  (new QVBoxLayout(frame))->addWidget(m_Grid);
  outer->addWidget(frame);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(box);
  m_Grid->Load(epochs, frequency);
}

void CEpochsDlg::accept()
{
  const std::string message = m_Grid->Write(m_Epochs);
  if (!message.empty())
    QelMessageBox(this, kIconExclamation, message);
  QDialog::accept();
}

int CEpochsDlg::Run(CPar& epochs, double frequency, QWidget* parent)
{
  // Blocks until the dialog closes; 1 means OK, 0 Cancel or closing the window.
  CEpochsDlg dlg(epochs, frequency, parent);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
