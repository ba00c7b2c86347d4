// A long computation handles the application's events as it goes (that is
// where Esc arrives), and once Esc has stopped it, it handles none again
// and keeps the stop: the run ends at once and reports that it stopped.
// The clock here has always moved on past every throttle, as on a machine
// so slow that each stretch of work between two looks at the flag takes
// long: wherever the computation would handle the events, it does.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "tests/analyses/PopulationFixture.h"

namespace {

// The bytes the heap holds for the program now.
std::int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

class SlowMachine : public FakeAppServices {
public:
    std::uint32_t TickCount() const override { return m_Clock += 1000; }
    void BeginCalculation(const std::string& name) override
    {
        FakeAppServices::BeginCalculation(name);
        m_Handled = 0;
        m_AfterStop = 0;
        m_ReadsAfterStop = 0;
        m_HeapAtStart = HeapInUse();
        m_GrowthAtFirstLook = -1;
    }

    // How much more the heap held at the first handling of the events than
    // at the start of the calculation (-1: none made).
    std::int64_t m_GrowthAtFirstLook = -1;

    // The events are handled; the flag is set at the m_StopAt-th time (0: never).
    int m_StopAt = 0;
    int m_Handled = 0;
    int m_AfterStop = 0;
    // The times the computation asked for the flag once it was set: each
    // ask after the first is work done after Esc.
    mutable int m_ReadsAfterStop = 0;

    int GetCancelFlag() const override
    {
        if (m_CancelRequested && IsCalculating())
            ++m_ReadsAfterStop;
        return FakeAppServices::GetCancelFlag();
    }

protected:
    void ProcessEvents() override
    {
        if (!IsCalculating())
            return;
        if (m_CancelRequested)
            ++m_AfterStop;
        if (m_Handled == 0)
            m_GrowthAtFirstLook = HeapInUse() - m_HeapAtStart;
        if (++m_Handled == m_StopAt)
            m_CancelRequested = 1;
    }

private:
    mutable std::uint32_t m_Clock = 0;
    std::int64_t m_HeapAtStart = 0;
};

struct LongRun {
    const char* name;
    AnalysisType type;
    // Which of the document's variables the window shows.
    bool neurons;
    bool signals;
    std::function<void(ParList&)> settings;
};

class StopLooksTest : public PopulationTest {
protected:
    // Three neurons of some 40000 spikes, events, trials and two signals
    // over 200 s at 10 kHz.
    void SetUp() override
    {
        m_Doc = MakeDoc(10000.0, 200.0);
        Frequency(10000.0, 2000000);
        uint32_t seed = 11;
        for (int k = 0; k < 3; ++k) {
            std::vector<int32_t> ticks;
            for (int32_t t = 5; t < 2000000; t += 20 + static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 26))
                ticks.push_back(t);
            m_Neurons.push_back(DocNeuron(("N" + std::to_string(k + 1)).c_str(), ticks));
        }
        std::vector<int32_t> events;
        for (int32_t t = 5000; t < 1995000; t += 2003)
            events.push_back(t);
        DocEvent("Ev", events);
        DocFilter("Trials", {10000, 500000}, {400000, 1900000});
        std::vector<int16_t> raw(400000);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<int16_t>(std::lround(1000.0 * std::sin(0.01 * static_cast<double>(i))));
        m_Signals.push_back(DocContinuous("AD01", 0, 2000.0, raw, 0.01));
        m_Signals.push_back(DocContinuous("AD02", 0, 2000.0, std::vector<int16_t>(raw.rbegin(), raw.rend()), 0.01));
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
    }
    int ReferenceOf(const char* name)
    {
        for (int i = 0; i < m_Doc->GetReferenceVarCount(); ++i)
            if (m_Doc->GetReferenceVar(i)->m_Name == name)
                return i;
        return -1;
    }
    int TimestampVariableOf(const char* name)
    {
        for (int i = 0; i < m_Doc->GetTimestampVarCount(); ++i)
            if (m_Doc->GetTimestampVar(i)->m_Name == name)
                return i;
        return -1;
    }
    void Prepare(const LongRun& run)
    {
        Defaults(static_cast<int>(run.type));
        run.settings(m_Params);
        std::vector<CPar*> shown;
        if (run.neurons)
            shown = m_Neurons;
        if (run.signals)
            shown.insert(shown.end(), m_Signals.begin(), m_Signals.end());
        View(shown);
    }
    int RunStoppedAt(const LongRun& run, int handled)
    {
        Prepare(run);
        // What the last run made is gone before the calculation starts.
        DeleteParameters(m_Results);
        m_Machine.m_StopAt = handled;
        CCalculationScope calculation("a test");
        return Run(static_cast<int>(run.type));
    }

