// The room table's roads (tests/block/PageRoadsRoom.h) in the cells and
// rooms where they failed once: a page lost or the program ended by the
// kernel where the page gave way, was refused, stopped or read back from a
// snapshot. tools/room_table walks every room of every cell and prints the
// whole table; a change to these roads runs it (tools/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/block/PageRoadsRoom.h"

using namespace RoomTable;

namespace {

// The cells kept, each with the rooms over the page's floor where the
// table once failed. On a disk: the page lost (its results let go, or an
// undo or redo that read its snapshot without room for it) or the program
// ended, from the floor up to 8 MB over it for the rate histogram, to 31
// for the trial bin counts' many small results, to 10 for the spectrogram,
// whose other roads lost the page at the floor itself. The step above the
// floor is also where a page that gives way only in part (its arrays, not
// its many small results) is refused, which the same page's recalculation
// shows.
const std::vector<RoomCell> kSampleOnDisk = {
    {kRate, RowOf(Road::Redo), kOnDisk, {2}},
    {kRate, RowOf(Road::InvalidParameter), kOnDisk, {2}},
    {kRate, RowOf(Road::EscAtStart), kOnDisk, {2}},
    {kRate, RowOf(Road::EscInMiddle), kOnDisk, {2}},
    // Whether the stop or the computation's end comes first moves the
    // failing room from run to run: the band where it failed.
    {kRate, RowOf(Road::EscAtEnd), kOnDisk, {0, 2, 4, 6, 8}},
    {kTrialBins, RowOf(Road::SamePage), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::BiggerPage), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::Undo), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::Redo), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::Template), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::OtherAnalysis), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::InvalidParameter), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::EscAtStart), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::EscInMiddle), kOnDisk, {2}},
    {kTrialBins, RowOf(Road::EscAtEnd), kOnDisk, {2}},
    {kSpectrogram, RowOf(Road::SamePage), kOnDisk, {0}},
    {kSpectrogram, RowOf(Road::BiggerPage), kOnDisk, {0}},
    {kSpectrogram, RowOf(Road::Undo), kOnDisk, {0}},
    {kSpectrogram, RowOf(Road::Redo), kOnDisk, {0}},
    {kSpectrogram, RowOf(Road::Template), kOnDisk, {0}},
    {kSpectrogram, RowOf(Road::OtherAnalysis), kOnDisk, {0}},
    {kSpectrogram, RowOf(Road::InvalidParameter), kOnDisk, {2}},
    {kSpectrogram, RowOf(Road::EscAtStart), kOnDisk, {2}},
    {kSpectrogram, RowOf(Road::EscInMiddle), kOnDisk, {2}},
    {kSpectrogram, RowOf(Road::EscAtEnd), kOnDisk, {2}},
};

// With the temporary folder in memory: the page let go where the cache
// folder on a disk could have kept it, from the floor up to 8 MB over it
// (rate histogram, spectrogram) or 44 (trial bin counts), on the roads
// where the page gives way and undo's snapshots are written and read; and
// the rate histogram's redo losing the page 10 to 14 MB over the floor,
// also with no disk folder.
const FolderRow kCacheOnDisk = kFolderRows[0];
const FolderRow kNoDisk = kFolderRows[1];
const std::vector<RoomCell> kSampleInMemory = {
    {kRate, RowOf(Road::BiggerPage), kCacheOnDisk, {2}},
    {kRate, RowOf(Road::Undo), kCacheOnDisk, {2}},
    {kRate, RowOf(Road::Redo), kCacheOnDisk, {2, 12}},
    {kRate, RowOf(Road::EscInMiddle), kCacheOnDisk, {2}},
    {kTrialBins, RowOf(Road::BiggerPage), kCacheOnDisk, {2}},
    {kTrialBins, RowOf(Road::Undo), kCacheOnDisk, {2}},
    {kTrialBins, RowOf(Road::Redo), kCacheOnDisk, {2}},
    {kTrialBins, RowOf(Road::EscInMiddle), kCacheOnDisk, {2}},
    {kSpectrogram, RowOf(Road::BiggerPage), kCacheOnDisk, {2}},
    {kSpectrogram, RowOf(Road::Undo), kCacheOnDisk, {2}},
    {kSpectrogram, RowOf(Road::Redo), kCacheOnDisk, {2}},
    {kSpectrogram, RowOf(Road::EscInMiddle), kCacheOnDisk, {2}},
    {kRate, RowOf(Road::Redo), kNoDisk, {12}},
    // The first change of a window as the grid applies it, where the page
    // gives way and its snapshot holds it.
    {kRate, RowOf(Road::FirstChange), kCacheOnDisk, {2}},
    {kRate, RowOf(Road::FirstChange), kNoDisk, {2, 12}},
};

} // namespace

TEST_P(PageRoadsRoomTable, ComputesOrGivesThePageBack)
{
    if (!WalkTheCell())
        GTEST_SKIP() << "no folder " << GetParam().folder.name << " on this system";
}

