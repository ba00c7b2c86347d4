/*
 * Builds the data window's seven tabs, tracks which sheet is active, and routes commands and tab
 * keys. The constructor asks a registered maker for each page after the first and falls back on
 * MakeSheet, so RegisterSheet affects only windows built after the call. Tab changes and window
 * activation both end in SetActiveSheet, which keeps one sheet active at most and none while the
 * window is inactive. A command goes to the sheet in front first, then to the document.
 */
#include "views/data/DataChildFrame.h"

#include "widgets/AppShell.h"
#include "document/DocCommands.h"
#include "document/QelDoc.h"
#include "views/data/DataView.h"
#include "views/data/FileSumView.h"
#include "views/data/IntView.h"
#include "views/data/MarkerView.h"
#include "views/data/PopView.h"
#include "views/data/SlowDataView.h"
#include "views/data/WaveDataView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>

#include <array>

namespace {

// The table is built on first use, so a maker can be registered during static initialization,
// whatever order the source files are initialized in.
std::array<CDataChildFrame::SheetFactory, CDataChildFrame::kTabCount>& Factories() {
  static std::array<CDataChildFrame::SheetFactory, CDataChildFrame::kTabCount> factories;
  return factories;
}

// The sheets of the tabs after "Variables", in tab order.
CSheetView* MakeSheet(int tab, CQelDoc* doc) {
  switch (tab) {
  case 1: return new CDataView(doc);
  case 2: return new CIntView(doc);
  case 3: return new CWaveDataView(doc);
  case 4: return new CPopView(doc);
  case 5: return new CSlowDataView(doc);
  case 6: return new CMarkerView(doc);
  default: return nullptr;
  }
}

} // namespace

const char* const CDataChildFrame::kTabLabels[kTabCount] = {"Variables",    "Timestamps", "Intervals", "Waveforms",
                                                            "Pop. Vectors", "Continuous", "Markers"};

CSheetView* CDataTabWnd::CurrentSheet() const { return qobject_cast<CSheetView*>(currentWidget()); }

bool CDataTabWnd::IsCommandEnabled(int id) const {
  CSheetView* sheet = CurrentSheet();
  if (sheet && sheet->IsCommandEnabled(id))
    return true;
  // The document's own commands, whichever sheet is in front.
  CQelDoc* doc = Document();
  return doc && IsDocCommand(id) && doc->IsDocCommandEnabled(id);
}

// Asks the first page, which the frame's constructor always adds as the summary sheet; null while
// the strip has no pages.
CQelDoc* CDataTabWnd::Document() const {
  auto* summary = qobject_cast<CSheetView*>(widget(0));
  return summary ? summary->GetDocument() : nullptr;
}

bool CDataTabWnd::SwitchTabByKey(const QKeyEvent& key) {
  // The keypad flag is dropped so that the keypad's Page Up and Page Down count too. Any further
  // modifier, such as Shift, leaves the key to others.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::ControlModifier || (key.key() != Qt::Key_PageDown && key.key() != Qt::Key_PageUp))
    return false;
  // At either end the key is taken and nothing changes.
  const int next = currentIndex() + (key.key() == Qt::Key_PageDown ? 1 : -1);
  // With seven tabs, Page Down on index 6 gives 7 and Page Up on index 0 gives -1; both fail here.
  if (next >= 0 && next < count())
    setCurrentIndex(next);
  return true;
}

void CDataTabWnd::OnCommand(int id) {
  if (CSheetView* sheet = CurrentSheet()) {
    // Same order as IsCommandEnabled: a command the sheet has disabled can still be enabled, and
    // run, by the document.
    if (sheet->IsCommandEnabled(id)) {
      sheet->OnCommand(id);
      return;
    }
  }
  CQelDoc* doc = Document();
  if (doc && IsDocCommand(id) && doc->IsDocCommandEnabled(id))
    doc->OnDocCommand(id);
}

// A tab index outside 1 to 6 is ignored, and a second maker for a tab replaces the first.
void CDataChildFrame::RegisterSheet(int tab, SheetFactory factory) {
  if (tab > 0 && tab < kTabCount)
    Factories()[static_cast<size_t>(tab)] = std::move(factory);
}

