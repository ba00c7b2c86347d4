/*
 * Lets the user edit a list of variables in a modal dialog and applies the outcome to one view or
 * to the whole document. RunSelectVariablesDialog works on a local copy of the list, which the
 * dialog reaches through m_pTargetList and writes only in accept, so Cancel changes nothing. The
 * public fields must be set before InitDialog copies them into the controls, which happens on
 * first show or, with a hook, by a direct call. The document and view are checked again after the
 * dialog, since either may be gone by then.
 */
#include "dialogs/SelVarsDlg.h"

#include "widgets/AppShell.h"
#include "dialogs/ChooserLists.h"
#include "document/QelDoc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <QPointer>

#include <algorithm>
#include <functional>

namespace {

// The function-local static is created on first use and shared by the setter and the runner. An
// empty function means that the real dialog is executed.
std::function<int(CSelVarsDlg&)>& DialogHook() {
  static std::function<int(CSelVarsDlg&)> hook;
  return hook;
}

} // namespace

void SetSelVarsDlgHook(std::function<int(CSelVarsDlg&)> hook) { DialogHook() = std::move(hook); }

CSelVarsDlg::CSelVarsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select Variables For Analysis"));
  setObjectName(QStringLiteral("SelVarsDlg"));
  m_KindBox = new QComboBox(this);
  m_KindBox->addItems({QStringLiteral("All"), QStringLiteral("Neurons"), QStringLiteral("Events"),
                       QStringLiteral("Intervals"), QStringLiteral("Population Vectors"), QStringLiteral("Waveforms"),
                       QStringLiteral("Continuous Variables")});
  m_Lists = new CChooserLists(m_Chooser, this, {"Add All >>", "Add >", "< Remove", "<< Remove All"});
  m_TargetBox = new QComboBox(this);
  m_TargetBox->addItems({QStringLiteral("Active View Only"), QStringLiteral("All Views")});
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(new QLabel(QStringLiteral("Contents of 'Available Variables' Window:"), this));
  kindRow->addWidget(m_KindBox, 1);
  auto* moves = new QVBoxLayout;
  moves->addStretch();
  for (QPushButton* b : {m_Lists->AddAllButton(), m_Lists->AddButton(), m_Lists->RemoveButton(),
                         m_Lists->RemoveAllButton()})
    moves->addWidget(b);
  moves->addStretch();
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(QStringLiteral("Available Variables"), this), 0, 0);
  lists->addWidget(new QLabel(QStringLiteral("Selected Variables"), this), 0, 2);
  lists->addWidget(m_Lists->Available(), 1, 0);
  lists->addLayout(moves, 1, 1);
  lists->addWidget(m_Lists->Selected(), 1, 2);
  auto* targetRow = new QHBoxLayout;
  targetRow->addWidget(new QLabel(QStringLiteral("Apply selection to:"), this));
  targetRow->addWidget(m_TargetBox, 1);
  targetRow->addStretch();
  targetRow->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(kindRow);
  layout->addLayout(lists, 1);
  layout->addLayout(targetRow);
  resize(560, 380);

  // Only the close of the drop-down refills (a choice made there).
  connect(m_KindBox, qOverload<int>(&QComboBox::activated), this, [this] {
    // FillLists takes the filter from m_KindFilter, not from the box, so the box has to be read
    // first.
    ReadControls();
    FillLists();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CSelVarsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSelVarsDlg::reject);
}

CSelVarsDlg::~CSelVarsDlg() = default;

// Initialises only once, so hiding and showing the dialog again keeps the user's choices.
void CSelVarsDlg::showEvent(QShowEvent* e) {
  if (!m_Initialized)
    InitDialog();
  QDialog::showEvent(e);
}

