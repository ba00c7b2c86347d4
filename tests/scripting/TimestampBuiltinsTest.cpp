/*
 * Runs short scripts against a small fixture document and checks the traced output, the ticks left
 * in document variables, or the error report of a refused call. Scripts assign results to fields
 * of d, and the tests read them back from the document by name. Script arguments are in seconds
 * while stored times are ticks, so 0.5 s at 40000 Hz is expected as 20000. The last two tests look
 * at a variable through OrderedTicks before and after a write, to check that an earlier answer
 * about its order is not used again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DocumentFixture.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/QelDoc.h"

// Searches, selections and interval built-ins on the fixture's document:
// Spikes at 1 and 3 s, Markers at 1, 2 and 3 s, Int1 [0, 0.5] and [1, 2] s,
// all at 40000 Hz.

namespace {

class TimestampBuiltins : public ScriptDocumentTest {
protected:
    // Runs the script with the document in d; "" when it ran without a message, else the last one.
    std::string Run(const std::string& text)
    {
        // The run is local to this call but the document belongs to the fixture, so a second Run
        // in the same test sees what the first one appended.
        ScriptRun run(m_Host);
        run.Run("d = Doc\n" + text);
        return run.LastMessage();
    }
    std::vector<int32_t> Ticks(const std::string& name)
    {
        // A missing variable gives a single -1, which no test expects. That keeps it apart from a
        // variable that exists but is empty, as the SelectRandom case with 0 needs.
        CPar* var = Var(name);
        return var ? var->m_Timestamps : std::vector<int32_t>{-1};
    }
    std::vector<int32_t> Ends(const std::string& name)
    {
        CPar* var = Var(name);
        return var ? var->m_Ends : std::vector<int32_t>{-1};
    }
};

TEST_F(TimestampBuiltins, SearchesCountPositionsAndBins)
{
    // Positions count from 1 and a search that finds nothing gives the count plus one: in Markers
    // at 1, 2 and 3 s nothing reaches 9, so the answer is 4. A bin from 1 to 3 counts two of the
    // three markers, so one edge is left out, yet a bin from 2 to 2 still counts the marker lying
    // on it.
    EXPECT_EQ(Run("Trace(GetFirstGE(d.Markers, 2), GetFirstGT(d.Markers, 2), GetFirstGE(d.Markers, 9))\n"
                  "Trace(GetBinCount(d.Markers, 1, 3), GetBinCount(d.Markers, 2, 2), "
                  "GetBinCount(d.Markers, 2.5, 2.5))\n"
                  "Trace(GetFirstGE(d.Int1, 0.75), GetFirstGE(d.Cont, 0.5), GetFirstGE(d.Waves, 0))"),
              "");
    ASSERT_EQ(m_Host.m_Output.size(), 3u);
    // Trace writes a space before each value, so every expected line starts with one.
    EXPECT_EQ(m_Host.m_Output[0], " 2 3 4");
    EXPECT_EQ(m_Host.m_Output[1], " 2 1 0");
    // For intervals the answer is the position of the interval: 0.75 lies past [0, 0.5], which
    // leaves the second.
    EXPECT_EQ(m_Host.m_Output[2], " 2 2 1");
}

TEST_F(TimestampBuiltins, SearchesOnAnEmptyVariableGiveZero)
{
    // m_Value holds the ticks per second, which the script's seconds are converted with.
    Add("Empty", PAR_TIMESTAMPS)->m_Value = 40000.0;
    // An empty variable gives 0, not the count plus one that a failed search gives elsewhere, so a
    // script can tell the two apart.
    EXPECT_EQ(Run("Trace(GetFirstGE(d.Empty, 0), GetFirstGT(d.Empty, 0), GetBinCount(d.Empty, 0, 9))"), "");
    ASSERT_EQ(m_Host.m_Output.size(), 1u);
    EXPECT_EQ(m_Host.m_Output[0], " 0 0 0");
}

TEST_F(TimestampBuiltins, WindowSelectionsBecomeDocumentVariables)
{
    // Windows are offsets from each spike, both edges included: Sync with 0, 0 keeps the markers
    // at exactly 1 and 3 s. For FirstAfter the spike at 1 opens 1.5 to 3 s, where 2 comes first,
    // and the spike at 3 opens 3.5 to 5 s, which is empty. For LastBefore the spike at 3 opens 1
    // to 2.5 s, where 2 is the last. FirstNAfter accepts the fractional 2.9 but still yields only
    // the marker at 2, since those at 1 and 3 coincide with spikes.
    EXPECT_EQ(Run("d.s = Sync(d.Markers, d.Spikes, 0, 0)\n"
                  "d.n = NotSync(d.Markers, d.Spikes, -0.1, 0.1)\n"
                  "d.f = FirstAfter(d.Markers, d.Spikes, 0.5, 2)\n"
                  "d.l = LastBefore(d.Markers, d.Spikes, -2, -0.5)\n"
                  "d.fn = FirstNAfter(d.Markers, d.Spikes, 2.9)\n"
                  "d.nth = NthAfter(d.Markers, d.Spikes, 1)\n"),
              "");
    EXPECT_EQ(Ticks("s"), (std::vector<int32_t>{40000, 120000}));
    EXPECT_EQ(Ticks("n"), (std::vector<int32_t>{80000}));
    EXPECT_EQ(Ticks("f"), (std::vector<int32_t>{80000}));
    EXPECT_EQ(Ticks("l"), (std::vector<int32_t>{80000}));
    EXPECT_EQ(Ticks("fn"), (std::vector<int32_t>{80000}));
    EXPECT_EQ(Ticks("nth"), (std::vector<int32_t>{80000}));
    // The new variable must carry a tick rate as well, or its ticks could not be read as seconds.
    EXPECT_EQ(Var("s")->m_Value, 40000.0);
}

TEST_F(TimestampBuiltins, NotSyncWithAnEmptyReferenceKeepsAll)
{
    Add("Empty", PAR_TIMESTAMPS)->m_Value = 40000.0;
    EXPECT_EQ(Run("d.n = NotSync(d.Markers, d.Empty, 0, 1)"), "");
    EXPECT_EQ(Ticks("n"), (std::vector<int32_t>{40000, 80000, 120000}));
}

TEST_F(TimestampBuiltins, PositionSelections)
{
    // Even and odd refer to positions counted from 1, so the marker at 2 s is the even one. Asking
    // SelectRandom for 10 of 3 gives all of them, still in time order. ISIFilter measures from the
    // marker just before, even a dropped one: with a minimum of 1 s the marker at 3 goes because
    // it is 1 s after 2, although it is 2 s after the kept marker at 1.
    EXPECT_EQ(Run("d.e = SelectEven(d.Markers)\nd.o = SelectOdd(d.Markers)\n"
                  "d.r = SelectRandom(d.Markers, 10)\nd.z = SelectRandom(d.Markers, 0)\n"
                  "d.i = ISIFilter(d.Markers, 1)\nd.j = ISIFilter(d.Markers, 0.99)\n"
                  "Trace(GetName(SelectOdd(d.Markers)))"),
              "");
    ASSERT_EQ(m_Host.m_Output.size(), 1u);
    EXPECT_EQ(m_Host.m_Output[0], " selevenresult");
    EXPECT_EQ(Ticks("e"), (std::vector<int32_t>{80000}));
    EXPECT_EQ(Ticks("o"), (std::vector<int32_t>{40000, 120000}));
    EXPECT_EQ(Ticks("r"), (std::vector<int32_t>{40000, 80000, 120000}));
    EXPECT_EQ(Ticks("z"), (std::vector<int32_t>{}));
    // A distance equal to the minimum is dropped.
    EXPECT_EQ(Ticks("i"), (std::vector<int32_t>{40000}));
    EXPECT_EQ(Ticks("j"), (std::vector<int32_t>{40000, 80000, 120000}));
}

TEST_F(TimestampBuiltins, ShiftDropsWhatLandsAtOrBeforeZero)
{
    // Moving 1, 2 and 3 s by -2 gives -1, 0 and 1, and only 1 stays, so tick 0 itself is dropped.
    // Int1 moved by -0.5 becomes [-0.5, 0] and [0.5, 1.5], and the first goes.
    EXPECT_EQ(Run("d.a = Shift(d.Markers, -2)\nd.b = Shift(d.Int1, 0.5)\nd.c = Shift(d.Int1, -0.5)"), "");
    EXPECT_EQ(Ticks("a"), (std::vector<int32_t>{40000}));
    EXPECT_EQ(Ticks("b"), (std::vector<int32_t>{20000, 60000}));
    EXPECT_EQ(Ends("b"), (std::vector<int32_t>{40000, 100000}));
    // An interval is dropped as a whole, start and end together, so m_Timestamps and m_Ends stay
    // paired by index.
    EXPECT_EQ(Ticks("c"), (std::vector<int32_t>{20000}));
    EXPECT_EQ(Ends("c"), (std::vector<int32_t>{60000}));
    EXPECT_EQ(Var("c")->m_Type, PAR_INTERVALS);
}

TEST_F(TimestampBuiltins, IntervalMaking)
{
    // Intervals that only touch are allowed: the markers give [1, 2], [2, 3] and [3, 4]. IntSize
    // includes its limits, so a length of exactly 1 s passes and 0.5 s does not. IntFind keeps [1,
    // 2] because the spike at 1 lies on its start. IntAnd gives [1, 2] alone: the point at 2 s
    // shared with [2, 3] does not become an interval of zero length.
    EXPECT_EQ(Run("d.t = MakeIntervals(d.Markers, 0, 1)\nd.s = StartOfInterval(d.t)\n"
                  "d.e = EndOfInterval(d.Int1)\nd.k = IntSize(d.Int1, 1, 1)\n"
                  "d.f = IntFind(d.Int1, d.Spikes)\nd.a = IntAnd(d.Int1, d.t)"),
              "");
    EXPECT_EQ(Ticks("t"), (std::vector<int32_t>{40000, 80000, 120000}));
    EXPECT_EQ(Ends("t"), (std::vector<int32_t>{80000, 120000, 160000}));
    EXPECT_EQ(Ticks("s"), (std::vector<int32_t>{40000, 80000, 120000}));
    EXPECT_EQ(Var("s")->m_Type, PAR_TIMESTAMPS);
    EXPECT_EQ(Ticks("e"), (std::vector<int32_t>{20000, 80000}));
    EXPECT_EQ(Ticks("k"), (std::vector<int32_t>{40000}));
    EXPECT_EQ(Ticks("f"), (std::vector<int32_t>{40000}));
    EXPECT_EQ(Ticks("a"), (std::vector<int32_t>{40000}));
    EXPECT_EQ(Ends("a"), (std::vector<int32_t>{80000}));
}

TEST_F(TimestampBuiltins, OverlappingIntervalsAreRefusedWithTheSmallestGap)
{
    // 1.00003 s is 40001.2 ticks, just over the 40000 between neighbouring markers, so each
    // interval would run into the next. A width of exactly 1 s is accepted in IntervalMaking.
    EXPECT_EQ(Run("x = MakeIntervals(d.Markers, 0, 1.00003)"),
              ErrorReport(2, "x = MakeIntervals(d.Markers, 0, 1.00003)",
                          "Intervals overlap. Unable to create new interval variable.\nMake sure that Min, Max and "
                          "Max-Min are less than minimum ISI = 1.000000"));
}

TEST_F(TimestampBuiltins, VariableFacts)
{
    Var("Int1")->m_Selected = 1;
    // The two counts differ for a continuous variable: GetSpikeCount gives 2 for Cont, while
    // GetContNumDataPoints gives 10, the size of m_Samples.
    EXPECT_EQ(Run("Trace(GetName(d.Markers), GetSpikeCount(d.Markers), GetSpikeCount(d.Cont))\n"
                  "Trace(GetContNumDataPoints(d.Cont), IsSelected(d.Int1), IsSelected(d.Pop))\n"
                  "SetContVarDigitizingRate(d.Cont, 2000)"),
              "");
    ASSERT_EQ(m_Host.m_Output.size(), 2u);
    EXPECT_EQ(m_Host.m_Output[0], " Markers 3 2");
    EXPECT_EQ(m_Host.m_Output[1], " 10 1 0");
    // The digitizing rate is kept in m_Y, apart from the ticks per second in m_Value.
    EXPECT_EQ(Var("Cont")->m_Y, 2000.0);
    EXPECT_EQ(Var("Cont")->m_Samples.size(), 10u) << "the samples stay";
}

TEST_F(TimestampBuiltins, JoinAndIntervalFilters)
{
    // Marks one of the two sources as a neuron, so the join below mixes a neuron with an event.
    Var("Spikes")->m_IsNeuron = 1;
    // Join stores a tick found in both sources once: 1 and 3 s are in Spikes and Markers, but the
    // result has three ticks, not five. The interval [1, 2] includes both its edges, so it holds
    // the markers at 1 and 2 s, its first and its last. [0, 0.5] holds none and adds nothing.
    EXPECT_EQ(Run("d.j = Join(d.Spikes, d.Markers)\nd.f = IntervalFilter(d.Markers, d.Int1)\n"
                  "d.a = FirstInInterval(d.Markers, d.Int1)\nd.b = LastInInterval(d.Markers, d.Int1)"),
              "");
    EXPECT_EQ(Ticks("j"), (std::vector<int32_t>{40000, 80000, 120000}));
    EXPECT_EQ(Var("j")->m_IsNeuron, 0) << "only two neurons make a neuron";
    EXPECT_EQ(Ticks("f"), (std::vector<int32_t>{40000, 80000}));
    EXPECT_EQ(Ticks("a"), (std::vector<int32_t>{40000}));
    EXPECT_EQ(Ticks("b"), (std::vector<int32_t>{80000}));
}

TEST_F(TimestampBuiltins, AppendingBuiltinsChangeTheVariable)
{
    CPar* cont = Add("C2", PAR_CONTINUOUS);
    cont->m_Value = 1000.0;
    // A sample is stored as the value divided by this factor, limited to 16 bits: 1 becomes 1000,
    // while 1000 and -1000 would be a million either way and stop at 32767 and -32768.
    cont->m_ADFactor = 0.001;
    EXPECT_EQ(Run("AddTimestamp(d.Markers, 0.5)\nAddInterval(d.Int1, 2, 2.5)\n"
                  "AddContValue(d.C2, 0.1, 1)\nAddContValue(d.C2, 0.2, 1000)\nAddContValue(d.C2, 0.3, -1000)"),
              "");
    // The new time goes to the end even when it is earlier than the others, so a variable's ticks
    // need not be in time order after a script.
    EXPECT_EQ(Ticks("Markers"), (std::vector<int32_t>{40000, 80000, 120000, 20000}));
    EXPECT_EQ(Ticks("Int1"), (std::vector<int32_t>{0, 40000, 80000}));
    EXPECT_EQ(Ends("Int1"), (std::vector<int32_t>{20000, 80000, 100000}));
    EXPECT_EQ(cont->m_Timestamps, (std::vector<int32_t>{100, 200, 300}));
    // For a continuous variable m_Ends is not a list of end times. It starts at 0 and has one
    // entry more than m_Timestamps, and its last entry equals the number of samples.
    EXPECT_EQ(cont->m_Ends, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cont->m_Samples, (std::vector<int16_t>{1000, 32767, -32768}));
    // The start at 2.4999 s is tick 99996, before the end at 100000 of the interval that the first
    // script appended.
    EXPECT_EQ(Run("AddInterval(d.Int1, 2.4999, 3)"),
              ErrorReport(2, "AddInterval(d.Int1, 2.4999, 3)",
                          "AddInterval: Unable to add an interval that overlaps\nwith the previous interval"));
    // Leaves one entry in m_Ends against three timestamps, which breaks the one-more rule, so the
    // call must refuse instead of appending.
    cont->m_Ends = {0};
    EXPECT_EQ(Run("AddContValue(d.C2, 1, 1)"), ErrorReport(2, "AddContValue(d.C2, 1, 1)",
                                                           "AddContValue: incorrect state of continuous variable."));
}

// One refused call. m_Line is both run and quoted in the expected report, so it must be a single
// script line; m_Message is the bare text that ErrorReport wraps.
struct TimestampErrorCase {
    const char* m_Line;
    const char* m_Message;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of the struct. Without
// it a failure would show the parameter as raw bytes.
void PrintTo(const TimestampErrorCase& c, std::ostream* os)
{
    *os << c.m_Line;
}

// Takes WithParamInterface and not TestWithParam, because the script fixture already brings the
// Test base and TestWithParam would add a second one.
class TimestampBuiltinErrors : public ScriptDocumentTest, public ::testing::WithParamInterface<TimestampErrorCase> {};

TEST_P(TimestampBuiltinErrors, StopTheScriptWithTheirText)
{
    const TimestampErrorCase& c = GetParam();
    ScriptRun run(m_Host);
    // The last line is a probe: if the refused call stops the script, after is never assigned and
    // reads as 0.
    run.Run(std::string("d = Doc\n") + c.m_Line + "\nafter = 1\n");
    EXPECT_EQ(run.LastMessage(), ErrorReport(2, c.m_Line, c.m_Message));
    EXPECT_EQ(run.Number("after"), 0) << "the script went on";
    // Refusals of calls that would make a variable, such as Sync or Shift, are among the rows too,
    // and the parser must hold no temporary once the run has ended.
    EXPECT_EQ(run.m_Parser->GetTemporaryCount(), 0) << "a refused call left a variable";
}

using T = TimestampErrorCase;

// Messages are compared in full, so spacing and trailing newlines count. The rows break one rule
// at a time: the number of parameters, then a type, then a value. For FirstNAfter the string "2"
// fails on type and 0 on value. NthAfter with 0.5 is refused as not positive, so a number below 1
// does not pass as a first one.
INSTANTIATE_TEST_SUITE_P(
    All, TimestampBuiltinErrors,
    ::testing::Values(
        T{"x = GetFirstGE(d.Spikes)", "GetFirstGE: incorrect number of parameters.\nGetFirstGE requires 2 parameters."},
        T{"x = GetFirstGE(d.Spikes, \"1\")", "GetFirstGE: incorrect second parameter type.\nExpected number"},
        T{"x = GetFirstGT(d.Pop, 1)", "GetFirstGT: incorrect first parameter.\n"},
        T{"x = GetBinCount(d.Spikes, 0, \"a\")", "GetBinCount: incorrect third parameter type.\nNumber is Expected "},
        T{"x = GetBinCount(d.Spikes, \"a\", 1)", "GetBinCount: incorrect second parameter type.\nNumber is Expected "},
        T{"x = GetBinCount(3, 0, 1)", "GetBinCount: incorrect first parameter.\n"},
        T{"x = Sync(d.Spikes, d.Markers, 0)", "Sync: incorrect number of parameters.\nSync requires 4 parameters."},
        T{"x = Sync(d.Int1, d.Markers, 0, 1)", "Sync: incorrect first 2 parameters."},
        T{"x = NotSync(d.Spikes, d.Markers, 0, \"1\")", "NotSync: incorrect last 2 parameters."},
        T{"x = FirstAfter(d.Spikes, d.Markers, 0.01, 0)", "FirstAfter: invalid Min, Max. Max should be >= Min."},
        T{"x = LastBefore(d.Spikes, 2, 0, 1)", "LastBefore: incorrect first 2 parameters."},
        T{"x = FirstNAfter(d.Spikes, d.Markers, \"2\")", "FirstNAfter: incorrect last parameter."},
        T{"x = FirstNAfter(d.Spikes, d.Markers, 0)",
          "FirstNAfter: incorrect last parameter value. Positive number is expected."},
        T{"x = NthAfter(d.Spikes, d.Markers, \"2\")", "NthAfter: incorrect last parameter. Number is expected."},
        T{"x = NthAfter(d.Spikes, d.Markers, 0.5)",
          "NthAfter: incorrect last parameter value. Positive number is expected."},
        T{"x = SelectRandom(d.Int1, 1)", "SelectRandom: incorrect first parameter. Event is expected"},
        T{"x = SelectRandom(d.Spikes, \"1\")", "SelectRandom: incorrect second parameter. Number is expected"},
        T{"x = SelectRandom(d.Spikes, -1)",
          "SelectRandom: incorrect second parameter value. Nonnegative number is expected"},
        T{"x = SelectEven()", "SelectEven: incorrect number of parameters.\nSelectEven requires 1 parameter."},
        T{"x = SelectOdd(d.Cont)", "SelectOdd: incorrect first parameter.Event is expected"},
        T{"x = ISIFilter(d.Int1, 1)", "ISIFilter: incorrect first parameter.Event is expected"},
        T{"x = ISIFilter(d.Spikes, \"1\")", "ISIFilter: incorrect second parameter.Number is expected"},
        T{"x = Shift(d.Pop, 1)",
          "Shift: incorrect first parameter type.\nFirst parameter should be a document variable."},
        T{"x = Shift(d.Spikes, \"1\")",
          "Shift: incorrect second parameter type.\nSecond parameter should be a number."},
        T{"x = StartOfInterval(d.Spikes)", "StartOfInterval: incorrect first parameter.Interval event is expected"},
        T{"x = EndOfInterval(1, 2)", "EndOfInterval: incorrect number of parameters.\nEndOfInterval requires 1 parameter."},
        T{"x = MakeIntervals(d.Int1, 0, 1)", "MakeIntervals: incorrect first parameter."},
        T{"x = MakeIntervals(d.Spikes, \"0\", 1)", "MakeIntervals: incorrect last 2 parameters."},
        T{"x = MakeIntervals(d.Spikes, 1, 0)", "MakeIntervals: invalid Min, Max. Max should be >= Min."},
        T{"x = IntAnd(d.Int1)", "IntAnd: incorrect number of parameters.\nIntAnd requires 2 parameter."},
        T{"x = IntAnd(d.Int1, d.Spikes)", "IntAnd: incorrect parameters."},
        T{"x = IntSize(d.Int1, 0, \"1\")", "IntSize: incorrect parameters."},
        T{"x = IntFind(d.Spikes, d.Int1)", "IntFind: incorrect parameters."},
        T{"x = Join(d.Spikes, d.Cont)", "Join: incorrect parameter types."},
        T{"x = IntervalFilter(d.Int1, d.Int1)",
          "IntervalFilter: incorrect first parameter.Event or Continuous Variable is expected"},
        T{"x = IntervalFilter(d.Spikes, d.Spikes)",
          "IntervalFilter: incorrect second parameter.Interval variable is expected"},
        T{"x = LastInInterval(d.Cont, d.Int1)", "LastInInterval: incorrect first parameter.Event is expected"},
        T{"x = MakeIntFromEnd(d.Spikes, d.Int1, 0, 1)", "MakeIntFromEnd: incorrect first 2 parameters."},
        T{"x = MakeIntFromStart(d.Spikes, d.Spikes, 0, \"1\")", "MakeIntFromStart: incorrect last 2 parameters."},
        T{"x = AddTimestamp(d.Spikes, \"1\")", "AddTimestamp: incorrect second parameter type.\nNumber is expected"},
        T{"x = AddTimestamp(d.Int1, 1)", "AddTimestamp: incorrect first parameter type.\nEvent or Neuron is expected"},
        T{"x = AddInterval(d.Int1, 1, \"2\")", "AddInterval: incorrect third parameter type.\nNumber is expected"},
        T{"x = AddInterval(d.Spikes, 1, 2)",
          "AddInterval: incorrect first parameter type.\nInterval variable is expected"},
        T{"x = AddContValue(d.Spikes, 1, 2)",
          "AddContValue: incorrect first parameter type.\nContinuous variable is expected"},
        T{"x = GetContNumDataPoints(d.Spikes)", "GetContNumDataPoints: incorrect parameter type.\n"},
        T{"x = IsSelected(1)", "IsSelected: incorrect parameter type.\n"},
        T{"x = SetContVarDigitizingRate(d.Cont)",
          "SetContVarDigitizingRate: incorrect number of parameters.\nExpected 2 parameters, actual number of "
          "parameters is 1"},
        T{"x = SetContVarDigitizingRate(d.Spikes, 1)",
          "SetContVarDigitizingRate: incorrect parameter type of parameter number 1.\nContinuous document variable "
          "parameter is expected"},
        T{"x = SetContVarDigitizingRate(d.Cont, 0)", "Invalid digitizing rate: positive value is expected"},
        T{"x = GetSpikeCount(d.Pop)", "GetSpikeCount: incorrect parameter type.\n"},
        T{"x = GetName()", "GetName: incorrect number of parameters.\nGetName requires 1 parameter."}));

} // namespace

// An analysis that saw a train in time order looks again after a run that
// wrote it: in place (the same buffer and count) or appended below its last.
TEST_F(TimestampBuiltins, AnOrderSeenBeforeARunIsSeenAgainAfterIt)
{
    // inOrder is the sorted view expected after the script, not what the variable itself holds.
    struct Row {
        const char* script;
        const char* var;
        std::vector<int32_t> inOrder;
    };
    // Each write leaves the ticks out of order. Indices count from 1, so d.Markers[1] = 5 turns
    // 40000, 80000, 120000 into 200000, 80000, 120000. In d.Int1[1, 1] the second index picks the
    // start, giving 60000, 40000.
    const Row rows[] = {
        {"d.Markers[1] = 5", "Markers", {80000, 120000, 200000}},
        {"d.Markers[3] = 0.5", "Markers", {20000, 40000, 80000}},
        {"x = AddTimestamp(d.Spikes, 0.5)", "Spikes", {20000, 40000, 120000}},
        {"d.Int1[1, 1] = 1.5", "Int1", {40000, 60000}},
    };
    for (const Row& row : rows) {
        // The document lives through all rows, so each row must undo the writes of the one before.
        Var("Markers")->m_Timestamps = {40000, 80000, 120000};
        Var("Spikes")->m_Timestamps = {40000, 120000};
        Var("Int1")->m_Timestamps = {0, 40000};
        // Assigning a list of the same length can reuse the buffer, so without this call an answer
        // remembered from the previous row could pass for a current one.
        TimestampsMayHaveMoved(); // the fixture's own writes, in place
        CPar* var = Var(row.var);
        ASSERT_NE(var, nullptr) << row.var;
        // Ticks in order are used without a copy. This look also leaves behind the answer that the
        // run must make stale, so it has to come before Run.
        EXPECT_FALSE(OrderedTicks(*var).IsCopy()) << row.script;
        EXPECT_EQ(Run(row.script), "") << row.script;
        // Now a sorted copy is needed, and the variable must not be reordered by it.
        const OrderedTicks after(*var);
        EXPECT_TRUE(after.IsCopy()) << row.script;
        EXPECT_EQ(after.Ticks(), row.inOrder) << row.script;
        // The variable keeps what the run wrote.
        EXPECT_FALSE(std::is_sorted(var->m_Timestamps.begin(), var->m_Timestamps.end())) << row.script;
    }
}

// A change a document is told of (an edit in a sheet, an undo) is one too.
TEST_F(TimestampBuiltins, AnOrderSeenBeforeAChangeToTheDocumentIsSeenAgainAfterIt)
{
    CPar* var = Var("Markers");
    EXPECT_FALSE(OrderedTicks(*var).IsCopy());
    // Written in place, with the same buffer and count, so the vector itself shows no sign of the
    // change.
    var->m_Timestamps[0] = 200000;
    // This document is a new one that was never given the variable, so the notice works without
    // naming what changed.
    CQelDoc doc;
    doc.SetModifiedFlag(true);
    EXPECT_TRUE(OrderedTicks(*var).IsCopy());
}
