// Position samples of the place-cell analysis: pairing of x and y, the data
// selection, cleaning, the sampling step and the refusals.

#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "tests/graphics/GraphDrawFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how x and y samples are turned into paired positions, calling PreparePositionData and its
// helpers without the dispatcher. A test adds variables to the document through Position, appends
// parameters with Set and calls Prepare, which fills ticks, xs, ys and step. The parameter list
// starts empty, so what a test does not set is left to the fallbacks of the code under test. The
// fixture owns the parameters and frees them in its destructor.
class PositionDataTest : public ::testing::Test {
protected:
    ~PositionDataTest() override { DeleteParameters(params); }

    // Samples at the rate from each start tick, 1000 ticks a second.
    CPar* Position(const char* name, double rate, std::vector<int32_t> starts,
                   const std::vector<std::vector<int16_t>>& fragments)
    {
        return dd.Continuous(name, rate, std::move(starts), fragments);
    }
    // Appends without looking for an entry of the same name, so a test that sets a name again has
    // to empty the list first. The type of the argument picks the overload: 1 makes an integer
    // parameter, 0.2 a double.
    void Set(const char* name, int v) { params.push_back(new CPar(name, v)); }
    void Set(const char* name, double v) { params.push_back(new CPar(name, v)); }
    int Prepare()
    {
        // Values that no test expects from a successful call. They show whether the outputs were
        // replaced on success and left alone on failure.
        ticks = {-1};
        xs = {-1.0f};
        ys = {-1.0f};
        step = -7;
        return PreparePositionData(*doc, params, ticks, xs, ys, &step, error);
    }

    DrawDoc dd;
    CQelDoc* doc = &dd.doc;
    ParList params;
    std::vector<int> ticks;
    std::vector<float> xs;
    std::vector<float> ys;
    int step = 0;
    std::string error;
};

TEST_F(PositionDataTest, SameVariablePairsWithItself)
{
    // With no parameters set, both axes fall back to the first variable. At 10 samples a second
    // the samples are 100 ticks apart, counted anew from the start of each fragment: 0, 100, 200,
    // then 1000, 1100.
    Position("pos", 10.0, {0, 1000}, {{1, 2, 3}, {4, 5}});
    ASSERT_EQ(Prepare(), 1);
    EXPECT_EQ(ticks, (std::vector<int>{0, 100, 200, 1000, 1100}));
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ys, xs);
    EXPECT_EQ(step, 100);
}

TEST_F(PositionDataTest, PairsWithinFiveMillisecondsOnly)
{
    // y samples 4 ms late, then one exactly 5 ms late (dropped), then a
    // shorter y variable: the rest pair through the nearest search.
    Position("x", 1.0, {0, 1000, 2000, 3000, 4000}, {{1}, {2}, {3}, {4}, {5}});
    Position("y", 1.0, {4, 1004, 2005, 4001}, {{10}, {20}, {30}, {40}});
    Set("X Position", 0);
    Set("Y Position", 1);
    ASSERT_EQ(Prepare(), 1) << error;
    // x at 3000 finds its closest y samples at 2005 and 4001, 995 and 1001 ticks away, and is
    // dropped. x at 4000 takes 4001, although that is the fourth y sample and not the fifth.
    EXPECT_EQ(ticks, (std::vector<int>{0, 1000, 4000}));
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 5}));
    EXPECT_EQ(ys, (std::vector<float>{10, 20, 40}));
}

TEST_F(PositionDataTest, TwoSamplesSharingOneYSampleFail)
{
    // y at 3 is within 5 ms of both x samples, 3 ticks from 0 and 2 ticks from 1.
    Position("x", 1.0, {0, 1, 2000}, {{1}, {2}, {3}});
    Position("y", 1.0, {3, 3000, 4000}, {{10}, {20}, {30}});
    Set("X Position", 0);
    Set("Y Position", 1);
    EXPECT_EQ(Prepare(), 0);
    EXPECT_EQ(error, "Unable to align X and Y position timestamps");
    // Nothing changed on failure.
    EXPECT_EQ(ticks, std::vector<int>{-1});
    EXPECT_EQ(step, -7);
}

