/*
 * Checks the rate histogram: how spikes fall into bins, how range, selection and filter limit
 * them, and what each kind of variable yields. A test sets the range and other parameters, adds
 * variables to the view, runs the analysis, and reads the bin values and summary entries of the
 * resulting groups. Failures must return 0 and leave no groups, with the reason in m_LastError or,
 * for the smoothing width, in an application message. The expected values are worked out by hand,
 * except in the random test, which compares with a plain loop over the spikes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>

#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "analyses/RateHistogram.h"
#include "tests/support/FakeCgroup.h"
#include "tests/analyses/SpikeTrainTestUtil.h"

namespace {

class RateHistogramTest : public SpikeTrainTest {
protected:
    // Does not empty m_Results, so a test that runs again after a success deletes the earlier
    // groups first and then finds the new one at its expected index. m_First receives the index of
    // the first variable's group, which is above 0 when bin columns come before it.
    int Run() { return CalcRateHistograms(*m_Doc, m_Params, m_Results, &m_First, &m_View); }
    void Range(double xmin, double xmax, double bin)
    {
        Number("XMin (sec)", xmin);
        Number("XMax (sec)", xmax);
        Number("Bin (sec)", bin);
    }
};

TEST_F(RateHistogramTest, BinsAreClosedOnTheLeftAndTheLastEdgeIsOutside)
{
    Range(0.0, 10.0, 1.0);
    // At 1000 ticks per second, 0, 5 and 999 fall in bin 0, 1000 opens bin 1, 9999 is in bin 9,
    // and 10000 is the right edge of the range and is not counted.
    Neuron("N", {0, 5, 999, 1000, 9999, 10000});
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(m_Results.size(), 1u);
    const CPar* group = m_Results[0];
    EXPECT_EQ(group->m_Name, "N");
    EXPECT_EQ(group->m_pVar, m_View.m_Vars[0]);
    const std::vector<double> expected = {3, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(Column(group), expected);
    // The first entry carries the left and right edges of the bins in m_X and m_Y.
    EXPECT_EQ(group->m_SubValues.front()->m_X, 0.0);
    EXPECT_EQ(group->m_SubValues.front()->m_Y, 1.0);
    EXPECT_EQ(Scalar(group, "XMax"), 10.0);
    EXPECT_EQ(Scalar(group, "Spikes"), 5.0);
    EXPECT_EQ(Scalar(group, "YMin"), 0.0);
    EXPECT_EQ(Scalar(group, "YMax"), 3.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Filter Length"), 10.0);
    // Five spikes in 10 s. The mean of the histogram is the same number here because there are
    // also ten bins, each 1 s wide.
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Freq."), 0.5);
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Hist."), 0.5);
    EXPECT_EQ(group->m_High, 3.0);
    EXPECT_DOUBLE_EQ(group->m_Extra1, 0.5);
    EXPECT_EQ(m_First, 0);
}

// Bins past the room a container's memory limit leaves stop the analysis
// with its reason, where the kernel would have ended the program; the
// document keeps its data, and with room the same analysis runs.
TEST_F(RateHistogramTest, BinsPastTheContainersRoomStopTheAnalysis)
{
    // 10 million bins of 1 ms: 80 MB of values.
    Range(0.0, 10000.0, 0.001);
    Neuron("N", {1, 2, 3});
    // The two sizes leave 16 MiB of room, far less than the 80 MB the bins need.
    const CFakeCgroup cgroup(std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "analyses" / "rate-cgroup", 64 << 20,
                             48 << 20);
    const int type = static_cast<int>(AnalysisType::RateHistogram);
    // Goes through CalculateAnalysis, the entry that takes the analysis type, instead of Run:
    // running out of memory has to come back as a return value of 0 and a text, not as an
    // exception that leaves the call.
    EXPECT_EQ(CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View), 0);
    EXPECT_EQ(m_Doc->m_LastError, "The analysis stopped: Not enough memory.");
    EXPECT_TRUE(m_Results.empty());
    EXPECT_EQ(m_View.m_Vars[0]->m_Timestamps, (std::vector<int32_t>{1, 2, 3}));

    // With 1 GiB and nothing used the same parameters fit, which shows that the refusal came from
    // the room and not from the number of bins.
    cgroup.Set(int64_t{1} << 30, 0);
    m_Doc->m_LastError.clear();
    ASSERT_EQ(CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View), 1)
        << m_Doc->m_LastError;
    EXPECT_EQ(Column(m_Results[0]).size(), 10000000u);
}

TEST_F(RateHistogramTest, RangeIsRoundedUpToWholeBins)
{
    Range(0.0, 10.5, 1.0);
    // 10.5 s of 1 s bins become 11 bins and XMax moves to 11 s. The spike at 10.6 s is past the
    // XMax that was asked for, yet it counts, because the last bin is a whole one.
    Neuron("N", {10400, 10600});
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Column(m_Results[0]).size(), 11u);
    EXPECT_EQ(Scalar(m_Results[0], "XMax"), 11.0);
    EXPECT_EQ(Column(m_Results[0])[10], 2.0);
}

TEST_F(RateHistogramTest, Errors)
{
    // Each row breaks one rule and is within those checked by the other texts where it matters:
    // 2000000 s in 1 s bins is far below the bin limit, so the tick limit refuses it, while 60000
    // s in 1 ms bins makes 60 million bins and exceeds the limit of 50 million.
    struct Case {
        double xmin, xmax, bin;
        const char* error;
    } cases[] = {
        {0.0, 10.0, 0.0005, "Invalid Bin\nBin should be >= 0.001000"},
        {0.0, 10.0, -1.0, "Invalid Bin\nBin should be >= 0.001000"},
        {5.0, 5.0, 1.0, "Rate histogram: Invalid XMin, XMax\nXMax should be greater than XMin+Bin"},
        {0.0, 2000000.0, 1.0, "Invalid XMin, XMax:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit."},
        // Memory, not the data, would decide this one: refused before anything is allocated.
        {0.0, 60000.0, 0.001,
         "Invalid Bin\nThe range holds more than 50000000 bins. Use a larger bin or a shorter range."},
    };
    Neuron("N", {1, 2, 3});
    for (const Case& c : cases) {
        DeleteParameters(m_Params);
        Range(c.xmin, c.xmax, c.bin);
        // Cleared so that a text left by the previous case cannot satisfy the comparison.
        m_Doc->m_LastError.clear();
        EXPECT_EQ(Run(), 0) << c.error;
        EXPECT_EQ(m_Doc->m_LastError, c.error);
        EXPECT_TRUE(m_Results.empty());
    }
    EXPECT_EQ(CalcRateHistograms(*m_Doc, m_Params, m_Results, &m_First, nullptr), 0);
}

TEST_F(RateHistogramTest, MessagesAreShownForSelectionAndSmoothingWidth)
{
    Range(0.0, 10.0, 1.0);
    // 2 is below the smallest width. The limits in the message are inclusive at the lower end,
    // since other tests here run with a width of 3.
    Number("Sm. width", 2.0);
    Neuron("N", {1});
    // A marker: this failure is told through an application message, and m_LastError must keep
    // whatever it held.
    m_Doc->m_LastError = "older";
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text,
              "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)");
    EXPECT_EQ(m_Doc->m_LastError, "older");
}

TEST_F(RateHistogramTest, FractionalBinsAreCountedInSeconds)
{
    // 1 s / 1.5 ms is 666.67, rounded up to 667 bins. The bin is not a whole number of ticks, so
    // rounding it to 1 or 2 ticks would shift the later spikes. The spike at 999 ms lies exactly
    // on the left edge of bin 666, as 666 * 1.5 = 999, and belongs to that bin.
    Range(0.0, 1.0, 0.0015);
    Neuron("N", {0, 1, 2, 4, 999});
    ASSERT_EQ(Run(), 1);
    const std::vector<double>& h = Column(m_Results[0]);
    ASSERT_EQ(h.size(), 667u);
    EXPECT_EQ(h[0], 2.0);       // 0 and 1 ms
    EXPECT_EQ(h[1], 1.0);       // 2 ms
    EXPECT_EQ(h[2], 1.0);       // 4 ms
    EXPECT_EQ(h[666], 1.0);     // 999 ms
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "XMax"), 667 * 0.0015);
}

TEST_F(RateHistogramTest, NormalizationAndSmoothing)
{
    Range(0.0, 2.0, 0.5);
    // Turns counts into spikes per second: 3 and 1 spikes in bins of 0.5 s give 6 and 2.
    Choice("Normalization", 1);
    Neuron("N", {0, 100, 200, 600});
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Column(m_Results[0]), (std::vector<double>{6, 2, 0, 0}));

    DeleteParameters(m_Params);
    DeleteParameters(m_Results);
    Range(0.0, 5.0, 1.0);
    // A moving average over three bins. The counts are 3, 1, 0, 1, 0, so bin 1 is (3 + 1 + 0) / 3,
    // and bin 4 has one neighbour and becomes (1 + 0) / 2.
    Choice("Smooth", 1);
    Number("Sm. width", 3.0);
    // The train is replaced in place, so the view still holds one variable and its group is again
    // at index 0.
    m_View.m_Vars[0]->m_Timestamps = {0, 1, 2, 1000, 3000};
    ASSERT_EQ(Run(), 1);
    const std::vector<double>& h = Column(m_Results[0]);
    EXPECT_DOUBLE_EQ(h[0], 2.0);            // (3 + 1) / 2: the kernel is cut at the end
    EXPECT_DOUBLE_EQ(h[1], 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(h[4], 0.5);

    DeleteParameters(m_Params);
    DeleteParameters(m_Results);
    Range(0.0, 20.0, 1.0);
    // Gaussian smoothing, where the width is the full width at half maximum: at 1.5 bins from the
    // centre the exponent is -2.25 * 4 * ln 2 / 9 = -ln 2, a factor of one half.
    Choice("Smooth", 2);
    Number("Sm. width", 3.0);
    m_View.m_Vars[0]->m_Timestamps = {10000};
    ASSERT_EQ(Run(), 1);
    const std::vector<double>& g = Column(m_Results[0]);
    // The weights from -4 to 4 bins are divided by their sum, so smoothing keeps the total count.
    // With the spike in bin 10 of 20 the kernel is not cut at either end. Bin 14 is the last it
    // reaches, and bin 15 is exactly 0.
    double total = 0.0;
    for (int j = -4; j <= 4; ++j)
        total += std::exp(-j * j * 4.0 * std::log(2.0) / 9.0);
    EXPECT_NEAR(g[10], 1.0 / total, 1e-12);
    EXPECT_NEAR(g[14], std::exp(-16 * 4.0 * std::log(2.0) / 9.0) / total, 1e-12);
    EXPECT_EQ(g[15], 0.0);
}

TEST_F(RateHistogramTest, SelectionAndFilterLimitTheCountsAndTheFilterLength)
{
    Range(0.0, 10.0, 1.0);
    Choice("Select Data", 1);
    Number("Select Data From (sec)", 1.0);
    Number("Select Data To (sec)", 8.0);
    // The overlap of the selection, 1 to 8 s, with the intervals 2 to 3 s and 6 to 9 s is 1 s + 2
    // s, which is the filter length of 3 s. The spike at 1 s is selected but in no interval, and
    // 8001 is in an interval but past the selection.
    Choice("Interval filter", Filter({2000, 6000}, {3000, 9000}));
    Neuron("N", {500, 1000, 2000, 3000, 3001, 5000, 6000, 8000, 8001});
    ASSERT_EQ(Run(), 1);
    const CPar* group = m_Results[0];
    // 2000, 3000 (the end of an interval passes), 6000, 8000 (the selection's end passes).
    EXPECT_EQ(Column(group), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(Scalar(group, "Spikes"), 4.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Filter Length"), 3.0);
    EXPECT_DOUBLE_EQ(Scalar(group, "Mean Freq."), 4.0 / 3.0);
}

TEST_F(RateHistogramTest, EmptyWaveformPopulationAndBinColumns)
{
    Range(0.0, 4.0, 1.0);
    // The two columns of bin edges come ahead of the groups in m_Results, which is why m_First is
    // 2 and the first variable is at index 2.
    AddToResults("Bin left");
    AddToResults("Bin right");
    Neuron("Empty", {});
    CPar* waves = Show(new CPar("Waves", PAR_WAVEFORMS));
    waves->m_PointsPerWave = 2;
    waves->m_Timestamps = {10, 20};
    waves->m_Samples = {1, 5, -3, 2};
    // These two trains belong to the document but not to the view, so they get no groups of their
    // own. They are the members that the population vector weighs.
    CPar* a = Timestamps("A", {0, 1500}, 1000.0);
    CPar* b = Timestamps("B", {2500}, 1000.0);
    m_Doc->m_TimestampVars = {a, b};
    m_Doc->m_Neurons = {a, b};
    CPar* pop = Show(new CPar("Pop", PAR_POPVECTOR));
    // Each spike adds the weight of its train: A adds 2 in bins 0 and 1, B adds -1 in bin 2. The
    // third weight has no train and adds nothing. Spikes still counts plain spikes, 3.
    pop->m_Values = {2.0, -1.0, 5.0};
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(m_Results.size(), 5u);
    EXPECT_EQ(m_First, 2);
    EXPECT_EQ(m_Results[0]->m_Name, "Bin left");
    EXPECT_EQ(Column(m_Results[0]), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(Column(m_Results[1]), (std::vector<double>{1, 2, 3, 4}));

    const CPar* empty = m_Results[2];
    EXPECT_EQ(Column(empty), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Scalar(empty, "Spikes"), 0.0);
    // The mean of an empty train is 0.
    EXPECT_EQ(Scalar(empty, "Mean Freq."), 0.0);

    const CPar* wave = m_Results[3];
    EXPECT_EQ(wave->m_SubValues.front()->m_Type, PAR_REFERENCE);
    EXPECT_EQ(wave->m_SubValues.front()->m_pObject, waves);
    EXPECT_EQ(Scalar(wave, "Spikes"), 0.0);
    // A waveform variable gets no bin counts, so its limits come from the samples, -3 to 5.
    EXPECT_EQ(Scalar(wave, "YMin"), -3.0);
    EXPECT_EQ(Scalar(wave, "YMax"), 5.0);
    EXPECT_EQ(wave->m_SubValues.size(), 8u);

    const CPar* popGroup = m_Results[4];
    EXPECT_EQ(Column(popGroup), (std::vector<double>{2, 2, -1, 0}));
    EXPECT_EQ(Scalar(popGroup, "Spikes"), 3.0);
}

TEST_F(RateHistogramTest, ContinuousVariablesGiveTheMeanSignalPerBin)
{
    Range(0.0, 2.0, 1.0);
    // Smoothing applies to counts but not to signal means: the two bins stay 2 and 15, where a
    // moving average would make both 8.5.
    Choice("Smooth", 1);
    CPar* cont = Show(new CPar("AD", PAR_CONTINUOUS));
    cont->m_Value = 1000.0;
    cont->m_Y = 2.0; // two samples per second
    cont->m_Timestamps = {0};
    cont->m_Ends = {0, 4};
    // At two samples per second the samples lie at 0, 0.5, 1 and 1.5 s, so the bin means are (1 +
    // 3) / 2 and (10 + 20) / 2.
    cont->m_Samples = {1, 3, 10, 20};
    // Interval variables count their starts.
    Show(Intervals("Trials", {100, 1200, 1900}, {150, 1300, 2500}));
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Column(m_Results[0]), (std::vector<double>{2, 15}));
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
    // Of the two variables in the view, one starts a progress display.
    EXPECT_EQ(m_App.CountCalls("begin"), 1);
    EXPECT_EQ(Column(m_Results[1]), (std::vector<double>{1.5, 1.5})); // counts 1, 2 smoothed
    EXPECT_EQ(Scalar(m_Results[1], "Spikes"), 3.0);

    // Bins that are not whole ticks average in seconds.
    DeleteParameters(m_Params);
    DeleteParameters(m_Results);
    // 2 / 0.9995 is just over 2, so there are three bins. The first ends before the sample at 1 s
    // and still averages 1 and 3.
    Range(0.0, 2.0, 0.9995);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Column(m_Results[0]).size(), 3u);
    EXPECT_EQ(Column(m_Results[0])[0], 2.0);
}

TEST_F(RateHistogramTest, TableRows)
{
    // With this type the ranges come from the rows of a table, and each row gives a group whose
    // name carries the row's text.
    Choice("XMin/XMax type", 2);
    Number("Bin (sec)", 1.0);
    auto* table = new CPar("XMin (sec)", PAR_LIST);
    table->m_SubValues.push_back(new CPar("r", "0 2"));
    // Leading space, a plus sign, a decimal point and a tab are all accepted in a row. The range 1
    // to 3 s holds the spikes at 1.5 and 2.5 s.
    table->m_SubValues.push_back(new CPar("r", " +1.0\t3"));
    m_Params.push_back(table);
    Neuron("N", {500, 1500, 2500});
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(m_Results.size(), 2u);
    EXPECT_EQ(m_Results[0]->m_Name, "N\n(0 2)");
    EXPECT_EQ(Column(m_Results[0]), (std::vector<double>{1, 1}));
    EXPECT_EQ(Column(m_Results[1]), (std::vector<double>{1, 1}));
    EXPECT_EQ(Scalar(m_Results[1], "XMin"), 1.0);

    DeleteParameters(m_Results);
    // Put ahead of the two good rows: one unreadable row fails the whole run, and rows are
    // numbered from 0 in the text.
    table->m_SubValues.insert(table->m_SubValues.begin(), new CPar("r", "0 x"));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Rate histogram: Invalid XMin, XMax in row 0: 0 x");
    EXPECT_TRUE(m_Results.empty());

    // The row can now be read but its limits are reversed, which has a text of its own. The
    // pointer still reaches the list inside m_Params, so the row is edited in place.
    table->m_SubValues[0]->m_Text = "3 1";
    Neuron("M", {1});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Rate histogram: Invalid XMin, XMax in row 0: 3 1.\nXMax should be greater than XMin");
    EXPECT_TRUE(m_Results.empty());
    EXPECT_EQ(m_First, 0);
}

TEST_F(RateHistogramTest, TableErrorsDiscardEarlierRowsAndColumns)
{
    Choice("XMin/XMax type", 2);
    Number("Bin (sec)", 1.0);
    AddToResults("Bin left"); // no leading columns with table rows
    Neuron("N", {500});
    // There is no table yet, so the text names no row.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Rate histogram: Invalid XMin, XMax");

    auto* table = new CPar("XMin (sec)", PAR_LIST);
    table->m_SubValues.push_back(new CPar("r", "0 2"));
    m_Params.push_back(table);
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(m_Results.size(), 1u);
    EXPECT_EQ(m_First, 0);
    EXPECT_EQ(m_Results[0]->m_Name, "N\n(0 2)");

    // Row 1 fails after row 0 made its result: nothing stays.
    DeleteParameters(m_Results);
    // This row can be read and is in order, and it fails later, at the tick limit, with its row
    // number in the text.
    table->m_SubValues.push_back(new CPar("r", "0 2000000"));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(m_Doc->m_LastError,
              "Invalid XMin, XMax in row 1:\n(XMax - XMin) in time ticks exceeds 32-bit integer limit.");
    EXPECT_TRUE(m_Results.empty());
    EXPECT_EQ(m_First, 0);
}

TEST_F(RateHistogramTest, CountsMatchAPlainLoopOnRandomTrains)
{
    // A fixed seed, with values taken by remainder and not from a library distribution, gives the
    // same trains on every platform, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        DeleteParameters(m_Params);
        DeleteParameters(m_Results);
        m_View.m_Vars.clear();
        const int binT = 1 + static_cast<int>(rng() % 50);
        const int nBins = 1 + static_cast<int>(rng() % 200);
        const int loT = static_cast<int>(rng() % 500);
        // Dense or sparse trains; every bin edge also carries a spike.
        std::vector<int32_t> ticks;
        const int step = 1 + static_cast<int>(rng() % (round % 2 ? 3 : 200));
        const int last = loT + nBins * binT + 300;
        for (int t = static_cast<int>(rng() % 5); t < last; t += 1 + static_cast<int>(rng() % step))
            ticks.push_back(t);
        // Runs to nBins inclusive, so the right end of the range gets a spike too, and that one
        // must not be counted.
        for (int e = 0; e <= nBins; ++e)
            ticks.push_back(loT + e * binT);
        std::sort(ticks.begin(), ticks.end());
        // An edge may already be in the train, and a tick counted twice would hide the plain
        // question of which bin it belongs to.
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
        const int sf = loT + static_cast<int>(rng() % 100);
        const int st = sf + static_cast<int>(rng() % (nBins * binT + 1));
        std::vector<int32_t> starts, ends;
        // Starts ascend by at least 10 ticks while lengths run from 0 to 119, so intervals can
        // overlap or hold a single tick. They go on to 20000, past the last possible spike, which
        // is below 10800.
        for (int s = static_cast<int>(rng() % 40); s < 20000; s += 10 + static_cast<int>(rng() % 300)) {
            starts.push_back(s);
            ends.push_back(s + static_cast<int>(rng() % 120));
        }
        const bool filtered = round % 3 != 0;
        Range(loT / 1000.0, (loT + nBins * binT) / 1000.0, binT / 1000.0);
        Choice("Select Data", 1);
        Number("Select Data From (sec)", sf / 1000.0);
        Number("Select Data To (sec)", st / 1000.0);
        Choice("Interval filter", filtered ? Filter(starts, ends) : 0);
        Neuron("R", ticks);
        ASSERT_EQ(Run(), 1);

        std::vector<double> expected(static_cast<size_t>(nBins), 0.0);
        for (int32_t t : ticks) {
            // The range leaves out its right end, while the selection includes both of its ends.
            if (t < loT || t >= loT + nBins * binT || t < sf || t > st)
                continue;
            // Intervals include both ends as well. The results are joined with or, so a spike
            // inside several overlapping intervals still adds 1.
            bool inside = !filtered;
            for (size_t k = 0; k < starts.size(); ++k)
                inside = inside || (starts[k] <= t && t <= ends[k]);
            if (inside)
                expected[static_cast<size_t>((t - loT) / binT)] += 1.0;
        }
        ASSERT_EQ(Column(m_Results[0]), expected) << "round " << round;
    }
}

TEST_F(RateHistogramTest, OverlappingFilterIntervalsCountASpikeOnce)
{
    Range(0.0, 1.0, 0.1);
    // The starts are out of order and the third interval lies inside the overlap of the others.
    // The spike at 55 is in all three and counts once, 250 is in one, and 400 is in none.
    Choice("Interval filter", Filter({0, 50, 40}, {100, 300, 60}));
    Neuron("N", {55, 250, 400});
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 2.0);
}

} // namespace
