#include "app/QelScriptHost.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "block/Block.h"
#include "dialogs/ScriptParsDlg.h"
#include "document/QelDoc.h"
#include "views/graph/QelView.h"

#include <QAbstractScrollArea>

namespace {

std::vector<CQelView*> GraphWindows(CQelDoc* doc) {
  std::vector<CQelView*> views;
  if (doc)
    for (IDocView* v : doc->GetViews())
      if (auto* graph = dynamic_cast<CQelView*>(v))
        views.push_back(graph);
  return views;
}

} // namespace

void CQelScriptHost::ShowMessage(const std::string& text) { m_App.DisplayMessage(kIconExclamation, text); }

void CQelScriptHost::SetScriptErrorLine(int line) { m_App.m_CurrentScriptLine = line; }

bool CQelScriptHost::PumpMessages() {
  // Esc or Ctrl+Break pressed in any window while the events ran sets the
  // application's cancel flag; the script stops on it.
  const bool cancelled = m_App.PumpMessages() != 0;
  // The user may have deleted variables or closed documents meanwhile.
  ForgetRemovedVariables();
  return cancelled;
}

void CQelScriptHost::SetWaitCursor(bool on) {
  if (on)
    m_App.BeginWaitCursor();
  else
    m_App.EndWaitCursor();
}

void CQelScriptHost::SendScriptOutput(const std::string& text) { m_App.SendScriptOutput(text); }

void CQelScriptHost::BringToFront() { m_App.BringToFront(); }

int CQelScriptHost::RunScriptFile(const std::string& name) { return m_App.RunScriptFile(name); }

std::vector<std::string>& CQelScriptHost::GetFoundFiles() { return m_App.m_FoundFiles; }

int CQelScriptHost::ShowScriptDialog(CScriptDialogRequest& request) {
  return CScriptParsDlg::Run(request, m_App.MainFrame());
}

bool CQelScriptHost::IsDocumentAlive(const CQelDoc* doc) { return m_App.IsValidDocument(doc) != 0; }

void CQelScriptHost::SetMergeGap(double gap) { m_App.m_Options.m_Import.m_Merge.m_Gap = gap; }

void CQelScriptHost::RunFileNew() {
  if (m_App.m_NewDocument)
    m_App.m_NewDocument();
}

uint32_t CQelScriptHost::OpenDocument(const std::string& path) {
  return GetDocumentHandle(m_App.OpenDocumentByPath(path));
}

uint32_t CQelScriptHost::NewDocument(double frequency) {
  return GetDocumentHandle(m_App.CreateNewDocument(frequency));
}

void CQelScriptHost::CloseDocument(uint32_t doc) {
  if (CQelDoc* document = GetDocument(doc)) {
    // At once and without the question about unsaved changes. The windows
    // are deleted later, from the event loop; the handle is closed now.
    document->SetModifiedFlag(false);
    m_App.CloseDocument(document);
    ForgetDocument(document);
  }
  m_App.PumpMessages();
  ForgetRemovedVariables();
}

uint32_t CQelScriptHost::GetActiveDocument() { return GetDocumentHandle(m_App.GetActiveDoc()); }

double CQelScriptHost::ApplyTemplate(uint32_t doc, const std::string& name, int windowNumber) {
  CQelDoc* document = GetDocument(doc);
  // A window that took the template is the answer, also when its analysis
  // computed nothing for this document (it said why): a batch goes on to
  // its next recording.
  if (!document || !m_App.OpenTemplate(document, name, windowNumber))
    return 0.0;
  return m_NextWindowHandle++;
}

int CQelScriptHost::ModifyTemplate(uint32_t doc, const std::string& name, const std::string& parameter,
                                   const std::string& value) {
  CQelDoc* document = GetDocument(doc);
  return document ? m_App.ModifyTemplate(document, name, parameter, value) : 0;
}

int CQelScriptHost::PrintGraphics(uint32_t doc) {
  CQelDoc* document = GetDocument(doc);
  return document ? m_App.PrintDocGraphics(document) : 0;
}

int CQelScriptHost::SaveNumResults(uint32_t doc, const std::string& path, bool summary) {
  CQelDoc* document = GetDocument(doc);
  if (!document)
    return 0;
  return summary ? m_App.SaveDocNumSummary(document, path) : m_App.SaveDocNumResults(document, path);
}

bool CQelScriptHost::GetFirstGraphBlock(uint32_t doc, CBlock** block) {
  *block = nullptr;
  const std::vector<CQelView*> views = GraphWindows(GetDocument(doc));
  if (views.empty())
    return false;
  *block = views.front()->GetBlock();
  return true;
}

void CQelScriptHost::RecalculateWindow(uint32_t doc, int windowNumber) {
  for (CQelView* view : GraphWindows(GetDocument(doc))) {
    if (view->GraphNumber() != windowNumber)
      continue;
    view->AskRecalculation();
    view->viewport()->update();
  }
}

void CQelScriptHost::SetRecalcOnSelectionChange(bool on) { m_App.m_RecalcOnSelectionChange = on ? 1 : 0; }