CDataChildFrame::CDataChildFrame(CQelDoc* doc, IAppShell* shell, QWidget* parent) : CChildFrame(nullptr, parent) {
  SetShell(shell);
  SetDocument(doc);
  m_TabWnd = new CDataTabWnd(this);
  m_TabWnd->setObjectName(QStringLiteral("DataTabs"));
  m_TabWnd->setTabPosition(QTabWidget::South);
  m_TabWnd->setDocumentMode(true);
  m_TabWnd->addTab(new CFileSumView(doc), QString::fromLatin1(kTabLabels[0]));
  for (int tab = 1; tab < kTabCount; ++tab) {
    QWidget* page = nullptr;
    if (const SheetFactory& make = Factories()[static_cast<size_t>(tab)])
      page = make(doc);
    // Reached both when no maker is registered and when the maker returned null.
    if (!page)
      page = MakeSheet(tab, doc);
    m_TabWnd->addTab(page, QString::fromLatin1(kTabLabels[tab]));
  }
  for (int tab = 0; tab < kTabCount; ++tab)
    if (CSheetView* sheet = Sheet(tab)) {
      sheet->SetFrame(this);
      sheet->SetShell(shell);
    }
  setWidget(m_TabWnd);
  connect(m_TabWnd, &QTabWidget::currentChanged, this, &CDataChildFrame::OnTabChanged);
  connect(this, &QMdiSubWindow::windowStateChanged, this, &CDataChildFrame::OnWindowStateChanged);
  // Filtering at the application lets the frame see a key before the focused table or cell editor
  // can use it.
  qApp->installEventFilter(this);
}

CDataChildFrame::~CDataChildFrame() {
  qApp->removeEventFilter(this);
  // The sheets go after this part of the frame: no more activations.
  disconnect(m_TabWnd, nullptr, this, nullptr);
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CDataChildFrame::OnWindowStateChanged);
  m_ActiveSheet = nullptr;
}

CSheetView* CDataChildFrame::Sheet(int tab) const { return qobject_cast<CSheetView*>(m_TabWnd->widget(tab)); }

CSheetView* CDataChildFrame::ActiveSheet() const { return m_TabWnd->CurrentSheet(); }

bool CDataChildFrame::HasSheet(const QWidget* widget) const {
  // Sheet() can return null, so without the widget test a null argument would match such a tab.
  for (int tab = 0; tab < kTabCount; ++tab)
    if (widget && Sheet(tab) == widget)
      return true;
  return false;
}

void CDataChildFrame::InitialUpdate() {
  for (int tab = 0; tab < kTabCount; ++tab)
    if (CSheetView* sheet = Sheet(tab))
      if (!sheet->IsInitialized())
        sheet->OnInitialUpdate();
}

void CDataChildFrame::Activate() { ActivateFrame(); }

void CDataChildFrame::Close() { close(); }


void CDataChildFrame::SetActiveSheet(CSheetView* sheet) {
  if (sheet == m_ActiveSheet)
    return;
  CSheetView* old = m_ActiveSheet;
  // The new sheet is stored before either callback runs, so a nested call sees the current state.
  // The old sheet is deactivated before the new one is activated.
  m_ActiveSheet = sheet;
  if (old)
    old->OnActivateView(false);
  if (sheet)
    sheet->OnActivateView(true);
}

void CDataChildFrame::OnTabChanged(int) {
  // In an inactive window the change is not acted on; the next activation picks up whichever tab
  // is then in front.
  if (m_Active)
    SetActiveSheet(ActiveSheet());
}

void CDataChildFrame::OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState) {
  const bool active = newState.testFlag(Qt::WindowActive);
  // The signal also reports maximizing and minimizing; only a flip of the active bit matters here.
  if (active == oldState.testFlag(Qt::WindowActive))
    return;
  m_Active = active;
  SetActiveSheet(active ? ActiveSheet() : nullptr);
}

bool CDataChildFrame::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
    return false;
  auto* widget = static_cast<QWidget*>(watched);
  // The filter sees the whole application's events, so keys meant for other windows must pass
  // through, or every open data window would switch tabs at once.
  if (widget != this && !isAncestorOf(widget))
    return false;
  return m_TabWnd->SwitchTabByKey(*static_cast<QKeyEvent*>(e));
}
