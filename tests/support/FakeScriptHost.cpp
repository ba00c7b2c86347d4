#include "FakeScriptHost.h"

#include <algorithm>

#include "scripting/NParser.h"

CFakeScriptHost::Doc* CFakeScriptHost::FindDoc(uint32_t doc)
{
    for (Doc& d : m_Docs)
        if (d.m_Id == doc)
            return &d;
    return nullptr;
}

const CFakeScriptHost::Doc* CFakeScriptHost::FindDoc(uint32_t doc) const
{
    for (const Doc& d : m_Docs)
        if (d.m_Id == doc)
            return &d;
    return nullptr;
}

uint32_t CFakeScriptHost::AddDocument(int timestampVariables)
{
    // Ids that do not start at 1, so a stray 1 never names a document.
    uint32_t id = 100 + m_NextDocId++;
    m_Docs.push_back({id, timestampVariables, {}});
    return id;
}

void CFakeScriptHost::CloseDocument(uint32_t doc)
{
    m_Docs.erase(std::remove_if(m_Docs.begin(), m_Docs.end(), [&](const Doc& d) { return d.m_Id == doc; }),
                 m_Docs.end());
}

CPar* CFakeScriptHost::AddVariable(uint32_t doc, CPar* var)
{
    Doc* d = FindDoc(doc);
    if (!d) {
        delete var;
        return nullptr;
    }
    d->m_Vars.push_back({m_NextVarId++, std::unique_ptr<CPar>(var)});
    return var;
}

void CFakeScriptHost::DeleteVariable(uint32_t doc, const std::string& name)
{
    Doc* d = FindDoc(doc);
    if (!d)
        return;
    auto& vars = d->m_Vars;
    vars.erase(std::remove_if(vars.begin(), vars.end(), [&](const Var& v) { return v.m_Par->m_Name == name; }),
               vars.end());
}

CPar* CFakeScriptHost::Variable(uint32_t doc, const std::string& name)
{
    uint32_t id = 0;
    return FindDocVariable(doc, name, &id);
}

int CFakeScriptHost::VariableCount(uint32_t doc) const
{
    const Doc* d = FindDoc(doc);
    return d ? static_cast<int>(d->m_Vars.size()) : 0;
}

bool CFakeScriptHost::PumpMessages()
{
    ++m_PumpCalls;
    return m_OnPump ? m_OnPump() : false;
}

CPar* CFakeScriptHost::FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId)
{
    Doc* d = FindDoc(doc);
    if (!d)
        return nullptr;
    for (Var& v : d->m_Vars) {
        if (v.m_Par->m_Name == name) {
            *varId = v.m_Id;
            return v.m_Par.get();
        }
    }
    return nullptr;
}

CPar* CFakeScriptHost::GetDocVariable(uint32_t doc, uint32_t varId)
{
    Doc* d = FindDoc(doc);
    if (!d)
        return nullptr;
    for (Var& v : d->m_Vars)
        if (v.m_Id == varId)
            return v.m_Par.get();
    return nullptr;
}

bool CFakeScriptHost::LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId)
{
    for (Doc& d : m_Docs) {
        for (Var& v : d.m_Vars) {
            if (v.m_Par.get() == var) {
                *doc = d.m_Id;
                *varId = v.m_Id;
                return true;
            }
        }
    }
    return false;
}

bool CFakeScriptHost::AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId)
{
    Doc* d = FindDoc(doc);
    if (!d || m_RefuseNewVariables)
        return false;
    *varId = m_NextVarId++;
    d->m_Vars.push_back({*varId, std::move(var)});
    return true;
}

int CFakeScriptHost::GetTimestampVariableCount(uint32_t doc)
{
    Doc* d = FindDoc(doc);
    return d ? d->m_TimestampVariables : 0;
}

int CFakeScriptHost::RunScriptFile(const std::string& name)
{
    auto found = m_ScriptFiles.find(name);
    if (found == m_ScriptFiles.end()) {
        ShowMessage("Unable to open the script file " + name);
        return 0;
    }
    if (m_Globals.m_RunningScripts >= kMaxRunningScripts) {
        ShowMessage("Too many scripts are running.");
        return 0;
    }
    CNParser nested(*this);
    nested.SetScript(found->second);
    nested.SetRunning(1);
    nested.CompileAndRun();
    return 1;
}

int CFakeScriptHost::ShowScriptDialog(CScriptDialogRequest& request)
{
    m_DialogRequests.push_back(request);
    return m_OnDialog ? m_OnDialog(request) : 0;
}

std::vector<std::string> CFakeScriptHost::GetDocVariableNames(uint32_t doc, const std::string& kind)
{
    auto found = m_VariableNames.find({doc, kind});
    return found == m_VariableNames.end() ? std::vector<std::string>() : found->second;
}
