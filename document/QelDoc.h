#pragma once

// CQelDoc: one open data file (or online connection): its variables on one
// integer time base. The document owns every variable CPar of the file in
// seven kind lists and keeps five derived lists, six choice texts and two
// default indexes in step with them (UpdateVariableLists).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/DocData.h"
#include "document/DocReaders.h"
#include "document/DocViews.h"
#include "platform/Object.h"

class CPar;
class IDocAutoObject;
struct ImportOptions;

// The kind of a variable as the document reports it (GetVariableKind).
enum VariableKindCode : int {
    VARKIND_NONE = 0,
    VARKIND_NEURON = 1,
    VARKIND_EVENT = 2,
    VARKIND_INTERVAL = 3,
    VARKIND_POPVECTOR = 4,
    VARKIND_WAVEFORM = 5,
    VARKIND_CONTINUOUS = 6,
    VARKIND_MARKER = 7,
};

// Selection modes of UpdateVariableLists.
enum SelectionMode : int {
    SELECT_KEEP = 0,            // keep m_SelectedVars, set the flags from it
    SELECT_NEURONS = 1,         // every neuron that has timestamps
    SELECT_FROM_FLAGS = 2,      // rebuild m_SelectedVars from the flags
    SELECT_NEURONS_EVENTS = 3,  // every neuron and event; no "StartStop"
};

using ParList = std::vector<CPar*>;

class CQelDoc : public CObject, public IDocData {
    QEL_DECLARE_DYNCREATE(CQelDoc);

public:
    CQelDoc();
    ~CQelDoc() override;
    CQelDoc(const CQelDoc&) = delete;
    CQelDoc& operator=(const CQelDoc&) = delete;

    // The document never goes through an archive: its file has its own layout.
    void Serialize(CArchive& ar) override;

    // ---- Framework side: new, open, save, path, modified flag, views ----
    // A new document; with files on the application's merge list, their
    // merge with the options.
    virtual int OnNewDocument(const ImportOptions& options);
    // Reads the file with the reader named (None: the extension and the
    // file's first bytes decide; the "Plexon Server" and "Neuralynx Server"
    // paths connect the online clients) and the readers' options.
    virtual int OnOpenDocument(const std::string& path, ReaderKind reader, const ImportOptions& options);
    virtual int OnSaveDocument(const std::string& path);
    virtual void OnCloseDocument();
    virtual void SetPathName(const std::string& path, bool addToMru = true);
    const std::string& GetPathName() const { return m_PathName; }
    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(const std::string& title) { m_Title = title; }
    virtual bool IsModified() const { return m_Modified; }
    virtual void SetModifiedFlag(bool modified = true);
    void SetModified(int flag) { SetModifiedFlag(flag != 0); }

    void AddView(IDocView* view);
    void RemoveView(IDocView* view);
    const std::vector<IDocView*>& GetViews() const { return m_Views; }
    int HasView(const IDocView* view) const;
    // Tells every view but the sender.
    void UpdateAllViews(IDocView* sender, int hint);

    // The automation object calls this when it goes away first.
    void DetachAutoObject() { m_pDocAuto = nullptr; }
    IDocAutoObject* GetAutoObject() const { return m_pDocAuto; }

