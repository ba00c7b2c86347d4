// Each descriptor row held by what the program does with it: the X range
// commands, the default axis titles, the columns of the numerical results,
// the axes and colour bar of the graphs, the colour-scale settings, the 3D
// view's shape and the layout of reference tables, every type in each table.
// A row edit that changes any of these fails here; one that changes nothing
// visible needs no edit here.
#include "analyses/AnalysisDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analyses/Dispatch.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "block/Block.h"
#include "block/DefaultAxisTitles.h"
#include "graphics/Graph.h"
#include "graphics/SceneData.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"
#include "platform/Options.h"
#include "tests/analyses/AnalysisDocFixture.h"
#include "tests/support/FakeBlockView.h"
#include "tests/support/RoomForSnapshots.h"

namespace {

using T = AnalysisType;

// The numbers of the named types.
std::set<int> Types(std::initializer_list<AnalysisType> types)
{
    std::set<int> numbers;
    for (AnalysisType type : types)
        numbers.insert(AnalysisTypeNumber(type));
    return numbers;
}

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

int FakeCompute(CQelDoc&, ParList&, ParList&, int* firstGraph, IAnalysisView*, CBlock*)
{
    *firstGraph = 0;
    return 1;
}

CPar* Vector(const char* name, std::vector<double> values)
{
    auto* v = new CPar(name, 0, 0.0, 1.0, 0);
    v->m_Values = std::move(values);
    return v;
}

CPar* List(const char* name, std::vector<CPar*> entries)
{
    auto* list = new CPar(name, PAR_LIST);
    list->m_SubValues = std::move(entries);
    return list;
}

// A document of 60 s at 1 kHz (a tick is 1 ms) with two neurons shown in the
// view, and every analysis replaced by one that gives nothing.
class DescriptorRowTest : public AnalysisDocTest {
protected:
    DescriptorRowTest() : m_SavedOptions(GetCoreOptions()), m_Doc(MakeDoc(1000.0, 60.0))
    {
        GetCoreOptions().m_RecalcBin = 1;
        m_Doc->m_Neurons = {Timestamps("Neuron01a", {100, 900}, 1000.0), Timestamps("Neuron02a", {300}, 1000.0)};
        m_View.m_Vars = m_Doc->m_Neurons;
        for (int type = 0; type < kAnalysisTypeCount; ++type)
            m_Replaced.emplace_back(type, SetAnalysisCompute(type, &FakeCompute));
    }
    ~DescriptorRowTest() override
    {
        for (const auto& [type, compute] : m_Replaced)
            SetAnalysisCompute(type, compute);
        GetCoreOptions() = m_SavedOptions;
    }

    std::unique_ptr<CBlock> MakeBlock(int type)
    {
        auto block = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), type);
        block->SetView(&m_View);
        block->SetFunction(type, m_Doc.get());
        AssumeRoomForSnapshots(*block);
        return block;
    }

    CCoreOptions m_SavedOptions;
    std::unique_ptr<CQelDoc> m_Doc;
    FakeBlockView m_View;
    std::vector<std::pair<int, AnalysisCompute>> m_Replaced;
};

// ---------------------------------------------------------------------------
// The X range commands

enum Command { In, Out, Right, Left };

void RunCommand(CBlock& block, Command c)
{
    switch (c) {
    case In: block.DecreaseXRange(); break;
    case Out: block.IncreaseXRange(); break;
    case Right: block.ShiftXRangeRight(); break;
    case Left: block.ShiftXRangeLeft(); break;
    }
}

// The parameters the commands move: minimum, maximum and bin, handed to f as
// the name constants themselves, whatever their type.
template <class F>
void WithRangeNames(int type, F f)
{
    using namespace ParamName;
    switch (type) {
    case 1: f(kMinIntervalSec, kMaxIntervalSec, kBinSec); break;
    case 11: f(kPoincareMinIntSec, kPoincareMaxIntSec, kBinSec); break;
    case 17: f(kXMinPsthSec, kXMaxPsthSec, kBinPsthSec); break;
    default: f(kXMinSec, kXMaxSec, kBinSec); break;
    }
}

