/*
 * Carries the calls that windows make through IAppShell over to the one CQelApp, mostly one to
 * one, turning its int flags into bool on the way. The shell keeps no state: status position, axis
 * texts and name are written straight into the application's fields. Calls that need the main
 * frame, the parameter grid or the template tree test that pointer first and do nothing, or answer
 * false, when it is null. Grid calls that concern one view also compare it with the view the grid
 * shows, so one window does not disturb the parameters of another.
 */
#include "app/QelAppShell.h"

#include "app/ControlGrid.h"
#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/TemplateTreeCtrl.h"
#include "block/Block.h"
#include "viewers/threed/ThreeDView.h"

#include <QMdiSubWindow>
#include <QStatusBar>

CAppOptions& CQelAppShell::Options() { return m_App.m_Options; }

int CQelAppShell::PageOrientation() const { return m_App.m_PageOrientation; }

bool CQelAppShell::IsValidDocument(const CQelDoc* doc) const { return m_App.IsValidDocument(doc) != 0; }

bool CQelAppShell::IsValidView(const QWidget* view) const { return m_App.IsValidView(view) != 0; }

QWidget* CQelAppShell::GetActiveView() const { return m_App.GetActiveView(); }

int CQelAppShell::NextGraphNumber(const CQelDoc* doc) { return m_App.NextGraphNumber(doc); }

void CQelAppShell::OnViewClosed(QWidget* view) { m_App.OnViewClosed(view); }

bool CQelAppShell::CanCloseDocumentWindow(CQelDoc* doc, QWidget* window) {
  // The leading :: is needed: without it the name would resolve to this member, which takes two
  // arguments, and the call would not compile. Open3DView below has the same need.
  return ::CanCloseDocumentWindow(m_App, doc, window);
}

void CQelAppShell::PostRedrawTabs() { m_App.PostRedrawTabs(); }

bool CQelAppShell::HasMainFrame() const { return m_App.MainFrame() != nullptr; }

// Without a main frame nothing takes the subwindow: it is neither shown nor deleted here and stays
// with the caller.
void CQelAppShell::AddChildFrame(QMdiSubWindow* frame) {
  if (m_App.MainFrame())
    m_App.MainFrame()->AddChildFrame(frame);
}

namespace {

// The pointer is borrowed from the application, which keeps the template, and is null while there
// is none. Every kind other than OneD gets the 3D template.
const CDocTemplate* ViewerTemplate(const CQelApp& app, IAppShell::ViewerKind kind) {
  return kind == IAppShell::ViewerKind::OneD ? app.m_Viewer1DTemplate.get() : app.m_Viewer3DTemplate.get();
}

} // namespace

// Tests the same two conditions as AddViewerWindow, so a caller can ask before it builds a view
// that would find no frame.
bool CQelAppShell::CanOpenViewer(ViewerKind kind) const {
  return m_App.MainFrame() && ViewerTemplate(m_App, kind);
}

// When the frame or the template is missing, the call returns silently and the view is left as it
// was, unframed and still the caller's to deal with.
void CQelAppShell::AddViewerWindow(ViewerKind kind, QWidget* view, CQelDoc* doc) {
  const CDocTemplate* frameTemplate = ViewerTemplate(m_App, kind);
  if (m_App.MainFrame() && frameTemplate)
    m_App.MainFrame()->AddChildFrame(frameTemplate->CreateFrame(view, doc));
}

void CQelAppShell::Open3DView(CQelDoc* doc, CBlock* block, int variations, const std::string* templatePath) {
  ::Open3DView(doc, block, variations, templatePath, this);
}

void CQelAppShell::ShowStatusText(const std::string& text) {
  if (m_App.MainFrame())
    m_App.MainFrame()->statusBar()->showMessage(QString::fromStdString(text));
}

