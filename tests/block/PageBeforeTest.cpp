// The page before a computation: what a stopped or refused computation gives
// back, by every road a page is computed.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyses/AnalysisEffects.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/PageBefore.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"
#include "tests/block/BlockFixture.h"
#include "tests/support/cache/TestCache.h"

namespace {

constexpr int kCrosscorrelograms = 3;

const ParameterName kBin = ParameterName::FromText("Bin (sec)");
const ParameterName kReference = ParameterName::FromText("Reference");

// The whole page (parameters, results, layout) as its stream.
std::vector<unsigned char> PageBytes(CBlock& block)
{
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(block.StoreState(bytes));
    return bytes;
}

// A digest of the page's stream (FNV-1a), for a test whose room the
// stream of a big page would take: the page's results, whose bytes are
// left out where `withResults` is false, compared as the very objects.
uint64_t PageDigest(CBlock& block, bool withResults)
{
    std::vector<CPar*> results;
    if (!withResults)
        results.swap(block.m_Results);
    uint64_t digest = 14695981039346656037ull;
    for (const unsigned char byte : PageBytes(block))
        digest = (digest ^ byte) * 1099511628211ull;
    if (!withResults)
        results.swap(block.m_Results);
    return digest;
}

std::string ChosenName(const CBlock& block, ParameterName name)
{
    CPar* par = block.FindParameter(name);
    if (!par || par->SelectChoice(par->m_IntValue) <= 0)
        return "<none>";
    std::string text = par->m_Text;
    CutNameAtBlank(text);
    return text;
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class PageBeforeTest : public BlockTest {
protected:
    void TearDown() override { SetMemoryStatusSource({}); }
    // The room the memory gate sees, in MB.
    static void Room(int64_t mb)
    {
        SetMemoryStatusSource([mb] { return MemoryStatus{4096, mb, 0}; });
    }
    // The computation stops (Esc) or is refused, once.
    void EndNextComputation(bool stop)
    {
        s_Fake.during = [this, stop] {
            s_Fake.during = nullptr;
            if (stop)
                m_App.SetCancelFlag(1);
            else {
                s_Fake.fail = true;
                s_Fake.error = "Invalid Bin";
            }
        };
    }
    void Reset()
    {
        s_Fake.fail = false;
        s_Fake.error.clear();
        s_Fake.during = nullptr;
        m_App.m_Messages.clear();
    }
    // A block of the type over a page of 9 MB, over the size always kept,
    // made by the fake; the type's own computation is then put back.
    std::unique_ptr<CBlock> OverABigPage(int type)
    {
        UseFakeAnalysis(type);
        s_Fake.graphs.assign(1, FakeGraphResult{m_Neuron1, 0.0, 1.0, 1100000});
        auto block = MakeBlock(type);
        EXPECT_EQ(block->Recalculate(), 1);
        SetAnalysisCompute(type, m_Replaced.back().second);
        EXPECT_TRUE(CBlock::ResultsLargerThan(block->m_Results, CBlock::kResultsKeptAside));
        return block;
    }
    // The memory gate sees a group of groupMB around the heap the test
    // takes beyond what it held at heapAtStart.
    static void Group(int64_t groupMB, size_t heapAtStart)
    {
        SetMemoryStatusSource([heapAtStart, group = groupMB << 20] {
            const int64_t used = static_cast<int64_t>(HeapInUse()) - static_cast<int64_t>(heapAtStart);
            return MemoryStatus{4096, std::max<int64_t>(0, group - used) >> 20, 0};
        });
    }
};

// How the page came to be, and how the computation that is then stopped or
// refused starts.
enum class Road { Apply, VariableAddedBeforeReference, Undo, AnotherAnalysis, BigPage };

} // namespace

TEST_F(PageBeforeTest, AStoppedOrRefusedComputationGivesBackThePageBeforeByEveryRoad)
{
    UseFakeAnalysis(kCrosscorrelograms);
    UseFakeAnalysis(1);
    const std::filesystem::path snapshots = TestDiskFolder("page-before");
    CBlock::SetSnapshotFolder(snapshots.string() + "/", 3);
    Room(100000);
    const struct {
        const char* name;
        Road road;
    } roads[] = {{"apply, F5, a tick, a script, online", Road::Apply},
                 {"a variable added before the reference", Road::VariableAddedBeforeReference},
                 {"a page undo brought back", Road::Undo},
                 {"another analysis or a template", Road::AnotherAnalysis},
                 {"a page over the size always kept", Road::BigPage}};
    for (const auto& r : roads) {
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (stop ? ", stopped" : ", refused"));
            Reset();
            const int rows = r.road == Road::BigPage ? 1000000 : 2000;
            s_Fake.graphs.assign(2, FakeGraphResult{m_Neuron1, 0.0, 1.0, rows});
            auto block = MakeBlock(kCrosscorrelograms);
            CPar* ref = block->FindParameter(kReference);
            ASSERT_NE(ref, nullptr);
            ref->m_IntValue = ref->FindChoiceByShortName("Event1");
            ASSERT_GE(ref->m_IntValue, 0);
            block->ResolveVariableParameters(m_Doc.get(), 1, 1);
            ASSERT_EQ(block->Recalculate(), 1);
            const double binBefore = GetParameterDouble(block->m_Params, kBin, -1.0);

            if (r.road == Road::VariableAddedBeforeReference) {
                // "AAA" sorts before "Event1": the reference's line moves.
                const int lineBefore = block->FindParameter(kReference)->m_IntValue;
                auto* added = new CPar("AAA", m_Doc->m_TimestampFrequency, 0);
                added->m_Timestamps = {1};
                ParList list{added};
                m_Doc->AddVariables(list, 1);
                block->FollowDocumentVariables();
                ASSERT_NE(block->FindParameter(kReference)->m_IntValue, lineBefore);
            } else if (r.road == Road::Undo) {
                block->m_SnapshotsEnabled = 1;
                block->SaveUndoSnapshot(0);
                SetParameterDouble(block->m_Params, kBin, binBefore * 3.0);
                ASSERT_EQ(block->Recalculate(), 1);
                block->Undo();
                ASSERT_EQ(GetParameterDouble(block->m_Params, kBin, -1.0), binBefore);
                ASSERT_FALSE(block->m_Results.empty());
            }
            const std::vector<unsigned char> page = PageBytes(*block);
            const std::vector<CPar*> results = block->m_Results;
            const int callsBefore = s_Fake.calls;

            EndNextComputation(stop);
            s_Fake.graphs.assign(3, FakeGraphResult{m_Neuron2, 0.0, 2.0, 10});
            if (r.road == Road::AnotherAnalysis) {
                CPageBefore before;
                ASSERT_TRUE(before.Take(*block, CPageBefore::Road::WholeBlock));
                block->SetFunction(1, m_Doc.get());
                EXPECT_EQ(block->Recalculate(before), 0);
                EXPECT_FALSE(before.Holds()) << "the computation gave the whole block back";
            } else {
                SetParameterDouble(block->m_Params, kBin, binBefore * 2.0);
                EXPECT_EQ(block->Recalculate(), 0);
            }
            EXPECT_EQ(block->LastCalculationStopped(), stop);
            EXPECT_EQ(s_Fake.calls, callsBefore + 1) << "the page before is given back, not computed again";
            EXPECT_EQ(block->m_Results, results) << "the very results, not a copy";
            EXPECT_EQ(ChosenName(*block, kReference), "Event1");
            EXPECT_EQ(GetParameterDouble(block->m_Params, kBin, -1.0), binBefore);
            EXPECT_TRUE(PageBytes(*block) == page) << "the page before, byte for byte";
            EXPECT_EQ(Messages(), stop ? std::vector<std::string>{} : std::vector<std::string>{"Invalid Bin"});

            // The next computation computes with the page's own parameters.
            Reset();
            ASSERT_EQ(block->Recalculate(), 1);
            EXPECT_EQ(ChosenName(*block, kReference), "Event1");
            if (r.road == Road::VariableAddedBeforeReference) {
                // The document as the fixture made it, for the next road.
                CPar* added = m_Doc->FindVariable("AAA");
                ASSERT_NE(added, nullptr);
                std::erase(m_Doc->m_Events, added);
                delete added;
                m_Doc->UpdateVariableLists(SELECT_KEEP);
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(snapshots, ec);
}

// A big page waits aside in memory only as long as the memory holds it
// beside what the computation asks for: at the first ask that does not fit
// its arrays go to a file of the run's held folder, and the computation goes
// on in the room it has without them. A stop or a refusal reads them back:
// the page is as it was, byte for byte. Only where the disk refuses too is
// the page gone, and the status says so. Where letting it go could not make
// the room, it stays. The group here is the heap the test takes beyond what
// it held at the start.
TEST_F(PageBeforeTest, ABigPageGivesWayOnlyToAnAskItStandsIn)
{
    UseFakeAnalysis(1);
    constexpr int64_t kMB = int64_t{1} << 20;
    enum class Left { ThePage, Nothing, NewPage };
    const struct {
        const char* name;
        int64_t groupMB;
        int64_t askMB; // what the computation asks for at once
        bool stop;
        bool diskRefuses;
        int returned;
        Left left;
        int ended; // the status of a stop or a refusal
    } cases[] = {
        {"a roomy group, stopped", 400, 48, true, false, 0, Left::ThePage, kStoppedPageKept},
        {"a roomy group", 400, 48, false, false, 1, Left::NewPage, 0},
        {"room only without the page, stopped", 96, 48, true, false, 0, Left::ThePage, kStoppedPageKept},
        {"room only without the page", 96, 48, false, false, 1, Left::NewPage, 0},
        {"no room even without the page", 72, 48, false, false, 0, Left::ThePage, 0},
        {"an ask the page's room cannot make", 400, 1024, false, false, 0, Left::ThePage, 0},
        {"room only without the page, stopped, no disk", 96, 48, true, true, 0, Left::Nothing, kStoppedPageNotKept},
        {"room only without the page, no disk", 96, 48, false, true, 1, Left::NewPage, 0},
        {"no room even without the page, no disk", 72, 48, false, true, 0, Left::Nothing, kRefusedPageNotKept},
    };
    std::optional<uint64_t> page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Room(100000);
        CBlock::SetSnapshotFolder(m_SavedSnapshotFolder, m_SavedSnapshotTick);
        const size_t heapAtStart = HeapInUse();
        // Two graphs of 1.5 million values each: 24 MB of results. Every
        // ask leaves 32 MB, and the computation's watch asks 32 MB first.
        s_Fake.graphs.assign(2, FakeGraphResult{m_Neuron1, 0.0, 1.0, 1500000});
        auto block = MakeBlock(1);
        ASSERT_EQ(block->Recalculate(), 1);
        const std::vector<CPar*> results = block->m_Results;
        // The same page in every row.
        if (!page)
            page = ResultsHash(block->m_Results);
        SetMemoryStatusSource([heapAtStart, group = c.groupMB * kMB] {
            const int64_t used = static_cast<int64_t>(HeapInUse()) - static_cast<int64_t>(heapAtStart);
            return MemoryStatus{4096, std::max<int64_t>(0, group - used) >> 20, 0};
        });
        if (c.diskRefuses)
            CBlock::SetSnapshotFolder((m_TemplateFolder / "no such folder").string(), m_SavedSnapshotTick);
        s_Fake.graphs.assign(3, FakeGraphResult{m_Neuron1, 0.0, 2.0, 10});
        size_t heapDuring = 0;
        s_Fake.during = [&] {
            std::vector<char> asked(static_cast<size_t>(c.askMB * kMB));
            heapDuring = HeapInUse();
            if (c.stop)
                m_App.SetCancelFlag(1);
        };
        EXPECT_EQ(block->Recalculate(), c.returned);
        Room(100000);
        EXPECT_EQ(block->LastCalculationStopped(), c.stop);
        EXPECT_EQ(m_App.m_LastStopped, c.ended);
        if (c.left == Left::ThePage) {
            EXPECT_EQ(block->m_Results, results);
            EXPECT_EQ(block->m_GraphCount, 2);
            EXPECT_EQ(ResultsHash(block->m_Results), *page) << "the page before, byte for byte";
        } else if (c.left == Left::Nothing) {
            EXPECT_TRUE(block->m_Results.empty());
        } else {
            EXPECT_EQ(block->m_GraphCount, 3);
        }
        if (c.groupMB < 400 && heapDuring > 0) {
            EXPECT_LT(heapDuring, heapAtStart + static_cast<size_t>((c.askMB + 8) * kMB))
                << "the page was let go for the computation";
        }
        EXPECT_EQ(Messages(), c.returned || c.stop ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"The analysis stopped: Not enough memory."});
    }
    CBlock::SetSnapshotFolder(m_SavedSnapshotFolder, m_SavedSnapshotTick);
}

