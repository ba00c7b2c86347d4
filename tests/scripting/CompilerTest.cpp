/*
 * Checks the script compiler from outside: scripts that must be refused are compared with their
 * exact report, and scripts that must compile are compared with the commands they produce. The
 * refusal table goes through ScriptRun, where a result of 0 and a single host message stand for a
 * failed compile. The command tests drive CNParser directly, stopped before execution, and read
 * its command list afterwards. The remaining tests run whole scripts and look at the return value,
 * the messages and the host's globals. Hosts are created inside the tests, so no state passes from
 * one test to another.
 */
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

namespace {

// One refused script and the three parts of its report: the line number counted from 1, the text
// of that line, and the message proper. The script may have several lines, but m_Listing holds
// just the one that is blamed.
struct CompileErrorCase {
    std::string m_Script;
    int m_Line;
    std::string m_Listing;
    std::string m_Message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CompileErrorCase. Without it a failing case would be printed as raw bytes instead of its
// script.
void PrintTo(const CompileErrorCase& c, std::ostream* os)
{
    *os << c.m_Script;
}

class CompileErrors : public ::testing::TestWithParam<CompileErrorCase> {};

// Each script fails to compile with one report; nothing of it runs.
TEST_P(CompileErrors, ReportedWithLine)
{
    const CompileErrorCase& c = GetParam();
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run(c.m_Script), 0);
    // Fatal on purpose: the checks below index m_Messages[0], which would be out of range if no
    // report had arrived. A second report for the same script fails here too.
    ASSERT_EQ(host.m_Messages.size(), 1u) << c.m_Script;
    EXPECT_EQ(host.m_Messages[0].m_Text, ErrorReport(c.m_Line, c.m_Listing, c.m_Message)) << c.m_Script;
    EXPECT_EQ(host.m_Messages[0].m_Line, c.m_Line);
}

// The longest argument or subscript list that compiles. The table appends ",32" to it to provoke
// the two "Too many" messages, while ArgumentAndSubscriptCounts shows that 31 are still accepted.
const std::string k31 = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31";

INSTANTIATE_TEST_SUITE_P(
    Script, CompileErrors,
    ::testing::Values(
        CompileErrorCase{"x = 1\ny = 2\nz = (3", 3, "z = (3", "Missing ')'"},
        CompileErrorCase{"x", 1, "x", "Invalid statement"},
        CompileErrorCase{"x y", 1, "x y", "Invalid statement"},
        CompileErrorCase{"5 = x", 1, "5 = x", "Invalid statement"},
        CompileErrorCase{"x =", 1, "x =", "Invalid statement"},
        CompileErrorCase{"x = 1 2", 1, "x = 1 2", "Invalid statement"},
        CompileErrorCase{"a = 1\nb = 2\nc = 3\nx = a < b < c", 4, "x = a < b < c", "Invalid statement"},
        CompileErrorCase{"MsgBox(1) 2", 1, "MsgBox(1) 2", "Invalid statement"},
        CompileErrorCase{"x[1] 5", 1, "x[1] 5", "Invalid statement"},
        CompileErrorCase{"x[1] =", 1, "x[1] =", "Invalid statement"},
        CompileErrorCase{"else", 1, "else", "Invalid statement"},
        CompileErrorCase{"x = 1\nend", 2, "end", "Invalid statement"},
        CompileErrorCase{"NoSuch(1)", 1, "NoSuch(1)", "Unknown function"},
        CompileErrorCase{"a.b.c = 1", 1, "a.b.c = 1", "Invalid variable name"},
        CompileErrorCase{"d = 1\nd. = 1", 2, "d. = 1", "Invalid variable name"},
        CompileErrorCase{"u.X = 1", 1, "u.X = 1", "Invalid variable name"},
        CompileErrorCase{"if", 1, "if", "Invalid 'if' statement: expected 'if logical_expression'"},
        CompileErrorCase{"if 1 2\nend", 1, "if 1 2", "Invalid 'if' statement: expected 'if logical_expression'"},
        CompileErrorCase{"if 1\nelse 2\nend", 2, "else 2",
                         "Invalid statement: there should be nothing in the line after 'else'"},
        CompileErrorCase{"x = 1\nif x", 2, "if x", "Unexpected end of script found while searching for 'end'"},
        CompileErrorCase{"if 1\nelse", 2, "else", "Unexpected end of script found while searching for 'end'"},
        CompileErrorCase{"if 1\nx = 1", 2, "x = 1", "Unexpected end of script found while looking for 'end'"},
        CompileErrorCase{"if 1\nend x", 2, "end x", "Invalid statement: there should be nothing in the line after 'end'"},
        CompileErrorCase{"if 1\nx = 1 2\nend", 2, "x = 1 2", "Invalid statement"},
        CompileErrorCase{"for", 1, "for", "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for 1 = 2 to 3\nend", 1, "for 1 = 2 to 3",
                         "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for i 1 to 3\nend", 1, "for i 1 to 3",
                         "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for i =\nend", 1, "for i =",
                         "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for i = 1 3\nend", 1, "for i = 1 3",
                         "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for i = 1 to\nend", 1, "for i = 1 to",
                         "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for i = 1 to 3 4\nend", 1, "for i = 1 to 3 4",
                         "Invalid 'for' statement: expected 'for variable = expression1 to expression2'"},
        CompileErrorCase{"for a.b.c = 1 to 3\nend", 1, "for a.b.c = 1 to 3", "Invalid variable name"},
        CompileErrorCase{"for i = 1 to 3", 1, "for i = 1 to 3", "Unexpected end of script found while looking for 'end'"},
        CompileErrorCase{"for i = 1 to 3\nend 1", 2, "end 1",
                         "Invalid statement: there should be nothing in the line after 'end'"},
        CompileErrorCase{"while", 1, "while", "Invalid 'while' statement: expected 'while logical_expression'"},
        CompileErrorCase{"while 1 2\nend", 1, "while 1 2", "Invalid 'while' statement: expected 'while logical_expression'"},
        CompileErrorCase{"while 1", 1, "while 1", "Unexpected end of script found while searching for 'end'"},
        CompileErrorCase{"while 1\nend end", 2, "end end",
                         "Invalid statement: there should be nothing in the line after 'end'"},
        CompileErrorCase{"Global", 1, "Global", "Invalid statement: variable name expected after Global"},
        CompileErrorCase{"Global 5", 1, "Global 5", "Invalid statement: variable name expected after Global"},
        CompileErrorCase{"g = 1\nGlobal g", 2, "Global g",
                         "Local variable 'g' already exists.\nPlace Global statements at the beginning of the script."},
        CompileErrorCase{"d = 1\nGlobal d.X", 2, "Global d.X", "Invalid variable name"},
        CompileErrorCase{"Global .x", 1, "Global .x", "Invalid variable name"},
        CompileErrorCase{"Global g h", 1, "Global g h",
                         "Invalid statement: there should be nothing in the line after the global variable name"},
        CompileErrorCase{"x = 2 * -3", 1, "x = 2 * -3", "Invalid expression"},
        CompileErrorCase{"x = 2 - -3", 1, "x = 2 - -3", "Invalid expression"},
        CompileErrorCase{"x = -", 1, "x = -", "Invalid expression"},
        CompileErrorCase{"x = (", 1, "x = (", "Invalid expression"},
        CompileErrorCase{"x = )", 1, "x = )", "Invalid expression"},
        CompileErrorCase{"x = 1 +", 1, "x = 1 +", "Invalid Expression"},
        CompileErrorCase{"x = 1 *", 1, "x = 1 *", "Invalid Expression"},
        CompileErrorCase{"x = 1 <", 1, "x = 1 <", "Invalid Expression"},
        CompileErrorCase{"x = nothing + 1", 1, "x = nothing + 1", "Undefined variable or function 'nothing'."},
        CompileErrorCase{"x = sqrt", 1, "x = sqrt", "No parenthesis after function name"},
        CompileErrorCase{"x = a.b", 1, "x = a.b", "Invalid variable or function name"},
        CompileErrorCase{"x = max(", 1, "x = max(", "Invalid expression"},
        CompileErrorCase{"x = max(1 2)", 1, "x = max(1 2)", "Function call: missing right parenthesis."},
        CompileErrorCase{"x = max(1, 2", 1, "x = max(1, 2", "Function call: missing right parenthesis."},
        CompileErrorCase{"x = max(" + k31 + ",32)", 1, "x = max(" + k31 + ",32)", "Too many function parameters"},
        CompileErrorCase{"y = 1\nx = y[1", 2, "x = y[1", "Subscript: missing right bracket."},
        CompileErrorCase{"y = 1\nx = y[", 2, "x = y[", "Invalid expression"},
        CompileErrorCase{"y = 1\nx = y[1,", 2, "x = y[1,", "Invalid expression"},
        CompileErrorCase{"y = 1\nx = y[" + k31 + ",32]", 2, "x = y[" + k31 + ",32]", "Too many parameters in subscript"}));

// Compiles the text and returns the emitted commands as "op:int" words.
std::string Compiled(const std::string& text)
{
    // Uses CNParser without ScriptRun because the command list has to be read from the parser
    // after the run.
    CFakeScriptHost host;
    CNParser parser(host);
    parser.SetScript(text);
    parser.SetRunning(0); // stop at once: only the compiled list matters
    parser.CompileAndRun();
    std::string out;
    for (int i = 0; i < parser.GetCommandCount(); ++i) {
        const Command& c = parser.GetCommands()[i];
        out += std::to_string(static_cast<int>(c.m_Opcode));
        // Only these opcodes have their m_Int printed; the others appear as "op@line". In "23:7@3"
        // the opcode is 23, the operand 7 is the index of the command to jump to, and 3 is the
        // script line.
        if (c.m_Opcode == Opcode::Jump || c.m_Opcode == Opcode::JumpIfFalse || c.m_Opcode == Opcode::PushVariable ||
            c.m_Opcode == Opcode::Assign || c.m_Opcode == Opcode::CallFunction)
            out += ":" + std::to_string(c.m_Int);
        out += "@" + std::to_string(c.m_Line) + " ";
    }
    return out;
}

// Opcodes are spelled as numbers, so renumbering the Opcode enum changes these strings. Jump
// operands are command indexes counted from 0. In the if/else case command 3 (23:7) goes to
// command 7, the start of the else block, and command 6 (24:9) skips that block to the final 26.
// In the for case 24:2 returns to command 2, which pushes i and the upper bound again, so the
// bound is evaluated on each pass; when the test fails, 23:10 leaves for command 10.
TEST(ScriptCompiler, JumpsArePatchedAndCarryTheirLines)
{
    // if/else: JumpIfFalse carries the block's first line, the Jump the else line's successor.
    EXPECT_EQ(Compiled("x = 1\nif x\ny = 2\nelse\ny = 3\nend"),
              "0@1 6:0@1 1:0@2 23:7@3 0@3 6:1@3 24:9@5 0@5 6:1@5 26@6 ");
    // for: Assign, test at the loop top, Increment and Jump on the "end" line.
    EXPECT_EQ(Compiled("for i = 1 to 3\ns = i\nend"), "0@1 6:0@1 1:0@1 0@1 20@1 23:10@1 1:0@2 6:1@2 25@3 24:2@3 26@3 ");
    // while as the first statement: its loop top is address 0.
    EXPECT_EQ(Compiled("while 0\nend"), "0@1 23:3@2 24:0@2 26@2 ");
    // A call statement discards its result.
    EXPECT_EQ(Compiled("max(1, 2)"), "0@1 0@1 4:11@1 8@1 26@1 ");
}

TEST(ScriptCompiler, ArgumentAndSubscriptCounts)
{
    CFakeScriptHost host;
    CNParser parser(host);
    // The three lines cover the largest list, a trailing comma and a subscript pair. "max(1,)"
    // compiles and counts as one argument: the comma adds none.
    parser.SetScript("x = max(" + k31 + ")\ny = max(1,)\nz = x[1, 2]\n");
    parser.SetRunning(0);
    // Compiling succeeded, so the result is 1 even though execution was stopped at once.
    EXPECT_EQ(parser.CompileAndRun(), 1);
    const auto& commands = parser.GetCommands();
    std::vector<int> counts;
    // For calls and subscripts the number of arguments travels in m_Double, since m_Int of a call
    // is already taken by the function. The counts come out in script order, here 31, 1, 2.
    for (int i = 0; i < parser.GetCommandCount(); ++i)
        if (commands[i].m_Opcode == Opcode::CallFunction || commands[i].m_Opcode == Opcode::PushSubscripted)
            counts.push_back(static_cast<int>(commands[i].m_Double));
    EXPECT_EQ(counts, (std::vector<int>{31, 1, 2}));
}

// A script with no statements returns 0 just as a failed one does; the empty message list is what
// tells the two apart. The count of running scripts must also be back at 0 afterwards.
TEST(ScriptCompiler, EmptyScriptsReturnZeroSilently)
{
    for (const char* text : {"", "\n\n", "   % only a comment\n\t\n% another"}) {
        CFakeScriptHost host;
        ScriptRun run(host);
        EXPECT_EQ(run.Run(text), 0) << text;
        EXPECT_TRUE(host.m_Messages.empty()) << text;
        EXPECT_EQ(host.m_Globals.m_RunningScripts, 0);
    }
}

TEST(ScriptCompiler, LongScriptGrowsTheCommandList)
{
    // Each line needs at least a push of x, a push of 1 and an assignment, so 300 lines give 900
    // commands or more, well beyond the 512 checked below. The first line reads x before anything
    // was stored in it; the result 300 shows that it starts at 0.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "x = x + 1\n";
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run(text), 1);
    EXPECT_GT(run.m_Parser->GetCommandCount(), 512);
    EXPECT_EQ(run.Number("x"), 300);
}

