// Built-ins that find, count, select, rename and delete the variables of a
// document through its lists. Selections rebuild the document's selected
// list and tell its views (hint 8); deletions go through the document's
// deletion pass, after which the host forgets the ids of what went.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/DocApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "scripting/Builtins.h"
#include "scripting/DocScriptHost.h"
#include "scripting/NParser.h"

using namespace builtin;

namespace {

// A null argument gives false, so a caller can pass on whatever Values returned for the argument.
// Numbers and texts are refused because their types are not among the five tested here.
bool IsDataVariable(const CPar* value)
{
    return value && (value->m_Type == PAR_TIMESTAMPS || value->m_Type == PAR_WAVEFORMS ||
                     value->m_Type == PAR_INTERVALS || value->m_Type == PAR_POPVECTOR ||
                     value->m_Type == PAR_CONTINUOUS);
}


// Writing m_Selected alone leaves the document's selected list stale, so call this after the last
// flag of a change is set. The list is rebuilt before the views are told, so that a view reading
// it during the update finds the new selection.
void TellSelection(CQelDoc& doc)
{
    doc.RebuildSelectedList();
    doc.UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
}

// The caller marks its victims with m_Selected = -1 and then calls this. The sweep covers the
// whole document: whatever in m_AllVars carries -1 goes, not just the variable the caller had in
// mind. Treat a pointer to a marked variable as dead once this returns.
void DeleteFlagged(CNParser* parser, CQelDoc& doc)
{
    // The ids go first: the deletion pass may make new variables (an empty
    // document's "StartStop") where the deleted ones were.
    IScriptHost& host = parser->GetHost();
    // ForgetDocVariable is given the variable itself, so this loop has to run while the marked
    // objects still exist.
    for (const CPar* var : doc.m_AllVars)
        if (var->m_Selected == -1)
            host.ForgetDocVariable(var);
    doc.DeleteMarkedVariables(nullptr);
    host.ForgetRemovedVariables();
}

// A variable of some other open document must not be flagged or renamed
// through this one.
bool BelongsElsewhere(CNParser* parser, CQelDoc& doc, const CPar* var)
{
    // LocateDocVariable needs somewhere to put the ids it finds. The answer here is only whether
    // it found the variable.
    uint32_t owner = 0;
    uint32_t id = 0;
    // Both halves must hold. The document's own variables stop at the first test without a host
    // search, and a value that no document holds, such as a temporary made by a built-in, gives
    // false and is let through.
    return !doc.HasVariable(var) && parser->GetHost().LocateDocVariable(var, &owner, &id);
}

// Returns what Fail returns, so a caller can end with it directly. The message starts with the
// variable's name, so var must not be null.
int NotOwned(const CPar* var, std::string* error)
{
    return Fail(error, var->m_Name + ": variable does not belong to the document.\n");
}

// The texts of one indexed built-in, in check order.
struct IndexedTexts {
    // Starts each message and is repeated in the sentence about the number of parameters.
    const char* m_Name;
    // The type texts stand in the order third, second, first because IndexedVariable tests the
    // arguments from last to first. With several wrong arguments the script sees the text of the
    // last one.
    const char* m_Third;
    const char* m_Second;
    const char* m_First;
    // The accepted words, appended when DocListByWord knows no list for the third argument.
    const char* m_Words;
};

// Shared by GetVarName, GetVar and GetVarCount. The select, deselect and delete built-ins carry
// their own wording, so an edit here does not reach them.
constexpr const char* kWordsFull = "Use 'neuron', 'neuronorevent', 'event'\n    'interval', 'wave', 'popvector', 'continuous' or 'all'.";

// Serves GetVarName and GetVarNameEx alike, so both report errors under the name GetVarName.
constexpr IndexedTexts kGetVarName{"GetVarName", "incorrect third parameter type.\nString is expected",
                                   "incorrect second parameter type.\nNumber is expected",
                                   "incorrect first parameter type.\nNumber is expected", kWordsFull};
constexpr IndexedTexts kGetVar{"GetVar", "incorrect third parameter type: string is expected.\n",
                               "incorrect second parameter type: number is expected.\n",
                               "incorrect first parameter type: number is expected.\n", kWordsFull};
constexpr IndexedTexts kSelectVar{"SelectVar", "incorrect third parameter type.\n",
                                  "incorrect second parameter type.\n", "incorrect first parameter type.\n",
                                  "Use 'neuron', 'event', 'neuronorevent', 'interval'\n    'wave', 'popvector', 'continuous' or 'all'."};
constexpr IndexedTexts kDeselectVar{"DeselectVar", "incorrect third parameter type.\n",
                                    "incorrect second parameter type.\n", "incorrect first parameter type.\n",
                                    "Use 'neuron', 'event', 'interval', 'wave'\n    'popvector', 'continuous'  or 'all'."};
constexpr IndexedTexts kDeleteVar{"DeleteVar", "incorrect third parameter type.\n",
                                  "incorrect second parameter type.\n", "incorrect first parameter type.\n",
                                  "Use 'neuron', 'event', 'interval', 'wave', 'popvector', 'continuous' or 'all'."};

// (doc, i, type): the i-th variable of the list the word names, after the
// checks in their order; null after the text.
CPar* IndexedVariable(CNParser* parser, CPar* args, const IndexedTexts& t, CQelDoc** docOut, std::string* error)
{
    const std::string name = t.m_Name;
    if (ArgCount(args) != 3) {
        Fail(error, name + ": incorrect number of parameters.\n" + name + " requires 3 parameters.");
        return nullptr;
    }
    // The count was settled above because v[0] to v[2] are read below without a size test.
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[2])) {
        Fail(error, name + ": " + t.m_Third);
        return nullptr;
    }
    if (!IsNumber(v[1])) {
        Fail(error, name + ": " + t.m_Second);
        return nullptr;
    }
    if (!IsNumber(v[0])) {
        Fail(error, name + ": " + t.m_First);
        return nullptr;
    }
    // Fractions are dropped toward zero: 2.9 addresses the second variable, while 0.9 becomes 0
    // and is refused by the next test.
    const double index = std::trunc(v[1]->m_Value);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(index >= 1.0)) {
        Fail(error, name + ": incorrect second parameter value.\nPositive value is expected");
        return nullptr;
    }
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc) {
        Fail(error, DocumentNotValid(name));
        return nullptr;
    }
    // A null list means an unknown word. A known word with no variables gives an empty list, and
    // then the size test below refuses any index.
    const std::vector<CPar*>* list = DocListByWord(*doc, v[2]->m_Text);
    if (!list) {
        Fail(error, name + ": third parameter value is invalid.\n" + t.m_Words);
        return nullptr;
    }
    // Compared as doubles before the cast below, because converting an infinite or huge double to
    // size_t is undefined. Such an index ends here.
    if (index > static_cast<double>(list->size())) {
        Fail(error, name + ": incorrect second parameter value.");
        return nullptr;
    }
    *docOut = doc;
    // Script positions start at 1. In a list of 5, index 5 reads element 4 and index 6 has already
    // been refused. The document is handed out only on this successful path.
    return (*list)[static_cast<size_t>(index) - 1];
}

