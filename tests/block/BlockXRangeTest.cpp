/*
 * Runs the four X range commands of a block and checks the parameters they leave. The first test
 * compares ranges and bins with worked values, the second takes analysis types whose range is not
 * changed, and the third checks that a rate histogram switches to an explicit range. A fake
 * analysis is installed for each type, so a recalculation started by a command does no real
 * computing.
 */
#include <memory>

#include "analyses/ParameterList.h"
#include "tests/block/BlockFixture.h"

namespace {

enum Command { Decrease, Increase, Right, Left };

void RunCommand(CBlock& block, Command c)
{
    switch (c) {
    case Decrease: block.DecreaseXRange(); break;
    case Increase: block.IncreaseXRange(); break;
    case Right: block.ShiftXRangeRight(); break;
    case Left: block.ShiftXRangeLeft(); break;
    }
}

} // namespace

// The symmetric range -0.2 to 0.2 is halved or doubled about zero and the bin scales by the same
// factor. A shift moves the range by half its width, 0.2, and keeps the bin. The interval range
// starting at 0 keeps its minimum: its maximum goes from 0.5 to 0.375 or 0.75, and the bin follows
// by 0.75 or 1.5.
TEST_F(BlockTest, XRangeCommandsRoundToTicksAndRescaleTheBin)
{
    struct Case {
        int type;
        double frequency;
        const char* minName;
        const char* maxName;
        double min, max, bin;
        Command command;
        double minBack, maxBack, binBack;
    } cases[] = {
        {3, 40000.0, "XMin (sec)", "XMax (sec)", -0.2, 0.2, 0.001, Decrease, -0.1, 0.1, 0.0005},
        {3, 40000.0, "XMin (sec)", "XMax (sec)", -0.2, 0.2, 0.001, Increase, -0.4, 0.4, 0.002},
        {3, 1000.0, "XMin (sec)", "XMax (sec)", -0.2, 0.2, 0.001, Decrease, -0.1, 0.1, 0.001},
        {3, 40000.0, "XMin (sec)", "XMax (sec)", -0.2, 0.2, 0.001, Right, 0.0, 0.4, 0.001},
        {3, 40000.0, "XMin (sec)", "XMax (sec)", -0.2, 0.2, 0.001, Left, -0.4, 0.0, 0.001},
        {1, 40000.0, "Min interval (sec)", "Max interval (sec)", 0.0, 0.5, 0.001, Decrease, 0.0, 0.375, 0.00075},
        {1, 40000.0, "Min interval (sec)", "Max interval (sec)", 0.0, 0.5, 0.001, Increase, 0.0, 0.75, 0.0015},
        // Two ticks: the ends collide and are pushed a tick apart.
        {5, 1000.0, "XMin (sec)", "XMax (sec)", 1.0, 1.002, 0.0, Decrease, 1.0, 1.002, 0.0},
    };
    for (const Case& c : cases) {
        // Sets the tick that values are rounded to. At 1000 Hz a tick is 0.001 s, so the halved
        // bin of 0.0005 comes back as 0.001; at 40000 Hz it is 20 whole ticks and stays.
        m_Doc->m_TimestampFrequency = c.frequency;
        auto block = MakeBlock(c.type);
        UseFakeAnalysis(c.type);
        SetParameterDouble(block->m_Params, ParameterName::FromText(c.minName), c.min);
        SetParameterDouble(block->m_Params, ParameterName::FromText(c.maxName), c.max);
        SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), c.bin);
        RunCommand(*block, c.command);
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.command);
        // The default of -9.0 equals no expected value, so a missing parameter fails. The
        // tolerance is far below the smallest tick used, 0.000025 s.
        EXPECT_NEAR(GetParameterDouble(block->m_Params, ParameterName::FromText(c.minName), -9.0), c.minBack, 1e-9) << what;
        EXPECT_NEAR(GetParameterDouble(block->m_Params, ParameterName::FromText(c.maxName), -9.0), c.maxBack, 1e-9) << what;
        if (c.bin > 0.0) {
            EXPECT_NEAR(GetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), -9.0), c.binBack, 1e-9) << what;
        }
    }
}

TEST_F(BlockTest, XRangeCommandsWithoutARangeOnlyRecalculate)
{
    struct Case {
        int type;
        int calls;
    } cases[] = {{24, 0}, {20, 1}};
    for (const Case& c : cases) {
        UseFakeAnalysis(c.type);
        FakeGraphs(1);
        // s_Fake is shared by the rows, so its count starts again for each type.
        s_Fake.calls = 0;
        auto block = MakeBlock(c.type);
        // CanUndo below depends on this: the command has to record a snapshot even when it changes
        // no range.
        block->m_SnapshotsEnabled = 1;
        if (c.type == 24)
            SetParameterDouble(block->m_Params, ParameterName::FromText("Number of Shifts"), 1.0);
        const auto before = block->m_Params.size();
        block->DecreaseXRange();
        EXPECT_EQ(s_Fake.calls, c.calls) << c.type;
        // The command must not add range or bin parameters to a type that lacks them.
        EXPECT_EQ(block->m_Params.size(), before);
        EXPECT_TRUE(block->CanUndo()) << c.type;
        if (c.type == 24) {
            EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Number of Shifts"), 0.0), 1.0);
        }
        // Clears this row's snapshot files before the next block is made.
        block->DeleteUndoFiles();
    }
}

TEST_F(BlockTest, RateHistogramRangeBecomesExplicit)
{
    for (Command c : {Decrease, Increase, Right, Left}) {
        auto block = MakeBlock(0);
        UseFakeAnalysis(0);
        // Starts from choice 0, so the 1 expected afterwards can only come from the command.
        SetParameterChoice(block->m_Params, ParameterName::FromText("XMin/XMax type"), 0);
        RunCommand(*block, c);
        EXPECT_EQ(GetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), -1), 1) << c;
        // The text shows the line the range now follows.
        const CPar* type = block->FindParameter(ParameterName::FromText("XMin/XMax type"));
        ASSERT_NE(type, nullptr);
        const std::unique_ptr<CPar> line(type->Clone());
        line->SelectChoice(1);
        EXPECT_EQ(type->m_Text, line->m_Text) << c;
    }
}
