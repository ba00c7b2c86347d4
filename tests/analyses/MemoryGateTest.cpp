// Analyses whose settings ask for more memory than there is room for stop
// with "Not enough memory." (or their own refusal) before the kernel would
// end the program: a result made of many pieces under the size a single
// allocation asks at meets the gate as it grows, and a size known in
// advance is asked for before the work. The room is pinned small.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "platform/MemoryStatus.h"
#include "tests/analyses/PopulationFixture.h"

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
    // Room is pinned small: on the refusal nothing is allocated at all.
    Room(16);
    EXPECT_EQ(Run(kSpectrogram), 0);
    EXPECT_EQ(LastMessage(), "Invalid 'Shift' and 'Number of Shifts' values.\nThe spectrogram would need more than "
                             "100000000 values. Use fewer or shorter shifts.");
    EXPECT_TRUE(m_Results.empty());
}

} // namespace