    // ---- Data file (own format) and readers ----
    int ReadDataFile(const std::string& path);
    int SaveToCurrentPath();
    int SaveToPath(const std::string& path);
    double EstimateFileSize();
    // The reader of a file-type code (FileTypes in document/ReaderKind.h);
    // 0 is the own format, a code outside the table reads nothing.
    int ImportFile(const std::string& path, int fileType, const ImportOptions& options);
    int RunReader(ReaderKind reader, const std::string& path, const ImportOptions& options);
    int ImportWithTypeDialog(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::WithTypeDialog, path, options);
    }
    int ReadStrangerFile(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::StrangerFile, path, options);
    }
    int ImportDataWaveCut(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::DataWaveCut, path, options);
    }
    int ImportWorkBenchAct(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::WorkBenchAct, path, options);
    }
    int ImportPlexonSpk(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::PlexonSpk, path, options);
    }
    int ImportPlexonDdt(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::PlexonDdt, path, options);
    }
    int ImportPlx(const std::string& path, const ImportOptions& o) { return RunReader(ReaderKind::Plx, path, o); }
    int ImportTimestampTextFile(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::TimestampTextFile, path, options);
    }
    int ImportTextPairs(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::TextPairs, path, options);
    }
    int ImportNev(const std::string& path, const ImportOptions& o) { return RunReader(ReaderKind::Nev, path, o); }
    int ImportSpike2(const std::string& path, const ImportOptions& o) { return RunReader(ReaderKind::Spike2, path, o); }
    int ImportMcs(const std::string& path, const ImportOptions& o) { return RunReader(ReaderKind::Mcs, path, o); }
    int ImportDatamaxDat(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::DatamaxDat, path, options);
    }
    int ImportTextColumns(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::TextColumns, path, options);
    }
    int ImportCortex(const std::string& path, const ImportOptions& o) { return RunReader(ReaderKind::Cortex, path, o); }
    int ImportNeuralynx(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::Neuralynx, path, options);
    }
    int ImportInstruTech(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::InstruTech, path, options);
    }
    int ImportAlphaOmega(const std::string& path, const ImportOptions& options)
    {
        return RunReader(ReaderKind::AlphaOmega, path, options);
    }
    int ImportAbf(const std::string& path, const ImportOptions& o) { return RunReader(ReaderKind::Abf, path, o); }
    int ConnectPlexonClient(const ImportOptions& o) { return RunReader(ReaderKind::PlexonClient, std::string(), o); }
    int StartNeuralynxOnline(const ImportOptions& options)
    {
        return RunReader(ReaderKind::NeuralynxOnline, std::string(), options);
    }
    int MergeFiles(const ImportOptions& options) { return RunReader(ReaderKind::MergeFiles, std::string(), options); }
    // Online documents: one fetch with the options (the timers call them),
    // the data emptied, and the Online menu's pause and reset.
    void UpdateFromPlexonServer(const ImportOptions& options);
    void ReadNeuralynxServerData(const ImportOptions& options);
    void ResetNeuralynxOnlineData();
    void OnOnlinePause();
    void OnOnlineReset();
    bool IsOnlineDocument() const { return m_PlexonOnline != 0 || m_NeuralynxOnline != 0; }

    // ---- Time base ----
    int32_t SecondsToTicks(double seconds) override;
    double TicksToSeconds(int32_t ticks) override;
    double TickDuration() const;
    double RoundToTick(double seconds);
    int CheckTickRange(double seconds) override;
    void SetTimestampFrequency(double frequency) { m_TimestampFrequency = frequency; }

    // ---- IDocData ----
    double GetTimestampFrequency() override { return m_TimestampFrequency; }
    int32_t GetStartTick() override { return m_StartTick; }
    int32_t GetEndTick() override { return m_EndTick; }
    double GetStartTime() override;
    double GetEndTime() override;
    std::string GetIntervalFilterList() override { return m_IntervalFilterList; }
    double GetTickDuration() override;
    int GetIntervalCount() override { return static_cast<int>(m_Intervals.size()); }
    CPar* GetInterval(int index) override;
    int GetTimestampVarCount() override { return static_cast<int>(m_TimestampVars.size()); }
    CPar* GetTimestampVar(int index) override;
    int GetReferenceVarCount() override { return static_cast<int>(m_ReferenceVars.size()); }
    CPar* GetReferenceVar(int index) override;
    int GetIntervalVariableIndex(const std::string& name) override;
    CPar* FindTimestampVariable(const std::string& name) override;
    CPar* FindVariableByName(const std::string& name) override { return FindVariable(name); }
    const std::vector<CPar*>* GetAllVariables() override { return &m_AllVars; }
    int IsInIntervalFilter(int32_t fromTick, int32_t toTick, int filter) override;
    int GetDefaultReferenceIndex() override { return m_DefaultReferenceIndex; }
    std::string GetReferenceVarList() override { return m_ReferenceVarList; }
    int GetDefaultTimestampVarIndex() override { return m_DefaultTimestampIndex; }
    std::string GetTimestampVarList() override { return m_TimestampVarList; }
    void WaitIfOnline() override;
    int MarkSelectedTimestamps(std::vector<int>& marks, CPar* var, int filter, int32_t fromTick,
                               int32_t toTick) override;
    double FilterTimeInRange(int filter, int32_t fromTick, int32_t toTick, int32_t selectFrom,
                             int32_t selectTo) override;
    void SendResultsToMatlab(std::vector<CPar*>& results, const std::string& matrixName, int layout,
                             int first) override;
    void RunMatlabCommand(const std::string& command) override;
    double GetIntervalFilterCoverage(int32_t fromTick, int32_t toTick, int filter) override;
    int GetPopVectorCount() override { return static_cast<int>(m_PopVectors.size()); }
    CPar* GetPopVector(int index) override;

    // ---- Lookups ----
    CPar* FindVariable(const std::string& name) const;
    CPar* FindIntervalVariable(const std::string& name) const;
    CPar* FindTimestampOrIntervalVariable(const std::string& name);
    CPar* GetSelectedVar(int index) const;
    int GetSelectedVarCount() const { return static_cast<int>(m_SelectedVars.size()); }
    int GetVariableKind(const CPar* var) const;
    int HasVariable(const CPar* var) const;
    // Kind list 0 to 6: neurons, events, waveforms, continuous, intervals,
    // population vectors, markers.
    ParList& GetKindList(int kind);

    // ---- Commands on the whole document ----
    void ResetDocument(double frequency);
    void SetNeuronType(CPar* var, double value);
    int SelectChannels(int from, int to);
    void RefreshResultViews(IDocView* graphView, int value);
    // The commands that make or place variables through their dialogs.
    int RunOperationsDialog();
    int RunAddIntervalDialog();
    int RunAddPopVectorDialog();
    int RunPositionsDialog();
    // ---- Edit, Analysis and Markers commands (DocCommand ids) ----
    bool IsDocCommandEnabled(int id) const;
    // 1 when the id is one of the document's commands.
    int OnDocCommand(int id);
    void OnAddIntervalVariable();
    void OnAddPopVector();
    void OnSelectVariables();
    void OnSetNeuronPositions();
    void OnDeleteVariables();
    // Deleting is off while an online server feeds the document.
    bool OnUpdateDeleteVariables() const;
    void OnCopyVarsToFile();
    void OnSplitMarkers();
    void OnExtractMarkerEvents();
    void OnExtractPositions();

    // ---- Names ----
    static void MakeValidName(std::string& name);
    void CleanVariableName(CPar* var, const char* prefix);
    void MakeUniqueName(const std::string& name, std::string& unique) const;
    std::string MakeUniqueName(const std::string& name) const;
    // The same, with the names of variables about to join counted as taken.
    std::string MakeUniqueName(const std::string& name, const std::vector<std::string>& alsoTaken) const;
    int IsNameUnused(int skipIndex, const std::string& name) const;

    // ---- List upkeep ----
    static void InsertSortedByName(ParList& list, CPar* var);
    void SortVariableList(ParList& list, const char* prefix);
    void UpdateVariableLists(int selectionMode);
    void BuildTimestampNameList();
    void UpdateSelectionFlags();
    void RebuildSelectedList();

    // ---- Adding and deleting variables ----
    // Takes every variable of the array (the array is emptied).
    int AddVariables(ParList& vars, int notifyAll);
    void AddEventVariable(CPar* var, IDocView* keepView);
    void AddNeuronVariable(CPar* var, IDocView* keepView);
    // These four return 1 when they took the variable; a refused variable
    // stays with the caller.
    int AddWaveformVariable(CPar* var);
    int AddIntervalVariable(CPar* var);
    int AddContinuousVariable(CPar* var);
    int AddPopVectorVariable(CPar* var);
    // Copies the source's selected variables here, converting their times to
    // this document's ticks (the Edit menu's copy to another file).
    void CopyVariablesFrom(CQelDoc* source);
    // 1 when the converted timestamps hold no repeats; what the sort fixed,
    // and times beyond the 32-bit ticks that were dropped, go to the report.
    int CopyConvertedTimestamps(CQelDoc* source, CPar* copy, const CPar* var, std::string& report);
    // 1 when starts and ends still increase after the conversion.
    int CopyConvertedIntervals(CQelDoc* source, CPar* copy, const CPar* var, std::string* report = nullptr);
    // Deletes every variable whose m_Selected is -1.
    void DeleteMarkedVariables(IDocView* keepView);
    void CloseAnalysisWindows(IDocView* keepView, int activateSummary, int close1DViewers);
    // A variable is about to be renamed to newName: closes the analysis
    // windows that show it (their results carry its name) and gives their
    // captions; a rename to the name it has closes nothing. The other
    // analysis windows stay; once the name has changed, TellGraphsOfRename
    // lets them follow the document's new name lists.
    std::vector<std::string> CloseWindowsShowing(const CPar* var, const std::string& newName);
    void TellGraphsOfRename();
    // Why the windows went, for the status bar: Rename closed
    // "rat12: Graphs1", which showed sig001a (now Neuron_A).
    static std::string RenameClosedWindowsText(const std::vector<std::string>& captions, const std::string& oldName,
                                               const std::string& newName);
    int UpdateAfterScript(int notifyAll);
    void SetStartToFirstTimestamp();

    // ---- Checks after loading ----
    // A reader tells that an import option kept data of the file it reads
    // out of the document: the option's label and the page of View > Data
    // Import Options that holds it. When the document comes out empty, the
    // check after loading names these options in a note instead of saying
    // that the file holds no data.
    void NoteLeftOutByOption(const std::string& label, const std::string& page);
    void FinishImport();
    void CheckImportedData();
    int FixNegativeTimestamps(CPar* var, const char* word, std::string& report);
    int FixRepeatedTimestamps(CPar* var, const char* word, std::string& report);
    int CheckTimestamps(const int32_t* values, int count, const std::string& title, const char* word,
                        std::string& report);
    void DropInvalidVariables(ParList& list, std::string& report);
    void FixPositionVariable(CPar* var, std::string& report);
    // Applies the ordered, disjoint interval rule; reports what it removed.
    int RepairIntervals(CPar* var, std::string& report);
    // Cuts the longer of unequal start and end arrays to the shorter, which
    // the data file needs; reports it. Overlapping or reversed intervals stay.
    int PairIntervalArrays(CPar* var, std::string& report);
    // The one route of a data report: a message during scripts and
    // automation calls, the data-errors dialog otherwise.
    static void ShowDataReport(const std::string& report);
    // How many data reports were shown so far in this run.
    static int DataReportsShown();
    // True while a merge reads its files.
    static bool MergeReading();

    // ---- Members ----
    int32_t m_StartTick = 0;
    int32_t m_EndTick = 40000;
    double m_TimestampFrequency = 20000.0;
    std::string m_Comment;
    std::string m_LastError;
    int32_t m_ParametersChanged = 0;
    double m_FileSizeMB = 0.0;
    // Points of a spike waveform before its threshold crossing (.plx files).
    int32_t m_PointsBeforeThreshold = 0;
    // Set by the Alpha Omega .MAP reader: merges then keep the files' own times.
    int32_t m_ReadFromMapFile = 0;
    IDocAutoObject* m_pDocAuto = nullptr;
    int32_t m_DefaultReferenceIndex = 0;
    int32_t m_DefaultTimestampIndex = 0;
    int32_t m_PlexonOnline = 0;
    int32_t m_NeuralynxOnline = 0;
    int32_t m_FileGrowing = 0;
    int32_t m_PauseUpdates = 0;
    // The control-panel pane shown while one of the data sheets is active.
    int32_t m_nDataPanel = 0;
    // Online client state, released with the document.
    std::unique_ptr<IDocOnlineState> m_pOnlineState;

    // Owning kind lists.
    ParList m_Neurons;
    ParList m_Events;
    ParList m_Waveforms;
    ParList m_Continuous;
    ParList m_Intervals;
    ParList m_PopVectors;
    ParList m_Markers;
    // Derived lists: pointers into the kind lists.
    ParList m_SelectedVars;
    ParList m_TimestampVars;
    ParList m_ReferenceVars;
    ParList m_DisplayVars;
    ParList m_AllVars;

    // Choice texts, one display name and "\n" per variable.
    std::string m_ReferenceVarList;
    std::string m_TimestampVarList;
    std::string m_ContinuousVarList;
    std::string m_TimestampAndContList;
    std::string m_IntervalFilterList;
    std::string m_MarkerVarList;

