/*
 * Collects the settings of an export and leaves the export itself to the caller. The public
 * members are the interface: exec copies them into the controls, and accept copies the controls
 * back before the dialog closes. Browse makes the same round trip while the dialog is open, so
 * members can change before OK. In both radio groups the button ids equal the member values.
 */
#include "dialogs/ExcelExportDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// No button of the group checked (an exclusive group keeps one otherwise).
void ClearChoice(QButtonGroup* group) {
  // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
  // lifted for the change and restored right after. With nothing checked there is nothing to do.
  if (QAbstractButton* checked = group->checkedButton()) {
    group->setExclusive(false);
    checked->setChecked(false);
    group->setExclusive(true);
  }
}

} // namespace

CExcelExportDlg::CExcelExportDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Export Numerical Results to Excel"));
  setObjectName(QStringLiteral("CExcelExportDlg"));
  auto* layout = new QVBoxLayout(this);

  auto* what = new QGroupBox(QStringLiteral("Export to Excel"), this);
  auto* whatLayout = new QVBoxLayout(what);
  m_WhatGroup = new QButtonGroup(this);
  const char* whatTexts[4] = {"All numerical results", "Summary of numerical results", "Main Diagonal Values Only",
                              "Correlation Diagonal Values Only"};
  for (int i = 0; i < 4; ++i) {
    m_What[i] = new QRadioButton(QString::fromLatin1(whatTexts[i]), what);
    // The id is the value of m_WhatToExport, so checkedId can be stored directly; its -1 for no
    // checked button matches the member's "none".
    m_WhatGroup->addButton(m_What[i], i);
    whatLayout->addWidget(m_What[i]);
  }
  m_ColumnNames = new QCheckBox(QStringLiteral("Include column names"), what);
  m_FileName = new QCheckBox(QStringLiteral("Add column with file name"), what);
  whatLayout->addWidget(m_ColumnNames);
  whatLayout->addWidget(m_FileName);
  layout->addWidget(what);

  layout->addWidget(new QLabel(QStringLiteral("Excel Workbook Name:"), this));
  auto* bookRow = new QHBoxLayout;
  m_Workbook = new QLineEdit(this);
  m_Workbook->setMinimumWidth(320);
  m_Browse = new QPushButton(QStringLiteral("Browse..."), this);
  // Keeps Enter in the text fields from pressing Browse instead of OK.
  m_Browse->setAutoDefault(false);
  bookRow->addWidget(m_Workbook);
  bookRow->addWidget(m_Browse);
  layout->addLayout(bookRow);
  layout->addWidget(new QLabel(QStringLiteral("Worksheet Name:"), this));
  m_Worksheet = new QLineEdit(this);
  layout->addWidget(m_Worksheet);

  auto* where = new QGroupBox(QStringLiteral("Location in Worksheet (top-left cell of the destination)"), this);
  auto* whereLayout = new QGridLayout(where);
  m_WhereGroup = new QButtonGroup(this);
  m_Where[0] = new QRadioButton(QStringLiteral("Use the following top-left cell:"), where);
  m_Where[1] = new QRadioButton(
      QStringLiteral("Use the topmost empty cell in column A (that is, append rows to worksheet)"), where);
  m_TopLeft = new QLineEdit(where);
  m_TopLeft->setMaximumWidth(80);
  m_WhereGroup->addButton(m_Where[0], 0);
  m_WhereGroup->addButton(m_Where[1], 1);
  whereLayout->addWidget(m_Where[0], 0, 0);
  whereLayout->addWidget(m_TopLeft, 0, 1);
  whereLayout->addWidget(m_Where[1], 1, 0, 1, 2);
  layout->addWidget(where);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_Browse, &QPushButton::clicked, this, &CExcelExportDlg::OnBrowse);

  m_ChooseWorkbook = [](QWidget* owner) {
    QFileDialog dlg(owner, QString(), QString(), QStringLiteral("Excel Workbooks (*.xlsx *.xls);;All Files (*)"));
    // The file mode stays at Qt's default, which also accepts the name of a file that does not
    // exist yet; xlsx is the suffix for a name typed without one.
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(QStringLiteral("xlsx"));
    dlg.setOption(QFileDialog::ReadOnly, true);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                               : QString();
  };
}

void CExcelExportDlg::MembersToControls() {
  // The diagonal choices exist only for the joint analysis.
  m_What[2]->setVisible(m_DiagonalsAvailable != 0);
  m_What[3]->setVisible(m_DiagonalsAvailable != 0);
  m_What[2]->setEnabled(m_DiagonalsAvailable != 0);
  m_What[3]->setEnabled(m_DiagonalsAvailable != 0);
  // A diagonal choice left over from a joint analysis must not stay selected on a hidden button.
  // With m_WhatToExport 3 and no diagonals this gives -1, and the group is cleared; 0 and 1 pass
  // through unchanged.
  const int what = m_WhatToExport >= 2 && !m_DiagonalsAvailable ? -1 : m_WhatToExport;
  if (what >= 0 && what < 4)
    m_What[what]->setChecked(true);
  else
    ClearChoice(m_WhatGroup);
  // A value outside 0 and 1 leaves neither location checked.
  if (m_Location >= 0 && m_Location < 2)
    m_Where[m_Location]->setChecked(true);
  else
    ClearChoice(m_WhereGroup);
  m_ColumnNames->setChecked(m_IncludeColumnNames != 0);
  m_FileName->setChecked(m_AddFileNameColumn != 0);
  m_Workbook->setText(m_WorkbookName);
  m_Worksheet->setText(m_WorksheetName);
  m_TopLeft->setText(m_TopLeftCell);
}

void CExcelExportDlg::ControlsToMembers() {
  m_WhatToExport = m_WhatGroup->checkedId();
  m_Location = m_WhereGroup->checkedId();
  m_IncludeColumnNames = m_ColumnNames->isChecked() ? 1 : 0;
  m_AddFileNameColumn = m_FileName->isChecked() ? 1 : 0;
  m_WorkbookName = m_Workbook->text();
  m_WorksheetName = m_Worksheet->text();
  m_TopLeftCell = m_TopLeft->text();
}

void CExcelExportDlg::OnBrowse() {
  // Saves what has been typed so far, because MembersToControls below rewrites all the controls
  // and would otherwise undo edits such as a new worksheet name.
  ControlsToMembers();
  // An unset chooser counts as Cancel: the empty path leaves the workbook name as it was.
  const QString chosen = m_ChooseWorkbook ? m_ChooseWorkbook(this) : QString();
  if (chosen.isEmpty())
    return;
  m_WorkbookName = chosen;
  MembersToControls();
}

int CExcelExportDlg::exec() {
  // Filling the controls here, not in the constructor, lets the caller set members in between.
  // Showing the dialog by a route other than exec would skip this step.
  MembersToControls();
  return QDialog::exec();
}

void CExcelExportDlg::accept() {
  // Must come before the base call, which emits accepted, so that handlers of that signal already
  // see the new values.
  ControlsToMembers();
  QDialog::accept();
}