void CSelVarsDlg::InitDialog() {
  // Set here rather than in showEvent, so that a direct call also keeps a later show from
  // initialising again.
  m_Initialized = true;
  m_KindBox->setCurrentIndex(std::clamp(m_KindFilter, 0, m_KindBox->count() - 1));
  m_TargetBox->setCurrentIndex(m_ApplyTarget == 1 ? 1 : 0);
  FillLists();
  // Entry 1 is forced and locked. ReadControls later reads that 1 back, so the caller sees "All
  // Views" whatever m_ApplyTarget held before.
  if (m_bAllViewsOnly) {
    m_TargetBox->setCurrentIndex(1);
    m_TargetBox->setEnabled(false);
  }
}

// The indexes are the stored values, so the order of the addItems lists matters: "Intervals" is
// the fourth entry and gives 3.
void CSelVarsDlg::ReadControls() {
  m_KindFilter = m_KindBox->currentIndex();
  m_ApplyTarget = m_TargetBox->currentIndex();
}

// Both lists start from the target list, which does not change before accept. A missing target
// list counts as an empty selection.
void CSelVarsDlg::FillLists() {
  m_Chooser.m_KindFilter = m_KindFilter;
  m_Chooser.Fill(m_pDoc, m_pTargetList ? *m_pTargetList : std::vector<CPar*>());
  m_Lists->Show();
}

// The target is written before QDialog::accept ends the dialog, so the caller finds the new list
// as soon as exec returns.
void CSelVarsDlg::accept() {
  ReadControls();
  m_Lists->ReadHighlights();
  if (m_pTargetList)
    m_Chooser.WriteTarget(*m_pTargetList);
  QDialog::accept();
}

int RunSelectVariablesDialog(CQelDoc* doc, QWidget* activeView, IAppShell* shell, QWidget* parent) {
  if (!doc)
    return QDialog::Rejected;
  // A document that the shell did not know at the start would also fail the test afterwards, so
  // that test is made only for one known now.
  const bool registered = shell && shell->IsValidDocument(doc);
  // Turns null if the widget is destroyed during the dialog. The raw docView pointer cannot show
  // that, so it may be used later only while this one is set.
  QPointer<QWidget> view = activeView;
  auto* docView = dynamic_cast<IDocView*>(activeView);
  const bool ofDocument = docView && doc->HasView(docView);
  const DocViewKind kind = ofDocument ? docView->GetViewKind() : DocViewKind::Other;
  auto* listView = dynamic_cast<IVarListView*>(activeView);
  // Only graph views and 1D viewers of this document supply their own list; otherwise the
  // document's selection is the starting point.
  const bool viewList = ofDocument && listView && (kind == DocViewKind::Graph || kind == DocViewKind::Viewer1D);
  std::vector<CPar*> target = viewList ? listView->GetVariableList() : doc->m_SelectedVars;

  CSelVarsDlg dialog(parent);
  dialog.m_pDoc = doc;
  dialog.m_pTargetList = &target;
  // The active view can be a target only if it belongs to the document and is one of these three
  // kinds. A file summary is thus allowed as target although its list starts from the document's
  // selection.
  dialog.m_bAllViewsOnly = ofDocument && (kind == DocViewKind::Graph || kind == DocViewKind::Viewer1D ||
                                          kind == DocViewKind::FileSummary)
                               ? 0
                               : 1;
  int result = 0;
  if (DialogHook()) {
    // With a hook the dialog is never shown, so showEvent does not do this.
    dialog.InitDialog();
    result = DialogHook()(dialog);
  } else {
    result = dialog.exec();
  }
  // The document or the view may have closed while the dialog was up.
  if (result != QDialog::Accepted || (registered && !shell->IsValidDocument(doc)))
    return result;
  const bool allViews = dialog.m_ApplyTarget == 1;
  // The order matters: view is tested before docView is passed on, and the document has already
  // passed its own test above. A view that has gone means nothing is applied, yet the result is
  // still Accepted.
  if (!allViews && !(view && docView && doc->HasView(docView)))
    return result;
  ApplyChooserSelection(*doc, target, allViews, allViews ? nullptr : docView);
  if (!allViews && view)
    view->update();
  return result;
}
