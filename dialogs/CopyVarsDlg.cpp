/*
 * Lets the user pick one of the open documents other than the source and returns it. The dialog
 * yields only an index, so the combo box and the final lookup both build their list with the same
 * helper. The source and documents must be set before the dialog is shown, since its first show
 * fills the combo box.
 */
#include "dialogs/CopyVarsDlg.h"

#include "dialogs/DialogHook.h"
#include "document/QelDoc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Keeps the order of documents. With A, B, C and source B the result is A, C, so index 1 means C.
std::vector<CQelDoc*> Others(CQelDoc* source, const std::vector<CQelDoc*>& documents) {
  std::vector<CQelDoc*> others;
  for (CQelDoc* doc : documents)
    if (doc != source)
      others.push_back(doc);
  return others;
}

} // namespace

void SetCopyVarsDlgHook(std::function<int(CCopyVarsDlg&)> hook) { DialogHookOf<CCopyVarsDlg>() = std::move(hook); }

CCopyVarsDlg::CCopyVarsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Copy Selected Variables"));
  setObjectName(QStringLiteral("CopyVarsDlg"));
  m_Files = new QComboBox(this);
  m_Files->setMinimumContentsLength(40);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Copy selected variables to the file:"), this));
  layout->addWidget(m_Files);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CCopyVarsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CCopyVarsDlg::reject);
}

// Fills the combo box on the first show only, so showing the dialog again keeps the user's choice.
void CCopyVarsDlg::showEvent(QShowEvent* e) {
  if (!m_Initialized)
    InitDialog();
  QDialog::showEvent(e);
}

void CCopyVarsDlg::InitDialog() {
  m_Initialized = true;
  m_Files->clear();
  // A document without a path is listed by its title. Without a source the list stays empty and
  // the index becomes -1.
  if (m_pSource)
    for (CQelDoc* doc : Others(m_pSource, m_Documents))
      m_Files->addItem(QString::fromStdString(doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName()));
  m_Files->setCurrentIndex(m_Files->count() > 0 ? 0 : -1);
}

void CCopyVarsDlg::accept() {
  m_Index = m_Files->currentIndex();
  QDialog::accept();
}

// Returns null on Cancel and also when the index fits no document, as when the source is the only
// one open.
CQelDoc* ChooseCopyTarget(CQelDoc* source, const std::vector<CQelDoc*>& documents, QWidget* parent) {
  CCopyVarsDlg dialog(parent);
  dialog.m_pSource = source;
  dialog.m_Documents = documents;
  const int result = ExecOrHook(dialog);
  const std::vector<CQelDoc*> others = Others(source, documents);
  if (result != QDialog::Accepted || dialog.m_Index < 0 || dialog.m_Index >= static_cast<int>(others.size()))
    return nullptr;
  return others[static_cast<size_t>(dialog.m_Index)];
}