template <class Name>
void Erase(CParList& params, const Name& name)
{
    if (CPar* par = FindParameter(params, name)) {
        params.erase(std::find(params.begin(), params.end(), par));
        delete par;
    }
}

// What a case takes away from the type's list (a block from an older file):
// the bin alone, or an end and the bin.
enum Missing { None, NoMax, NoMin, NoBin };

struct Range {
    double min, max, bin; // kAbsent where the type's list has no such entry
};

void ExpectRange(const Range& got, const Range& want, const std::string& what)
{
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : std::fabs(a - b) < 1e-9; };
    EXPECT_TRUE(same(got.min, want.min)) << what << ": min " << got.min << ", not " << want.min;
    EXPECT_TRUE(same(got.max, want.max)) << what << ": max " << got.max << ", not " << want.max;
    EXPECT_TRUE(same(got.bin, want.bin)) << what << ": bin " << got.bin << ", not " << want.bin;
}

// The types whose zoom and shift commands move a minimum and a maximum.
std::set<int> RangedTypes()
{
    return Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram, T::PerieventHistogram,
                  T::Crosscorrelogram, T::Raster, T::PerieventRaster, T::JointPsth, T::CumulativeGraph,
                  T::InstantFrequency, T::IntervalsVsTime, T::PoincareMap, T::SynchronyVsTime, T::TrialBinCounts,
                  T::PsthVsTime, T::CorrWithContinuous, T::Regularity});
}

// The types whose commands leave every parameter as it was.
std::set<int> TypesWithoutARange()
{
    return Types({T::PowerSpectra, T::Bursts, T::PrincipalComponents, T::PlaceCells, T::ReverseCorrelation,
                  T::EpochCounts, T::Coherence, T::PeriSpectrogram});
}

class XRangeRowTest : public DescriptorRowTest {
protected:
    // The range the user sees after the command, from the given start.
    Range After(int type, Command command, Missing missing, const Range& start)
    {
        auto block = MakeBlock(type);
        Range got{};
        WithRangeNames(type, [&](const auto& min, const auto& max, const auto& bin) {
            CParList& params = block->m_Params;
            SetParameterDouble(params, min, start.min);
            SetParameterDouble(params, max, start.max);
            SetParameterDouble(params, bin, start.bin);
            if (missing == NoMax || missing == NoMin || missing == NoBin)
                Erase(params, bin);
            if (missing == NoMax)
                Erase(params, max);
            if (missing == NoMin)
                Erase(params, min);
            RunCommand(*block, command);
            got = {GetParameterDouble(params, min, kAbsent), GetParameterDouble(params, max, kAbsent),
                   GetParameterDouble(params, bin, kAbsent)};
        });
        return got;
    }
};

} // namespace

TEST(AnalysisDescriptors, NumbersConvertOnlyInsideTheTypeRange)
{
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        ASSERT_TRUE(AnalysisTypeFromNumber(type).has_value()) << type;
        EXPECT_EQ(AnalysisTypeNumber(*AnalysisTypeFromNumber(type)), type);
        EXPECT_EQ(AnalysisTypeNumber(DescribeAnalysis(type).m_Type), type);
    }
    EXPECT_EQ(AnalysisTypeNumber(AnalysisType::Regularity), 19);
    EXPECT_EQ(AnalysisTypeNumber(AnalysisType::PeriSpectrogram), 25);
    for (int number : {-1, kAnalysisTypeCount, 100, 65535}) {
        EXPECT_FALSE(AnalysisTypeFromNumber(number).has_value()) << number;
        // A number from a file that names no analysis asks for nothing.
        const AnalysisDescriptor& none = DescribeAnalysis(number);
        EXPECT_EQ(none.m_XRange.m_Kind, XRangeKind::None);
        EXPECT_EQ(none.m_ResultLayout, ResultLayout::Plain);
        EXPECT_EQ(none.m_Drawing, GraphDrawing::None);
        EXPECT_FALSE(none.m_ColorScaleSettings || none.m_YAxisColorBar || none.m_HideXAxis || none.m_HideYAxis);
        EXPECT_EQ(GetAnalysisTypeInfo(number), nullptr);
    }
}

