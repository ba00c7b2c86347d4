// What the operations dialog adds to the operations model: its start from
// the settings, names checked against every variable, Close and Cancel.
#include "models/OpModel.h"

#include "tests/support/OperandChoice.h"

#include "tests/document/DocTestUtil.h"

#include "models/OpPix.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Ticks = std::vector<int32_t>;

// Waveform and population vector variables join the events and intervals here because the name
// check must meet them too. The kinds go straight into the document's lists, so
// UpdateVariableLists has to follow the last push_back. SetModified(0) comes after that, so a
// later IsModified() can be put down to the test's own steps.
class OpDialogModelTest : public DocTestBase {
protected:
    OpDialogModelTest() : m_Doc(EmptyDoc(1000.0))
    {
        m_Doc->m_Events.push_back(Timestamps("Ev", {100, 200, 300, 400, 500}, 1000.0));
        m_Doc->m_Events.push_back(Timestamps("Ref", {100, 300}, 1000.0));
        m_Doc->m_Intervals.push_back(Intervals("IntA", {0, 250}, {150, 350}, 1000.0));
        auto* wave = new CPar("Wave", PAR_WAVEFORMS);
        wave->m_Timestamps = {10};
        wave->m_PointsPerWave = 2;
        wave->m_Samples = {1, 2};
        m_Doc->m_Waveforms.push_back(wave);
        m_Doc->m_PopVectors.push_back(new CPar("Pop", PAR_POPVECTOR));
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_Doc->SetModified(0);
        // The process id keeps test programs that run side by side from writing the same file.
        // Tests within one process share the path, and the destructor removes the file after each.
        m_Path = std::filesystem::temp_directory_path() / ("qel_opdlg_" + std::to_string(::getpid()) + ".qel");
    }
    ~OpDialogModelTest() override { std::filesystem::remove(m_Path); }

