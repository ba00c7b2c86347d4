// Bins that are no whole number of ticks (1.5 ms at 1 kHz, 0.1 ms at 25 kHz)
// are binned in seconds. A tick exactly on a bin edge belongs to the bin that
// begins there, and a window a whole number of such bins long has exactly
// that many, whatever rounding the quotients in seconds bring. The expected
// counts here are taken in integers: a bin of p/q ticks holds the offsets d
// with d * q / p equal to its index.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analyses/HistogramHelpers.h"
#include "analyses/SpectralSteps.h"
#include "analyses/Spectrogram.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

struct TickBin {
    int64_t p; // a bin is p / q ticks
    int64_t q;
    int64_t Of(int64_t d) const { return d * q / p; }
};

std::vector<int32_t> EveryTick(int32_t first, int32_t last)
{
    std::vector<int32_t> t;
    for (int32_t k = first; k <= last; ++k)
        t.push_back(k);
    return t;
}

// Counts of the neighbours m of each event r with r + lo <= m < r + lo + span,
// in bins from r + lo; ownTrain leaves out the event itself.
std::vector<double> LagCounts(const std::vector<int32_t>& events, const std::vector<int32_t>& neighbours, int64_t lo,
                              int64_t span, size_t bins, TickBin bin, bool ownTrain)
{
    std::vector<double> counts(bins, 0.0);
    for (size_t i = 0; i < events.size(); ++i)
        for (size_t j = 0; j < neighbours.size(); ++j) {
            if (ownTrain && i == j)
                continue;
            const int64_t d = static_cast<int64_t>(neighbours[j]) - events[i] - lo;
            if (d >= 0 && d < span)
                counts[static_cast<size_t>(bin.Of(d))] += 1.0;
        }
    return counts;
}

class EdgeTickBinsTest : public PerieventTest {};

// The windows of the perievent histograms and crosscorrelograms: bin count,
// bins before the reference, and every lag counted in its own bin.
TEST_F(EdgeTickBinsTest, LagWindowsOfPerieventAndCrosscorrelograms)
{
    struct Case {
        const char* what;
        double frequency;
        double xmin, xmax, bin;
        TickBin tickBin;
        int64_t loT;
        size_t bins;
        double before;
    } cases[] = {
        {"1.5 ms at 1 kHz", 1000.0, -0.09, 0.09, 0.0015, {3, 2}, -90, 120, 60.0},
        {"0.1 ms at 25 kHz", 25000.0, -0.09, 0.09, 0.0001, {5, 2}, -2250, 1800, 900.0},
        {"28 bins of 2.5 ms", 1000.0, -0.035, 0.035, 0.0025, {5, 2}, -35, 28, 14.0},
        {"58 bins before the reference", 1000.0, -0.145, 0.05, 0.0025, {5, 2}, -145, 78, 58.0},
    };
    for (const Case& c : cases) {
        for (int type : {3, 4}) {
            SCOPED_TRACE(testing::Message() << c.what << ", type " << type);
            m_Doc = MakeDoc(c.frequency, 20.0);
            const int32_t second = static_cast<int32_t>(c.frequency);
            const std::vector<int32_t> refs = {second, 2 * second, 3 * second};
            const std::vector<int32_t> train = EveryTick(second / 2, 4 * second);
            DocEvent("Ref", refs);
            CPar* neuron = DocNeuron("Train", train);
            m_Doc->m_DefaultReferenceIndex = 0;
            ResetParams();
            Window(c.xmin, c.xmax, c.bin);
            Choice("Reference", 0);
            View({neuron});
            ASSERT_EQ(Run(type), 1) << m_Doc->m_LastError;
            ASSERT_EQ(m_Results.size(), 1u);
            const CPar* g = m_Results[0];
            const int64_t span = (static_cast<int64_t>(c.bins) * c.tickBin.p + c.tickBin.q - 1) / c.tickBin.q;
            EXPECT_EQ(Column(g), LagCounts(refs, train, c.loT, span, c.bins, c.tickBin, false));
            EXPECT_EQ(Scalar(g, "Bins Before Ref."), c.before);
            if (type == 4) {
                EXPECT_EQ(Scalar(g, "ZeroBin"), c.before + 1.0);
            }
        }
    }
}

// A train against itself with its own counts kept: they lie at lag 0, in the
// bin [0, 1.5) ms, the seventh.
TEST_F(EdgeTickBinsTest, OwnCountsOfACrosscorrelogramLieInTheBinOfLagZero)
{
    CPar* n0 = DocNeuron("N0", {1000, 2000, 3000});
    m_Doc->m_DefaultReferenceIndex = 0;
    Window(-0.009, 0.009, 0.0015);
    Choice("Reference", 0);
    Flag("No selfcount", 0);
    View({n0});
    ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
    const CPar* g = m_Results[0];
    std::vector<double> expected(12, 0.0);
    expected[6] = 3.0;
    EXPECT_EQ(Column(g), expected);
    EXPECT_EQ(Scalar(g, "ZeroBin"), 7.0);
    EXPECT_EQ(Scalar(g, "Bins Before Ref."), 6.0);
}

