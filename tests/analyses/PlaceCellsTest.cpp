// Place-cell maps through the dispatcher, against a numpy transcription of
// the occupancy walk and the kernel (tests/data/analyses/make_population.py),
// and the position data they are made from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/PopulationFixture.h"

namespace {

// Runs analysis 20 through the dispatcher on a document made of two position variables and one
// spike train, and compares the resulting maps with rows of reference tables. SetUp fills the
// document, Arena resets the parameter list to a small 8 by 6 grid, and a test then changes single
// parameters, picks variables with View and calls Run, which leaves its output in m_Results.
// Position variables are chosen by their index in m_Doc->m_Continuous, so the order in which
// variables are added matters. The later tests skip the dispatcher and call PreparePositionData,
// GetPositionStep and FixPositions directly.
class PlaceCellsTest : public PopulationTest {
protected:
    void SetUp() override
    {
        // Row 0 holds the settings, rows 1 and 2 the raw x and y samples, row 3 the spike ticks,
        // rows 4 and 5 the interval starts and ends. The size check must come first because the
        // rows are then read by fixed index.
        const auto rows = ReadReferenceTable("place_data.txt", "analyses");
        ASSERT_EQ(rows.size(), 6u);
        const std::vector<double>& head = rows[0];
        Frequency(head[0], 21500);
        // X has to be added before Y: Arena selects them as continuous variables 0 and 1.
        m_X = DocContinuous("X", static_cast<int32_t>(head[1]), head[2], Raw(rows[1]), head[3]);
        m_Y = DocContinuous("Y", static_cast<int32_t>(head[1]), head[2], Raw(rows[2]), head[3]);
        m_Train = DocNeuron("S", Ticks(rows[3]));
        DocFilter("Runs", Ticks(rows[4]), Ticks(rows[5]));
    }
    void Arena(int display)
    {
        // Starting from the defaults drops whatever an earlier run in the same test had set, such
        // as smoothing or a selection, so a loop can call Arena on every pass. The arena limits
        // are left at their defaults.
        Defaults(20);
        SetInt("X Position", 0);
        SetInt("Y Position", 1);
        Set("Number of Bins (X)", 8.0);
        Set("Number of Bins (Y)", 6.0);
        Set("Min. Time Spent", 0.1);
        Set("Min. Visits", 2.0);
        SetInt("Display", display);
    }
    // One fragment of samples at rate per second from tick start, raw = position.
    CPar* Positions(const char* name, int32_t start, double rate, std::vector<int16_t> raw)
    {
        return DocContinuous(name, start, rate, std::move(raw));
    }
    // Single-sample fragments at the ticks.
    CPar* PointPositions(const char* name, std::vector<int32_t> ticks, std::vector<int16_t> raw)
    {
        CPar* var = DocContinuous(name, 0, 1.0, std::move(raw));
        var->m_Ends.clear();
        // m_Ends has one entry more than there are fragments and starts with 0. Three ticks give
        // 0, 1, 2, 3, so fragment i holds just sample i. The loop needs ticks.size(), so it has to
        // run before ticks is moved away below.
        for (size_t i = 0; i <= ticks.size(); ++i)
            var->m_Ends.push_back(static_cast<int32_t>(i));
        var->m_Timestamps = std::move(ticks);
        return var;
    }
    // The first sub-value of a result is the map; its sub-values are the columns, one for each x
    // bin, and m_Values runs over the y bins. The at() calls throw on a grid smaller than expected
    // instead of reading past its end.
    static double MapValue(const CPar* result, int ix, int iy)
    {
        return result->m_SubValues.front()->m_SubValues.at(static_cast<size_t>(ix))->m_Values.at(static_cast<size_t>(iy));
    }

