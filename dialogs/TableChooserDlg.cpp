/*
 * Lets the user choose the entries of a table parameter with two lists; one base dialog carries
 * the work for two concrete ones. The base constructor fills the chooser, the derived constructor
 * then has to call Layout to place the controls and show the lists, and accept writes the chooser
 * back to the table. The static Run functions show a dialog modally and return 1 for OK, else 0.
 */
#include "dialogs/TableChooserDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "block/AnalysisDialogs.h"
#include "dialogs/ChooserLists.h"
#include "document/DocData.h"
#include "document/Par.h"

// The table is held by reference and must outlive the dialog. The candidates are kept in m_Vars
// because CRefSelDlg needs them again after construction.
CTableChooserDlg::CTableChooserDlg(const char* caption, CPar& table, IDocData* doc, std::vector<CPar*> vars,
                                   QWidget* parent)
    : QDialog(parent), m_Table(table), m_pDoc(doc), m_Vars(std::move(vars))
{
  setWindowTitle(QString::fromUtf8(caption));
  m_Lists = new CChooserLists(m_Chooser, this, {"Add All", "Add", "Remove", "Remove All"});
  // Without a document both lists stay empty.
  if (m_pDoc)
    FillTableChooser(m_Chooser, m_Table, m_Vars);
}

// Separate from the constructor so that a derived class can first create the extra button, which
// goes above the four moves; null leaves it out.
void CTableChooserDlg::Layout(QPushButton* extra)
{
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr("Available"), this), 0, 0);
  grid->addWidget(new QLabel(tr("Selected"), this), 0, 2);
  grid->addWidget(m_Lists->Available(), 1, 0);
  auto* buttons = new QVBoxLayout;
  if (extra)
    buttons->addWidget(extra);
  for (QPushButton* b : {m_Lists->AddAllButton(), m_Lists->AddButton(), m_Lists->RemoveButton(),
                         m_Lists->RemoveAllButton()})
    buttons->addWidget(b);
  buttons->addStretch(1);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(m_Lists->Selected(), 1, 2);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(box, 2, 0, 1, 3);
  m_Lists->Show();
}

void CTableChooserDlg::accept()
{
  WriteTableChooser(m_Chooser, m_Table);
  QDialog::accept();
}

// The candidates are collected only when there is a document to dereference; otherwise the base
// gets an empty list.
CFilterSelDlg::CFilterSelDlg(CPar& filters, IDocData* doc, QWidget* parent)
    : CTableChooserDlg("Select Interval Filters", filters, doc, doc ? IntervalVariables(*doc) : std::vector<CPar*>{},
                       parent)
{
  Layout(nullptr);
}

int CFilterSelDlg::Run(CPar& filters, IDocData* doc, QWidget* parent)
{
  CFilterSelDlg dlg(filters, doc, parent);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

CRefSelDlg::CRefSelDlg(CPar& references, IDocData* doc, std::vector<CPar*> selection, QWidget* parent)
    : CTableChooserDlg("Reference Events List", references, doc,
                       doc ? ReferenceCandidates(*doc) : std::vector<CPar*>{}, parent),
      m_Selection(std::move(selection))
{
  m_AddSelection = new QPushButton(tr("Add All Variables Selected for Analysis"), this);
  // Changes the chooser only, so the lists must be shown again; the table itself waits for accept.
  connect(m_AddSelection, &QPushButton::clicked, this, [this] {
    FillChooserWithSelection(m_Chooser, m_Selection, m_Vars);
    m_Lists->Show();
  });
  Layout(m_AddSelection);
  // The moves of this list are never disabled.
  auto enable = [this] {
    m_Lists->AddButton()->setEnabled(true);
    m_Lists->RemoveButton()->setEnabled(true);
  };
  // Qt calls directly connected slots in the order of connection. Connecting after CChooserLists
  // was built lets this slot run after one made there for the same signal.
  for (QListWidget* list : {m_Lists->Available(), m_Lists->Selected()})
    connect(list, &QListWidget::itemSelectionChanged, this, enable);
  // No selection signal has come yet, so the first state is set by hand.
  enable();
}

int CRefSelDlg::Run(CPar& references, IDocData* doc, std::vector<CPar*> selection, QWidget* parent)
{
  CRefSelDlg dlg(references, doc, std::move(selection), parent);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
