/*
 * Holds the variables of one open document on an integer tick time base and connects them to
 * views, file readers, dialogs and scripts. Imports go through RunReader, which calls a function
 * registered for the file kind and keeps per-reading state around the call, so that one reader can
 * open another. Seven kind lists own the variables, while the derived lists alias the same
 * pointers, so a variable must leave both before it is deleted. Changes go out in a fixed order:
 * first the open variable lists, then the change watcher when data changed, then the views. The
 * watchers, the reader table and the report and merge counters are shared by all documents of the
 * process.
 */
#include "document/QelDoc.h"

#include <algorithm>
#include <exception>

#include "document/DocApp.h"
#include "document/DocCommands.h"
#include "document/DocHost.h"
#include "document/DocListUtil.h"
#include "document/Par.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/ReadingFile.h"

QEL_IMPLEMENT_DYNCREATE(CQelDoc, CObject);


CQelDoc::CQelDoc()
{
    // Replaces the 20000.0 of the member's initializer, so a fresh document starts with the
    // application's default frequency.
    m_TimestampFrequency = DocDefaultFrequency();
    m_pDocAuto = GetDocHost().CreateDocAutoObject(this);
}

CQelDoc::~CQelDoc()
{
    if (m_pDocAuto) {
        IDocAutoObject* autoObject = m_pDocAuto;
        // Cleared before the call, so that nothing reached from OnDocumentClosed finds the
        // automation object through this document any more.
        m_pDocAuto = nullptr;
        autoObject->OnDocumentClosed();
    }
    try {
        // The online state goes first, while the variables still exist; they are deleted further
        // down.
        m_pOnlineState.reset();
        DocDocumentClosed(this);
    } catch (...) {
        // Nothing may leave a destructor, not even the notice.
        try {
            DocShowMessage("Velmora encountered an exception while closing file.\n\n"
                           "It is recommended that you save your work and restart Velmora.");
        } catch (...) {
        }
    }
    // Only the seven owning lists are walked. The derived lists hold the same pointers, and
    // deleting through them as well would free each variable twice.
    for (ParList* list : {&m_Neurons, &m_Events, &m_Markers, &m_Waveforms, &m_Continuous,
                          &m_Intervals, &m_PopVectors}) {
        for (CPar* var : *list)
            delete var;
        list->clear();
    }
}

void CQelDoc::Serialize(CArchive&) {}

// ---------------------------------------------------------------------------
// Framework side

int CQelDoc::OnNewDocument(const ImportOptions& options)
{
    m_PathName.clear();
    m_Modified = false;
    // The merge branch leaves before the tick range, frequency and comment are reset, so those
    // keep their earlier values until the merge's reader sets them.
    if (DocHasFilesToMerge())
        return MergeFiles(options);
    m_StartTick = 0;
    m_TimestampFrequency = DocDefaultFrequency();
    // Ten seconds of data; the product is cut to an integer.
    double end = m_TimestampFrequency * 10.0;
    // The limits are tested on the double, because converting an out-of-range double to int32_t is
    // undefined. At 20000 ticks per second the end is 200000; from about 214.7 million ticks per
    // second on it stays at 2147483647.
    m_EndTick = (end >= 2147483647.0) ? 2147483647 : (end <= 0.0 ? 0 : static_cast<int32_t>(end));
    m_Comment.clear();
    FinishImport();
    return 1;
}

namespace {

DocListsWatcher& ListsWatcher()
{
    // A local static is built on first use, so a watcher can be set from another file's static
    // initializer, whatever the order in which files are initialized.
    static DocListsWatcher watcher;
    return watcher;
}

} // namespace

void SetDocListsWatcher(DocListsWatcher watcher)
{
    ListsWatcher() = std::move(watcher);
}

void TellDocListsOfChange()
{
    // An empty function means nobody listens; setting an empty watcher therefore turns the notice
    // off.
    if (ListsWatcher())
        ListsWatcher()();
}

