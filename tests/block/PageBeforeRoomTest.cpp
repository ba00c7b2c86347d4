// The page kept for a stop never refuses a computation: in memory groups
// of every size around the band where the old page and the new
// computation only just fit together, a recalculation of a real rate
// histogram computes or refuses exactly as it does where the page is let
// go before the computation (as a big page always was before pages were
// kept for a stop), and never ends the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "block/PageBefore.h"
#include "tests/block/BlockFixture.h"
#include "tests/support/MemoryGroupChild.h"

namespace {

constexpr int kRate = AnalysisTypeNumber(AnalysisType::RateHistogram);

// How the page before the second computation is held.
enum class Page {
    LetGoFirst, // freed before the computation: the floor
    Kept,       // kept for a stop, as every recalculation keeps it
};

std::string Text(GroupOutcome outcome)
{
    return (std::ostringstream() << outcome).str();
}

class PageBeforeRoomTest : public BlockTest {
protected:
    void TearDown() override { SetMemoryStatusSource({}); }

    // In a child kept to a memory group of groupMB: the rate histogram of
    // the first neuron over its first 60 s in bins of one tick (0.05 ms),
    // then over `xmax` seconds, of both neurons where that is more. Refused
    // when the first computation is; else the outcome of the second.
    GroupOutcome Recalculation(int64_t groupMB, double xmax, Page page)
    {
        return RunInMemoryGroup(groupMB << 20, [&] {
            m_View.m_Vars = {m_Neuron1};
            auto block = MakeBlock(kRate);
            // The range given, not the file's.
            SetParameterInt(block->m_Params, ParamName::kXMinXMaxType, 1);
            SetParameterDouble(block->m_Params, ParamName::kXMinSec, 0.0);
            SetParameterDouble(block->m_Params, ParamName::kXMaxSec, 60.0);
            SetParameterDouble(block->m_Params, ParamName::kBinSec, 0.00005);
            if (block->Recalculate() != 1)
                return false;
            if (page == Page::LetGoFirst) {
                CPageBefore before;
                before.Take(*block, CPageBefore::Road::Results);
                before.LetGo();
            }
            if (xmax > 60.0)
                m_View.m_Vars = {m_Neuron1, m_Neuron2};
            SetParameterDouble(block->m_Params, ParamName::kXMaxSec, xmax);
            return block->Recalculate() == 1;
        });
    }

    // The smallest group where the recalculation to `xmax` computes with
    // its page let go first is found from `seenMB`, where it lies in the
    // builds here; the table then holds the groups below it, where both
    // refuse, and those above it up to a room for both pages beside the
    // computation's own with the gate's margin to spare, where both compute.
    void ExpectTheFloor(const char* name, double xmax, int64_t seenMB)
    {
        // Refused at `low`, computed at `high`, without the page.
        const int64_t low = 32;
        ASSERT_EQ(Recalculation(low, xmax, Page::LetGoFirst), GroupOutcome::Refused) << name;
        ASSERT_EQ(Recalculation(160, xmax, Page::LetGoFirst), GroupOutcome::Done) << name;
        const int64_t high = SmallestGroupWhere(low, 160, seenMB, [&](int64_t mb) {
            const GroupOutcome floor = Recalculation(mb, xmax, Page::LetGoFirst);
            EXPECT_NE(floor, GroupOutcome::Killed) << name << ", a group of " << mb << " MB";
            return floor == GroupOutcome::Done;
        });
        std::string table = "computed from " + std::to_string(high) + " MB with the page let go first; kept:";
        // Where a kept page refused when it took room beside the
        // computation (from the floor to 8 MB over it), a step below the
        // floor and one with room to spare.
        for (const int64_t offset : {-1, 0, 1, 4, 8, 40}) {
            const int64_t mb = high + offset;
            const GroupOutcome kept = Recalculation(mb, xmax, Page::Kept);
            table += " " + std::to_string(mb) + " MB " + Text(kept) + ";";
            // Up to the floor a group may just hold it on one run and not on
            // another (the floor is measured to a megabyte, by another
            // child): a refusal or a computation, never a kill. Above the
            // floor, always computed.
            if (offset <= 0)
                EXPECT_NE(kept, GroupOutcome::Killed) << name << ", a group of " << mb << " MB";
            else
                EXPECT_EQ(kept, GroupOutcome::Done) << name << ", a group of " << mb << " MB";
        }
        std::cout << name << ": " << table << "\n";
    }
};

} // namespace

// 1,200,000 bins over 60 s: a page of 9.6 MB, over the size that is always
// kept. The second computation makes the same page again, or the two
// neurons' over 100 s, 32 MB, which needs more room than the first.
TEST_F(PageBeforeRoomTest, AKeptPageNeverRefusesTheSamePageAgain)
{
    ExpectTheFloor("the same page again", 60.0, 67);
}

TEST_F(PageBeforeRoomTest, AKeptPageNeverRefusesABiggerPage)
{
    ExpectTheFloor("a bigger page", 100.0, 97);
}
