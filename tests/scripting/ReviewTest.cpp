/*
 * Checks two kinds of engine limits: how deeply a script may nest, and how long temporary
 * variables stay alive. The nesting test builds scripts just inside and far beyond the limits and
 * compares the report. The lifetime tests install native handlers under existing function names
 * before the run; the script calls them, stores what they return in locals or document variables,
 * and the test reads those back afterwards.
 */
#include <gtest/gtest.h>

#include "DocumentFixture.h"

namespace {

std::string Repeat(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// Continuation lines make a logical line unbounded, so nesting must be
// refused before the compiler's recursion runs out of stack.
TEST(ScriptReview, DeepNestingIsRefusedNotACrash)
{
    {
        CFakeScriptHost host;
        ScriptRun run(host);
        // The deepest accepted case: 255 brackets compile, and the next block shows that 256 are
        // refused with a result of 0.
        EXPECT_EQ(run.Run("x = " + Repeat("(", 255) + "7" + Repeat(")", 255)), 1);
        EXPECT_EQ(run.Number("x"), 7.0);
        EXPECT_TRUE(host.m_Messages.empty());
    }
    {
        std::string line = "x = " + Repeat("(", 256) + "7" + Repeat(")", 256);
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run(line), 0);
        EXPECT_EQ(run.LastMessage(), ErrorReport(1, line, "Expression is nested too deeply"));
    }
    {
        // A hundred thousand brackets through continuation lines.
        std::string text = "x = ";
        // Gives 100 * 250 = 25000 open calls in one logical line, none of them closed; the depth
        // report has to come before any complaint about that.
        for (int i = 0; i < 100; ++i)
            text += Repeat("max(", 250) + "\\\n";
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run(text + "1"), 0);
        EXPECT_NE(run.LastMessage().find("Compiler>>> Expression is nested too deeply"), std::string::npos);
    }
    {
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run(Repeat("if 1\n", 256) + "x = 1\n" + Repeat("end\n", 256)), 1);
        EXPECT_EQ(run.Number("x"), 1.0);
    }
    {
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run(Repeat("while 0\n", 100) + Repeat("for i = 1 to 2\n", 5000) + Repeat("end\n", 5100)), 0);
        EXPECT_EQ(run.LastMessage(), ErrorReport(257, "for i = 1 to 2", "Statements are nested too deeply"));
    }
}

} // namespace

namespace {

// Lets a script read the parser's own count in the middle of a run, as an ordinary number.
int CountTemporaries(CNParser* parser, CPar*, CPar** result, std::string*)
{
    *result = new CPar("result", static_cast<double>(parser->GetTemporaryCount()));
    return 1;
}

// Hands back a reference to its first argument.
int SameObject(CNParser*, CPar* args, CPar** result, std::string*)
{
    // The result wraps the pointer of the first argument and no copy is made, so in the test below
    // x and y name one object. With no argument, at() throws instead of reading past the end.
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    *result = new CPar("result", static_cast<void*>(values.at(0)));
    return 1;
}

// A shifted value assigned in a loop must not pile up copies until the run
// ends: only the value a variable still holds stays alive.
TEST_F(ScriptDocumentTest, ShiftedValuesInALoopDoNotAccumulate)
{
    ScriptRun run(m_Host);
    run.m_Parser->SetFunctionHandler("Help", CountTemporaries);
    run.m_Parser->SetFunctionHandler("GetVar", SameObject);
    EXPECT_EQ(run.Run("d = Doc\n"
                      "for i = 1 to 200\n"
                      "   x = d.Spikes + i\n"
                      "end\n"
                      "n = Help()\n"
                      "y = GetVar(x)\n"
                      "t = y[1]\n"
                      "d.Last = y\n"
                      "u = x[2]\n"),
              1);
    EXPECT_TRUE(m_Host.m_Messages.empty()) << run.LastMessage();
    // After 200 passes only the last shifted value may remain. It is Spikes + 200, so the values 1
    // and 3 become 201 and 203, stored in Last as ticks at 40000 per unit.
    EXPECT_LE(run.Number("n"), 1.0);
    EXPECT_EQ(run.Number("t"), 201.0);
    EXPECT_EQ(run.Number("u"), 203.0);
    EXPECT_EQ(Var("Last")->m_Timestamps, (std::vector<int32_t>{40000 * 201, 40000 * 203}));
}

// Registers its event twice; the engine must own it once.
int RegisterTwice(CNParser* parser, CPar*, CPar** result, std::string*)
{
    CPar* event = new CPar("temp", PAR_TIMESTAMPS);
    event->m_Value = 40000.0;
    event->m_Timestamps = {400};
    parser->AddTemporary(event);
    parser->AddTemporary(event);
    *result = new CPar("result", static_cast<void*>(event));
    return 1;
}

TEST_F(ScriptDocumentTest, TemporaryRegisteredTwiceIsOwnedOnce)
{
    ScriptRun run(m_Host);
    run.m_Parser->SetFunctionHandler("NewEvent", RegisterTwice);
    run.m_Parser->SetFunctionHandler("Help", CountTemporaries);
    // The count is taken while e still holds the event. Clearing e at the end must leave Made with
    // its timestamp, so the document cannot depend on the temporary.
    EXPECT_EQ(run.Run("d = Doc\ne = NewEvent()\nn = Help()\nd.Made = e\ne = 0"), 1);
    EXPECT_EQ(run.Number("n"), 1.0);
    EXPECT_EQ(Var("Made")->m_Timestamps, (std::vector<int32_t>{400}));
}

} // namespace