TEST(ScriptCompiler, CompileErrorRunsNothing)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    host.m_Globals.m_RunningScripts = 1; // an outer script keeps the globals
    // The third line does not compile, so "g = 5" before it must not run either.
    EXPECT_EQ(run.Run("Global g\ng = 5\nx = (\n"), 0);
    // The Global statement takes effect while compiling: g is in the table at index 0 although no
    // command was executed. Its value is still 0, not 5.
    ASSERT_EQ(host.m_Globals.Find("g"), 0);
    EXPECT_EQ(host.m_Globals.m_Variables[0].m_Value.m_Number, 0.0);
    // The failed run must leave the count as it found it, with the outer script still counted.
    EXPECT_EQ(host.m_Globals.m_RunningScripts, 1);
}

TEST(ScriptCompiler, TooManyLocalsAreRefused)
{
    std::string text;
    for (int i = 0; i <= CNParser::kMaxLocals; ++i)
        text += "v" + std::to_string(i) + " = 1\n";
    CFakeScriptHost host;
    ScriptRun run(host);
    EXPECT_EQ(run.Run(text), 0);
    // The limit is written out here as 1000, and so are the line and name that follow from it, so
    // a change of kMaxLocals has to be repeated in this text.
    EXPECT_EQ(run.LastMessage(), ErrorReport(1001, "v1000 = 1", "Too many local variables: a script may use at most 1000"));
}

} // namespace
