#pragma once
// CBlock: the model of one analysis window. It holds the analysis type, the
// parameter list and the results of the last calculation, and shows the
// results as a matrix of graphs drawn by its one model graph, which it binds
// to each result in turn. Its own children are the "Title" and "Y Axis
// Title" texts; the column and row labels are owned apart from them.
//
// The work is split by concern: Block.cpp (model, binding, type change),
// BlockRecalc.cpp (recalculation), BlockDraw.cpp (matrix layout, drawing,
// per-graph records, hit tests), BlockParameters.cpp (the parameter list,
// tokens, sheets) and BlockByName.cpp (parameters by name and the small
// helpers other parts call by name).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyses/AnalysisDescriptors.h"
#include "analyses/ParameterList.h"
#include "block/ChangeEnd.h"
#include "block/PageBefore.h"
#include "graphics/GraphBlock.h"
#include "graphics/Parent.h"
#include "models/ControlGridModel.h"

class CArchive;
class CGraph;
class CText;
class CQelDoc;
class IBlockView;
class CYieldingRoom;

// What one drawn graph leaves for clicks, tooltips and range commands. Every
// cell can hold two plots (sub-plots 0 and 1).
// Index of the first element equal to name, -1 when none.
int FindStringInArray(const std::vector<std::string>& array, const std::string& name);

struct CGraphRecord {
    CRect plotRect[2];
    DRect dataRect[2];
    std::string label[2];
    double xOrigin[2] = {0.0, 0.0};
    double xStep[2] = {0.0, 0.0};
    double xScale[2] = {0.0, 0.0};
    int firstBin[2] = {0, 0};
    const CPar* data[2] = {nullptr, nullptr}; // not owned; null until drawn
    int matrixColumns = 0;
    int matrixRows = 0;
    double yOrigin = 0.0;
    double yStep = 0.0;
    int isMatrix = 0;
    CRect xAxisRect[2];
    CRect yAxisRect[2];
    CRect cellRect; // the graph's cell in the last drawing
};

class CBlock : public CParent, public IGraphBlock, public IGridBlock {
    QEL_DECLARE_SERIAL(CBlock);

public:
    // The archive's block: 1, 1, 7.5, 9 inches, type 0.
    CBlock();
    CBlock(const DRect& rect, int type, double pixelsPerInch = 96.0);
    ~CBlock() override;

    // A new block of the type for the document (a template or the defaults,
    // bound and fitted to the document), as the application makes one.
    static CBlock* CreateForType(const DRect& rect, int type, CQelDoc* doc, IBlockView* view);

    // The type of m_Type; none when the number read names no analysis.
    std::optional<AnalysisType> Analysis() const { return AnalysisTypeFromNumber(m_Type); }
    const AnalysisDescriptor& Describe() const { return DescribeAnalysis(m_Type); }
    // The shape of the numerical results, as the parameters have it now.
    ResultLayout GetResultLayout() const;

    // ---- Element protocol ----
    void Serialize(CArchive& ar) override;
    void Draw(IDrawingContext& dc) override;
    void SetScale(double pixelsPerInch) override;
    void ScaleFonts(double factor) override;
    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;
    void ApplyEditedParameterList(ParList& list, const std::vector<bool>& changed) override;
    int EditProperties() override;
    void SetMetafileMode(int mode) override;
    void ExpandToken(const std::string& token, std::string& text) override;
    void SaveUndoSnapshot(int toRedo) override;
    void UpdateTitleTemplate(const std::string& title) override;

    // ---- What the model graph writes and reads (IGraphBlock) ----
    void StoreGraphPlotRect(int graph, int subPlot, const CRect& pixels, const DRect& data,
                            const std::string& label) override;
    void StoreGraphXAxisRect(int graph, int subPlot, const CRect& pixels) override;
    void StoreGraphYAxisRect(int graph, int subPlot, const CRect& pixels) override;
    void StoreGraphScale(int graph, int subPlot, double origin, double step, double xScale, int firstBin,
                         const CPar* column) override;
    void StoreMatrixGraphScale(int graph, int subPlot, double xOrigin, double xStep, int columns, double yOrigin,
                               double yStep, int rows, const CPar* column) override;
    int GetSelectedVariableCount() const override;
    CColorScaleSettings GetColorScaleSettings() const override;