private:
    // The names of one kind list in sorted order (pointing into the
    // variables' names) and whether they are unique within it.
    struct NameRun {
        std::vector<std::string_view> m_Names;
        bool m_Unique = true;
    };
    // What the first list rebuild of an import tells the second: each
    // kind's sorted names, the list sizes before it appended "StartStop" or
    // "AllFile", and the last tick of the data and whether a neuron or event
    // has timestamps.
    struct RebuildPass {
        std::vector<NameRun> m_Runs;
        size_t m_EventsBefore = 0;
        size_t m_IntervalsBefore = 0;
        int64_t m_LastTick = 0;
        bool m_AnyTimestamps = false;
    };
    // UpdateVariableLists in two halves: the kind lists and the derived
    // lists, then the selection, the default indexes and the texts. With
    // `since`, the rebuild follows the one that recorded it and only appended
    // since: the lists it did not append to are left as they are.
    void RebuildKindLists(int selectionMode, RebuildPass* record, const RebuildPass* since);
    void ApplySelectionAndTexts(int selectionMode);
    // Also calls visit on each variable from the index visitFrom on.
    void SortVariableList(ParList& list, const char* prefix, NameRun* run, size_t visitFrom,
                          const std::function<void(CPar*)>& visit);
    // True when a run holds a name twice or two runs share one.
    static bool AnyNamesakes(std::vector<NameRun>& runs);
    // Numbers all but the last of each set of namesakes in m_AllVars.
    void MakeNamesUnique();

    void DeleteFromList(ParList& list, CPar* var);
    void ForgetVariable(CPar* var);
    void NotifyDataViews(bool withWaveforms);
    // Once the variable lists are rebuilt, and before the views hear that
    // variables came, went or were renamed: the lists open meanwhile are
    // told when the names or the variables differ from those they were
    // last told of (TellDocListsOfChange).
    void TellListsOfVariables();
    std::vector<std::pair<const CPar*, std::string>> m_ListedVars;
    CPar* FilterVariable(int filter);

    std::string m_PathName;
    // The file a reader is reading, and the data reports shown when it
    // began: FinishImport says when it held no data and nothing else did.
    std::string m_ReadingFile;
    int m_ReportsBeforeReading = 0;
    // The import options (label, page) that left data of that file out.
    std::vector<std::pair<std::string, std::string>> m_LeftOutByOptions;
    std::string m_Title;
    bool m_Modified = false;
    std::vector<IDocView*> m_Views;
};
