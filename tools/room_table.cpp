// The room table: every road that replaces a page (tests/block/
// PageRoadsRoom.h), for each of the three pages and each place the run's
// folders may be, walked in every memory group of its band in 2 MB steps.
// One line of marks a cell and its runs of groups by mark; for the
// recalculation of the same page also its peak and CPU time in a roomy
// group and in the tightest one where it computes. A developer's tool, not
// part of the test run (which keeps a sample of the cells): a change to
// these roads runs it; tools/README.md tells how to read it.
#include <gtest/gtest.h>

#include "tests/block/PageRoadsRoom.h"

using namespace RoomTable;

TEST_P(PageRoadsRoomTable, ComputesOrGivesThePageBack)
{
    if (!WalkTheCell())
        GTEST_SKIP() << "no folder " << GetParam().folder.name << " on this system";
}

INSTANTIATE_TEST_SUITE_P(Roads, PageRoadsRoomTable, ::testing::ValuesIn(EveryCell({kOnDisk})), CellName);
INSTANTIATE_TEST_SUITE_P(FoldersInMemory, PageRoadsRoomTable,
                         ::testing::ValuesIn(EveryCell({kFolderRows[0], kFolderRows[1]})), CellName);
INSTANTIATE_TEST_SUITE_P(CacheNotAtHand, PageRoadsRoomTable,
                         ::testing::ValuesIn(EveryCell({kFolderRows[2], kFolderRows[3]})), CellName);
