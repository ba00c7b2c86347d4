/*
 * Runs the operations model against a small document and compares what comes out: the result
 * variable, the outcome text and the script line that would repeat the run. The fixture builds the
 * document and a helper sets up a model by operation and operand names; tables of cases then go
 * through Run. A snapshot of the document before and after shows that results stay with the model,
 * while Rename is tested apart because it changes the document at once. The last tests call the
 * parsers for trial lists and numbers directly, without a document.
 */
#include "models/OpModel.h"

#include "tests/support/OperandChoice.h"

#include "tests/document/DocTestUtil.h"

#include "document/VarOperations.h"
#include "platform/RandomAndSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ticks = std::vector<int32_t>;

// Everything a run could change in the document.
struct DocState {
    // One entry per variable in each of the four vectors, in the order Snapshot walks the lists,
    // so a changed order shows as a difference as well as a changed value.
    std::vector<std::string> names;
    std::vector<Ticks> stamps;
    std::vector<Ticks> ends;
    std::vector<std::vector<int16_t>> samples;
    // Just the size of m_AllVars, enough to show a variable added to or dropped from the full
    // list.
    size_t all = 0;
    int32_t startTick = 0;
    int32_t endTick = 0;
    bool modified = false;

    // The defaulted comparison takes in each member, so a field added here is compared without
    // further work, but Snapshot has to fill it.
    bool operator==(const DocState&) const = default;
};

// Copies the names and data out of the variables instead of keeping pointers, since a variable
// changed in place would otherwise compare equal to itself. Waveforms and population vectors are
// not covered; the fixture below has none.
DocState Snapshot(const CQelDoc& doc)
{
    DocState s;
    for (const ParList* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Intervals, &doc.m_Continuous}) {
        for (const CPar* var : *list) {
            s.names.push_back(var->m_Name);
            s.stamps.push_back(var->m_Timestamps);
            s.ends.push_back(var->m_Ends);
            s.samples.push_back(var->m_Samples);
        }
    }
    s.all = doc.m_AllVars.size();
    s.startTick = doc.m_StartTick;
    s.endTick = doc.m_EndTick;
    s.modified = doc.IsModified();
    return s;
}

// For a continuous variable the stamps are the start ticks of its fragments, and m_Ends holds the
// index of each fragment's first sample with the total number of samples as a last entry. {0} with
// {0, 6} is thus one fragment of six samples starting at tick 0. The last entry must match the
// length of samples.
CPar* OpContinuous(const char* name, Ticks stamps, Ticks starts, std::vector<int16_t> samples)
{
    auto* var = new CPar(name, PAR_CONTINUOUS);
    var->m_Value = 1000.0;
    var->m_Y = 100.0;
    var->m_Timestamps = std::move(stamps);
    var->m_Ends = std::move(starts);
    var->m_Samples = std::move(samples);
    return var;
}

// The data are picked so that results can be worked out by hand at 1000 ticks per second. Ref
// repeats two stamps of Ev, Fast has gaps of exactly 150 ticks, and IntB (100 to 300) bridges the
// hole between IntA's two intervals. PosX and PosY share their timing, while Late starts at 1000,
// well after them. Changing a value here shifts the expected numbers in many cases below.
class OpModelTest : public DocTestBase {
protected:
    OpModelTest() : m_Doc(EmptyDoc(1000.0))
    {
        m_Doc->m_Events.push_back(Timestamps("Ev", {100, 200, 300, 400, 500}, 1000.0));
        m_Doc->m_Events.push_back(Timestamps("Ref", {100, 300}, 1000.0));
        m_Doc->m_Events.push_back(Timestamps("Fast", {1000, 1150, 1300}, 1000.0));
        m_Doc->m_Intervals.push_back(Intervals("IntA", {0, 250}, {150, 350}, 1000.0));
        m_Doc->m_Intervals.push_back(Intervals("IntB", {100}, {300}, 1000.0));
        m_Doc->m_Continuous.push_back(OpContinuous("PosX", {0}, {0, 6}, {0, 10, 20, 30, 40, 50}));
        m_Doc->m_Continuous.push_back(OpContinuous("PosY", {0}, {0, 6}, {0, 0, 0, 0, 0, 0}));
        m_Doc->m_Continuous.push_back(OpContinuous("Late", {1000}, {0, 3}, {7, 8, 9}));
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        m_Doc->SetModified(0);
    }