// Zoom in and out and shifts from one start, each type's outcome. The
// document ends at 60 s; a missing end reads the type's default, a missing
// bin its size test's. Every type with a minimum and maximum is in every
// action; the types without a range and the spectrogram follow below.
TEST_F(XRangeRowTest, ZoomAndShiftOfEveryTypeWithARange)
{
    const std::set<int> ranged = RangedTypes();
    const struct Case {
        Command command;
        Missing missing;
        Range start;
        std::set<int> types;
        Range want;
    } cases[] = {
        // Zoom in takes a quarter off each end; a minimum at 0 stays for the
        // interval types; the bin follows the range where it is rescaled.
        {In, None, {0, 0.4, 0.004},
         Types({T::RateHistogram, T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::PerieventRaster,
                T::JointPsth, T::TrialBinCounts, T::PsthVsTime}), {0.1, 0.3, 0.002}},
        {In, None, {0, 0.4, 0.004}, Types({T::IntervalHistogram}), {0, 0.3, 0.003}},
        {In, None, {0, 0.4, 0.004}, Types({T::CorrWithContinuous}), {0.1, 0.3, 0.004}},
        {In, None, {0, 0.4, 0.004}, Types({T::Regularity}), {0, 0.3, 0.004}},
        {In, None, {0, 0.4, 0.004},
         Types({T::Raster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::SynchronyVsTime}),
         {0.1, 0.3, kAbsent}},
        {In, None, {0, 0.4, 0.004}, Types({T::PoincareMap}), {0, 0.3, kAbsent}},
        // Zoom out doubles the span; some types stop at 0.
        {Out, None, {0.05, 0.25, 0.004},
         Types({T::RateHistogram, T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::PerieventRaster,
                T::JointPsth, T::TrialBinCounts, T::PsthVsTime}), {-0.05, 0.35, 0.008}},
        {Out, None, {0.05, 0.25, 0.004}, Types({T::IntervalHistogram}), {0, 0.35, 0.007}},
        {Out, None, {0.05, 0.25, 0.004}, Types({T::CorrWithContinuous}), {-0.05, 0.35, 0.004}},
        {Out, None, {0.05, 0.25, 0.004}, Types({T::Regularity}), {0, 0.35, 0.004}},
        {Out, None, {0.05, 0.25, 0.004},
         Types({T::Raster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::PoincareMap,
                T::SynchronyVsTime}), {0, 0.35, kAbsent}},
        // A bin over half the range refuses a zoom in; without a bin the
        // tick decides.
        {In, None, {0, 0.1, 0.06},
         Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram, T::PerieventHistogram,
                T::Crosscorrelogram, T::PerieventRaster, T::JointPsth, T::TrialBinCounts, T::PsthVsTime,
                T::CorrWithContinuous, T::Regularity}), {0, 0.1, 0.06}},
        {In, None, {0, 0.1, 0.06},
         Types({T::Raster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::SynchronyVsTime}),
         {0.025, 0.075, kAbsent}},
        {In, None, {0, 0.1, 0.06}, Types({T::PoincareMap}), {0, 0.075, kAbsent}},
        // Without a bin parameter the size test takes the type's own bin.
        {In, NoBin, {0, 0.1, 0}, Types({T::RateHistogram}), {0, 0.1, kAbsent}},
        {In, NoBin, {0, 0.1, 0},
         Types({T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::Raster, T::PerieventRaster,
                T::JointPsth, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::SynchronyVsTime,
                T::TrialBinCounts, T::PsthVsTime, T::CorrWithContinuous}), {0.025, 0.075, kAbsent}},
        {In, NoBin, {0, 0.1, 0}, Types({T::IntervalHistogram, T::PoincareMap, T::Regularity}), {0, 0.075, kAbsent}},
        {In, NoBin, {0, 0.012, 0},
         Types({T::RateHistogram, T::CorrWithContinuous, T::Regularity}), {0, 0.012, kAbsent}},
        {In, NoBin, {0, 0.012, 0},
         Types({T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::Raster, T::PerieventRaster,
                T::JointPsth, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::SynchronyVsTime,
                T::TrialBinCounts, T::PsthVsTime}), {0.003, 0.009, kAbsent}},
        {In, NoBin, {0, 0.012, 0}, Types({T::IntervalHistogram, T::PoincareMap}), {0, 0.009, kAbsent}},
        // A missing maximum reads the type's default: the lags' 0.2, the time
        // axis' 100 s, the end of the recording, the intervals' 0.5 s.
        {In, NoMax, {-0.04, 0, 0},
         Types({T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::PerieventRaster, T::JointPsth,
                T::TrialBinCounts, T::PsthVsTime}), {0.02, kAbsent, kAbsent}},
        {In, NoMax, {-0.04, 0, 0},
         Types({T::Raster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::SynchronyVsTime}),
         {24.97, kAbsent, kAbsent}},
        {In, NoMax, {-0.04, 0, 0}, Types({T::RateHistogram}), {14.97, kAbsent, kAbsent}},
        {In, NoMax, {-0.04, 0, 0}, Types({T::IntervalHistogram, T::PoincareMap}), {0.095, kAbsent, kAbsent}},
        {In, NoMax, {-0.04, 0, 0}, Types({T::CorrWithContinuous, T::Regularity}), {-0.005, kAbsent, kAbsent}},
        // A missing minimum: -0.2, 0 or -0.1.
        {In, NoMin, {0, 0.3, 0},
         Types({T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::PerieventRaster, T::JointPsth,
                T::TrialBinCounts, T::PsthVsTime}), {kAbsent, 0.175, kAbsent}},
        {In, NoMin, {0, 0.3, 0},
         Types({T::RateHistogram, T::IntervalHistogram, T::Raster, T::CumulativeGraph, T::InstantFrequency,
                T::IntervalsVsTime, T::PoincareMap, T::SynchronyVsTime}), {kAbsent, 0.225, kAbsent}},
        {In, NoMin, {0, 0.3, 0}, Types({T::CorrWithContinuous, T::Regularity}), {kAbsent, 0.2, kAbsent}},
        // A shift moves by half the span; most types shift a missing end as
        // 0 or 100 instead of their defaults.
        {Right, None, {0.1, 0.3, 0.002},
         Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram, T::PerieventHistogram,
                T::Crosscorrelogram, T::PerieventRaster, T::JointPsth, T::TrialBinCounts, T::PsthVsTime,
                T::CorrWithContinuous, T::Regularity}), {0.2, 0.4, 0.002}},
        {Right, None, {0.1, 0.3, 0.002},
         Types({T::Raster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::PoincareMap,
                T::SynchronyVsTime}), {0.2, 0.4, kAbsent}},
        {Right, NoMin, {0, 0.3, 0},
         Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram, T::PerieventHistogram,
                T::Crosscorrelogram, T::Raster, T::PerieventRaster, T::JointPsth, T::CumulativeGraph,
                T::InstantFrequency, T::IntervalsVsTime, T::PoincareMap, T::SynchronyVsTime, T::TrialBinCounts,
                T::CorrWithContinuous, T::Regularity}), {kAbsent, 0.45, kAbsent}},
        {Right, NoMin, {0, 0.3, 0}, Types({T::PsthVsTime}), {kAbsent, 0.55, kAbsent}},
        {Left, NoMax, {0.1, 0, 0},
         Types({T::Autocorrelogram, T::PerieventHistogram, T::Crosscorrelogram, T::Raster, T::PerieventRaster,
                T::JointPsth, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::SynchronyVsTime,
                T::TrialBinCounts, T::CorrWithContinuous, T::Regularity}), {-49.85, kAbsent, kAbsent}},
        {Left, NoMax, {0.1, 0, 0}, Types({T::RateHistogram}), {-29.85, kAbsent, kAbsent}},
        {Left, NoMax, {0.1, 0, 0}, Types({T::IntervalHistogram, T::PoincareMap}), {-0.1, kAbsent, kAbsent}},
        {Left, NoMax, {0.1, 0, 0}, Types({T::PsthVsTime}), {0.05, kAbsent, kAbsent}},
    };
    // An action is the command, what is missing and the start: every type
    // with a range answers each once.
    std::map<std::tuple<Command, Missing, double, double, double>, std::multiset<int>> typesOf;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        typesOf[{c.command, c.missing, c.start.min, c.start.max, c.start.bin}].insert(c.types.begin(), c.types.end());
        for (int type : c.types)
            ExpectRange(After(type, c.command, c.missing, c.start), c.want,
                        "type " + std::to_string(type) + ", case " + std::to_string(i));
    }
    for (const auto& [action, types] : typesOf)
        EXPECT_EQ(std::vector<int>(types.begin(), types.end()), std::vector<int>(ranged.begin(), ranged.end()))
            << "the action of command " << std::get<0>(action) << ", missing " << std::get<1>(action);
}