    CPar* m_X = nullptr;
    CPar* m_Y = nullptr;
    CPar* m_Train = nullptr;
};

TEST_F(PlaceCellsTest, MapsMatchTheTranscription)
{
    const auto table = ReadReferenceTable("place_cases.txt", "analyses");
    ASSERT_EQ(table.size(), 27u);
    // A case takes nine rows: one with the filter flag, the selection flag and the spike count,
    // then eight maps, for displays 2 to 5 without and with smoothing. 27 rows make three cases.
    for (size_t r = 0; r < table.size(); r += 9) {
        const std::vector<double>& c = table[r];
        for (int display = 2; display <= 5; ++display)
            for (int smooth = 0; smooth <= 1; ++smooth) {
                SCOPED_TRACE(testing::Message() << "filter " << c[0] << " select " << c[1] << " display " << display
                                                << " smooth " << smooth);
                Arena(display);
                // The filter is looked up by name because it is a position in the interval list,
                // counted from 1, and that position can change.
                if (c[0] != 0.0)
                    SetInt("Interval filter", FilterNumber("Runs"));
                if (c[1] != 0.0) {
                    SetInt("Select Data", 1);
                    Set("Select Data From (sec)", 3.0);
                    Set("Select Data To (sec)", 15.0);
                }
                SetInt("Smooth Matrix", smooth);
                Set("Smooth Radius", 2.5);
                View({m_Train});
                ASSERT_EQ(Run(20), 1) << LastMessage();
                ASSERT_EQ(m_Results.size(), 1u);
                const CPar* result = m_Results[0];
                // Display 4 with smoothing reads row r + 1 + 4 + 1 = r + 6, the sixth map of the
                // case.
                const std::vector<double>& expected = table[r + 1 + 2 * static_cast<size_t>(display - 2) + smooth];
                double largest = 0.0;
                for (int ix = 0; ix < 8; ++ix)
                    for (int iy = 0; iy < 6; ++iy) {
                        // The reference map is flat with x running fastest: bin (3, 2) is at 3 + 2
                        // * 8 = 19.
                        const double e = expected[static_cast<size_t>(ix + iy * 8)];
                        EXPECT_NEAR(MapValue(result, ix, iy), e, 1e-9 * (1.0 + e)) << ix << "," << iy;
                        largest = std::max(largest, e);
                    }
                // The largest map value is stored twice, on the map and on the result, and both
                // copies have to agree. As largest starts at 0, a map of zeros expects 0 here.
                EXPECT_NEAR(result->m_SubValues.front()->m_Extra3, largest, 1e-9 * (1.0 + largest));
                EXPECT_NEAR(result->m_Extra3, largest, 1e-9 * (1.0 + largest));
                // The spike count is one number per case, so neither the display nor the smoothing
                // may change it.
                EXPECT_EQ(Scalar(result, "Spikes"), c[2]);
                EXPECT_NEAR(Scalar(result, "Position ISI Mode"), 0.02, 1e-15);
            }
    }
}

TEST_F(PlaceCellsTest, ResultLayoutAndFlags)
{
    Arena(5);
    CPar* continuous = m_X;
    // A continuous variable among the selected ones does not fail the run: Run still returns 1,
    // and only the message tells that it was passed over.
    View({m_Train, continuous});
    ASSERT_EQ(Run(20), 1);
    // The continuous variable gets no map; it is named instead.
    ASSERT_EQ(m_Results.size(), 1u);
    const CPar* result = m_Results[0];
    const std::vector<std::string> names = {"S", "XMin", "XMax", "Spikes", "Filter Length", "Position ISI Mode"};
    EXPECT_EQ(EntryNames(result), names);
    EXPECT_EQ(result->m_Low, 0.0);
    EXPECT_EQ(result->m_High, 256.0);
    // With no filter set the length is the whole file: 21500 ticks at 1000 a second.
    EXPECT_EQ(Scalar(result, "Filter Length"), 21.5);
    const CPar* map = result->m_SubValues.front();
    ASSERT_EQ(map->m_SubValues.size(), 8u);
    // Column names count bins from 1 with three digits, so index 2 is bin003.
    EXPECT_EQ(map->m_SubValues[2]->m_Name, "S\nbin003");
    for (const CPar* column : map->m_SubValues)
        ASSERT_EQ(column->m_Timestamps.size(), 6u);
    ASSERT_FALSE(m_App.m_Messages.empty());
    EXPECT_EQ(m_App.m_Messages.back().text, "Place Cell Analysis: the analysis takes timestamped variables only.\n"
                                            "Nothing is calculated for the continuous variable '" +
                                                continuous->m_Name + "'.");

    // Paths and firing positions are drawn, not computed.
    Arena(0);
    View({m_Train});
    ASSERT_EQ(Run(20), 1);
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 0.0);
    EXPECT_EQ(m_Results[0]->m_Extra3, 0.0);
}

