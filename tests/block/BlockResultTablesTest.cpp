/*
 * Checks how a block presents its results as two tables of text cells: the result table, with a
 * column of numbers per result or per vector, and the summary table of named values. The tests
 * build small trees of CPar by hand, place them in a block in place of a computation, and read
 * cells back through GetResultCell and GetSummaryCell. The last test runs a real computation and
 * reads the same table from it. In the result table row 0 is the header and data rows and columns
 * count from 1; in the summary the header is row 1 and column 0 holds the row labels.
 */
#include <cmath>
#include <initializer_list>
#include <limits>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "tests/block/BlockFixture.h"

namespace {

// Makes a leaf holding a column of numbers. The caller gets a raw pointer and has to hang it into
// a tree that ends up in a block, since nothing here deletes it.
CPar* Vector(const char* name, std::initializer_list<double> values)
{
    auto* v = new CPar(name, 0, 0.0, 1.0, 0);
    v->m_Values.assign(values);
    return v;
}

// Makes a node that holds its entries as sub-values and puts no numbers into its own m_Values.
// WithResults relies on the first entry being the column whose length counts.
CPar* List(const char* name, std::initializer_list<CPar*> entries)
{
    auto* list = new CPar(name, PAR_LIST);
    list->m_SubValues.assign(entries);
    return list;
}

// A graph result as the analyses make it: its column, the X range, then the
// named values.
CPar* Result(const char* name, CPar* column, std::initializer_list<CPar*> named = {})
{
    // The order matters: the column is sub-value 0, the X range 1 and 2, so the first named value
    // is always sub-value 3, which is where the summary rows begin.
    CPar* result = List(name, {column, new CPar("XMin", 0.0), new CPar("XMax", 1.0)});
    result->m_SubValues.insert(result->m_SubValues.end(), named.begin(), named.end());
    return result;
}

// What one cell lookup returned, gathered so that a test can compare the return code, the text and
// the number separately.
struct Cell {
    int ok = 0;
    std::string text;
    // Starts at a number that no refused cell may report: a test expecting 0.0 there proves that
    // GetResultCell wrote the value even though it returned 0.
    double value = -1.0;
};

Cell ResultCell(const CBlock& block, int row, int column)
{
    Cell c;
    c.ok = block.GetResultCell(row, column, c.text, &c.value);
    return c;
}

// Takes the column before the row, the reverse of ResultCell, as GetSummaryCell does. The summary
// gives text only, so the value stays at -1.
Cell SummaryCell(const CBlock& block, int column, int row)
{
    Cell c;
    c.ok = block.GetSummaryCell(column, row, c.text);
    return c;
}

// Lets a test state the exact results a block holds, so the expected cells follow from the numbers
// written in the test and not from an analysis.
class ResultTablesTest : public BlockTest {
protected:
    // A block of the type holding the results (owned by it from now on).
    std::unique_ptr<CBlock> WithResults(int type, int binColumns, std::initializer_list<CPar*> results)
    {
        auto block = MakeBlock(type);
        block->m_Results.assign(results);
        // The results before this index are bin columns; the graphs start here. The summary skips
        // the bin columns, and the types with several columns per graph count their groups from
        // here.
        block->m_FirstGraph = binColumns;
        block->m_MaxResultRows = 0;
        // The row count is the length of the longest first sub-value. For a nested result that
        // sub-value is a list without numbers of its own and counts as 0, so such tests set
        // m_MaxResultRows themselves when no bin column supplies the length.
        for (const CPar* r : block->m_Results)
            block->m_MaxResultRows =
                std::max(block->m_MaxResultRows, static_cast<int>(r->m_SubValues.front()->m_Values.size()));
        return block;
    }
};

} // namespace