// Each type's zoom and shift is tested in one of the tests below.
TEST_F(XRangeRowTest, EveryTypeIsInOneRangeTest)
{
    const std::set<int> ranged = RangedTypes();
    const std::set<int> without = TypesWithoutARange();
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const int lists = static_cast<int>(ranged.count(type) + without.count(type)) +
                          (type == AnalysisTypeNumber(T::Spectrogram) ? 1 : 0);
        EXPECT_EQ(lists, 1) << "type " << type
                            << ": add it to RangedTypes() (and the zoom cases) if its commands move a range, "
                               "else to TypesWithoutARange()";
    }
}

// The spectrogram's range is its start and its number of shifts.
TEST_F(XRangeRowTest, SpectrogramCommandsMoveTheStartAndTheShifts)
{
    using namespace ParamName;
    const struct {
        Command command;
        double start, shifts;
    } cases[] = {{In, 1.2, 4}, {Out, 0.6, 16}, {Right, 1.4, 8}, {Left, 0.6, 8}};
    for (const auto& c : cases) {
        auto block = MakeBlock(24);
        SetParameterDouble(block->m_Params, kStartSec, 1.0);
        SetParameterDouble(block->m_Params, kSpectrogramNumberOfShifts, 8.0);
        SetParameterDouble(block->m_Params, kShiftSec, 0.1);
        RunCommand(*block, c.command);
        EXPECT_NEAR(GetParameterDouble(block->m_Params, kStartSec, kAbsent), c.start, 1e-9) << c.command;
        EXPECT_EQ(GetParameterDouble(block->m_Params, kSpectrogramNumberOfShifts, kAbsent), c.shifts) << c.command;
    }
}

