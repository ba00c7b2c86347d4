/*
 * Exercises the helpers that turn the set "Add to Results" flags into columns of bin positions.
 * Each helper reads the flags from the parameter list, appends one list per set flag to the
 * results, adds the number of columns to the caller's running index and returns that number. The
 * second case runs the same code under a calculation, first running on and then cancelled. Both
 * lists hold raw pointers, so a test ends by deleting them.
 */
#include "analyses/BinColumns.h"

#include <gtest/gtest.h>

#include <vector>

#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "tests/support/FakeAppServices.h"

TEST(BinColumns, OneColumnPerSetFlagInOrder)
{
    ParList params{new CPar(ParamName::kAddToResults, short(0), "Bin left"),
                   new CPar(ParamName::kAddToResults, short(1), "Bin middle"),
                   new CPar(ParamName::kAddToResults, short(1), "Bin right")};
    ParList results;
    int first = 0;
    EXPECT_EQ(AddBinColumns(params, results, &first, -0.2, 0.1, 4), 2);
    EXPECT_EQ(first, 2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]->m_Name, "Bin middle");
    EXPECT_EQ(results[0]->m_Type, PAR_LIST);
    ASSERT_EQ(results[0]->m_SubValues.size(), 1u);
    const CPar* middle = results[0]->m_SubValues[0];
    EXPECT_EQ(middle->m_Name, "Bin middle");
    EXPECT_EQ(middle->m_Type, PAR_VECTOR);
    EXPECT_DOUBLE_EQ(middle->m_X, -0.2);
    EXPECT_DOUBLE_EQ(middle->m_Y, 0.1);
    ASSERT_EQ(middle->m_Values.size(), 4u);
    // With a start of -0.2 and a bin of 0.1 the middles are -0.2 + (i + 0.5) * 0.1, so bin 3 gives
    // 0.15 and its right edge 0.2.
    EXPECT_NEAR(middle->m_Values[0], -0.15, 1e-12);
    EXPECT_NEAR(middle->m_Values[3], 0.15, 1e-12);
    EXPECT_NEAR(results[1]->m_SubValues[0]->m_Values[3], 0.2, 1e-12);

    // The frequency flags are other entries: none is set here.
    EXPECT_EQ(AddFrequencyBinColumns(params, results, &first, 0.0, 1.0, 4), 0);
    params.push_back(new CPar(ParamName::kAddToResults, short(1), "Freq. bin left"));
    EXPECT_EQ(AddFrequencyBinColumns(params, results, &first, 2.5, 0.5, 3), 1);
    // The index goes on from 2, so calls for both kinds of column can share it.
    EXPECT_EQ(first, 3);
    const CPar* freq = results.back()->m_SubValues[0];
    EXPECT_EQ(results.back()->m_Name, "Frequency bin left");
    EXPECT_DOUBLE_EQ(freq->m_X, 0.0);
    EXPECT_EQ(freq->m_Values, (std::vector<double>{2.5, 3.0, 3.5}));

    DeleteParameters(results);
    DeleteParameters(params);
}

// Columns of a stopped calculation: each column is whole or not there, and
// none is begun after the stop.
TEST(BinColumns, AStoppedCalculationKeepsOnlyWholeColumns)
{
    FakeAppServices app;
    ParList params{new CPar(ParamName::kAddToResults, short(1), "Bin left"),
                   new CPar(ParamName::kAddToResults, short(1), "Bin middle"),
                   new CPar(ParamName::kAddToResults, short(1), "Bin right")};
    ParList results;
    int first = 0;
    app.BeginCalculation("Columns");
    EXPECT_EQ(AddBinColumns(params, results, &first, 0.0, 0.5, 1 << 20), 3);
    EXPECT_EQ(first, 3);
    for (const CPar* column : results)
        EXPECT_EQ(column->m_SubValues[0]->m_Values.size(), size_t{1} << 20);
    DeleteParameters(results);
    // The index is set back by hand because it belongs to the caller; deleting the results does
    // not touch it.
    first = 0;
    app.SetCancelFlag(1);
    EXPECT_EQ(AddBinColumns(params, results, &first, 0.0, 0.5, 1 << 20), 0);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(results.empty());
    app.EndCalculation(1);
    DeleteParameters(params);
}