namespace {
DocChangeWatcher& ChangeWatcher()
{
    static DocChangeWatcher watcher;
    return watcher;
}

// The notices that tell of changed data, not of a selection, a save, a
// recalculation or a script's end.
bool TellsOfChangedData(int hint)
{
    return hint == HINT_VARIABLES_DELETED || hint == HINT_VALUES_CHANGED || hint == HINT_VARIABLES_ADDED ||
           hint == HINT_VARIABLE_RENAMED;
}
} // namespace

void SetDocChangeWatcher(DocChangeWatcher watcher) { ChangeWatcher() = std::move(watcher); }

// Setting the flag notifies the change watcher on each call, even when the document was already
// modified. Clearing it tells nobody. TimestampsMayHaveMoved runs first, before the watcher can
// look at the document.
void CQelDoc::SetModifiedFlag(bool modified)
{
    m_Modified = modified;
    if (modified)
        TimestampsMayHaveMoved();
    if (modified && ChangeWatcher())
        ChangeWatcher()(*this);
}

// Walks m_AllVars against the snapshot of the last notice, in order, so a changed order counts as
// a difference too. The snapshot holds copies of the names because a rename changes m_Name in
// place and leaves the pointer as it was. Its pointers may belong to variables deleted since, so
// they may be compared but not followed.
void CQelDoc::TellListsOfVariables()
{
    // Compared in place: most notices (new values, a recalculation) change
    // no variable, and come often.
    size_t n = 0;
    bool same = true;
    for (const CPar* var : m_AllVars) {
        if (!var)
            continue;
        if (n >= m_ListedVars.size() || m_ListedVars[n].first != var || m_ListedVars[n].second != var->m_Name) {
            same = false;
            break;
        }
        ++n;
    }
    // The count catches variables gone from the end of the list: with A, B, C in the snapshot and
    // A, B now, the loop finds no difference, but n is 2 and the snapshot holds 3.
    if (same && n == m_ListedVars.size())
        return;
    // The snapshot is renewed before the notice goes out, so a listener that leads back here finds
    // nothing changed and the notice does not repeat itself.
    m_ListedVars.clear();
    for (const CPar* var : m_AllVars)
        if (var)
            m_ListedVars.emplace_back(var, var->m_Name);
    TellDocListsOfChange();
}

void CQelDoc::OnCloseDocument()
{
    TellDocListsOfChange();
    std::vector<IDocView*> views = m_Views;
    for (IDocView* view : views) {
        if (IDocFrame* frame = view->GetFrame())
            frame->Close();
    }
}

void CQelDoc::SetPathName(const std::string& path, bool addToMru)
{
    // An online pseudo path never enters the recent-file list.
    if (m_PlexonOnline || m_NeuralynxOnline)
        addToMru = false;
    m_PathName = path;
    // Both separators are accepted, so "data/rat12.nex" and "data\rat12.nex" both give the title
    // "rat12.nex". A path without a separator becomes the title whole.
    size_t slash = path.find_last_of("/\\");
    m_Title = (slash == std::string::npos) ? path : path.substr(slash + 1);
    if (addToMru)
        GetDocHost().AddToRecentFileList(path);
}

void CQelDoc::AddView(IDocView* view)
{
    // Null and repeated views are ignored, so a view hears each notice once and one RemoveView is
    // enough.
    if (view && !HasView(view))
        m_Views.push_back(view);
}

void CQelDoc::RemoveView(IDocView* view)
{
    m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), view), m_Views.end());
}

// Compares pointers without following them, so the notice loops can ask about a view that may have
// gone since they copied the list.
int CQelDoc::HasView(const IDocView* view) const
{
    if (!view)
        return 0;
    return std::find(m_Views.begin(), m_Views.end(), view) != m_Views.end() ? 1 : 0;
}