// The status of a stop says what the give-back did. A page whose results
// show a variable the document no longer has (deleted by the core, which
// closes no window of its own) is not drawn again: the window is empty, and
// the status says the page could not be given back rather than that it is
// as it was. The whole block is read back only after its view let go of its
// elements.
TEST_F(PageBeforeTest, AStopSaysWhatTheGiveBackDid)
{
    UseFakeAnalysis(kCrosscorrelograms);
    UseFakeAnalysis(1);
    for (const CPageBefore::Road road : {CPageBefore::Road::Results, CPageBefore::Road::WholeBlock}) {
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(std::string(road == CPageBefore::Road::Results ? "a recalculation" : "another analysis") +
                         (deleted ? ", the shown variable deleted" : ""));
            Reset();
            // A variable of this case's own, which the document may lose.
            auto* shown = new CPar("Neuron09z", m_Doc->m_TimestampFrequency, 0);
            shown->m_Timestamps = {10, 20};
            ParList added{shown};
            m_Doc->AddVariables(added, 1);
            m_View.m_Vars = {shown, m_Neuron2};
            s_Fake.graphs.assign(2, FakeGraphResult{shown, 0.0, 1.0, 20});
            auto block = MakeBlock(kCrosscorrelograms);
            ASSERT_EQ(block->Recalculate(), 1);
            const std::vector<CPar*> results = block->m_Results;
            const double bin = GetParameterDouble(block->m_Params, kBin, -1.0);
            if (deleted) {
                shown->m_Selected = -1;
                m_Doc->DeleteMarkedVariables(nullptr);
                ASSERT_FALSE(m_Doc->HasVariable(shown));
                m_View.m_Vars = {m_Neuron2};
            }
            s_Fake.graphs.assign(3, FakeGraphResult{m_Neuron2, 0.0, 2.0, 10});
            EndNextComputation(true);
            const int released = m_View.m_Released;
            if (road == CPageBefore::Road::WholeBlock) {
                CPageBefore before;
                ASSERT_TRUE(before.Take(*block, road));
                block->SetFunction(1, m_Doc.get());
                EXPECT_EQ(block->Recalculate(before), 0);
                EXPECT_FALSE(before.Holds());
            } else {
                SetParameterDouble(block->m_Params, kBin, bin * 2.0);
                EXPECT_EQ(block->Recalculate(), 0);
            }
            EXPECT_TRUE(block->LastCalculationStopped());
            if (deleted) {
                EXPECT_EQ(m_App.m_LastStopped, kStoppedPageNotGivenBack);
                EXPECT_TRUE(block->m_Results.empty());
            } else {
                EXPECT_EQ(m_App.m_LastStopped, kStoppedPageKept);
                EXPECT_EQ(block->m_Results, results);
                EXPECT_EQ(block->m_Type, kCrosscorrelograms);
                EXPECT_EQ(GetParameterDouble(block->m_Params, kBin, -1.0), bin);
            }
            EXPECT_EQ(m_View.m_Released - released, road == CPageBefore::Road::WholeBlock && !deleted ? 1 : 0);
            if (!deleted) {
                block.reset();
                shown->m_Selected = -1;
                m_Doc->DeleteMarkedVariables(nullptr);
            }
            m_View.m_Vars = {m_Neuron1, m_Neuron2};
        }
    }
}

