// CQelApp: the views' side of the control panel and the variable-selection bar.
#include "app/QelApp.h"

#include "app/ControlPanel.h"
#include "app/MainFrame.h"
#include "dialogs/SelVarsBar.h"
#include "document/QelDoc.h"

// Does nothing without a main frame or once m_pSelVarsBar is set, so repeated calls keep the bar
// that exists.
void CQelApp::CreateVarSelBar() {
  if (!m_MainFrame || m_pSelVarsBar)
    return;
  auto* bar = new CSelVarsBar(&Shell());
  bar->setObjectName(QStringLiteral("Channels"));
  m_pSelVarsBar = bar;
  if (m_pControlPanel)
    m_pControlPanel->SetChannelsBar(bar);
}

// Null until the bar has been created, as qobject_cast passes a null pointer through; callers test
// the result.
CSelVarsBar* CQelApp::VarSelBar() const { return qobject_cast<CSelVarsBar*>(m_pSelVarsBar.data()); }

void CQelApp::SetVarSelBarTarget(CQelDoc* doc, QWidget* view) {
  if (m_Exiting)
    return;
  if (CSelVarsBar* bar = VarSelBar())
    bar->SetDocument(doc, view);
}

void CQelApp::RefreshVarSelBar() {
  if (m_Exiting)
    return;
  if (CSelVarsBar* bar = VarSelBar())
    bar->FillLists();
}

// Has no m_Exiting test, unlike SetVarSelBarTarget, so a view is still let go during exit.
void CQelApp::ReleaseVarSelBarView(QWidget* view) {
  CSelVarsBar* bar = VarSelBar();
  if (!bar || !view)
    return;
  // The bar lets go of its view, and of its document's graph views, whose
  // variables it may be showing.
  auto* docView = dynamic_cast<IDocView*>(view);
  // The order counts: HasView is called on the bar's document only after the null and
  // IsValidDocument tests pass.
  const bool graphOfDocument = docView && docView->GetViewKind() == DocViewKind::Graph && bar->Document() &&
                               IsValidDocument(bar->Document()) && bar->Document()->HasView(docView);
  if (bar->View() == view || graphOfDocument)
    bar->SetDocument(nullptr, nullptr);
}

void CQelApp::PostRedrawTabs() {
  if (m_MainFrame)
    m_MainFrame->PostFrameMessage(WM_APP_REDRAW_TABS);
}

// Without open analysis views, with the warning turned off or with no m_RunNewSelDlg set, the
// stored m_ApplySelToAll is returned unasked.
int CQelApp::SelectionScope(bool analysisViewsOpen) {
  if (analysisViewsOpen && !m_Options.m_DontShowVarSelWarning && m_RunNewSelDlg)
    m_RunNewSelDlg(m_Options.m_ApplySelToAll, m_Options.m_DontShowVarSelWarning);
  return m_Options.m_ApplySelToAll;
}