    // ---- Model ----
    // Stores the document and the type and fills the parameters with the
    // type's defaults.
    int SetFunction(int type, CQelDoc* doc);
    // Templates (0 when nothing was read or written).
    int LoadDefaultTemplate();
    int SaveDefaultTemplate();
    int LoadTemplateFile(const std::string& path);
    std::string GetDefaultTemplatePath() const;
    // Writes the default template of every analysis type that has none in
    // defaultDir (or whose stored one is outdated) from the type's default
    // parameters; templates that load are left as they are.
    static void PrepareDefaultTemplates(const std::string& defaultDir);
    // Binds the parameters that name variables to doc.
    // What it cannot find it says in a box of its own, unless quiet or
    // held.
    void ResolveVariableParameters(CQelDoc* doc, int keepParameters, int quiet);
    // While held, what the binding cannot find waits in the block: a
    // refusal of the computation says it in its own box, and the road
    // that held it says what is left (TakeHeldNotes, the notes one a line)
    // in one box after the computation.
    void HoldNotes(bool hold);
    std::string TakeHeldNotes();
    // The document's variables changed (added, deleted, renamed): each
    // choice that names a variable goes on naming the same one in the
    // document's new lists; a renamed one keeps its line, one that is gone
    // falls back as a template's missing variable does, without a message.
    void FollowDocumentVariables();
    // Whether a parameter (a reference, a filter, a position) names the
    // variable of that name.
    bool NamesVariable(const std::string& name) const;
    // Lays the parameters over a fresh default list of the type.
    void UpgradeParameterList();
    void SetTitleText(const std::string& text);
    void SetXAxisTitle(const std::string& text, double multiplier);
    void SetYAxisTitle(const std::string& text, int create);
    // ---- What the parameter grid uses (IGridBlock) ----
    IDocData* GetBlockDocument() override;
    IGridView* GetBlockView() override;
    // The list a new window of the type would start with; this block stays.
    void FillFunctionParameters(int type, IDocData* doc, int useDefAxisLabels, ParList& list) override;
    // Replaces the block (through its view) by a new block of the type chosen
    // in the edited list, which is then applied to it. Returns the block the
    // view shows afterwards (null when it cannot be told).
    CElement* ChangeFunction(ParList& list) override;
    // First parameter of exactly this name, null when none.
    CPar* FindParameter(ParameterName name) const;
    void SetLayoutMode(int mode);
    void SetView(IBlockView* view) { m_pView = view; }
    // The view while it is valid; forgets one that is not.
    IBlockView* GetValidView();
    CGraph* GetModelGraph() const { return m_pModelGraph; }
    CText* GetColumnLabel() const { return m_pColLabel; }
    CText* GetRowLabel() const { return m_pRowLabel; }
    const std::vector<CGraphRecord>& GetGraphRecords() const { return m_GraphRecords; }

