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

class CBlock;
class CPar;
class CQelDoc;

// Global script variables, shared by every running script; owned by the
// application. Emptied when the outermost script starts and when the last one
// ends.
class CScriptGlobals {
public:
    CScriptGlobals();
    // Counts the running scripts in the application's own counter, the one
    // that the rest of the program asks whether a script runs.
    explicit CScriptGlobals(int& runningScripts);
    ~CScriptGlobals();
    CScriptGlobals(const CScriptGlobals&) = delete;
    CScriptGlobals& operator=(const CScriptGlobals&) = delete;

    int Find(const std::string& name) const;
    int Add(const std::string& name); // a number 0
    void Clear();

    // A global handed to a built-in is one CPar (its box) while any call
    // holds it. Between commands the variable's own value is what counts,
    // inside handlers the box: the engine copies one way when it enters a
    // handler and the other way when it leaves one (or starts and ends a
    // nested run).
    CPar* Bind(int index); // null for an index out of range
    void Unbind(int index);
    void ValuesToBoxes();
    void BoxesToValues();

    std::vector<CScriptVariable> m_Variables;
    // The application's counter, or one of its own for a host without one.
    int& m_RunningScripts;
    int m_BoundCount = 0;

private:
    int m_OwnCount = 0;
    struct CBox {
        int m_Index;
        int m_Users;
        std::unique_ptr<CPar> m_Par;
    };
    std::vector<CBox> m_Boxes;
};

// One input row of the script parameter dialog.
struct CScriptDialogField {
    std::string m_Type;  // "" hides the row; "number", "string" or a variable kind
    std::string m_Label;
    std::string m_Text;  // the initial edit text; after OK the entered text
    std::vector<std::string> m_Choices; // a variable kind: the document's variables of it
    int m_Choice = -1;   // after OK the chosen entry, -1 none
};

// What the script's Dialog asks the user: up to four rows.
struct CScriptDialogRequest {
    static constexpr int kMaxFields = 4;
    uint32_t m_Doc = 0; // 0 when the script named no open document
    std::vector<CScriptDialogField> m_Fields;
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
    virtual void SetWaitCursor(bool) {}
    // A line for the script editor's output pane; dropped when no editor
    // listens. Trace, Help and printf write here.
    virtual void SendScriptOutput(const std::string& text) = 0;
    virtual void BringToFront() = 0;
    // Runs the named file of the script folder with a new parser before it
    // returns; 0 after showing why it could not (missing file, too many
    // running scripts). Errors inside the nested script are its own.
    virtual int RunScriptFile(const std::string& name) = 0;
    // The list that GetFileCount fills and GetFileName reads; the
    // application's, shared by all scripts.
    virtual std::vector<std::string>& GetFoundFiles() = 0;
    // Shows the parameter dialog modally: 1 on OK (the fields hold the
    // answers), 0 on Cancel.
    virtual int ShowScriptDialog(CScriptDialogRequest& request) = 0;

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
    // Names of the document's variables of one kind ("neuron",
    // "neuronorevent", "event", "interval", "wave", "continuous", "all"), in
    // the document's order.
    virtual std::vector<std::string> GetDocVariableNames(uint32_t doc, const std::string& kind) = 0;

    // The document a handle names, null when it names no open one. Hosts
    // whose documents are no CQelDoc answer null: the built-ins that work on
    // a document's lists then find it not valid.
    virtual CQelDoc* GetDocument(uint32_t doc)
    {
        (void)doc;
        return nullptr;
    }
    // Forgets the ids of variables that left their documents.
    virtual void ForgetRemovedVariables() {}
    // Forgets the id of a variable about to be deleted, before anything new
    // can take its place.
    virtual void ForgetDocVariable(const CPar* var) { (void)var; }

    // Document services as the menu commands run them; each answers the
    // handle of the document, 0 when there is none (the application has
    // shown why).
    virtual uint32_t OpenDocument(const std::string& path)
    {
        (void)path;
        return 0;
    }
    virtual uint32_t NewDocument(double frequency)
    {
        (void)frequency;
        return 0;
    }
    // Merges the files in order, gap seconds apart (the gap stays the
    // application's merge gap afterwards).
    virtual uint32_t MergeFiles(const std::vector<std::string>& files, double gap)
    {
        (void)files;
        (void)gap;
        return 0;
    }
    // Closes without asking to save, then pumps the waiting messages.
    virtual void CloseDocument(uint32_t doc) { (void)doc; }
    virtual uint32_t GetActiveDocument() { return 0; }

    // Analysis windows. A window handle is a nonzero number; 0 when no
    // window took the template (the application has shown why).
    virtual double ApplyTemplate(uint32_t doc, const std::string& name, int windowNumber)
    {
        (void)doc;
        (void)name;
        (void)windowNumber;
        return 0.0;
    }
    // The value that setting the parameter in the stored template gave; 0
    // when nothing was changed.
    virtual int ModifyTemplate(uint32_t doc, const std::string& name, const std::string& parameter,
                               const std::string& value)
    {
        (void)doc;
        (void)name;
        (void)parameter;
        (void)value;
        return 0;
    }
    // Prints the first graph window without a dialog: 1 when printed, 0 when
    // the document has no graph window, -1 when nothing could be printed
    // (no printer; the host has shown why).
    virtual int PrintGraphics(uint32_t doc)
    {
        (void)doc;
        return 0;
    }
    // Writes the first graph window's numerical results (or its summary) to
    // a text file; 0 when not written.
    virtual int SaveNumResults(uint32_t doc, const std::string& path, bool summary)
    {
        (void)doc;
        (void)path;
        (void)summary;
        return 0;
    }
    // False when the document has no graph window; else the block of the
    // first one (null when it has none).
    virtual bool GetFirstGraphBlock(uint32_t doc, CBlock** block)
    {
        (void)doc;
        *block = nullptr;
        return false;
    }
    // Marks every graph window with this number for recalculation.
    virtual void RecalculateWindow(uint32_t doc, int windowNumber)
    {
        (void)doc;
        (void)windowNumber;
    }
    // Whether graph windows recalculate at once on a selection change.
    virtual void SetRecalcOnSelectionChange(bool on) { (void)on; }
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
