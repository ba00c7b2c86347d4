#include "dialogs/LabelsDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CLabelsDlg::CLabelsDlg(bool page, const QStringList& labels, QWidget* parent) : QDialog(parent) {
  setWindowTitle(page ? QStringLiteral("How to Edit Labels") : QStringLiteral("Graph Labels"));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(page ? QStringLiteral("Select a label and press OK (or double-click the label):")
                                 : QStringLiteral("You can also select now the label from the list below and press OK "
                                                  "to edit it."),
                            this);
  layout->addWidget(prompt);
  m_List = new QListWidget(this);
  m_List->addItems(labels);
  if (!labels.isEmpty())
    m_List->setCurrentRow(0);
  layout->addWidget(m_List);
  if (labels.isEmpty()) {
    prompt->setText(page ? QStringLiteral("There are no Page Labels in this window.")
                         : QStringLiteral("There are no Graph Labels in this window yet. To add one, use "
                                          "\"Insert Text Label with the Variable Name\"."));
    m_List->hide();
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    m_Selection = m_List->count() ? m_List->currentRow() : -1;
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_List, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    m_Selection = m_List->row(item);
    accept();
  });
}

int CLabelsDlg::Run(bool page, const QStringList& labels, QWidget* parent) {
  CLabelsDlg dlg(page, labels, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.Selection() : kCancelled;
}