// The types without a range of their own: every command leaves every
// parameter as it was.
TEST_F(XRangeRowTest, TypesWithoutARangeKeepTheirParameters)
{
    for (int type : TypesWithoutARange()) {
        for (Command command : {In, Out, Right, Left}) {
            auto block = MakeBlock(type);
            std::vector<std::pair<double, int>> before;
            for (const CPar* par : block->m_Params)
                before.emplace_back(par->m_Value, par->m_IntValue);
            RunCommand(*block, command);
            std::vector<std::pair<double, int>> after;
            for (const CPar* par : block->m_Params)
                after.emplace_back(par->m_Value, par->m_IntValue);
            EXPECT_EQ(after, before) << type << "/" << command;
        }
    }
}

// ---------------------------------------------------------------------------
// What the graphs and tables show

// The titles a new window's axes get for spikes, at the type's defaults.
TEST_F(DescriptorRowTest, DefaultAxisTitlesOfEveryType)
{
    const struct {
        int type;
        const char* x;
        const char* y;
    } cases[] = {
        {0, "Time (sec)", "Counts/bin"},
        {1, "ISI (sec)", "Counts/bin"},
        {2, "Time (sec)", "Counts/bin"},
        {3, "Time (sec)", "Counts/bin"},
        {4, "Time (sec)", "Counts/bin"},
        {5, "Time (sec)", " "},
        {6, "Time (sec)", " "},
        {7, "Time (sec)", " "},
        {8, "Time (sec)", "Spikes"},
        {9, "Time (sec)", "Frequency (imp/sec)"},
        {10, "Time (sec)", "Interspike Interval (sec)"},
        {11, "i-th ISI (sec)", "i+1-th ISI (sec)"},
        {12, "Time (sec)", "Dist. to the nearest spike (sec)"},
        {13, "Time (sec)", "Trial Number"},
        {14, "Frequency (Hz)", "Power Spectral Density (dB)"},
        {15, "Time (sec)", "Burst Rate (bursts/sec)"},
        {16, "Princ. Comp.", "Neuron Weight in P.C."},
        {17, "PSTH Time (sec)", "Window Time (sec)"},
        {18, "Time (sec)", "Correlation"},
        {19, "Time (sec)", "Interval (msec)"},
        {20, "Time (sec)", " "},
        {21, "X (deg)", "Y (deg)"},
        {22, "Epoch Number", "Counts/epoch"},
        {23, "Frequency (Hz)", "Coherence"},
        {24, "Time (sec)", "Frequency (Hz)"},
        {25, "Time (sec)", "Frequency (Hz)"},
    };
    static_assert(std::size(cases) == kAnalysisTypeCount, "cases has one row per type: add the new type's titles");
    for (const auto& c : cases) {
        ParList params;
        CreateDefaultParameters(*m_Doc, c.type, params);
        EXPECT_EQ(DefaultXAxisTitle(c.type, params, 1.0), c.x) << c.type;
        EXPECT_EQ(DefaultYAxisTitle(c.type, params, true, false), c.y) << c.type;
        DeleteParameters(params);
    }
}