    // ---- Recalculation ----
    // 1 with new results, 0 when the analysis failed (no results then).
    // The call answers every request made before it (m_NeedsRecalc is
    // cleared as it starts); one made while it runs, a box of the
    // computation being up, waits in m_NeedsRecalc for the next drawing.
    int Recalculate();
    // The same, in a block whose page `before` holds already (its window
    // took the whole block before another analysis or a template replaced
    // it); a stop or a refusal gives that page back.
    int Recalculate(CPageBefore& before);
    // The computation of a change (its undo step, and what is known of it):
    // where it ends without a page of its own, DecideChangeEnd says what
    // the change leaves.
    int RecalculateChange(const CChangeStep& change);
    // True while Recalculate runs: the results are being replaced.
    bool IsRecalculating() const { return m_Recalculating; }
    // True while the box of a refused computation is up over the page it
    // gave back: the page is whole, and its window draws it.
    bool ShowsPageUnderBox() const { return m_PageUnderBox; }
    // What a recalculation derives from results read back from a snapshot.
    void RefreshAfterRestore();
    // Results up to this size always wait aside while their replacement
    // computes; bigger ones only as long as the memory has room for them
    // beside what the computation asks for (CPageBefore).
    static constexpr size_t kResultsKeptAside = size_t(8) << 20;
    static size_t ResultBytes(const CParList& results);
    // ResultBytes(results) > limit, counting only until the answer is
    // known: a page of 100 MB is not walked to its end on every apply.
    static bool ResultsLargerThan(const CParList& results, size_t limit);
    bool LastCalculationStopped() const override { return m_LastCalculationStopped; }
    bool IsComputing() const override { return m_Recalculating; }
    void UpdateColorScale();
    int EditColorScale();
    void RaiseGraphMinimum(double value);
    void RestoreGraphMinimum();

    // ---- Matrix ----
    // The model graph fitted into the first cell; null without one.
    CGraph* PrepareModelGraph();
    DRect GetCellRect() const;
    // What lies under a pixel point: record, sub-plot, axes; sets the view's
    // point readout.
    void SelectGraphAt(CPoint point);
    // False where the document fixes the rows and columns (tables of
    // references, filters or ranges).
    bool UsesFreeLayout();

    // ---- Sheets ----
    int EditXAxisProperties();
    int EditYAxisProperties();
    int EditGraphProperties();
    // 1 after OK. `change`, where given, gets the change's undo step (taken
    // before the sheet) and what is known of it, for the computation the
    // caller runs after OK (RecalculateChange), which drops that step where
    // the change is refused or stopped, as the grid's.
    int EditAnalysisProperties(CChangeStep* change = nullptr);

    // ---- By name, and helpers called by name ----
    CParList& GetParameters() { return m_Params; }
    // 1 done, 0 refused after a message.
    int ModifyParameter(const std::string& name, const std::string& text);
    int SetParameterByName(const std::string& name, const std::string& text);
    int SetGraphParameterByName(const std::string& name, const std::string& text);
    void UpdateTitleTemplate();
    std::string GetTitleText();
    // "name = value" lines (CR LF) of the analysis parameters a slide lists:
    // up to "Block Parameters", without the export and title entries.
    std::string GetSlideParametersText();
    void AdjustRangesToDocument();
    // An "Auto" X range (rate histograms) is the document's whole time, which
    // grows while an online session fetches: it is taken anew before each
    // computation. True when it changed.
    bool FollowAutoXRange();
    // The rule itself, over the parameters `params` of an analysis of
    // `type`: on "Auto", XMin and XMax are the document's start and end.
    static bool TakeAutoXRange(CQelDoc& doc, int type, CParList& params);
    void SetDefaultAxisTitles();
    bool IsOutdatedSpectrumTemplate() const;
    bool IsOutdatedBurstTemplate() const;
    // The graph whose cell holds the point, -1 when none.
    int GetGraphAt(CPoint point, int& index, CRect& rect);

    // ---- Templates ----
    // 1 written, 0 after a reported error; path null keeps m_TemplatePath.
    int SaveTemplate(const char* path, int withDataFile, int withVariableNames);
    void WriteExtraParameters();
    void ReadExtraParameters();
    std::string GetTemplateDataFile();
    void GetTemplateVariableNames(std::vector<std::string>& names) const;

