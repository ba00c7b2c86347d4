/*
 * Edits block properties on a copy and hands them back to the caller only after OK. The block and
 * label pages are bound straight to fields of that copy, while the border and location pages hold
 * their own m_Data, which is copied in when the sheet is built and copied out by page index at the
 * end. Run ties this together: copy, build, initialise the pages, show or call the hook, then
 * collect.
 */
#include "dialogs/BlockPropertiesDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/ElementPages.h"

namespace {

// The hook lives in a function-local static, so it exists from the first use on. While it is
// empty, Run shows the real dialog.
CBlockPropertiesDlg::RunHook& Hook()
{
  static CBlockPropertiesDlg::RunHook hook;
  return hook;
}

// Numbers the buttons from 0 in text order, so "Draw nothing" is stored as 2. The box gets a
// QVBoxLayout, which the printing group later relies on.
QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<const char*> texts)
{
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (const char* text : texts) {
    auto* button = new QRadioButton(QString::fromUtf8(text), box);
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  return group;
}

} // namespace

// The page keeps a reference to data and binds the addresses of its fields, so data must outlive
// the page.
CBlockPage::CBlockPage(CBlockPropData& data) : CPropertyPage(QStringLiteral("Block")), m_Data(data)
{
  auto* layout = new QVBoxLayout(this);
  auto* margins = new QGroupBox(QStringLiteral("Margins around each graph"), this);
  auto* m = new QGridLayout(margins);
  const char* labels[4] = {"Bottom:", "Left:", "Right:", "Top:"};
  // Labels, fields and m_Margins share one order; change it in all three together.
  double* fields[4] = {&data.bottomMargin, &data.leftMargin, &data.rightMargin, &data.topMargin};
  for (int i = 0; i < 4; ++i) {
    m->addWidget(new QLabel(QString::fromUtf8(labels[i]), margins), i, 0);
    m_Margins[i] = BindNumber(new QLineEdit(margins), fields[i]);
    m->addWidget(m_Margins[i], i, 1);
  }
  layout->addWidget(margins);
  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("Graph Width/Height ratio:"), this), 0, 0);
  m_Ratio = BindNumber(new QLineEdit(this), &data.whRatio);
  form->addWidget(m_Ratio, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("Number of Graph columns:"), this), 1, 0);
  m_Columns = new QComboBox(this);
  m_Columns->addItem(QStringLiteral("Auto"));
  for (int i = 1; i <= 16; ++i)
    m_Columns->addItem(QString::number(i));
  // With "Auto" at index 0, the index equals the column count: 3 stands for three columns and 0
  // for automatic.
  BindChoice(m_Columns, &data.numColumns);
  form->addWidget(m_Columns, 1, 1);
  layout->addLayout(form);
  auto* mode = new QGroupBox(QStringLiteral("Drawing Mode"), this);
  m_DrawMode = BindRadio(RadioGroup(mode, {"Draw everything", "Draw axes only", "Draw nothing"}), &data.drawMode);
  layout->addWidget(mode);
  layout->addWidget(BindCheck(new QCheckBox(QStringLiteral("Draw grid"), this), &data.drawGrid));
  auto* printing = new QGroupBox(QStringLiteral("Printing"), this);
  m_Printing = BindRadio(RadioGroup(printing, {"Single page printing", "Multi-page printing"}), &data.multiPage);
  auto* perPage = new QGridLayout;
  perPage->addWidget(new QLabel(QStringLiteral("Number of graph columns in one page:"), printing), 0, 0);
  m_ColumnsPerPage = BindInteger(new QLineEdit(printing), &data.columnsPerPage, DdxRange(1, 1000));
  perPage->addWidget(m_ColumnsPerPage, 0, 1);
  perPage->addWidget(new QLabel(QStringLiteral("Number of graph rows in one page:"), printing), 1, 0);
  m_RowsPerPage = BindInteger(new QLineEdit(printing), &data.rowsPerPage, DdxRange(1, 1000));
  perPage->addWidget(m_RowsPerPage, 1, 1);
  // The cast holds because RadioGroup gave this box a vertical layout; the per-page edits go below
  // its radio buttons.
  static_cast<QVBoxLayout*>(printing->layout())->addLayout(perPage);
  layout->addWidget(printing);
  layout->addStretch(1);
  // idClicked comes only from user clicks, not from setting a button in code, so OnInitDialog has
  // to set the first state.
  connect(m_Printing, &QButtonGroup::idClicked, this, [this] { UpdatePrinting(); });
}

void CBlockPage::OnInitDialog()
{
  // The fields reach the controls after this, so the field decides.
  m_ColumnsPerPage->setEnabled(m_Data.multiPage == 1);
  m_RowsPerPage->setEnabled(m_Data.multiPage == 1);
}

void CBlockPage::UpdatePrinting()
{
  const bool multi = m_Printing->checkedId() == 1;
  m_ColumnsPerPage->setEnabled(multi);
  m_RowsPerPage->setEnabled(multi);
}

CBlockRowColLabelProp::CBlockRowColLabelProp(double& fontSize) : CPropertyPage(QStringLiteral("Column/Row Labels"))
{
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Column and Row Labels Font Size (points):"), this), 0, 0);
  m_FontSize = BindNumber(new QLineEdit(this), &fontSize, DdxRange(1, 1000));
  layout->addWidget(m_FontSize, 0, 1);
  layout->setRowStretch(1, 1);
}

// The order of the pages matters, since Run fetches border and location as pages 1 and 2. The
// optional label page comes last and so cannot shift them.
CBlockPropertiesDlg::CBlockPropertiesDlg(CBlockPropData& data, QWidget* parent)
    : CPropertySheet(QStringLiteral("Block Properties"), parent), m_BlockPage(new CBlockPage(data))
{
  AddPage(m_BlockPage);
  auto* border = new CRectProp;
  border->m_Data = data.border;
  AddPage(border);
  auto* location = new CCoordPage;
  location->m_Data = data.location;
  AddPage(location);
  if (data.hasLabels)
    AddPage(new CBlockRowColLabelProp(data.labelFontSize));
}

// Works on a copy, so a cancelled sheet leaves data untouched even if the pages have already
// written into their fields.
int CBlockPropertiesDlg::Run(CBlockPropData& data, QWidget* parent)
{
  CBlockPropData edited = data;
  CBlockPropertiesDlg sheet(edited, parent);
  // The pages are initialised before the branch, so a hook finds them filled just as the modal run
  // does.
  sheet.InitPages();
  const bool ok = Hook() ? Hook()(sheet) : sheet.DoModal();
  if (!ok)
    return 0;
  edited.border = static_cast<CRectProp*>(sheet.GetPage(1))->m_Data;
  edited.location = static_cast<CCoordPage*>(sheet.GetPage(2))->m_Data;
  data = edited;
  return 1;
}

void CBlockPropertiesDlg::SetRunHook(RunHook hook) { Hook() = std::move(hook); }