namespace {

// A bin column, then two graphs of three vectors each with the colour limits
// the matrix analyses add (minimum 0 and 1, maximum 5).
struct TwoMatrixGraphs {
    CPar* min[2];
    void GiveTo(CBlock& block)
    {
        std::vector<CPar*> results{List("Bins", {List("m", {Vector("b1", {0}), Vector("b2", {1}), Vector("b3", {2})})})};
        const char* names[2][3] = {{"A1", "A2", "A3"}, {"B1", "B2", "B3"}};
        for (int g = 0; g < 2; ++g) {
            min[g] = new CPar(ResultName::kColorScaleMin, static_cast<double>(g));
            auto* max = new CPar(ResultName::kColorScaleMax, 5.0);
            std::vector<CPar*> vectors;
            for (const char* name : names[g])
                vectors.push_back(Vector(name, {1.0, 2.0}));
            CPar* result = List(g == 0 ? "A" : "B", {List("m", vectors), new CPar("XMin", 0.0),
                                                      new CPar("XMax", 1.0), min[g], max});
            result->m_Low = 0.0;
            result->m_High = 5.0;
            results.push_back(result);
        }
        block.m_Results.assign(results.begin(), results.end());
        block.m_FirstGraph = 1;
        block.m_MaxResultRows = 2;
    }
};

std::string Header(const CBlock& block, int column)
{
    std::string text;
    return block.GetResultCell(0, column, text) ? text : "(none)";
}

} // namespace

