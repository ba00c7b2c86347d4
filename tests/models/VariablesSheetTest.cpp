/*
 * Drives CVariablesSheet, a grid of file summary, variable table with a filter row and analysis
 * buttons, against a fake application and fake windows. A test adds variables to the document,
 * calls Rebuild so that the document's lists take them in, and only then creates the sheet, which
 * fills its cells from them. From then on document and table can differ until the next refill, and
 * several tests work in just that state. Clicks and edits go in through the sheet's methods; the
 * results are read from its cells, from the document and from what the fakes recorded.
 */
#include "SheetTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "models/sheets/VariablesSheet.h"

namespace {

// The expected colours are written out here, so a changed colour in the sheet fails the tests. A
// kind's colour is shared by its rows in the table and its counter in the file summary.
constexpr COLORREF kNeuron = MakeColor(238, 238, 255);
constexpr COLORREF kEvent = MakeColor(238, 255, 238);
constexpr COLORREF kInterval = MakeColor(204, 255, 204);
constexpr COLORREF kMarker = MakeColor(221, 255, 221);

class VariablesSheetTest : public SheetDocTest {
protected:
    // A neuron with 5 timestamps, an event with 2 and the interval "AllFile".
    void ThreeVariables()
    {
        // Only two variables are added here; the third one displayed is "AllFile". Rebuild has to
        // come after the additions, or the display list would not hold them.
        m_Neuron = AddNeuron("sig001a", 5);
        m_Event = AddEvent("ev1", 2);
        Rebuild();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test body
        // still runs on.
        ASSERT_EQ(m_Doc->m_DisplayVars.size(), 3u);
    }
    void SetUpSheet()
    {
        // Initialize fills the table at once. What a test wants to see there, such as a selected
        // variable or a file comment, must be set in the document before this call, or be followed
        // by a refill.
        m_Sheet = std::make_unique<CVariablesSheet>(m_Doc.get());
        m_Sheet->Initialize();
    }
    SheetCell Cell(int row, int col) const
    {
        SheetCell cell;
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns
        // void. On failure the unfilled cell is returned and the caller's comparison runs on it.
        EXPECT_TRUE(m_Sheet->GetCell(row, col, cell)) << row << "," << col;
        return cell;
    }

    // Both stay null in tests that do not call ThreeVariables.
    CPar* m_Neuron = nullptr;
    CPar* m_Event = nullptr;
    // Members of the derived class are destroyed before those of its base, so the sheet goes
    // before the document whose pointer it was given.
    std::unique_ptr<CVariablesSheet> m_Sheet;
};

TEST_F(VariablesSheetTest, ThreeVariablesFillFortySixRows)
{
    ThreeVariables();
    m_Neuron->m_Selected = 1;
    SetUpSheet();
    EXPECT_EQ(m_Sheet->m_nRows, 46);
    EXPECT_EQ(m_Sheet->m_nCols, 7);
    EXPECT_EQ(m_Sheet->m_nFilterRow, 9);
    // The buttons of types 0 to 24 on rows 2 to 26 (below).
    EXPECT_EQ(m_Sheet->m_nLastAnalysisRow, CVariablesSheet::kFirstAnalysisRow + GetAnalysisButtonCount() - 1);

    struct Row {
        int row;
        const char* header;
        const char* check;
        const char* name;
        const char* count;
        const char* freq;
        COLORREF colour;
    };
    // The recording lasts 10 seconds, so the mean frequencies are 5 / 10 = 0.500, 2 / 10 = 0.200
    // and, for the single interval, 1 / 10 = 0.100. An interval's count is the number of intervals
    // by 2. Row 10 is the first below the filter row 9.
    const Row rows[] = {
        {10, "1", "1", "sig001a", "5", "0.500", kNeuron},
        {11, "2", "0", "ev1", "2", "0.200", kEvent},
        {12, "3", "0", "AllFile", "1x2", "0.100", kInterval},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(m_Sheet->GetRowHeader(r.row), r.header);
        EXPECT_EQ(Cell(r.row, 1).m_Kind, SheetCellKind::CheckBox);
        EXPECT_EQ(Cell(r.row, 1).m_Text, r.check);
        EXPECT_EQ(Cell(r.row, 1).m_Tip, "Click checkbox to select or deselect variable");
        EXPECT_EQ(Cell(r.row, 2).m_Kind, SheetCellKind::Edit);
        EXPECT_EQ(Cell(r.row, 2).m_Text, r.name);
        EXPECT_EQ(Cell(r.row, 2).m_Tip, "Click to edit variable name");
        EXPECT_EQ(Cell(r.row, 3).m_Text, r.count);
        EXPECT_EQ(Cell(r.row, 4).m_Text, r.freq);
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(Cell(r.row, c).m_Background, r.colour) << r.row << "," << c;
    }
    // The rows left over below the last variable must be plain as well as empty: a check box or an
    // edit cell here would offer an action on no variable.
    for (int r = 13; r <= 46; ++r) {
        EXPECT_EQ(m_Sheet->GetRowHeader(r), "");
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(Cell(r, c).m_Text, "");
            EXPECT_EQ(Cell(r, c).m_Kind, SheetCellKind::Static);
            EXPECT_EQ(Cell(r, c).m_Background, kSheetWhite);
        }
    }
}

