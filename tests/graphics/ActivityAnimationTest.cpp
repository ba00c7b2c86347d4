// The activity animation's series, frames and time texts.
#include "graphics/ActivityAnimation.h"

#include "document/Par.h"
#include "document/QelDoc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a timestamp variable flagged as a neuron. Ticks are raw counts that the document's
// frequency turns into seconds, and x and y lie on a 0 to 100 scale: 50 is the middle of the
// picture, and an x of -1 keeps a neuron out of the animation.
CPar* Neuron(const char* name, double x, double y, std::vector<int32_t> ticks)
{
    auto* p = new CPar(name, PAR_TIMESTAMPS);
    p->m_Name = name;
    p->m_IsNeuron = 1;
    p->m_X = x;
    p->m_Y = y;
    p->m_Timestamps = std::move(ticks);
    return p;
}

class AnimationTest : public ::testing::Test {
protected:
    // At 1000 ticks a second a tick is a millisecond, so a spike at 1500 lies at 1.5 s and the
    // document ends at 100 s.
    void SetUp() override
    {
        m_Doc.m_TimestampFrequency = 1000.0;
        m_Doc.m_EndTick = 100000;
    }
    CQelDoc m_Doc;
};

TEST_F(AnimationTest, CountsSpikesInSlidingWindows)
{
    // Windows of 1 s moved by 1 s hold {0, 500}, {1500} and {2500, 2600}, hence 2, 1, 2. "off"
    // gets no series because of its negative x, while "b" has no spikes but keeps a series of
    // zeros, so the second series is b's.
    m_Doc.m_Neurons = {Neuron("a", 50, 50, {0, 500, 1500, 2500, 2600}), Neuron("off", -1, 50, {0}),
                       Neuron("b", 100, 0, {})};
    AnimationSettings s;
    s.m_Bin = 1.0;
    s.m_Shift = 1.0;
    s.m_NShifts = 3;
    s.m_TimeSmooth = 0;
    const std::vector<NeuronSeries> series = PrepareAnimationSeries(m_Doc, s);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].m_Values, (std::vector<double>{2, 1, 2}));
    EXPECT_EQ(series[1].m_Values, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(series[1].m_X, 100.0);
}

TEST_F(AnimationTest, ReferenceCountsAreAveragedOverItsEvents)
{
    CPar* ev = Neuron("ev", -1, -1, {1000, 2000});
    ev->m_IsNeuron = 0;
    m_Doc.m_Events = {ev};
    // Frame 0 counts 1000 in the 0.1 s after the first event and 2050 after the second: 2 spikes
    // over 2 events is 1.0. Frame 1 has just 1100, so 0.5. A window leaves out its end: with 1100
    // in both frames, frame 0 would be 1.5.
    m_Doc.m_Neurons = {Neuron("a", 10, 10, {1000, 1100, 2050})};
    m_Doc.m_ReferenceVars = {ev};
    AnimationSettings s;
    s.m_Reference = 1;
    s.m_Bin = 0.1;
    s.m_Shift = 0.1;
    s.m_NShifts = 2;
    s.m_TimeSmooth = 0;
    std::vector<NeuronSeries> series = PrepareAnimationSeries(m_Doc, s);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].m_Values, (std::vector<double>{1.0, 0.5}));
    // The single reference variable is chosen with 1. An index past the list gives zero counts but
    // still returns the neuron's series at its full length.
    s.m_Reference = 5; // no such candidate
    series = PrepareAnimationSeries(m_Doc, s);
    EXPECT_EQ(series[0].m_Values, (std::vector<double>{0.0, 0.0}));
}

TEST_F(AnimationTest, ZeroShiftsMeanAHundredFramesAndZeroShiftOneSecond)
{
    m_Doc.m_Neurons = {Neuron("a", 10, 10, {1000, 3000})};
    AnimationSettings s;
    s.m_NShifts = 0;
    s.m_Shift = 0.0;
    s.m_Bin = 1.0;
    s.m_TimeSmooth = 0;
    const std::vector<NeuronSeries> series = PrepareAnimationSeries(m_Doc, s);
    ASSERT_EQ(series[0].m_Values.size(), 100u);
    // With the 1 s shift put in for zero, frame 1 starts at tick 1000 and frame 3 at 3000. Frame 2
    // covers 2000 up to 3000 and stays empty because the spike at 3000 belongs to the next window.
    EXPECT_EQ(series[0].m_Values[1], 1.0);
    EXPECT_EQ(series[0].m_Values[3], 1.0);
    EXPECT_EQ(series[0].m_Values[2], 0.0);
}

TEST(AnimationSeriesTest, TimeSmoothingIsAGaussianOfTheWidth)
{
    std::vector<double> v(21, 0.0);
    v[10] = 1.0;
    TimeSmoothSeries(v, 3.0);
    // The weight at distance d is 2^(-4 d² / width²), which falls to one half at d = width / 2, so
    // the width is the full width at half maximum. Dividing by the peak cancels the kernel's
    // normalization.
    EXPECT_NEAR(v[11] / v[10], std::exp2(-4.0 / 9.0), 1e-12);
    EXPECT_NEAR(v[12] / v[10], std::exp2(-16.0 / 9.0), 1e-12);
    // A constant series must keep its level at the two ends as well, where part of the kernel
    // falls outside the data.
    std::vector<double> flat(5, 2.0);
    TimeSmoothSeries(flat, 0.2);
    for (double x : flat)
        EXPECT_NEAR(x, 2.0, 1e-12);
}

