// The dispatcher's contract and the graph-matrix counts and labels.
#include <stdexcept>
#include <string>
#include <utility>

#include "analyses/AnalysisCommands.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/Dispatch.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "tests/analyses/AnalysisDocFixture.h"
#include "tests/support/FakeAnalysisView.h"

namespace {

// Any address will do: the dispatcher only records the block.
CBlock* const kBlock = reinterpret_cast<CBlock*>(static_cast<uintptr_t>(0x1000));

// The block the last ComputeOk was handed.
CBlock* g_BlockSeen = nullptr;

// Appends a result per variable and a leading bin column.
int ComputeOk(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    // Kept in a global because a plain function pointer has no fixture to write to; the test
    // compares it with kBlock.
    g_BlockSeen = block;
    results.push_back(new CPar("Bin left", PAR_LIST));
    *firstGraph = 1;
    // Reads the view without a null check, so a test that installs this function must pass a view.
    for (int i = 0; i < view->GetVarCount(); ++i)
        results.push_back(new CPar(view->GetVarAt(i)->m_Name.c_str(), PAR_LIST));
    // Copies a parameter into the document, which shows that the parameters arrived and that a
    // flag set during the computation is still there after the call.
    doc.m_ParametersChanged = GetParameterInt(params, ParameterName::FromText("Change"), 0);
    return 1;
}

// Fails half-way without cleaning up.
int ComputeFailsLate(CQelDoc& doc, ParList&, ParList& results, int* firstGraph, IAnalysisView*, CBlock*)
{
    // Left in the list on purpose: removing it after the failure is the dispatcher's job.
    results.push_back(new CPar("partial", PAR_LIST));
    *firstGraph = 1;
    doc.m_LastError = "No data";
    return 0;
}

int ComputeThrows(CQelDoc&, ParList&, ParList& results, int*, IAnalysisView*, CBlock*)
{
    results.push_back(new CPar("partial", PAR_LIST));
    // The text returns in m_LastError behind the prefix "The analysis stopped: ", and the partial
    // result pushed before it must be gone as well.
    throw std::runtime_error("out of memory");
}

// Claims more leading columns than it made.
int ComputeOvercounts(CQelDoc&, ParList&, ParList& results, int* firstGraph, IAnalysisView*, CBlock*)
{
    // One result against a claim of five leading columns, so the count must come back as 1.
    results.push_back(new CPar("Bin left", PAR_LIST));
    *firstGraph = 5;
    return 1;
}

// Shows its own message and leaves the last error alone.
int ComputeShowsMessage(CQelDoc&, ParList&, ParList&, int*, IAnalysisView*, CBlock*) { return 0; }

// Swaps computations in a table that outlives the test, and puts the earlier ones back when the
// fixture is destroyed. It also owns the parameter and result lists.
class DispatchTest : public AnalysisDocTest {
protected:
    // Order matters when one type was replaced twice: the first record holds the built function
    // and has to be written last, or the test's own function would stay installed for later tests.
    ~DispatchTest() override
    {
        // The built computations go back on their lines, last change first.
        for (auto it = m_Replaced.rbegin(); it != m_Replaced.rend(); ++it)
            SetAnalysisCompute(it->first, it->second);
        DeleteParameters(m_Params);
        DeleteParameters(m_Results);
    }
    void Use(int type, AnalysisCompute compute)
    {
        // SetAnalysisCompute returns the function it replaces, which is stored with its type for
        // the destructor.
        m_Replaced.emplace_back(type, SetAnalysisCompute(type, compute));
    }

    std::unique_ptr<CQelDoc> m_Doc = MakeDoc(1000.0, 10.0);
    ParList m_Params;
    ParList m_Results;
    int m_First = 0;
    std::vector<std::pair<int, AnalysisCompute>> m_Replaced;
};

} // namespace

TEST_F(DispatchTest, TypesOutside0To25AreNotImplemented)
{
    // The first number past the end, one below the start, and one far outside.
    for (int type : {kAnalysisTypeCount, -1, 1000}) {
        // Set to 1 on each pass, so that the 0 expected below proves a reset even for a type that
        // is turned down.
        m_Doc->m_ParametersChanged = 1;
        EXPECT_EQ(CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, kBlock, nullptr), 0);
        EXPECT_EQ(m_Doc->m_LastError, "Function is not implemented yet");
        EXPECT_EQ(m_Doc->m_ParametersChanged, 0);
        EXPECT_TRUE(m_Results.empty());
    }
}