    std::vector<CPar*> m_Neurons;
    std::vector<CPar*> m_Signals;
    SlowMachine m_Machine;
};

std::vector<LongRun> LongRuns(const std::function<int(const char*)>& reference,
                              const std::function<int(const char*)>& timestampVariable)
{
    using namespace ParamName;
    using T = AnalysisType;
    const int ev = reference("Ev");
    const int n1 = reference("N1");
    const int bottom = timestampVariable("N1");
    return {
        {"rate histograms", T::RateHistogram, true, false, [](ParList& p) { SetParameterDouble(p, kBinSec, 0.0001); }},
        {"interval histograms", T::IntervalHistogram, true, false,
         [](ParList& p) {
             SetParameterDouble(p, kMaxIntervalSec, 20.0);
             SetParameterDouble(p, kBinSec, 0.0001);
         }},
        {"perievent histograms of signals", T::PerieventHistogram, false, true,
         [ev](ParList& p) {
             SetParameterInt(p, kReference, ev);
             SetParameterDouble(p, kBinSec, 0.0005);
         }},
        {"perievent rasters of signals", T::PerieventRaster, false, true,
         [ev](ParList& p) {
             SetParameterInt(p, kReference, ev);
             SetParameterInt(p, kHistogram, 1);
             SetParameterDouble(p, kBinSec, 0.0005);
         }},
        {"joint PSTHs", T::JointPsth, true, false,
         [ev, bottom](ParList& p) {
             SetParameterInt(p, kReference, ev);
             SetParameterInt(p, kBottomNeuron, bottom);
             SetParameterDouble(p, kBinSec, 0.002);
         }},
        {"synchrony", T::SynchronyVsTime, true, false,
         [n1](ParList& p) {
             SetParameterInt(p, kReference, n1);
             SetParameterDouble(p, kXMaxSec, 200.0);
         }},
        {"trial bin counts of signals", T::TrialBinCounts, false, true,
         [ev](ParList& p) {
             SetParameterInt(p, kReference, ev);
             SetParameterDouble(p, kBinSec, 0.001);
         }},
        {"bursts", T::Bursts, true, false, [](ParList& p) { SetParameterDouble(p, kRateHistBin, 0.0001); }},
        {"correlations with a signal", T::CorrWithContinuous, true, false,
         [](ParList& p) {
             SetParameterInt(p, kBinType, 1);
             SetParameterDouble(p, kBinSec, 0.001);
         }},
        {"PSTHs versus time of signals", T::PsthVsTime, false, true,
         [ev](ParList& p) {
             SetParameterInt(p, kReference, ev);
             SetParameterDouble(p, kBinPsthSec, 0.0005);
             SetParameterDouble(p, kDurationSec, 100.0);
             SetParameterDouble(p, kShiftSec, 10.0);
             SetParameterDouble(p, kPsthVsTimeNumberOfShifts, 10.0);
         }},
        {"epoch counts", T::EpochCounts, true, false,
         [ev](ParList& p) {
             SetParameterInt(p, kReference, ev);
             // 40 epochs of 10 ms (in ticks) from -0.2 s to 0.2 s.
             if (CPar* epochs = FindParameter(p, kEpochs))
                 for (int i = 0; i < 40; ++i) {
                     auto* epoch = new CPar("epoch", 0.0);
                     epoch->m_Low = -2000.0 + 100.0 * i;
                     epoch->m_High = epoch->m_Low + 100.0;
                     epochs->m_SubValues.push_back(epoch);
                 }
         }},
    };
}

