/*
 * Runs scripts against two sorts of documents and records what they ask for. Most variable calls
 * look for a plain document by id first and fall back to the base class, which works on the real
 * ones by handle. Variables of plain documents belong to this host, while those added to a real
 * document go into its lists. Window calls are only logged and answered from m_GraphBlocks or a
 * fixed rule. Pumping messages also drops removed variables, so closing a real document ends with
 * it.
 */
#include "FakeScriptHost.h"

#include <algorithm>

#include "block/Block.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "io/merge/MergeFiles.h"
#include "scripting/NParser.h"

namespace {

// The options an application would hand in: its defaults with the merge gap
// the scripts set.
ImportOptions HostOptions(double mergeGap)
{
    ImportOptions options;
    options.m_Merge.m_Gap = mergeGap;
    return options;
}

} // namespace

// Plain ids start at 101, so the first 900 plain documents stay clear of these handles. That
// matters because FindDoc is asked first.
CFakeScriptHost::CFakeScriptHost() { SetFirstHandle(1001); }

// Runs while m_QelDocs still exists, so the merged document is let go before its object can be
// destroyed.
CFakeScriptHost::~CFakeScriptHost() { SetMergedDocument(nullptr); }

bool CFakeScriptHost::IsDocumentAlive(const CQelDoc* doc)
{
    // Compares addresses without dereferencing doc, so a pointer to a closed document may be
    // passed.
    return std::any_of(m_QelDocs.begin(), m_QelDocs.end(), [doc](const auto& d) { return d.get() == doc; });
}

uint32_t CFakeScriptHost::AddQelDocument(double frequency)
{
    m_QelDocs.push_back(std::make_unique<CQelDoc>());
    CQelDoc* doc = m_QelDocs.back().get();
    doc->m_TimestampFrequency = frequency;
    m_ActiveDoc = doc;
    return GetDocumentHandle(doc);
}

uint32_t CFakeScriptHost::NewDocument(double frequency)
{
    const uint32_t doc = AddQelDocument(frequency);
    // As File > New: the lists of a document without data.
    GetDocument(doc)->ResetDocument(frequency);
    return doc;
}

void CFakeScriptHost::RunFileNew()
{
    m_QelDocs.push_back(std::make_unique<CQelDoc>());
    CQelDoc* doc = m_QelDocs.back().get();
    m_ActiveDoc = doc;
    doc->OnNewDocument(HostOptions(m_MergeGap));
}

uint32_t CFakeScriptHost::OpenDocument(const std::string& path)
{
    // A path that is already open gives back its handle without making that document active. The
    // match is on the exact text, so another spelling of the path opens a second document.
    for (const auto& doc : m_QelDocs)
        if (doc->GetPathName() == path)
            return GetDocumentHandle(doc.get());
    auto doc = std::make_unique<CQelDoc>();
    // On failure the local pointer destroys the document, and the list and the active document
    // stay as they were.
    if (!doc->OnOpenDocument(path, ReaderKind::None, HostOptions(m_MergeGap)))
        return 0;
    doc->SetPathName(path, false);
    m_QelDocs.push_back(std::move(doc));
    m_ActiveDoc = m_QelDocs.back().get();
    return GetDocumentHandle(m_ActiveDoc);
}

double CFakeScriptHost::ApplyTemplate(uint32_t doc, const std::string& name, int windowNumber)
{
    m_WindowCalls.push_back("apply " + std::to_string(doc) + " " + name + " " + std::to_string(windowNumber));
    return m_GraphBlocks.count(doc) ? 7.0 : 0.0;
}

int CFakeScriptHost::ModifyTemplate(uint32_t doc, const std::string& name, const std::string& parameter,
                                    const std::string& value)
{
    m_WindowCalls.push_back("modify " + std::to_string(doc) + " " + name + " " + parameter + " " + value);
    // Only the template name "good" succeeds, which lets a test choose the outcome.
    return name == "good" ? 1 : 0;
}

int CFakeScriptHost::PrintGraphics(uint32_t doc)
{
    m_WindowCalls.push_back("print " + std::to_string(doc));
    return m_GraphBlocks.count(doc) ? 1 : 0;
}

int CFakeScriptHost::SaveNumResults(uint32_t doc, const std::string& path, bool summary)
{
    m_WindowCalls.push_back(std::string(summary ? "summary " : "results ") + std::to_string(doc) + " " + path);
    return m_GraphBlocks.count(doc) ? 1 : 0;
}

bool CFakeScriptHost::GetFirstGraphBlock(uint32_t doc, CBlock** block)
{
    auto found = m_GraphBlocks.find(doc);
    *block = found == m_GraphBlocks.end() ? nullptr : found->second;
    // The key alone decides: an entry holding a null block still returns true.
    return found != m_GraphBlocks.end();
}

void CFakeScriptHost::RecalculateWindow(uint32_t doc, int windowNumber)
{
    m_WindowCalls.push_back("recalculate " + std::to_string(doc) + " " + std::to_string(windowNumber));
}