    // A model with the operation selected and the operands chosen by name.
    std::unique_ptr<COpModel> Model(int op, const char* first, const char* second = nullptr)
    {
        auto model = std::make_unique<COpModel>(m_Doc.get());
        // The operation comes first because it decides what the two operand lists hold, and Choose
        // looks the names up in those lists.
        model->SetOperation(op);
        Choose(model->m_FirstList, model->m_FirstOperand, first);
        if (second)
            Choose(model->m_SecondList, model->m_SecondOperand, second);
        return model;
    }

    static void Choose(const ParList& list, int& selection, const char* name) { ChooseOperand(list, selection, name); }

    // The texts alone, in the order shown, so that a test can compare the whole list and also
    // notice a message too many.
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : m_App.m_Messages)
            texts.push_back(m.text);
        return texts;
    }

    std::unique_ptr<CQelDoc> m_Doc;
};

// One run that must succeed: what is entered in the dialog, then what the model must report and
// make.
struct RunCase {
    int op;
    const char* first;
    // Null for an operation with one operand; Model then leaves the second selection alone.
    const char* second;
    // The text as typed, with times in seconds: "-0.2" moves stamps by -200 ticks. Blanks around
    // the number are accepted and go into the script line unchanged, as " -0.1 " shows.
    const char* par1;
    const char* par2;
    // The wording differs between operations: Shift gives no count, and the kind is called event,
    // int. event or cont. var.
    const char* outcome;
    const char* line;
    Ticks stamps;
    // Interval ends, or fragment indexes with the sample total for a continuous result. An event
    // result leaves it empty, whereas a continuous result without samples still has the total,
    // {0}.
    Ticks ends;
};

} // namespace