// Clears the text only while it is still the one shown. If "A" was shown and "B" has replaced it,
// taking back "A" leaves "B" in place.
void CQelAppShell::TakeBackStatusText(const std::string& text) {
  CMainFrame* frame = m_App.MainFrame();
  if (frame && frame->statusBar()->currentMessage() == QString::fromStdString(text))
    frame->ShowIdleMessage();
}

void CQelAppShell::NoteHeld(HeldWork kind) {
  if (m_App.MainFrame())
    m_App.MainFrame()->NoteCloseWaits(kind == HeldWork::Close ? QStringLiteral("Closes when the calculation ends.")
                                                              : QStringLiteral("Carried out when the calculation ends."));
}

// Only stores the pair; nothing is drawn from here.
void CQelAppShell::SetStatusPosition(double x, double y) {
  m_App.m_StatusX = x;
  m_App.m_StatusY = y;
}

void CQelAppShell::SetStatusAxisTexts(const std::string& xText, const std::string& yText) {
  m_App.m_StatusXText = xText;
  m_App.m_StatusYText = yText;
}

void CQelAppShell::SetStatusName(const std::string& name) { m_App.m_StatusName = name; }

std::string CQelAppShell::StatusName() const { return m_App.m_StatusName; }

bool CQelAppShell::IsBusy() const { return m_App.IsBusy(); }

void CQelAppShell::BeginBusy() { m_App.BeginBusy(); }

void CQelAppShell::EndBusy() { m_App.EndBusy(); }

// The work may run after the caller has returned, so whatever it captures must still be valid
// then.
void CQelAppShell::RunWhenIdle(std::function<void()> work) { m_App.RunWhenIdle(std::move(work)); }

void CQelAppShell::RepaintWhenNotBusy(std::function<void()> repaint) { m_App.RepaintWhenNotBusy(std::move(repaint)); }

void CQelAppShell::ShowParameters(CElement* element, QWidget* view, CQelDoc* doc, int pane) {
  m_App.ShowParameters(element, view, doc, pane);
}

// Differs from ShowParameters only in the last argument, true, which the plain call leaves at its
// default.
void CQelAppShell::ShowParametersAgain(CElement* element, QWidget* view, CQelDoc* doc, int pane) {
  m_App.ShowParameters(element, view, doc, pane, true);
}

int CQelAppShell::GetActivePanel() const { return m_App.GetActivePanel(); }

void CQelAppShell::ShowChannelsPane() { m_App.ShowChannelsPane(); }

bool CQelAppShell::IsGridDialogOpen() const { return m_App.m_GridDialogOpen != 0; }

// Replaces what the grid shows, whichever view that belonged to, unlike ReloadGridOf and
// ApplyGridOf, which first check the view.
void CQelAppShell::LoadGridParameters(CBlock* block, QWidget* view, CQelDoc* doc) {
  if (m_App.m_pParGrid)
    m_App.m_pParGrid->LoadParameters(block, view, 1, doc);
}

// To be called while the view is still whole: the dynamic_cast below relies on its full type and
// gives null once only the QWidget part is left.
void CQelAppShell::ReleaseGridElementsOf(QWidget* view) {
  if (!m_App.m_pParGrid || !view)
    return;
  // Loading a null element makes the grid let go of this view's element. The kept rows are dropped
  // even when the grid shows another view, since they can outlast the moment their view was shown.
  if (m_App.m_pParGrid->ViewWidget() == view)
    m_App.m_pParGrid->LoadParameters(nullptr, view, 1, nullptr);
  // The elements go: rows the user changed in them are not given back.
  m_App.m_pParGrid->Core().ForgetKeptRows(dynamic_cast<IGridView*>(view));
}

void CQelAppShell::RefreshGridValues(CElement* element, QWidget* view) {
  if (m_App.m_pParGrid)
    m_App.m_pParGrid->RefreshValues(element, view);
}