TEST_F(DispatchTest, TypeWithoutComputationSaysSo)
{
    Use(21, nullptr); // as in a build without reverse correlation
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 21, m_Params, m_Results, &m_First, kBlock, nullptr), 0);
    EXPECT_EQ(m_Doc->m_LastError, "The analysis \"Rev. Corr.\" is not available.");
    // Asks for the text directly, so type 25 can keep its computation.
    EXPECT_EQ(AnalysisNotAvailableText(25), "The analysis \"PeriSpectrogram\" is not available.");
}

TEST_F(DispatchTest, ComputationGetsTheViewAndTheBlockAndCountsLeadingColumns)
{
    // The global survives from test to test; clearing it keeps an old block from passing the check
    // below.
    g_BlockSeen = nullptr;
    Use(21, ComputeOk);
    // The view borrows these pointers. They are declared before it and so outlive it.
    std::unique_ptr<CPar> a(new CPar("a", PAR_TIMESTAMPS)), b(new CPar("b", PAR_TIMESTAMPS));
    FakeAnalysisView view({a.get(), b.get()});
    m_Params.push_back(new CPar("Change", 1));
    m_Doc->m_LastError = "older failure";

    EXPECT_EQ(CalculateAnalysis(*m_Doc, 21, m_Params, m_Results, &m_First, kBlock, &view), 1);
    // One bin column plus the two variables. The check is fatal because the next line reads index
    // 1, where "a" follows the bin column.
    ASSERT_EQ(m_Results.size(), 3u);
    EXPECT_EQ(m_Results[1]->m_Name, "a");
    EXPECT_EQ(g_BlockSeen, kBlock);
    EXPECT_EQ(m_First, 1);
    EXPECT_EQ(m_Doc->m_ParametersChanged, 1);
    EXPECT_EQ(m_Doc->m_LastError, "older failure"); // never cleared by the dispatcher
}

TEST_F(DispatchTest, LeadingColumnsNeverExceedTheResults)
{
    Use(17, ComputeOvercounts);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 17, m_Params, m_Results, &m_First, kBlock, nullptr), 1);
    EXPECT_EQ(m_First, 1);
    // The computation writes through its firstGraph pointer without a check, so for a null
    // argument the dispatcher has to supply a variable of its own.
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 17, m_Params, m_Results, nullptr, kBlock, nullptr), 1);
}

TEST_F(DispatchTest, FailuresLeaveNoResults)
{
    // The order of the three failures matters: the "No data" set here is the older text that the
    // second one must leave alone.
    Use(20, ComputeFailsLate);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 20, m_Params, m_Results, &m_First, kBlock, nullptr), 0);
    EXPECT_TRUE(m_Results.empty());
    // The computation had set 1 before it failed, so 0 shows that the count is cleared together
    // with the results.
    EXPECT_EQ(m_First, 0);
    EXPECT_EQ(m_Doc->m_LastError, "No data");

    // A failure that showed its own message keeps the older text.
    Use(19, ComputeShowsMessage);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 19, m_Params, m_Results, &m_First, kBlock, nullptr), 0);
    EXPECT_EQ(m_Doc->m_LastError, "No data");

    Use(18, ComputeThrows);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 18, m_Params, m_Results, &m_First, kBlock, nullptr), 0);
    EXPECT_TRUE(m_Results.empty());
    EXPECT_EQ(m_Doc->m_LastError, "The analysis stopped: out of memory");
}

TEST_F(DispatchTest, SelectAnalysisCommands)
{
    EXPECT_EQ(OnSelectAnalysisCommand(m_Doc.get(), 32898), 1);
    EXPECT_EQ(OnSelectAnalysisCommand(m_Doc.get(), 32983), 1);
    EXPECT_EQ(OnSelectAnalysisCommand(m_Doc.get(), 12345), 0);
    EXPECT_EQ(OnSelectAnalysisCommand(nullptr, 32845), 0); // no document to analyse
    // Two entries for four calls: the unknown command and the call without a document must not
    // reach the application.
    EXPECT_EQ(m_App.m_Calls, (std::vector<std::string>{"select 16", "select 24"}));

    EXPECT_EQ(IsAnalysisCommandEnabled(*m_Doc, 32845), 1);
    EXPECT_EQ(IsAnalysisCommandEnabled(*m_Doc, 32924), 0); // no continuous variable
    // The same command turns from disabled to enabled once the document holds a continuous
    // variable, with nothing else changed.
    m_Doc->m_Continuous.push_back(new CPar("AD01", PAR_CONTINUOUS));
    EXPECT_EQ(IsAnalysisCommandEnabled(*m_Doc, 32924), 1);
}