    // ---- Numerical result tables ----
    // Results: header row 0, value rows 1..GetResultRowCount(), columns
    // 1..GetResultColumnCount() (column 0 is the view's own). 1 when the cell
    // exists (its text may be empty); value gets the number shown, 0 for none.
    int GetResultColumnCount() const;
    int GetResultRowCount() const;
    int GetResultCell(int row, int column, std::string& text, double* value = nullptr) const;
    // Summary: column 0 names the rows, columns 1.. are the graphs; header
    // row 1, value rows 2..GetSummaryRowCount() (row 0 is the view's own).
    // 1 when a text was produced (a NaN gives an empty one).
    int GetSummaryColumnCount() const;
    int GetSummaryRowCount() const;
    int GetSummaryCell(int column, int row, std::string& text) const;

    // ---- X range commands (each records a snapshot, then recalculates) ----
    void DecreaseXRange();
    void IncreaseXRange();
    void ShiftXRangeRight();
    void ShiftXRangeLeft();

    // ---- Undo lists ----
    void Undo();
    void Redo();
    bool CanUndo() const { return !m_UndoFiles.empty(); }
    bool CanRedo() const { return !m_RedoFiles.empty(); }
    void DiscardLastUndoSnapshot();
    void DeleteUndoFiles();
    // The undo step of a change about to be computed (the parameters
    // applied, the grid's Apply and F5): its snapshot, which the computation
    // that follows drops again where it is stopped or refused and the page
    // comes back as it was, so a change that changes nothing leaves no step.
    // Where the computation had to let the page go and the snapshot holds
    // it, the page is read back from the snapshot. The length of the undo
    // list with that step at its head; 0 where none was kept.
    size_t SaveChangeSnapshot();
    // The whole page (parameters, results, the view's variables) as one
    // stream in memory, and back: a page replaced by a computation the user
    // stops is put back as it was. Each is false when nothing was done.
    bool StoreState(std::vector<unsigned char>& bytes);
    bool RestoreState(const std::vector<unsigned char>& bytes);
    // The run's private folder for snapshots (ending with a separator) and
    // the run's start tick, which name the snapshot files.
    static void SetSnapshotFolder(const std::string& folder, std::uint32_t startTick);
    static const std::string& GetSnapshotFolder();
    static std::uint32_t GetSnapshotStartTick();
    // Bytes available to the user and total bytes of the folder's volume;
    // false when the system cannot tell.
    static bool QueryFreeSpace(const std::string& folder, std::uint64_t& available, std::uint64_t& total);
    // Tests replace the query.
    std::function<bool(const std::string&, std::uint64_t&, std::uint64_t&)> m_FreeSpaceQuery = &QueryFreeSpace;