TEST(AnimationSeriesTest, ZRangeStartsAtZeroAndIsNeverEmpty)
{
    // Both outputs start at -1 so that the empty case proves they are written. A maximum of 0 is
    // replaced by 1, which keeps the range from having zero width.
    double lo = -1, hi = -1;
    AnimationZRange({}, lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 1.0);
    std::vector<NeuronSeries> s(2);
    s[0].m_Values = {0, 0};
    s[1].m_Values = {0, 0};
    AnimationZRange(s, lo, hi);
    EXPECT_EQ(hi, 1.0);
    s[1].m_Values = {0, 4.5};
    AnimationZRange(s, lo, hi);
    EXPECT_EQ(hi, 4.5);
}

TEST(AnimationSeriesTest, NeuronsPaintSquaresClippedByTheMatrix)
{
    CSceneMatrix m;
    ASSERT_TRUE(m.Allocate(20, 20));
    std::vector<NeuronSeries> s(1);
    s[0].m_X = 50;
    s[0].m_Y = 50;
    s[0].m_Values = {7.0};
    struct Case {
        int size;
        // Position 50 lands on cell 10 of 20. The square starts at 10 - size / 2 in integer
        // division, so size 4 covers 8 to 11, one cell more on the low side, and size 5 covers 8
        // to 12 evenly.
        int lo, hi;
    } cases[] = {{4, 8, 11}, {5, 8, 12}};
    for (const Case& c : cases) {
        PaintAnimationFrame(s, 0, c.size, -1.0, m);
        for (int i = 0; i <= 20; ++i)
            EXPECT_EQ(m.At(i, 10), i >= c.lo && i <= c.hi ? 7.0 : -1.0) << c.size << " " << i;
    }
    // At x 100 the centre is column 19, so five cells would span 17 to 21 and the last is cut off.
    // At y 0 the rows -2 and -1 are cut and 0 to 2 remain.
    s[0].m_X = 100;
    s[0].m_Y = 0;
    PaintAnimationFrame(s, 0, 5, 0.0, m);
    EXPECT_EQ(m.At(19, 0), 7.0);
    EXPECT_EQ(m.At(20, 2), 7.0); // the border column too
    EXPECT_EQ(m.At(17, 0), 7.0);
    EXPECT_EQ(m.At(16, 0), 0.0);
}

TEST(AnimationSeriesTest, TimeTextsKeepTheirDecimals)
{
    CAnimationTimeText text;
    const char* expected[] = {"0.25 sec", "0.50 sec", "0.75 sec", "1.00 sec"};
    // The formatter carries state from call to call: having shown 0.25, it writes 0.5 and 1 with
    // two decimals too, so the text does not change its form between frames. Reset forgets this,
    // and 12.5 then sets one decimal for the 3.0 after it.
    for (int frame = 1; frame <= 4; ++frame)
        EXPECT_EQ(text.Format(frame * 0.25), expected[frame - 1]);
    text.Reset();
    EXPECT_EQ(text.Format(12.5), "12.5 sec");
    EXPECT_EQ(text.Format(3.0), "3.0 sec");
}

TEST(AnimationSeriesTest, MatrixSidesAreCapped)
{
    int nx = 0, ny = 0;
    AnimationMatrixSize(5000, 30, nx, ny);
    EXPECT_EQ(nx, 2048);
    EXPECT_EQ(ny, 30);
    // One unusable side puts both sides at 20, even though 30 alone would have been accepted.
    AnimationMatrixSize(-1, 30, nx, ny);
    EXPECT_EQ(nx, 20);
    EXPECT_EQ(ny, 20);
}

// The room an animation asks for before it makes anything: its five
// matrices, the work matrix each frame's smoothing takes beside them, the
// renderer's room to draw a frame of the grid (a kilobyte a cell, at most
// 80 MB), and the values of every frame. A grid of 3000 x 3000 (capped at
// 2048) takes over 200 MB in matrices alone.
TEST_F(AnimationTest, TheRoomAskedCountsEveryMatrixAFrameUses)
{
    m_Doc.m_Neurons = {Neuron("a", 50, 50, {10, 20, 30})};
    AnimationSettings s;
    s.m_NShifts = 100;
    s.m_Bin = 1.0;
    s.m_Shift = 1.0;
    const int64_t frames = AnimationFrameCount(s.m_NShifts);
    // Cells are counted with the border, one more than the side in each direction. Side 300 gives
    // 90601 cells, whose kilobyte each exceeds 80 MB and is capped, while side 20 gives 441 cells
    // and stays below the cap.
    const struct {
        int side;
        int64_t cells;
        int64_t drawing;
    } cases[] = {
        {3000, int64_t{2049} * 2049, int64_t{80} << 20},
        {300, int64_t{301} * 301, int64_t{80} << 20},
        {20, int64_t{21} * 21, int64_t{21} * 21 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        int nx = 0, ny = 0;
        AnimationMatrixSize(c.side, c.side, nx, ny);
        EXPECT_EQ(FrameDrawingBytes(nx, ny), c.drawing);
        EXPECT_EQ(ActivityAnimationBytes(m_Doc, s, nx, ny), 6 * c.cells * 8 + c.drawing + frames * 8 * 3);
    }
}

} // namespace