// A null view is turned away before the comparison, so it never counts as a match for a grid
// without a view. The element is tested too, because the lists are read again for that element.
void CQelAppShell::ReloadGridOf(QWidget* view) {
  CControlGrid* grid = m_App.m_pParGrid;
  if (grid && view && grid->ViewWidget() == view && grid->Core().Element())
    grid->ReadListsAgain(grid->Core().Element(), view);
}

// Applies whatever the grid holds, for any view; ApplyGridOf does so only when the grid shows an
// element of the given view.
void CQelAppShell::ApplyGridParameters() {
  if (m_App.m_pParGrid)
    m_App.m_pParGrid->ApplyParameters();
}

void CQelAppShell::ApplyGridOf(QWidget* view) {
  CControlGrid* grid = m_App.m_pParGrid;
  if (grid && view && grid->ViewWidget() == view && grid->Core().Element())
    grid->ApplyParameters();
}

void CQelAppShell::SetVarSelBarTarget(CQelDoc* doc, QWidget* view) { m_App.SetVarSelBarTarget(doc, view); }

void CQelAppShell::RefreshVarSelBar() { m_App.RefreshVarSelBar(); }

void CQelAppShell::RefreshTemplates() {
  if (m_App.m_pTemplateTree)
    m_App.m_pTemplateTree->OnRefresh();
}

void CQelAppShell::FillAnalysisTypeMenu(QMenu* menu, bool contextIds, std::function<CQelDoc*()> document) {
  ::FillAnalysisTypeMenu(menu, contextIds, std::move(document));
}

int CQelAppShell::SelectionScope(bool analysisViewsOpen) { return m_App.SelectionScope(analysisViewsOpen); }

// RunScriptText sets this flag around its run, for editor and pane runs alike; RunScriptFile does
// not set it.
bool CQelAppShell::IsEditorScriptRunning() const { return m_App.m_EditorScriptRunning != 0; }

// Wider than IsEditorScriptRunning: an active automation call or a nonzero count of running
// scripts is enough.
bool CQelAppShell::IsAnyScriptRunning() const {
  return m_App.m_AutomationCallActive || m_App.m_EditorScriptRunning || m_App.m_RunningScripts != 0;
}

// RunScriptFile sets this switch to 1 when an outermost script ends.
bool CQelAppShell::RecalcOnSelectionChange() const { return m_App.m_RecalcOnSelectionChange != 0; }

void CQelAppShell::SetNewWindowAllowed(bool allowed) { m_App.m_NewWindowAllowed = allowed ? 1 : 0; }

std::string CQelAppShell::ProgramFolder() const { return m_App.m_ProgramFolder; }

std::string CQelAppShell::TempFolder() const { return m_App.m_TempFolder; }

int CQelAppShell::NextTempNumber() { return m_App.NextTempNumber(); }

std::uint32_t CQelAppShell::StartTick() const { return m_App.m_StartTick; }

// Refreshes the figure before reading it, which is why the method is not const; the field alone
// would give the value of the last update.
int CQelAppShell::AvailableMemoryMB() {
  m_App.UpdateMemoryStatus();
  return m_App.m_AvailMemoryMB;
}

void CQelAppShell::CheckVideoSupport() { m_App.CheckVideoSupport(); }

void CQelAppShell::FormatDateTimeToken(const std::string& token, std::string& out) const {
  CQelApp::FormatDateTimeToken(token, out);
}

int CQelAppShell::SendResultsToExcelWithDialog(CBlock* block, CQelDoc* doc, int jointAnalysis) {
  return m_App.SendResultsToExcelWithDialog(block, doc, jointAnalysis);
}

int CQelAppShell::AddSlideToPowerPoint(const std::string& presentation, const std::string& title,
                                       const std::string& comment, const std::string& parameters,
                                       const std::string& pictureFile, int pictureWidth, int pictureHeight,
                                       const std::string& dataFile, int dateFlag) {
  return m_App.AddSlideToPowerPoint(presentation, title, comment, parameters, pictureFile, pictureWidth,
                                    pictureHeight, dataFile, dateFlag);
}
