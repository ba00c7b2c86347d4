/*
 * Shows a block's results and their summary as two tabs of one MDI child window. The constructor
 * builds and connects the sheets, but they stay uninitialised until InitialUpdate runs. From then
 * on the current sheet is activated either by a tab change in an active window or by the window
 * becoming active. Key presses reach the tabs through an application-wide event filter, which
 * lasts as long as the frame.
 */
#include "views/results/DataResChildFrame.h"

#include "views/data/DataChildFrame.h"
#include "views/results/DataResView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>

CDataResChildFrame::CDataResChildFrame(CQelDoc* doc, CBlock* block, IAppShell* shell, QWidget* parent)
    : CChildFrame(nullptr, parent), m_pBlock(block) {
  SetShell(shell);
  SetDocument(doc);
  m_TabWnd = new CDataTabWnd(this);
  m_TabWnd->setObjectName(QStringLiteral("ResultTabs"));
  m_TabWnd->setTabPosition(QTabWidget::South);
  m_TabWnd->setDocumentMode(true);
  m_Results = new CDataResView(doc);
  m_Summary = new CDataSumView(doc);
  m_Results->SetFrame(this);
  m_Summary->SetFrame(this);
  m_Results->SetShell(shell);
  m_Summary->SetShell(shell);
  m_TabWnd->addTab(m_Results, QStringLiteral("Results"));
  m_TabWnd->addTab(m_Summary, QStringLiteral("Summary"));
  setWidget(m_TabWnd);
  connect(m_Results, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  connect(m_TabWnd, &QTabWidget::currentChanged, this, [this] {
    if (auto* sheet = qobject_cast<CResultSheetView*>(m_TabWnd->currentWidget()); sheet && isActiveWindow())
      sheet->OnActivateView(true);
  });
  connect(this, &QMdiSubWindow::windowStateChanged, this, &CDataResChildFrame::OnWindowStateChanged);
  // Key events go to the focused widget inside a sheet, so the frame watches the application to
  // see them first.
  qApp->installEventFilter(this);
}

CDataResChildFrame::~CDataResChildFrame() {
  qApp->removeEventFilter(this);
  // Child widgets are destroyed later, in the base class, and signals sent then must not reach a
  // half-destroyed frame.
  disconnect(m_TabWnd, nullptr, this, nullptr);
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CDataResChildFrame::OnWindowStateChanged);
}

void CDataResChildFrame::InitialUpdate() {
  for (CResultSheetView* sheet : {static_cast<CResultSheetView*>(m_Results), static_cast<CResultSheetView*>(m_Summary)})
    if (!sheet->IsInitialized())
      sheet->OnInitialUpdate();
}

void CDataResChildFrame::Activate() { ActivateFrame(); }

void CDataResChildFrame::Close() { close(); }

void CDataResChildFrame::OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState) {
  const bool active = newState.testFlag(Qt::WindowActive);
  // Only the step from inactive to active counts; maximizing an already active window does nothing
  // here.
  if (active && !oldState.testFlag(Qt::WindowActive))
    if (auto* sheet = qobject_cast<CResultSheetView*>(m_TabWnd->currentWidget()))
      sheet->OnActivateView(true);
}

// Returning false lets the event go on as usual. Keys outside this frame are left alone, and the
// widget test makes the cast below valid.
bool CDataResChildFrame::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
    return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget != this && !isAncestorOf(widget))
    return false;
  return m_TabWnd->SwitchTabByKey(*static_cast<QKeyEvent*>(e));
}
