/*
 * Runs a dialog in which the user picks an operation, its operands and its parameters, and makes
 * new variables one run at a time. The controls are a view over m_Model: ReadControls copies them
 * into the model, the model acts, and WriteControls or a smaller refresh copies the state back.
 * The constructor fills just the operation list; InitDialog brings the other controls into line
 * with the model and has to run before they are read. RunOperationsDialog loads the stored profile
 * ahead of the dialog, and after acceptance saves it and passes the results to the document.
 */
#include "dialogs/OpDlg.h"

#include "dialogs/DialogHook.h"
#include "dialogs/ScriptFileSave.h"
#include "dialogs/UniqNameDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "qtplatform/QtDrawingContext.h"
#include "widgets/AppShell.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

void SetOpDlgHook(std::function<int(COpDlg&)> hook) { DialogHookOf<COpDlg>() = std::move(hook); }

COpPixWidget::COpPixWidget(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setMinimumSize(360, 200);
  // Qt then skips erasing the background before paintEvent, so m_Pix.Paint has to cover the whole
  // area; uncovered pixels would keep their old content.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void COpPixWidget::SetOperation(int op, const std::string& resultName) {
  m_Pix.m_Operation = op;
  m_Pix.m_ResultName = resultName;
  // Schedules a repaint instead of painting here, so several changes in one event turn cost a
  // single paint.
  update();
}

void COpPixWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  {
    CQtDrawingContext dc(painter);
    m_Pix.Paint(dc, width(), height());
  }
  // The picture was given the full widget size, frame strip included. Drawing the frame first
  // would let the picture cover it.
  drawFrame(&painter);
}

COpDlg::COpDlg(CQelDoc* doc, QWidget* parent) : QDialog(parent), m_Model(doc) {
  setWindowTitle(QStringLiteral("Operations on Variables"));
  setObjectName(QStringLiteral("OpDlg"));
  m_Operation = new QComboBox(this);
  m_Operation->setObjectName(QStringLiteral("Operation"));
  m_Operation->setMaxVisibleItems(OP_COUNT);
  // Row number and operation code are the same number, so code 0 is listed as well. InitDialog and
  // OnOperationChanged rely on this when they pass one as the other.
  for (int op = 0; op < OP_COUNT; ++op)
    m_Operation->addItem(QString::fromLatin1(GetOperationName(op)));
  m_First = new QComboBox(this);
  m_First->setObjectName(QStringLiteral("FirstOperand"));
  m_Second = new QComboBox(this);
  m_Second->setObjectName(QStringLiteral("SecondOperand"));
  m_Par1 = new QLineEdit(this);
  m_Par1->setObjectName(QStringLiteral("Par1"));
  m_Par2 = new QLineEdit(this);
  m_Par2->setObjectName(QStringLiteral("Par2"));
  m_Result = new QLineEdit(this);
  m_Result->setObjectName(QStringLiteral("ResultName"));
  // Qt applies the limit to setText as well as to typing: a name of 40 characters from the model
  // is shown, and read back, as its first 32.
  m_Result->setMaxLength(32);
  m_Run = new QPushButton(QStringLiteral("Run the operation"), this);
  // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
  // take the Enter key. With this off here and on Save and Cancel, Enter goes to Close, the
  // default button.
  m_Run->setAutoDefault(false);
  m_Script = new QPlainTextEdit(this);
  m_Script->setObjectName(QStringLiteral("Script"));
  m_Script->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_Save = new QPushButton(QStringLiteral("Save the list of operations as a QelScript file..."), this);
  m_Save->setAutoDefault(false);
  m_Close = new QPushButton(QStringLiteral("Close"), this);
  m_Close->setDefault(true);
  m_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_Cancel->setAutoDefault(false);
  m_Outcome = new QLabel(this);
  m_Outcome->setObjectName(QStringLiteral("Outcome"));
  m_FirstLabel = new QLabel(QStringLiteral("First Operand"), this);
  m_SecondLabel = new QLabel(QStringLiteral("Second Operand"), this);
  m_Par1Label = new QLabel(QStringLiteral("Par1"), this);
  m_Par2Label = new QLabel(QStringLiteral("Par2"), this);
  m_Meaning = new QLabel(QStringLiteral("Meaning"), this);
  m_Pix = new COpPixWidget(this);

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("Operation"), this), 0, 0);
  form->addWidget(m_Operation, 0, 1);
  form->addWidget(m_FirstLabel, 1, 0);
  form->addWidget(m_First, 1, 1);
  form->addWidget(m_SecondLabel, 2, 0);
  form->addWidget(m_Second, 2, 1);
  form->addWidget(m_Meaning, 3, 1);
  form->addWidget(m_Par1Label, 4, 0);
  form->addWidget(m_Par1, 4, 1);
  form->addWidget(m_Par2Label, 5, 0);
  form->addWidget(m_Par2, 5, 1);
  form->addWidget(new QLabel(QStringLiteral("Result name"), this), 6, 0);
  form->addWidget(m_Result, 6, 1);
  form->addWidget(m_Run, 7, 1);
  form->addWidget(m_Outcome, 8, 0, 1, 2);
  // The empty row 9 takes the spare height, which keeps the rows above it together at the top.
  form->setRowStretch(9, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  top->addWidget(m_Pix, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_Save);
  buttons->addStretch();
  buttons->addWidget(m_Close);
  buttons->addWidget(m_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 3);
  layout->addWidget(new QLabel(QStringLiteral("Operations Performed:"), this));
  layout->addWidget(m_Script, 2);
  layout->addLayout(buttons);
  resize(760, 560);

  // The list acts when it closes with a choice, not on every change.
  connect(m_Operation, qOverload<int>(&QComboBox::activated), this, &COpDlg::OnOperationChanged);
  connect(m_Run, &QPushButton::clicked, this, &COpDlg::OnRunOperation);
  connect(m_Save, &QPushButton::clicked, this, &COpDlg::OnSaveScript);
  connect(m_Close, &QPushButton::clicked, this, &COpDlg::accept);
  connect(m_Cancel, &QPushButton::clicked, this, &COpDlg::reject);
  // The model is a member of this dialog, so the captured pointer is good for as long as the model
  // holds the callback. The option is read when a name is asked for, not now.
  m_Model.m_AskUniqueName = [this](const std::string& name) {
    return AskUniqueName(name, GetCoreOptions().m_GenerateUniqueName, this);
  };
}