// With no results even the header cells are refused, although the table still reports six columns
// and one row. The loops reach one step outside that size on each side, so negative indexes are
// covered too.
TEST_F(ResultTablesTest, NoResultsGiveAnEmptyTableOfSixColumns)
{
    auto block = MakeBlock(0);
    EXPECT_EQ(block->GetResultColumnCount(), 6);
    EXPECT_EQ(block->GetResultRowCount(), 1);
    for (int row = -1; row <= 2; ++row)
        for (int column = -1; column <= 7; ++column) {
            Cell c = ResultCell(*block, row, column);
            EXPECT_EQ(c.ok, 0) << row << "," << column;
            EXPECT_EQ(c.text, "");
            EXPECT_EQ(c.value, 0.0);
        }
    EXPECT_EQ(block->GetSummaryColumnCount(), 1);
    EXPECT_EQ(block->GetSummaryRowCount(), 1);
    EXPECT_EQ(SummaryCell(*block, 0, 1).text, "Variable");
    EXPECT_EQ(SummaryCell(*block, 1, 1).ok, 0);
}

// The table is as long as its longest column, here 3 rows. Neuron02a has a single value, so its
// row 2 is refused while the other columns still answer there. Small numbers print with a
// three-digit exponent.
TEST_F(ResultTablesTest, OneColumnPerResultWithFormattedValues)
{
    auto block = WithResults(0, 1,
                             {List("Bin middle", {Vector("Bin middle", {0.5, 1.5, 2.5})}),
                              Result("Neuron01a", Vector("Neuron01a", {0.25, 1e-9, 12.0})),
                              Result("Neuron02a", Vector("Neuron02a", {3.0}))});
    EXPECT_EQ(block->GetResultColumnCount(), 3);
    EXPECT_EQ(block->GetResultRowCount(), 3);
    struct Case {
        int row, column, ok;
        const char* text;
        double value;
    } cases[] = {
        {0, 1, 1, "Bin middle", 0.0}, {0, 2, 1, "Neuron01a", 0.0}, {1, 1, 1, "0.5", 0.5},
        {1, 2, 1, "0.25", 0.25},      {2, 2, 1, "1.0e-009", 1e-9}, {3, 2, 1, "12", 12.0},
        {2, 3, 0, "", 0.0}, // beyond the shorter column
        {1, 0, 0, "", 0.0},           {1, 4, 0, "", 0.0},          {4, 1, 0, "", 0.0},
    };
    for (const Case& c : cases) {
        Cell got = ResultCell(*block, c.row, c.column);
        EXPECT_EQ(got.ok, c.ok) << c.row << "," << c.column;
        EXPECT_EQ(got.text, c.text) << c.row << "," << c.column;
        EXPECT_DOUBLE_EQ(got.value, c.value) << c.row << "," << c.column;
    }
}

// Each graph takes three columns: its own values, "Conf. Low" and "Conf. High". Column 5 is (5 -
// 1) / 3 = graph 1 with remainder 1, so it reads the "Conf. Low" of Neuron02a and row 1 gives 0.3.
// The graph's own column limits the rows of all three: row 3 of column 6 is refused although the
// table has 3 rows.
TEST_F(ResultTablesTest, ShiftPredictorShowsThreeColumnsPerGraph)
{
    auto block = WithResults(4, 0,
                             {Result("Neuron01a", Vector("c", {1.0, 2.0, 3.0}),
                                     {Vector("Conf. Low", {0.1, 0.2}), Vector("Conf. High", {0.9, 0.8, 0.7, 0.6})}),
                              Result("Neuron02a", Vector("c", {4.0, 5.0}), {Vector("Conf. Low", {0.3, 0.4})})});
    ASSERT_EQ(block->GetResultColumnCount(), 2); // one per result while the predictor is off
    SetParameterInt(block->m_Params, ParameterName::FromText("Shift-predictor"), 1);
    EXPECT_EQ(block->GetResultColumnCount(), 6);
    struct Case {
        int row, column, ok;
        const char* text;
    } cases[] = {
        {0, 1, 1, "Neuron01a"}, {0, 2, 1, "Neuron01a\nshiftpred"}, {0, 3, 1, "Neuron01a\nshprconf"},
        {0, 4, 1, "Neuron02a"}, {0, 6, 1, "Neuron02a\nshprconf"},  {2, 1, 1, "2"},
        {2, 2, 1, "0.2"},       {3, 2, 0, ""}, // the named vector is shorter
        {3, 3, 1, "0.7"},       {4, 3, 0, ""}, // beyond the result's own column
        {1, 5, 1, "0.3"},       {1, 6, 1, ""}, // no "Conf. High": an empty cell
        {3, 6, 0, ""},
    };
    for (const Case& c : cases) {
        Cell got = ResultCell(*block, c.row, c.column);
        EXPECT_EQ(got.ok, c.ok) << c.row << "," << c.column;
        EXPECT_EQ(got.text, c.text) << c.row << "," << c.column;
    }
}