void CQelDoc::UpdateAllViews(IDocView* sender, int hint)
{
    // Whatever the notice says (an online fetch's new unit comes with the
    // notice of new values), the lists hear when the variables differ.
    TellListsOfVariables();
    if (TellsOfChangedData(hint) && ChangeWatcher())
        ChangeWatcher()(*this);
    // A view may close itself on a notice; walk a copy.
    std::vector<IDocView*> views = m_Views;
    for (IDocView* view : views) {
        // Asked again for each view, because the update of an earlier view may have removed a
        // later one that the copy still holds.
        if (view != sender && HasView(view))
            view->OnDocumentUpdate(hint);
    }
}

// ---------------------------------------------------------------------------
// Readers

namespace {

std::vector<DocReaderFn>& ReaderTable()
{
    // One slot per ReaderKind, indexed by the enum's value. A slot stays an empty function until a
    // reader is registered, and RunReader reports an empty slot as an unsupported file type.
    static std::vector<DocReaderFn> table(static_cast<size_t>(ReaderKind::Count));
    return table;
}

} // namespace

namespace {
// Merges under way: the files they read go into documents of their own or
// into one that holds more (on the user-interface thread only).
int g_MergesReading = 0;
} // namespace

void RegisterDocReader(ReaderKind reader, DocReaderFn fn)
{
    // A kind outside the table is ignored, and a second registration for the same kind replaces
    // the first.
    size_t index = static_cast<size_t>(reader);
    if (index < ReaderTable().size())
        ReaderTable()[index] = std::move(fn);
}

int CQelDoc::RunReader(ReaderKind reader, const std::string& path, const ImportOptions& options)
{
    // The reading's messages and reports name the file (a merge's files name
    // themselves as each is read).
    const CReadingFile named(reader == ReaderKind::MergeFiles ? std::string() : path);
    // The own format needs no registered reader and returns before the reading state below is set
    // up.
    if (reader == ReaderKind::OwnFormat)
        return ReadDataFile(path);
    size_t index = static_cast<size_t>(reader);
    if (index < ReaderTable().size() && ReaderTable()[index]) {
        // Known while the reader runs, also when it opens another reader.
        struct Reading {
            // Keeps the outer reading's state and puts it back in its destructor, so it returns on
            // every way out, including an exception from the reader. Without it, a reader that
            // opens another file would go on with the inner file's name, report count and left-out
            // options.
            CQelDoc& m_Doc;
            std::string m_File;
            int m_Reports;
            std::vector<std::pair<std::string, std::string>> m_LeftOut;
            bool m_Merge;
            ~Reading()
            {
                m_Doc.m_ReadingFile = m_File;
                m_Doc.m_ReportsBeforeReading = m_Reports;
                m_Doc.m_LeftOutByOptions = std::move(m_LeftOut);
                if (m_Merge)
                    --g_MergesReading;
            }
        } reading{*this, m_ReadingFile, m_ReportsBeforeReading, std::move(m_LeftOutByOptions),
                  reader == ReaderKind::MergeFiles};
        m_ReadingFile = path;
        // Taken as a mark to compare with later: if it is 3 here and DataReportsShown() gives 4
        // after the reading, a report was shown meanwhile.
        m_ReportsBeforeReading = DataReportsShown();
        m_LeftOutByOptions.clear();
        // A count and not a flag: when one merge runs inside another, MergeReading stays true
        // until the outer one ends.
        if (reading.m_Merge)
            ++g_MergesReading;
        return ReaderTable()[index](*this, path, options);
    }
    DocShowMessage("Unable to read data: this file type is not supported in this version of Velmora.");
    return 0;
}

int CQelDoc::ImportFile(const std::string& path, int fileType, const ImportOptions& options)
{
    const ReaderKind reader = ReaderOfFileType(fileType);
    // An unknown type code returns 0 without a message, unlike a known kind that has no registered
    // reader.
    if (reader == ReaderKind::None)
        return 0;
    return RunReader(reader, path, options);
}

// ---------------------------------------------------------------------------
// Time base

int32_t CQelDoc::SecondsToTicks(double seconds)
{
    // Rounds instead of cutting, because a product such as 2.9999999 must become tick 3, not 2.
    // The range is not checked here; callers with times that may not fit ask CheckTickRange first.
    return static_cast<int32_t>(RoundToNearest(seconds * m_TimestampFrequency));
}

