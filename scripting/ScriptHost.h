#pragma once

// What the script engine needs of the application and its documents. The GUI
// implements it over the application object and CQelDoc; the tests use an
// in-memory fake. Documents and their variables are named by ids that stay
// valid only while the object lives: every call checks them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scripting/ScriptValue.h"

class CPar;

// Global script variables, shared by every running script; owned by the
// application. Emptied when the outermost script starts and when the last one
// ends.
class CScriptGlobals {
public:
    int Find(const std::string& name) const;
    int Add(const std::string& name); // a number 0
    void Clear();

    std::vector<CScriptVariable> m_Variables;
    int m_RunningScripts = 0;
};

class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    // Application shell
    virtual CScriptGlobals& GetScriptGlobals() = 0;
    // Shows a finished text unchanged (no format directives).
    virtual void ShowMessage(const std::string& text) = 0;
    // The script line that messages shown now belong to; -1 when none.
    virtual void SetScriptErrorLine(int line) = 0;
    // Dispatches waiting window messages; true when the user asked to cancel.
    virtual bool PumpMessages() = 0;
    virtual void SetWaitCursor(bool on) {}

    // Documents. A handle is the nonzero number by which scripts name a
    // document; false/null when it names no open document.
    virtual bool IsDocumentOpen(uint32_t doc) = 0;
    // First variable of the document with exactly this name, with its id.
    virtual CPar* FindDocVariable(uint32_t doc, const std::string& name, uint32_t* varId) = 0;
    // The variable with this id while it belongs to the open document.
    virtual CPar* GetDocVariable(uint32_t doc, uint32_t varId) = 0;
    // Where a variable lives, for values that built-ins hand back.
    virtual bool LocateDocVariable(const CPar* var, uint32_t* doc, uint32_t* varId) = 0;
    // Hands a new data variable to the document by its kind (events for
    // timestamps, waveforms, intervals, population vectors, continuous). The
    // document may refuse it after showing its own message; then false.
    virtual bool AddDocVariable(uint32_t doc, std::unique_ptr<CPar> var, uint32_t* varId) = 0;
    // Number of the document's timestamp variables (neurons, events, markers).
    virtual int GetTimestampVariableCount(uint32_t doc) = 0;
};

// Shows the host's wait cursor for one scope.
class CScriptWaitCursor {
public:
    explicit CScriptWaitCursor(IScriptHost& host) : m_Host(host) { m_Host.SetWaitCursor(true); }
    ~CScriptWaitCursor() { m_Host.SetWaitCursor(false); }
    CScriptWaitCursor(const CScriptWaitCursor&) = delete;
    CScriptWaitCursor& operator=(const CScriptWaitCursor&) = delete;

private:
    IScriptHost& m_Host;
};
