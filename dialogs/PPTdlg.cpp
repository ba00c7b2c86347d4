/*
 * Runs a modal form that collects the presentation path, slide title, comment and three options
 * for exporting a graph to PowerPoint. The public members are the exchange with the caller: exec
 * loads them into the controls, and accept stores the controls back before the dialog closes.
 * OnBrowse makes the same round trip around the file chooser, which is a replaceable function.
 * Enter pressed in the comment goes through eventFilter to the same accept as the OK button.
 */
#include "dialogs/PPTdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPPTdlg::CPPTdlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Export Graphics to Power Point"));
  setObjectName(QStringLiteral("CPPTdlg"));
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(new QLabel(QStringLiteral("Power Point Presentation:"), this));
  auto* pathRow = new QHBoxLayout;
  m_PresentationEdit = new QLineEdit(this);
  m_PresentationEdit->setMinimumWidth(360);
  m_Browse = new QPushButton(QStringLiteral("Browse..."), this);
  m_Browse->setAutoDefault(false);
  pathRow->addWidget(m_PresentationEdit);
  pathRow->addWidget(m_Browse);
  layout->addLayout(pathRow);

  layout->addWidget(new QLabel(QStringLiteral("Slide Title:"), this));
  m_TitleEdit = new QLineEdit(this);
  layout->addWidget(m_TitleEdit);

  auto* commentRow = new QHBoxLayout;
  commentRow->addWidget(new QLabel(QStringLiteral("Comment:"), this));
  commentRow->addStretch();
  commentRow->addWidget(new QLabel(QStringLiteral("(use Ctrl+Enter to add line break)"), this));
  layout->addLayout(commentRow);
  m_CommentEdit = new QPlainTextEdit(this);
  // Tab moves on to the next control instead of entering a tab character, so the tab order set
  // below also works from the comment.
  m_CommentEdit->setTabChangesFocus(true);
  m_CommentEdit->setMinimumHeight(80);
  m_CommentEdit->installEventFilter(this);
  layout->addWidget(m_CommentEdit);

  m_PathBox = new QCheckBox(QStringLiteral("Add text box with data file path"), this);
  m_ParametersBox = new QCheckBox(QStringLiteral("Add text box with analysis parameters"), this);
  m_DateBox = new QCheckBox(QStringLiteral("Add text box with date and time"), this);
  layout->addWidget(m_PathBox);
  layout->addWidget(m_ParametersBox);
  layout->addWidget(m_DateBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // accept is virtual, so this connection reaches CPPTdlg::accept and the controls are stored on
  // OK.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_Browse, &QPushButton::clicked, this, &CPPTdlg::OnBrowse);

  // Tab order follows the controls as the dialog shows them.
  setTabOrder(m_PresentationEdit, m_Browse);
  setTabOrder(m_Browse, m_TitleEdit);
  setTabOrder(m_TitleEdit, m_CommentEdit);
  setTabOrder(m_CommentEdit, m_PathBox);
  setTabOrder(m_PathBox, m_ParametersBox);
  setTabOrder(m_ParametersBox, m_DateBox);

  m_ChoosePresentation = [](QWidget* owner, const QString& current) {
    QFileDialog dlg(owner, QString(), current,
                    QStringLiteral("Power Point presentations (*.pptx);;All Files (*)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile); // a new presentation is allowed
    // A name typed without a suffix gets one: deck becomes deck.pptx.
    dlg.setDefaultSuffix(QStringLiteral("pptx"));
    dlg.setOption(QFileDialog::ReadOnly, true);
    // Cancel yields an empty string, which OnBrowse takes as no choice.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                               : QString();
  };
}

void CPPTdlg::MembersToControls() {
  m_CommentEdit->setPlainText(m_Comment);
  m_PresentationEdit->setText(m_Presentation);
  m_TitleEdit->setText(m_SlideTitle);
  // Any nonzero value checks the box, and ControlsToMembers writes back 1 or 0, so a 2 comes back
  // as 1.
  m_PathBox->setChecked(m_AddPath != 0);
  m_ParametersBox->setChecked(m_AddParameters != 0);
  m_DateBox->setChecked(m_AddDate != 0);
}

void CPPTdlg::ControlsToMembers() {
  m_Comment = m_CommentEdit->toPlainText();
  m_Presentation = m_PresentationEdit->text();
  m_SlideTitle = m_TitleEdit->text();
  m_AddPath = m_PathBox->isChecked() ? 1 : 0;
  m_AddParameters = m_ParametersBox->isChecked() ? 1 : 0;
  m_AddDate = m_DateBox->isChecked() ? 1 : 0;
}

void CPPTdlg::OnBrowse() {
  // MembersToControls rewrites every field, so text typed since exec must be stored first or
  // choosing a file would undo it. The members are thus updated before OK, even if the chooser is
  // cancelled.
  ControlsToMembers();
  const QString chosen = m_ChoosePresentation ? m_ChoosePresentation(this, m_Presentation) : QString();
  if (chosen.isEmpty())
    return;
  m_Presentation = chosen;
  MembersToControls();
}

bool CPPTdlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_CommentEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ControlModifier) {
        m_CommentEdit->insertPlainText(QStringLiteral("\n"));
        return true;
      }
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Fills the controls on each run, so members set after construction are shown. Opening the dialog
// with show or open bypasses this step.
int CPPTdlg::exec() {
  MembersToControls();
  return QDialog::exec();
}

void CPPTdlg::accept() {
  // Stored before the base call, which ends exec, so the caller and handlers of accepted find the
  // new values.
  ControlsToMembers();
  QDialog::accept();
}