double CQelDoc::TicksToSeconds(int32_t ticks)
{
    return ticks / m_TimestampFrequency;
}

double CQelDoc::TickDuration() const
{
    return 1.0 / m_TimestampFrequency;
}

double CQelDoc::RoundToTick(double seconds)
{
    return TicksToSeconds(SecondsToTicks(seconds));
}

// Returns 1 above the 32-bit tick range, -1 below it and 0 inside. The product stays a double, so
// the test itself cannot overflow. At 20000 ticks per second the upper limit is about 107374 s,
// nearly 30 hours.
int CQelDoc::CheckTickRange(double seconds)
{
    double x = seconds * m_TimestampFrequency;
    if (x > 2147483647.0)
        return 1;
    if (x < -2147483648.0)
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------
// IDocData

double CQelDoc::GetStartTime()
{
    return TicksToSeconds(m_StartTick);
}

double CQelDoc::GetEndTime()
{
    return TicksToSeconds(m_EndTick);
}

double CQelDoc::GetTickDuration()
{
    return TicksToSeconds(1);
}

CPar* CQelDoc::GetInterval(int index)
{
    return AtOrNull(m_Intervals, index);
}

CPar* CQelDoc::GetTimestampVar(int index)
{
    return AtOrNull(m_TimestampVars, index);
}

CPar* CQelDoc::GetReferenceVar(int index)
{
    return AtOrNull(m_ReferenceVars, index);
}

CPar* CQelDoc::GetPopVector(int index)
{
    return AtOrNull(m_PopVectors, index);
}

void CQelDoc::WaitIfOnline()
{
    // A Neuralynx connection alone causes no wait; the Plexon flag or a growing file does, and
    // then only with a delay above zero.
    if (m_PlexonOnline || m_FileGrowing) {
        int delay = DocOnlineDelay();
        if (delay > 0)
            DocSleep(delay);
    }
}

void CQelDoc::SendResultsToMatlab(std::vector<CPar*>& results, const std::string& matrixName,
                                  int layout, int first)
{
    DocSendResultsToMatlab(results, layout, matrixName, first);
}

void CQelDoc::RunMatlabCommand(const std::string& command)
{
    DocRunMatlabCommand(command);
}

// ---------------------------------------------------------------------------
// Lookups

CPar* CQelDoc::FindVariable(const std::string& name) const
{
    // The match is exact and case-sensitive, and the first one in list order wins.
    for (CPar* var : m_AllVars)
        if (var->m_Name == name)
            return var;
    return nullptr;
}

CPar* CQelDoc::FindTimestampVariable(const std::string& name)
{
    // The search covers m_ReferenceVars and not m_TimestampVars, so a variable missing from the
    // reference list is not found here.
    for (CPar* var : m_ReferenceVars)
        if (var->m_Name == name)
            return var;
    return nullptr;
}

CPar* CQelDoc::FindIntervalVariable(const std::string& name) const
{
    for (CPar* var : m_Intervals)
        if (var->m_Name == name)
            return var;
    return nullptr;
}

int CQelDoc::GetIntervalVariableIndex(const std::string& name)
{
    // The result is a position in m_Intervals, as GetInterval takes it, and holds only until that
    // list changes.
    for (size_t i = 0; i < m_Intervals.size(); ++i)
        if (m_Intervals[i]->m_Name == name)
            return static_cast<int>(i);
    return -1;
}

CPar* CQelDoc::FindTimestampOrIntervalVariable(const std::string& name)
{
    // When a timestamp variable and an interval variable share a name, the timestamp variable is
    // returned.
    if (CPar* var = FindTimestampVariable(name))
        return var;
    return FindIntervalVariable(name);
}

CPar* CQelDoc::GetSelectedVar(int index) const
{
    return AtOrNull(m_SelectedVars, index);
}

int CQelDoc::GetVariableKind(const CPar* var) const
{
    if (!var)
        return VARKIND_NONE;
    // These codes differ from the numbers GetKindList takes: a waveform is 5 here but 2 there, so
    // one must not be passed for the other.
    const std::pair<const ParList*, int> order[] = {
        {&m_Neurons, VARKIND_NEURON},       {&m_Events, VARKIND_EVENT},
        {&m_Intervals, VARKIND_INTERVAL},   {&m_PopVectors, VARKIND_POPVECTOR},
        {&m_Waveforms, VARKIND_WAVEFORM},   {&m_Continuous, VARKIND_CONTINUOUS},
        {&m_Markers, VARKIND_MARKER},
    };
    for (const auto& [list, code] : order)
        if (Contains(*list, var))
            return code;
    return VARKIND_NONE;
}

int CQelDoc::HasVariable(const CPar* var) const
{
    return (var && Contains(m_AllVars, var)) ? 1 : 0;
}

ParList& CQelDoc::GetKindList(int kind)
{
    switch (kind) {
    case 0: return m_Neurons;
    case 1: return m_Events;
    case 2: return m_Waveforms;
    case 3: return m_Continuous;
    case 4: return m_Intervals;
    case 5: return m_PopVectors;
    // Markers are kind 6, but any other number outside 0 to 5 ends here as well, so a wrong kind
    // gives the marker list and no error.
    default: return m_Markers;
    }
}

// ---------------------------------------------------------------------------
// Commands on the whole document

void CQelDoc::ResetDocument(double frequency)
{
    m_TimestampFrequency = frequency;
    m_StartTick = 0;
    m_EndTick = 1;
    // -1 is the mark for deletion, so marking all variables makes the call below empty the
    // document.
    for (CPar* var : m_AllVars)
        var->m_Selected = -1;
    DeleteMarkedVariables(nullptr);
}

void CQelDoc::SetNeuronType(CPar* var, double value)
{
    // A positive value moves the variable from the events to the neurons, any other value the
    // opposite way. If it is not in the source list, for example because it already has the wanted
    // type, nothing changes.
    ParList& from = (value > 0) ? m_Events : m_Neurons;
    ParList& to = (value > 0) ? m_Neurons : m_Events;
    auto it = std::find(from.begin(), from.end(), var);
    if (it == from.end())
        return;
    from.erase(it);
    to.push_back(var);
    // The derived lists must be rebuilt after the move; this mode takes the selection from the
    // variables' flags, so it survives the change of type.
    UpdateVariableLists(SELECT_FROM_FLAGS);
}

int CQelDoc::SelectChannels(int from, int to)
{
    // The old selection is replaced even when no channel matches. Only m_SelectedVars changes
    // here; the variables' own m_Selected flags stay as they were until the lists are next
    // updated.
    m_SelectedVars.clear();
    for (CPar* var : m_TimestampVars) {
        const std::string& name = var->m_Name;
        // The channel number is in characters 4 and 5, as in "sig012a".
        if (name.size() < 5)
            continue;
        int channel = std::atoi(name.substr(3, 2).c_str());
        if (channel >= from && channel <= to)
            m_SelectedVars.push_back(var);
    }
    return static_cast<int>(m_SelectedVars.size());
}

void CQelDoc::RefreshResultViews(IDocView* graphView, int value)
{
    std::vector<IDocView*> views = m_Views;
    for (IDocView* view : views) {
        DocViewKind kind = view->GetViewKind();
        // Refreshes just the result views that take their numbers from this graph view; results of
        // other graphs keep what they show.
        if ((kind == DocViewKind::NumericResults || kind == DocViewKind::ResultsSummary)
            && view->GetResultSource() == graphView)
            view->RefreshFromBlock(value);
    }
}

namespace {

int RunDocDialog(CQelDoc* doc, DocVariableDialog which, const char* title)
{
    // A registered dialog first, whatever host the application installed.
    int result = RunRegisteredVariableDialog(doc, which);
    // -1 means that nobody offered this dialog, so the host is asked next, and a second -1 brings
    // the message. Any other result, 0 included, is the dialog's own answer and is passed on.
    if (result == -1)
        result = GetDocHost().RunVariableDialog(doc, which);
    if (result == -1) {
        DocShowMessage(FormatString("The dialog \"%s\" is not available.", title));
        return 0;
    }
    return result;
}

} // namespace

int CQelDoc::RunOperationsDialog()
{
    return RunDocDialog(this, DocVariableDialog::Operations, "Operations on Variables");
}

int CQelDoc::RunAddIntervalDialog()
{
    return RunDocDialog(this, DocVariableDialog::AddInterval, "Create New Interval Variable");
}

int CQelDoc::RunAddPopVectorDialog()
{
    return RunDocDialog(this, DocVariableDialog::AddPopVector, "Add Population Vector");
}

int CQelDoc::RunPositionsDialog()
{
    return RunDocDialog(this, DocVariableDialog::Positions, "Set Neuron Positions");
}

const char* DocCommandText(int id)
{
    switch (id) {
    case ID_ADD_INTERVAL_VARIABLE: return "Add Interval Variable...";
    case ID_ADD_POP_VECTOR: return "Add Population Vector...";
    case ID_SET_NEURON_POSITIONS: return "Set Positions of the Neurons...";
    case ID_DELETE_VARIABLES: return "Delete Variables...";
    case ID_COPY_VARS_TO_FILE: return "Copy Selected Variables to Another File...";
    case ID_OPERATIONS_ON_VARIABLES: return "Operations on Data Variables...";
    case ID_SELECT_VARIABLES: return "Select Variables ...";
    case ID_MARKERS_SPLIT: return "Split Into Multiple Events...";
    case ID_MARKERS_EXTRACT_EVENTS: return "Extract Events...";
    case ID_MARKERS_EXTRACT_POSITIONS: return "Extract Position Variables";
    default: return "";
    }
}

bool CQelDoc::IsDocCommandEnabled(int id) const
{
    switch (id) {
    case ID_DELETE_VARIABLES:
        return OnUpdateDeleteVariables();
    case ID_MARKERS_SPLIT:
    case ID_MARKERS_EXTRACT_EVENTS:
    case ID_MARKERS_EXTRACT_POSITIONS:
        return !m_Markers.empty();
    default:
        // The remaining document commands are enabled whatever the document holds; an id that is
        // not a document command is disabled.
        return IsDocCommand(id);
    }
}

int CQelDoc::OnDocCommand(int id)
{
    switch (id) {
    case ID_ADD_INTERVAL_VARIABLE: OnAddIntervalVariable(); break;
    case ID_ADD_POP_VECTOR: OnAddPopVector(); break;
    case ID_SET_NEURON_POSITIONS: OnSetNeuronPositions(); break;
    case ID_DELETE_VARIABLES: OnDeleteVariables(); break;
    case ID_COPY_VARS_TO_FILE: OnCopyVarsToFile(); break;
    case ID_OPERATIONS_ON_VARIABLES: RunOperationsDialog(); break;
    case ID_SELECT_VARIABLES: OnSelectVariables(); break;
    case ID_MARKERS_SPLIT: OnSplitMarkers(); break;
    case ID_MARKERS_EXTRACT_EVENTS: OnExtractMarkerEvents(); break;
    case ID_MARKERS_EXTRACT_POSITIONS: OnExtractPositions(); break;
    default: return 0;
    }
    // 1 says that the id was recognized, not that something was done: a cancelled dialog or a
    // command that declined to run gives 1 too.
    return 1;
}

void CQelDoc::OnAddIntervalVariable() { RunAddIntervalDialog(); }

void CQelDoc::OnAddPopVector() { RunAddPopVectorDialog(); }

void CQelDoc::OnSelectVariables()
{
    RunDocDialog(this, DocVariableDialog::SelectVariables, "Select Variables For Analysis");
}

void CQelDoc::OnSetNeuronPositions() { RunPositionsDialog(); }

void CQelDoc::OnDeleteVariables()
{
    // Tested again here, because OnDocCommand runs a command without asking IsDocCommandEnabled.
    // The marker commands below check for markers for the same reason.
    if (OnUpdateDeleteVariables())
        RunDocDialog(this, DocVariableDialog::DeleteVariables, "Delete Variables");
}

bool CQelDoc::OnUpdateDeleteVariables() const { return !m_PlexonOnline && !m_NeuralynxOnline; }

void CQelDoc::OnCopyVarsToFile() { GetAppServices().CopyVariablesToFile(this); }

void CQelDoc::OnSplitMarkers()
{
    if (!m_Markers.empty())
        RunDocDialog(this, DocVariableDialog::SplitMarkers, "Split Markers");
}

void CQelDoc::OnExtractMarkerEvents()
{
    if (!m_Markers.empty())
        RunDocDialog(this, DocVariableDialog::ExtractMarkerEvents, "Extract Events from Markers");
}

void CQelDoc::OnExtractPositions()
{
    if (!m_Markers.empty())
        RunDocDialog(this, DocVariableDialog::ExtractPositions, "Extract Position Variables");
}

// ---------------------------------------------------------------------------
// Data report

namespace {
int g_DataReportsShown = 0; // on the user-interface thread only
} // namespace

int CQelDoc::DataReportsShown() { return g_DataReportsShown; }

bool CQelDoc::MergeReading() { return g_MergesReading > 0; }

void CQelDoc::NoteLeftOutByOption(const std::string& label, const std::string& page)
{
    const std::pair<std::string, std::string> option{label, page};
    // A reader may note the same option for many channels; the pair is kept once, in the order of
    // first mention. The list belongs to the current reading, since RunReader empties it at the
    // start and restores the outer one afterwards.
    if (std::find(m_LeftOutByOptions.begin(), m_LeftOutByOptions.end(), option) == m_LeftOutByOptions.end())
        m_LeftOutByOptions.push_back(option);
}

void CQelDoc::ShowDataReport(const std::string& report)
{
    // An empty report is neither shown nor counted, so the counter rises only when there is
    // something to tell.
    if (report.empty())
        return;
    ++g_DataReportsShown;
    // An unattended run gets the report as plain text, with the introduction added here; otherwise
    // the host receives the bare report for its dialog.
    if (DocUnattended())
        DocShowDataReport("Velmora encountered problems in the data and fixed them.\n\n" + report);
    else
        GetDocHost().ShowDataErrors(report);
}

// ---------------------------------------------------------------------------
// Private helpers

void CQelDoc::ForgetVariable(CPar* var)
{
    for (ParList* list : {&m_SelectedVars, &m_TimestampVars, &m_ReferenceVars, &m_DisplayVars,
                          &m_AllVars})
        list->erase(std::remove(list->begin(), list->end(), var), list->end());
}

// The variable leaves its kind list and the derived lists before it is freed, so none of them
// keeps a pointer to freed memory.
void CQelDoc::DeleteFromList(ParList& list, CPar* var)
{
    list.erase(std::remove(list.begin(), list.end(), var), list.end());
    ForgetVariable(var);
    delete var;
}

// Tells the views that show the data itself, with waveform sheets included on request; views of
// other kinds hear nothing. The change watcher is not called from here, unlike in UpdateAllViews.
void CQelDoc::NotifyDataViews(bool withWaveforms)
{
    TellListsOfVariables();
    std::vector<IDocView*> views = m_Views;
    for (IDocView* view : views) {
        if (!HasView(view))
            continue;
        DocViewKind kind = view->GetViewKind();
        if (kind == DocViewKind::FileSummary || kind == DocViewKind::Timestamps
            || kind == DocViewKind::Intervals
            || (withWaveforms && kind == DocViewKind::WaveformData))
            view->OnDocumentUpdate(HINT_VARIABLES_ADDED);
    }
}