// Select, Deselect, Delete: (doc, var).
CQelDoc* DocumentAndVariable(CNParser* parser, CPar* args, const std::string& name, CPar** var, std::string* error)
{
    if (ArgCount(args) != 2) {
        Fail(error, name + ": incorrect number of parameters.\n" + name + " requires 2 parameters.");
        return nullptr;
    }
    std::vector<CPar*> v = Values(args);
    // The variable is tested before the document number, so when both are wrong the message is the
    // general one about the parameter type.
    if (!IsDataVariable(v[1])) {
        Fail(error, name + ": incorrect parameter type.\n");
        return nullptr;
    }
    if (!IsNumber(v[0])) {
        Fail(error, name + ": incorrect first parameter type.\n");
        return nullptr;
    }
    CQelDoc* doc = Document(parser, v[0]);
    // The variable is handed out even when the document is not found, so callers must test the
    // returned document and not the variable.
    if (!doc)
        Fail(error, DocumentNotValid(name));
    *var = v[1];
    return doc;
}

// Common body of Select and Deselect, which differ in the flag and in the name used in messages. A
// 0 returned early means that DocumentAndVariable has already written the error text.
int SetFlag(CNParser* parser, CPar* args, const char* name, int flag, CPar** result, std::string* error)
{
    CPar* var = nullptr;
    CQelDoc* doc = DocumentAndVariable(parser, args, name, &var, error);
    if (!doc)
        return 0;
    var->m_Selected = flag;
    TellSelection(*doc);
    return Number(result, 0.0);
}