// Smoothing, normalisation and every bin column: each of the loops the
// computations make a stretch at a time.
void Extras(ParList& p)
{
    using namespace ParamName;
    SetParameterInt(p, kSmooth, 2);
    SetParameterDouble(p, kSmWidth, 9.0);
    for (int which = 0; which < 3; ++which)
        SetAddToResultsFlag(p, which, 1);
}

// The computations whose long loops go a stretch at a time.
std::vector<LongRun> StretchedRuns(const std::function<int(const char*)>& reference)
{
    using namespace ParamName;
    using T = AnalysisType;
    const int ev = reference("Ev");
    return {
        {"rate histograms, smoothed and normalised", T::RateHistogram, true, false,
         [](ParList& p) {
             SetParameterDouble(p, kBinSec, 0.001);
             SetParameterInt(p, kNormalization, 1);
             Extras(p);
         }},
        {"rate histograms of signals", T::RateHistogram, false, true,
         [](ParList& p) {
             SetParameterDouble(p, kBinSec, 0.001);
             Extras(p);
         }},
        {"trial bin counts", T::TrialBinCounts, true, false,
         [ev](ParList& p) {
             SetParameterInt(p, kReference, ev);
             SetParameterDouble(p, kBinSec, 0.001);
         }},
        {"correlations with a signal, smoothed", T::CorrWithContinuous, true, false,
         [](ParList& p) {
             SetParameterInt(p, kBinType, 1);
             SetParameterDouble(p, kBinSec, 0.001);
             Extras(p);
         }},
    };
}

// Once a computation has seen the flag it does no more work: it asks for
// the flag no more. The principal components' correlations went on with a
// pass over the bins for every variable left after Esc.
TEST_F(StopLooksTest, AStoppedComputationReturnsWithoutAnotherPass)
{
    using namespace ParamName;
    // Nine neurons, so that many rows of correlations are left after a stop.
    for (int k = 3; k < 9; ++k) {
        std::vector<int32_t> ticks;
        for (int32_t t = 7 + k; t < 2000000; t += 23 + 3 * k)
            ticks.push_back(t);
        m_Neurons.push_back(DocNeuron(("N" + std::to_string(k + 1)).c_str(), ticks));
    }
    m_Doc->UpdateVariableLists(SELECT_NEURONS);
    const LongRun run{"principal components", AnalysisType::PrincipalComponents, true, false,
                      [](ParList& p) { SetParameterDouble(p, kBinSec, 0.001); }};
    ASSERT_EQ(RunStoppedAt(run, 0), 1) << m_Doc->m_LastError;
    const int whole = m_Machine.m_Handled;
    ASSERT_GT(whole, 20);
    for (const int at : {1, whole / 3, whole / 2, 2 * whole / 3, 3 * whole / 4, whole - 2}) {
        SCOPED_TRACE(at);
        const int result = RunStoppedAt(run, at);
        if (m_Machine.m_Handled < at)
            continue;
        EXPECT_EQ(result, 0);
        EXPECT_LE(m_Machine.m_ReadsAfterStop, 1) << "went on after Esc";
    }
}