void COpDlg::showEvent(QShowEvent* e) {
  // A dialog can be hidden and shown again; the flag keeps a later show, or a show after a direct
  // InitDialog call, from resetting the controls. Filling comes before the base call so that the
  // dialog appears with its values in place.
  if (!m_Initialized)
    InitDialog();
  QDialog::showEvent(e);
}

void COpDlg::InitDialog() {
  m_Initialized = true;
  // Code 0 and codes outside the table fall back to OP_SYNC. This must precede the lines below,
  // which use the code as a list row and to look up the layout.
  if (m_Model.m_Operation < 1 || m_Model.m_Operation >= OP_COUNT)
    m_Model.SetOperation(OP_SYNC);
  if (m_Model.m_ResultName.empty())
    m_Model.m_ResultName = "NewEvent";
  // The box is rebuilt from the model's lines, so a second call does not double them.
  m_Script->clear();
  for (const std::string& line : m_Model.m_ScriptLines)
    AppendScriptLine(line);
  // Setting the index from code does not emit activated, so OnOperationChanged stays out of it.
  // That matters because its ReadControls would overwrite the model with controls that are not
  // filled yet; WriteControls is called directly instead.
  m_Operation->setCurrentIndex(m_Model.m_Operation);
  WriteControls();
}

void COpDlg::accept() {
  ReadControls();
  QDialog::accept();
}

// Copies hidden fields too, so a parameter the current operation does not use keeps its text. A
// box with no selection gives -1 as the operand. The operation itself is not read here, because a
// change of it has to go through the model's SetOperation.
void COpDlg::ReadControls() {
  m_Model.m_FirstOperand = m_First->currentIndex();
  m_Model.m_SecondOperand = m_Second->currentIndex();
  m_Model.m_Par1 = m_Par1->text().toStdString();
  m_Model.m_Par2 = m_Par2->text().toStdString();
  m_Model.m_ResultName = m_Result->text().toStdString();
}

void COpDlg::FillOperand(QComboBox* box, const ParList& list, int selection) {
  box->clear();
  for (CPar* var : list)
    box->addItem(Q(var->GetDisplayName()));
  // The selection is a position in the list just added. Qt selects the first item added to an
  // empty box, so this line must follow the loop; an index outside the list leaves nothing
  // selected.
  box->setCurrentIndex(selection);
}