// The "CV Graph" parameter decides between two and three columns per graph, after one bin column:
// 1 + 2 * 2 = 5 without it and 1 + 2 * 3 = 7 with it.
TEST_F(ResultTablesTest, RegularityShowsMeanStdevAndCv)
{
    auto block = WithResults(
        19, 1,
        {List("Bin left", {Vector("Bin left", {0.0, 1.0})}),
         Result("Neuron01a", Vector("m", {10.0, 11.0}), {Vector("Stdev ISI", {2.0, 2.5}), Vector("CV", {0.2, 0.25})}),
         Result("Neuron02a", Vector("m", {20.0, 21.0}), {Vector("Stdev ISI", {4.0, 4.5})})});
    SetParameterInt(block->m_Params, ParameterName::FromText("CV Graph"), 0);
    EXPECT_EQ(block->GetResultColumnCount(), 5);
    EXPECT_EQ(ResultCell(*block, 0, 2).text, "Neuron01a\nMean ISI");
    EXPECT_EQ(ResultCell(*block, 0, 3).text, "Neuron01a\nStdev ISI");
    EXPECT_EQ(ResultCell(*block, 0, 4).text, "Neuron02a\nMean ISI");
    EXPECT_EQ(ResultCell(*block, 2, 3).text, "2.5");
    // The same results are read again without computing. Column 4, the mean of Neuron02a until
    // now, becomes the CV of Neuron01a, and the mean of Neuron02a moves to column 5.
    SetParameterInt(block->m_Params, ParameterName::FromText("CV Graph"), 1);
    EXPECT_EQ(block->GetResultColumnCount(), 7);
    EXPECT_EQ(ResultCell(*block, 0, 4).text, "Neuron01a\nCV ISI");
    EXPECT_EQ(ResultCell(*block, 2, 4).text, "0.25");
    EXPECT_EQ(ResultCell(*block, 1, 5).text, "20");
    // Neuron02a has no "CV" vector. Its column still exists, so the cell is answered with empty
    // text instead of being refused.
    Cell noCv = ResultCell(*block, 1, 7);
    EXPECT_EQ(noCv.ok, 1);
    EXPECT_EQ(noCv.text, "");
}

// The first sub-value is a list here, and each vector in it becomes a column with its own header.
// The columns run through the results in order: A1, A2, B1, B2.
TEST_F(ResultTablesTest, MatrixTypesShowEveryVectorOfEveryResult)
{
    for (int type : {7, 13, 17, 20, 21}) {
        auto block = WithResults(type, 0,
                                 {Result("A", List("m", {Vector("A1", {1.0}), Vector("A2", {2.0, 3.0})})),
                                  Result("B", List("m", {Vector("B1", {4.0}), Vector("B2", {5.0})}))});
        // A2 is the longest vector with 2 values. Row 2 is thus inside the table, yet still
        // refused for B2, which has only one.
        block->m_MaxResultRows = 2;
        EXPECT_EQ(block->GetResultColumnCount(), 4) << type;
        EXPECT_EQ(ResultCell(*block, 0, 2).text, "A2") << type;
        EXPECT_EQ(ResultCell(*block, 2, 2).text, "3") << type;
        EXPECT_EQ(ResultCell(*block, 0, 3).text, "B1") << type;
        EXPECT_EQ(ResultCell(*block, 1, 4).text, "5") << type;
        EXPECT_EQ(ResultCell(*block, 2, 4).ok, 0) << type;
    }
}

