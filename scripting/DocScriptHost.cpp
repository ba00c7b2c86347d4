/*
 * Lets scripts name documents and variables by number instead of by pointer. Two tables hold the
 * state: m_Docs pairs a handle with a document, m_Vars pairs an id with a variable and its
 * document's handle. Entries are made on first request, and both numbers come from counters that
 * go up, so an old number does not pass to a newer object. Lookups go through GetDocument, which
 * drops a document that is no longer alive together with its variables' ids.
 */
#include "scripting/DocScriptHost.h"

#include <algorithm>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/merge/MergeFiles.h"
#include "platform/AppServices.h"

// Words are matched exactly: "neuron" gives a list, "Neuron" gives null. The pointer leads to the
// document's own list, not a copy, so it changes with the document. Without withMarkers, "marker"
// counts as unknown.
const std::vector<CPar*>* DocListByWord(CQelDoc& doc, const std::string& word, bool withMarkers)
{
    if (word == "neuron")
        return &doc.m_Neurons;
    if (word == "neuronorevent")
        return &doc.m_TimestampVars;
    if (word == "event")
        return &doc.m_Events;
    if (word == "interval")
        return &doc.m_Intervals;
    if (word == "wave")
        return &doc.m_Waveforms;
    if (word == "popvector")
        return &doc.m_PopVectors;
    if (word == "continuous")
        return &doc.m_Continuous;
    if (word == "all")
        return &doc.m_AllVars;
    if (withMarkers && word == "marker")
        return &doc.m_Markers;
    return nullptr;
}

// Asking twice for the same living document gives the same handle; 0 stands for null or a document
// that is gone.
uint32_t CDocScriptHost::GetDocumentHandle(CQelDoc* doc)
{
    if (!doc || !IsDocumentAlive(doc))
        return 0;
    for (const DocEntry& entry : m_Docs)
        if (entry.m_Doc == doc)
            return entry.m_Handle;
    m_Docs.push_back({m_NextHandle++, doc});
    return m_Docs.back().m_Handle;
}

void CDocScriptHost::ForgetDocument(const CQelDoc* doc)
{
    auto gone = std::find_if(m_Docs.begin(), m_Docs.end(), [doc](const DocEntry& e) { return e.m_Doc == doc; });
    if (gone == m_Docs.end())
        return;
    // The handle is copied first, because the erase below invalidates gone while the variables'
    // entries still have to be found by it.
    const uint32_t handle = gone->m_Handle;
    m_Docs.erase(gone);
    std::erase_if(m_Vars, [handle](const VarEntry& e) { return e.m_Doc == handle; });
}

CQelDoc* CDocScriptHost::GetDocument(uint32_t doc)
{
    for (auto it = m_Docs.begin(); it != m_Docs.end(); ++it) {
        if (it->m_Handle != doc)
            continue;
        if (IsDocumentAlive(it->m_Doc))
            return it->m_Doc;
        // This erases the entry that it points to, so the loop must not go on; hence the return
        // right after.
        ForgetDocument(it->m_Doc);
        return nullptr;
    }
    return nullptr;
}

void CDocScriptHost::ForgetRemovedVariables()
{
    // An id whose variable left its document must never name a variable made
    // later at the same address.
    std::erase_if(m_Vars, [this](const VarEntry& e) {
        CQelDoc* doc = nullptr;
        for (const DocEntry& d : m_Docs)
            if (d.m_Handle == e.m_Doc)
                doc = d.m_Doc;
        return !doc || !IsDocumentAlive(doc) || !doc->HasVariable(e.m_Var);
    });
}

void CDocScriptHost::ForgetDocVariable(const CPar* var)
{
    std::erase_if(m_Vars, [var](const VarEntry& e) { return e.m_Var == var; });
}

// An entry is matched by address, so one left from a deleted variable would give its old id to a
// new variable at that address. The Forget methods exist to prevent this.
uint32_t CDocScriptHost::IdOf(uint32_t doc, CPar* var)
{
    for (const VarEntry& e : m_Vars)
        if (e.m_Doc == doc && e.m_Var == var)
            return e.m_Id;
    m_Vars.push_back({m_NextVarId++, doc, var});
    return m_Vars.back().m_Id;
}

