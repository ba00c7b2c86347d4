#include <cmath>
#include <limits>

#include "graphics/Graph.h"
#include "platform/Helpers.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/block/BlockFixture.h"

TEST_F(BlockTest, OnlyBinColumnsGiveNoGraphsAndTheUnitRange)
{
    UseFakeAnalysis(1);
    s_Fake.binColumns = 2;
    auto block = MakeBlock(1);
    block->m_CommonYMin = -5.0;
    ASSERT_EQ(block->Recalculate(), 1);
    EXPECT_EQ(block->m_FirstGraph, 2);
    EXPECT_EQ(block->m_GraphCount, 0);
    EXPECT_TRUE(block->GetGraphRecords().empty());
    EXPECT_EQ(block->m_CommonYMin, 0.0);
    EXPECT_EQ(block->m_CommonYMax, 1.0);
    EXPECT_EQ(block->m_MaxResultRows, 12);
    EXPECT_EQ(block->m_JustRecalculated, 1);
}

TEST_F(BlockTest, ResultsOfOneVariableShareTheUnionOfTheirRanges)
{
    UseFakeAnalysis(1);
    s_Fake.binColumns = 1;
    s_Fake.graphs = {{m_Neuron1, 0.0, 4.0, 7}, {m_Neuron2, 3.0, 3.0, 9}, {m_Neuron1, -2.0, 1.0, 5}};
    auto block = MakeBlock(1);
    ASSERT_EQ(block->Recalculate(), 1);
    ASSERT_EQ(block->m_GraphCount, 3);
    EXPECT_EQ(block->GetGraphRecords().size(), 3u);
    EXPECT_EQ(block->m_CommonYMin, -2.0);
    EXPECT_EQ(block->m_CommonYMax, 4.0);
    const struct {
        int graph;
        double min, max;
    } expected[] = {{0, -2.0, 4.0}, {1, 3.0, 4.0}, {2, -2.0, 4.0}}; // a single value gets a width of 1
    for (const auto& e : expected) {
        const CPar& result = *block->m_Results[static_cast<size_t>(1 + e.graph)];
        EXPECT_EQ(GetResultNeuronMin(result), e.min) << e.graph;
        EXPECT_EQ(GetResultNeuronMax(result), e.max) << e.graph;
    }
    EXPECT_EQ(block->m_MaxResultRows, 12); // the bin column is the longest
    // The document's variables are not written to.
    EXPECT_EQ(m_Neuron1->m_Low, 0.0);
    EXPECT_EQ(m_Neuron1->m_High, 1.0);
}

TEST_F(BlockTest, RefusedAnalysisLeavesThePageAndShowsItsTextOnce)
{
    UseFakeAnalysis(1);
    FakeGraphs(3);
    auto block = MakeBlock(1);
    ASSERT_EQ(block->Recalculate(), 1);
    const std::vector<CPar*> results = block->m_Results;
    const int graphs = block->m_GraphCount;
    s_Fake.fail = true;
    s_Fake.error = "Invalid Bin";
    EXPECT_EQ(block->Recalculate(), 0);
    EXPECT_EQ(block->m_Results, results);
    EXPECT_EQ(block->m_GraphCount, graphs);
    EXPECT_EQ(block->GetGraphRecords().size(), static_cast<size_t>(graphs));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid Bin"});

    // A failure that reported itself leaves no text behind for the next one.
    m_App.m_Messages.clear();
    s_Fake.error.clear();
    EXPECT_EQ(block->Recalculate(), 0);
    EXPECT_TRUE(Messages().empty());

    // Without a page before, a refused analysis leaves no results.
    auto fresh = MakeBlock(1);
    EXPECT_EQ(fresh->Recalculate(), 0);
    EXPECT_TRUE(fresh->m_Results.empty());
    EXPECT_TRUE(fresh->GetGraphRecords().empty());
    EXPECT_EQ(fresh->m_MaxResultRows, 0);
}

