/*
 * Shows the labels of a graph window as a list and hands back the row the user settled on. The
 * constructor builds one of two layouts from the page flag, and the OK and double-click handlers
 * store the row in m_Selection before they accept. Run shows the dialog modally and turns the
 * outcome into a row, -1 or kCancelled. No label is changed here.
 */
#include "dialogs/LabelsDlg.h"

#include "qtplatform/HelpContexts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CLabelsDlg::CLabelsDlg(bool page, const QStringList& labels, QWidget* parent) : QDialog(parent) {
  setWindowTitle(page ? QStringLiteral("How to Edit Labels") : QStringLiteral("Graph Labels"));
  auto* layout = new QVBoxLayout(this);
  m_List = new QListWidget(this);
  m_List->addItems(labels);
  // The page labels' guide and the graph labels' list each have a topic.
  setProperty("helpContext", kHelpResourceBase + DialogResourceId(page ? "CLabelsDlg" : "CGLabelDlg"));
  if (page) {
    for (const QString& text :
         {QStringLiteral("Each page has two types of labels:\n"
                         "   -- Labels that appear in every graph (Graph Labels)\n"
                         "   -- Labels that appear only once on the page (Page Labels)\n\n"
                         "Graph Labels can be modified using Edit/Graph Labels menu command"),
          QStringLiteral("You can always edit the Page Labels by double-clicking (in the Velmora window) the label "
                         "you want to modify.")}) {
      auto* explanation = new QLabel(text, this);
      explanation->setWordWrap(true);
      layout->addWidget(explanation);
    }
    m_Prompt = new QLabel(QStringLiteral("You can also select now the label from the list below and press OK to "
                                         "edit it."),
                          this);
    m_NoLabels = new QLabel(QStringLiteral("Currently, there are no Page Labels in this Velmora window. To add the "
                                           "label, run the Insert/Text menu command and then click (in the Velmora "
                                           "graph window) where you want to place your label."),
                            this);
    for (QLabel* hint : {m_Prompt, m_NoLabels}) {
      hint->setWordWrap(true);
      layout->addWidget(hint);
    }
    layout->addWidget(m_List);
    // No label is chosen until the user picks one.
    m_NoLabels->setVisible(labels.isEmpty());
    m_Prompt->setVisible(!labels.isEmpty());
    m_List->setEnabled(!labels.isEmpty());
    m_List->setVisible(!labels.isEmpty());
  } else {
    // One label serves both cases here, its text being replaced when the list is empty, so
    // m_NoLabels stays null and NoLabelsHint() returns null for graph labels.
    m_Prompt = new QLabel(QStringLiteral("You can also select now the label from the list below and press OK "
                                         "to edit it."),
                          this);
    layout->addWidget(m_Prompt);
    // Row 0 starts selected, so pressing OK at once returns 0.
    if (!labels.isEmpty())
      m_List->setCurrentRow(0);
    layout->addWidget(m_List);
    if (labels.isEmpty()) {
      m_Prompt->setText(QStringLiteral("There are no Graph Labels in this window yet. To add one, use "
                                       "\"Insert Text Label with the Variable Name\"."));
      m_List->hide();
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // A row can be current without being selected, for instance when the list merely receives the
    // focus, so both are tested; otherwise OK could return a label nobody picked.
    m_Selection = m_List->count() && m_List->currentItem() && m_List->currentItem()->isSelected()
                      ? m_List->currentRow()
                      : -1;
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The row comes from the clicked item itself, so the selection plays no part.
  connect(m_List, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    m_Selection = m_List->row(item);
    accept();
  });
}

// Cancel gives -2 and OK without a row gives -1, so a caller has to rule out both before using the
// result as an index.
int CLabelsDlg::Run(bool page, const QStringList& labels, QWidget* parent) {
  CLabelsDlg dlg(page, labels, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.Selection() : kCancelled;
}