TEST_F(PositionDataTest, Refusals)
{
    struct Case {
        int x;
        int y;
        const char* error;
    };
    Position("a", 10.0, {0}, {{1, 2}});
    Position("b", 20.0, {0}, {{1, 2}});
    Position("empty", 10.0, {0}, {});
    CPar* broken = Position("broken", 10.0, {0, 100}, {{1, 2}, {3}});
    broken->m_Ends = {1, 2, 3}; // the first sample in no fragment
    // The variables are numbered from 0 in the order added, so 4 is the first index past the end.
    // Variables 0 and 1 differ only in their rate, 10 against 20.
    const Case cases[] = {
        {4, 0, "Invalid X position variable."},
        {-1, 0, "Invalid X position variable."},
        {0, 9, "Invalid Y position variable."},
        {0, 1, "Position variables have different sampling rates."},
        {2, 2, "Position variable 'empty' has no data points."},
    };
    for (const Case& c : cases) {
        // Without this the entries of the previous case would stay in the list ahead of the new
        // ones.
        DeleteParameters(params);
        Set("X Position", c.x);
        Set("Y Position", c.y);
        EXPECT_EQ(Prepare(), 0) << c.x << c.y;
        EXPECT_EQ(error, c.error);
    }
    std::vector<int> out;
    // Called directly to show that the output stays empty when the fragments do not cover the
    // samples from the first one on.
    EXPECT_EQ(GetPositionSampleTimes(*doc, broken, out, error), 0);
    EXPECT_EQ(error, "Invalid fragment information in position variable 'broken'");
    EXPECT_TRUE(out.empty());
}

TEST_F(PositionDataTest, SelectionAndFilter)
{
    Position("pos", 10.0, {0}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    dd.Intervals("trials", {150, 700}, {350, 800});
    Set("Select Data", 1);
    Set("Select Data From (sec)", 0.2);
    Set("Select Data To (sec)", 0.7);
    Set("Interval filter", 1);
    ASSERT_EQ(Prepare(), 1);
    // Samples lie at 0, 100, up to 900. The selection keeps 200 to 700 and the intervals 150 to
    // 350 and 700 to 800, so 200, 300 and 700 remain. Both ends count: 700 is the last tick of the
    // selection and the first of the second interval.
    EXPECT_EQ(ticks, (std::vector<int>{200, 300, 700}));
}

TEST_F(PositionDataTest, IgnoreBadDropsPairsNearTheBadValues)
{
    Position("pos", 10.0, {0}, {{5, 0, 7}});
    Set("Fix Positions", 2);
    ASSERT_EQ(Prepare(), 1);
    EXPECT_EQ(xs, (std::vector<float>{5, 7}));
}

TEST_F(PositionDataTest, FourNeighboursReplaceAJump)
{
    Position("pos", 10.0, {0}, {{10, 10, 100, 10, 10, 10}});
    // The jump has two samples of 10 on either side, and the step of 100 comes from the sampling
    // rate.
    Set("Fix Positions", 1);
    ASSERT_EQ(Prepare(), 1);
    EXPECT_EQ(xs, (std::vector<float>{10, 10, 10, 10, 10, 10}));
    // Four samples or fewer, or a step of 0, change nothing.
    std::vector<int> t = {0, 100, 200, 300};
    std::vector<float> x = {1, 1, 50, 1};
    std::vector<float> y = x;
    FixPositions(*doc, 1, 100, 0.0f, 0.0f, 16.0f, t, x, y);
    EXPECT_EQ(x[2], 50.0f);
    // Five samples are enough for a repair, so here it is the step of 0 alone that prevents it.
    t = {0, 100, 200, 300, 400};
    x = {1, 1, 50, 1, 1};
    FixPositions(*doc, 1, 0, 0.0f, 0.0f, 16.0f, t, x, y);
    EXPECT_EQ(x[2], 50.0f);
}

TEST_F(PositionDataTest, Steps)
{
    struct Case {
        double ticksPerSecond;
        double rate;
        std::vector<int32_t> starts;
        size_t samples;
        int step;
    };
    // The second case has gaps of 1000, 2000 and 2000 ticks at 1000 ticks a second. The third has
    // 40 four times and 30 once. The last has 30 and 40 twice each and takes 30.
    const Case cases[] = {
        {40000.0, 30.0, {0}, 5, 1334},                      // several samples a fragment
        {1000.0, 1.0, {0, 1000, 3000, 5000}, 4, 0},         // gaps of a second or more
        {1000.0, 1.0, {0, 40, 80, 110, 150, 190}, 6, 40},   // the most common gap
        {1000.0, 1.0, {0, 30, 70, 100, 140}, 5, 30},        // ties to the smaller
    };
    for (const Case& c : cases) {
        // The variable stays outside the document, so its tick rate and sampling rate are set on
        // it directly.
        CPar var("v", PAR_CONTINUOUS);
        var.m_Value = c.ticksPerSecond;
        var.m_Y = c.rate;
        var.m_Timestamps = c.starts;
        var.m_Samples.assign(c.samples, 0);
        EXPECT_EQ(GetPositionStep(*doc, &var), c.step) << c.ticksPerSecond << " " << c.samples;
    }
}

} // namespace