    // ---- Fields ----
    int m_ApplyRecalculates = 1;
    double m_SavedGraphMinimum;
    std::string m_ColLabelText;
    std::string m_RowLabelText;
    std::vector<std::uint32_t> m_SelectedVariables;
    int m_SnapshotsEnabled = 0;
    unsigned m_CreationTick = 0;
    int m_SnapshotCounter = 0;
    // Newest first; "" a step whose snapshot there was no room for, "\0" one
    // whose snapshot the disk failed to write.
    std::vector<std::string> m_UndoFiles;
    std::vector<std::string> m_RedoFiles;
    // What each snapshot's page took in memory when it was written, by
    // file: its read back asks for that (the file holds less).
    std::map<std::string, std::uint64_t> m_SnapshotBytes;
    // Said where a snapshot could not be written, and again at the end of
    // the computation that follows it (the computation's own status would
    // cover it).
    std::string m_SnapshotNote;
    std::string m_TemplateDataFile;
    std::string m_TemplatePath;
    int m_ClickedGraph = -1;
    int m_SelSubPlot = -1;
    int m_SelGraph = -1;
    int m_XAxisHit = -1;
    int m_YAxisHit = -1;
    int m_PointInBlock = 0;
    int m_ShowInNewWindow = 0;
    int m_SaveDefaultTemplate = 0;
    CPen m_GridPen{PenStyle::Dot, 1, 0xC0C0C0};
    CPen m_PageBreakPen{PenStyle::Dot, 1, 0xFF0000};
    int m_CurrentPage = 1;
    int m_PageCount = 1;
    int m_ColumnsPerPage = 4;
    int m_RowsPerPage = 4;
    int m_MultiPage = 0;
    CText* m_pColLabel = nullptr; // owned, not a child
    CText* m_pRowLabel = nullptr; // owned, not a child
    std::string m_TitleText;
    CParList m_Results; // owned
    // The parameters and type the results were computed with (owned).
    CParList m_ComputedParams;
    int m_ComputedType = -1;
    bool m_LastCalculationStopped = false;
    IBlockView* m_pView = nullptr; // not owned
    int m_NeedsRecalc = 1;
    bool m_Recalculating = false;
    bool m_PageUnderBox = false;
    bool m_HoldingNotes = false;
    std::vector<std::string> m_HeldNotes;
    // The analysis type as stored (in files and templates; the "Function"
    // choice shows its line, GetAnalysisFunctionChoiceNumber gives it back);
    // compare through Analysis() and Describe().
    int m_Type = 0;
    int m_DrawMode = 0;
    int m_DrawGrid = 1;
    int m_NumColumns = 0;
    double m_WHRatio = 2.0;
    DRect m_CellMargins{0.01, 0.01, 0.01, 0.01};
    int m_MarginUnits = 0;
    CGraph* m_pModelGraph = nullptr; // owned, not a child
    int m_MaxResultRows = 0;
    int m_LayoutMode = 0;
    int m_GraphCount = 4;
    int m_Columns = 2;
    int m_Rows = 3;
    double m_CommonYMin = 0.0;
    double m_CommonYMax = 1.0;
    double m_GlobalZMin;
    double m_GlobalZMax;
    double m_ColorScaleFixedMin = 0.0;
    double m_ColorScaleFixedMax = 100.0;
    int m_ColorScaleMinType = 0;
    int m_ColorScaleMaxType = 0;
    int m_JustRecalculated = 0;
    int m_FirstGraph = 0;
    CParList m_Params; // owned
    CQelDoc* m_pDoc = nullptr; // not owned
    int m_StoredLayout[4] = {0, 0, 0, 0};
    double m_LabelFontSize = 0.0;
    double m_Reserved[3] = {0.0, 0.0, 0.0};
    std::string m_TitleTemplate;
    std::string m_TemplateInfo;

protected:
    int KindCode() const override { return KIND_BLOCK; }

private:
    // Takes the page before a computation and gives it back.
    friend class CPageBefore;
    struct MatrixGeometry;
    struct CommonFit;

    // A new block of the type as a type change builds it, before the edited
    // list is applied.
    static std::unique_ptr<CBlock> MakeFunctionBlock(int type, CQelDoc* doc, IBlockView* view, int useDefAxisLabels);

