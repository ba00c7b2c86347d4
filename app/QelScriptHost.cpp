#include "app/QelScriptHost.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/ScriptParsDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/ObjectIds.h"

#include <QApplication>
#include <QCoreApplication>

void CQelScriptHost::ShowMessage(const std::string& text) { m_App.DisplayMessage(kIconExclamation, text); }

void CQelScriptHost::SetScriptErrorLine(int line) { m_App.m_CurrentScriptLine = line; }

bool CQelScriptHost::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return m_App.GetCancelFlag() != 0;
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

bool CQelScriptHost::IsDocumentOpen(uint32_t doc) {
  auto* document = static_cast<CQelDoc*>(CObjectIds::Lookup(static_cast<int32_t>(doc)));
  return document && m_App.IsValidDocument(document);
}

CPar* CQelScriptHost::FindDocVariable(uint32_t, const std::string&, uint32_t*) { return nullptr; }

CPar* CQelScriptHost::GetDocVariable(uint32_t, uint32_t) { return nullptr; }

bool CQelScriptHost::LocateDocVariable(const CPar*, uint32_t*, uint32_t*) { return false; }

bool CQelScriptHost::AddDocVariable(uint32_t, std::unique_ptr<CPar>, uint32_t*) { return false; }

int CQelScriptHost::GetTimestampVariableCount(uint32_t) { return 0; }

std::vector<std::string> CQelScriptHost::GetDocVariableNames(uint32_t, const std::string&) { return {}; }
