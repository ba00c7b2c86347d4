/*
 * Checks the error reports of scripts that compile but fail while running. Each table entry holds
 * a script and the line, listing and message expected for it; one parameterized test runs them all
 * on the fixture's document. Most entries come from a helper that works out line and listing from
 * the script, and the rest spell them out because the error is reported elsewhere. The first table
 * covers operators, local variables and calls, the second covers variables of the document.
 */
#include <gtest/gtest.h>

#include "DocumentFixture.h"

namespace {

struct RunErrorCase {
    std::string m_Script; // run after "d = Doc" on line 1
    int m_Line;
    std::string m_Listing;
    std::string m_Message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunErrorCase. Failures then show the script instead of a dump of bytes.
void PrintTo(const RunErrorCase& c, std::ostream* os)
{
    *os << c.m_Script;
}

class RuntimeErrors : public ScriptDocumentTest, public ::testing::WithParamInterface<RunErrorCase> {};

// The run stops at the error with one report; the script still counts as run.
TEST_P(RuntimeErrors, ReportedWithLine)
{
    const RunErrorCase& c = GetParam();
    ScriptRun run(m_Host);
    // The result is 1 although the run fails, whereas a script that does not compile gives 0. The
    // added last line is a marker that must not be reached.
    EXPECT_EQ(run.Run("d = Doc\n" + c.m_Script + "\nafter = 1"), 1);
    // This has to be an ASSERT, because the lines below index the first message.
    ASSERT_EQ(m_Host.m_Messages.size(), 1u) << c.m_Script;
    EXPECT_EQ(m_Host.m_Messages[0].m_Text, ErrorReport(c.m_Line, c.m_Listing, c.m_Message)) << c.m_Script;
    EXPECT_EQ(m_Host.m_Messages[0].m_Line, c.m_Line);
    // Number returns -999999 for an unknown or non-numeric local, so 0.0 also shows that the
    // marker was compiled as a variable and just never assigned.
    EXPECT_EQ(run.Number("after"), 0.0) << "the run went on after the error";
}

RunErrorCase E(const std::string& script, const std::string& message)
{
    // The error is on the script's last line unless stated otherwise.
    int lines = 1;
    for (char c : script)
        lines += c == '\n';
    // Without a line break the whole script is the last line. A script ending in a line break
    // would give an empty listing, so entries leave it off.
    std::string last = script.substr(script.rfind('\n') == std::string::npos ? 0 : script.rfind('\n') + 1);
    return {script, lines + 1, last, message};
}

INSTANTIATE_TEST_SUITE_P(
    Operators, RuntimeErrors,
    ::testing::Values(
        E("x = 1 / 0", "Run-time error: division by zero"),
        E("x = -\"a\"", "Invalid operand type in Neg operation"),
        E("x = \"a\" + 1", "Invalid operand type in addition"),
        E("x = \"a\" - \"b\"", "Invalid operand type in subtraction"),
        E("x = \"a\" * 2", "Invalid operand type"),
        E("x = 2 / \"a\"", "Invalid operand type"),
        E("x = \"a\" & 1", "Invalid operand type in AND operation"),
        E("x = 1 | \"a\"", "Invalid operand type in OR operation"),
        E("x = \"a\" == 1", "Invalid operand type in IsEqual operation"),
        E("x = \"a\" <> 1", "Invalid operand type in IsNotEqual operation"),
        E("x = 1 < \"a\"", "Invalid operand type in IsLessThan operation"),
        E("x = 1 <= \"a\"", "Invalid operand type in IsLessThanOrEqual operation"),
        E("x = 1 > \"a\"", "Invalid operand type in IsGreaterThan operation"),
        E("x = 1 >= \"a\"", "Invalid operand type in IsGreaterThanOrEqual operation"),
        // The conditional jump of "if" carries the first line of its block.
        RunErrorCase{"if \"a\"\nend", 3, "end", "Invalid operand type in conditional jump"},
        // The step of "for" belongs to its "end" line.
        RunErrorCase{"for i = 1 to 3\ni = \"t\"\nend", 4, "end", "Invalid operand type"},
        E("x = 5\ny = x[1]", "Unable to use subscript with this variable"),
        E("x[1] = 5", "Invalid operand type in the assignment"),
        E("x[1, 2, 3] = 5", "Invalid number of subscripts for the variable"),
        E("x = SendGraphicsToPowerPoint(\"a\")",
          "SendGraphicsToPowerPoint: incorrect number of parameters.\nExpected 5 parameters, actual number of "
          "parameters is 1"),
        E("Join(d.Spikes + 1, d.Spikes)", "Invalid parameter type in function argument list")));

// Subscripts start at 1, and the bounds in the messages follow the fixture's data: 2 values in
// Spikes, 2 intervals in Int1, 3 entries in Markers and Pop, 10 in Cont. A change there must be
// matched here. Reading and writing are checked separately and word their errors differently: Cont
// can be read with second subscript 1 or 2 but assigned only with 2. A variable may be compared
// with zero only when it stands on the left. The "for d.X" entry is written out because it fails
// on its first line, not its last.
INSTANTIATE_TEST_SUITE_P(
    DocumentVariables, RuntimeErrors,
    ::testing::Values(
        E("e = Doc + 1\nx = e.Spikes", "Invalid document"),
        E("e = \"text\"\nx = e.Spikes", "Invalid document"),
        E("e = 0\ne.New = d.Spikes", "Invalid document"),
        E("x = d.Nope", "Unable to find variable Nope in the document"),
        E("d.A = 5", "Unable to create document variable of numeric type"),
        E("d.A = \"t\"", "Unable to create document variable of string type"),
        E("d.Spikes = 5", "Unable to change document variable type"),
        E("d.Int1 = d.Spikes", "Unable to change document variable type"),
        RunErrorCase{"for d.X = 1 to 2\nend", 2, "for d.X = 1 to 2", "Unable to create document variable of numeric type"},
        E("x = d.Spikes == 1", "The variable can only be compared with zero"),
        E("x = 0 == d.Spikes", "Invalid operand type in IsEqual operation"),
        E("x = d.Spikes < 0", "Invalid operand type in IsLessThan operation"),
        E("x = d.Spikes + \"a\"", "Invalid operand type in addition"),
        E("x = d.Pop + 1", "Invalid operand type in addition"),
        E("x = d.Cont - 1", "Invalid operand type in subtraction"),
        E("x = d.Spikes * 2", "Invalid operand type"),
        E("if d.Spikes\nend", "Invalid operand type in conditional jump"),
        E("x = d.Spikes[\"a\"]", "Invalid subscript type"),
        E("x = d.Spikes[0]", "Invalid subscript value: subscript should be between 1 and 2 inclusive"),
        E("x = d.Spikes[1, 1]", "Invalid number of subscripts for the variable"),
        E("x = d.Spikes[1, 2, 3]", "Invalid number of subscripts for the variable"),
        E("x = d.Markers[1, 3]", "Invalid second subscript value"),
        E("x = d.Markers[\"a\", 2]", "Invalid first subscript type"),
        E("x = d.Markers[4, 2]", "Invalid first subscript value: subscript should be between 1 and 3 inclusive"),
        E("x = d.BadMarker[2, 2]", "Incorrect Marker variable"),
        E("x = d.Int1[1]", "Invalid number of subscripts for the variable"),
        E("x = d.Int1[1, 3]", "Invalid second subscript value: 1 or 2 is expected"),
        E("x = d.Int1[\"a\", 1]", "Invalid subscript type"),
        E("x = d.Int1[3, 1]", "Invalid subscript value: subscript should be between 1 and 2 inclusive"),
        E("x = d.Pop[1, 1]", "Invalid number of subscripts for the variable"),
        E("x = d.Pop[4]", "Invalid subscript value: subscript should be between 1 and 3 inclusive"),
        E("x = d.Cont[1]", "Invalid number of subscripts for the variable: two subscripts are expected"),
        E("x = d.Cont[1, 3]", "Invalid second subscript value: 1 or 2 is expected"),
        E("x = d.Cont[\"a\", 1]", "Invalid first subscript type"),
        E("x = d.Cont[11, 1]", "Invalid first subscript value: subscript should be between 1 and 10 inclusive"),
        E("x = d.Waves[1]", "Unable to use subscript with this variable"),
        E("x = d.Nope[1]", "Unable to find variable Nope in the document"),
        E("d.Spikes[\"a\"] = 1", "Invalid subscript type"),
        E("d.Spikes[3] = 1", "Invalid subscript value: subscript should be between 1 and 2 inclusive"),
        E("d.Spikes[1] = \"a\"", "Invalid right-hand side expression type in assignment: a number is expected"),
        E("d.Pop[1] = d.Spikes", "Invalid right-hand side expression type in assignment: a number is expected"),
        E("d.Int1[1] = 1", "Invalid operand type in the assignment"),
        E("d.Spikes[1, 1] = 1", "Invalid operand type in the assignment"),
        E("d.Int1[1, \"a\"] = 1", "Invalid subscript type"),
        E("d.Int1[1, 3] = 1", "Invalid second subscript value: subscript should be 1 or 2"),
        E("d.Int1[3, 1] = 1", "Invalid first subscript value: subscript should be between 1 and 2 inclusive"),
        E("d.Int1[1, 1] = \"a\"", "Invalid right hand side expression type in the assignment"),
        E("d.Cont[1, 1] = 1", "Invalid second subscript value: subscript value should be 2"),
        E("d.Cont[11, 2] = 1", "Invalid first subscript value: subscript should be between 1 and 10 inclusive"),
        E("d.Cont[1, 2] = \"a\"", "Invalid right-hand side expression type in assignment: a number is expected"),
        E("d.Nope[1] = 1", "Unable to find variable Nope in the document"),
        E("d.Spikes[1, 1, 1] = 1", "Invalid number of subscripts for the variable")));

} // namespace