TEST_F(VariablesSheetTest, FileSummary)
{
    ThreeVariables();
    m_Doc->m_Comment = "rat 12";
    SetUpSheet();
    struct Expect {
        int row, col;
        const char* text;
        COLORREF colour;
    };
    const COLORREF label = kDefaultLabelColor;
    // The only interval counted is "AllFile". The file size stays empty as long as the document
    // has none. Of waves and continuous variables only the labels are compared.
    const Expect cells[] = {
        {1, 1, "File Comment:", MakeColor(238, 238, 255)},
        {2, 1, "Duration:", label},        {2, 2, "0:00:10", label},
        {3, 1, "Frequency(Hz):", label},   {3, 2, "1000", label},
        {4, 1, "Events:", kEvent},         {4, 2, "1", kEvent},
        {5, 1, "Markers:", kMarker},       {5, 2, "0", kMarker},
        {6, 1, "Intervals:", kInterval},   {6, 2, "1", kInterval},
        {2, 3, "File Size(MB):", label},   {2, 4, "", label},
        {3, 3, "Neurons:", kNeuron},       {3, 4, "1", kNeuron},
        {4, 3, "Pop. Vectors:", MakeColor(221, 221, 255)}, {4, 4, "0", MakeColor(221, 221, 255)},
        {5, 3, "Waves:", MakeColor(204, 204, 255)},        {6, 3, "Cont. Vars.:", MakeColor(238, 221, 255)},
        {8, 2, "Variable", label},         {8, 3, "T-stamps/Count", label},  {8, 4, "Mean Freq.", label},
    };
    for (const Expect& e : cells) {
        EXPECT_EQ(Cell(e.row, e.col).m_Text, e.text) << e.row << "," << e.col;
        EXPECT_EQ(Cell(e.row, e.col).m_Background, e.colour) << e.row << "," << e.col;
    }
    EXPECT_EQ(Cell(1, 2).m_Kind, SheetCellKind::Edit);
    EXPECT_EQ(Cell(1, 2).m_Text, "rat 12");
    EXPECT_TRUE(Cell(8, 3).m_Bold);
    EXPECT_EQ(Cell(7, 1).m_Text, "New Variables...");
    EXPECT_EQ(Cell(7, 4).m_Tip, "Click to set positions of neurons");
    EXPECT_EQ(Cell(9, 1).m_Kind, SheetCellKind::Button);
    EXPECT_EQ(Cell(9, 2).m_Text, "*");
    EXPECT_EQ(Cell(9, 3).m_Text, "> 0");
    EXPECT_EQ(Cell(9, 4).m_Text, "> 0.");

    // The document does not tell the sheet about the new size, so the table is filled again before
    // the cell is read.
    m_Doc->m_FileSizeMB = 12.5;
    m_Sheet->FillVariableTable();
    EXPECT_EQ(Cell(2, 4).m_Text, "12.5");
}

TEST_F(VariablesSheetTest, FortyVariablesFillFiftyTwoRows)
{
    // 39 neurons, "sig101" to "sig139", and "AllFile" make 40 variables.
    for (int i = 1; i <= 39; ++i)
        AddNeuron(("sig" + std::to_string(100 + i)).c_str(), 1);
    Rebuild();
    ASSERT_EQ(m_Doc->m_DisplayVars.size(), 40u);
    SetUpSheet();
    // The variables take rows 10 to 49, and three blank rows follow, up to 52. With three
    // variables the sheet has 46 rows, so the row count grows only when the table needs it.
    EXPECT_EQ(m_Sheet->m_nRows, 52);
    EXPECT_EQ(m_Sheet->GetRowHeader(49), "40");
    EXPECT_EQ(Cell(49, 2).m_Text, "AllFile");
    EXPECT_TRUE(m_Sheet->IsVariableRow(49));
    for (int r = 50; r <= 52; ++r) {
        EXPECT_FALSE(m_Sheet->IsVariableRow(r));
        EXPECT_EQ(Cell(r, 2).m_Text, "");
    }
}