// SelectAllNeurons and the like: (doc).
int SelectList(CNParser* parser, CPar* args, const std::string& name, std::vector<CPar*> CQelDoc::*list, int flag,
               CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, name + ": incorrect number of parameters.\n" + name + " requires 1 parameter");
    CPar* value = Values(args)[0];
    if (!IsNumber(value))
        return Fail(error, name + ": incorrect parameter type.\n");
    CQelDoc* doc = Document(parser, value);
    if (!doc)
        return Fail(error, DocumentNotValid(name));
    // The list arrives as a pointer to member, so the same code walks m_Neurons, m_Events or
    // m_AllVars of whichever document the number named. Variables outside that list keep their
    // flags.
    for (CPar* var : doc->*list)
        var->m_Selected = flag;
    // Told once after the loop, so the views update a single time however many variables changed.
    TellSelection(*doc);
    return Number(result, 0.0);
}

} // namespace

// The result is also the highest index that the indexed built-ins accept for the same document and
// word.
int BuiltinGetVarCount(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "GetVarCount: incorrect number of parameters.\nGetVarCount requires 2 parameters.");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[1]))
        return Fail(error, "GetVarCount: incorrect second parameter type.\nString is expected");
    if (!IsNumber(v[0]))
        return Fail(error, "GetVarCount: incorrect first parameter type.\nNumber is expected");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("GetVarCount"));
    const std::vector<CPar*>* list = DocListByWord(*doc, v[1]->m_Text);
    // Only an unknown word is an error. A known word whose list is empty gives the count 0.
    if (!list)
        return Fail(error, std::string("GetVarCount: second parameter value is invalid.\n") + kWordsFull);
    return Number(result, static_cast<double>(list->size()));
}

int BuiltinGetVarName(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = nullptr;
    CPar* var = IndexedVariable(parser, args, kGetVarName, &doc, error);
    return var ? Text(result, var->m_Name) : 0;
}

// Differs from GetVarName only in returning the display name in place of m_Name. The checks and
// the index rules are the same.
int BuiltinGetVarNameEx(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = nullptr;
    CPar* var = IndexedVariable(parser, args, kGetVarName, &doc, error);
    return var ? Text(result, var->GetDisplayName()) : 0;
}

// Passes the variable itself to Reference, where GetVarName returns just its text.
int BuiltinGetVar(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = nullptr;
    CPar* var = IndexedVariable(parser, args, kGetVar, &doc, error);
    return var ? Reference(result, var) : 0;
}

// Changes the flag of one variable and leaves the rest of the selection as it was. When var is
// null, IndexedVariable has already written the error text.
int BuiltinSelectVar(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = nullptr;
    CPar* var = IndexedVariable(parser, args, kSelectVar, &doc, error);
    if (!var)
        return 0;
    var->m_Selected = 1;
    TellSelection(*doc);
    return Number(result, 0.0);
}

int BuiltinDeselectVar(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = nullptr;
    CPar* var = IndexedVariable(parser, args, kDeselectVar, &doc, error);
    if (!var)
        return 0;
    var->m_Selected = 0;
    TellSelection(*doc);
    return Number(result, 0.0);
}

// No ownership test is needed here, unlike in Delete, because the variable was taken from the
// document's own list. The index is resolved anew on each call, against the list as the previous
// deletion left it.
int BuiltinDeleteVar(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CQelDoc* doc = nullptr;
    CPar* var = IndexedVariable(parser, args, kDeleteVar, &doc, error);
    if (!var)
        return 0;
    var->m_Selected = -1;
    DeleteFlagged(parser, *doc);
    return Number(result, 0.0);
}