namespace {

// Checks how many columns and rows of graphs a type gets and how they are labelled. Counts come
// from the variables in the view or from table parameters, which the tests build by hand.
class GraphMatrixTest : public AnalysisDocTest {
protected:
    GraphMatrixTest()
    {
        for (const char* name : {"n1", "n2", "n3"})
            m_Vars.emplace_back(new CPar(name, PAR_TIMESTAMPS));
    }
    ~GraphMatrixTest() override { DeleteParameters(m_Params); }

    // A table parameter with one item per text.
    void Table(const char* name, std::initializer_list<const char*> texts)
    {
        CPar* list = new CPar(name, PAR_LIST);
        for (const char* text : texts)
            list->m_SubValues.push_back(new CPar("item", text));
        m_Params.push_back(list);
    }
    // Takes the first n of the fixture's three variables, so n must not exceed 3. The view holds
    // plain pointers that the fixture keeps alive.
    FakeAnalysisView View(int n)
    {
        FakeAnalysisView view;
        for (int i = 0; i < n; ++i)
            view.m_Vars.push_back(m_Vars[i].get());
        return view;
    }
    std::string ColumnLabel(int type, int index, FakeAnalysisView& view)
    {
        // Starts with a text no test expects, so an empty result proves that the function wrote to
        // the label.
        std::string label = "unset";
        EXPECT_EQ(GetMatrixColumnLabel(*m_Doc, type, m_Params, index, label, &view), 1);
        return label;
    }
    std::string RowLabel(int type, int index, FakeAnalysisView& view)
    {
        std::string label;
        return GetMatrixRowLabel(*m_Doc, type, m_Params, index, label, &view) ? label : "<none>";
    }

    std::unique_ptr<CQelDoc> m_Doc = MakeDoc(1000.0, 10.0);
    std::vector<std::unique_ptr<CPar>> m_Vars;
    ParList m_Params;
};

} // namespace

TEST_F(GraphMatrixTest, OneVariableWithReferenceColumnsAndFilterRows)
{
    // The value is a zero-based line: 2 spreads the references over columns, while 1 in the filter
    // type spreads the filters over rows, giving 4 columns by 2 rows.
    m_Params.push_back(new CPar("Ref. type", 2, "Fixed\nTable (row)\nTable (col)"));
    m_Params.push_back(new CPar("Int. filter type", 1, "Fixed\nTable (row)\nTable (col)"));
    Table("Reference", {"Ev1", "Ev2", "Ev3", "Ev4"});
    Table("Interval filter", {"Trials", "Rest"});
    FakeAnalysisView view = View(1);
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 3, m_Params, &view), 4);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 3, m_Params, &view), 2);
    EXPECT_EQ(ColumnLabel(3, 2, view), "Ev3");
    EXPECT_EQ(RowLabel(3, 1, view), "Rest");
    EXPECT_EQ(RowLabel(3, 2, view), "<none>"); // outside the table
    EXPECT_EQ(ColumnLabel(3, 7, view), "");    // outside both lists

    // Swapped: references down, filters across.
    SetParameterInt(m_Params, ParameterName::FromText("Ref. type"), 1);
    SetParameterInt(m_Params, ParameterName::FromText("Int. filter type"), 2);
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 22, m_Params, &view), 2);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 22, m_Params, &view), 4);
    EXPECT_EQ(ColumnLabel(22, 0, view), "Trials");
    EXPECT_EQ(RowLabel(22, 0, view), "Ev1");

    // Crosscorrelograms spread nothing for one variable; "Fixed" filters neither.
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 4, m_Params, &view), 1);
    // Ref. type is still 1 here, yet with a fixed filter and a single variable type 3 is expected
    // to shrink to one graph.
    SetParameterInt(m_Params, ParameterName::FromText("Int. filter type"), 0);
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 3, m_Params, &view), 1);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 3, m_Params, &view), 1);
    EXPECT_EQ(ColumnLabel(3, 0, view), "n1");
    EXPECT_EQ(RowLabel(3, 0, view), "<none>");
}

