// A long edit history: every state comes back through Undo and Redo, and the
// snapshot folder holds exactly the files the two lists name. Two hundred
// edits pass the counts a list could be cut at by mistake (10, 100); the
// undo benchmark (bench/block_undo.cpp) takes a block through 1,000.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "analyses/ParameterList.h"
#include "platform/Archive.h"
#include "tests/block/BlockFixture.h"
#include "tests/support/cache/TestCache.h"

namespace {

constexpr int kEdits = 200;
// Both ends of the history and the states around 10 and 100. Full bytes are kept and compared at
// these states only.
const int kCheckpoints[] = {0, 1, 9, 10, 99, 100, 101, 198, 199, 200};

// Serializes the block into memory with g_bSerializeFullState on. The flag is global, so it goes
// back to 0 before the return, or it would still be on for whatever is serialized next.
std::vector<unsigned char> FullState(CBlock& block)
{
    std::vector<unsigned char> bytes;
    g_bSerializeFullState = 1;
    CArchive ar(CArchive::store, bytes);
    block.Serialize(ar);
    ar.Close();
    g_bSerializeFullState = 0;
    return bytes;
}

// Gives each state its own bin, from 0.001 for state 0 to 0.201 for state 200, so the bin alone
// tells which state a block is in.
double BinOf(int state)
{
    return 0.001 * (state + 1);
}

class UndoHistoryTest : public BlockTest {
protected:
    UndoHistoryTest()
    {
        // The snapshot folder is set on the CBlock class, not on one block, so it has to be in
        // place before the test makes its block.
        m_Dir = TestDiskFolder("undo-history");
        CBlock::SetSnapshotFolder(m_Dir.string() + "/", 5);
    }
    ~UndoHistoryTest() override { std::filesystem::remove_all(m_Dir); }

    // Returns paths that begin with m_Dir, as the names in the block's lists do, so the two sets
    // can be compared as plain strings.
    std::set<std::string> FilesOnDisk() const
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir))
            files.insert(entry.path().string());
        return files;
    }
    static std::set<std::string> FilesListed(const CBlock& block)
    {
        std::set<std::string> files(block.m_UndoFiles.begin(), block.m_UndoFiles.end());
        files.insert(block.m_RedoFiles.begin(), block.m_RedoFiles.end());
        return files;
    }
    void ExpectState(CBlock& block, int state, const char* phase)
    {
        // The default of -1.0 matches no state, so a missing bin parameter fails here too.
        EXPECT_DOUBLE_EQ(GetParameterDouble(block.m_Params, ParameterName::FromText("Bin (sec)"), -1.0), BinOf(state)) << phase << state;
        const auto found = m_States.find(state);
        if (found != m_States.end()) {
            EXPECT_TRUE(FullState(block) == found->second) << phase << " state " << state;
        }
        EXPECT_EQ(FilesOnDisk(), FilesListed(block)) << phase << " state " << state;
    }

    std::filesystem::path m_Dir;
    std::map<int, std::vector<unsigned char>> m_States;
};

} // namespace

TEST_F(UndoHistoryTest, TwoHundredEditsUndoAndRedoToEveryState)
{
    UseFakeAnalysis(0);
    FakeGraphs(2);
    auto block = MakeBlock(0);
    block->m_SnapshotsEnabled = 1;
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), BinOf(0));
    ASSERT_EQ(block->Recalculate(), 1);

    // State s has bin BinOf(s); every tenth edit also changes the results.
    const auto isCheckpoint = [](int s) { return std::count(std::begin(kCheckpoints), std::end(kCheckpoints), s) > 0; };
    for (int state = 0; state < kEdits; ++state) {
        // The bytes are taken before the snapshot and the edit, so they describe the state that
        // Undo has to bring back.
        if (isCheckpoint(state))
            m_States[state] = FullState(*block);
        block->SaveUndoSnapshot(0);
        SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), BinOf(state + 1));
        // Runs after the edit, so the new results belong to state + 1: the edit from state 100
        // shows up at checkpoint 101, not 100. The graph count varies with it: 1 for state 0, 2
        // for state 10, 3 for state 20, then 1 again.
        if (state % 10 == 0) {
            FakeGraphs(1 + state % 3);
            ASSERT_EQ(block->Recalculate(), 1);
        }
    }
    m_States[kEdits] = FullState(*block);
    ASSERT_EQ(block->m_UndoFiles.size(), static_cast<size_t>(kEdits));
    ExpectState(*block, kEdits, "edited ");
    const int calls = s_Fake.calls;

    // Each Undo moves one file's worth of history to the redo side, so between the ends both lists
    // are in use and the folder must match their union.
    for (int state = kEdits - 1; state >= 0; --state) {
        ASSERT_TRUE(block->CanUndo()) << state;
        block->Undo();
        if (isCheckpoint(state))
            ExpectState(*block, state, "undone ");
    }
    EXPECT_FALSE(block->CanUndo());
    EXPECT_EQ(block->m_RedoFiles.size(), static_cast<size_t>(kEdits));

    // Starts at 1 because the first Redo leads from state 0 to state 1.
    for (int state = 1; state <= kEdits; ++state) {
        ASSERT_TRUE(block->CanRedo()) << state;
        block->Redo();
        if (isCheckpoint(state))
            ExpectState(*block, state, "redone ");
    }
    EXPECT_FALSE(block->CanRedo());
    EXPECT_EQ(block->m_UndoFiles.size(), static_cast<size_t>(kEdits));
    // Results came back from the snapshots, never from the analysis.
    EXPECT_EQ(s_Fake.calls, calls);

    // Destroying the block must remove its snapshot files. It happens here, before the fixture
    // deletes the folder, so that leftovers would be seen.
    block.reset();
    EXPECT_TRUE(FilesOnDisk().empty());
}