// The PST predictor puts lag 0 where the histogram has it: a spike at the
// start of each trial in both trains correlates at bin 6 of 1.5 ms bins from
// -9 ms.
TEST_F(EdgeTickBinsTest, PstPredictorPeaksInTheBinOfLagZero)
{
    DocEvent("Ref", {1000, 2000, 3000, 4000});
    CPar* var = DocNeuron("Var", {1000, 2000, 3000, 4000});
    m_Doc->m_DefaultReferenceIndex = 0;
    Window(-0.009, 0.009, 0.0015);
    Choice("Reference", 0);
    Choice("Interval filter", DocFilter("Trials", {1000, 2000, 3000, 4000}, {1500, 2500, 3500, 4500}));
    Choice("Shift-predictor", 2);
    Flag("Subtract predictor", 0);
    View({var});
    ASSERT_EQ(Run(4), 1) << m_Doc->m_LastError;
    const CPar* low = Entry(m_Results[0], "Conf. Low");
    ASSERT_NE(low, nullptr);
    // Both trial histograms hold 4 in their first bin: 4 x 4 over 4 trials.
    std::vector<double> expected(12, 0.0);
    expected[6] = 4.0;
    EXPECT_EQ(low->m_Values, expected);
}

TEST_F(EdgeTickBinsTest, RateHistogramOfASpikeOnEveryTick)
{
    Window(0.0, 0.18, 0.0015);
    View({DocNeuron("Every", EveryTick(0, 400))});
    ASSERT_EQ(Run(0), 1) << m_Doc->m_LastError;
    std::vector<double> expected(120);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = i % 2 == 0 ? 2.0 : 1.0;
    EXPECT_EQ(Column(m_Results[0]), expected);
}

TEST_F(EdgeTickBinsTest, IntervalAndAutocorrelogramBins)
{
    // Intervals of 1 to 89 ticks, each once.
    std::vector<int32_t> train = {100};
    for (int32_t d = 1; d < 90; ++d)
        train.push_back(train.back() + d);
    const TickBin bin{3, 2};
    {
        SCOPED_TRACE("interval histogram");
        Number("Min interval (sec)", 0.0);
        Number("Max interval (sec)", 0.09);
        Number("Bin (sec)", 0.0015);
        View({DocNeuron("Intervals", train)});
        ASSERT_EQ(Run(1), 1) << m_Doc->m_LastError;
        std::vector<double> expected(60, 0.0);
        for (int64_t d = 1; d < 90; ++d)
            expected[static_cast<size_t>(bin.Of(d))] += 1.0;
        EXPECT_EQ(Column(m_Results[0]), expected);
    }
    {
        SCOPED_TRACE("autocorrelogram");
        ResetParams();
        Window(-0.09, 0.09, 0.0015);
        const std::vector<int32_t> every = EveryTick(1000, 1400);
        View({DocNeuron("Every", every)});
        ASSERT_EQ(Run(2), 1) << m_Doc->m_LastError;
        EXPECT_EQ(Column(m_Results[0]), LagCounts(every, every, -90, 180, 120, bin, true));
    }
}

// The helpers of the spectra and spectrograms and of the histogram
// statistics bin a train the same way.
TEST_F(EdgeTickBinsTest, TrainSeriesOfTheSpectraAndSpectrograms)
{
    const std::vector<int32_t> every = EveryTick(0, 999);
    // 60 bins of 1.5 ticks from tick 200: two ticks and one by turns.
    std::vector<double> expected(60);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = i % 2 == 0 ? 2.0 : 1.0;

    SpectralSettings s;
    s.m_H = 60;
    s.m_S = 0.0015;
    s.m_L = 2;
    s.m_Fractional = true;
    s.m_T = 90;
    SegmentBinner binner(every.data(), static_cast<int>(every.size()), s, 1000.0);
    std::vector<float> y(61, 0.0f);
    binner.Fill(200, y.data());
    EXPECT_EQ(std::vector<double>(y.begin() + 1, y.end()), expected) << "power spectra";

    CPar* train = DocNeuron("Every", every);
    CSpectrogram spectrogram(m_Doc.get());
    std::vector<double> series(60, 0.0);
    spectrogram.BinTimestamps(train, 200, 0.0015, 60, series.data());
    EXPECT_EQ(series, expected) << "spectrogram";

    std::vector<float> bins(61, 0.0f);
    std::vector<int> marks(every.size(), 1);
    BinMarkedTimestampsSec(bins.data(), train, 200, 290, 0.0015, 60, marks, nullptr);
    EXPECT_EQ(std::vector<double>(bins.begin() + 1, bins.end()), expected) << "histogram helper";
}

} // namespace