// Two result lists alike in every name, text and number, to the last bit.
::testing::AssertionResult SameResults(const ParList& a, const ParList& b, const std::string& where = "results")
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << where << ": " << a.size() << " entries, not " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const CPar* p = a[i];
        const CPar* q = b[i];
        const std::string at = where + "/" + (p ? p->m_Name : std::string("null"));
        if (!p || !q) {
            if (p != q)
                return ::testing::AssertionFailure() << at << ": one is null";
            continue;
        }
        const double numbers[] = {p->m_Value, p->m_X, p->m_Y, p->m_Low, p->m_High, p->m_Extra1};
        const double others[] = {q->m_Value, q->m_X, q->m_Y, q->m_Low, q->m_High, q->m_Extra1};
        if (p->m_Name != q->m_Name || p->m_Text != q->m_Text || p->m_Type != q->m_Type ||
            p->m_IntValue != q->m_IntValue || std::memcmp(numbers, others, sizeof numbers) != 0)
            return ::testing::AssertionFailure() << at << ": differs";
        if (p->m_Values.size() != q->m_Values.size() ||
            (!p->m_Values.empty() &&
             std::memcmp(p->m_Values.data(), q->m_Values.data(), p->m_Values.size() * sizeof(double)) != 0))
            return ::testing::AssertionFailure() << at << ": its values differ";
        if (const ::testing::AssertionResult same = SameResults(p->m_SubValues, q->m_SubValues, at); !same)
            return same;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(StopLooksTest, ComputationsInStretchesGiveTheResultsOfOnePass)
{
    for (const LongRun& run : StretchedRuns([this](const char* name) { return ReferenceOf(name); })) {
        SCOPED_TRACE(run.name);
        Prepare(run);
        // Outside a calculation each loop is one stretch and nothing looks
        // at the flag.
        ASSERT_EQ(Run(static_cast<int>(run.type)), 1) << m_Doc->m_LastError;
        ParList once;
        once.swap(m_Results);
        ASSERT_EQ(RunStoppedAt(run, 0), 1) << m_Doc->m_LastError;
        EXPECT_GT(m_Machine.m_Handled, 3 * static_cast<int>(m_View.m_Vars.size()))
            << "the events were handled in the loops";
        EXPECT_TRUE(SameResults(m_Results, once));
        DeleteParameters(once);
    }
}

// Wherever Esc comes, the run ends with no results. The looks come by the
// clock, so a run may make fewer than the one before: a look it never made
// stops nothing, and that run is whole.
TEST_F(StopLooksTest, AComputationStoppedAnywhereInItsStretchesLeavesNoResults)
{
    for (const LongRun& run : StretchedRuns([this](const char* name) { return ReferenceOf(name); })) {
        SCOPED_TRACE(run.name);
        ASSERT_EQ(RunStoppedAt(run, 0), 1) << m_Doc->m_LastError;
        const int whole = m_Machine.m_Handled;
        for (const int at : {1, 2, 3, whole / 5, whole / 3, whole / 2, 2 * whole / 3, whole - 1, whole}) {
            if (at < 1)
                continue;
            SCOPED_TRACE(at);
            const int result = RunStoppedAt(run, at);
            if (m_Machine.m_Handled < at) {
                EXPECT_EQ(result, 1);
                continue;
            }
            EXPECT_EQ(result, 0);
            EXPECT_EQ(m_Machine.m_AfterStop, 0) << "handled the events again after Esc";
            EXPECT_TRUE(m_Results.empty());
        }
    }
}

TEST_F(StopLooksTest, LongComputationsHandleTheEventsAsTheyGoAndNoneOnceStopped)
{
    for (const LongRun& run : LongRuns([this](const char* name) { return ReferenceOf(name); },
                                       [this](const char* name) { return TimestampVariableOf(name); })) {
        SCOPED_TRACE(run.name);
        ASSERT_EQ(RunStoppedAt(run, 0), 1) << m_Doc->m_LastError;
        const int variables = static_cast<int>(m_View.m_Vars.size());
        EXPECT_GE(m_Machine.m_Handled, variables) << "the events are handled as each variable is computed";
        const int whole = m_Machine.m_Handled;
        for (const int at : {1, whole / 2}) {
            SCOPED_TRACE(at);
            EXPECT_EQ(RunStoppedAt(run, at), 0);
            EXPECT_EQ(m_Machine.m_AfterStop, 0) << "handled the events again after Esc";
            EXPECT_EQ(m_Machine.GetCancelFlag(), 1) << "Esc is kept until the computation returns";
            EXPECT_TRUE(m_Results.empty());
        }
    }
}

