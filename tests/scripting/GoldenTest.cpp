/*
 * Runs short scripts on a fake host and compares the variables, messages and host state they
 * leave, from plain language rules through built-in functions to document variables. A test that
 * needs special behaviour puts one of the handlers below in place of a registered function before
 * it calls Run. Handlers that need the host, the document or an inner script take them from
 * g_Host, g_Doc and g_Inner, which have to be set first. Run gives 0 when a script does not
 * compile; a run-time error still gives 1 and shows in the messages.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "DocumentFixture.h"

namespace {

TEST(ScriptGolden, LoopBoundIsReadEachPass)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // The bound n rises from 3 to 5 in the first pass, so the body runs five times. The counters c
    // and miss are read before they are assigned and start as 0.
    EXPECT_EQ(run.Run("n = 3\n"
                      "for i = 1 to n\n"
                      "   c = c + 1\n"
                      "   if i == 1\n"
                      "      n = 5 % the bound grows while the loop runs\n"
                      "   end\n"
                      "end % a comment after end is no token\n"
                      "for j = 5 to 1\n"
                      "   never = 1\n"
                      "end\n"
                      "k = 0\n"
                      "while k < 4\n"
                      "   k = k + 1\n"
                      "   if k == 2\n"
                      "      hit = 1\n"
                      "   else\n"
                      "      miss = miss + 1\n"
                      "   end\n"
                      "end\n"),
              1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(run.Number("c"), 5);
    EXPECT_EQ(run.Number("i"), 6); // the first value above the bound
    // The loop variable gets its start value before the bound is tested, so it holds 5 although
    // the body is skipped.
    EXPECT_EQ(run.Number("j"), 5);
    EXPECT_EQ(run.Number("never"), 0);
    EXPECT_EQ(run.Number("k"), 4);
    EXPECT_EQ(run.Number("hit"), 1);
    // The else branch runs for k = 1, 3 and 4.
    EXPECT_EQ(run.Number("miss"), 3);
}

TEST(ScriptGolden, ArithmeticAndExactTruth)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run("x = x + 1\n"
                      "a = (2 == 2) & (3 == 3)\n"
                      "b = 2 & 1\n"
                      "c = 0.5 | 1\n"
                      "d = 2 | 0.5\n"
                      "e = -2 * 3 + 10 / 4\n"
                      "f = 2 * (-3)\n"
                      "g = (1 < 2) & (2 <= 2) & (3 > 2) & ((3 >= 4) == 0) & (1 <> 2)\n"
                      "h = 7 - 2 - 1\n"
                      "if 2\n   t = 1\nend\n"),
              1);
    EXPECT_EQ(run.Number("x"), 1);
    EXPECT_EQ(run.Number("a"), 1);
    // For & and | an operand is true only when it is exactly 1: 2 & 1 is 0, and so is 2 | 0.5,
    // while 0.5 | 1 is 1.
    EXPECT_EQ(run.Number("b"), 0);
    EXPECT_EQ(run.Number("c"), 1);
    EXPECT_EQ(run.Number("d"), 0);
    // -6 + 2.5, so the sign binds to the 2 and both products come before the sum.
    EXPECT_EQ(run.Number("e"), -3.5);
    EXPECT_EQ(run.Number("f"), -6);
    // 3 >= 4 gives 0, which equals 0, so each of the five terms is exactly 1 as & demands.
    EXPECT_EQ(run.Number("g"), 1);
    // Grouping runs from the left, (7 - 2) - 1; from the right it would give 6.
    EXPECT_EQ(run.Number("h"), 4);
    EXPECT_EQ(run.Number("t"), 1); // JumpIfFalse takes any nonzero as true
}

// The run loop fuses common numeric shapes; other values in those shapes
// must behave exactly as the plain command list does.
TEST(ScriptGolden, FusedShapesWithOtherValues)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // Text takes the place of numbers in the sum, the copy and the comparison, and the last line
    // divides by a zero held in a variable, so the numeric shortcuts have to give way or report.
    EXPECT_EQ(run.Run("a = \"x\"\n"
                      "b = a + a\n"
                      "c = 5\n"
                      "d = c\n"
                      "e = a\n"
                      "for i = 1 to 3\n"
                      "   n = n + i\n"
                      "end\n"
                      "if a == \"x\"\n"
                      "   hit = 1\n"
                      "end\n"
                      "z = 0\n"
                      "y = c / z\n"),
              1);
    EXPECT_EQ(run.Text("b"), "xx");
    EXPECT_EQ(run.Number("d"), 5);
    EXPECT_EQ(run.Text("e"), "x");
    EXPECT_EQ(run.Number("n"), 6);
    EXPECT_EQ(run.Number("hit"), 1);
    EXPECT_EQ(run.LastMessage(), ErrorReport(13, "y = c / z", "Run-time error: division by zero"));

    ScriptRun loop(host);
    EXPECT_EQ(loop.Run("for j = 1 to 2\n   j = \"q\"\nend"), 1);
    EXPECT_EQ(loop.LastMessage(), ErrorReport(3, "end", "Invalid operand type"));
}

TEST(ScriptGolden, TextValues)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // A quote inside a script string is written twice, as the line for q shows.
    EXPECT_EQ(run.Run("a = \"a\" + \"b\"\n"
                      "a = a + a + \"!\"\n"
                      "b = \"b\" > \"a\"\n"
                      "c = \"B\" < \"a\"\n"
                      "d = \"ab\" < \"abc\"\n"
                      "e = \"x\" == \"x\"\n"
                      "f = \"\xC3\xA9\" > \"z\"\n"
                      "q = \"say \"\"hi\"\"\"\n"
                      "n = 5\nn = \"now text\"\n"),
              1);
    // The first line makes "ab", the second joins it to itself and adds the mark.
    EXPECT_EQ(run.Text("a"), "abab!");
    EXPECT_EQ(run.Number("b"), 1);
    // Comparison goes by byte value, where "B" (66) comes before "a" (97), so case matters.
    EXPECT_EQ(run.Number("c"), 1);
    // When one text is the beginning of the other, the shorter one is less.
    EXPECT_EQ(run.Number("d"), 1);
    EXPECT_EQ(run.Number("e"), 1);
    // The first byte is 0xC3, 195 against 122 for "z". As a signed value it would be -61 and the
    // result 0.
    EXPECT_EQ(run.Number("f"), 1); // bytes compare unsigned
    EXPECT_EQ(run.Text("q"), "say \"hi\"");
    // Assignment replaces the type along with the value, so a number variable can become text.
    EXPECT_EQ(run.Text("n"), "now text");
}

TEST(ScriptGolden, DeepExpressionGrowsTheStack)
{
    std::string expression = "1";
    // Nesting on the right leaves each left-hand 1 waiting on the stack until the innermost sum is
    // done: 150 waiting values, then 150 + 1 = 151.
    for (int i = 0; i < 150; ++i)
        expression = "(1 + " + expression + ")";
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run("x = " + expression), 1);
    EXPECT_EQ(run.Number("x"), 151);
}

TEST(ScriptGolden, RunTimeErrorInLoopReportsOnce)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // The passes divide by 2, by 1 and then by 0. The failed third pass ends the run before x is
    // assigned, so x keeps 10 from the second pass and i stays at 3.
    EXPECT_EQ(run.Run("for i = 1 to 5\n   x = 10 / (3 - i)\nend"), 1);
    ASSERT_EQ(host.m_Messages.size(), 1u);
    EXPECT_EQ(host.m_Messages[0].m_Text, ErrorReport(2, "   x = 10 / (3 - i)", "Run-time error: division by zero"));
    EXPECT_EQ(run.Number("i"), 3);
    EXPECT_EQ(run.Number("x"), 10);
}

TEST(ScriptGolden, CancelStopsWithinHundredCommandsSilently)
{
    CFakeScriptHost host;
    // The host asks to stop on its second pump call. A final count of two also shows that no pump
    // follows the stop.
    host.m_OnPump = [&] { return host.m_PumpCalls >= 2; };
    ScriptRun run(host);
    EXPECT_EQ(run.Run("for i = 1 to 1000000\n   s = s + i\nend"), 1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(host.m_PumpCalls, 2);
    // Ten commands per pass: the stop came after command 101.
    EXPECT_GE(run.Number("i"), 9);
    EXPECT_LE(run.Number("i"), 12);
}

// Handlers are plain functions without captures, so their surroundings come through these. g_Host
// points to a host that lives only as long as its test, so each test that relies on it sets it
// again.
CFakeScriptHost* g_Host = nullptr;
uint32_t g_Doc = 0;
std::string g_Inner;

// Built-ins for the tests: what later handlers do, reduced to their effect on
// the engine.
int StopScripts(CNParser* parser, CPar*, CPar** result, std::string*)
{
    // Clears the running flag from inside a call. The call itself succeeds, and the run then ends
    // before the next statement without a message.
    parser->SetRunning(0);
    *result = new CPar("result", 0.0);
    return 1;
}

// A second parser on the same host sees the same globals. The script gets the inner CompileAndRun
// result as a number, 1 in the test below.
int RunInner(CNParser*, CPar*, CPar** result, std::string*)
{
    CNParser inner(*g_Host);
    inner.SetScript(g_Inner);
    inner.SetRunning(1);
    *result = new CPar("result", static_cast<double>(inner.CompileAndRun()));
    return 1;
}

// Writes into its first argument, as ReadLine and Dialog do.
int WriteArgument(CNParser*, CPar* args, CPar** result, std::string* error)
{
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (values.size() != 1)
        return ReportArgCountError("ReadLine", 1, static_cast<int>(values.size()), error);
    // CheckArgTypes returns nonzero on a mismatch, while a handler reports failure with 0, so its
    // result cannot be passed on as it is. ReportArgCountError already returns 0.
    if (CheckArgTypes(types, {PAR_TEXT}, "ReadLine", error))
        return 0;
    // For a plain variable this is the script's own value, so the text arrives there. For an
    // expression it is a copy, and the write is lost.
    values[0]->m_Text = "written";
    *result = new CPar("result", 1.0);
    return 1;
}

// Returns 2 for a failed assertion, which shows a message but lets the run go on, unlike 0. A call
// with other than one argument counts as failed too.
int AssertZero(CNParser*, CPar* args, CPar** result, std::string*)
{
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    *result = new CPar("result", 0.0);
    return values.size() == 1 && values[0]->m_Value != 0.0 ? 1 : 2;
}

// Makes a new event variable as a registered temporary.
int MakeEvent(CNParser* parser, CPar*, CPar** result, std::string*)
{
    // The result holds just a pointer to the event. Registering the event with the parser is what
    // gets it freed after the run.
    CPar* event = new CPar("temp", PAR_TIMESTAMPS);
    event->m_Value = 40000.0;
    event->m_Timestamps = {400, 800};
    parser->AddTemporary(event);
    *result = new CPar("result", static_cast<void*>(event));
    return 1;
}

// Hands back a reference to its first argument.
int Identity(CNParser*, CPar* args, CPar** result, std::string*)
{
    // at() throws if the script passes no argument, where plain indexing would read past the end.
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    *result = new CPar("result", static_cast<void*>(values.at(0)));
    return 1;
}

// Removes the variable while a script may still hold a reference to it.
int DeleteSpikes(CNParser*, CPar*, CPar** result, std::string*)
{
    g_Host->DeleteVariable(g_Doc, "Spikes");
    *result = new CPar("result", 0.0);
    return 1;
}

// Takes the whole document away in the middle of a run, with the variables that references point
// to.
int CloseDoc(CNParser*, CPar*, CPar** result, std::string*)
{
    g_Host->CloseDocument(g_Doc);
    *result = new CPar("result", 0.0);
    return 1;
}

// Reports success with a list as the result, so it is left to the caller to reject the type.
int BadResult(CNParser*, CPar*, CPar** result, std::string*)
{
    *result = new CPar("result", PAR_LIST);
    return 1;
}

// Sets the error text and leaves the result untouched, which is allowed because 0 tells the caller
// to use the text.
int Failing(CNParser*, CPar*, CPar**, std::string* error)
{
    *error = "Sleep: incorrect number of parameters.\nSleep requires 1 parameter";
    return 0;
}

int ThrowsBadAlloc(CNParser*, CPar*, CPar**, std::string*)
{
    throw std::bad_alloc();
}

int ThrowsOther(CNParser*, CPar*, CPar**, std::string*)
{
    throw std::runtime_error("from a built-in");
}

// Running out of memory becomes an ordinary run-time error, while another exception passes through
// Run to the caller. Both ways the running count must return to 0, or the globals would outlive
// the last script.
TEST(ScriptGolden, ExceptionsLeaveTheRunningCountRight)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    run.m_Parser->SetFunctionHandler("Help", ThrowsBadAlloc);
    EXPECT_EQ(run.Run("Global g\nx = Help()"), 1);
    EXPECT_EQ(run.LastMessage(), ErrorReport(2, "x = Help()", "Run-time error: out of memory"));
    EXPECT_EQ(host.m_Globals.m_RunningScripts, 0);

    ScriptRun other(host);
    other.m_Parser->SetFunctionHandler("Help", ThrowsOther);
    EXPECT_THROW(other.Run("Global g\nHelp()"), std::runtime_error);
    EXPECT_EQ(host.m_Globals.m_RunningScripts, 0);
    // The global declared by the script is gone too, although the run was left by an exception.
    EXPECT_TRUE(host.m_Globals.m_Variables.empty());
}

TEST(ScriptGolden, StopFlagEndsTheRunSilently)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    run.m_Parser->SetFunctionHandler("QelOnTop", StopScripts);
    EXPECT_EQ(run.Run("a = 1\nQelOnTop()\nb = 1"), 1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(run.Number("a"), 1);
    // A variable that was not assigned reads as 0, so this shows that the line after the call did
    // not run.
    EXPECT_EQ(run.Number("b"), 0);
}

TEST(ScriptGolden, GlobalsAreSharedWithNestedScriptsAndEndWithTheLast)
{
    CFakeScriptHost host;
    g_Host = &host;
    // The inner script declares nothing itself: x and r resolve to the globals that the outer
    // script has already made. It computes 5 * 2 = 10, which the outer script reads back through
    // r.
    g_Inner = "r = x * 2\ny = 1";
    ScriptRun outer(host);
    outer.m_Parser->SetFunctionHandler("RunScript", RunInner);
    EXPECT_EQ(outer.Run("Global x\nGlobal r\nx = 5\nok = RunScript()\nz = r"), 1);
    EXPECT_TRUE(host.m_Messages.empty());
    EXPECT_EQ(outer.Number("ok"), 1);
    EXPECT_EQ(outer.Number("z"), 10);
    EXPECT_EQ(host.m_Globals.m_RunningScripts, 0);
    EXPECT_TRUE(host.m_Globals.m_Variables.empty());

    ScriptRun later(host);
    // Run gives 0 here because the globals ended with the outer script, so the name x already
    // fails at compile time.
    EXPECT_EQ(later.Run("y = x"), 0);
    EXPECT_EQ(later.LastMessage(), ErrorReport(1, "y = x", "Undefined variable or function 'x'."));
}

TEST(ScriptGolden, GlobalUsedWithoutDeclarationAndWhileFirst)
{
    CFakeScriptHost host;
    // Stands for an outer script that is still running. Without it G would be dropped at the end
    // of this run and could not be read below.
    host.m_Globals.m_RunningScripts = 1;
    host.m_Globals.Add("G");
    ScriptRun run(host);
    // G works in a loop ahead of its declaration, and declaring it twice afterwards leaves its
    // value at 3.
    EXPECT_EQ(run.Run("while G < 3\n   G = G + 1\nend\nGlobal G\nGlobal G"), 1);
    EXPECT_EQ(host.m_Globals.m_Variables[0].m_Value.m_Number, 3);
}

TEST(ScriptGolden, BuiltinsGetReferencesToVariablesAndCopiesOfExpressions)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    run.m_Parser->SetFunctionHandler("ReadLine", WriteArgument);
    run.m_Parser->SetFunctionHandler("Assert", AssertZero);
    // t + "" has the same text as t but is an expression, so the handler writes into a copy and t
    // stays empty. The last line passes a number where text is required.
    EXPECT_EQ(run.Run("s = \"\"\nt = \"\"\nok = ReadLine(s)\nReadLine(t + \"\")\nAssert(0)\nAssert(1)\nafter = 1\n"
                      "ReadLine(1)"),
              1);
    EXPECT_EQ(run.Text("s"), "written");
    EXPECT_EQ(run.Text("t"), "");
    EXPECT_EQ(run.Number("ok"), 1);
    EXPECT_EQ(run.Number("after"), 1); // a failed assertion does not stop the run
    // One message comes from Assert(0) and one from the last line; Assert(1) adds none.
    ASSERT_EQ(host.m_Messages.size(), 2u);
    EXPECT_EQ(host.m_Messages[0].m_Text, "Assert failed on line     5:   Assert(0)");
    EXPECT_EQ(host.m_Messages[0].m_Line, 5);
    EXPECT_EQ(host.m_Messages[1].m_Text,
              ErrorReport(8, "ReadLine(1)",
                          "ReadLine: incorrect parameter type of parameter number 1.\nString parameter is expected"));
}

TEST(ScriptGolden, RegistryOrder)
{
    CFakeScriptHost host;
    CNParser parser(host);
    const auto& functions = parser.GetFunctions();
    // The checks on positions below depend on the order of registration, so inserting a function
    // in the middle shifts the ones after it.
    ASSERT_EQ(functions.size(), 154u);
    EXPECT_EQ(functions[0].m_Name, "seed");
    EXPECT_EQ(functions[19].m_Name, "printf");
    EXPECT_EQ(functions[111].m_Name, "RunScript");
    EXPECT_EQ(functions[153].m_Name, "SetDocTimestampFrequency");
    EXPECT_EQ(functions[63].m_Name, "Select");
    // "Select" is registered at both 54 and 63, and the lookup returns the lower index. Names are
    // case-sensitive: "select" is not found and gives -1.
    EXPECT_EQ(parser.FindFunction("Select"), 54);
    EXPECT_EQ(parser.FindFunction("Deselect"), 55);
    EXPECT_EQ(parser.FindFunction("select"), -1);
}

TEST(ScriptGolden, ArgumentHelpers)
{
    std::string error;
    EXPECT_EQ(ReportArgCountError("Sleep", 1, 2, &error), 0);
    EXPECT_EQ(error, "Sleep: incorrect number of parameters.\nExpected 1 parameters, actual number of parameters is 2");
    // 0 means the types match and 1 means a mismatch. The message names the first argument that
    // differs, counted from 1, and the type expected there.
    EXPECT_EQ(CheckArgTypes({1, 5}, {1, 5}, "Left", &error), 0);
    EXPECT_EQ(CheckArgTypes({1, 1}, {1, 5}, "Left", &error), 1);
    EXPECT_EQ(error, "Left: incorrect parameter type of parameter number 2.\nString parameter is expected");
    EXPECT_EQ(CheckArgTypes({5}, {1}, "abs", &error), 1);
    EXPECT_EQ(error, "abs: incorrect parameter type of parameter number 1.\nNumeric parameter is expected");
    // Type 6 has no wording of its own, so the message has nothing before "parameter".
    EXPECT_EQ(CheckArgTypes({5}, {6}, "Join", &error), 1);
    EXPECT_EQ(error, "Join: incorrect parameter type of parameter number 1.\n parameter is expected");

    // Arguments arrive last first; GetScriptArgs puts them in script order.
    CPar args("pin", PAR_LIST);
    CPar target("x", 7.0);
    // Pushed in reverse, as a call delivers them: the script order is the reference to target and
    // then the text.
    args.m_SubValues.push_back(new CPar("in", "last"));
    args.m_SubValues.push_back(new CPar("in", static_cast<void*>(&target)));
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(&args, values, types);
    ASSERT_EQ(values.size(), 2u);
    // The reference is followed to the variable itself, not copied, which is what lets a handler
    // write into its argument.
    EXPECT_EQ(values[0], &target);
    EXPECT_EQ(types, (std::vector<int>{PAR_NUMBER, PAR_TEXT}));
}

TEST(ScriptGolden, BuiltinFailureAndBadResult)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    run.m_Parser->SetFunctionHandler("Sleep", Failing);
    EXPECT_EQ(run.Run("a = 1\nSleep(1, 2)\nb = 1"), 1);
    EXPECT_EQ(run.LastMessage(),
              ErrorReport(2, "Sleep(1, 2)", "Sleep: incorrect number of parameters.\nSleep requires 1 parameter"));
    EXPECT_EQ(run.Number("b"), 0);

    ScriptRun bad(host);
    bad.m_Parser->SetFunctionHandler("Help", BadResult);
    // The handler returned 1, so the error comes from the check on the result's type.
    EXPECT_EQ(bad.Run("x = Help()"), 1);
    EXPECT_EQ(bad.LastMessage(), ErrorReport(1, "x = Help()", "Invalid return type"));
}

// Adds to the shared document the two globals that the handlers read. The base SetUp has to run
// first because it is what gives m_Doc its value.
class ScriptDocument : public ScriptDocumentTest {
protected:
    void SetUp() override
    {
        ScriptDocumentTest::SetUp();
        g_Host = &m_Host;
        g_Doc = m_Doc;
    }
};

TEST_F(ScriptDocument, ReadsElements)
{
    ScriptRun run(m_Host);
    // Indices count from 1 and a fraction is cut off, so 2.9 picks marker 2. For markers and
    // intervals, column 1 is the time in seconds and column 2 is the field text or the interval's
    // end.
    EXPECT_EQ(run.Run("d = Doc\n"
                      "t = d.Spikes[2]\n"
                      "m = d.Markers[3, 2]\n"
                      "m1 = d.Markers[2.9, 1]\n"
                      "s = d.Int1[2, 2]\n"
                      "w = d.Pop[2]\n"
                      "c = d.Cont[7, 2]\n"
                      "ct = d.Cont[7, 1]\n"
                      "x = d.Spikes\n"
                      "first = x[1]\n"
                      "eq = d.Spikes == 0\n"
                      "ne = d.Spikes <> 0\n"
                      "ne2 = 0 <> x\n"
                      "x = 5\n"),
              1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << run.LastMessage();
    EXPECT_EQ(run.Number("t"), 3.0);
    EXPECT_EQ(run.Text("m"), "three");
    EXPECT_EQ(run.Number("m1"), 2.0);
    EXPECT_EQ(run.Number("s"), 2.0);
    EXPECT_EQ(run.Number("w"), 1.5);
    // Entry 7 is the stored sample 6, which gives 4 mV.
    EXPECT_EQ(run.Number("c"), 6 * 0.5 + 1.0);
    EXPECT_DOUBLE_EQ(run.Number("ct"), 1.0 + 1.0 / 1000.0); // fragment 2 starts at 1 s with sample 5
    EXPECT_EQ(run.Number("first"), 1.0);
    // A reference to an existing variable is unequal to 0, whichever side the 0 stands on.
    EXPECT_EQ(run.Number("eq"), 0);
    EXPECT_EQ(run.Number("ne"), 1);
    EXPECT_EQ(run.Number("ne2"), 1);
    EXPECT_EQ(run.Number("x"), 5);
    // Assigning 5 to x replaced the reference it held and left the variable it referred to alone.
    EXPECT_EQ(Var("Spikes")->m_Timestamps, (std::vector<int32_t>{40000, 120000}));
}

TEST_F(ScriptDocument, WritesElements)
{
    ScriptRun run(m_Host);
    // Times are written in seconds and stored in ticks at 40000 per second: 0.5 becomes 20000 and
    // 1.1 becomes 44000.
    EXPECT_EQ(run.Run("d = Doc\n"
                      "d.Spikes[1] = 0.5\n"
                      "d.Int1[1, 2] = 0.25\n"
                      "d.Int1[2, 1] = 1.1\n"
                      "d.Pop[3] = 7\n"
                      "d.Cont[10, 2] = 1.5\n"
                      "d.Cont[9, 2] = 1.74\n"
                      "d.Cont[1, 2] = 100000\n"
                      "d.Cont[2, 2] = -100000\n"),
              1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << run.LastMessage();
    EXPECT_EQ(Var("Spikes")->m_Timestamps, (std::vector<int32_t>{20000, 120000}));
    EXPECT_EQ(Var("Int1")->m_Ends[0], 10000);
    EXPECT_EQ(Var("Int1")->m_Timestamps[1], 44000);
    EXPECT_EQ(Var("Pop")->m_Values[2], 7.0);
    // (mV - offset) / gain, rounded half up, kept in 16 bits.
    EXPECT_EQ(Var("Cont")->m_Samples[9], 1);
    // (1.74 - 1.0) / 0.5 is 1.48, which rounds to 1.
    EXPECT_EQ(Var("Cont")->m_Samples[8], 1);
    // (100000 - 1) / 0.5 is 199998, far above the 16-bit range, so it is held at the maximum
    // instead of wrapping round.
    EXPECT_EQ(Var("Cont")->m_Samples[0], 32767);
    EXPECT_EQ(Var("Cont")->m_Samples[1], -32768);
}

TEST_F(ScriptDocument, ShiftsAndNewVariables)
{
    ScriptRun run(m_Host);
    // The right-hand sides mix shifts by a number, with the variable on either side, and plain
    // copies. New is assigned twice to cover both creating and overwriting a variable.
    EXPECT_EQ(run.Run("d = Doc\n"
                      "d.New = d.Spikes + 1\n"
                      "d.Back = d.Spikes - 2\n"
                      "d.Back2 = 2 - d.Spikes\n"
                      "d.IntShift = 0.5 + d.Int1\n"
                      "d.P2 = d.Pop\n"
                      "d.C2 = d.Cont\n"
                      "d.W2 = d.Waves\n"
                      "d.New = d.Spikes - 0.5\n"),
              1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << run.LastMessage();
    // Running the assignment again copies into the existing New.
    EXPECT_EQ(Var("New")->m_Timestamps, (std::vector<int32_t>{20000, 100000}));
    // A shift keeps the channel and the tick rate of its source and changes the times.
    EXPECT_EQ(Var("New")->m_Channel, 3);
    EXPECT_EQ(Var("New")->m_Value, 40000.0);
    // 40000 - 80000 is negative, so that event is dropped; 120000 - 80000 leaves 40000.
    EXPECT_EQ(Var("Back")->m_Timestamps, (std::vector<int32_t>{40000}));
    // Here each time is taken away from 2 seconds: 80000 - 40000 stays, and 80000 - 120000 is
    // negative and dropped.
    EXPECT_EQ(Var("Back2")->m_Timestamps, (std::vector<int32_t>{40000}));
    EXPECT_EQ(Var("IntShift")->m_Timestamps, (std::vector<int32_t>{20000, 60000}));
    // Starts and ends both move by 0.5 s, or 20000 ticks, so the intervals keep their lengths.
    EXPECT_EQ(Var("IntShift")->m_Ends, (std::vector<int32_t>{40000, 100000}));
    // The new vector has five entries where its source has three, and the extra ones are 0.0.
    EXPECT_EQ(Var("P2")->m_Values, (std::vector<double>{0.5, 1.5, 2.5, 0.0, 0.0}));
    EXPECT_EQ(Var("C2")->m_Samples, Var("Cont")->m_Samples);
    EXPECT_EQ(Var("C2")->m_Ends, Var("Cont")->m_Ends);
    EXPECT_EQ(Var("W2")->m_PointsPerWave, 2);
    // Eight assignments but seven names: overwriting New does not list it again.
    EXPECT_EQ(run.m_Parser->GetNewDocVariables().size(), 7u);
}

TEST_F(ScriptDocument, ShiftedValueSurvivesLaterPushes)
{
    ScriptRun run(m_Host);
    // x holds a shifted result that belongs to no document variable. The sums and texts that
    // follow reuse the stack, so x must keep its own data and not point into a stack slot.
    EXPECT_EQ(run.Run("d = Doc\n"
                      "x = d.Spikes + 1\n"
                      "y = d.Spikes - 1\n"
                      "z = 1 + 2 + (3 * 4) + (5 * (6 + 7))\n"
                      "t = \"fill\" + \"the\" + \"stack\"\n"
                      "n = x[2]\n"
                      "d.Kept = x\n"
                      "d.Kept2 = x\n"),
              1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << run.LastMessage();
    // 120000 + 40000 ticks is 160000, or 4 seconds.
    EXPECT_EQ(run.Number("n"), 4.0);
    EXPECT_EQ(Var("Kept")->m_Timestamps, (std::vector<int32_t>{80000, 160000}));
    // The second assignment finds x intact, so the first one copied the data and did not take it
    // away.
    EXPECT_EQ(Var("Kept2")->m_Timestamps, (std::vector<int32_t>{80000, 160000}));
}

TEST_F(ScriptDocument, TemporariesFromBuiltins)
{
    ScriptRun run(m_Host);
    run.m_Parser->SetFunctionHandler("NewEvent", MakeEvent);
    run.m_Parser->SetFunctionHandler("GetVar", Identity);
    // The temporary reaches the document both directly and through the variable e. GetVar is also
    // given a reference that came from GetVar, and then a plain number.
    EXPECT_EQ(run.Run("d = Doc\n"
                      "d.Made = NewEvent()\n"
                      "e = NewEvent()\n"
                      "d.Made2 = e\n"
                      "f = GetVar(d.Spikes)\n"
                      "g = GetVar(f)\n"
                      "h = 3\n"
                      "k = GetVar(h)\n"),
              1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << run.LastMessage();
    EXPECT_EQ(Var("Made")->m_Timestamps, (std::vector<int32_t>{400, 800}));
    EXPECT_EQ(Var("Made2")->m_Timestamps, (std::vector<int32_t>{400, 800}));
    EXPECT_EQ(run.m_Parser->GetTemporaryCount(), 0); // freed after the run
    // A reference to a number variable ends up as its value in the script.
    EXPECT_EQ(run.Number("k"), 3);
}

TEST_F(ScriptDocument, ReferencesAreCheckedOnEveryUse)
{
    ScriptRun run(m_Host);
    run.m_Parser->SetFunctionHandler("DeleteVar", DeleteSpikes);
    EXPECT_EQ(run.Run("d = Doc\nx = d.Spikes\nDeleteVar()\ny = x + 1"), 1);
    EXPECT_EQ(run.LastMessage(), ErrorReport(4, "y = x + 1", "Unable to find variable Spikes in the document"));

    ScriptRun closing(m_Host);
    closing.m_Parser->SetFunctionHandler("CloseDocument", CloseDoc);
    // With the document closed, the report is about the document and not about the variable Int1.
    EXPECT_EQ(closing.Run("d = Doc\nx = d.Int1\nCloseDocument()\ny = x[1, 1]"), 1);
    EXPECT_EQ(closing.LastMessage(), ErrorReport(4, "y = x[1, 1]", "Invalid document"));
}

TEST_F(ScriptDocument, GlobalKeepsATemporaryAfterItsScriptEnded)
{
    // The fixture's running count of 1 keeps this global alive between the two runs.
    m_Host.m_Globals.Add("Keep");
    ScriptRun first(m_Host);
    first.m_Parser->SetFunctionHandler("NewEvent", MakeEvent);
    EXPECT_EQ(first.Run("Keep = NewEvent()\nd = Doc\nShifted = 0"), 1);
    // Destroying the parser makes sure that Keep cannot lean on memory the first script owned.
    first.m_Parser.reset(); // the parser and its temporaries are gone

    ScriptRun second(m_Host);
    // Adding 0 goes through the shift without moving the times, so 400 and 800 must come back
    // unchanged.
    EXPECT_EQ(second.Run("d = Doc\nd.FromGlobal = Keep + 0"), 1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << second.LastMessage();
    EXPECT_EQ(Var("FromGlobal")->m_Timestamps, (std::vector<int32_t>{400, 800}));
}

TEST_F(ScriptDocument, RefusedVariableStaysOut)
{
    // The host now turns down additions, so the script's assignment to a new name cannot create
    // it.
    m_Host.m_RefuseNewVariables = true;
    ScriptRun run(m_Host);
    int before = m_Host.VariableCount(m_Doc);
    EXPECT_EQ(run.Run("d = Doc\nd.New = d.Spikes"), 1);
    EXPECT_EQ(m_Host.VariableCount(m_Doc), before);
    // The parser must not list a variable the host refused, as the document does not hold it.
    EXPECT_TRUE(run.m_Parser->GetNewDocVariables().empty());
}

} // namespace