TEST_F(VariablesSheetTest, CountTextsAndColoursByKind)
{
    AddNeuron("n", 1);
    // A marker's field must hold one value for each timestamp. This one does not, so the variable
    // is shown like an event, with a bare count and the event colour, while "mk2" below, with
    // three values for three timestamps, shows "3x1" in the marker colour.
    auto* marker = new CPar("mk", 1000.0, 0);
    marker->m_Timestamps = {1, 2};
    auto* field = new CPar("f", 0, 0.0, 1.0, 0);
    field->m_Strings = {"a"}; // one value for two timestamps: not a proper marker
    marker->m_SubValues.push_back(field);
    m_Doc->m_Markers.push_back(marker);
    auto* good = new CPar("mk2", 1000.0, 0);
    good->m_Timestamps = {1, 2, 3};
    auto* goodField = new CPar("f", 0, 0.0, 1.0, 0);
    goodField->m_Strings = {"a", "b", "c"};
    good->m_SubValues.push_back(goodField);
    m_Doc->m_Markers.push_back(good);
    auto* wave = new CPar("wf", PAR_WAVEFORMS);
    wave->m_Timestamps = {1, 2};
    wave->m_PointsPerWave = 32;
    m_Doc->m_Waveforms.push_back(wave);
    auto* pop = new CPar("pv", PAR_POPVECTOR);
    m_Doc->m_PopVectors.push_back(pop);
    auto* cont = new CPar("ad", PAR_CONTINUOUS);
    cont->m_Value = 1000.0;
    cont->m_Y = 1000.0;
    // Two fragments that start at ticks 0 and 500. The ends run through the 300 samples: the first
    // fragment has samples 0 to 99, the second 100 to 299.
    cont->m_Timestamps = {0, 500};
    cont->m_Samples.assign(300, 0);
    cont->m_Ends = {0, 100, 300};
    m_Doc->m_Continuous.push_back(cont);
    Rebuild();
    SetUpSheet();
    // Looks the row up by pointer, so the test does not depend on the order in which the table
    // lists the kinds. The result is -1 for a variable the table does not hold.
    auto rowOf = [&](const CPar* var) {
        for (size_t i = 0; i < m_Sheet->m_Variables.size(); ++i)
            if (m_Sheet->m_Variables[i] == var)
                return m_Sheet->GetVariableRow(static_cast<int>(i));
        return -1;
    };
    EXPECT_EQ(Cell(rowOf(marker), 3).m_Text, "2");
    EXPECT_EQ(Cell(rowOf(marker), 1).m_Background, kEvent);
    EXPECT_EQ(Cell(rowOf(good), 3).m_Text, "3x1");
    EXPECT_EQ(Cell(rowOf(good), 1).m_Background, kMarker);
    EXPECT_EQ(Cell(rowOf(wave), 3).m_Text, "2x32");
    EXPECT_EQ(Cell(rowOf(wave), 2).m_Background, MakeColor(204, 204, 255));
    const int pv = rowOf(pop);
    // The test sets no weights, so the expected number is taken from the variable as it stands
    // after Rebuild.
    EXPECT_EQ(Cell(pv, 3).m_Text, FormatString("%d weights", static_cast<int>(pop->m_Values.size())));
    EXPECT_EQ(Cell(pv, 4).m_Background, kNeuron);
    EXPECT_EQ(Cell(rowOf(cont), 3).m_Text, "2, 300");
    // The frequency counts fragments, not samples: 2 / 10 seconds is 0.200, where 300 samples
    // would give 30.
    EXPECT_EQ(Cell(rowOf(cont), 4).m_Text, "0.200");
}

