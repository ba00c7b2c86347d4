// Every road that replaces a page, in memory groups of every size in 2 MB
// steps from where the page first computes to where the bigger page
// computes with room to spare: the road computes, or the page before comes
// back byte for byte with a status that says so, and nothing is ended by
// the kernel. The page is a real rate histogram of 9.6 MB (1,200,000 bins
// of 0.05 ms over 60 s), over the size a page is always kept at; the bigger
// page is over 120 s.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "block/BlockWindow.h"
#include "tests/block/BlockFixture.h"
#include "tests/block/FakeBlockWindow.h"
#include "tests/support/MemoryGroupChild.h"
#include "tests/support/RoomForSnapshots.h"

namespace {

constexpr int kRate = AnalysisTypeNumber(AnalysisType::RateHistogram);
constexpr double kPageBin = 0.00005;
constexpr double kPageSeconds = 60.0;
constexpr double kBiggerSeconds = 120.0;
// Below the least bin of the rate histogram.
constexpr double kInvalidBin = 0.00002;

enum class Road {
    SamePage,      // F5, nothing changed
    BiggerPage,    // F5 after a smaller bin
    Undo,          // back to the page from the bigger one
    Redo,          // the bigger page again after an undo
    Template,      // a template of the bigger page
    OtherAnalysis, // another block applied in the window
    InvalidBin,    // F5 after a bin below the least
    EscAtStart,    // Esc at the bigger page's first look for keys
    EscInMiddle,   // at its middle one
    EscAtEnd,      // at its last one
};

// What a child reports.
enum Code : int {
    kComputed = 0,     // the road's page
    kPageBack = 1,     // the page before, as it was, with its status
    kPageLost = 2,     // the page before is not as it was
    kWrongStatus = 3,  // the status does not say what the window holds
    kNoFirstPage = 4,  // the page itself did not compute
    kLooks = 10,       // and the count of looks for keys (EscAtStart at 0)
};

const char* Mark(int code)
{
    switch (code) {
    case kComputed:
        return "+";
    case kPageBack:
        return "A";
    case kPageLost:
        return "LOST";
    case kWrongStatus:
        return "STATUS";
    case kNoFirstPage:
        return ".";
    case kGroupPassed:
        return "KILLED";
    default:
        return "?";
    }
}

class PageRoadsRoomTest : public BlockTest {
protected:
    void TearDown() override { SetMemoryStatusSource({}); }

    std::unique_ptr<CBlock> RateBlock(double seconds)
    {
        m_View.m_Vars = {m_Neuron1};
        auto block = MakeBlock(kRate);
        // The range given, not the file's.
        SetParameterInt(block->m_Params, ParamName::kXMinXMaxType, 1);
        SetParameterDouble(block->m_Params, ParamName::kXMinSec, 0.0);
        SetParameterDouble(block->m_Params, ParamName::kXMaxSec, seconds);
        SetParameterDouble(block->m_Params, ParamName::kBinSec, kPageBin);
        return block;
    }

    // In a child kept to a group of groupMB: the page, then the road.
    int RunRoad(int64_t groupMB, Road road, int escAt = 0)
    {
        return RunCodeInMemoryGroup(
            groupMB << 20,
            [&] {
                FakeBlockWindow window(m_Doc.get(), {m_Neuron1});
                CBlock& block = *window.m_Block;
                std::unique_ptr<CBlock> page = RateBlock(kPageSeconds);
                if (ApplyBlockInWindow(window, *page) != 1)
                    return int{kNoFirstPage};
                page.reset();
                // The child leaves no snapshot behind.
                struct Snapshots {
                    CBlock& block;
                    ~Snapshots() { block.DeleteUndoFiles(); }
                } snapshots{block};
                block.m_SnapshotsEnabled = 1;
                AssumeRoomForSnapshots(block);
                const uint64_t pageA = ResultsHash(block.m_Results);
                m_App.m_LastStopped = -1;
                int computed = 0;
                // Whether the window holds the page before, as it was.
                auto pageBefore = [&] {
                    return ResultsHash(block.m_Results) == pageA &&
                           GetParameterDouble(block.m_Params, ParamName::kBinSec, 0.0) == kPageBin &&
                           GetParameterDouble(block.m_Params, ParamName::kXMaxSec, 0.0) == kPageSeconds;
                };
                switch (road) {
                case Road::SamePage:
                    computed = block.Recalculate();
                    break;
                case Road::BiggerPage:
                case Road::Undo:
                case Road::Redo:
                    block.SaveUndoSnapshot(0);
                    SetParameterDouble(block.m_Params, ParamName::kXMaxSec, kBiggerSeconds);
                    computed = block.Recalculate();
                    if (road == Road::BiggerPage || !computed)
                        break;
                    return UndoAndRedo(block, road, pageBefore);
                case Road::Template: {
                    std::unique_ptr<CBlock> bigger = RateBlock(kBiggerSeconds);
                    const std::string path = (m_TemplateFolder / "bigger.qtp").string();
                    if (bigger->SaveTemplate(path.c_str(), 0, 1) != 1)
                        return int{kNoFirstPage};
                    bigger.reset();
                    computed = LoadTemplateInWindow(window, path, false);
                    break;
                }
                case Road::OtherAnalysis: {
                    std::unique_ptr<CBlock> bigger = RateBlock(kBiggerSeconds);
                    computed = ApplyBlockInWindow(window, *bigger);
                    break;
                }
                case Road::InvalidBin:
                    SetParameterDouble(block.m_Params, ParamName::kBinSec, kInvalidBin);
                    computed = block.Recalculate();
                    break;
                case Road::EscAtStart:
                case Road::EscInMiddle:
                case Road::EscAtEnd:
                    SetParameterDouble(block.m_Params, ParamName::kXMaxSec, kBiggerSeconds);
                    // Every look for keys finds them waiting.
                    m_App.m_TickStep = 1000;
                    m_App.m_Pumps = 0;
                    m_App.m_CancelOnPump = escAt;
                    computed = block.Recalculate();
                    if (escAt == 0)
                        return kLooks + m_App.m_Pumps;
                    break;
                }
                // An Esc after the computation's last look finds it whole.
                if (computed == 1)
                    return road == Road::InvalidBin ? int{kPageLost} : int{kComputed};
                if (!pageBefore())
                    return int{kPageLost};
                // Esc may come after a refusal in a tight group.
                const int status = block.LastCalculationStopped() ? kStoppedPageKept : 0;
                return m_App.m_LastStopped == status ? int{kPageBack} : int{kWrongStatus};
            });
    }

