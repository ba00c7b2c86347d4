#pragma once

// What a document needs of the GUI beyond the application services
// (platform/AppServices.h): the data-errors dialog, the recent-file list and
// the document's automation object.
// The application installs its host with SetDocHost; without one, every call
// does nothing (the core's tests run that way unless they install a fake).

#include <functional>
#include <string>

class CQelDoc;

// The document's automation object. The document creates it through the
// host and tells it when the document goes away; the object then drops its
// document pointer and releases itself.
class IDocAutoObject {
public:
    virtual ~IDocAutoObject() = default;
    virtual void OnDocumentClosed() = 0;
};

// The dialogs that make or place variables, run by the document's commands.
enum class DocVariableDialog : int {
    Operations,     // "Operations on Variables"
    AddInterval,    // "Create New Interval Variable"
    AddPopVector,   // "Add Population Vector"
    Positions,      // "Set Neuron Positions"
    SelectVariables,     // "Select Variables For Analysis"
    DeleteVariables,     // "Delete Variables"
    SplitMarkers,        // "Split Markers"
    ExtractMarkerEvents, // "Extract Events from Markers"
    ExtractPositions,    // "Extract Position Variables"
};

// The application's dialogs may also register here; the document's commands
// run a registered dialog before asking the host. A runner returns its
// dialog's result.
using VariableDialogRunner = std::function<int(CQelDoc* doc)>;
void SetVariableDialogRunner(DocVariableDialog which, VariableDialogRunner runner);
// -1 when no runner is registered.
int RunRegisteredVariableDialog(CQelDoc* doc, DocVariableDialog which);

class IDocHost {
public:
    virtual ~IDocHost() = default;

    // The modal "Data Errors" dialog with the report of repaired data.
    virtual void ShowDataErrors(const std::string& report) { (void)report; }
    virtual void AddToRecentFileList(const std::string& path) { (void)path; }
    // Runs the dialog for the document; -1 when the application has none.
    virtual int RunVariableDialog(CQelDoc* doc, DocVariableDialog which)
    {
        (void)doc;
        (void)which;
        return -1;
    }
    // Null when the application offers no automation.
    virtual IDocAutoObject* CreateDocAutoObject(CQelDoc* doc)
    {
        (void)doc;
        return nullptr;
    }
};

IDocHost& GetDocHost();
// Null restores the host that does nothing. The caller keeps ownership.
void SetDocHost(IDocHost* host);