TEST_F(VariablesSheetTest, NoDurationLeavesTheFrequencyEmpty)
{
    ThreeVariables();
    // With no time between start and end there is nothing to divide by, so the frequency cell
    // stays empty while the count is still shown. The duration reads one second, not zero.
    m_Doc->m_EndTick = m_Doc->m_StartTick;
    SetUpSheet();
    EXPECT_EQ(Cell(10, 4).m_Text, "");
    EXPECT_EQ(Cell(10, 3).m_Text, "5");
    EXPECT_EQ(Cell(2, 2).m_Text, "0:00:01");
    m_Doc->m_EndTick = 10000;
    // A tick frequency of zero is another case than an empty recording: the mean frequency is then
    // shown as zero, not left empty.
    m_Doc->m_TimestampFrequency = 0; // an endless recording
    m_Sheet->FillVariableTable();
    EXPECT_EQ(Cell(10, 4).m_Text, "0.000");
}

// One row per type with a button, in type order: types 0 to 24 on rows 2 to
// 26; the perievent spectrogram has no button and takes no row.
TEST_F(VariablesSheetTest, AnalysisButtonRowIsTypePlusTwo)
{
    ThreeVariables();
    SetUpSheet();
    EXPECT_EQ(Cell(1, 6).m_Text, "Available Analyses:");
    EXPECT_EQ(Cell(2, 6).m_Text, "Rate Histograms...");
    EXPECT_EQ(Cell(2, 7).m_Text, "Timestamps, Contin, PopVectors");
    EXPECT_EQ(Cell(2, 7).m_Align, kAlignLeft);
    EXPECT_EQ(Cell(26, 6).m_Text, "Spectrograms...");
    // Row 13 belongs to type 13 - 2 = 11.
    EXPECT_EQ(Cell(13, 6).m_Tip, "i-th versus i+1-th Interval Plot\nSupports timestamps only.");
    for (int type = 0; type <= 24; ++type)
        EXPECT_EQ(Cell(type + 2, 6).m_Text, GetAnalysisTypeInfo(type)->m_Button.m_Text) << type;
    // The first type, one in between and the last. The recorded calls are cleared before each
    // click, so the comparison also shows that a click starts one analysis and nothing else.
    for (int type : {0, 7, 24}) {
        m_App.m_Calls.clear();
        EXPECT_EQ(m_Sheet->HandleCellClick(type + 2, 6), VarSheetClick::AnalysisStarted);
        EXPECT_EQ(m_App.m_Calls, std::vector<std::string>{"select " + std::to_string(type)});
    }
    // The row below the last button and the heading in row 1 must let the click pass and start
    // nothing.
    m_App.m_Calls.clear();
    EXPECT_EQ(m_Sheet->HandleCellClick(m_Sheet->m_nLastAnalysisRow + 1, 6), VarSheetClick::NotHandled);
    EXPECT_EQ(m_Sheet->HandleCellClick(1, 6), VarSheetClick::NotHandled);
    EXPECT_TRUE(m_App.m_Calls.empty());
}

TEST_F(VariablesSheetTest, MakeVariableButtonsSayNotAvailable)
{
    ThreeVariables();
    SetUpSheet();
    const char* titles[] = {"Operations on Variables", "Create New Interval Variable", "Add Population Vector",
                            "Set Neuron Positions"};
    // Columns 1 to 4 of row 7 match titles 0 to 3. Such a click counts as handled although it only
    // shows a message.
    for (int c = 1; c <= 4; ++c) {
        m_App.m_Messages.clear();
        EXPECT_EQ(m_Sheet->HandleCellClick(7, c), VarSheetClick::Handled);
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text,
                  std::string("The dialog \"") + titles[c - 1] + "\" is not available.");
    }
}

TEST_F(VariablesSheetTest, HintTable)
{
    struct Case {
        int hint;
        bool running;
        VarSheetUpdate action;
    };
    // While an editor script runs, hints 1, 3, 4 and 8 no longer refill the table. Hint 7 refills
    // it in both states, which brings in what was held back. Rewriting checks or names, for hints
    // 0 and 5, goes on during a script.
    const Case cases[] = {
        {0, false, VarSheetUpdate::RewriteChecks}, {1, false, VarSheetUpdate::Refill},
        {2, false, VarSheetUpdate::None},          {3, false, VarSheetUpdate::Refill},
        {4, false, VarSheetUpdate::Refill},        {5, false, VarSheetUpdate::RewriteNames},
        {6, false, VarSheetUpdate::Retitle},       {7, false, VarSheetUpdate::Refill},
        {8, false, VarSheetUpdate::Refill},        {1, true, VarSheetUpdate::None},
        {3, true, VarSheetUpdate::None},           {4, true, VarSheetUpdate::None},
        {8, true, VarSheetUpdate::None},           {7, true, VarSheetUpdate::Refill},
        {0, true, VarSheetUpdate::RewriteChecks},  {5, true, VarSheetUpdate::RewriteNames},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariablesSheetHintAction(c.hint, c.running), c.action) << c.hint << " " << c.running;
}

