/*
 * Keeps a pair of variable lists in step with one document and one of its views, and writes the
 * chosen variables back when Apply is clicked. SetDocument stores the two pointers and FillLists
 * rebuilds the chooser from them; Apply later hands the chooser's selection to
 * ApplyChooserSelection. The bar outlives the documents and views it serves, so CheckPointers has
 * to run before a stored pointer is followed. The constructor sets m_bInitialized last, and
 * filling and layout do nothing until then.
 */
#include "dialogs/SelVarsBar.h"

#include "widgets/AppShell.h"
#include "dialogs/ChooserLists.h"
#include "document/QelDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// With no shell to ask, a non-null document counts as open.
bool DocumentIsOpen(const IAppShell* shell, const CQelDoc* doc) {
  return doc && (!shell || shell->IsValidDocument(doc));
}

// Unlike the document test, this one needs a shell: without one no view counts as shown, and
// CheckPointers then drops the view.
bool ViewIsShown(const IAppShell* shell, const QWidget* view) {
  return view && shell && shell->IsValidView(view);
}

} // namespace

CSelVarsBar::CSelVarsBar(IAppShell* shell, QWidget* parent) : QWidget(parent), m_Shell(shell) {
  setObjectName(QStringLiteral("SelVarsBar"));
  m_Label = new QLabel(QStringLiteral("Show in Available:"), this);
  m_KindBox = new QComboBox(this);
  m_KindBox->addItems({QStringLiteral("All"), QStringLiteral("Neurons"), QStringLiteral("Events"),
                       QStringLiteral("Intervals"), QStringLiteral("Pop. vectors"), QStringLiteral("Waveforms"),
                       QStringLiteral("Cont. vars"), QStringLiteral("Markers")});
  m_Apply = new QPushButton(QStringLiteral("Apply"), this);
  m_TargetBox = new QComboBox(this);
  m_TargetBox->addItems({QStringLiteral("Apply to active view"), QStringLiteral("Apply to all views")});
  m_Lists = new CChooserLists(m_Chooser, this, {">>", ">", "<", "<<"});
  // Gives the chooser null instead of a stale pointer if the document has closed since the lists
  // were filled.
  m_Lists->m_BeforeMove = [this] {
    CheckPointers();
    m_Chooser.m_pDoc = m_pDoc;
  };

  const std::pair<QWidget*, const char*> tips[] = {
      {m_Lists->AddAllButton(), "Add all variables"},
      {m_Lists->AddButton(), "Add selected variables"},
      {m_Lists->RemoveAllButton(), "Remove all variables"},
      {m_Lists->RemoveButton(), "Remove selected variables"},
      {m_KindBox, "Select what variables are shown in the left list box"},
      {m_Apply, "Apply current selection"},
      {m_TargetBox, "Select where to apply current selection"},
  };
  for (const auto& [control, tip] : tips)
    control->setToolTip(QString::fromLatin1(tip));

  // The activated signal comes from a user's choice only, not from setCurrentIndex, so the resets
  // in the constructor and SetDocument do not refill through here. The index is the filter value
  // itself: "Events" is 2.
  connect(m_KindBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_Chooser.m_KindFilter = index;
    FillLists();
  });
  connect(m_Apply, &QPushButton::clicked, this, &CSelVarsBar::Apply);
  // Must follow the creation of the controls: findChildren sees only widgets that exist now, so
  // one added further down would miss the key handling in eventFilter.
  for (QWidget* child : findChildren<QWidget*>())
    child->installEventFilter(this);

  // Dialog initialisation: first entries, then the lists may fill.
  m_KindBox->setCurrentIndex(0);
  m_TargetBox->setCurrentIndex(0);
  // Has to be set before the fill below, which would otherwise return at once.
  m_bInitialized = 1;
  setMinimumSize(120, 160);
  FillLists();
}

CSelVarsBar::~CSelVarsBar() = default;

// The filter goes back to All in both places, the chooser and the box, because setting the box
// does not update the chooser.
void CSelVarsBar::SetDocument(CQelDoc* doc, QWidget* view) {
  m_pDoc = doc;
  m_pView = view;
  m_Chooser.m_KindFilter = 0;
  m_KindBox->setCurrentIndex(0);
  FillLists();
}

// A closed document takes its view along. The view is a QPointer and turns null when its widget is
// destroyed, but the document is a raw pointer, so only the shell can tell that it is stale.
// Callers must test both members again afterwards.
void CSelVarsBar::CheckPointers() {
  if (m_pDoc && !DocumentIsOpen(m_Shell, m_pDoc)) {
    m_pDoc = nullptr;
    m_pView = nullptr;
  }
  if (m_pView && !ViewIsShown(m_Shell, m_pView))
    m_pView = nullptr;
}