    void Init(int type);
    CText* FindTextChild(const char* name) const;
    CText* MakeYAxisTitle();
    void DeleteResults();
    // Records: sized to n under the growth rule; size 0 frees them.
    void ResizeGraphRecords(int n);
    CGraphRecord* Record(int graph, int subPlot);
    // Graph results, bin columns excluded.
    int GraphResultCount() const;
    CPar* GraphResult(int i) const;
    // Steps 8 to 10 of a recalculation; withZ also finds the colour range.
    void DeriveFromResults(bool withZ);
    // m_ComputedParams and m_ComputedType: the parameters and type of now.
    void KeepComputedParameters();
    // The page emptied after a stop or refusal with no page to give back
    // (or one that could not be given back).
    void ClearPage(IBlockView* view);
    // Says `text` in the status bar of the block's window.
    void SayStatus(const std::string& text);
    // The newest snapshot of `list`, where it is kept in memory (no disk
    // folder took the snapshots), gives way to the asks of the work that
    // follows as the page before does: its file goes, and its step says
    // that it lacks its page. None where it is on a disk.
    std::unique_ptr<CYieldingRoom> SnapshotGivesWay(std::vector<std::string>& list, int toRedo);
    // Reads a whole block's stream (StoreState); false, the block as the
    // failed read left it, when it is not one.
    bool ReadStateStream(const std::vector<unsigned char>& bytes);
    void BindVariableChoice(CPar* par, const std::string& list, int fallback, const char* message, int quiet,
                            bool keepLine = false);
    void BindVariableChoices(CQelDoc& doc, int quiet, bool keepLine);
    void KeepKnownNames(ParameterName listName, ParameterName typeName, bool intervals, int quiet);
    // A note of the binding: in a box, or held (HoldNotes).
    void SayNote(const char* text);
    void CompleteOldParameterList();
    // Drawing steps.
    CommonFit MeasureCommonPlotRect(const DRect& modelCell);
    // Fonts and axis marks of the model graph and the block scaled by factor.
    void ScaleGraphFonts(double factor);
    bool DrawCells(IDrawingContext& dc, const MatrixGeometry& g, const CommonFit& fit, IBlockView* view);
    std::string MatrixLabel(bool column, int index, IBlockView* view);
    double ColumnLabelBand(double heightLeft, IBlockView* view);
    double RowLabelBand(double widthLeft, IBlockView* view);
    void DrawColumnLabels(IDrawingContext& dc, const MatrixGeometry& g);
    void DrawRowLabels(IDrawingContext& dc, const MatrixGeometry& g);
    void DrawGrid(IDrawingContext& dc, const MatrixGeometry& g);
    int ReportRefusal(const char* format, const std::string& name, const std::string& text);
    int SetColorFromIndex(COLORREF& color, const std::string& name, const std::string& text);

    enum XRangeCommand { kDecrease, kIncrease, kShiftRight, kShiftLeft };
    // `step`: the command's change step (SaveChangeSnapshot).
    bool BeginXRangeCommand(double& tick, size_t& step);
    int Recalculate(CPageBefore& before, const CChangeStep& change);
    void StoreXRange(ParameterName minName, ParameterName maxName, double lo, double hi, double tick);
    void ChangeXRange(int command);
    // Template and snapshot streams. `pageBytes`: what the stream's page
    // takes in memory, where known.
    int ReadStreamSafely(CArchive& ar, std::uint64_t pageBytes = 0);
    void RefreshTextChildren();
    // A file that was not there is made with newFileMode (before the umask).
    int WriteStreamFile(const std::string& path, const char* errorContext, unsigned newFileMode = 0666);
    bool HasRoomForSnapshot(std::uint64_t estimate) const;
    void RestoreSnapshot(std::vector<std::string>& from, int toRedo);
    // Deletes a snapshot file and what was kept of its page.
    void RemoveSnapshotFile(const std::string& name);
    // The whole block read back from a snapshot (the results and
    // everything); false, the block as it was, where it cannot be read.
    bool ReadPageFromSnapshot(const std::string& name);
    // The change's step (SaveChangeSnapshot), where it is still the newest
    // of the undo list (`step` its length then): dropped, with its file;
    // whether it holds its page.
    bool DropChangeStep(size_t step);
    // Whether the analysis's own checks refuse `params` (a Bin it does not
    // take) for `type`, seeing the X range the computation will use; their
    // reason is left in the document's last error.
    bool ChecksRefuse(int type, const CParList& params);
    // Does the list (ApplyParameterList's, its block entries from
    // `blockEntry` on) change the title or a block entry?
    bool ChangesMoreThanParameters(const CParList& list, size_t blockEntry);
    // ApplyParameterList, where `changed` (when given) marks the entries
    // the user changed.
    void ApplyList(CParList& list, const std::vector<bool>* changed);
    bool ChangeStepHoldsPage(size_t step) const;

    std::vector<CGraphRecord> m_GraphRecords;
    int m_GraphRecordGrowth = 0;
    // Set while a copy of a stream is written: the variables read stay.
    bool m_KeepStoredVariables = false;
};
