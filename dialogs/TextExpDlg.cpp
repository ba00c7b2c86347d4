/*
 * Collects a file name and five kinds of variables for a text export, without writing anything
 * itself. The check boxes start from the kinds passed in, and the caller reads Kinds and FileName
 * once the dialog is accepted. OK follows the file field through its textChanged signal, whether
 * the text is typed, browsed for or set by SetFileName.
 */
#include "dialogs/TextExpDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CTextExpDlg::CTextExpDlg(const CTextExportKinds& kinds, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Export Data to a Text File"));
  setObjectName(QStringLiteral("CTextExpDlg"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Text File Name:"), this));
  auto* row = new QHBoxLayout;
  m_File = new QLineEdit(this);
  m_File->setMinimumWidth(320);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  // Keeps Enter in the file field from opening the browser, as push buttons in a dialog are
  // auto-default otherwise.
  browse->setAutoDefault(false);
  row->addWidget(m_File);
  row->addWidget(browse);
  layout->addLayout(row);
  // The position ties a text, its start value and its box together, and Kinds relies on the same
  // order: index 2 is intervals in all three.
  const char* texts[5] = {"Export Neuron Spike Train Variables", "Export Event Variables",
                          "Export Interval Variables", "Export Population Vectors",
                          "Export Continuous Variables"};
  const bool values[5] = {kinds.m_Neurons, kinds.m_Events, kinds.m_Intervals, kinds.m_PopVectors,
                          kinds.m_Continuous};
  for (int i = 0; i < 5; ++i) {
    m_Kinds[i] = new QCheckBox(QString::fromLatin1(texts[i]), this);
    m_Kinds[i]->setChecked(values[i]);
    layout->addWidget(m_Kinds[i]);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_Ok = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A file name is needed before anything can be written.
  auto update = [this] { m_Ok->setEnabled(!m_File->text().trimmed().isEmpty()); };
  connect(m_File, &QLineEdit::textChanged, this, update);
  // Sets the first state, as the field has not sent a signal yet. A name of spaces only counts as
  // empty.
  update();
  connect(browse, &QPushButton::clicked, this, [this] {
    QFileDialog dlg(this, QString(), m_File->text(), QStringLiteral("Text Files (*.txt);;All Files (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A name picked without an extension gets one here, so "spikes" becomes "spikes.txt"; a name
    // typed straight into the field stays as typed.
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
      m_File->setText(dlg.selectedFiles().front());
  });
  m_File->setFocus();
}

CTextExportKinds CTextExpDlg::Kinds() const {
  CTextExportKinds k;
  k.m_Neurons = m_Kinds[0]->isChecked();
  k.m_Events = m_Kinds[1]->isChecked();
  k.m_Intervals = m_Kinds[2]->isChecked();
  k.m_PopVectors = m_Kinds[3]->isChecked();
  k.m_Continuous = m_Kinds[4]->isChecked();
  return k;
}

// Trimmed like the test for OK, so an accepted dialog does not return an empty name.
QString CTextExpDlg::FileName() const { return m_File->text().trimmed(); }

void CTextExpDlg::SetFileName(const QString& path) { m_File->setText(path); }