// What a computation sends out (a variable, Matlab, a file) is sent after
// its last look at the stop flag: a stop raised while it is sent (a quit
// during a send to Octave) finds a whole computation, whose page stays.
TEST_F(PageBeforeTest, AStopRaisedWhileTheEffectsAreSentFindsTheComputationWhole)
{
    UseFakeAnalysis(1);
    FakeGraphs(2);
    auto block = MakeBlock(1);
    ASSERT_EQ(block->Recalculate(), 1);
    const std::vector<CPar*> before = block->m_Results;
    bool sent = false;
    FakeGraphs(4);
    s_Fake.during = [&] {
        CAnalysisEffects::Add([&] {
            sent = true;
            m_App.SetCancelFlag(1);
        });
    };
    EXPECT_EQ(block->Recalculate(), 1);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(block->LastCalculationStopped());
    EXPECT_EQ(m_App.m_LastStopped, 0);
    EXPECT_EQ(block->m_GraphCount, 4);
    EXPECT_NE(block->m_Results, before);
}

namespace {

// A parameter of the type's own that its computation refuses, and the
// reason it gives.
struct WrongParameter {
    AnalysisType type;
    std::function<void(ParList&)> spoil;
    const char* reason;
};

std::function<void(ParList&)> SetTo(ParameterName name, double value)
{
    return [name, value](ParList& params) { ASSERT_TRUE(SetParameterDouble(params, name, value)) << name.Text(); };
}

// XMax below XMin.
std::function<void(ParList&)> RangeTurned()
{
    return [](ParList& params) {
        ASSERT_TRUE(SetParameterDouble(params, ParamName::kXMinSec, 10.0));
        ASSERT_TRUE(SetParameterDouble(params, ParamName::kXMaxSec, 5.0));
    };
}

std::vector<WrongParameter> WrongParameters()
{
    using T = AnalysisType;
    using namespace ParamName;
    // Bin 0.00002 s is below the fixture's tick of 0.00005 s.
    const char* const invalidBin = "Invalid Bin\nBin should be >= 0.000050";
    const char* const turned = "Invalid XMin, XMax\nXMax should be greater than XMin.";
    const char* const width = "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)";
    return {
        {T::RateHistogram, SetTo(kBinSec, 0.00002), invalidBin},
        {T::IntervalHistogram, SetTo(kBinSec, 0.00002), invalidBin},
        {T::Autocorrelogram, SetTo(kBinSec, 0.00002), invalidBin},
        {T::PerieventHistogram, SetTo(kBinSec, 0.00002), invalidBin},
        {T::Crosscorrelogram, SetTo(kBinSec, 0.00002), invalidBin},
        {T::Raster, RangeTurned(), "Raster: Invalid XMin, XMax\nXMax should be greater than XMin"},
        {T::PerieventRaster, SetTo(kBinSec, 0.00002), invalidBin},
        {T::JointPsth, SetTo(kBinSec, 0.00002), invalidBin},
        {T::CumulativeGraph, RangeTurned(), "Cumulative Graph: Invalid XMin, XMax\nXMax should be greater than XMin."},
        {T::InstantFrequency, RangeTurned(), turned},
        {T::IntervalsVsTime, RangeTurned(), turned},
        {T::PoincareMap, SetTo(kPoincareMinIntSec, 1.0),
         "Poincare Maps: Invalid Min Interval, Max Interval\nMax Interval should be greater than Min Interval."},
        {T::SynchronyVsTime, RangeTurned(), turned},
        {T::TrialBinCounts, SetTo(kBinSec, 0.00002), invalidBin},
        {T::PowerSpectra, SetTo(kSmWidth, 1.0), width},
        {T::Bursts, SetTo(kMinNumSpikes, 1.0),
         "Burst Analysis: Invalid Min Num. Spikes\nMin Num. Spikes should be >= 2"},
        {T::PrincipalComponents, SetTo(kBinSec, 0.00002), invalidBin},
        {T::PsthVsTime, SetTo(kBinPsthSec, 0.00002), "PSTH vs. Time: Invalid Bin\nBin should be >= 0.000050"},
        {T::CorrWithContinuous, RangeTurned(),
         "Corr. with Cont.: Invalid XMin, XMax\nXMax should be greater than XMin"},
        {T::Regularity, SetTo(kBinSec, 0.00002), invalidBin},
        {T::PlaceCells, SetTo(kNumberOfBinsX, 0.0),
         "Invalid 'Number of Bins' parameter. Number of bins should be positive."},
        {T::ReverseCorrelation, SetTo(kTimeBinSec, 0.00002), invalidBin},
        {T::EpochCounts,
         [](ParList& params) {
             // An epoch that ends where it starts.
             CPar* epochs = FindParameter(params, kEpochs);
             ASSERT_NE(epochs, nullptr);
             auto* epoch = new CPar("epoch", 0.0);
             epoch->m_Low = epoch->m_High = 100.0;
             epochs->m_SubValues.push_back(epoch);
         },
         "Epoch Counts: incorrect epochs parameter."},
        {T::Coherence, SetTo(kSmWidth, 1.0), width},
        {T::Spectrogram, SetTo(kShiftSec, 0.0), "Invalid 'Shift' value.\nPositive number is expected."},
        {T::PeriSpectrogram, SetTo(kShiftSec, 0.0), "Invalid 'Shift' value.\nPositive number is expected."},
    };
}

} // namespace