// Reverse correlation looks at Esc while it adds up the frames before each
// spike and while it writes the 3D matrix, not only between the variables:
// with large frames or many events one variable's pass is long.
TEST_F(StopLooksTest, AReverseCorrelationLooksWithinEachVariable)
{
    using namespace ParamName;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("qel_stoplooks_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string stimulus = (folder / "stimulus.txt").string();
    const std::string matrix = (folder / "matrix.csv").string();
    {
        // A frame of 4 x 4 one-digit pixels for each event.
        std::ofstream out(stimulus);
        uint32_t seed = 7;
        for (int frame = 0; frame < 1000; ++frame) {
            for (int row = 0; row < 4; ++row) {
                for (int j = 0; j < 4; ++j)
                    out << static_cast<char>('0' + ((seed = seed * 1103515245u + 12345u) >> 16) % 10);
                out << '\n';
            }
            out << '\n';
        }
    }
    const int ev = ReferenceOf("Ev");
    const LongRun run{"reverse correlation", AnalysisType::ReverseCorrelation, true, false, [&](ParList& p) {
                          SetParameterInt(p, kReference, ev);
                          SetParameterString(p, kStimSequenceFile, stimulus.c_str());
                          SetParameterDouble(p, kCharPerPixel, 1.0);
                          SetParameterDouble(p, kPixelsInRow, 4.0);
                          SetParameterDouble(p, kRowsInImage, 4.0);
                          SetParameterDouble(p, kTimeMinSec, -0.5);
                          SetParameterDouble(p, kTimeMaxSec, 0.0);
                          SetParameterDouble(p, kTimeBinSec, 0.002);
                          SetParameterDouble(p, kShowSliceAt, -0.2);
                          SetParameterInt(p, kSave3DMatrix, 1);
                          SetParameterString(p, kSaveFile, matrix.c_str());
                      }};
    Prepare(run);
    ASSERT_EQ(Run(static_cast<int>(run.type)), 1) << m_Doc->m_LastError;
    ParList once;
    once.swap(m_Results);
    std::ifstream first(matrix, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(written.empty());

    ASSERT_EQ(RunStoppedAt(run, 0), 1) << m_Doc->m_LastError;
    const int whole = m_Machine.m_Handled;
    EXPECT_GT(whole, 3 * static_cast<int>(m_View.m_Vars.size())) << "the events were handled within the variables";
    EXPECT_TRUE(SameResults(m_Results, once));
    std::ifstream again(matrix, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), written);
    DeleteParameters(once);

    fs::remove(matrix);
    for (const int at : {2, whole / 3, whole / 2, whole - 1}) {
        SCOPED_TRACE(at);
        const int result = RunStoppedAt(run, at);
        if (m_Machine.m_Handled < at)
            continue;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(m_Machine.m_AfterStop, 0) << "handled the events again after Esc";
        EXPECT_LE(m_Machine.m_ReadsAfterStop, 1) << "went on after Esc";
        EXPECT_TRUE(m_Results.empty());
        EXPECT_FALSE(fs::exists(matrix)) << "a stopped run leaves no matrix file";
    }
    fs::remove_all(folder);
}

// Esc is heard before the arrays sized by the recording are made: a stop at
// the first look returns with none of them made, and so at once. The heap
// grows by some hundreds of kilobytes for each array of the bins of 200 s at
// 1 ms; before the first look it holds only what the settings make.
TEST_F(StopLooksTest, TheFirstLookComesBeforeTheArraysSizedByTheRecording)
{
    constexpr std::int64_t kSettingsBytes = 256 * 1024;
    const std::vector<LongRun> runs = LongRuns([this](const char* name) { return ReferenceOf(name); },
                                               [this](const char* name) { return TimestampVariableOf(name); });
    for (const LongRun& run : runs) {
        SCOPED_TRACE(run.name);
        EXPECT_EQ(RunStoppedAt(run, 1), 0);
        EXPECT_GE(m_Machine.m_Handled, 1) << "the events were handled";
        EXPECT_LT(m_Machine.m_GrowthAtFirstLook, kSettingsBytes) << "bytes made before the first look";
        EXPECT_EQ(m_Machine.m_AfterStop, 0);
        EXPECT_TRUE(m_Results.empty());
    }
}

} // namespace
