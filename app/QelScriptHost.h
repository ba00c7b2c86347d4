#pragma once
// The script engine's view of the running program: messages and output go
// through the application object (to the editor while an editor run is under
// way), nested scripts through CQelApp::RunScriptFile, the parameter dialog
// through CScriptParsDlg.

#include "scripting/ScriptHost.h"

class CQelApp;

class CQelScriptHost : public IScriptHost {
public:
  explicit CQelScriptHost(CQelApp& app) : m_App(app) {}

  CScriptGlobals& GetScriptGlobals() override { return m_Globals; }
  void ShowMessage(const std::string& text) override;
  void SetScriptErrorLine(int line) override;
  bool PumpMessages() override;
  void SetWaitCursor(bool on) override;
  void SendScriptOutput(const std::string& text) override;
  void BringToFront() override;
  int RunScriptFile(const std::string& name) override;
  std::vector<std::string>& GetFoundFiles() override;
  int ShowScriptDialog(CScriptDialogRequest& request) override;

  // Documents: a document is named by its object id while it is open.
  bool IsDocumentOpen(uint32_t doc) override;
  CPar* FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId) override;
  CPar* GetDocVariable(uint32_t doc, uint32_t varId) override;
  bool LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId) override;
  bool AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId) override;
  int GetTimestampVariableCount(uint32_t doc) override;
  std::vector<std::string> GetDocVariableNames(uint32_t doc, const std::string& kind) override;

private:
  CQelApp& m_App;
  CScriptGlobals m_Globals;
};