TEST_F(GraphMatrixTest, SeveralVariables)
{
    m_Params.push_back(new CPar("Ref. type", 1, "Fixed\nTable (row)\nTable (col)"));
    m_Params.push_back(new CPar("Int. filter type", 0, "Fixed\nTable (row)\nTable (col)"));
    // Two references, three variables and four filters: the differing sizes make each count show
    // which list it came from.
    Table("Reference", {"Ev1", "Ev2"});
    Table("Interval filter", {"Trials", "Rest", "Sleep", "Run"});
    FakeAnalysisView view = View(3);

    // The last two fields are the labels at index 1. For type 4 with ref 1, two references go down
    // and three variables across, so the second column is n2 and the second row Ev2.
    const struct {
        int type, ref, filter, columns, rows;
        const char* column1;
        const char* row1;
    } cases[] = {
        {4, 1, 0, 3, 2, "n2", "Ev2"},       // references down, variables across
        {3, 2, 0, 2, 3, "Ev2", "n2"},       // references across, variables down
        {6, 0, 1, 3, 4, "n2", "Rest"},      // filters down
        {22, 0, 2, 4, 3, "Rest", "n2"},     // filters across
        {3, 0, 0, 1, 3, "n2", "<none>"},    // plain rows of variables
        {1, 1, 1, 1, 3, "n2", "<none>"},    // a type without tables
        {3, 2, 1, 2, 3, "Ev2", "n2"},       // references win over filters
    };
    for (const auto& c : cases) {
        // The two parameters are changed in place, and both are set in each pass, so no row
        // depends on the one before it.
        SetParameterInt(m_Params, ParameterName::FromText("Ref. type"), c.ref);
        SetParameterInt(m_Params, ParameterName::FromText("Int. filter type"), c.filter);
        SCOPED_TRACE("type " + std::to_string(c.type) + " ref " + std::to_string(c.ref) + " filter " +
                     std::to_string(c.filter));
        EXPECT_EQ(GetMatrixColumnCount(*m_Doc, c.type, m_Params, &view), c.columns);
        EXPECT_EQ(GetMatrixRowCount(*m_Doc, c.type, m_Params, &view), c.rows);
        EXPECT_EQ(ColumnLabel(c.type, 1, view), c.column1);
        EXPECT_EQ(RowLabel(c.type, 1, view), c.row1);
    }
}

TEST_F(GraphMatrixTest, RateHistogramRangesAndMissingTables)
{
    FakeAnalysisView two = View(2);
    // Value 2 is the Table(row) line: the three ranges become rows and the two variables move to
    // the columns.
    m_Params.push_back(new CPar("XMin/XMax type", 2, "Auto\nUser Defined\nTable(row)"));
    Table("XMin (sec)", {"0-10", "10-20", "20-30"});
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 0, m_Params, &two), 2);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 0, m_Params, &two), 3);
    EXPECT_EQ(RowLabel(0, 2, two), "20-30");
    EXPECT_EQ(ColumnLabel(0, 1, two), "n2");

    // Without the parameter ("XMin/XMax type" defaults to 1) the rate histogram is one column.
    DeleteParameters(m_Params);
    // The variables go back to the rows, one below the other. DeleteParameters has to leave an
    // empty, usable list, as m_Params is read here and filled again below.
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 0, m_Params, &two), 1);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 0, m_Params, &two), 2);

    // A table type whose list is absent counts 0 and labels with the variables.
    m_Params.push_back(new CPar("Ref. type", 2, "Fixed\nTable (row)\nTable (col)"));
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 3, m_Params, &two), 0);
    EXPECT_EQ(ColumnLabel(3, 1, two), "n2");

    FakeAnalysisView none;
    // The same parameters gave 0 columns for two variables; with an empty view the table is not
    // consulted and one column remains.
    EXPECT_EQ(GetMatrixColumnCount(*m_Doc, 3, m_Params, &none), 1);
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 3, m_Params, &none), 0);
    // A null view counts like an empty one.
    EXPECT_EQ(GetMatrixRowCount(*m_Doc, 3, m_Params, nullptr), 0);
}
