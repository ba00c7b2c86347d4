/*
 * Edits the interval variables and colours of a perievent raster background, which is kept in a
 * CPar. The dialog loads the CPar into m_Table, hands the names and colours to the grid for
 * editing, and writes them back only in accept. Add asks for a variable and a colour through
 * m_AskInterval, whose default runs the small CAddIntAndColor dialog. The colour button changes
 * the row recorded by SetCurrentRow, while Delete leaves the choice of row to the grid.
 */
#include "dialogs/PeriRasterBackgroundDlg.h"

#include "widgets/grids/StringAndColorGrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "document/DocData.h"
#include "document/Par.h"
#include "widgets/PropertySheet.h"

CAddIntAndColor::CAddIntAndColor(IDocData* doc, QWidget* parent)
    : QDialog(parent), m_List(new QComboBox(this)), m_Well(new CColorButton(1572, this))
{
  setWindowTitle(tr("Add Interval Variable for Perievent Raster Background"));
  auto* form = new QFormLayout(this);
  // Without a document the list stays empty and accept stores index -1, which AddInterval ignores.
  if (doc)
    for (CPar* var : IntervalVariables(*doc))
      m_List->addItem(QString::fromStdString(var->GetDisplayName()));
  if (m_List->count() > 0)
    m_List->setCurrentIndex(0);
  form->addRow(tr("Interval Variable:"), m_List);
  m_Well->SetColor(m_Color);
  connect(m_Well, &CColorButton::ColorChosen, this, [this](int, COLORREF color) { m_Color = color; });
  form->addRow(tr("Color:"), m_Well);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(box);
}

void CAddIntAndColor::accept()
{
  // This list position later goes to GetInterval in AddInterval, so IntervalVariables must list
  // the variables in the document's interval order.
  m_Index = m_List->currentIndex();
  QDialog::accept();
}

CPeriRasterBackgroundDlg::CPeriRasterBackgroundDlg(CPar& background, IDocData* doc, QWidget* parent)
    : QDialog(parent), m_Background(background), m_pDoc(doc), m_Grid(new CStringAndColorGrid(this)),
      m_Well(new CColorButton(1573, this)),
      m_Add(new QPushButton(tr("Add Interval Variable to Background"), this)),
      m_Delete(new QPushButton(tr("Delete"), this))
{
  setWindowTitle(tr("Perievent Raster Background"));
  m_Table.Load(background);
  auto* outer = new QVBoxLayout(this);
  auto* frame = new QGroupBox(tr("Parameter Values"), this);
  (new QVBoxLayout(frame))->addWidget(m_Grid);
  outer->addWidget(frame);
  auto* row = new QHBoxLayout;
  row->addWidget(m_Add);
  row->addWidget(new QLabel(tr("Edit Color:"), this));
  row->addWidget(m_Well);
  row->addWidget(m_Delete);
  outer->addLayout(row);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(box);

  m_AskInterval = [this](int& index, std::uint32_t& color) {
    CAddIntAndColor ask(m_pDoc, this);
    if (ask.exec() != QDialog::Accepted)
      return false;
    index = ask.m_Index;
    color = ask.m_Color;
    return true;
  };
  connect(m_Add, &QPushButton::clicked, this, [this] {
    // AddInterval refuses -1, so an m_AskInterval that returns true without setting an index adds
    // nothing.
    int index = -1;
    std::uint32_t color = 0xFFFFFF;
    if (m_AskInterval && m_AskInterval(index, color))
      AddInterval(index, color);
  });
  connect(m_Delete, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
  connect(m_Well, &CColorButton::ColorChosen, this, [this](int, COLORREF color) {
    m_Grid->SetColorAt(m_Row, color);
  });
  // The grid holds the working names and colours from here on; accept takes them back into
  // m_Table.
  m_Grid->m_Names = m_Table.m_Names;
  m_Grid->m_Colors = m_Table.m_Colors;
  m_Grid->m_pHost = this;
  m_Grid->Initialize();
  SetCurrentRow(-1, 0);
}

void CPeriRasterBackgroundDlg::SetCurrentRow(int row, std::uint32_t color)
{
  m_Row = row;
  // A negative row means none: the button keeps its last colour and is disabled, and color is
  // ignored.
  if (row >= 0)
    m_Well->SetColor(color);
  m_Well->setEnabled(row >= 0);
  m_Delete->setEnabled(row >= 0);
}

void CPeriRasterBackgroundDlg::AddInterval(int index, std::uint32_t color)
{
  // Valid indexes run from 0 to count - 1: with 3 intervals, 3 is refused. The last test covers an
  // index that yields no variable.
  if (!m_pDoc || index < 0 || index >= m_pDoc->GetIntervalCount() || !m_pDoc->GetInterval(index))
    return;
  m_Grid->SetColorByName(m_pDoc->GetInterval(index)->m_Name, color);
}

void CPeriRasterBackgroundDlg::DeleteCurrent()
{
  m_Grid->DeleteCurrentRow();
}

void CPeriRasterBackgroundDlg::accept()
{
  m_Table.m_Names = m_Grid->m_Names;
  m_Table.m_Colors = m_Grid->m_Colors;
  // m_Background refers to the caller's CPar, which must outlive the dialog. Cancel skips this
  // step.
  m_Table.Write(m_Background);
  QDialog::accept();
}

int CPeriRasterBackgroundDlg::Run(CPar& background, IDocData* doc, QWidget* parent)
{
  CPeriRasterBackgroundDlg dlg(background, doc, parent);
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