// A parameter that the computation refuses needs no memory: it is refused
// with its own reason before the computation asks for any, and the page
// before, big enough to give way to an ask, is given back as it was in
// every room: where it fits beside the computation's first ask, where only
// letting it go would make that room, and where not even that would; after
// a recalculation of the page's own type, and after another analysis took
// the window (the whole block given back).
TEST_F(PageBeforeTest, AWrongParameterIsRefusedWithItsReasonAndThePageAsItWasInEveryRoom)
{
    const std::vector<WrongParameter> wrong = WrongParameters();
    ASSERT_EQ(wrong.size(), static_cast<size_t>(kAnalysisTypeCount));
    for (const CPageBefore::Road road : {CPageBefore::Road::Results, CPageBefore::Road::WholeBlock}) {
        for (const WrongParameter& w : wrong) {
            const int type = AnalysisTypeNumber(w.type);
            // Another analysis replaces a rate histogram (or an interval
            // histogram the rate histogram).
            const AnalysisType pageType = road == CPageBefore::Road::Results   ? w.type
                                          : w.type == AnalysisType::RateHistogram ? AnalysisType::IntervalHistogram
                                                                                  : AnalysisType::RateHistogram;
            SCOPED_TRACE(std::string(GetAnalysisShortName(type)) +
                         (road == CPageBefore::Road::Results ? "" : " over another analysis"));
            Reset();
            Room(100000);
            const size_t heapAtStart = HeapInUse();
            auto block = OverABigPage(AnalysisTypeNumber(pageType));
            // The whole stream of a 9 MB page costs a tenth of a second: it is
            // compared for the types the rooms were measured with, the rest
            // of the page for all.
            const bool whole = w.type == AnalysisType::RateHistogram || w.type == AnalysisType::TrialBinCounts ||
                               w.type == AnalysisType::JointPsth || w.type == AnalysisType::Spectrogram;
            const uint64_t page = PageDigest(*block, whole);
            const std::vector<CPar*> results = block->m_Results;
            // Where the page fits beside the computation's first ask, where
            // only letting it go makes that room, and where not even that
            // does.
            for (const int64_t groupMB : {400, 72, 40}) {
                SCOPED_TRACE("a group of " + std::to_string(groupMB) + " MB");
                m_App.m_Messages.clear();
                // The refusal gives the page back with the parameters that
                // made it.
                CPageBefore before;
                if (road == CPageBefore::Road::WholeBlock) {
                    ASSERT_TRUE(before.Take(*block, road));
                    block->SetFunction(type, m_Doc.get());
                }
                w.spoil(block->m_Params);
                Group(groupMB, heapAtStart);
                EXPECT_EQ(block->Recalculate(before), 0);
                Room(100000);
                EXPECT_FALSE(before.Holds());
                EXPECT_FALSE(block->LastCalculationStopped());
                EXPECT_EQ(Messages(), std::vector<std::string>{w.reason});
                EXPECT_EQ(block->m_Type, AnalysisTypeNumber(pageType));
                EXPECT_EQ(block->m_Results, results) << "the very results";
            }
            // The page given back is the page before, byte for byte, its
            // parameters included.
            EXPECT_EQ(PageDigest(*block, whole), page) << "the page before, byte for byte";
        }
    }
}

