// Analyses whose settings ask for more memory than there is room for stop
// with "Not enough memory." (or their own refusal) before the kernel would
// end the program: a result made of many pieces under the size a single
// allocation asks at meets the gate as it grows, and a size known in
// advance is asked for before the work. The room is pinned small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "analyses/HistogramHelpers.h"
#include "platform/MemoryStatus.h"
#include "tests/analyses/PopulationFixture.h"
#include "tests/support/MemoryGroupChild.h"

namespace {

constexpr int kRegularity = 19;
constexpr int kPlaceCells = 20;
constexpr int kSpectrogram = 24;
constexpr const char* kNotEnoughMemory = "The analysis stopped: Not enough memory.";

class AnalysisMemoryGateTest : public PopulationTest {
protected:
    void TearDown() override
    {
        SetMemoryStatusSource({});
        PopulationTest::TearDown();
    }
    // The room the gate sees, in MB.
    static void Room(int64_t mb)
    {
        SetMemoryStatusSource([mb] { return MemoryStatus{4096, mb, 0}; });
    }
    int Run(int type)
    {
        DeleteParameters(m_Results);
        m_Doc->m_LastError.clear();
        m_App.m_Messages.clear();
        return CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View);
    }
    static std::vector<int32_t> Every(int32_t step, int32_t count)
    {
        std::vector<int32_t> ticks;
        for (int32_t i = 1; i <= count; ++i)
            ticks.push_back(i * step);
        return ticks;
    }
};

// 500,000 bins: each vector of the result is 4 MB, far under the size a
// single allocation asks at, and four variables' results take some 60 MB.
TEST_F(AnalysisMemoryGateTest, RegularityWithManyBinsStopsWhereTheRoomEnds)
{
    Frequency(40000.0, 40000 * 120);
    DocEvent("Ev", Every(400000, 10));
    std::vector<CPar*> vars;
    for (const char* name : {"A", "B", "C", "D"})
        vars.push_back(DocNeuron(name, Every(997, 4000)));
    View(vars);
    Defaults(kRegularity);
    SetInt("Reference", 0);
    Set("XMax (sec)", 100.0);
    Set("Bin (sec)", 0.0002);
    Room(16);
    EXPECT_EQ(Run(kRegularity), 0);
    EXPECT_EQ(m_Doc->m_LastError, kNotEnoughMemory);
    EXPECT_TRUE(m_Results.empty());
    // With room, the same settings compute.
    Room(4096);
    EXPECT_EQ(Run(kRegularity), 1) << m_Doc->m_LastError;
    EXPECT_EQ(m_Results.size(), vars.size());
}

// 1400 x 1400 bins: every array is under the size that asks (16 MB), the
// map's columns are 1400 small vectors, and the whole takes some 60 MB.
TEST_F(AnalysisMemoryGateTest, PlaceCellsWithAFineGridStopWhereTheRoomEnds)
{
    Frequency(1000.0, 20000);
    std::vector<int16_t> x;
    std::vector<int16_t> y;
    for (int i = 0; i < 2000; ++i) {
        x.push_back(static_cast<int16_t>(i % 256));
        y.push_back(static_cast<int16_t>((i * 7) % 256));
    }
    DocContinuous("X", 0, 100.0, x);
    DocContinuous("Y", 0, 100.0, y);
    View({DocNeuron("S", Every(53, 300))});
    Defaults(kPlaceCells);
    SetInt("X Position", 0);
    SetInt("Y Position", 1);
    Set("Number of Bins (X)", 1400.0);
    Set("Number of Bins (Y)", 1400.0);
    Room(16);
    EXPECT_EQ(Run(kPlaceCells), 0);
    EXPECT_EQ(m_Doc->m_LastError, kNotEnoughMemory);
    EXPECT_TRUE(m_Results.empty());
    Room(4096);
    EXPECT_EQ(Run(kPlaceCells), 1) << m_Doc->m_LastError << LastMessage();
}

// 20,000 shifts of 128 frequencies: some 30 MB of shift vectors, asked for
// before the first is made.
TEST_F(AnalysisMemoryGateTest, SpectrogramAsksForItsShiftVectorsFirst)
{
    Frequency(1000.0, 6000);
    View({DocNeuron("F", Every(7, 800))});
    Defaults(kSpectrogram);
    Set("Shift (sec)", 0.001);
    Set("Number of Shifts", 20000.0);
    Room(16);
    EXPECT_EQ(Run(kSpectrogram), 0);
    EXPECT_EQ(m_Doc->m_LastError, kNotEnoughMemory);
    EXPECT_TRUE(m_Results.empty());
}