// One bin column and two graphs of two vectors give 1 + 2 * 2 = 5 columns, so column 4 is the
// first vector of B.
TEST_F(ResultTablesTest, ShiftedTypesShowBinColumnsThenTheVectorsOfEachGraph)
{
    for (int type : {24, 25}) {
        auto block = WithResults(type, 1,
                                 {List("Freq. bin left", {Vector("Freq. bin left", {0.0, 5.0})}),
                                  Result("A", List("m", {Vector("A s1", {1.0}), Vector("A s2", {2.0})})),
                                  Result("B", List("m", {Vector("B s1", {3.0}), Vector("B s2", {4.0})}))});
        EXPECT_EQ(block->GetResultColumnCount(), 5) << type;
        EXPECT_EQ(ResultCell(*block, 0, 1).text, "Freq. bin left") << type;
        EXPECT_EQ(ResultCell(*block, 2, 1).text, "5") << type;
        EXPECT_EQ(ResultCell(*block, 0, 3).text, "A s2") << type;
        EXPECT_EQ(ResultCell(*block, 0, 4).text, "B s1") << type;
        EXPECT_EQ(ResultCell(*block, 1, 5).text, "4") << type;
    }
}

// A sweep over all types for a column count that promises more than the cell lookup answers: each
// column up to the count must have a header and a first row, and the one after it must be refused.
TEST_F(ResultTablesTest, EveryTypeAnswersEveryHeaderAndFirstRow)
{
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        // These types read the vectors inside the first sub-value, the others read its numbers
        // directly, so the column has to be built in the matching shape.
        const bool nested = type == 7 || type == 13 || type == 17 || type == 20 || type == 21 || type == 24 ||
                            type == 25;
        auto column = [nested](const char* name) {
            return nested ? List(name, {Vector("x", {1.0}), Vector("y", {2.0})}) : Vector(name, {1.0});
        };
        auto block = WithResults(type, 0, {Result("A", column("A")), Result("B", column("B"))});
        block->m_MaxResultRows = 1;
        const int columns = block->GetResultColumnCount();
        EXPECT_GE(columns, 2) << type;
        for (int c = 1; c <= columns; ++c) {
            EXPECT_EQ(ResultCell(*block, 0, c).ok, 1) << type << "/" << c;
            EXPECT_FALSE(ResultCell(*block, 0, c).text.empty()) << type << "/" << c;
            EXPECT_EQ(ResultCell(*block, 1, c).ok, 1) << type << "/" << c;
        }
        EXPECT_EQ(ResultCell(*block, 0, columns + 1).ok, 0) << type;
        // One column per result, for type 16 as well: without eigenvalues among the named values
        // it gets no extra columns.
        EXPECT_EQ(block->GetSummaryColumnCount(), 2) << type;
    }
}

// Row r shows sub-value r + 1, so row 2 is "Mean", sub-value 3. The bin column takes no summary
// column, and a line break in a result's name becomes a space in the header.
TEST_F(ResultTablesTest, SummaryRowsStartBehindTheXRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto block = WithResults(0, 1,
                             {List("Bin left", {Vector("Bin left", {0.0})}),
                              Result("Neuron01a\nTrial 1", Vector("c", {1.0}),
                                     {new CPar("Mean", 2.5), new CPar("Label", "fast"), new CPar("Peak", nan),
                                      Vector("Extra", {1.0})}),
                              Result("Neuron02a", Vector("c", {1.0}),
                                     {new CPar("Mean", 0.125), new CPar("Label", "slow")})});
    EXPECT_EQ(block->GetSummaryColumnCount(), 2);
    // The header and one row per named value (sub-values 3 to 6).
    ASSERT_EQ(block->GetSummaryRowCount(), 5);
    // Neuron02a ends after "Label", so its row 4 is refused, whereas the NaN of Neuron01a in that
    // row is answered with empty text.
    struct Case {
        int column, row, ok;
        const char* text;
    } cases[] = {
        {0, 0, 0, ""},         {0, 1, 1, "Variable"}, {0, 2, 1, "Mean"},
        {0, 5, 1, "Extra"},    {0, 6, 0, ""},         {1, 1, 1, "Neuron01a Trial 1"},
        {1, 2, 1, "2.5"},      {1, 3, 1, "fast"},     {1, 4, 1, ""}, // NaN: the cell exists, empty
        {1, 5, 0, ""},                                               // a vector is no summary value
        {2, 1, 1, "Neuron02a"}, {2, 2, 1, "0.125"},   {2, 4, 0, ""},
        {3, 1, 0, ""},
    };
    for (const Case& c : cases) {
        Cell got = SummaryCell(*block, c.column, c.row);
        EXPECT_EQ(got.ok, c.ok) << c.column << "," << c.row;
        EXPECT_EQ(got.text, c.text) << c.column << "," << c.row;
    }
}