// Follows the pattern of IndexedVariable but does its own checks: the first two arguments share
// one message, and the document is looked up before the index is tested.
int BuiltinGetVarSpikeCount(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error,
                    "GetVarSpikeCount: incorrect number of parameters.\nGetVarSpikeCount requires 3 parameters.");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[2]))
        return Fail(error, "GetVarSpikeCount: incorrect third parameter type.\n");
    if (!IsNumber(v[1]) || !IsNumber(v[0]))
        return Fail(error, "GetVarSpikeCount: incorrect first or second parameter type.\n");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("GetVarSpikeCount"));
    const double index = std::trunc(v[1]->m_Value);
    if (!(index >= 1.0))
        return Fail(error, "GetVarSpikeCount: incorrect second parameter value.\nPositive value is expected");
    const std::string& word = v[2]->m_Text;
    const std::vector<CPar*>* list = DocListByWord(*doc, word);
    if (!list)
        return Fail(error, "GetVarSpikeCount: third parameter value is invalid.\nUse 'neuron', 'event', 'interval', "
                           "'wave', 'popvector', 'continuous' or 'all'.");
    if (index > static_cast<double>(list->size()))
        return Fail(error, "GetVarSpikeCount: incorrect second parameter value.");
    const CPar* var = (*list)[static_cast<size_t>(index) - 1];
    // Population vectors are measured by their values, variables from the other lists by their
    // timestamps.
    const size_t size = word == "popvector" ? var->m_Values.size() : var->m_Timestamps.size();
    return Number(result, static_cast<double>(size));
}

// A name that is not found is no error: the result is then the number 0 in place of a reference,
// so a script can test for existence without being stopped.
int BuiltinGetVarByName(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "GetVarByName: incorrect number of parameters.\nGetVarByName requires 2 parameters.");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[1]))
        return Fail(error, "GetVarByName: incorrect second parameter type.\n");
    if (!IsNumber(v[0]))
        return Fail(error, "GetVarByName: incorrect first parameter type.\n");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("GetVarByName"));
    CPar* var = doc->FindVariable(v[1]->m_Text);
    return var ? Reference(result, var) : Number(result, 0.0);
}

int BuiltinSelect(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SetFlag(parser, args, "Select", 1, result, error);
}

int BuiltinDeselect(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SetFlag(parser, args, "deselect", 0, result, error);
}

int BuiltinDelete(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CPar* var = nullptr;
    CQelDoc* doc = DocumentAndVariable(parser, args, "Delete", &var, error);
    if (!doc)
        return 0;
    // Tested before the flag is set. A refused variable marked -1 would stay marked in its own
    // document and go with the next deletion there.
    if (BelongsElsewhere(parser, *doc, var))
        return NotOwned(var, error);
    var->m_Selected = -1;
    DeleteFlagged(parser, *doc);
    return Number(result, 0.0);
}

// Adds the neurons to the current selection; selected variables of other kinds stay selected.
int BuiltinSelectAllNeurons(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SelectList(parser, args, "SelectAllNeurons", &CQelDoc::m_Neurons, 1, result, error);
}

int BuiltinSelectAllEvents(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SelectList(parser, args, "SelectAllEvents", &CQelDoc::m_Events, 1, result, error);
}

int BuiltinSelectAll(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SelectList(parser, args, "SelectAll", &CQelDoc::m_AllVars, 1, result, error);
}

// Walks the same list as SelectAll with the flag 0, which leaves the document's selection empty.
int BuiltinDeselectAll(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    return SelectList(parser, args, "DeselectAll", &CQelDoc::m_AllVars, 0, result, error);
}

