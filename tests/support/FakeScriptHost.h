#pragma once

// In-memory script host for the engine's tests: documents are lists of CPar
// variables with ids; messages are recorded with the script line they came
// with; script output, dialogs and nested scripts are recorded or answered
// from tables the test fills. m_Transcript holds messages and output lines in
// the order they came. Documents of two sorts live side by side: plain lists
// of CPar (AddDocument) and real CQelDoc objects (AddQelDocument,
// NewDocument, OpenDocument, MergeFiles), whose handles start at 1001.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/Par.h"
#include "scripting/DocScriptHost.h"

class CBlock;
class CQelDoc;

class CFakeScriptHost : public CDocScriptHost {
public:
    CFakeScriptHost();
    ~CFakeScriptHost() override;
    struct Message {
        std::string m_Text;
        int m_Line;
    };

    // Test set-up
    uint32_t AddDocument(int timestampVariables = 0);
    CPar* AddVariable(uint32_t doc, CPar* var); // takes it over
    void DeleteVariable(uint32_t doc, const std::string& name);
    CPar* Variable(uint32_t doc, const std::string& name);
    int VariableCount(uint32_t doc) const;

    // IScriptHost
    CScriptGlobals& GetScriptGlobals() override { return m_Globals; }
    void ShowMessage(const std::string& text) override
    {
        m_Messages.push_back({text, m_ErrorLine});
        m_Transcript.push_back(text);
    }
    void SendScriptOutput(const std::string& text) override
    {
        m_Output.push_back(text);
        m_Transcript.push_back(text);
    }
    void BringToFront() override { ++m_BringToFrontCalls; }
    int RunScriptFile(const std::string& name) override;
    std::vector<std::string>& GetFoundFiles() override { return m_FoundFiles; }
    int ShowScriptDialog(CScriptDialogRequest& request) override;
    std::vector<std::string> GetDocVariableNames(uint32_t doc, const std::string& kind) override;
    void SetScriptErrorLine(int line) override { m_ErrorLine = line; }
    bool PumpMessages() override;
    bool IsDocumentOpen(uint32_t doc) override { return FindDoc(doc) || CDocScriptHost::IsDocumentOpen(doc); }
    CPar* FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId) override;
    CPar* GetDocVariable(uint32_t doc, uint32_t varId) override;
    bool LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId) override;
    bool AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId) override;
    int GetTimestampVariableCount(uint32_t doc) override;
    uint32_t OpenDocument(const std::string& path) override;
    uint32_t NewDocument(double frequency) override;
    void CloseDocument(uint32_t doc) override;
    uint32_t GetActiveDocument() override { return GetDocumentHandle(m_ActiveDoc); }
    double ApplyTemplate(uint32_t doc, const std::string& name, int windowNumber) override;
    int ModifyTemplate(uint32_t doc, const std::string& name, const std::string& parameter,
                       const std::string& value) override;
    int PrintGraphics(uint32_t doc) override;
    int SaveNumResults(uint32_t doc, const std::string& path, bool summary) override;
    bool GetFirstGraphBlock(uint32_t doc, CBlock** block) override;
    void RecalculateWindow(uint32_t doc, int windowNumber) override;
    void SetRecalcOnSelectionChange(bool on) override { m_RecalcOnSelectionChange = on; }

    // Real documents: a new one at the frequency whose lists are built
    // when variables are added; the document a handle names (null when
    // closed).
    uint32_t AddQelDocument(double frequency);
    CQelDoc* QelDocument(uint32_t doc) { return GetDocument(doc); }
    CQelDoc* m_ActiveDoc = nullptr;
    double m_MergeGap = 1.0;
    bool m_RecalcOnSelectionChange = true;
    // Graph windows of real documents: the block of the first one, and
    // what the window calls asked for, in order ("apply <doc> <name> <n>").
    std::map<uint32_t, CBlock*> m_GraphBlocks;
    std::vector<std::string> m_WindowCalls;

    CScriptGlobals m_Globals;
    std::vector<Message> m_Messages;
    int m_ErrorLine = -1;
    int m_PumpCalls = 0;
    std::function<bool()> m_OnPump;   // answer of PumpMessages; false when unset
    bool m_RefuseNewVariables = false; // the document refuses what scripts add

    std::vector<std::string> m_Output;     // Trace, Help and printf
    std::vector<std::string> m_Transcript; // messages and output in order
    int m_BringToFrontCalls = 0;
    std::map<std::string, std::string> m_ScriptFiles; // RunScriptFile: name -> text
    std::vector<std::string> m_FoundFiles;
    // Dialog: every request as shown; the answer (1 OK, 0 Cancel) and the
    // entered values come from m_OnDialog, Cancel when unset.
    std::vector<CScriptDialogRequest> m_DialogRequests;
    std::function<int(CScriptDialogRequest&)> m_OnDialog;
    std::map<std::pair<uint32_t, std::string>, std::vector<std::string>> m_VariableNames; // (doc, kind)
    static constexpr int kMaxRunningScripts = 9;

protected:
    bool IsDocumentAlive(const CQelDoc* doc) override;
    void SetMergeGap(double gap) override { m_MergeGap = gap; }
    void RunFileNew() override;

private:
    struct Var {
        uint32_t m_Id;
        std::unique_ptr<CPar> m_Par;
    };
    struct Doc {
        uint32_t m_Id;
        int m_TimestampVariables;
        std::vector<Var> m_Vars;
    };
    Doc* FindDoc(uint32_t doc);
    const Doc* FindDoc(uint32_t doc) const;

    std::vector<Doc> m_Docs;
    std::vector<std::unique_ptr<CQelDoc>> m_QelDocs;
    uint32_t m_NextDocId = 1;
    uint32_t m_NextVarId = 1;
};