// Selections count from 1: "1-2, 5" on Ev takes 100, 200 and 500, and SelectEven takes 200 and
// 400. Shift by -0.2 turns Ev into -100, 0, 100, 200, 300 and keeps the last three. ISIFilter
// measures the gap to the stamp just before in the source: with 0.15 both 1150 and 1300 go, since
// 150 ticks is not more than the minimum. SelectRandom asks for 9 of 5 stamps, which makes its
// result predictable.
TEST_F(OpModelTest, EveryOperationMakesItsVariable)
{
    // Interval limits are inclusive. IntOpposite of IntA starts a gap one tick after an end and
    // stops one tick before the next start, giving 151 to 249. IntAnd cuts 0-150 and 250-350 with
    // 100-300 to 100-150 and 250-300. IntSize with 0.1 to 0.15 keeps lengths of 100 and 150 ticks,
    // both on the limits. MakeIntervals lets neighbours share an end, as 50-150 and 150-250 do.
    // MakeIntFromStart pairs 300, the start closest before 1000, and adds 100 to the end.
    const RunCase cases[] = {
        {OP_COPY, "Ev", nullptr, "", "", "Result of Copy: created variable R with count 5", "doc.R = doc.Ev",
         {100, 200, 300, 400, 500}, {}},
        {OP_COPY, "IntA", nullptr, "", "", "Result of Copy: created variable R with count 2", "doc.R = doc.IntA",
         {0, 250}, {150, 350}},
        {OP_COPY, "Late", nullptr, "", "", "Result of Copy: created variable R with count 1", "doc.R = doc.Late",
         {1000}, {0, 3}},
        {OP_SHIFT, "Ev", nullptr, "-0.2", "", "Result of Shift: created variable R", "doc.R = Shift(doc.Ev, -0.2)",
         {100, 200, 300}, {}},
        {OP_SHIFT, "IntA", nullptr, " -0.1 ", "", "Result of Shift: created variable R",
         "doc.R = Shift(doc.IntA,  -0.1 )", {150}, {250}},
        {OP_JOIN, "Ev", "Fast", "", "", "Result of Join: created event R with count 8", "doc.R = Join(doc.Ev, doc.Fast)",
         {100, 200, 300, 400, 500, 1000, 1150, 1300}, {}},
        {OP_JOIN, "PosX", "Late", "", "", "Result of Join: created cont. var. R with count 9",
         "doc.R = Join(doc.PosX, doc.Late)", {0, 1000}, {0, 6, 9}},
        {OP_SYNC, "Ev", "Ref", "0", "0", "Result of Sync: created event R with count 2",
         "doc.R = Sync(doc.Ev, doc.Ref, 0, 0)", {100, 300}, {}},
        {OP_NOTSYNC, "Ev", "Ref", "-0.01", "0.01", "Result of NotSync: created event R with count 3",
         "doc.R = NotSync(doc.Ev, doc.Ref, -0.01, 0.01)", {200, 400, 500}, {}},
        {OP_FIRSTAFTER, "Ev", "Ref", "0.001", "1", "Result of FirstAfter: created event R with count 2",
         "doc.R = FirstAfter(doc.Ev, doc.Ref, 0.001, 1)", {200, 400}, {}},
        {OP_LASTBEFORE, "Ev", "Ref", "-1", "0.1", "Result of LastBefore: created event R with count 2",
         "doc.R = LastBefore(doc.Ev, doc.Ref, -1, 0.1)", {200, 400}, {}},
        {OP_FIRSTNAFTER, "Ev", "Ref", "1", "", "Result of FirstNAfter: created event R with count 2",
         "doc.R = FirstNAfter(doc.Ev, doc.Ref, 1)", {200, 400}, {}},
        {OP_SELECTTRIALS, "Ev", nullptr, "1-2, 5", "", "Result of SelectTrials: created event R with count 3",
         "doc.R = SelectTrials(doc.Ev, \"1-2, 5\")", {100, 200, 500}, {}},
        {OP_SELECTTRIALS, "IntA", nullptr, "2", "", "Result of SelectTrials: created event R with count 1",
         "doc.R = SelectTrials(doc.IntA, \"2\")", {250}, {350}},
        {OP_SELECTTRIALS, "Ev", nullptr, "", "", "Result of SelectTrials: created event R with count 0",
         "doc.R = SelectTrials(doc.Ev, \"\")", {}, {}},
        {OP_SELECTEVEN, "Ev", nullptr, "", "", "Result of SelectEven: created event R with count 2",
         "doc.R = SelectEven(doc.Ev)", {200, 400}, {}},
        {OP_SELECTODD, "Ev", nullptr, "", "", "Result of SelectOdd: created event R with count 3",
         "doc.R = SelectOdd(doc.Ev)", {100, 300, 500}, {}},
        {OP_SELECTRANDOM, "Ev", nullptr, "9", "", "Result of SelectRandom: created event R with count 5",
         "doc.R = SelectRandom(doc.Ev, 9)", {100, 200, 300, 400, 500}, {}},
        {OP_ISIFILTER, "Fast", nullptr, "0.15", "", "Result of ISIFilter: created event R with count 1",
         "doc.R = ISIFilter(doc.Fast, 0.15)", {1000}, {}},
        {OP_INTERVALFILTER, "Ev", "IntA", "", "", "Result of IntervalFilter: created event R with count 2",
         "doc.R = IntervalFilter(doc.Ev, doc.IntA)", {100, 300}, {}},
        {OP_INTERVALFILTER, "PosX", "IntB", "", "", "Result of IntervalFilter: created cont. var. R with count 0",
         "doc.R = IntervalFilter(doc.PosX, doc.IntB)", {}, {0}},
        {OP_FIRSTININTERVAL, "Ev", "IntB", "", "", "Result of FirstInInterval: created event R with count 1",
         "doc.R = FirstInInterval(doc.Ev, doc.IntB)", {100}, {}},
        {OP_LASTININTERVAL, "Ev", "IntB", "", "", "Result of LastInInterval: created event R with count 1",
         "doc.R = LastInInterval(doc.Ev, doc.IntB)", {300}, {}},
        {OP_STARTOFINTERVAL, "IntA", nullptr, "", "", "Result of StartOfInterval: created event R with count 2",
         "doc.R = StartOfInterval(doc.IntA)", {0, 250}, {}},
        {OP_ENDOFINTERVAL, "IntA", nullptr, "", "", "Result of EndOfInterval: created event R with count 2",
         "doc.R = EndOfInterval(doc.IntA)", {150, 350}, {}},
        {OP_MAKEINTERVALS, "Ev", nullptr, "-0.05", "0.05",
         "Result of MakeInterval: created interval event R with count 5", "doc.R = MakeIntervals(doc.Ev, -0.05, 0.05)",
         {50, 150, 250, 350, 450}, {150, 250, 350, 450, 550}},
        {OP_MAKEINTFROMSTART, "Ref", "Fast", "0", "0.1",
         "Result of MakeIntFromStart: created int. event R with count 1",
         "doc.R = MakeIntFromStart(doc.Ref, doc.Fast, 0, 0.1)", {300}, {1100}},
        {OP_MAKEINTFROMEND, "Ref", "Fast", "0", "0", "Result of MakeIntFromEnd: created int. event R with count 1",
         "doc.R = MakeIntFromEnd(doc.Ref, doc.Fast, 0, 0)", {300}, {1000}},
        {OP_INTOPPOSITE, "IntA", nullptr, "", "", "Result of IntOpposite: created int. event R with count 2",
         "doc.R = IntOpposite(doc, doc.IntA)", {151, 351}, {249, 40000}},
        {OP_INTAND, "IntA", "IntB", "", "", "Result of IntAnd: created int. event R with count 2",
         "doc.R = IntAnd(doc.IntA, doc.IntB)", {100, 250}, {150, 300}},
        {OP_INTOR, "IntA", "IntB", "", "", "Result of IntOr: created int. event R with count 1",
         "doc.R = IntOr(doc, doc.IntA, doc.IntB)", {0}, {350}},
        {OP_INTSIZE, "IntA", nullptr, "0.1", "0.15", "Result of IntSize: created int. event R with count 2",
         "doc.R = IntSize(doc.IntA, 0.1, 0.15)", {0, 250}, {150, 350}},
        {OP_INTSIZE, "IntB", nullptr, "0", "0.1", "Result of IntSize: created int. event R with count 0",
         "doc.R = IntSize(doc.IntB, 0, 0.1)", {}, {}},
        {OP_INTFIND, "IntA", "Fast", "", "", "Result of IntFind: created int. event R with count 0",
         "doc.R = IntFind(doc.IntA, doc.Fast)", {}, {}},
        {OP_INTFIND, "IntA", "Ref", "", "", "Result of IntFind: created int. event R with count 2",
         "doc.R = IntFind(doc.IntA, doc.Ref)", {0, 250}, {150, 350}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh model for each case starts without results, so the name R is free each time.
        auto model = Model(c.op, c.first, c.second);
        model->m_ResultName = "R";
        model->m_Par1 = c.par1;
        model->m_Par2 = c.par2;
        // Taken after the model is set up, so the comparison covers the run alone.
        const DocState before = Snapshot(*m_Doc);
        ASSERT_EQ(model->Run(), 1);
        EXPECT_TRUE(m_App.m_Messages.empty());
        EXPECT_EQ(Snapshot(*m_Doc), before);
        EXPECT_EQ(model->m_Outcome, c.outcome);
        // The first line fetches the document and is there from the start; the run adds one more.
        ASSERT_EQ(model->m_ScriptLines.size(), 2u);
        EXPECT_EQ(model->m_ScriptLines[1], c.line);
        ASSERT_EQ(model->m_NewVars.size(), 1u);
        const CPar* made = model->m_NewVars[0];
        EXPECT_EQ(made->m_Name, "R");
        EXPECT_EQ(made->m_Value, 1000.0);
        EXPECT_EQ(made->m_Timestamps, c.stamps);
        EXPECT_EQ(made->m_Ends, c.ends);
    }
}

// For these results the outcome counts samples, not fragments: PositionSpeed makes 5 from PosX's
// six. Copy in the table above counts stamps instead, so Late with its single fragment is reported
// as 1.
TEST_F(OpModelTest, ContinuousResultsCountSamples)
{
    auto model = Model(OP_POSITIONSPEED, "PosX", "PosY");
    model->m_ResultName = "Speed";
    model->m_Par1 = "0.01";
    model->m_Par2 = "0";
    ASSERT_EQ(model->Run(), 1);
    EXPECT_EQ(model->m_Outcome, "Result of PositionSpeed: created cont. var. Speed with count 5");
    EXPECT_EQ(model->m_ScriptLines.back(), "doc.Speed = PositionSpeed(doc.PosX, doc.PosY, 0.01, 0)");
    EXPECT_EQ(model->m_ContinuousVars.back()->m_Name, "Speed");

    auto shift = Model(OP_SHIFT, "Late");
    shift->m_ResultName = "Moved";
    shift->m_Par1 = "0.5";
    ASSERT_EQ(shift->Run(), 1);
    // Shifting a continuous variable moves the fragment start, 1000 + 500 = 1500, and leaves the
    // samples as they are.
    const CPar* moved = shift->m_NewVars[0];
    EXPECT_EQ(moved->m_Timestamps, (Ticks{1500}));
    EXPECT_EQ(moved->m_Samples, (std::vector<int16_t>{7, 8, 9}));
}

// A refused run returns 0, shows exactly one message and leaves both the document and the model as
// they were. The messages are compared whole, so a change of wording has to be made here too.
TEST_F(OpModelTest, RefusalsChangeNothing)
{
    struct Case {
        int op;
        const char* first;
        const char* second;
        const char* par1;
        const char* par2;
        const char* message;
    };
    // MakeIntervals on Fast with -0.1 and 0.1 would end the first interval at 1100 and start the
    // second at 1050, hence the overlap. Joining PosX and PosY fails as both start at tick 0.
    // Number texts must be used up completely, so "0.1x" is refused rather than read as 0.1, and
    // NSelect must be a whole number that fits an int.
    const Case cases[] = {
        {OP_SHIFT, "Ev", nullptr, "abc", "", "Unable to convert Shift to number"},
        {OP_SHIFT, "Ev", nullptr, "0.1x", "", "Unable to convert Shift to number"},
        {OP_SHIFT, "Ev", nullptr, "0.1\n", "", "Unable to convert Shift to number"},
        {OP_SHIFT, "Ev", nullptr, "nan", "", "Unable to convert Shift to number"},
        {OP_SHIFT, "Ev", nullptr, "1e999", "", "Unable to convert Shift to number"},
        {OP_SHIFT, "Ev", nullptr, "0x10", "", "Unable to convert Shift to number"},
        {OP_SHIFT, "Ev", nullptr, "", "", "Unable to convert Shift to number"},
        {OP_JOIN, "Ev", "PosX", "", "", "Unable to run Join operation: both operands should be of the same type"},
        {OP_JOIN, "PosX", "PosY", "", "",
         "Unable to run Join: continuous variables should have nonoverlarring timestamp ranges."},
        {OP_SYNC, "Ev", "Ref", "a", "1", "Unable to convert Min to number"},
        {OP_SYNC, "Ev", "Ref", "0", "inf", "Unable to convert Max to number"},
        {OP_LASTBEFORE, "Ev", "Ref", "0.2", "0.1", "Invalid Min, Max. Max should be greater than Min."},
        {OP_FIRSTNAFTER, "Ev", "Ref", "two", "", "Unable to convert N to number"},
        {OP_SELECTTRIALS, "Ev", nullptr, "a-3", "", "Unable to convert Trial list element to number"},
        {OP_SELECTTRIALS, "Ev", nullptr, "x", "", "Unable to convert Trial list to number"},
        {OP_SELECTTRIALS, "Ev", nullptr, "1\"); Quit(\"", "", "Unable to convert Trial list element to number"},
        {OP_SELECTRANDOM, "Ev", nullptr, "2.5", "", "Unable to convert NSelect to number"},
        {OP_SELECTRANDOM, "Ev", nullptr, "99999999999", "", "Unable to convert NSelect to number"},
        {OP_ISIFILTER, "Ev", nullptr, "-", "", "Unable to convert ISIMin to number"},
        {OP_MAKEINTERVALS, "Fast", nullptr, "-0.1", "0.1",
         "Intervals overlap. Unable to create new interval variable.\nMake sure that Min, Max and Max-Min are less "
         "than minimum ISI = 0.150000"},
        {OP_MAKEINTFROMSTART, "Ref", "Fast", "q", "0", "Unable to convert Shift1 to number"},
        {OP_MAKEINTFROMEND, "Ref", "Fast", "0", "q", "Unable to convert Shift2 to number"},
        {OP_MAKEINTFROMSTART, "Ev", "Ev", "0", "0.15", "Intervals overlap. Unable to create new interval variable.\n"},
        {OP_MAKEINTFROMSTART, "Ev", "Ev", "0.5", "0", "Intervals overlap. Unable to create new interval variable.\n"},
        {OP_INTSIZE, "IntA", nullptr, "1", "0", "Invalid Min, Max. Max should be greater than Min."},
        {OP_POSITIONSPEED, "PosX", "PosY", "0", "0.5", "Only positive values of Detla are valid"},
        {OP_POSITIONSPEED, "PosX", "PosY", "x", "0.5", "Unable to convert DeltaT to number"},
        {OP_POSITIONSPEED, "PosX", "PosY", "0.1", "x", "Unable to convert Smooth to number"},
        {OP_POSITIONSPEED, "PosX", "Late", "0.1", "0", "Incompatible Position X and Position Y variables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Messages pile up in the shared application object, so those of the case before have to
        // go first.
        m_App.m_Messages.clear();
        auto model = Model(c.op, c.first, c.second);
        model->m_ResultName = "R";
        model->m_Par1 = c.par1;
        model->m_Par2 = c.par2;
        const DocState before = Snapshot(*m_Doc);
        // Copies, not references: Run works on the model's own lists, and a reference would follow
        // any change and hide it.
        const ParList firstList = model->m_FirstList;
        const ParList stamps = model->m_TimestampVars;
        EXPECT_EQ(model->Run(), 0);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Snapshot(*m_Doc), before);
        EXPECT_TRUE(model->m_NewVars.empty());
        EXPECT_EQ(model->m_FirstList, firstList);
        EXPECT_EQ(model->m_TimestampVars, stamps);
        EXPECT_EQ(model->m_ScriptLines.size(), 1u);
        EXPECT_TRUE(model->m_Outcome.empty());
    }
}

TEST_F(OpModelTest, NamesAndEmptyListsAreChecked)
{
    struct Case {
        const char* name;
        const char* message;
    };
    // Letters here are the ASCII ones. The last name starts with the UTF-8 byte C3, so it is
    // refused for its first character, like "1abc".
    const Case cases[] = {
        {"", "Please specify a name for the result in the 'Result Name' edit control."},
        {"1abc", "The name in the 'Result Name' edit control should begin with a letter."},
        {"ab-c", "The name in the 'Result Name' edit control should contain only letters, digits and underscores."},
        {"\xc3\xa9t\xc3\xa9", "The name in the 'Result Name' edit control should begin with a letter."},
    };
    for (const Case& c : cases) {
        m_App.m_Messages.clear();
        auto model = Model(OP_SYNC, "Ev", "Ref");
        model->m_ResultName = c.name;
        EXPECT_EQ(model->Run(), 0);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    }

    m_App.m_Messages.clear();
    auto model = std::make_unique<COpModel>(m_Doc.get());
    // Emptied before SetOperation, which fills the operand lists from it. With nothing to select
    // the first operand is -1, and Run has to stop with a message instead of using that as an
    // index.
    model->m_IntervalVars.clear();
    model->SetOperation(OP_INTAND);
    model->m_ResultName = "R";
    EXPECT_EQ(model->m_FirstOperand, -1);
    EXPECT_EQ(model->Run(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Unable to run IntAnd: the list 'First Operand' holds no variable."});

    m_App.m_Messages.clear();
    model->SetOperation(-1);
    EXPECT_EQ(model->Run(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Operation is not implemented yet"});
}

TEST_F(OpModelTest, CollidingNamesAskOrAreMadeUnique)
{
    auto model = Model(OP_SELECTODD, "Ev");
    model->m_ResultName = "Ev";
    int asked = 0;
    // Returning 0 declines the unique name: the run ends without a result after asking once.
    model->m_AskUniqueName = [&](const std::string& name) {
        EXPECT_EQ(name, "Ev");
        ++asked;
        return 0;
    };
    EXPECT_EQ(model->Run(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model->m_NewVars.empty());

    // Returning 1 accepts, and the answer is remembered in m_GenerateUniqueName. That is why the
    // next run, with no callback set, still gets from Ev_1 to Ev_2.
    model->m_AskUniqueName = [&](const std::string&) { return 1; };
    EXPECT_EQ(model->Run(), 1);
    EXPECT_EQ(model->m_NewVars.back()->m_Name, "Ev_1");
    EXPECT_EQ(GetCoreOptions().m_GenerateUniqueName, 1);
    model->m_ResultName = "Ev_1";
    model->m_AskUniqueName = nullptr;
    EXPECT_EQ(model->Run(), 1);
    EXPECT_EQ(model->m_NewVars.back()->m_Name, "Ev_2");
    EXPECT_EQ(model->m_ScriptLines.back(), "doc.Ev_2 = SelectOdd(doc.Ev)");

    // A number after a last underscore is counted up, 9 to 10 included. Digits without an
    // underscore belong to the name, so Spk1 becomes Spk1_1 and not Spk2.
    const std::pair<const char*, const char*> names[] = {{"Spk1", "Spk1_1"}, {"Spk1_1", "Spk1_2"}, {"a_9", "a_10"}};
    for (const auto& [existing, unique] : names) {
        model->m_TimestampVars.push_back(Timestamps(existing, {}));
        m_Doc->m_Events.push_back(model->m_TimestampVars.back());
        model->m_ResultName = existing;
        model->MakeUniqueResultName();
        EXPECT_EQ(model->m_ResultName, unique);
    }
}

// After Sync the new variable is appended to the open lists, which keeps the selected indexes
// pointing at the same variables. Intersecting intervals instead refills the lists, so IntB,
// chosen before the run, gives way to entry 0.
TEST_F(OpModelTest, ListsGainOrRefill)
{
    auto model = Model(OP_SYNC, "Ref", "Ev");
    const size_t firstSize = model->m_FirstList.size();
    const int firstSelection = model->m_FirstOperand;
    model->m_ResultName = "S";
    ASSERT_EQ(model->Run(), 1);
    // Added to both lists, the selections kept.
    EXPECT_EQ(model->m_FirstList.size(), firstSize + 1);
    EXPECT_EQ(model->m_FirstList.back()->m_Name, "S");
    EXPECT_EQ(model->m_SecondList.back()->m_Name, "S");
    EXPECT_EQ(model->m_FirstOperand, firstSelection);
    EXPECT_EQ(model->m_TimestampVars.back()->m_Name, "S");

    // IntAnd refills both lists: first entries selected, the result among them.
    model->SetOperation(OP_INTAND);
    Choose(model->m_FirstList, model->m_FirstOperand, "IntB");
    model->m_ResultName = "Both";
    ASSERT_EQ(model->Run(), 1);
    EXPECT_EQ(model->m_FirstOperand, 0);
    EXPECT_EQ(model->m_SecondOperand, 0);
    EXPECT_EQ(Names(model->m_FirstList), (std::vector<std::string>{"IntA", "IntB", "AllFile", "Both"}));
    EXPECT_EQ(model->m_NewVars.size(), 2u);

    // The result runs as an operand of a later run.
    model->SetOperation(OP_INTOPPOSITE);
    Choose(model->m_FirstList, model->m_FirstOperand, "Both");
    model->m_ResultName = "Gaps";
    ASSERT_EQ(model->Run(), 1);
    // The script keeps the runs in order, so doc.Both is made before the line that uses it. Lines
    // end in CR LF, the last one too. IntAnd's second operand was never chosen and is the list's
    // first entry, IntA.
    EXPECT_EQ(model->GetScriptText(), "doc = GetActiveDocument()\r\ndoc.S = Sync(doc.Ref, doc.Ev, -0.01, 0.01)\r\n"
                                      "doc.Both = IntAnd(doc.IntB, doc.IntA)\r\ndoc.Gaps = IntOpposite(doc, doc.Both)\r\n");

    // Taking the variables hands them over; the model forgets them.
    ParList taken = model->TakeNewVariables();
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_TRUE(model->m_NewVars.empty());
    // Once taken, the three variables belong to the caller, which has to delete them.
    for (CPar* var : taken)
        delete var;
}

// Rename works on the document's own variable, so it leaves nothing in m_NewVars for a later
// hand-over, and the document is marked modified straight away.
TEST_F(OpModelTest, RenameChangesTheDocumentAtOnce)
{
    FakeDocWindows windows(*m_Doc);
    FakeDocView& summary = windows.Open(DocViewKind::FileSummary, "summary");
    auto model = Model(OP_RENAME, "Fast");
    // Held as a pointer because looking it up as Fast would find nothing after the run.
    CPar* var = model->GetFirstOperand();
    windows.OpenVarList(DocViewKind::Graph, "graph of Fast").m_Vars = {var};
    FakeVarListView& other = windows.OpenVarList(DocViewKind::Graph, "graph of Ev");
    other.m_Vars = {m_Doc->FindVariable("Ev")};
    std::vector<std::string> status;
    model->m_ShowStatus = [&](const std::string& text) { status.push_back(text); };
    model->m_ResultName = "Quick";
    ASSERT_EQ(model->Run(), 1);
    EXPECT_EQ(var->m_Name, "Quick");
    EXPECT_TRUE(model->m_NewVars.empty());
    EXPECT_EQ(model->m_Outcome, "Result of Rename: variable 'Quick'");
    // The script line refers to the variable by its old name, the one it still has when the script
    // reaches this line.
    EXPECT_EQ(model->m_ScriptLines.back(), "Rename(doc, doc.Fast, \"Quick\")");
    EXPECT_TRUE(m_Doc->IsModified());
    EXPECT_EQ(summary.m_Hints.back(), HINT_VARIABLE_RENAMED);
    EXPECT_TRUE(m_App.HasCall("varselbar")) << ::testing::PrintToString(m_App.m_Calls);
    // Only the window that shows the variable closes, and the status says
    // why; the other follows the new name.
    EXPECT_EQ(windows.m_Log, std::vector<std::string>{"close graph of Fast"});
    EXPECT_EQ(status, std::vector<std::string>{"Rename closed \"graph of Fast\", which showed Fast (now Quick)."});
    EXPECT_EQ(other.m_Hints.back(), HINT_VARIABLE_RENAMED);
}

TEST_F(OpModelTest, LayoutDefaults)
{
    auto model = std::make_unique<COpModel>(m_Doc.get());
    EXPECT_EQ(model->m_Operation, OP_SYNC);
    EXPECT_EQ(model->m_Par1, "-0.01");
    EXPECT_EQ(model->m_Par2, "0.01");
    EXPECT_EQ(model->m_ScriptLines, std::vector<std::string>{"doc = GetActiveDocument()"});
    model->SetOperation(OP_FIRSTNAFTER);
    EXPECT_EQ(model->m_Par1, "5");
    EXPECT_EQ(model->m_Par2, "0.0");
    // FirstNAfter sets both fields, but Shift has no use for the second one and must leave the
    // text in it alone.
    model->m_Par2 = "kept";
    model->SetOperation(OP_SHIFT);
    EXPECT_EQ(model->m_Par2, "kept");
    // Variables are grouped by kind, events before intervals before continuous ones. Within the
    // events Fast comes ahead of Ref although the fixture adds it later.
    EXPECT_EQ(Names(model->m_FirstList),
              (std::vector<std::string>{"Ev", "Fast", "Ref", "IntA", "IntB", "AllFile", "Late", "PosX", "PosY"}));
    EXPECT_TRUE(model->m_SecondList.empty());
    EXPECT_STREQ(GetOperationName(OP_POSITIONSPEED), "PositionSpeed");
    // OP_COUNT is one past the last operation, so there is no name for it.
    EXPECT_EQ(GetOperationName(OP_COUNT), nullptr);
    EXPECT_STREQ(GetOperationLayout(OP_INTFIND).m_SecondLabel, "Point Event");
}

// The parser writes pairs of first and last trial, a single number standing for both ends: "1-10,
// 15" gives 1, 10, 15, 15. An empty or blank text is a valid list without trials, while an empty
// element, as in "1,,2", is an error.
TEST(OpParsing, TrialLists)
{
    struct Case {
        const char* text;
        std::vector<int> numbers;
        const char* error;
    };
    const Case cases[] = {
        {"1-10, 15", {1, 10, 15, 15}, ""},
        {"", {}, ""},
        {"  ", {}, ""},
        {" 3 - 4 ,7", {3, 4, 7, 7}, ""},
        {"a-3", {}, "Unable to convert Trial list element to number"},
        {"1-", {}, "Unable to convert Trial list element to number"},
        {"-3", {}, "Unable to convert Trial list element to number"},
        {"1,,2", {}, "Unable to convert Trial list to number"},
        {"1.5", {}, "Unable to convert Trial list to number"},
        {"1\n2", {}, "Unable to convert Trial list element to number"},
        {"1\\", {}, "Unable to convert Trial list element to number"},
    };
    for (const Case& c : cases) {
        // Starts with a 9 so that a parse that adds to the vector instead of replacing its content
        // is noticed, even for an empty list.
        std::vector<int> numbers{9};
        std::string error;
        EXPECT_EQ(ParseTrialList(c.text, numbers, error), *c.error ? 0 : 1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        if (!*c.error) {
            EXPECT_EQ(numbers, c.numbers) << c.text;
        }
    }
    std::string many;
    // 99999 times "1," and a final "2" make 100000 elements, or 200000 numbers, which is refused.
    // Cutting the last two characters removes ",2" and leaves 99999 elements, whose 199998 numbers
    // are accepted.
    for (int i = 0; i < 99999; ++i)
        many += "1,";
    many += "2";
    std::vector<int> numbers;
    std::string error;
    EXPECT_EQ(ParseTrialList(many, numbers, error), 0);
    EXPECT_EQ(error, "Too many numbers in the list.");
    many.resize(many.size() - 2);
    EXPECT_EQ(ParseTrialList(many, numbers, error), 1);
    EXPECT_EQ(numbers.size(), 199998u);
}

// The parser is narrower than strtod: hexadecimal, nan, inf, a capital E and a decimal comma are
// refused. Blanks and a tab around the number pass, but a carriage return does not. 1e-308 lies
// below the smallest normal double, about 2.2e-308, and is refused, while 1e-307 is accepted.
TEST(OpParsing, NumbersTheScriptReadsBack)
{
    struct Case {
        const char* text;
        int ok;
        double value;
    };
    const Case cases[] = {
        {"0.1", 1, 0.1},   {" -0.1 ", 1, -0.1}, {"+2", 1, 2.0},   {".5", 1, 0.5},     {"5.", 1, 5.0},
        {"1e-3", 1, 1e-3}, {"1E3", 0, 0},       {"1e400", 0, 0},  {"nan", 0, 0},      {"inf", 0, 0},
        {"0x1p3", 0, 0},   {"1 2", 0, 0},       {"", 0, 0},       {"-", 0, 0},        {"1\t", 1, 1.0},
        {"1\r", 0, 0},     {"3,5", 0, 0},       {"1e", 0, 0},     {"1e-308", 0, 0},   {"1e-307", 1, 1e-307},
    };
    for (const Case& c : cases) {
        double value = -7.0;
        EXPECT_EQ(ParseOperationNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    int n = 0;
    EXPECT_EQ(ParseOperationInteger(" -12 ", n), 1);
    EXPECT_EQ(n, -12);
    // One more than the largest 32-bit int, so it must be refused and not wrapped to a negative
    // number.
    EXPECT_EQ(ParseOperationInteger("2147483648", n), 0);
    EXPECT_EQ(ParseOperationInteger("12a", n), 0);
}