TEST_F(PlaceCellsTest, GridEdgesAndVisits)
{
    struct Case {
        int16_t x, y;
        int ix, iy; // -1: outside
    };
    // Four samples in one place: sample 0 takes no part, sample 1 starts
    // the run, samples 2 and 3 each add a visit.
    for (const Case c : {Case{-5, 10, 0, 0}, Case{255, 0, 15, 0}, Case{256, 0, -1, -1}}) {
        SCOPED_TRACE(c.x);
        // Taken before the two variables are added, so it is the index of PX and before + 1 that
        // of PY. Every pass adds another pair, hence no fixed numbers.
        const int before = static_cast<int>(m_Doc->m_Continuous.size());
        Positions("PX", 0, 10.0, std::vector<int16_t>(4, c.x));
        Positions("PY", 0, 10.0, std::vector<int16_t>(4, c.y));
        Defaults(20);
        SetInt("X Position", before);
        SetInt("Y Position", before + 1);
        SetInt("Display", 3);
        View({m_Train});
        ASSERT_EQ(Run(20), 1) << LastMessage();
        double total = 0.0;
        for (int ix = 0; ix < 16; ++ix)
            for (int iy = 0; iy < 16; ++iy)
                total += MapValue(m_Results[0], ix, iy);
        // The sum over the grid together with the one bin of 2 shows that no visit landed
        // elsewhere.
        EXPECT_EQ(total, c.ix < 0 ? 0.0 : 2.0);
        if (c.ix >= 0) {
            EXPECT_EQ(MapValue(m_Results[0], c.ix, c.iy), 2.0);
        }
    }
    // 255.9 is still in the last bin.
    Positions("QX", 0, 10.0, std::vector<int16_t>(4, 2559));
    Positions("QY", 0, 10.0, std::vector<int16_t>(4, 0));
    // The factor turns raw 2559 into 255.9, a position that whole raw values cannot give. QX is
    // second from the end because QY was added after it.
    m_Doc->m_Continuous[m_Doc->m_Continuous.size() - 2]->m_ADFactor = 0.1;
    Defaults(20);
    SetInt("X Position", static_cast<int>(m_Doc->m_Continuous.size()) - 2);
    SetInt("Y Position", static_cast<int>(m_Doc->m_Continuous.size()) - 1);
    SetInt("Display", 3);
    ASSERT_EQ(Run(20), 1);
    EXPECT_EQ(MapValue(m_Results[0], 15, 0), 2.0);

    // 101 samples in one bin: 99 visits and the time from sample 1 to 100.
    Positions("RX", 0, 10.0, std::vector<int16_t>(101, 20));
    Positions("RY", 0, 10.0, std::vector<int16_t>(101, 20));
    Defaults(20);
    SetInt("X Position", static_cast<int>(m_Doc->m_Continuous.size()) - 2);
    SetInt("Y Position", static_cast<int>(m_Doc->m_Continuous.size()) - 1);
    SetInt("Display", 3);
    ASSERT_EQ(Run(20), 1);
    EXPECT_EQ(MapValue(m_Results[0], 1, 1), 99.0);
    // Only the display changes, so the second run uses the same samples and grid and gives seconds
    // instead of visits.
    SetInt("Display", 2);
    ASSERT_EQ(Run(20), 1);
    EXPECT_NEAR(MapValue(m_Results[0], 1, 1), 9.9, 1e-12);
}

TEST_F(PlaceCellsTest, AKernelBelowOneBinEmptiesTheMap)
{
    Arena(3);
    SetInt("Smooth Matrix", 1);
    // A radius under 1 is no error and does not fall back to the unsmoothed map: the run succeeds
    // and every bin is 0.
    Set("Smooth Radius", 0.9);
    View({m_Train});
    ASSERT_EQ(Run(20), 1);
    for (const CPar* column : m_Results[0]->m_SubValues.front()->m_SubValues)
        for (double v : column->m_Values)
            EXPECT_EQ(v, 0.0);
}

