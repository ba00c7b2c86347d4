// A change applied through the parameter list (the grid's Apply, F5, a
// script) next to the rules for its undo step: a range on Auto computes over
// the document whatever the list holds, and a refused or stopped change of
// more than the parameters (the type, the layout, the title) keeps the way
// back to the page before.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/Block.h"
#include "platform/Archive.h"
#include "platform/MemoryStatus.h"
#include "tests/block/BlockFixture.h"

namespace {

class ApplyUndoStepTest : public BlockTest {
protected:
    ApplyUndoStepTest()
    {
        m_Dir = std::filesystem::temp_directory_path() /
                ("qel-applyundo-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        CBlock::SetSnapshotFolder(m_Dir.string(), 77);
    }
    ~ApplyUndoStepTest() override { std::filesystem::remove_all(m_Dir); }
    std::filesystem::path m_Dir;
};

// The grid's Apply of the block's own list with the range type and the two
// range values set as the row says.
void ApplyRange(CBlock& block, int rangeType, double xmin, double xmax, double bin = 0.0)
{
    CParList list;
    block.FillParameterList(list);
    ParList params(list.begin(), list.end());
    SetParameterChoice(params, ParamName::kXMinXMaxType, rangeType);
    SetParameterDouble(params, ParamName::kXMinSec, xmin);
    SetParameterDouble(params, ParamName::kXMaxSec, xmax);
    if (bin > 0.0)
        SetParameterDouble(params, ParamName::kBinSec, bin);
    block.ApplyParameterList(list);
    DeleteParameters(list);
}

} // namespace

// Range type 0 ("the data's range"): the computation takes the range of the
// data whatever XMin and XMax the list carries (FollowAutoXRange), so a list
// whose XMin/XMax are stale or crossed still computes.
TEST_F(ApplyUndoStepTest, AnAutoRangeApplyWithStaleXMinXMaxComputes)
{
    const struct {
        const char* name;
        double xmin, xmax;
        double bin = 0.0;
    } rows[] = {
        {"a day-long file's Auto range 0..86400 s, Bin 1 ms (86.4 M bins there)", 0.0, 86400.0, 0.001},
        {"a 30 h file's Auto range 0..108000 s", 0.0, 108000.0},
        {"valid stale range 10..50", 10.0, 50.0},
        {"crossed range 50..10", 50.0, 10.0},
        {"empty range 0..0", 0.0, 0.0},
        {"range narrower than a bin 5..5.0001", 5.0, 5.0001},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_App.m_Messages.clear();
        m_View.m_Vars = {m_Neuron1};
        auto block = MakeBlock(0);
        block->m_SnapshotsEnabled = 1;
        ASSERT_EQ(block->Recalculate(), 1);
        const double start = m_Doc->TicksToSeconds(m_Doc->m_StartTick);
        const double end = m_Doc->TicksToSeconds(m_Doc->m_EndTick);
        m_Doc->m_LastError.clear();
        ApplyRange(*block, 0, row.xmin, row.xmax, row.bin);
        EXPECT_EQ(m_Doc->m_LastError, "");
        EXPECT_FALSE(block->m_Results.empty()) << "the page computed";
        EXPECT_EQ(GetParameterInt(block->m_Params, ParamName::kXMinXMaxType, -1), 0);
        EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kXMinSec, -1), start);
        EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kXMaxSec, -1), end);
        EXPECT_EQ(block->m_UndoFiles.size(), 1u) << "the change is one undo step";
        // (The test's default-template folder is missing: a computed page's
        // "save default template" note is its sign here, not a fault.)
        for (const std::string& m : Messages())
            if (m.rfind("Unable to save default template", 0) != 0)
                ADD_FAILURE() << "message: " << m;
    }
}

namespace {

std::vector<unsigned char> StoreFull(CBlock& block)
{
    std::vector<unsigned char> bytes;
    g_bSerializeFullState = 1;
    CArchive ar(CArchive::store, bytes);
    block.Serialize(ar);
    ar.Close();
    g_bSerializeFullState = 0;
    return bytes;
}

} // namespace

// A grid Apply whose Bin is refused (or whose computation is stopped) but
// which also changed what the computation's give-back does not put back: the
// analysis type, the block's layout (columns), its title. What the window
// shows after the refusal is the page before, or else Undo takes the user
// back to it.
TEST_F(ApplyUndoStepTest, ARefusedApplyThatChangedMoreThanTheParametersCanBeUndone)
{
    enum class Also { Type, Columns, Title };
    enum class End { InvalidBin, Stopped, NoMemory };
    const struct {
        const char* name;
        Also also;
        End end;
    } rows[] = {
        {"type 0->1, invalid Bin", Also::Type, End::InvalidBin},
        {"type 0->1, refused for memory", Also::Type, End::NoMemory},
        {"columns 3, refused for memory", Also::Columns, End::NoMemory},
        {"columns 3, invalid Bin", Also::Columns, End::InvalidBin},
        {"columns 3, stopped", Also::Columns, End::Stopped},
        {"title, invalid Bin", Also::Title, End::InvalidBin},
        {"title, stopped", Also::Title, End::Stopped},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_App.m_Messages.clear();
        m_App.m_CancelOnPump = 0;
        m_App.m_TickStep = 0;
        m_View.m_Vars = {m_Neuron1, m_Neuron2};
        auto block = MakeBlock(0);
        block->m_SnapshotsEnabled = 1;
        ASSERT_EQ(block->Recalculate(), 1);
        const auto before = StoreFull(*block);
        const int typeBefore = block->m_Type;
        const int columnsBefore = block->m_NumColumns;

        CParList list;
        std::unique_ptr<CBlock> other;
        if (row.also == Also::Type) {
            other = MakeBlock(1);
            other->FillParameterList(list);
        } else {
            block->FillParameterList(list);
        }
        ParList params(list.begin(), list.end());
        SetParameterDouble(params, ParamName::kBinSec, row.end == End::InvalidBin ? 1e-9 : 0.002);
        for (CPar* par : list) {
            if (!par)
                continue;
            if (row.also == Also::Columns && par->m_Name == ParamName::kNumColumns.Text()) {
                par->m_IntValue = 3;
                par->SelectChoice(3);
            }
            if (row.also == Also::Title && par->m_Name == ParamName::kTitle.Text())
                par->m_Text = "A new title";
        }
        if (row.end == End::Stopped) {
            m_App.m_TickStep = 1000;
            m_App.m_CancelOnPump = 1;
        }
        if (row.end == End::NoMemory)
            SetMemoryStatusSource([] { return MemoryStatus{2048, 0, 0}; });
        block->ApplyParameterList(list);
        SetMemoryStatusSource({});
        m_App.m_CancelOnPump = 0;
        m_App.m_TickStep = 0;
        DeleteParameters(list);
        if (row.end == End::Stopped) {
            EXPECT_TRUE(block->LastCalculationStopped());
        }

        const bool shownAsBefore = StoreFull(*block) == before;
        const int typeAfter = block->m_Type;
        const int columnsAfter = block->m_NumColumns;
        const size_t steps = block->m_UndoFiles.size();
        if (!shownAsBefore) {
            block->Undo();
            EXPECT_TRUE(StoreFull(*block) == before)
                << "refused change left type " << typeAfter << " (was " << typeBefore << "), columns "
                << columnsAfter << " (was " << columnsBefore << "), " << steps
                << " undo steps; Undo does not bring the page before back";
        }
    }
}
