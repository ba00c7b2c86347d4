// The room table: every road that replaces a page (tests/block/
// PageRoadsRoom.h), for each of the three pages and each place the run's
// folders may be, walked in every memory group of its band in 2 MB steps.
// One line of marks a cell and its runs of groups by mark; for the
// recalculation of the same page also its peak and CPU time in a roomy
// group and in the tightest one where it computes. A developer's tool, not
// part of the test run (which keeps a sample of the cells): a change to
// these roads runs it; tools/README.md tells how to read it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <sstream>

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

// A finer Bin applied to a page of 103 MB in a real memory group (a cgroup
// v1 memory group, made and joined as root): a rate histogram of 8 neurons
// over 161 s at Bin 0.0001 (8 x 1,610,000 bins), then Bin 0.00007 applied as
// the grid's Apply (and F5) applies it, in groups of QEL_ROOM_REAL_GROUPS
// (MB, "180 190 ..."), with the run's temporary folder at QEL_ROOM_TEMP and
// the user's cache folder at QEL_ROOM_CACHE, and QEL_ROOM_REAL_BASE_MB held
// first for what the program holds besides the page (the program with its
// windows holds about 27 MB besides it). One line a group: what the window
// holds after the apply, or KILLED where the kernel ended the child, and
// the group's peak. Skipped without those variables.
TEST_F(PageRoadsRoomTest, AFinerBinAppliedToA103MBPageInARealMemoryGroup)
{
    const std::string groups = FolderFromEnvironment("QEL_ROOM_REAL_GROUPS");
    const std::string tempBase = FolderFromEnvironment("QEL_ROOM_TEMP");
    const std::string cacheBase = FolderFromEnvironment("QEL_ROOM_CACHE");
    const std::string memory = "/sys/fs/cgroup/memory";
    const std::string base = FolderFromEnvironment("QEL_ROOM_REAL_BASE_MB");
    const int64_t baseMB = base.empty() ? 0 : std::stoll(base);
    if (groups.empty() || tempBase.empty() || !std::filesystem::is_directory(memory))
        GTEST_SKIP() << "no real memory group asked for";
    constexpr double kSeconds = 161.0;
    m_Doc->m_EndTick = static_cast<int32_t>(kSeconds * m_Doc->m_TimestampFrequency);
    std::vector<CPar*> units;
    for (int i = 0; i < 8; ++i)
        units.push_back(AddNeuron("Cell%02da", i + 1, 53 + 17 * i, 181 + 23 * i));
    m_Doc->UpdateVariableLists(SELECT_NEURONS);
    const CRunFolders folders(tempBase, cacheBase, "Qel-");
    ASSERT_FALSE(folders.Pages().empty());
    CBlock::SetSnapshotFolder(folders.Pages() + "/", 3);
    std::cout << "Pages and snapshots in " << folders.Pages() << (folders.PagesInMemory() ? " (in memory)" : "")
              << "\n";
    std::istringstream in(groups);
    for (int64_t mb = 0; in >> mb;) {
        const std::string group = memory + "/qel-room-" + std::to_string(::getpid());
        ::mkdir(group.c_str(), 0755);
        const auto write = [&](const char* file, const std::string& text) {
            std::ofstream(group + "/" + file) << text;
        };
        write("memory.limit_in_bytes", std::to_string(mb << 20));
        if (std::filesystem::exists(group + "/memory.memsw.limit_in_bytes"))
            write("memory.memsw.limit_in_bytes", std::to_string(mb << 20));
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            write("cgroup.procs", std::to_string(::getpid()));
            // What the program holds besides the page (its window, its
            // libraries' heap), held and written in the group first.
            const std::vector<char> held(static_cast<size_t>(baseMB << 20), 1);
            m_View.m_Vars = units;
            FakeBlockWindow window(m_Doc.get(), units);
            CBlock& block = *window.m_Block;
            {
                auto page = MakeBlock(AnalysisTypeNumber(AnalysisType::RateHistogram));
                SetParameterInt(page->m_Params, kXMinXMaxType, 1);
                SetParameterDouble(page->m_Params, kXMinSec, 0.0);
                SetParameterDouble(page->m_Params, kXMaxSec, kSeconds);
                SetParameterDouble(page->m_Params, kBinSec, 0.0001);
                if (ApplyBlockInWindow(window, *page) != 1)
                    ::_exit(kNoFirstPage);
            }
            block.m_SnapshotsEnabled = 1;
            const uint64_t pageA = ResultsHash(block.m_Results);
            CParList list;
            block.FillParameterList(list);
            for (CPar* par : list)
                if (par && par->m_Name == kBinSec.Text())
                    par->m_Value = 0.00007;
            block.ApplyParameterList(list);
            DeleteParameters(list);
            int code = kPageLost;
            if (GetParameterDouble(block.m_Params, kBinSec, -1.0) == 0.00007 && !block.m_Results.empty())
                code = kComputed;
            else if (ResultsHash(block.m_Results) == pageA && !block.m_Results.empty())
                code = kPageBack;
            else if (block.m_Results.empty() && m_App.m_LastStopped > 0)
                code = kEmptiedSaid;
            for (const std::string& text : window.m_StatusTexts)
                std::printf("    status: %s\n", text.c_str());
            for (const auto& message : m_App.m_Messages)
                std::printf("    box: %s\n", message.text.c_str());
            std::printf("    undo steps %zu\n", block.m_UndoFiles.size());
            std::fflush(nullptr);
            block.DeleteUndoFiles();
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::string peak;
        std::ifstream(group + "/memory.max_usage_in_bytes") >> peak;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kGroupPassed;
        std::cout << "Rate, 8 x 161 s, Bin 0.0001 then 0.00007, a group of " << mb << " MB: " << Mark(code)
                  << ", peak " << (peak.empty() ? 0 : std::stoll(peak) >> 20) << " MB\n";
        ::rmdir(group.c_str());
    }
}
