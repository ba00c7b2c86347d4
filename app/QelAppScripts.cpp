// Script runs inside the program: a file of the scripts folder run by
// RunScript (nested up to kMaxNestedScripts deep), a whole text run as the
// editor's run, and stopping them.

#include "app/QelApp.h"
#include "app/ScriptHost.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "scripting/NParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

// Documents that got variables from the run bring their lists up to date.
void UpdateDocumentsAfterRun(CQelApp& app, CQelScriptHost& host, const CNParser& parser) {
  std::set<CQelDoc*> changed;
  for (const ScriptNewVariable& made : parser.GetNewDocVariables())
    if (CQelDoc* doc = host.GetDocument(made.m_DocId))
      changed.insert(doc);
  if (CQelDoc* active = app.GetActiveDoc(); active && !parser.GetNewDocVariables().empty())
    changed.insert(active);
  for (CQelDoc* doc : changed)
    if (app.IsValidDocument(doc))
      doc->UpdateAfterScript(1);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

} // namespace

CQelScriptHost& CQelApp::ScriptHost() {
  if (!m_ScriptHost)
    m_ScriptHost = std::make_unique<CQelScriptHost>(*this);
  return *m_ScriptHost;
}

int CQelApp::RunScriptFile(const std::string& name) {
  if (static_cast<int>(m_RunningParsers.size()) >= kMaxNestedScripts) {
    ShowMessage("Recursion is not supported.");
    StopAllScripts();
    return 0;
  }
  if (name.empty())
    return 0;
  std::string folder = GetCoreOptions().m_ScriptDir;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  std::string path = folder + name;
  if (name.find('.') == std::string::npos && !IsRegularFile(path))
    path += ".qsc";
  if (!IsRegularFile(path)) {
    ShowMessage("RunScript: script %s does not exist.", path.c_str());
    return 0;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ShowMessage("RunScript: Unable to open script file.");
    return 0;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  CQelScriptHost& host = ScriptHost();
  const bool outermost = host.GetScriptGlobals().m_RunningScripts == 0;
  auto parser = std::make_unique<CNParser>(host);
  m_RunningParsers.insert(m_RunningParsers.begin(), parser.get());
  parser->SetScript(text);
  parser->SetRunning(1);
  if (parser->CompileAndRun())
    UpdateDocumentsAfterRun(*this, host, *parser);
  std::erase(m_RunningParsers, parser.get());
  // A script started from a file leaves the selection switch as it found it.
  if (outermost)
    m_RecalcOnSelectionChange = 1;
  return 1;
}

void CQelApp::RunScriptText(const std::string& text) {
  if (m_EditorParser)
    return;
  CQelScriptHost& host = ScriptHost();
  auto parser = std::make_unique<CNParser>(host);
  m_EditorParser = parser.get();
  parser->SetScript(text);
  parser->SetRunning(1);
  m_EditorScriptRunning = 1;
  if (parser->CompileAndRun())
    UpdateDocumentsAfterRun(*this, host, *parser);
  m_RunningParsers.clear();
  m_EditorScriptRunning = 0;
  m_CurrentScriptLine = -1;
  for (CQelDoc* doc : std::vector<CQelDoc*>(m_Documents))
    if (IsValidDocument(doc))
      doc->UpdateAllViews(nullptr, HINT_EDITOR_SCRIPT_DONE);
  m_EditorParser = nullptr;
}

void CQelApp::StopAllScripts() {
  for (CNParser* parser : m_RunningParsers)
    parser->SetRunning(0);
  if (m_EditorParser)
    m_EditorParser->SetRunning(0);
}
