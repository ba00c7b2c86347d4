/*
 * Shows a script's request for parameters as rows of a prompt with an edit or a drop-down list.
 * The constructor copies the request and builds the rows from the copy; after OK, Run calls
 * ReadBack to put the answers into the caller's request. IsList decides the kind of control in
 * both places, so the two stay in step.
 */
#include "dialogs/ScriptParsDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

std::function<void(CScriptParsDlg&)> CScriptParsDlg::s_OnShown;

// The match is exact and case-sensitive: "Neuron" is not a list kind and gets an edit box.
bool CScriptParsDlg::IsList(const std::string& type) {
  static const char* const kinds[] = {"neuron", "neuronorevent", "event", "interval", "wave", "continuous", "all"};
  for (const char* kind : kinds)
    if (type == kind)
      return true;
  return false;
}

CScriptParsDlg::CScriptParsDlg(const CScriptDialogRequest& request, QWidget* parent)
    : QDialog(parent), m_Request(request) {
  setWindowTitle(QStringLiteral("Script Parameters"));
  setObjectName(QStringLiteral("CScriptParsDlg"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  // Widgets are made for all kMaxFields rows, even unused ones, so Prompt, Edit and List return a
  // valid pointer for any row in range. Edit and list share one grid cell, and at most one of them
  // is left visible.
  for (int row = 0; row < CScriptDialogRequest::kMaxFields; ++row) {
    m_Prompts[row] = new QLabel(QStringLiteral("Par%1").arg(row + 1), this);
    m_Edits[row] = new QLineEdit(this);
    m_Edits[row]->setMinimumWidth(200);
    m_Lists[row] = new QComboBox(this);
    grid->addWidget(m_Prompts[row], row, 0);
    grid->addWidget(m_Edits[row], row, 1);
    grid->addWidget(m_Lists[row], row, 1);
    m_Lists[row]->hide();
    if (row >= static_cast<int>(m_Request.m_Fields.size())) {
      m_Prompts[row]->hide();
      m_Edits[row]->hide();
      continue;
    }
    const CScriptDialogField& field = m_Request.m_Fields[row];
    m_Prompts[row]->setText(QString::fromStdString(field.m_Label));
    m_Edits[row]->setText(QString::fromStdString(field.m_Text));
    if (field.m_Type.empty()) {
      m_Edits[row]->hide();
    } else if (IsList(field.m_Type)) {
      m_Edits[row]->hide();
      m_Lists[row]->show();
      for (const std::string& name : field.m_Choices)
        m_Lists[row]->addItem(QString::fromStdString(name));
      // With no choices the index is -1, and ReadBack passes that on as "nothing chosen".
      m_Lists[row]->setCurrentIndex(field.m_Choices.empty() ? -1 : 0);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Fields beyond kMaxFields have no row and stay untouched. The text is copied for list rows too,
// where the hidden edit still holds the initial text; their answer is m_Choice, which is -1 for
// other rows.
void CScriptParsDlg::ReadBack(CScriptDialogRequest& request) const {
  const int n = std::min(static_cast<int>(request.m_Fields.size()), CScriptDialogRequest::kMaxFields);
  for (int row = 0; row < n; ++row) {
    CScriptDialogField& field = request.m_Fields[row];
    field.m_Text = m_Edits[row]->text().toStdString();
    field.m_Choice = IsList(field.m_Type) ? m_Lists[row]->currentIndex() : -1;
  }
}

int CScriptParsDlg::Run(CScriptDialogRequest& request, QWidget* parent) {
  CScriptParsDlg dialog(request, parent);
  // A zero timer fires once exec() has started its event loop, so the hook can close the dialog
  // from inside. The dialog is the timer's context, so the call is dropped if the dialog is gone
  // first.
  if (s_OnShown)
    QTimer::singleShot(0, &dialog, [&dialog] { s_OnShown(dialog); });
  if (dialog.exec() != QDialog::Accepted)
    return 0;
  dialog.ReadBack(request);
  return 1;
}