INSTANTIATE_TEST_SUITE_P(Roads, PageRoadsRoomTable, ::testing::ValuesIn(kSampleOnDisk), CellName);
INSTANTIATE_TEST_SUITE_P(FoldersInMemory, PageRoadsRoomTable, ::testing::ValuesIn(kSampleInMemory), CellName);

namespace {

// Two roads one after the other in one process, as a user takes them in a
// session, beside a second window that keeps a page of its own: what the
// first road leaves in the heap (its free memory kept for reuse, the room
// counted for a page let go) must not count as room for the second. Each
// road starts from the page in a new window. The heap is kept as the
// program keeps it (ApplyMemoryPolicy).
class TwoRoadsInOneProcess : public PageRoadsRoomTest {
protected:
    struct Step {
        Road road;
        int escAt;
    };
    static constexpr int kNoPages = kNoFirstPage * 11;

    // In a child kept to a group of groupMB: the other window's page, then
    // each road. The code: the first road's code times ten plus the
    // second's, kNoPages where a page itself did not compute, or
    // kGroupPassed.
    int RunRoads(const PageKind& kind, int64_t groupMB, const Step& first, const Step& second)
    {
        return RunCodeInMemoryGroup(groupMB << 20, [&] { return Roads(kind, groupMB, first, second); });
    }

    // The child's part: the other window's page, then the two roads.
    int Roads(const PageKind& kind, int64_t groupMB, const Step& first, const Step& second)
    {
        ApplyMemoryPolicy();
        FakeBlockWindow other(m_Doc.get(), Variables(kind));
        std::unique_ptr<CBlock> page = PageBlock(kind, false);
        if (ApplyBlockInWindow(other, *page) != 1)
            return kNoPages;
        page.reset();
        const int one = PageAndRoad(kind, groupMB, first.road, first.escAt);
        const int two = one == kNoFirstPage ? kNoFirstPage : PageAndRoad(kind, groupMB, second.road, second.escAt);
        return one == kNoFirstPage || two == kNoFirstPage ? kNoPages : one * 10 + two;
    }

    // The redo road, then the same road stopped at its first look, from the
    // smallest group between low and high where both pages compute (found
    // from `seen`, where it lies in the builds here), and at each of `over`
    // MB above it: the redo computes or gives page A back, the stopped road
    // gives page A back. `run` runs the two roads in a group of the MB
    // given; `group` names its kind in the messages.
    template <typename Run>
    void CheckFromTheFloor(const PageKind& kind, int64_t low, int64_t high, int64_t seen,
                           const std::vector<int64_t>& over, const std::string& group, Run run)
    {
        // Each group's child forks from the same test process: a group
        // the search ran is not run again.
        std::map<int64_t, int> codes;
        const auto runOnce = [&](int64_t mb) {
            const auto known = codes.find(mb);
            return known != codes.end() ? known->second : codes[mb] = run(mb);
        };
        high = SmallestGroupWhere(low, high, seen, [&](int64_t mb) { return runOnce(mb) != kNoPages; });
        std::string marks;
        for (const int64_t step : over) {
            const int64_t mb = high + step;
            const int code = runOnce(mb);
            ASSERT_NE(code, kNoRealGroup);
            // Over the floor the heap of the search before may still tip a page.
            if (code == kNoPages)
                continue;
            const int one = code == kGroupPassed ? kGroupPassed : code / 10;
            const int two = code == kGroupPassed ? kGroupPassed : code % 10;
            marks += " " + std::to_string(mb) + ":" + Mark(one) + "/" + Mark(two);
            EXPECT_NE(code, kGroupPassed) << kind.name << ", " << group << " of " << mb << " MB";
            EXPECT_TRUE(one == kComputed || one == kPageBack)
                << kind.name << ", redo, " << group << " of " << mb << " MB: " << Mark(one);
            EXPECT_EQ(two, kPageBack) << kind.name << ", the redo road stopped at its first look, " << group << " of "
                                      << mb << " MB: " << Mark(two);
        }
        std::cout << kind.name << ", redo, then redo stopped at the first look, from " << high << " MB (" << group
                  << "):" << marks << "\n";
    }
};

} // namespace

TEST_F(TwoRoadsInOneProcess, AStoppedRoadAfterARedoThatComputedGivesThePageBack)
{
    const Step redo{Road::Redo, 0};
    const Step stopped{Road::Redo, 1};
    CheckFromTheFloor(kRate, 32, 160, 77, {0, 1, 4}, "a group",
                      [&](int64_t mb) { return RunRoads(kRate, mb, redo, stopped); });
}

namespace {

// The two roads of TwoRoadsInOneProcess in a real memory group, where the
// kernel's own account counts (the page cache of the snapshots and of the
// page file, dirty or under writeback, the heap as the kernel sees it) and
// the program reads its room from the group as in a container. Run where
// QEL_TEST_MEMORY_GROUP names a folder of the cgroup file system.
class TwoRoadsInARealGroup : public TwoRoadsInOneProcess {
protected:
    int RunRealRoads(const PageKind& kind, int64_t groupMB, const Step& first, const Step& second)
    {
        return RunCodeInRealMemoryGroup(groupMB << 20, [&] { return Roads(kind, groupMB, first, second); });
    }
};

} // namespace