// The order of the steps matters: settle the new name, close the affected windows, delete a
// variable that holds the name, write the name, rebuild the lists, and only then report what
// happened.
int BuiltinRename(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    const int n = ArgCount(args);
    if (n != 3 && n != 4)
        return Fail(error, "Rename: incorrect number of parameters.\nRename requires 3 or 4 parameters");
    std::vector<CPar*> v = Values(args);
    if (!IsText(v[2]))
        return Fail(error, "Rename: incorrect third parameter.\nThird parameter should be a string");
    if (!IsNumber(v[0]))
        return Fail(error, "Rename: incorrect first parameter type.\n");
    if (n == 4 && !IsNumber(v[3]))
        return Fail(error, "Rename: incorrect 4th parameter type.\n");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("Rename"));
    CPar* var = v[1];
    if (!var)
        return Fail(error, "Rename: incorrect second parameter type.\n");
    // Comes before any window closes or any name changes, so a refused rename leaves both
    // documents as they were.
    if (BelongsElsewhere(parser, *doc, var))
        return NotOwned(var, error);
    const std::string& name = v[2]->m_Text;
    // The windows whose results carry the old name close; the others stay
    // and follow the new name.
    const bool replace = n == 4 && v[3]->m_Value == 1.0;
    // A copy, because m_Name is overwritten before the message about the closed windows is built.
    const std::string oldName = var->m_Name;
    // Without replacement the document derives an unused name from the wanted one. With
    // replacement the name is taken as given, and its present holder is deleted below.
    const std::string newName = replace ? name : doc->MakeUniqueName(name);
    // Runs while the variable still bears its old name and before the replaced variable is
    // deleted.
    const std::vector<std::string> closed = doc->CloseWindowsShowing(var, newName);
    if (replace) {
        CPar* taken = doc->FindVariable(name);
        // Renaming a variable to the name it already has finds the variable itself. Without the
        // second test it would be marked, deleted and then written to below.
        if (taken && taken != var) {
            taken->m_Selected = -1;
            DeleteFlagged(parser, *doc);
        }
    }
    var->m_Name = newName;
    // UpdateVariableLists may rewrite m_Name, so the name as assigned is kept to notice a change
    // afterwards.
    const std::string given = var->m_Name;
    doc->UpdateVariableLists(SELECT_KEEP);
    doc->TellGraphsOfRename();
    // The list rebuild cleans a name that variables may not bear: the script
    // is told what the variable is called now.
    if (var->m_Name != given)
        parser->GetHost().SendScriptOutput("Rename: \"" + name +
                                           "\" is not a valid variable name (letters, digits and '_', at most 64 "
                                           "characters); the variable is named \"" +
                                           var->m_Name + "\".");
    // Uses the name the variable bears after the list rebuild, not newName, so the message agrees
    // with what the script will find.
    if (!closed.empty())
        parser->GetHost().SendScriptOutput(CQelDoc::RenameClosedWindowsText(closed, oldName, var->m_Name));
    doc->UpdateAllViews(nullptr, HINT_NONE);
    doc->SetModified(1);
    DocRefreshVarSelBar();
    return Number(result, 0.0);
}

int BuiltinSetNeuronType(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "SetNeuronType: incorrect number of parameters.\nSetNeuronType requires 3 parameters.");
    std::vector<CPar*> v = Values(args);
    if (!IsNumber(v[2]))
        return Fail(error, "SetNeuronType: incorrect third parameter type.\n");
    // Stricter than IsDataVariable: only a timestamp variable is accepted, and null is ruled out
    // before the type is read.
    if (!v[1] || v[1]->m_Type != PAR_TIMESTAMPS)
        return Fail(error, "SetNeuronType: incorrect second parameter type.\n");
    if (!IsNumber(v[0]))
        return Fail(error, "SetNeuronType: incorrect first parameter type.\n");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("SetNeuronType"));
    // The type number goes on as the double the script gave, neither truncated nor range checked
    // here.
    doc->SetNeuronType(v[1], v[2]->m_Value);
    return Number(result, 0.0);
}

int BuiltinSelectChannels(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 3)
        return Fail(error, "SelectChannels: incorrect number of parameters.\nSelectChannels requires 3 parameters");
    std::vector<CPar*> v = Values(args);
    if (!IsNumber(v[0]) || !IsNumber(v[1]) || !IsNumber(v[2]))
        return Fail(error, "SelectChannels: incorrect parameter(s) type.\n");
    CQelDoc* doc = Document(parser, v[0]);
    if (!doc)
        return Fail(error, DocumentNotValid("SelectChannels"));
    // Converting a double outside the int range is undefined, so the value is truncated and
    // clamped first: -3.7 becomes -3 and 1e12 becomes 2147483647. NaN would pass through the clamp
    // unchanged and is mapped to 0.
    auto bound = [](double x) {
        return static_cast<int>(std::isnan(x) ? 0.0 : std::clamp(std::trunc(x), -2147483648.0, 2147483647.0));
    };
    // Returns the value SelectChannels produced, unlike the other selection built-ins, which
    // return 0.
    return Number(result, doc->SelectChannels(bound(v[2]->m_Value), bound(v[1]->m_Value)));
}