CPar* CDocScriptHost::FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId)
{
    CQelDoc* document = GetDocument(doc);
    if (!document)
        return nullptr;
    CPar* var = document->FindVariable(name);
    if (var)
        *varId = IdOf(doc, var);
    return var;
}

CPar* CDocScriptHost::GetDocVariable(uint32_t doc, uint32_t varId)
{
    CQelDoc* document = GetDocument(doc);
    if (!document)
        return nullptr;
    // The id must belong to the given document, and the variable must still be in it; an entry
    // alone proves neither.
    for (const VarEntry& e : m_Vars)
        if (e.m_Id == varId && e.m_Doc == doc)
            return document->HasVariable(e.m_Var) ? e.m_Var : nullptr;
    return nullptr;
}

bool CDocScriptHost::LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId)
{
    for (const DocEntry& d : m_Docs) {
        if (!IsDocumentAlive(d.m_Doc) || !d.m_Doc->HasVariable(var))
            continue;
        *doc = d.m_Handle;
        *varId = IdOf(d.m_Handle, const_cast<CPar*>(var));
        return true;
    }
    return false;
}

bool CDocScriptHost::AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId)
{
    CQelDoc* document = GetDocument(doc);
    if (!document || !var)
        return false;
    // Must come before IdOf below: the new variable may lie where a removed one was.
    ForgetRemovedVariables();
    // Kept because var is empty after release, and the id is made from the address.
    CPar* added = var.get();
    switch (var->m_Type) {
    case PAR_TIMESTAMPS:
        document->AddEventVariable(var.release(), nullptr);
        break;
    case PAR_WAVEFORMS:
        // Ownership passes only once the document has accepted the variable; when it refuses, var
        // still owns it and frees it on return.
        if (!document->AddWaveformVariable(added))
            return false;
        var.release();
        break;
    case PAR_INTERVALS:
        if (!document->AddIntervalVariable(added))
            return false;
        var.release();
        break;
    case PAR_CONTINUOUS:
        if (!document->AddContinuousVariable(added))
            return false;
        var.release();
        break;
    case PAR_POPVECTOR:
        if (!document->AddPopVectorVariable(added))
            return false;
        var.release();
        break;
    default:
        return false;
    }
    *varId = IdOf(doc, added);
    return true;
}

int CDocScriptHost::GetTimestampVariableCount(uint32_t doc)
{
    CQelDoc* document = GetDocument(doc);
    return document ? document->GetTimestampVarCount() : 0;
}

// An unknown document and an unknown kind both give an empty list, the same as a document with no
// such variables.
std::vector<std::string> CDocScriptHost::GetDocVariableNames(uint32_t doc, const std::string& kind)
{
    std::vector<std::string> names;
    CQelDoc* document = GetDocument(doc);
    const std::vector<CPar*>* list = document ? DocListByWord(*document, kind) : nullptr;
    if (list)
        for (const CPar* var : *list)
            names.push_back(var->m_Name);
    return names;
}

uint32_t CDocScriptHost::MergeFiles(const std::vector<std::string>& files, double gap)
{
    // The gap and the file list reach the merge through shared application state, so both must be
    // set before RunFileNew.
    SetMergeGap(gap);
    std::vector<std::string>& list = GetAppServices().MergeFileList();
    list = files;
    // Clears the outcome of an earlier merge, so that one that fails now reads as null, and so as
    // handle 0, instead of the previous document.
    SetMergedDocument(nullptr);
    ClearMergeLeftOut();
    RunFileNew();
    // A merge that never started leaves nothing for the next File > New.
    list.clear();
    const uint32_t doc = GetDocumentHandle(GetMergedDocument());
    // A merge that left a file out is no merge of the caller's files: the
    // caller learns which (GetMergeLeftOut), and gets no document that
    // holds part of them.
    if (doc && !GetMergeLeftOut().empty()) {
        CloseDocument(doc);
        SetMergedDocument(nullptr);
        return 0;
    }
    return doc;
}