// The numerical results of one set of results (the shift predictor and the
// CV graph on where the type has them): one column per result, every vector
// of every result, three columns a graph for the predictor or the CV graph,
// or the bin column then every vector of each graph.
TEST_F(DescriptorRowTest, ResultTableOfEveryType)
{
    const struct {
        std::set<int> types;
        int columns;
        const char* second; // the header of column 2
        const char* last;
    } cases[] = {
        {Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram, T::PerieventHistogram, T::Raster,
                T::PerieventRaster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime, T::PoincareMap,
                T::SynchronyVsTime, T::PowerSpectra, T::Bursts, T::PrincipalComponents, T::CorrWithContinuous,
                T::EpochCounts, T::Coherence}), 3, "A", "B"},
        {Types({T::JointPsth, T::TrialBinCounts, T::PsthVsTime, T::PlaceCells, T::ReverseCorrelation}), 9, "b2", "B3"},
        {Types({T::Crosscorrelogram}), 7, "A", "B\nshprconf"},
        {Types({T::Regularity}), 7, "A\nMean ISI", "B\nCV ISI"},
        {Types({T::Spectrogram, T::PeriSpectrogram}), 7, "A1", "B3"},
    };
    std::set<int> seen;
    for (const auto& c : cases) {
        for (int type : c.types) {
            seen.insert(type);
            auto block = MakeBlock(type);
            SetParameterInt(block->m_Params, ParamName::kShiftPredictor, 1);
            SetParameterInt(block->m_Params, ParamName::kCvGraph, 1);
            TwoMatrixGraphs().GiveTo(*block);
            EXPECT_EQ(block->GetResultColumnCount(), c.columns) << type;
            EXPECT_EQ(Header(*block, 2), c.second) << type;
            EXPECT_EQ(Header(*block, c.columns), c.last) << type;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kAnalysisTypeCount))
        << "each type is in one row of cases: add a new type to the row of what it shows";
}

// The axes the block's graphs show, and a Y axis drawn as a colour bar.
TEST_F(DescriptorRowTest, AxesAndColourBarOfEveryType)
{
    const struct {
        std::set<int> types;
        int xShown, yShown, colourBar;
    } cases[] = {
        {Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram, T::PerieventHistogram,
                T::Crosscorrelogram, T::PerieventRaster, T::CumulativeGraph, T::InstantFrequency, T::IntervalsVsTime,
                T::PoincareMap, T::SynchronyVsTime, T::PowerSpectra, T::Bursts, T::PrincipalComponents,
                T::CorrWithContinuous, T::Regularity, T::EpochCounts, T::Coherence}), 1, 1, 0},
        {Types({T::TrialBinCounts, T::PsthVsTime, T::ReverseCorrelation, T::Spectrogram, T::PeriSpectrogram}), 1, 1, 1},
        {Types({T::Raster}), 1, 0, 0},
        {Types({T::JointPsth, T::PlaceCells}), 0, 0, 0},
    };
    std::set<int> seen;
    for (const auto& c : cases) {
        for (int type : c.types) {
            seen.insert(type);
            auto block = MakeBlock(type);
            TwoMatrixGraphs().GiveTo(*block);
            CGraph* graph = block->GetModelGraph();
            ASSERT_NE(graph, nullptr);
            graph->SetAxesForType(block->m_Results, block->m_FirstGraph, type);
            EXPECT_EQ(graph->GetXAxis()->m_Shown, c.xShown) << type;
            EXPECT_EQ(graph->GetYAxis()->m_Shown, c.yShown) << type;
            graph->SetResult(type, &block->m_Params, block->m_Results[1], 0.0, 5.0, 0);
            EXPECT_EQ(graph->GetYAxis()->m_ColorScaleMode != 0, c.colourBar == 1) << type;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kAnalysisTypeCount))
        << "each type is in one row of cases: add a new type to the row of what it shows";
}

// "Color Scale Properties" with a fixed minimum rewrite the colour limits of
// the results only for the types whose matrices they scale.
TEST_F(DescriptorRowTest, ColourScaleSettingsOfEveryType)
{
    const std::set<int> scaled = Types({T::JointPsth, T::TrialBinCounts, T::PsthVsTime, T::Spectrogram,
                                        T::PeriSpectrogram});
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        auto block = MakeBlock(type);
        TwoMatrixGraphs results;
        results.GiveTo(*block);
        block->m_ColorScaleMinType = 2;
        block->m_ColorScaleFixedMin = -3.0;
        block->UpdateColorScale();
        EXPECT_EQ(results.min[0]->m_Value, scaled.count(type) ? -3.0 : 0.0) << type;
        EXPECT_EQ(results.min[1]->m_Value, scaled.count(type) ? -3.0 : 1.0) << type;
    }
}