void CSelVarsBar::FillLists() {
  if (!m_bInitialized)
    return;
  // Shown without a document first, so that the early returns below leave no entries of an earlier
  // document on screen.
  m_Chooser.Fill(nullptr, {});
  m_Lists->Show();
  const bool hasDoc = m_pDoc != nullptr;
  m_TargetBox->setEnabled(hasDoc);
  m_KindBox->setEnabled(hasDoc);
  if (!hasDoc)
    return;
  // The null test above cannot notice a document that has closed in the meantime; if this check
  // finds one, the two boxes just enabled are disabled again.
  CheckPointers();
  if (!m_pDoc) {
    m_TargetBox->setEnabled(false);
    m_KindBox->setEnabled(false);
    return;
  }
  auto* docView = dynamic_cast<IDocView*>(m_pView.data());
  const ChooserSource source = ChooserSourceFor(m_pView != nullptr, docView ? docView->GetViewKind() : DocViewKind::Other);
  auto* listView = dynamic_cast<IVarListView*>(m_pView.data());
  // The view's own list is used only if the source asks for it and the widget offers one;
  // otherwise the document's selection is shown.
  const std::vector<CPar*> chosen =
      source.m_UseViewList && listView ? listView->GetVariableList() : m_pDoc->m_SelectedVars;
  m_TargetBox->setCurrentIndex(source.m_Target);
  m_TargetBox->setEnabled(source.m_TargetEnabled);
  m_Chooser.Fill(m_pDoc, chosen);
  m_Lists->Show();
}

void CSelVarsBar::Apply() {
  CheckPointers();
  if (!m_pDoc)
    return;
  m_Lists->ReadHighlights();
  const std::vector<CPar*> vars = m_Chooser.SelectedVariables();
  // Entry 1 is "Apply to all views", which needs no view and so passes null.
  if (m_TargetBox->currentIndex() == 1) {
    ApplyChooserSelection(*m_pDoc, vars, true, nullptr);
    return;
  }
  auto* docView = dynamic_cast<IDocView*>(m_pView.data());
  // SetDocument does not check that its view belongs to its document, so a foreign or missing view
  // ends here with nothing applied.
  if (!docView || !m_pDoc->HasView(docView))
    return;
  ApplyChooserSelection(*m_pDoc, vars, false, docView);
  m_pView->update();
}

// Refills on show, so the lists pick up what changed while the bar was hidden.
void CSelVarsBar::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FillLists();
}

void CSelVarsBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayOut();
}

void CSelVarsBar::LayOut() {
  if (!m_bInitialized)
    return;
  // For a width of 200, half is 95, quarter is 46 and mid is 100. The left list spans 3 to 98 and
  // its two buttons 3 to 49 and 52 to 98; the right list spans 102 to 197, with buttons at 102 and
  // 151.
  const int w = width();
  const int hTotal = height();
  const int h = m_Lists->AddButton()->sizeHint().height();
  const int half = (w - 10) / 2;
  const int quarter = (w - 16) / 4;
  const int mid = w / 2;
  const int labelHeight = m_Label->sizeHint().height();
  m_Label->setGeometry(3, h + 4 - labelHeight, half, labelHeight);
  m_KindBox->setGeometry(3, h + 6, half - 5, m_KindBox->sizeHint().height());
  m_KindBox->setMaxVisibleItems(10);
  m_Apply->setGeometry(mid + 2, 3, half, h);
  m_TargetBox->setGeometry(mid + 2, h + 6, half, m_TargetBox->sizeHint().height());
  const int y = 2 * h + 6;
  m_Lists->AddAllButton()->setGeometry(3, y, quarter, h);
  m_Lists->AddButton()->setGeometry(quarter + 6, y, quarter, h);
  m_Lists->RemoveButton()->setGeometry(mid + 2, y, quarter, h);
  m_Lists->RemoveAllButton()->setGeometry(mid + quarter + 5, y, quarter, h);
  const int listTop = 3 * h + 9;
  // Leaves one pixel below the lists. With h = 24 and a height of 160 they start at 81 and are 78
  // high; the clamp prevents a negative height when the rows above need all the room.
  const int listHeight = std::max(0, hTotal - 3 * h - 10);
  m_Lists->Available()->setGeometry(3, listTop, half, listHeight);
  m_Lists->Selected()->setGeometry(mid + 2, listTop, half, listHeight);
}

bool CSelVarsBar::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // The keypad flag is dropped so that it cannot spoil the exact comparison below, which still
    // lets Ctrl+Shift combinations through to the child.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
      CheckPointers();
      if (m_pView) {
        // Undo, redo and cut belong to the view the bar serves.
        if (key->key() == Qt::Key_X || key->key() == Qt::Key_Y || key->key() == Qt::Key_Z)
          QCoreApplication::postEvent(m_pView, new QKeyEvent(QEvent::KeyPress, key->key(), Qt::ControlModifier));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}