TEST_F(VariablesSheetTest, HintWhileAnEditorScriptRunsKeepsTheTable)
{
    ThreeVariables();
    SetUpSheet();
    AddNeuron("sig002", 3);
    // The document now lists four variables and the table still three. The hint for the finished
    // script closes that gap, and the new neuron takes row 11, where "ev1" stood.
    Rebuild();
    EXPECT_EQ(m_Sheet->Update(HINT_VARIABLES_ADDED, true), VarSheetUpdate::None);
    EXPECT_EQ(m_Sheet->m_Variables.size(), 3u);
    EXPECT_EQ(m_Sheet->Update(HINT_EDITOR_SCRIPT_DONE, false), VarSheetUpdate::Refill);
    EXPECT_EQ(m_Sheet->m_Variables.size(), 4u);
    EXPECT_EQ(Cell(11, 2).m_Text, "sig002");
}

TEST_F(VariablesSheetTest, StaleRowsAreNeverUsed)
{
    ThreeVariables();
    SetUpSheet();
    // Deleted while an editor script runs: the table is not refilled.
    m_Event->m_Selected = -1;
    m_Doc->DeleteMarkedVariables(nullptr);
    m_Sheet->Update(HINT_VARIABLES_DELETED, true);
    EXPECT_EQ(m_Sheet->GetRowVariable(11), nullptr);
    // Both updates run over the old table and must pass by the row whose variable is gone. An edit
    // in that row is accepted without a rename, and selecting all three rows selects the two
    // variables that are left.
    m_Sheet->Update(HINT_NONE, false);
    m_Sheet->Update(HINT_VARIABLE_RENAMED, false);
    std::string message;
    EXPECT_TRUE(m_Sheet->ValidateCell(11, 2, "x", message));
    m_Sheet->SetRowsSelected({10, 11, 12}, 1);
    EXPECT_EQ(m_Doc->m_SelectedVars.size(), 2u);
}

TEST_F(VariablesSheetTest, FilterSelectsByNameCountAndFrequency)
{
    AddNeuron("sig001a", 5);
    AddNeuron("sig002a", 0);
    AddEvent("ev1", 2);
    Rebuild();
    SetUpSheet();
    auto selected = [&] { return Names(m_Doc->m_SelectedVars); };

    m_Sheet->HandleCellClick(9, 1); // the defaults "*", "> 0", "> 0."
    // "sig002a" has no timestamps and fails "> 0", so its check box in row 11 is off. The interval
    // counts as 1 and passes.
    EXPECT_EQ(selected(), (std::vector<std::string>{"sig001a", "ev1", "AllFile"}));
    EXPECT_EQ(m_Sheet->GetCellText(11, 1), "0");

    struct Case {
        const char* name;
        const char* count;
        const char* freq;
        std::vector<std::string> expected;
    };
    // A variable must pass all three cells. In the first case only "sig002a" has count 0; "*1"
    // leaves out "sig001a" because the pattern has to match to the end of the name. "> 4abc" is
    // read as "> 4", which 5 passes and 2 does not. An empty cell selects nothing.
    const std::vector<Case> cases = {
        {"*", "= 0", ">= 0", {"sig002a"}},
        {"sig*", "> 0", "> 0.", {"sig001a"}},
        {"*1", ">0", ">0", {"ev1"}},
        {"*", "5", "> 0.", {}},            // a bare number selects nothing
        {"*", "> 4abc", "> 0.", {"sig001a"}},
        {"*", "", "> 0.", {}},
        {"", "> 0", "> 0.", {}},
        {"  sig001a", "  > 0", "  > 0.", {"sig001a"}}, // leading blanks are dropped
    };
    // The cells are only texts until the button in column 1 is clicked. Each click replaces the
    // selection of the case before it.
    for (const Case& c : cases) {
        m_Sheet->SetCellText(9, 2, c.name);
        m_Sheet->SetCellText(9, 3, c.count);
        m_Sheet->SetCellText(9, 4, c.freq);
        EXPECT_EQ(m_Sheet->HandleCellClick(9, 1), VarSheetClick::Handled);
        EXPECT_EQ(selected(), c.expected) << c.name << " " << c.count << " " << c.freq;
    }
}