// The limit on a spectrogram's values counts the shift vectors of every
// variable, as the perievent form's does: 300,000 shifts of 128 values fit
// for one variable, not for four.
TEST_F(AnalysisMemoryGateTest, SpectrogramLimitCountsEveryVariable)
{
    Frequency(1000.0, 6000);
    std::vector<CPar*> vars;
    for (const char* name : {"A", "B", "C", "D"})
        vars.push_back(DocNeuron(name, Every(7, 800)));
    View(vars);
    Defaults(kSpectrogram);
    Set("Shift (sec)", 0.001);
    Set("Number of Shifts", 300000.0);
    // Room is pinned to what a watched work needs to start: on the refusal
    // nothing is allocated at all.
    Room(64);
    EXPECT_EQ(Run(kSpectrogram), 0);
    EXPECT_EQ(LastMessage(), "Invalid 'Shift' and 'Number of Shifts' values.\nThe spectrogram would need more than "
                             "100000000 values. Use fewer or shorter shifts.");
    EXPECT_TRUE(m_Results.empty());
}

// Groups of sizes around what a histogram of millions of bins needs: each
// size either computes or refuses, and none ends the program. An ask
// that left the group full to the byte let the small pieces that follow
// it (the peak and trough statistics, the result's own vectors) pass the
// limit unasked. The perievent histogram takes 4,000,000 bins; the
// crosscorrelogram, whose shift predictor makes each size cost more, an
// eighth of them, which meets the same margins.
struct SweepCase {
    const char* name;
    int type;
    double xmin;
    double xmax;
    int shiftPredictor;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class GroupSweepTest : public AnalysisMemoryGateTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(GroupSweepTest, NoGroupSizeEndsTheProgram)
{
    const SweepCase& c = GetParam();
    Frequency(40000.0, 40000 * 200);
    CPar* ref = DocEvent("Ev", Every(400000, 15));
    View({ref, DocNeuron("A", Every(997, 8000))});
    Defaults(c.type);
    if (c.shiftPredictor)
        SetInt("Shift-predictor", c.shiftPredictor);
    Set("XMin (sec)", c.xmin);
    Set("XMax (sec)", c.xmax);
    Set("Bin (sec)", 0.000025); // one tick: 40,000 bins a second
    std::string outcomes;
    std::map<int64_t, GroupOutcome> seen;
    const auto at = [this, &c, &outcomes, &seen](int64_t mb) {
        if (const auto it = seen.find(mb); it != seen.end())
            return it->second;
        const GroupOutcome outcome = RunInMemoryGroup(mb << 20, [this, &c] { return Run(c.type) == 1; });
        seen[mb] = outcome;
        outcomes += std::to_string(mb) + " MB " + (std::ostringstream() << outcome).str() + "; ";
        EXPECT_NE(outcome, GroupOutcome::Killed) << c.name << " in a group of " << mb << " MB: " << outcomes;
        return outcome;
    };
    // A coarse sweep finds where refusals end and results begin (the
    // sizes above the first that computes only compute again); halving
    // narrows that to 10 MB, and 10 MB steps walk the sizes around it, where
    // an ask that fits to the byte would let the pieces after it pass the
    // limit.
    int64_t refused = 0;
    int64_t done = 0;
    for (const int64_t mb : {10, 60, 120, 200, 300, 400}) {
        const GroupOutcome outcome = at(mb);
        if (outcome == GroupOutcome::Refused)
            refused = mb;
        if (outcome == GroupOutcome::Done) {
            done = mb;
            break;
        }
    }
    // The sweep passes from refusals to results.
    ASSERT_TRUE(refused && done) << outcomes;
    while (done - refused > 10) {
        const int64_t middle = (refused + done) / 20 * 10;
        const GroupOutcome outcome = at(middle);
        ASSERT_NE(outcome, GroupOutcome::Killed);
        (outcome == GroupOutcome::Done ? done : refused) = middle;
    }
    for (int64_t mb = std::max<int64_t>(10, refused - 20); mb <= done + 10; mb += 10)
        at(mb);
}

INSTANTIATE_TEST_SUITE_P(Paths, GroupSweepTest,
                         ::testing::Values(SweepCase{"Perievent histogram", 3, 0.0, 100.0, 0},
                                           SweepCase{"Crosscorrelogram with shift predictor", 4, -6.25, 6.25, 3}));

// The statistics of peak and trough read the background bins where they
// lie: nothing of them grows with the bins once the histogram is made.
TEST_F(AnalysisMemoryGateTest, PeakTroughStatisticsTakeNoMemoryThatGrowsWithTheBins)
{
    CPar histogram("h", PAR_VECTOR);
    histogram.m_Values.assign(6000000, 1.0); // 48 MB
    histogram.m_Values[3000000] = 9.0;
    ParList params;
    CPar result("r", PAR_LIST);
    Room(4096);
    EXPECT_NO_THROW({
        const CRoomWatch watch;
        Room(0); // the histogram took the rest
        AddPeakTroughStatistics(params, &histogram, 6000000, 0.0, 0.001, &result);
    });
    Room(4096);
    ASSERT_EQ(result.m_SubValues.size(), 12u);
    EXPECT_EQ(result.m_SubValues[0]->m_Name, "Background Mean");
    EXPECT_NEAR(result.m_SubValues[0]->m_Value, 1.0, 1e-12);
    EXPECT_NEAR(result.m_SubValues[2]->m_Value, 0.0, 1e-12); // no spread: z 0
}

} // namespace