void COpDlg::WriteControls() {
  const int op = m_Model.m_Operation;
  const COpLayout& layout = GetOperationLayout(op);
  FillOperand(m_First, m_Model.m_FirstList, m_Model.m_FirstOperand);
  FillOperand(m_Second, m_Model.m_SecondList, m_Model.m_SecondOperand);
  // A null text means that the operation has no such input: label and field are both hidden, and
  // the field is disabled. Its value is still written below and comes back with the next
  // ReadControls.
  const auto show = [](QLabel* label, QWidget* field, const char* text) {
    label->setText(text ? QString::fromLatin1(text) : QString());
    label->setVisible(text != nullptr);
    field->setVisible(text != nullptr);
    field->setEnabled(text != nullptr);
  };
  show(m_FirstLabel, m_First, layout.m_FirstLabel);
  // The second operand depends on m_SecondKinds and not on its label alone: when that is zero the
  // row is hidden even if a label text exists.
  show(m_SecondLabel, m_Second, layout.m_SecondKinds ? layout.m_SecondLabel : nullptr);
  show(m_Par1Label, m_Par1, layout.m_Par1Label);
  show(m_Par2Label, m_Par2, layout.m_Par2Label);
  m_Meaning->setText(layout.m_Meaning ? QString::fromLatin1(layout.m_Meaning) : QString());
  m_Meaning->setVisible(layout.m_Meaning != nullptr);
  m_Par1->setText(Q(m_Model.m_Par1));
  m_Par2->setText(Q(m_Model.m_Par2));
  m_Result->setText(Q(m_Model.m_ResultName));
  m_Pix->SetOperation(op, m_Model.m_ResultName);
}

void COpDlg::OnOperationChanged() {
  // The selected rows belong to the lists of the operation being left, so they have to be read
  // before SetOperation changes the model.
  ReadControls();
  m_Model.SetOperation(m_Operation->currentIndex());
  WriteControls();
}

void COpDlg::OnRunOperation() {
  ReadControls();
  // Counted before the run so that the loop below appends just the new lines: with 3 lines before
  // and 5 after, it adds those at 3 and 4. After a failed run the script box, the outcome and the
  // operand lists stay as they were.
  const size_t lines = m_Model.m_ScriptLines.size();
  const int ok = m_Model.Run();
  // A collision may have renamed the result already; show what is used.
  m_Result->setText(Q(m_Model.m_ResultName));
  if (!ok)
    return;
  for (size_t i = lines; i < m_Model.m_ScriptLines.size(); ++i)
    AppendScriptLine(m_Model.m_ScriptLines[i]);
  m_Outcome->setText(Q(m_Model.m_Outcome));
  // The lists may have gained the result; the typed parameters stay.
  FillOperand(m_First, m_Model.m_FirstList, m_Model.m_FirstOperand);
  FillOperand(m_Second, m_Model.m_SecondList, m_Model.m_SecondOperand);
  m_Pix->SetOperation(m_Model.m_Operation, m_Model.m_ResultName);
}

void COpDlg::AppendScriptLine(const std::string& text) { AppendRecordedLine(m_Script, text); }

void COpDlg::OnSaveScript() {
  // The file gets the text of the box, including changes typed into it; those changes do not go
  // back into m_ScriptLines.
  ReadControls();
  SaveRecordedScript(this, m_Script->toPlainText(), "Unable to open file for writing");
}

int RunOperationsDialog(CQelDoc* doc, QWidget* parent, IAppShell* shell) {
  if (!doc)
    return QDialog::Rejected;
  COpDlg dialog(doc, parent);
  if (shell)
    dialog.Model().m_ShowStatus = [shell](const std::string& text) { shell->ShowStatusText(text); };
  CNewVariablesDialogProfile profile;
  profile.Load(GetProfileStore());
  // Comes before the dialog is shown, because InitDialog then checks the loaded operation and
  // copies the model into the controls.
  dialog.Model().LoadProfile(profile);
  const int result = ExecOrHook(dialog);
  // Any result but acceptance leaves here, so the stored settings stay as they are and the
  // document is handed nothing.
  if (result != QDialog::Accepted)
    return result;
  dialog.Model().SaveProfile(profile);
  profile.Save(GetProfileStore());
  dialog.Model().HandOverToDocument();
  return result;
}