TEST_F(BlockTest, ColorScaleLimitsOfTheMatrixTypes)
{
    UseFakeAnalysis(7);
    FakeGraphs(2);
    auto block = MakeBlock(7);
    block->m_ColorScaleMinType = 1;
    block->m_ColorScaleMaxType = 2;
    block->m_ColorScaleFixedMax = -10.0;
    ASSERT_EQ(block->Recalculate(), 1);
    // The fake results carry no limits: nothing to change.
    for (CPar* result : block->m_Results)
        EXPECT_EQ(FindParameter(result->m_SubValues, ParameterName::FromText("ColorScaleMin")), nullptr);

    const double mins[] = {2.0, 5.0};
    for (size_t i = 0; i < 2; ++i) {
        block->m_Results[i]->m_SubValues.push_back(new CPar("ColorScaleMin", mins[i]));
        block->m_Results[i]->m_SubValues.push_back(new CPar("ColorScaleMax", 9.0));
    }
    block->UpdateColorScale();
    for (CPar* result : block->m_Results) {
        EXPECT_EQ(FindParameter(result->m_SubValues, ParameterName::FromText("ColorScaleMin"))->m_Value, 2.0);
        EXPECT_EQ(FindParameter(result->m_SubValues, ParameterName::FromText("ColorScaleMax"))->m_Value, 3.0);
    }
}

TEST_F(BlockTest, GraphMinimumIsRaisedAndPutBack)
{
    auto block = MakeBlock(0);
    CGraph* graph = block->GetModelGraph();
    graph->m_Line.thickness = 0.25;
    block->RestoreGraphMinimum(); // nothing kept yet
    EXPECT_EQ(graph->m_Line.thickness, 0.25);
    block->RaiseGraphMinimum(0.5);
    EXPECT_EQ(graph->m_Line.thickness, 0.5);
    block->RestoreGraphMinimum();
    EXPECT_EQ(graph->m_Line.thickness, 0.25);
    EXPECT_TRUE(std::isnan(block->m_SavedGraphMinimum));
}

// A message box of the computation runs a modal loop in which the window
// paints: that paint starts no second computation, and a request made there
// waits for the next drawing instead of deleting the results being built.
TEST_F(BlockTest, APaintInsideTheComputationStartsNoSecondOne)
{
    UseFakeAnalysis(1);
    FakeGraphs(3);
    auto block = MakeBlock(1);
    CRecordingDrawingContext dc;
    int paints = 0;
    s_Fake.during = [&] {
        if (paints++ > 0)
            return;
        block->Draw(dc);
        EXPECT_EQ(block->Recalculate(), 0);
    };
    ASSERT_EQ(block->m_NeedsRecalc, 1);
    block->Draw(dc);
    EXPECT_EQ(s_Fake.calls, 1);
    EXPECT_EQ(block->m_GraphCount, 3);
    EXPECT_EQ(block->m_Results.size(), 3u);
    EXPECT_EQ(block->m_NeedsRecalc, 1) << "the request made inside waits";
    s_Fake.during = nullptr;
    block->Draw(dc);
    EXPECT_EQ(s_Fake.calls, 2);
    EXPECT_EQ(block->m_NeedsRecalc, 0);
}