TEST_F(VariablesSheetTest, SelectionGoesToAllViewsWithHintEight)
{
    ThreeVariables();
    SetUpSheet();
    FakeDocView& self = m_Windows.Open(DocViewKind::FileSummary, "data");
    FakeDocView& other = m_Windows.Open(DocViewKind::Timestamps, "other");
    // The sender is left out when the hint goes round, since it made the change itself; the other
    // window gets the hint once.
    m_Sheet->m_pSender = &self;
    m_Sheet->SetCellText(11, 1, "1");
    m_Sheet->ApplySelectionChange(11, 1);
    EXPECT_EQ(m_Event->m_Selected, 1);
    EXPECT_EQ(Names(m_Doc->m_SelectedVars), (std::vector<std::string>{"ev1"}));
    EXPECT_TRUE(self.m_Hints.empty());
    EXPECT_EQ(other.m_Hints, std::vector<int>{HINT_SELECTION_CHANGED});
    EXPECT_TRUE(m_App.HasCall("varselbar"));
}

TEST_F(VariablesSheetTest, ScopeIsAskedOnlyWithAnalysisWindows)
{
    ThreeVariables();
    SetUpSheet();
    FakeDocView& other = m_Windows.Open(DocViewKind::Timestamps, "other");
    std::vector<bool> asked;
    // The callback is asked on both changes; its argument tells whether an analysis window is
    // open. A timestamps window does not count as one, the 1D viewer does. The answer limits only
    // the hints: the document's selection changes even with scope 0.
    m_Sheet->m_SelectionScope = [&](bool analysisViews) {
        asked.push_back(analysisViews);
        return 0; // this view only
    };
    m_Sheet->SetAllSelected(1);
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_TRUE(other.m_Hints.empty()); // scope 0 sends no hint
    EXPECT_EQ(m_Doc->m_SelectedVars.size(), 3u);
    m_Windows.Open(DocViewKind::Viewer1D, "1d");
    m_Sheet->SetAllSelected(0);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m_Doc->m_SelectedVars.empty());
}

TEST_F(VariablesSheetTest, SelectionCommandsOnRows)
{
    ThreeVariables();
    SetUpSheet();
    // Row 9 is the filter and row 30 is blank, so both are passed over without an error. Row 11 is
    // not in the list and keeps its state.
    m_Sheet->SetRowsSelected({9, 10, 12, 30}, 1); // only variable rows count
    EXPECT_EQ(Names(m_Doc->m_SelectedVars), (std::vector<std::string>{"sig001a", "AllFile"}));
    EXPECT_EQ(m_Sheet->GetCellText(10, 1), "1");
    EXPECT_EQ(m_Sheet->GetCellText(11, 1), "0");
    m_Sheet->SetRowsSelected({12}, 0);
    EXPECT_EQ(Names(m_Doc->m_SelectedVars), (std::vector<std::string>{"sig001a"}));
}

