#pragma once

// In-memory script host for the engine's tests: documents are lists of CPar
// variables with ids; messages are recorded with the script line they came with.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Par.h"
#include "scripting/ScriptHost.h"

class CFakeScriptHost : public IScriptHost {
public:
    struct Message {
        std::string m_Text;
        int m_Line;
    };

    // Test set-up
    uint32_t AddDocument(int timestampVariables = 0);
    void CloseDocument(uint32_t doc);
    CPar* AddVariable(uint32_t doc, CPar* var); // takes it over
    void DeleteVariable(uint32_t doc, const std::string& name);
    CPar* Variable(uint32_t doc, const std::string& name);
    int VariableCount(uint32_t doc) const;

    // IScriptHost
    CScriptGlobals& GetScriptGlobals() override { return m_Globals; }
    void ShowMessage(const std::string& text) override { m_Messages.push_back({text, m_ErrorLine}); }
    void SetScriptErrorLine(int line) override { m_ErrorLine = line; }
    bool PumpMessages() override;
    bool IsDocumentOpen(uint32_t doc) override { return FindDoc(doc) != nullptr; }
    CPar* FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId) override;
    CPar* GetDocVariable(uint32_t doc, uint32_t varId) override;
    bool LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId) override;
    bool AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId) override;
    int GetTimestampVariableCount(uint32_t doc) override;

    CScriptGlobals m_Globals;
    std::vector<Message> m_Messages;
    int m_ErrorLine = -1;
    int m_PumpCalls = 0;
    std::function<bool()> m_OnPump;   // answer of PumpMessages; false when unset
    bool m_RefuseNewVariables = false; // the document refuses what scripts add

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
    uint32_t m_NextDocId = 1;
    uint32_t m_NextVarId = 1;
};