// The neighbour: with a valid parameter the check lets the computation run
// and ask for its room as before. It computes where the page fits beside it
// and where letting the page go makes the room; where not even that does it
// is refused for want of memory, not for a parameter.
TEST_F(PageBeforeTest, AValidParameterComputesInTheRoomsItDidBefore)
{
    const struct {
        int64_t groupMB;
        int returned;
    } rooms[] = {{400, 1}, {72, 1}, {40, 0}};
    for (const AnalysisType t : {AnalysisType::RateHistogram, AnalysisType::TrialBinCounts, AnalysisType::JointPsth,
                                 AnalysisType::Spectrogram}) {
        const int type = AnalysisTypeNumber(t);
        for (const auto& room : rooms) {
            SCOPED_TRACE(std::string(GetAnalysisShortName(type)) + " in a group of " + std::to_string(room.groupMB) +
                         " MB");
            Reset();
            Room(100000);
            const size_t heapAtStart = HeapInUse();
            auto block = OverABigPage(type);
            Group(room.groupMB, heapAtStart);
            EXPECT_EQ(block->Recalculate(), room.returned);
            Room(100000);
            EXPECT_EQ(Messages(), room.returned ? std::vector<std::string>{}
                                                : std::vector<std::string>{"The analysis stopped: Not enough memory."});
            if (room.returned) {
                EXPECT_GT(block->m_GraphCount, 0);
            }
        }
    }
}