TEST_F(PlaceCellsTest, Refusals)
{
    CPar* empty = Positions("Empty", 0, 50.0, {});
    CPar* slow = Positions("Slow", 0, 25.0, {1, 2, 3});
    CPar* broken = Positions("Broken", 0, 50.0, {1, 2, 3, 4});
    broken->m_Timestamps = {0, 1000};
    broken->m_Ends = {2, 3, 4};
    // Called while the case table is built, after the three variables have been added. A variable
    // not found gives -1, which the analysis would refuse as an invalid position variable.
    auto index = [&](CPar* var) {
        for (size_t i = 0; i < m_Doc->m_Continuous.size(); ++i)
            if (m_Doc->m_Continuous[i] == var)
                return static_cast<int>(i);
        return -1;
    };
    struct Case {
        const char* what;
        int x, y;
        const char* name;
        double value;
        std::string message;
    };
    // The document now holds five continuous variables, so 9 lies past the end and -1 before the
    // start. The NaN row needs the limits compared in a way that also refuses a NaN, as a plain X
    // Max <= X Min test is false for it.
    const Case cases[] = {
        {"no x", 9, 1, nullptr, 0, "Invalid X position variable."},
        {"no y", 0, -1, nullptr, 0, "Invalid Y position variable."},
        {"rates differ", 0, index(slow), nullptr, 0, "Position variables have different sampling rates."},
        {"no samples", index(empty), index(empty), nullptr, 0, "Position variable 'Empty' has no data points."},
        {"bad fragments", index(broken), 1, nullptr, 0, "Invalid fragment information in position variable 'Broken'"},
        {"no bins", 0, 1, "Number of Bins (X)", 0.4, "Invalid 'Number of Bins' parameter. Number of bins should be positive."},
        {"NaN arena", 0, 1, "X Min", std::nan(""), "X Max should be more than X Min"},
        {"flat arena", 0, 1, "Y Max", 0.0, "Y Max should be more than Y Min"},
        {"nothing selected", 0, 1, "Select Data From (sec)", 21.0, "Filtered position variables have no data points."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arena(4);
        SetInt("X Position", c.x);
        SetInt("Y Position", c.y);
        if (c.name) {
            // Switched on for every row that names a parameter, though only the last row moves the
            // selected range.
            SetInt("Select Data", 1);
            Set(c.name, c.value);
        }
        View({m_Train});
        // Both texts are cleared so that a message of the previous row cannot satisfy this one.
        // These refusals go to the message list and leave m_LastError empty.
        m_App.m_Messages.clear();
        m_Doc->m_LastError.clear();
        EXPECT_EQ(Run(20), 0);
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_EQ(m_Doc->m_LastError, "");
        EXPECT_TRUE(m_Results.empty());
    }
    Arena(4);
    SetInt("Select Data", 1);
    Set("Select Data From (sec)", 5.0);
    Set("Select Data To (sec)", 4.0);
    EXPECT_EQ(Run(20), 0);
    EXPECT_EQ(LastMessage(), "Invalid 'Select Data From' and 'Select Data To' values.\n'Select Data To' should be "
                             "larger than 'Select Data From'.");
}

// ---- The position data ----

TEST_F(PlaceCellsTest, PairingKeepsOnlyCloseSamples)
{
    const int x = static_cast<int>(m_Doc->m_Continuous.size());
    PointPositions("PX", {100, 200, 300, 400}, {1, 2, 3, 4});
    PointPositions("PY", {100, 205, 296}, {5, 6, 7});
    Defaults(20);
    SetInt("X Position", x);
    SetInt("Y Position", x + 1);
    std::vector<int> ticks = {9};
    std::vector<float> px, py;
    int step = -1;
    std::string error;
    // The first x sample pairs with y at 100 and the third with 296, 4 ticks away. On success the
    // 9 put into ticks beforehand is replaced, not appended to.
    ASSERT_EQ(PreparePositionData(*m_Doc, m_Params, ticks, px, py, &step, error), 1) << error;
    // 5 ms is not close enough; the fourth x sample finds 296 too far away.
    EXPECT_EQ(ticks, (std::vector<int>{100, 300}));
    EXPECT_EQ(px, (std::vector<float>{1, 3}));
    EXPECT_EQ(py, (std::vector<float>{5, 7}));
    // The step is the spacing of the x variable, not that of the surviving pairs, which lie 200
    // apart.
    EXPECT_EQ(step, 100);

    // Two x samples that would share one y sample.
    PointPositions("QX", {100, 102, 200}, {1, 2, 3});
    PointPositions("QY", {101, 300, 400}, {4, 5, 6});
    SetInt("X Position", x + 2);
    SetInt("Y Position", x + 3);
    ticks = {9};
    EXPECT_EQ(PreparePositionData(*m_Doc, m_Params, ticks, px, py, &step, error), 0);
    EXPECT_EQ(error, "Unable to align X and Y position timestamps");
    EXPECT_EQ(ticks, std::vector<int>{9});

    // The same variable twice, and bad pairs left out.
    PointPositions("RX", {10, 20, 30, 40}, {0, 7, 8, 0});
    SetInt("X Position", x + 4);
    SetInt("Y Position", x + 4);
    // Mode 2 drops pairs at the bad value, here the zeros at 10 and 40. RX is the fifth variable
    // added in this test, hence x + 4.
    SetInt("Fix Positions", 2);
    ASSERT_EQ(PreparePositionData(*m_Doc, m_Params, ticks, px, py, &step, error), 1);
    EXPECT_EQ(ticks, (std::vector<int>{20, 30}));
    EXPECT_EQ(px, py);
}

TEST_F(PlaceCellsTest, PositionStep)
{
    // At 40000 ticks a second, 30 samples a second are 1333.3 ticks apart, which is rounded up to
    // 1334. Single-sample fragments go by the gaps between them instead: gaps of a full second
    // give 0, and gaps of 100, 100, 50, 50, 50 give 50, the most common.
    m_Doc->m_TimestampFrequency = 40000.0;
    CPar* thirty = Positions("T", 0, 30.0, {1, 2, 3, 4});
    EXPECT_EQ(GetPositionStep(*m_Doc, thirty), 1334);
    CPar* points = PointPositions("P", {0, 40000, 80000}, {1, 2, 3});
    EXPECT_EQ(GetPositionStep(*m_Doc, points), 0);
    CPar* mixed = PointPositions("M", {0, 100, 200, 250, 300, 350}, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(GetPositionStep(*m_Doc, mixed), 50);
}

TEST_F(PlaceCellsTest, FixPositionsWithFourNeighbours)
{
    const std::vector<int> t = {0, 10, 20, 30, 40, 50, 60};
    std::vector<float> x = {50, 50, 50, 100, 50, 50, 50};
    std::vector<float> y = {3, 3, 3, 3, 3, 3, 3};
    // The jump to 100 has two neighbours of 50 on either side and takes their value.
    FixPositions(*m_Doc, 1, 10, 0.0f, 0.0f, 16.0f, t, x, y);
    EXPECT_EQ(x, std::vector<float>(7, 50.0f));
    EXPECT_EQ(y, std::vector<float>(7, 3.0f)); // neighbours within threshold / 4 of the bad value
    x = {50, 50, 50, 100, 50, 50, 50};
    // Step 0 switches the repair off. So does mode 2 in this function, where the bad pairs are
    // left for PreparePositionData to drop; x therefore still holds the jump for the next call.
    FixPositions(*m_Doc, 1, 0, 0.0f, 0.0f, 16.0f, t, x, y);
    EXPECT_EQ(x[3], 100.0f);
    FixPositions(*m_Doc, 2, 10, 0.0f, 0.0f, 16.0f, t, x, y);
    EXPECT_EQ(x[3], 100.0f);
    std::vector<float> four = {50, 100, 50, 50};
    std::vector<float> fourY = four;
    // Four samples are too few for a value with two neighbours on both sides, so the jump stays.
    FixPositions(*m_Doc, 1, 10, 0.0f, 0.0f, 16.0f, {0, 10, 20, 30}, four, fourY);
    EXPECT_EQ(four[1], 100.0f);
}

} // namespace