TEST_F(VariablesSheetTest, RenameRulesAndEffects)
{
    ThreeVariables();
    SetUpSheet();
    // Three windows to tell the effects apart: a viewer that follows the rename, a graph that
    // shows the neuron and a graph that does not.
    FakeVarListView& viewer = m_Windows.OpenVarList(DocViewKind::Viewer1D, "1d");
    m_Windows.OpenVarList(DocViewKind::Graph, "graph").m_Vars = {m_Neuron};
    FakeVarListView& other = m_Windows.OpenVarList(DocViewKind::Graph, "other graph");
    std::vector<std::string> status;
    m_Sheet->m_ShowStatus = [&](const std::string& text) { status.push_back(text); };
    std::string message;

    struct Case {
        std::string name;
        bool accepted;
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::string(64, 'a'), false,
         "The name '" + std::string(64, 'a')
             + "' is too long.\nVariable names in Velmora cannot be longer than 63 characters."},
        {"", false, "Empty variable names are not allowed in Velmora."},
        {"my var", false,
         "The name 'my var' is invalid.\nVariable names in Velmora can only contain digits, letters and the "
         "undescore character."},
        {"2b", false,
         "The name '2b' is invalid.\nVariable names in Velmora should start with a letter or the underscore "
         "character."},
        {"ev1", false,
         "Please provide a unique variable name.\nA variable with the name 'ev1' already exists in the file"},
    };
    // ValidateCell does the rename itself when it accepts a name, so after each refusal the old
    // name, the unmodified document and the empty window log are checked too.
    for (const Case& c : cases) {
        EXPECT_EQ(m_Sheet->ValidateCell(10, 2, c.name, message), c.accepted) << c.name;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(m_Neuron->m_Name, "sig001a");
    }
    EXPECT_FALSE(m_Doc->IsModified());
    EXPECT_TRUE(m_Windows.m_Log.empty());

    // A variable's own name is no duplicate. "EV1" passes beside "ev1" because names are compared
    // with their letter case.
    EXPECT_TRUE(m_Sheet->ValidateCell(10, 2, "sig001a", message)); // its own name
    EXPECT_TRUE(m_Sheet->ValidateCell(10, 2, "EV1", message));     // another in other letter case
    EXPECT_EQ(m_Neuron->m_Name, "EV1");
    EXPECT_EQ(m_Sheet->GetCellText(10, 2), "EV1");
    EXPECT_TRUE(m_Doc->IsModified());
    // Only the graph window that shows the variable closes, and says so.
    EXPECT_EQ(m_Windows.m_Log, std::vector<std::string>{"close graph"});
    EXPECT_EQ(status, std::vector<std::string>{"Rename closed \"graph\", which showed sig001a (now EV1)."});
    // Both accepted edits, even the one that kept the name, reach the windows that stay open,
    // hence 2.
    EXPECT_EQ(std::count(other.m_Hints.begin(), other.m_Hints.end(), HINT_VARIABLE_RENAMED), 2);
    EXPECT_EQ(viewer.m_Renames, 2);
    // The document's text list holds names with their counts, so a rename must bring it up to date
    // as well.
    EXPECT_NE(m_Doc->m_TimestampVarList.find("EV1 [5]"), std::string::npos);
    EXPECT_TRUE(m_Sheet->ValidateCell(10, 2, std::string(63, 'z'), message));
}

TEST_F(VariablesSheetTest, CommentEdit)
{
    ThreeVariables();
    SetUpSheet();
    std::string message;
    // As with names, accepting the text is what writes it to the document. "sig*" below would be
    // refused as a variable name.
    EXPECT_TRUE(m_Sheet->ValidateCell(1, 2, "new comment", message));
    EXPECT_EQ(m_Doc->m_Comment, "new comment");
    EXPECT_TRUE(m_Doc->IsModified());
    EXPECT_TRUE(m_Sheet->ValidateCell(9, 2, "sig*", message)); // the filter cells take any text
    EXPECT_EQ(m_Sheet->GetCellText(9, 2), "sig*");
}

TEST_F(VariablesSheetTest, DeleteAsksFirst)
{
    ThreeVariables();
    SetUpSheet();
    m_App.m_Answer = kAnswerNo;
    // A refusal must leave the document as it was and return false, the same result as a call that
    // has no variable row.
    EXPECT_FALSE(m_Sheet->DeleteRows({10, 11}));
    EXPECT_EQ(m_Doc->m_DisplayVars.size(), 3u);
    EXPECT_EQ(m_App.m_Questions,
              std::vector<std::string>{"Are you sure you want to delete variables corresponding to selected rows?"});

    m_App.m_Answer = kAnswerYes;
    m_Windows.Open(DocViewKind::Graph, "graph");
    // The answer is yes by now, so it is the row alone that stops the deletion, and no window may
    // close for it.
    EXPECT_FALSE(m_Sheet->DeleteRows({9})); // the filter row is no variable row
    EXPECT_EQ(m_Doc->m_DisplayVars.size(), 3u);
    EXPECT_TRUE(m_Windows.m_Log.empty());

    FakeDocView& self = m_Windows.Open(DocViewKind::FileSummary, "data");
    EXPECT_TRUE(m_Sheet->DeleteRows({11}));
    EXPECT_EQ(Names(m_Doc->m_DisplayVars), (std::vector<std::string>{"sig001a", "AllFile"}));
    EXPECT_EQ(self.m_Hints, std::vector<int>{HINT_VARIABLES_DELETED});
    // The fake window only records the hint, so the test passes it on to the sheet itself. After
    // the refill "AllFile" moves up from row 12 to row 11.
    m_Sheet->Update(HINT_VARIABLES_DELETED, false);
    EXPECT_EQ(m_Sheet->GetCellText(11, 2), "AllFile");
}

} // namespace