// A change whose computation had to let the page before go (no disk folder
// took it: the page file's disk is gone, or full) while the change's undo
// snapshot holds that page: a stop or a refusal gives the page back from
// the snapshot, and the change leaves no step and no snapshot behind.
// Where the memory cannot read it back either, the step stays, and the
// status says that Undo brings the page back, which it then does.
TEST_F(PageBeforeTest, APageLetGoComesBackFromItsChangesSnapshot)
{
    UseFakeAnalysis(1);
    constexpr int64_t kMB = int64_t{1} << 20;
    const std::filesystem::path snapshots = TestDiskFolder("change-snapshot");
    const struct {
        const char* name;
        int64_t groupMB;
        bool stop;
        bool readBack; // the page comes back at once
    } cases[] = {
        {"stopped", 96, true, true},
        {"refused", 96, false, true},
        {"refused, no room to read the snapshot back", 50, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Room(100000);
        CBlock::SetSnapshotFolder(snapshots.string() + "/", 3);
        const size_t heapAtStart = HeapInUse();
        s_Fake.graphs.assign(2, FakeGraphResult{m_Neuron1, 0.0, 1.0, 1500000});
        auto block = MakeBlock(1);
        ASSERT_EQ(block->Recalculate(), 1);
        block->m_SnapshotsEnabled = 1;
        const uint64_t page = ResultsHash(block->m_Results);
        s_Fake.graphs.assign(3, FakeGraphResult{m_Neuron1, 0.0, 2.0, 10});
        s_Fake.during = [&] {
            // The page file finds no folder; the memory is a group.
            CBlock::SetSnapshotFolder((m_TemplateFolder / "no such folder").string(), 3);
            Group(c.groupMB, heapAtStart);
            std::vector<char> asked(static_cast<size_t>(48 * kMB));
            if (c.stop)
                m_App.SetCancelFlag(1);
            else
                s_Fake.fail = true;
        };
        CParList list;
        block->FillParameterList(list);
        block->ApplyParameterList(list);
        DeleteParameters(list);
        Room(100000);
        CBlock::SetSnapshotFolder(snapshots.string() + "/", 3);
        EXPECT_EQ(block->LastCalculationStopped(), c.stop);
        if (c.readBack) {
            EXPECT_EQ(ResultsHash(block->m_Results), page) << "the page before, byte for byte";
            EXPECT_EQ(m_App.m_LastStopped, c.stop ? kStoppedPageKept : 0);
            EXPECT_FALSE(block->CanUndo()) << "no step for the change";
            EXPECT_TRUE(std::filesystem::is_empty(snapshots)) << "no snapshot left";
            continue;
        }
        EXPECT_TRUE(block->m_Results.empty());
        EXPECT_NE(CalculationEndNote("Rate Histograms", m_App.m_LastStopped).find("Undo brings it back"),
                  std::string::npos)
            << CalculationEndNote("Rate Histograms", m_App.m_LastStopped);
        ASSERT_TRUE(block->CanUndo());
        block->Undo();
        EXPECT_EQ(ResultsHash(block->m_Results), page) << "Undo brings the page back";
    }
    CBlock::SetSnapshotFolder(m_SavedSnapshotFolder, m_SavedSnapshotTick);
    std::error_code ec;
    std::filesystem::remove_all(snapshots, ec);
}