TEST_F(BlockTest, StoppedCalculationLeavesResultsAndParametersAsTheyWere)
{
    UseFakeAnalysis(1);
    FakeGraphs(3);
    auto block = MakeBlock(1);
    ASSERT_EQ(block->Recalculate(), 1);
    const std::vector<CPar*> before = block->m_Results;
    const ParameterName bin = ParameterName::FromText("Bin (sec)");
    const double binBefore = GetParameterDouble(block->m_Params, bin, -1.0);

    // A new bin, and Esc while the analysis computes.
    SetParameterDouble(block->m_Params, bin, binBefore * 2.0);
    FakeGraphs(5);
    s_Fake.during = [this] {
        EXPECT_EQ(m_App.IsCalculating(), 1);
        EXPECT_EQ(m_App.m_CalculationName, "Interspike Interval Histograms");
        EXPECT_GT(m_App.m_WaitCursorDepth, 0);
        m_App.SetCancelFlag(1);
    };
    m_Doc->m_ParametersChanged = 0;
    EXPECT_EQ(block->Recalculate(), 0);
    EXPECT_TRUE(block->LastCalculationStopped());
    EXPECT_EQ(block->m_Results, before);
    EXPECT_EQ(block->m_GraphCount, 3);
    EXPECT_EQ(GetParameterDouble(block->m_Params, bin, -1.0), binBefore);
    EXPECT_EQ(m_Doc->m_ParametersChanged, 1); // the grid reads them again
    EXPECT_EQ(block->m_NeedsRecalc, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(m_App.IsCalculating(), 0);
    EXPECT_EQ(m_App.m_WaitCursorDepth, 0);

    // The next run starts with the flag cleared and computes.
    s_Fake.during = nullptr;
    SetParameterDouble(block->m_Params, bin, binBefore * 2.0);
    ASSERT_EQ(block->Recalculate(), 1);
    EXPECT_EQ(block->m_GraphCount, 5);
}

TEST_F(BlockTest, CalculationStoppedOnlyDuringACalculation)
{
    // A flag left from earlier work stops no loop outside a calculation.
    m_App.SetCancelFlag(1);
    EXPECT_FALSE(CalculationStopped());
    m_App.BeginCalculation("Crosscorrelograms");
    EXPECT_EQ(m_App.GetCancelFlag(), 0); // a calculation starts with it cleared
    EXPECT_FALSE(CalculationStopped());
    m_App.SetCancelFlag(1);
    EXPECT_TRUE(CalculationStopped());
    m_App.EndCalculation(1);
    EXPECT_EQ(m_App.IsCalculating(), 0);
}

namespace {

std::vector<std::vector<double>> FirstColumns(const CBlock& block)
{
    std::vector<std::vector<double>> values;
    for (const CPar* result : block.m_Results)
        values.push_back(result && !result->m_SubValues.empty() ? result->m_SubValues.front()->m_Values
                                                                 : std::vector<double>());
    return values;
}

} // namespace

// A page put aside for another analysis is not copied: its results wait
// aside as they are and come back the same objects, with nothing computed.
TEST_F(BlockTest, APagePutAsideKeepsItsResultsWithoutACopy)
{
    UseFakeAnalysis(1);
    s_Fake.during = [] { ShowNote("Some variables were left out."); };
    for (const int rows : {10, 1000000}) {
        SCOPED_TRACE(rows);
        m_App.m_Messages.clear();
        s_Fake.graphs.assign(2, FakeGraphResult{m_Neuron1, 0.0, 1.0, rows});
        auto block = MakeBlock(1);
        ASSERT_EQ(block->Recalculate(), 1);
        const std::vector<CPar*> results = block->m_Results;
        const std::vector<std::vector<double>> values = FirstColumns(*block);
        const size_t bytes = CBlock::ResultBytes(results);
        EXPECT_EQ(bytes > CBlock::kResultsKeptAside, rows > 10);
        // The count that stops once the answer is known gives the same answer.
        for (const size_t limit : {size_t{0}, bytes - 1, bytes, bytes + 1, CBlock::kResultsKeptAside})
            EXPECT_EQ(CBlock::ResultsLargerThan(results, limit), bytes > limit) << limit;

        CPageBefore aside;
        ASSERT_TRUE(aside.Take(*block, CPageBefore::Road::WholeBlock));
        EXPECT_TRUE(block->m_Results.empty());
        EXPECT_LT(aside.State().size(), size_t(64) << 10) << "the state holds no results";
        EXPECT_EQ(aside.What(), CPageBefore::Held::Page);
        EXPECT_EQ(aside.Results(), results);

        // Another analysis in the block, then the page back.
        block->SetFunction(2, m_Doc.get());
        const int calls = s_Fake.calls;
        ASSERT_EQ(aside.GiveBack(*block), CPageBefore::GivenBack::AsItWas);
        EXPECT_EQ(block->m_Type, 1);
        EXPECT_EQ(FirstColumns(*block), values);
        EXPECT_EQ(block->m_GraphCount, 2);
        EXPECT_EQ(s_Fake.calls, calls);
        EXPECT_EQ(block->m_Results, results);
        // Its note was shown when it was computed, and only then.
        EXPECT_EQ(Messages(), std::vector<std::string>{"Some variables were left out."});
    }
}