    // From the bigger page, back to the page and (Redo) to the bigger page
    // again: each step takes its page, or is refused with the window's page
    // as it was.
    template <class PageBefore> static int UndoAndRedo(CBlock& block, Road road, const PageBefore& pageBefore)
    {
        const uint64_t pageB = ResultsHash(block.m_Results);
        const auto biggerPage = [&] {
            return ResultsHash(block.m_Results) == pageB &&
                   GetParameterDouble(block.m_Params, ParamName::kXMaxSec, 0.0) == kBiggerSeconds;
        };
        block.Undo();
        if (biggerPage())
            return kPageBack;
        if (!pageBefore())
            return kPageLost;
        if (road == Road::Undo)
            return kComputed;
        block.Redo();
        return biggerPage() ? kComputed : pageBefore() ? kPageBack : kPageLost;
    }

    // The smallest group of 1 MB steps where the page computes (found once).
    int64_t PageFloor()
    {
        static int64_t s_Floor = 0;
        if (s_Floor > 0)
            return s_Floor;
        int64_t low = 16;
        int64_t high = 160;
        while (high - low > 1) {
            const int64_t mid = (low + high) / 2;
            (RunRoad(mid, Road::SamePage) == kNoFirstPage ? low : high) = mid;
        }
        s_Floor = high;
        return high;
    }

    // The road in every group from the page's floor up in 2 MB steps: never
    // killed, the page before back where the road does not compute, and
    // computed with room to spare at the top.
    void ExpectTheRoad(const char* name, Road road, int escAt = 0)
    {
        const int64_t floor = PageFloor();
        std::string table = std::string(name) + " from " + std::to_string(floor) + " MB in 2 MB steps:";
        int last = kNoFirstPage;
        for (int64_t mb = floor; mb <= floor + 40; mb += 2) {
            last = RunRoad(mb, road, escAt);
            table += " " + std::string(Mark(last));
            EXPECT_TRUE(last == kComputed || last == kPageBack || last == kNoFirstPage)
                << name << ", a group of " << mb << " MB: " << Mark(last);
        }
        if (road == Road::InvalidBin || road == Road::EscAtStart || road == Road::EscInMiddle) {
            EXPECT_EQ(last, kPageBack) << name << ", with room to spare";
        } else if (road != Road::EscAtEnd) {
            EXPECT_EQ(last, kComputed) << name << ", with room to spare";
        }
        std::cout << table << "\n";
    }

    // The looks for keys of the bigger page's computation, in a roomy group.
    int Looks()
    {
        const int code = RunRoad(400, Road::EscAtStart);
        EXPECT_GT(code, kLooks + 1);
        return code - kLooks;
    }
};

} // namespace

struct RoadRow {
    const char* name;
    Road road;
    // The look for keys that finds Esc: 1 the first, kMiddle and kLast
    // those of a roomy run; 0 none.
    int escAt;
};
constexpr int kMiddle = -1;
constexpr int kLast = -2;

class PageRoadsRoomTable : public PageRoadsRoomTest, public ::testing::WithParamInterface<RoadRow> {};

TEST_P(PageRoadsRoomTable, ComputesOrGivesThePageBack)
{
    const RoadRow& row = GetParam();
    const int escAt = row.escAt == kMiddle ? (Looks() + 1) / 2 : row.escAt == kLast ? Looks() : row.escAt;
    ExpectTheRoad(row.name, row.road, escAt);
}

INSTANTIATE_TEST_SUITE_P(Roads, PageRoadsRoomTable,
                         ::testing::Values(RoadRow{"F5, the same page", Road::SamePage, 0},
                                           RoadRow{"F5, a bigger page", Road::BiggerPage, 0},
                                           RoadRow{"undo", Road::Undo, 0}, RoadRow{"redo", Road::Redo, 0},
                                           RoadRow{"a template", Road::Template, 0},
                                           RoadRow{"another analysis", Road::OtherAnalysis, 0},
                                           RoadRow{"an invalid bin", Road::InvalidBin, 0},
                                           RoadRow{"Esc at the start", Road::EscAtStart, 1},
                                           RoadRow{"Esc in the middle", Road::EscInMiddle, kMiddle},
                                           RoadRow{"Esc at the end", Road::EscAtEnd, kLast}),
                         [](const ::testing::TestParamInfo<RoadRow>& info) {
                             // The row's name as a test name: letters and digits only.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });
