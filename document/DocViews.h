#pragma once

#include <functional>
#include <string>
#include <vector>

class CPar;
class CQelDoc;

// What a document needs of the windows that show it. The GUI's views and
// frames implement these interfaces; tests use the fakes of tests/support.

// Update hints that the document sends to its views.
enum DocUpdateHint : int {
    HINT_NONE = 0,
    HINT_VARIABLES_DELETED = 1,
    HINT_ANALYSIS_RECALCULATED = 2, // sent by the analysis block
    HINT_VALUES_CHANGED = 3,        // values of existing variables changed
    HINT_VARIABLES_ADDED = 4,
    HINT_VARIABLE_RENAMED = 5,
    HINT_FILE_SAVED = 6,
    HINT_EDITOR_SCRIPT_DONE = 7,    // a script sent by the script editor ended
    HINT_SELECTION_CHANGED = 8,
};

// The kinds of view the document tells apart.
enum class DocViewKind {
    Other,
    Graph,          // analysis window (CQelView)
    Viewer3D,       // C3DView
    Viewer1D,       // C1DView3
    FileSummary,    // variable summary (CFileSumView)
    Timestamps,     // CDataView
    Intervals,      // CIntView
    WaveformData,   // CWaveDataView
    NumericResults, // CDataResView
    ResultsSummary, // CDataSumView
};

// The frame window around one or more views.
class IDocFrame {
public:
    virtual ~IDocFrame() = default;
    virtual void Activate() = 0;
    // Closes the window; its views detach themselves from the document.
    virtual void Close() = 0;
};

class IDocView {
public:
    virtual ~IDocView() = default;
    virtual DocViewKind GetViewKind() const = 0;
    virtual IDocFrame* GetFrame() = 0;
    // The document's UpdateAllViews: no sender object, no hint object.
    virtual void OnDocumentUpdate(int hint) = 0;
    // Result views: the graph view whose results they show (null otherwise)
    // and the refresh that re-reads those results.
    virtual IDocView* GetResultSource() { return nullptr; }
    virtual void RefreshFromBlock(int value) { (void)value; }
    // Whether what the view shows was computed with the variable or names it
    // in its parameters (only analysis windows say so), and the caption of
    // its window, by which messages name it.
    virtual bool ShowsVariable(const CPar* var) { (void)var; return false; }
    virtual std::string GetWindowCaption() const { return {}; }
};

// A view with its own list of analysed variables (graph view, 1D viewer).
// The variable choosers read and replace that list through it.
class IVarListView {
public:
    virtual ~IVarListView() = default;
    virtual const std::vector<CPar*>& GetVariableList() const = 0;
    // Replaces the list and brings the view up to date (the graph view keeps
    // an undo snapshot and recalculates, the 1D viewer rebuilds its rows).
    virtual void SetVariableList(const std::vector<CPar*>& vars) = 0;
    // A variable of the list was renamed.
    virtual void OnVariableRenamed() {}
};

// Lists that name the documents, their variables or their windows and may
// stay open while a script, a call or a fetch changes them (a menu, a combo
// box's list): told of a change before any window shows it, so that they
// close (or are filled again) first and a pick from them never lands on
// something else. The application sets one watcher; the core's tests none.
using DocListsWatcher = std::function<void()>;
void SetDocListsWatcher(DocListsWatcher watcher);
// Tells the watcher: a document is about to close, or its variables, or
// the windows that show documents, have changed.
void TellDocListsOfChange();

// Told when a document's data change: it is marked modified, or its views
// hear of changed values, variables or names. The application sets one
// watcher (whose input changed the document makes it whose); the core's
// tests none.
using DocChangeWatcher = std::function<void(const CQelDoc& doc)>;
void SetDocChangeWatcher(DocChangeWatcher watcher);
