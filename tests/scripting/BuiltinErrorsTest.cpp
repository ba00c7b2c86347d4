/*
 * Runs scripts that each make one faulty built-in call and compares what the script host was told
 * with the expected text. The cases are rows of a table, a script line paired with a message, and
 * four suites feed them to a single parameterized test body. That body puts the line into a small
 * script, runs it against a fake host, and checks the result, the last message and that nothing
 * after the call ran. A new case needs only a new row, which can use the variables s and n that
 * the body sets first.
 */
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

// Every wrong call stops the script with the built-in's text, reported with
// the call's line.

namespace {

// Both members point at string literals, which live as long as the program, so rows can be copied
// into the test parameters freely.
struct BuiltinErrorCase {
    const char* m_Line;
    // Only the built-in's own text; the line number and the call are handed to ErrorReport
    // separately when the test compares.
    const char* m_Message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. It makes a failure show the script line; without it the parameter would be printed
// as raw bytes.
void PrintTo(const BuiltinErrorCase& c, std::ostream* os)
{
    *os << c.m_Line;
}

// Test names end in the row's position within its suite, such as
// Texts/BuiltinErrors.StopTheScriptWithTheirText/0 for the first row there. Inserting a row
// renumbers those after it, which matters to saved test filters.
class BuiltinErrors : public ::testing::TestWithParam<BuiltinErrorCase> {};

TEST_P(BuiltinErrors, StopTheScriptWithTheirText)
{
    const BuiltinErrorCase& c = GetParam();
    // A new host for every row, so the messages it holds can only come from this script. The run
    // is given the host, so the host is declared first and destroyed last.
    CFakeScriptHost host;
    ScriptRun run(host);
    // The setup gives a row one string, s, and one number, n, to pass as a wrong type. For the row
    // x = log(0) the script has four lines: s = "text", n = 2, x = log(0) and after = 1. The
    // stopped run must return 1.
    EXPECT_EQ(run.Run(std::string("s = \"text\"\nn = 2\n") + c.m_Line + "\nafter = 1\n"), 1);
    // An ASSERT rather than an EXPECT, because it leaves the test when no message came: back() on
    // an empty container is undefined.
    ASSERT_FALSE(host.m_Messages.empty());
    // The 3 follows from the two setup lines before the call, so another setup line would have to
    // raise it. The comparison is exact, so a reworded message needs its row changed too.
    EXPECT_EQ(host.m_Messages.back().m_Text, ErrorReport(3, c.m_Line, c.m_Message));
    // A variable that was never set is expected to read as 0. The script's last line would have
    // made it 1, so 0 shows that the run ended at the call.
    EXPECT_EQ(run.Number("after"), 0) << "the script went on";
}

using E = BuiltinErrorCase;

// Besides counts and types, these rows pin the edges of the accepted values. GetBit numbers its
// bits from 1 to 32, so 0 and 33 are the nearest refused values on either side; asin is tried just
// outside its range with 1.000001, and log refuses 0 itself. A string that looks like a number, as
// in round("2.5"), is still a wrong type. With two wrong arguments, pow(s, s) and min(s, s) name
// the second, so the built-ins must look at that one first.
INSTANTIATE_TEST_SUITE_P(
    Numbers, BuiltinErrors,
    ::testing::Values(
        E{"x = seed()", "seed: incorrect number of parameters.\nseed requires 1 parameter"},
        E{"x = seed(s)", "seed: incorrect parameter type.\nseed requires numeric parameter"},
        E{"x = rand(1)", "rand: incorrect number of parameters.\nrand requires no parameters."},
        E{"x = expo(1, 2)", "expo: incorrect number of parameters.\nexpo requires 1 parameter"},
        E{"x = floor(s)", "floor: incorrect parameter type.\nfloor requires numeric parameter"},
        E{"x = ceil()", "ceil: incorrect number of parameters.\nceil requires 1 parameter"},
        E{"x = round(\"2.5\")", "round: incorrect parameter type.\nround requires numeric parameter"},
        E{"x = abs(s)", "abs: incorrect parameter type.\nabs requires numeric parameter"},
        E{"x = sqrt(-1)", "sqrt: incorrect parameter value.\nsqrt requires nonnegative parameter"},
        E{"x = sqrt(s)", "sqrt: incorrect parameter type.\nsqrt requires numeric parameter"},
        E{"x = log(0)", "log: incorrect parameter value.\nlog requires positive parameter"},
        E{"x = log(s)", "log: incorrect parameter type.\nlog requires double parameter"},
        E{"x = exp()", "exp: incorrect number of parameters.\nexp requires 1 parameter"},
        E{"x = sin(s)", "sin: incorrect parameter type.\nsin requires double parameter"},
        E{"x = cos(1, 2)", "cos: incorrect number of parameters.\ncos requires 1 parameter"},
        E{"x = tan()", "tan: incorrect number of parameters.\n tan requires 1 parameter"},
        E{"x = tan(s)", "tan: incorrect parameter type.\ntan requires double parameter"},
        E{"x = atan()", "atan: incorrect number of parameters.\n atan requires 1 parameter"},
        E{"x = atan(s)", "atan: incorrect parameter type.\n atan requires double parameter"},
        E{"x = asin()", "asin: incorrect number of parameters.\nasin requires 1 parameter"},
        E{"x = asin(s)", "asin: incorrect parameter type.\n asin requires double parameter"},
        E{"x = asin(1.000001)", "asin: incorrect parameter value.\n asin requires parameter in the range [-1, 1]"},
        E{"x = acos()", "acos: incorrect number of parameters.\n acos requires 1 parameter"},
        E{"x = acos(-1.5)", "acos: incorrect parameter value.\n acos requires parameter in the range [-1, 1]"},
        E{"x = pow(1)", "pow: incorrect number of parameters.\n pow requires 2 parameters"},
        E{"x = pow(s, s)", "pow: incorrect second parameter type.\n pow requires double parameters"},
        E{"x = pow(s, 2)", "pow: incorrect first parameter type.\n pow requires double parameters"},
        E{"x = pow(2, -1)", "pow: incorrect second parameter value.\n pow requires nonnegative parameter"},
        E{"x = min(1)", "min: incorrect number of parameters.\nmin requires 2 parameters."},
        E{"x = min(s, s)", "min: incorrect second parameter type.\n"},
        E{"x = max(s, 1)", "max: incorrect first parameter type.\n"},
        E{"x = BitwiseAnd(1)", "BitwiseAnd: incorrect number of parameters.\nBitwiseAnd requires 2 parameters"},
        E{"x = BitwiseOr(1, s)",
          "BitwiseOr: incorrect parameter type of parameter number 2.\nNumeric parameter is expected"},
        E{"x = GetBit(5, 0)",
          "GetBit: incorrect second parameter (bit number) value: the values should be between 1 and 32 inclusive"},
        E{"x = GetBit(5, 33)",
          "GetBit: incorrect second parameter (bit number) value: the values should be between 1 and 32 inclusive"},
        E{"x = GetBit(5, -1)",
          "GetBit: incorrect second parameter (bit number) value: the values should be between 1 and 32 inclusive"}));

// The printf rows keep a script's format from asking for more than its values can give: every
// conversion needs a value of its kind, and %n and * are refused even when enough values follow.
// The limit of 4 parameters includes the format, so printf(s, 1, 2, 3, 4) has one too many. Width
// and precision may not exceed 1000, hence the row with 1001. StrToNum takes the whole string or
// nothing, so "12a" fails instead of giving 12. GetField refuses 0.9 as not positive, so it isn't
// rounded up to 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, BuiltinErrors,
    ::testing::Values(
        E{"x = printf()", "printf: incorrect number of parameters.\nprint requires at least 1 parameter"},
        E{"x = printf(s, 1, 2, 3, 4)", "printf: incorrect number of parameters.\nprint allows no more than 4 parameters"},
        E{"x = printf(1)", "printf: incorrect first parameter type.\nprintf requires first string parameter"},
        E{"x = printf(\"%d\")", "printf: incorrect format.\nthe format has more conversions than values"},
        E{"x = printf(\"%n\", n)", "printf: incorrect format.\n%n is not allowed"},
        E{"x = printf(\"%s\", n)", "printf: incorrect format.\nconversion 1 (%s) expects a string"},
        E{"x = printf(\"%f\", s)", "printf: incorrect format.\nconversion 1 (%f) expects a number"},
        E{"x = printf(\"%999999999f\", n)", "printf: incorrect format.\na width above 1000 is not allowed"},
        E{"x = printf(\"%.1001f\", n)", "printf: incorrect format.\na precision above 1000 is not allowed"},
        E{"x = printf(\"%*d\", n, n)", "printf: incorrect format.\n'*' (a width or precision from the values) is not allowed"},
        E{"x = printf(\"%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f%f\", n)",
          "printf: incorrect format.\nthe format has more conversions than values"},
        E{"x = printf(\"%\")", "printf: incorrect format.\nthe format ends inside a conversion"},
        E{"x = printf(\"%p\", n)", "printf: incorrect format.\nunknown conversion '%p'"},
        E{"x = Left(s)", "Left: incorrect number of parameters.\nLeft requires 2 parameters."},
        E{"x = Left(s, s)", "Left: incorrect second parameter type.\n"},
        E{"x = Left(s, -1)", "Left: incorrect value of second parameter.\nNonnegative value is expected"},
        E{"x = Left(1, 1)", "Left: incorrect first parameter type.\nFirst parameter should be a string."},
        E{"x = Right(s, -1)", "Right: incorrect value of second parameter.\nNonnegative value is expected"},
        E{"x = Mid(s, 1)", "Mid: incorrect number of parameters.\nMid requires 3 parameters."},
        E{"x = Mid(s, 1, s)", "Mid: incorrect type of the third parameter.\nThird parameter should be a number."},
        E{"x = Mid(s, 1, -1)", "Mid: incorrect value of the third parameter.\nNonnegative value is expected"},
        E{"x = Mid(s, s, 1)", "Mid: incorrect type of the second parameter.\nSecond parameter should be a number."},
        E{"x = Mid(s, 0, 1)", "Mid: incorrect value of the second parameter.\nPositive value is expected"},
        E{"x = Mid(1, 1, 1)", "Mid: incorrect first parameter type.\nFirst parameter should be a string."},
        E{"x = Find(s)", "Find: incorrect number of parameters.\nFind requires 2 parameters."},
        E{"x = Find(1, 1)", "Find: incorrect second parameter type.\n"},
        E{"x = Find(1, s)", "Find: incorrect first parameter type.\nFirst parameter should be a string."},
        E{"x = StrLength()", "StrLength: incorrect number of parameters.\nStrLength requires 1 parameter."},
        E{"x = StrLength(1)", "StrLength: incorrect parameter type.\n"},
        E{"x = NumToStr()", "NumToStr: incorrect number of parameters.\nNumToStr requires 1 or 2 parameters."},
        E{"x = NumToStr(1, 2)", "NumToStr: incorrect second parameter type.\nSecond parameter should be a string."},
        E{"x = NumToStr(s, s)", "NumToStr: incorrect first parameter type.\nFirst parameter should be a number."},
        E{"x = NumToStr(s)", "NumToStr: incorrect first parameter type.\n"},
        E{"x = NumToStr(1, \"%f %f\")", "NumToStr: incorrect format.\nthe format allows one conversion only"},
        E{"x = NumToStr(1, \"%s\")", "NumToStr: incorrect format.\nconversion 1 (%s) expects a string"},
        E{"x = StrToNum()", "StrToNum: incorrect number of parameters.\nStrToNum requires 1 parameter."},
        E{"x = StrToNum(1)", "StrToNum: incorrect parameter type.\n"},
        E{"x = StrToNum(\"12a\")", "StrToNum: Unable to convert string '12a' to number."},
        E{"x = StrToNum(\"abc\")", "StrToNum: Unable to convert string 'abc' to number."},
        E{"x = StrToNum(\"\")", "StrToNum: Unable to convert string '' to number."},
        E{"x = StrToNum(\"  \")", "StrToNum: Unable to convert string '  ' to number."},
        E{"x = GetNumFields()", "GetNumFields: incorrect number of parameters.\nGetNumFields requires 1 parameter."},
        E{"x = GetNumFields(1)", "GetNumFields: incorrect parameter type. String is expected."},
        E{"x = GetField(s)", "GetField: incorrect number of parameters.\nGetField requires 2 parameters."},
        E{"x = GetField(1, 1)", "GetField: incorrect first parameter type. String is expected."},
        E{"x = GetField(s, s)", "GetField: incorrect second parameter type. Number is expected."},
        E{"x = GetField(s, 0.9)", "GetField: incorrect second parameter value. Positive Number is expected."},
        E{"x = CharToNum()", "CharToNum: incorrect number of parameters.\nCharToNum requires 1 parameter."},
        E{"x = CharToNum(1)", "CharToNum: incorrect parameter type.\n"},
        E{"x = CharToNum(\"\")", "CharToNum: Unable to convert empty string to number."},
        E{"x = NumToChar()", "NumToChar: incorrect number of parameters.\nNumToChar requires 1 parameter."},
        E{"x = NumToChar(s)", "NumToChar: incorrect parameter type.\n"},
        E{"x = NumToChar(10)", "NumToChar: Unable to convert 10 to a printable character."},
        E{"x = NumToChar(300)", "NumToChar: Unable to convert 300 to a printable character."}));

// Dialog takes a first number followed by groups of three. The rows with 2, 3, 5 and 6 arguments
// leave a group incomplete and fail by count, while 16 arguments are 1 + 5 * 3, complete groups
// but one field above the limit of 4, and get a different text. RunScript(s, 1) also has an
// argument too many, yet the expected text is the one about the type.
INSTANTIATE_TEST_SUITE_P(
    OutputAndControl, BuiltinErrors,
    ::testing::Values(
        E{"x = MsgBox()", "MsgBox: incorrect number of parameters.\nMsgBox requires 1 or more parameters"},
        E{"x = Trace()", "Trace: incorrect number of parameters.\nTrace requires 1 or more parameters"},
        E{"x = Dialog()", "Dialog: incorrect number of parameters.\n"},
        E{"x = Dialog(1, n)", "Dialog: incorrect number of parameters.\n"},
        E{"x = Dialog(1, n, s)", "Dialog: incorrect number of parameters.\n"},
        E{"x = Dialog(1, n, s, s, n)", "Dialog: incorrect number of parameters.\n"},
        E{"x = Dialog(1, n, s, s, n, s)", "Dialog: incorrect number of parameters.\n"},
        E{"x = Dialog(1, n,s,s, n,s,s, n,s,s, n,s,s, n,s,s)",
          "Dialog: too many parameters. Dialog can only display 4 input fields\n"},
        E{"x = Dialog(s)", "Dialog: incorrect first parameter.Number is expected"},
        E{"x = RunScript()", "RunScript: incorrect number of parameters.\nRunScript requires 1 string parameter"},
        E{"x = RunScript(s, 1)", "RunScript: incorrect parameter type.\nRunScript requires the string parameter"},
        E{"x = RunScript(\"missing\")", "RunScript: failed to run the script."},
        E{"x = Sleep()", "Sleep: incorrect number of parameters.\nSleep requires 1 parameter"},
        E{"x = Sleep(s)", "Sleep: incorrect first parameter type.\nNumber is expected"},
        E{"x = QelOnTop(1)", "QelOnTop: incorrect number of parameters.\nQelOnTop requires 0 parameters"},
        E{"x = Assert()", "Assert: incorrect number of parameters.\nAssert requires 1 parameter"},
        E{"x = Assert(s)", "Assert: incorrect parameter type of parameter number 1.\nNumeric parameter is expected"},
        E{"x = DebugOut()", "DebugOut: incorrect number of parameters.\nDebugOut requires 1 or more parameters"}));

// No row here opens a file successfully, so handles such as 1, 3 and 7 are never open. The order
// of the checks shows in the results: ReadLine(1, n) reports the type of its second argument, not
// the closed handle, and ReadLine(0, s) reports the zero before asking whether anything is open.
// CloseFile(0.5) counts as zero. The row with /nonexistent-folder relies on that folder being
// absent and expects the system's own error text after the built-in's.
INSTANTIATE_TEST_SUITE_P(
    Files, BuiltinErrors,
    ::testing::Values(
        E{"x = GetFileCount()", "GetFileCount: incorrect number of parameters.\nGetFileCount requires 1 string parameter"},
        E{"x = GetFileCount(1)", "GetFileCount: incorrect parameter type.\nGetFileCount requires the string parameter"},
        E{"x = GetFileName()", "GetFileName: incorrect number of parameters.\nGetFileName requires 1 numeric parameter"},
        E{"x = GetFileName(s)", "GetFileName: incorrect parameter type.\nGetFileName requires the numeric parameter"},
        E{"x = GetFileName(1)", "GetFileName: incorrect parameter value."},
        E{"x = OpenFile(s)", "OpenFile: incorrect number of parameters.\nOpenFile requires 2 parameters."},
        E{"x = OpenFile(s, 1)", "OpenFile: incorrect parameter type(s). Strings are expected."},
        E{"x = OpenFile(s, \"rw\")",
          "OpenFile: incorrect file mode 'rw'.\nThe mode should be r, w or a, optionally followed by + and b or t."},
        E{"x = OpenFile(\"/nonexistent-folder/a.txt\", \"r\")",
          "OpenFile: failed to open file '/nonexistent-folder/a.txt'. Error: No such file or directory"},
        E{"x = CloseFile()", "CloseFile: incorrect number of parameters.\nCloseFile requires 1 parameter."},
        E{"x = CloseFile(s)", "CloseFile: incorrect parameter type. Number is expected."},
        E{"x = CloseFile(0.5)", "CloseFile: incorrect parameter value. Nonzero is expected."},
        E{"x = CloseFile(7)", "CloseFile: incorrect parameter value. The file is not open."},
        E{"x = ReadLine(1)", "ReadLine: incorrect number of parameters.\nReadLine requires 2 parameters."},
        E{"x = ReadLine(s, s)", "ReadLine: incorrect first parameter type. Number is expected."},
        E{"x = ReadLine(1, n)", "ReadLine: incorrect second parameter type. String is expected."},
        E{"x = ReadLine(0, s)", "ReadLine: incorrect first parameter value. Nonzero is expected."},
        E{"x = ReadLine(3, s)", "ReadLine: incorrect first parameter value. The file is not open."},
        E{"x = WriteLine(1)", "WriteLine: incorrect number of parameters.\nWriteLine requires 2 parameters."},
        E{"x = WriteLine(s, s)", "WriteLine: incorrect first parameter type. Number is expected."},
        E{"x = WriteLine(1, n)", "WriteLine: incorrect second parameter type. String is expected."},
        E{"x = WriteLine(0, s)", "WriteLine: incorrect first parameter value. Nonzero is expected."},
        E{"x = WriteLine(1, s)", "WriteLine: incorrect first parameter value. The file is not open."}));

} // namespace
