/*
 * Lets the user pick one Matlab matrix, a start time and a time step, and imports the matrix into
 * the document. The constructor builds the controls and lists the names, exec writes the current
 * times into the fields, and accept checks them, fetches the matrix from the engine and hands it
 * to AddContVarsFromMatlab. The engine and the document are borrowed pointers, and without either
 * one accept closes the dialog with no import.
 */
#include "dialogs/ImportMatlabVarDlg.h"

#include "io/matlab/MatlabData.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Ignores blanks around the number and includes both limits: for 0 to 1e8, "0" passes and "-1"
// brings the message. On failure value is not touched, so the caller keeps its earlier number.
bool ReadDialogNumber(const QString& text, double low, double high, double& value) {
  double read = 0;
  if (!ParseDoubleStrict(text.trimmed().toStdString(), read) || read < low || read > high) {
    ShowMessage("Please enter a number between %g and %g.", low, high);
    return false;
  }
  value = read;
  return true;
}

CImportMatlabVarDlg::CImportMatlabVarDlg(const std::vector<std::string>& names, CQelDoc* doc, IMatlabEngine* engine,
                                         QWidget* parent)
    : QDialog(parent), m_NamesOffered(names), m_Doc(doc), m_Engine(engine) {
  setWindowTitle(QStringLiteral("Import Continuous Data From Matlab"));
  setObjectName(QStringLiteral("CImportMatlabVarDlg"));
  auto* layout = new QVBoxLayout(this);
  auto* explanation = new QLabel(
      QStringLiteral("Using this dialog, you can copy a Matlab matrix representing continuous data. Each column of the "
                     "matrix should contain data for one continuous variable. "),
      this);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  layout->addWidget(
      new QLabel(QStringLiteral("Select one of the matrices currently available in Matlab workspace:"), this));
  m_List = new QListWidget(this);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  // Sorting makes the rows differ from the order of m_NamesOffered, so accept takes the name from
  // the item's text and not by row number.
  m_List->setSortingEnabled(true);
  layout->addWidget(m_List);
  auto* form = new QFormLayout;
  m_First = new QLineEdit(this);
  m_StepField = new QLineEdit(this);
  form->addRow(QStringLiteral("First Data Point Timestamp (sec):"), m_First);
  form->addRow(QStringLiteral("Time Between Data Points (sec):"), m_StepField);
  layout->addLayout(form);
  auto* note = new QLabel(QStringLiteral("Please note that internally Velmora stores continuous data as 16-bit "
                                         "integers.\nTherefore, the values that will be stored in Velmora may "
                                         "slightly differ from the values in Matlab."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Import this matrix as a set of continuous variables"),
                     QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  // accept is virtual, so this connection runs the override below with its checks and import.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  for (const std::string& name : m_NamesOffered)
    m_List->addItem(QString::fromStdString(name));
}

// Fills the fields at opening, so times set after construction are shown. Ten significant digits
// write the upper limit 1e8 in full, as 100000000.
int CImportMatlabVarDlg::exec() {
  m_First->setText(QString::number(m_FirstTime, 'g', 10));
  m_StepField->setText(QString::number(m_Step, 'g', 10));
  return QDialog::exec();
}

void CImportMatlabVarDlg::accept() {
  // The first time is checked and stored before the step, so it keeps its new value even when the
  // step is then refused.
  if (!ReadDialogNumber(m_First->text(), 0, 1e8, m_FirstTime) ||
      !ReadDialogNumber(m_StepField->text(), 1e-6, 100000, m_Step))
    return; // stays open
  const QList<QListWidgetItem*> selected = m_List->selectedItems();
  // With no row selected the dialog still closes as accepted; just the two times have been taken
  // over.
  if (selected.isEmpty() || !m_Engine || !m_Doc) {
    QDialog::accept();
    return;
  }
  const std::string name = selected.front()->text().toStdString();
  int rows = 0, columns = 0;
  std::vector<double> values;
  std::string error;
  if (!m_Engine->GetMatrix(rows, columns, values, name, &error)) {
    // Passed through "%s" so that a percent sign in the engine's text is not read as a format.
    // After this message, as after the next two, the dialog closes.
    ShowMessage("%s", error.c_str());
  } else if (values.empty() && (rows > 0 && columns > 0)) {
    ShowMessage("Unable to get matrix data from Matlab");
  } else if (rows < 1 || columns < 1) {
    ShowMessage("Selected matrix contains no data");
  } else {
    // Columns become variables, so a 1 x 500 matrix would give 500 variables of one value each,
    // often a sign of a row vector; hence the question.
    if (rows == 1 &&
        AskYesNo(FormatString("Selected matrix contains only one row.\n\nDo you want to import %d matrix columns as "
                              "new variables?",
                              columns)) != kAnswerYes)
      return; // stays open
    AddContVarsFromMatlab(*m_Doc, name, rows, columns, values, m_FirstTime, m_Step);
  }
  QDialog::accept();
}