// The last three named values become columns of their own behind the two components: 2 + 3 = 5
// columns, and 3 rows for the header and two neurons.
TEST_F(ResultTablesTest, PcaSummaryAddsEigenvalueColumns)
{
    auto component = [](const char* name, double w1, double w2, double eigen, double variance, double cumulative) {
        return Result(name, Vector("result_of_principal_component_analysis", {w1, w2}),
                      {new CPar("Neuron01a", w1), new CPar("Neuron02a", w2), new CPar("Eigenvalue", eigen),
                       new CPar("% Variance", variance), new CPar("Cumul. % Var.", cumulative)});
    };
    auto block = WithResults(16, 0, {component("PC1", 0.8, 0.6, 3.0, 75.0, 75.0),
                                     component("PC2", -0.6, 0.8, 1.0, 25.0, 100.0)});
    EXPECT_EQ(block->GetSummaryColumnCount(), 5);
    ASSERT_EQ(block->GetSummaryRowCount(), 3);
    // In columns 3 to 5 a row stands for a component, not for the neuron labelled in column 0: row
    // 2 holds the eigenvalue 3 of PC1 and row 3 the eigenvalue 1 of PC2.
    struct Case {
        int column, row;
        const char* text;
    } cases[] = {
        {0, 2, "Neuron01a"}, {0, 3, "Neuron02a"},  {1, 2, "0.8"},  {2, 3, "0.8"},
        {3, 1, "Eigenvalue"}, {4, 1, "% Variance"}, {5, 1, "Cumul. % Var."},
        {3, 2, "3"},        {3, 3, "1"},        {4, 3, "25"}, {5, 3, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryCell(*block, c.column, c.row).text, c.text) << c.column << "," << c.row;
    EXPECT_EQ(SummaryCell(*block, 6, 1).ok, 0);
}

// Ties the table to results that Recalculate makes itself. The expectations are read from the
// block's own results, so they hold for whatever number of bins the fixture's data gives.
TEST_F(ResultTablesTest, ComputedRateHistogramsFillTheTable)
{
    auto block = MakeBlock(0);
    ASSERT_EQ(block->Recalculate(), 1);
    const int columns = block->GetResultColumnCount();
    ASSERT_EQ(columns, static_cast<int>(block->m_Results.size()));
    const CPar* last = block->m_Results.back();
    EXPECT_EQ(ResultCell(*block, 0, columns).text, last->m_Name);
    const std::vector<double>& values = last->m_SubValues.front()->m_Values;
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(block->GetResultRowCount(), static_cast<int>(values.size()));
    // Data rows count from 1, so the row equal to the number of values is the last one, and the
    // next must be refused.
    Cell lastRow = ResultCell(*block, static_cast<int>(values.size()), columns);
    EXPECT_EQ(lastRow.ok, 1);
    EXPECT_DOUBLE_EQ(lastRow.value, values.back());
    EXPECT_EQ(ResultCell(*block, static_cast<int>(values.size()) + 1, columns).ok, 0);
}