TEST_F(TwoRoadsInARealGroup, AStoppedRoadAfterARedoThatComputedGivesThePageBack)
{
    if (RealMemoryGroupParent().empty())
        GTEST_SKIP() << "no real memory group to make (QEL_TEST_MEMORY_GROUP)";
    const Step redo{Road::Redo, 0};
    const Step stopped{Road::Redo, 1};
    for (const PageKind& kind : {kRate, kSpectrogram})
        CheckFromTheFloor(kind, 16, 200, 76, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "a real group",
                          [&](int64_t mb) { return RunRealRoads(kind, mb, redo, stopped); });
}

namespace {

// A page of many small results (trial bin counts of 32 neurons, 750 bins
// of 1 ms around 99 events: some 90 MB in memory) whose snapshot file holds
// less than half of that, read back by a redo in every room from where the
// redo is refused to where it has room to spare: the page comes back, or
// the redo is refused with the page shown as it was and a box that says
// so; the kernel never ends the program.
class SnapshotReadRoomTest : public PageRoadsRoomTest {
};

} // namespace

TEST_F(SnapshotReadRoomTest, ARedoOfAPageOfManySmallResultsIsRefusedInTimeInEveryRoom)
{
    FakeBlockWindow window(m_Doc.get(), Variables(kTrialBins));
    CBlock& block = *window.m_Block;
    std::unique_ptr<CBlock> page = PageBlock(kTrialBins, false);
    SetParameterDouble(page->m_Params, kXMaxSec, 0.01);
    ASSERT_EQ(ApplyBlockInWindow(window, *page), 1);
    page.reset();
    const CSnapshotsOn snapshots(block);
    const uint64_t pageA = ResultsHash(block.m_Results);
    block.SaveUndoSnapshot(0);
    SetParameterDouble(block.m_Params, kXMaxSec, 0.6);
    ASSERT_EQ(block.Recalculate(), 1);
    const uint64_t pageB = ResultsHash(block.m_Results);
    block.Undo();
    ASSERT_EQ(ResultsHash(block.m_Results), pageA);
    ASSERT_EQ(block.m_RedoFiles.size(), 1u);
    std::error_code ec;
    const int64_t fileMB = static_cast<int64_t>(std::filesystem::file_size(block.m_RedoFiles.front(), ec)) >> 20;
    ASSERT_FALSE(ec);
    const int64_t pageMB = static_cast<int64_t>(CBlock::ResultBytes(block.m_Results)) >> 20;
    // Each room's redo starts from the same files: what a child reads,
    // removes or writes in the snapshot folder is put back after it.
    const std::filesystem::path folder = std::filesystem::path(block.m_RedoFiles.front()).parent_path();
    const std::filesystem::path kept = m_TemplateFolder / "redo.kept";
    std::filesystem::copy_file(block.m_RedoFiles.front(), kept);
    const auto filesNow = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry.path());
        return files;
    };
    const std::vector<std::filesystem::path> before = filesNow();
    std::string marks;
    int redone = 0;
    // Rooms where the snapshot's bytes fit with the margin and the page
    // itself does not: those where a read that asked for the file's bytes
    // alone was ended by the kernel on every walk (22 and 40 MB over the
    // file with a margin of 32), and one with room to spare.
    const int64_t marginMB = kRoomMarginBytes >> 20;
    std::vector<int64_t> rooms;
    for (const int64_t over : {marginMB * 11 / 16, marginMB * 20 / 16})
        rooms.push_back(fileMB + over);
    rooms.push_back(fileMB + 3 * marginMB);
    for (const int64_t mb : rooms) {
        for (const auto& file : filesNow())
            if (std::find(before.begin(), before.end(), file) == before.end())
                std::filesystem::remove(file);
        std::filesystem::copy_file(kept, block.m_RedoFiles.front(), std::filesystem::copy_options::overwrite_existing);
        const int code = RunCodeInMemoryGroup(mb << 20, [&] {
            const size_t boxes = m_App.m_Messages.size();
            block.Redo();
            if (ResultsHash(block.m_Results) == pageB && GetParameterDouble(block.m_Params, kXMaxSec, -1.0) == 0.6)
                return int{kComputed};
            const bool said = m_App.m_Messages.size() > boxes;
            return ResultsHash(block.m_Results) == pageA && GetParameterDouble(block.m_Params, kXMaxSec, -1.0) == 0.01
                           && said
                       ? int{kPageBack}
                       : int{kPageLost};
        });
        marks += " " + std::to_string(mb) + ":" + Mark(code);
        EXPECT_TRUE(code == kComputed || code == kPageBack) << "a redo with " << mb << " MB of room: " << Mark(code);
        redone += code == kComputed ? 1 : 0;
    }
    // With room to spare, it is redone.
    EXPECT_GT(redone, 0);
    std::cout << "Snapshot of " << fileMB << " MB, page shown " << pageMB << " MB, redo in rooms of:" << marks << "\n";
}
