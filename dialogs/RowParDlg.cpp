/*
 * Edits a list of X ranges, one per row, through a grid that can be typed into or filled from two
 * linear formulas. The constructor loads the formula values into m_Table and the edits, and gives
 * the parameter to the grid. Apply Formulas goes through ReadEdits into m_Table and then into the
 * grid; accept() writes the grid's model to the parameter. Cancel skips that write.
 */
#include "dialogs/RowParDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "platform/DataExchange.h"
#include "document/Par.h"
#include "platform/Helpers.h"
#include "qtplatform/MessageBox.h"
#include "widgets/grids/RowParGrid.h"

// m_Range refers to the caller's parameter, which must outlive the dialog because accept() writes
// to it.
CRowParDlg::CRowParDlg(CPar& range, QWidget* parent) : QDialog(parent), m_Range(range)
{
  setWindowTitle(tr("Row Parameter"));
  m_Table.Load(range);
  for (QLineEdit*& edit : m_Edits)
    edit = new QLineEdit(this);
  auto* outer = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(tr("Number of rows:"), this), 0, 0);
  top->addWidget(m_Edits[0], 0, 1);
  top->addWidget(new QLabel(tr("XMin = "), this), 1, 0);
  top->addWidget(m_Edits[1], 1, 1);
  top->addWidget(new QLabel(tr("+"), this), 1, 2);
  top->addWidget(m_Edits[2], 1, 3);
  top->addWidget(new QLabel(tr("* ROW"), this), 1, 4);
  top->addWidget(new QLabel(tr("XMax = "), this), 2, 0);
  top->addWidget(m_Edits[3], 2, 1);
  top->addWidget(new QLabel(tr("+"), this), 2, 2);
  top->addWidget(m_Edits[4], 2, 3);
  top->addWidget(new QLabel(tr("* ROW"), this), 2, 4);
  m_Apply = new QPushButton(tr("Apply Formulas"), this);
  // Enter in an edit presses Apply Formulas and does not close the dialog; OK gives up
  // auto-default below for the same reason.
  m_Apply->setDefault(true);
  top->addWidget(m_Apply, 0, 3);
  outer->addLayout(top);
  auto* frame = new QGroupBox(tr("Parameter Values"), this);
  m_Grid = new CRowParGrid(frame);
  (new QVBoxLayout(frame))->addWidget(m_Grid);
  outer->addWidget(frame);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setAutoDefault(false);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(box);

  m_Edits[0]->setText(QString::number(m_Table.m_RowCount));
  const double formula[4] = {m_Table.m_A, m_Table.m_B, m_Table.m_C, m_Table.m_D};
  // Fifteen significant digits keep typed decimals readable: 0.1 comes back as "0.1" and not with
  // the tail of its binary value.
  for (int i = 0; i < 4; ++i)
    m_Edits[1 + i]->setText(QString::number(formula[i], 'g', 15));
  connect(m_Apply, &QPushButton::clicked, this, [this] {
    if (!ReadEdits())
      return;
    m_Grid->ApplyFormulas(m_Table.m_RowCount, m_Table.m_A, m_Table.m_B, m_Table.m_C, m_Table.m_D);
  });
  m_Grid->Initialize(&range);
}

// Parses everything into locals first and copies to m_Table only at the end, so a bad entry leaves
// the former values whole. The edit at fault gets the focus.
bool CRowParDlg::ReadEdits()
{
  long rows = 0;
  double values[4] = {};
  char* end = nullptr;
  const std::string rowText = m_Edits[0]->text().trimmed().toStdString();
  rows = std::strtol(rowText.c_str(), &end, 10);
  // The whole text must be a number from 0 to 100000. "12a" stops at the "a" and is refused; a
  // number too large for long is clamped by strtol to its limit and fails the upper bound.
  if (rowText.empty() || *end || rows < 0 || rows > 100000) {
    QelMessageBox(this, kIconExclamation, kDdxEnterInteger);
    m_Edits[0]->setFocus();
    return false;
  }
  for (int i = 0; i < 4; ++i)
    if (!ParseDdxNumber(m_Edits[1 + i]->text().toStdString(), values[i])) {
      QelMessageBox(this, kIconExclamation, kDdxEnterNumber);
      m_Edits[1 + i]->setFocus();
      return false;
    }
  m_Table.m_RowCount = static_cast<int>(rows);
  m_Table.m_A = values[0];
  m_Table.m_B = values[1];
  m_Table.m_C = values[2];
  m_Table.m_D = values[3];
  return true;
}

// The edits are not read here: a row count or formula typed after the last Apply Formulas does not
// reach the parameter, while the grid's contents do.
void CRowParDlg::accept()
{
  m_Grid->Model()->WriteList(m_Range);
  QDialog::accept();
}

int CRowParDlg::Run(CPar& range, QWidget* parent)
{
  CRowParDlg dlg(range, parent);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