// The result points into m_Docs, so adding or closing a plain document can invalidate it.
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
    if (CQelDoc* real = GetDocument(doc)) {
        // The handle, the active pointer and the merged document must go before erase_if destroys
        // the object they refer to. PumpMessages comes last, when the document is no longer alive,
        // and adds one to m_PumpCalls.
        ForgetDocument(real);
        if (m_ActiveDoc == real)
            m_ActiveDoc = nullptr;
        if (GetMergedDocument() == real)
            SetMergedDocument(nullptr);
        std::erase_if(m_QelDocs, [real](const auto& d) { return d.get() == real; });
        PumpMessages();
        return;
    }
    m_Docs.erase(std::remove_if(m_Docs.begin(), m_Docs.end(), [&](const Doc& d) { return d.m_Id == doc; }),
                 m_Docs.end());
}

CPar* CFakeScriptHost::AddVariable(uint32_t doc, CPar* var)
{
    if (CQelDoc* real = GetDocument(doc)) {
        // Timestamps go to the neurons if flagged so, else to the events without sub-values or the
        // markers with them. A type not named here lands in the continuous list.
        ParList& list = var->m_Type == PAR_TIMESTAMPS ? (var->m_IsNeuron    ? real->m_Neurons
                                                         : var->m_SubValues.empty() ? real->m_Events
                                                                                    : real->m_Markers)
                        : var->m_Type == PAR_INTERVALS  ? real->m_Intervals
                        : var->m_Type == PAR_WAVEFORMS  ? real->m_Waveforms
                        : var->m_Type == PAR_POPVECTOR  ? real->m_PopVectors
                                                        : real->m_Continuous;
        list.push_back(var);
        real->UpdateVariableLists(SELECT_FROM_FLAGS);
        return var;
    }
    Doc* d = FindDoc(doc);
    if (!d) {
        // The caller has given var away, so it is deleted when no document takes it.
        delete var;
        return nullptr;
    }
    d->m_Vars.push_back({m_NextVarId++, std::unique_ptr<CPar>(var)});
    return var;
}

void CFakeScriptHost::DeleteVariable(uint32_t doc, const std::string& name)
{
    // Works on plain documents only; a real document's handle finds nothing and changes nothing.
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
    // The callback runs before the clean-up, so variables it deletes are forgotten within the same
    // call.
    const bool cancel = m_OnPump ? m_OnPump() : false;
    ForgetRemovedVariables();
    return cancel;
}

CPar* CFakeScriptHost::FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId)
{
    Doc* d = FindDoc(doc);
    if (!d)
        return CDocScriptHost::FindDocVariable(doc, name, varId);
    for (Var& v : d->m_Vars) {
        // With duplicate names the first one added wins. If none matches, varId is left unwritten.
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
        return CDocScriptHost::GetDocVariable(doc, varId);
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
    return CDocScriptHost::LocateDocVariable(var, doc, varId);
}

bool CFakeScriptHost::AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId)
{
    // Returning here destroys var, which was passed by value.
    if (m_RefuseNewVariables)
        return false;
    Doc* d = FindDoc(doc);
    if (!d)
        return CDocScriptHost::AddDocVariable(doc, std::move(var), varId);
    *varId = m_NextVarId++;
    // Ids count on across all plain documents, so two of them do not share a variable id.
    d->m_Vars.push_back({*varId, std::move(var)});
    return true;
}

int CFakeScriptHost::GetTimestampVariableCount(uint32_t doc)
{
    Doc* d = FindDoc(doc);
    return d ? d->m_TimestampVariables : CDocScriptHost::GetTimestampVariableCount(doc);
}

int CFakeScriptHost::RunScriptFile(const std::string& name)
{
    auto found = m_ScriptFiles.find(name);
    if (found == m_ScriptFiles.end()) {
        ShowMessage("Unable to open the script file " + name);
        return 0;
    }
    // At a count of 9 the call is refused with a message and 0.
    if (m_Globals.m_RunningScripts >= kMaxRunningScripts) {
        ShowMessage("Too many scripts are running.");
        return 0;
    }
    // The nested parser uses this same host, so its messages and output join the same transcript.
    // The returned 1 means the file was found and run, not that the script succeeded.
    CNParser nested(*this);
    nested.SetScript(found->second);
    nested.SetRunning(1);
    nested.CompileAndRun();
    return 1;
}

int CFakeScriptHost::ShowScriptDialog(CScriptDialogRequest& request)
{
    // Copied before m_OnDialog can fill in values, so the record keeps the request as the script
    // sent it.
    m_DialogRequests.push_back(request);
    return m_OnDialog ? m_OnDialog(request) : 0;
}

std::vector<std::string> CFakeScriptHost::GetDocVariableNames(uint32_t doc, const std::string& kind)
{
    // A table entry wins over the document's own names, even when its list is empty.
    auto found = m_VariableNames.find({doc, kind});
    if (found != m_VariableNames.end())
        return found->second;
    return CDocScriptHost::GetDocVariableNames(doc, kind);
}