    // Saves the document and reads the file back in binary, so two calls can be compared byte for
    // byte. The save is checked with EXPECT_TRUE since ASSERT_TRUE cannot be used in a function
    // that returns a value.
    std::string FileBytes()
    {
        EXPECT_TRUE(m_Doc->SaveToPath(m_Path.string()));
        std::ifstream in(m_Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void Choose(const ParList& list, int& selection, const char* name) { ChooseOperand(list, selection, name); }

    std::unique_ptr<CQelDoc> m_Doc;
    std::filesystem::path m_Path;
};

// An operation that cannot be preselected (0, -1 or 28) becomes Sync and brings Sync's own limits,
// -0.01 and 0.01, in place of the stored 7 and 8. A valid operation replaces just the fields it
// has defaults for: Copy leaves 7 and 8, FirstNAfter sets 5 and 0.0, SelectEven empties the first
// and leaves the 8.
TEST_F(OpDialogModelTest, TheStoredSettingsOpenTheDialog)
{
    struct Case {
        int stored;
        const char* name;
        int op;
        const char* par1;
        const char* par2;
        const char* result;
    };
    const Case cases[] = {
        {0, "Spk", OP_SYNC, "-0.01", "0.01", "Spk"},       // Rename is never preselected
        {-1, "", OP_SYNC, "-0.01", "0.01", "NewEvent"},    // nothing stored
        {28, "X", OP_SYNC, "-0.01", "0.01", "X"},          // out of range
        {OP_COPY, "C", OP_COPY, "7", "8", "C"},            // Copy keeps the fields as they were
        {OP_FIRSTNAFTER, "F", OP_FIRSTNAFTER, "5", "0.0", "F"},
        {OP_SELECTEVEN, "S", OP_SELECTEVEN, "", "8", "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CNewVariablesDialogProfile profile;
        profile.m_Operation = c.stored;
        profile.m_Par1 = "7";
        profile.m_Par2 = "8";
        profile.m_NewVarName = c.name;
        COpModel model(m_Doc.get());
        model.LoadProfile(profile);
        EXPECT_EQ(model.m_Operation, c.op);
        EXPECT_EQ(model.m_Par1, c.par1);
        EXPECT_EQ(model.m_Par2, c.par2);
        EXPECT_EQ(model.m_ResultName, c.result);
        // Saving into a fresh profile shows that the corrected values are what gets stored: a
        // stored 28 comes back as OP_SYNC, and an empty name as NewEvent.
        CNewVariablesDialogProfile saved;
        model.SaveProfile(saved);
        EXPECT_EQ(saved.m_Operation, c.op);
        EXPECT_EQ(saved.m_Par1, c.par1);
        EXPECT_EQ(saved.m_NewVarName, c.result);
    }
}

TEST_F(OpDialogModelTest, ResultNamesMeetEveryVariableAndEveryResult)
{
    COpModel model(m_Doc.get());
    for (const char* name : {"Ev", "IntA", "Wave", "Pop", "AllFile"})
        EXPECT_TRUE(model.NameExists(name)) << name;
    // Names are compared with their case, so "ev" is free although "Ev" is taken.
    EXPECT_FALSE(model.NameExists("ev"));
    model.SetOperation(OP_COPY);
    Choose(model.m_FirstList, model.m_FirstOperand, "Ev");
    model.m_ResultName = "Wave";
    // With this option on, Run picks a free name without asking. "Wave" is taken, so the first
    // result is Wave_1, and that name is written back to m_ResultName. The second run therefore
    // starts from Wave_1, finds it among the results and counts on to Wave_2.
    GetCoreOptions().m_GenerateUniqueName = 1;
    ASSERT_EQ(model.Run(), 1);
    EXPECT_EQ(model.m_ResultName, "Wave_1");
    EXPECT_TRUE(model.NameExists("Wave_1"));
    ASSERT_EQ(model.Run(), 1);
    EXPECT_EQ(model.m_ResultName, "Wave_2");
}

TEST_F(OpDialogModelTest, CancelAfterRunsAddsNothing)
{
    const std::string before = FileBytes();
    {
        // The model lives in an inner block so that it is destroyed, with two results still in
        // m_NewVars, before the document is looked at again. Without HandOverToDocument the
        // results must leave no trace in the saved file.
        COpModel model(m_Doc.get());
        model.SetOperation(OP_SYNC);
        Choose(model.m_FirstList, model.m_FirstOperand, "Ev");
        Choose(model.m_SecondList, model.m_SecondOperand, "Ref");
        model.m_ResultName = "S1";
        ASSERT_EQ(model.Run(), 1);
        model.SetOperation(OP_MAKEINTERVALS);
        model.m_ResultName = "I1";
        ASSERT_EQ(model.Run(), 1);
        EXPECT_EQ(model.m_NewVars.size(), 2u);
    }
    EXPECT_EQ(m_Doc->FindVariable("S1"), nullptr);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(OpDialogModelTest, CloseHandsTheResultsOverSorted)
{
    FakeDocWindows windows(*m_Doc);
    FakeDocView& view = windows.Open(DocViewKind::FileSummary, "sheet");
    COpModel model(m_Doc.get());
    model.SetOperation(OP_SHIFT);
    Choose(model.m_FirstList, model.m_FirstOperand, "Ev");
    // The shift is in seconds: 100 s at 1000 ticks per second adds 100000 ticks, so 100 becomes
    // 100100 and 500 becomes 100500. That last stamp is also what the document's end has to reach.
    model.m_Par1 = "100";
    model.m_ResultName = "Late";
    ASSERT_EQ(model.Run(), 1);
    model.SetOperation(OP_MAKEINTERVALS);
    Choose(model.m_FirstList, model.m_FirstOperand, "Ref");
    model.m_ResultName = "Win";
    ASSERT_EQ(model.Run(), 1);
    // A result out of order with a repeat is sorted on the way in.
    auto* raw = new CPar("Raw", 1000.0, 0);
    raw->m_Timestamps = {30, 10, 30, 20};
    model.m_NewVars.push_back(raw);

    // The count takes in Late, Win and the Raw pushed by hand. The hand-over empties m_NewVars,
    // and Raw's {30, 10, 30, 20} arrives as {10, 20, 30}, with the second 30 dropped.
    EXPECT_EQ(model.HandOverToDocument(), 3);
    EXPECT_TRUE(model.m_NewVars.empty());
    EXPECT_EQ(m_Doc->FindVariable("Raw")->m_Timestamps, Ticks({10, 20, 30}));
    EXPECT_EQ(m_Doc->FindVariable("Late")->m_Timestamps, Ticks({100100, 100200, 100300, 100400, 100500}));
    ASSERT_NE(m_Doc->FindIntervalVariable("Win"), nullptr);
    EXPECT_GE(m_Doc->m_EndTick, 100500);
    EXPECT_TRUE(m_Doc->IsModified());
    ASSERT_FALSE(view.m_Hints.empty());
    EXPECT_EQ(view.m_Hints.back(), HINT_VARIABLES_ADDED);
}

// At width 400 the axis runs from x 140 to 390, so it is 250 wide and 20 % of it falls at 140 + 50
// = 190. The row height follows the resolution, 16 at 96 dpi and 32 at 192, and the tick drawn in
// row 5 spans y 90 to 106.
TEST_F(OpDialogModelTest, DiagramsFollowTheWidthAndTheResultName)
{
    COpPix pix;
    pix.m_ResultName = "MyCopy";
    pix.m_Operation = OP_COPY;
    CRecordingDrawingContext dc(96.0);
    pix.Paint(dc, 400, 300);
    const auto texts = dc.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MyCopy"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "First Operand"), texts.end());
    // Row 5 at 10 + 5 h with h = 16; an event at 20 % of the axis.
    bool tick = false;
    for (const CDrawOp& line : dc.Lines())
        if (line.points[0] == CPoint{COpPix::AxisX(400, 20), 90} && line.points[1] == CPoint{COpPix::AxisX(400, 20), 106})
            tick = true;
    EXPECT_TRUE(tick);
    EXPECT_EQ(COpPix::AxisX(400, 0), 140);
    EXPECT_EQ(COpPix::AxisX(400, 100), 390);
    EXPECT_EQ(COpPix::RowHeight(96.0), 16);
    EXPECT_EQ(COpPix::RowHeight(192.0), 32);

    // The scale bar: 12 % of the axis, "400 msec" above it.
    pix.m_Operation = OP_SYNC;
    CRecordingDrawingContext sync(96.0);
    pix.Paint(sync, 400, 300);
    const auto syncTexts = sync.Texts();
    EXPECT_NE(std::find(syncTexts.begin(), syncTexts.end(), "400 msec"), syncTexts.end());
    // 12 % of the 250 wide axis is 30, so the bar runs from 360 to 390, its right end on the end
    // of the axis. It lies 8 above the bottom of the 300 high area.
    bool bar = false;
    for (const CDrawOp& line : sync.Lines())
        if (line.points[0] == CPoint{390 - 30, 292} && line.points[1] == CPoint{390, 292})
            bar = true;
    EXPECT_TRUE(bar);

    // Rename draws one line with the name; an unknown operation says so.
    pix.m_Operation = OP_RENAME;
    CRecordingDrawingContext rename(96.0);
    pix.Paint(rename, 400, 300);
    EXPECT_EQ(rename.Texts(),
              std::vector<std::string>{"Rename operation assigns the new name (MyCopy) to the First Operand"});
    pix.m_Operation = 40;
    CRecordingDrawingContext none(96.0);
    pix.Paint(none, 400, 300);
    EXPECT_EQ(none.Texts(), std::vector<std::string>{"Ooops! Did not make the figure yet!"});
}

// Each line of text starts at x 10 and must end 10 short of the right edge, so at width 250 it may
// measure 230 at most. The narrow width forces more breaks than the wide one.
TEST_F(OpDialogModelTest, HelpTextWrapsInsideTheMargins)
{
    COpPix pix;
    pix.m_Operation = OP_SELECTTRIALS;
    for (int width : {600, 250}) {
        CRecordingDrawingContext dc(96.0);
        pix.Paint(dc, width, 400);
        const auto texts = dc.OpsOf(DrawOpKind::TextOut);
        ASSERT_FALSE(texts.empty());
        for (const CDrawOp& op : texts) {
            EXPECT_EQ(op.points[0].x, 10);
            EXPECT_LE(10 + CFixedTextMeasurer::Extent(op.font, op.text).cx, width - 10) << op.text;
        }
    }
    // The loop starts at 1 and stops before OP_COUNT, so a new operation added below OP_COUNT
    // fails here until it has a help text.
    for (int op = 1; op < OP_COUNT; ++op)
        EXPECT_FALSE(COpPix::HelpText(op, "").empty()) << op;
}

} // namespace
