#pragma once

// The document half of a script host whose documents are CQelDoc objects:
// handles that are never reused, variable ids checked on every use, the
// lists a kind word names and the merge of a list of files. The GUI host
// and the tests' host add the application around it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scripting/ScriptHost.h"

class CQelDoc;

class CDocScriptHost : public IScriptHost {
public:
    // The handle of an open document (a new one the first time it is seen);
    // 0 for null or a document that is not open.
    uint32_t GetDocumentHandle(CQelDoc* doc);
    // The document closed: its handle and its variables' ids die with it.
    void ForgetDocument(const CQelDoc* doc);

    CQelDoc* GetDocument(uint32_t doc) override;
    void ForgetRemovedVariables() override;
    void ForgetDocVariable(const CPar* var) override;
    bool IsDocumentOpen(uint32_t doc) override { return GetDocument(doc) != nullptr; }
    CPar* FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId) override;
    CPar* GetDocVariable(uint32_t doc, uint32_t varId) override;
    bool LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId) override;
    bool AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId) override;
    int GetTimestampVariableCount(uint32_t doc) override;
    std::vector<std::string> GetDocVariableNames(uint32_t doc, const std::string& kind) override;
    uint32_t MergeFiles(const std::vector<std::string>& files, double gap) override;

protected:
    // Whether the application still has the document open.
    virtual bool IsDocumentAlive(const CQelDoc* doc) = 0;
    // The merge's two application steps: the stored gap and File > New.
    virtual void SetMergeGap(double gap) = 0;
    virtual void RunFileNew() = 0;
    void SetFirstHandle(uint32_t first) { m_NextHandle = first; }

private:
    struct DocEntry {
        uint32_t m_Handle;
        CQelDoc* m_Doc;
    };
    struct VarEntry {
        uint32_t m_Id;
        uint32_t m_Doc;
        CPar* m_Var;
    };
    uint32_t IdOf(uint32_t doc, CPar* var);

    std::vector<DocEntry> m_Docs;
    std::vector<VarEntry> m_Vars;
    uint32_t m_NextHandle = 1;
    uint32_t m_NextVarId = 1;
};

// The document's list that a variable-type word names ("neuron",
// "neuronorevent", "event", "interval", "wave", "popvector", "continuous",
// "all"; "marker" only with withMarkers); null for any other word.
const std::vector<CPar*>* DocListByWord(CQelDoc& doc, const std::string& word, bool withMarkers = false);