// The 3D view: a stack of the results' histograms, one result's matrix (the
// click chooses it) or the parameters only.
TEST(AnalysisDescriptors, ThreeDShapeOfEveryType)
{
    const std::set<int> stack = Types({T::RateHistogram, T::IntervalHistogram, T::Autocorrelogram,
                                       T::PerieventHistogram, T::Crosscorrelogram, T::PowerSpectra, T::Bursts,
                                       T::PrincipalComponents, T::CorrWithContinuous, T::EpochCounts, T::Coherence});
    const std::set<int> matrix = Types({T::JointPsth, T::PsthVsTime, T::PlaceCells, T::ReverseCorrelation,
                                        T::Spectrogram, T::PeriSpectrogram});
    std::vector<CPar*> results;
    for (const char* name : {"A", "B"})
        results.push_back(List(name, {Vector(name, {1.0, 2.0, 3.0}), new CPar("XMin", 0.0), new CPar("XMax", 1.0)}));
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        int clicked = 1;
        const SceneHistogramData d = BuildSceneHistogramData(type, results, 0, clicked, 0);
        const std::string where = "type " + std::to_string(type) + ": a stack or matrix scene is listed in that set";
        EXPECT_EQ(d.m_Built && d.m_Names.size() == 2, stack.count(type) == 1) << where;
        EXPECT_EQ(clicked == -1, matrix.count(type) == 1) << where;
        EXPECT_EQ(d.m_Shown, matrix.count(type) == 0) << type;
    }
    for (CPar* r : results)
        delete r;
}

// Whether the graphs lie freely or in a matrix, by the reference type, the
// filter type and the number of variables: the perievent analyses and the
// crosscorrelogram read the two types each their own way, the rate histogram
// its table of ranges; every other type lies freely whatever they say.
TEST_F(DescriptorRowTest, ReferenceTablesAndRangeTablesPlaceTheGraphs)
{
    using namespace ParamName;
    const struct {
        std::set<int> types;
        bool oneVarRefAndFilter, twoVarsRef, twoVarsRanges;
    } cases[] = {
        {Types({T::PerieventHistogram, T::PerieventRaster, T::EpochCounts}), false, false, true},
        {Types({T::Crosscorrelogram}), true, false, true},
        {Types({T::RateHistogram}), true, true, false},
    };
    auto Where = [](int type) {
        return "type " + std::to_string(type) + ": a type with reference or range tables is in a row of cases";
    };
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        bool oneVarRefAndFilter = true, twoVarsRef = true, twoVarsRanges = true;
        for (const auto& c : cases)
            if (c.types.count(type))
                std::tie(oneVarRefAndFilter, twoVarsRef, twoVarsRanges) =
                    std::tuple(c.oneVarRefAndFilter, c.twoVarsRef, c.twoVarsRanges);
        auto block = MakeBlock(type);
        m_View.m_Vars = {m_Doc->m_Neurons[0]};
        SetParameterInt(block->m_Params, kRefType, 1);
        SetParameterInt(block->m_Params, kIntFilterType, 2);
        EXPECT_EQ(block->UsesFreeLayout(), oneVarRefAndFilter) << Where(type);
        m_View.m_Vars = m_Doc->m_Neurons;
        SetParameterInt(block->m_Params, kIntFilterType, 0);
        EXPECT_EQ(block->UsesFreeLayout(), twoVarsRef) << Where(type);
        SetParameterInt(block->m_Params, kRefType, 0);
        SetParameterInt(block->m_Params, kXMinXMaxType, 2);
        EXPECT_EQ(block->UsesFreeLayout(), twoVarsRanges) << Where(type);
    }
}
