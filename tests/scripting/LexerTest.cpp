/*
 * Feeds script text to CNParser through a fake host and compares the token lines, or the reported
 * message, with expected strings. Lex flattens one parse into a single string, so one
 * parameterized table can hold both good and bad scripts. The tests after the table cover what
 * that string does not show or what needs generated text: number values, length limits, the stored
 * listing and the report of a full script run. Helpers build a fresh host and parser for each
 * call, so no state passes between cases; SetScript has to come before ReadScriptLines, which
 * fills the token lines and the listing.
 */
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

namespace {

std::string Repeat(char c, int n)
{
    return std::string(static_cast<size_t>(n), c);
}

// Tokens of the first token line as "kind:text" words, or the lexer's message.
std::string Lex(const std::string& text)
{
    // The host is local, so m_Messages holds only what this one parse reported.
    CFakeScriptHost host;
    CNParser parser(host);
    parser.SetScript(text);
    // With no message recorded the result is a bare "ERROR ", which keeps back() from being called
    // on an empty vector.
    if (!parser.ReadScriptLines())
        return "ERROR " + (host.m_Messages.empty() ? std::string() : host.m_Messages.back().m_Text);
    std::string out;
    // All token lines are written, each as line number, colon, kind'text' words and a semicolon.
    // The kind is the enumerator's integer value, so renumbering the token kinds changes nearly
    // every expected string in the table.
    for (const auto& line : parser.GetTokenLines()) {
        out += std::to_string(line->m_LineNumber) + ":";
        for (const CToken& token : line->m_Tokens)
            out += " " + std::to_string(static_cast<int>(token.m_Kind)) + "'" + token.m_Text + "'";
        out += ";";
    }
    return out;
}

// Gives the value of the first token on the first line, so the text must start with the number to
// be tested.
double NumberValue(const std::string& text)
{
    CFakeScriptHost host;
    CNParser parser(host);
    parser.SetScript(text);
    // A fatal ASSERT cannot be used in a function that returns a value. The check is therefore
    // non-fatal, and the -1 below, which no test expects, covers a parse without token lines.
    EXPECT_EQ(parser.ReadScriptLines(), 1) << text;
    if (parser.GetTokenLines().empty())
        return -1;
    return parser.GetTokenLines()[0]->m_Tokens[0].m_Value;
}

struct LexCase {
    std::string m_Text;
    std::string m_Expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. A NUL
// byte is written as the two characters \0 so that it stays visible.
void PrintTo(const LexCase& c, std::ostream* os)
{
    for (char ch : c.m_Text)
        *os << (ch == '\0' ? std::string("\\0") : std::string(1, ch));
}

class LexerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, TokensOrMessage)
{
    EXPECT_EQ(Lex(GetParam().m_Text), GetParam().m_Expected) << GetParam().m_Text;
}

// Adds the same "ERROR " prefix as Lex, so that failing scripts compare as plain strings too.
std::string Err(int line, const std::string& listing, const std::string& message)
{
    return "ERROR " + ErrorReport(line, listing, message);
}

// Rows with a NUL byte pass an explicit length, because a std::string made from a bare literal
// would end at the NUL: "x = 1", the NUL and "y = 2" are 5 + 1 + 5 = 11 bytes. In the expected
// listing the NUL appears as a backslash and a zero. Codes in the messages are code points, not
// bytes: C3 A9 decodes to 00e9 and E2 82 AC to 20ac.
INSTANTIATE_TEST_SUITE_P(
    Script, LexerCases,
    ::testing::Values(
        LexCase{"x = 1", "1: 4'x' 14'=' 5'1';"},
        LexCase{"a<=b >= c <> d >< e == f", "1: 4'a' 23'<=' 4'b' 24'>=' 4'c' 25'<>' 4'd' 25'><' 4'e' 26'==' 4'f';"},
        LexCase{"(a*b)-c+[d/e],|&", "1: 10'(' 4'a' 9'*' 4'b' 11')' 12'-' 4'c' 13'+' 15'[' 4'd' 22'/' 4'e' 16']' 19',' 27'|' 28'&';"},
        LexCase{"if for else end to while Global If", "1: 29'if' 30'for' 31'else' 32'end' 33'to' 34'while' 35'Global' 4'If';"},
        LexCase{"doc.Spikes_1 .x", "1: 4'doc.Spikes_1' 4'.x';"},
        LexCase{"s = \"say \"\"hi\"\"\" + \"\"", "1: 4's' 14'=' 6'say \"hi\"' 13'+' 6'';"},
        LexCase{"s = \"% not a comment\" % a comment", "1: 4's' 14'=' 6'% not a comment';"},
        LexCase{"s = \"caf\xC3\xA9\"", "1: 4's' 14'=' 6'caf\xC3\xA9';"},
        // Blank and comment lines give no token line; numbering counts logical lines.
        LexCase{"\n   % note\n\tx\r\ny\rz", "3: 4'x';4: 4'y';5: 4'z';"},
        // Continuation: trailing backslash joins, the next line's leading blanks go.
        LexCase{"x = 1 + \\\n   2\ny", "1: 4'x' 14'=' 5'1' 13'+' 5'2';2: 4'y';"},
        LexCase{"a \\\n b \\\n c\nd", "1: 4'a' 4'b' 4'c';2: 4'd';"},
        // An empty line ends the joining and belongs to the group.
        LexCase{"a \\\n\nb", "1: 4'a';2: 4'b';"},
        // A comment ending in a backslash swallows the next line.
        LexCase{"% note \\\nx = 1\ny", "2: 4'y';"},
        // A backslash on the text's last line is dropped, with or without a line end.
        LexCase{"x = 1\\", "1: 4'x' 14'=' 5'1';"},
        LexCase{"x = 1\\\n", "1: 4'x' 14'=' 5'1';"},
        // ... but one on an appended last line stays, and is illegal.
        LexCase{"x = \\\n1\\", Err(1, "x = 1\\", "Illegal character '\\' (005c)")},
        LexCase{"x = 2 ^ 3", Err(1, "x = 2 ^ 3", "Illegal character")},
        LexCase{"x = 1\ny = #", Err(2, "y = #", "Illegal character '#' (0023)")},
        LexCase{"x = \xC3\xA9", Err(1, "x = \xC3\xA9", "Illegal character '\xC3\xA9' (00e9)")},
        // Bytes that start no valid UTF-8 sequence are shown as '?' with the byte's code.
        LexCase{"x = \xF8\x80\x80", Err(1, "x = \xF8\x80\x80", "Illegal character '?' (00f8)")},
        LexCase{"x = \xE0\x80\x80", Err(1, "x = \xE0\x80\x80", "Illegal character '?' (00e0)")},
        LexCase{"x = \xED\xA0\x80", Err(1, "x = \xED\xA0\x80", "Illegal character '?' (00ed)")},
        LexCase{"x = \xE2\x82\xAC", Err(1, "x = \xE2\x82\xAC", "Illegal character '\xE2\x82\xAC' (20ac)")},
        LexCase{"s = \"open", Err(1, "s = \"open", "Line break or end of file inside string")},
        // A NUL byte is no end of its line: the rest would go without a word.
        LexCase{std::string("x = 1\0y = 2", 11), Err(1, "x = 1\\0y = 2", "Illegal character '\\0' (0000)")},
        LexCase{std::string("x = 1\n\0\ny = 2", 13), Err(2, "\\0", "Illegal character '\\0' (0000)")},
        LexCase{std::string("s = \"a\0b\"", 9), Err(1, "s = \"a\\0b\"", "Illegal character '\\0' (0000)")},
        LexCase{"x = 12abc", Err(1, "x = 12abc", "Invalid number")},
        LexCase{"x = 1E5", Err(1, "x = 1E5", "Invalid number")},
        LexCase{"x = 1e308", Err(1, "x = 1e308", "Exponent is too big")},
        LexCase{"x = 1e-308", Err(1, "x = 1e-308", "Exponent is too big")},
        LexCase{"x = 1e", Err(1, "x = 1e", "Invalid Number")},
        LexCase{"x = 5..", Err(1, "x = 5..", "Invalid number")},
        LexCase{"x\t= 1 +", "1: 4'x' 14'=' 5'1' 13'+';"}));

// Exact comparison is used where the parsed value must be the very double of the literal; the two
// extreme values are allowed a few units in the last place.
TEST(ScriptLexer, NumberValues)
{
    // 307 is the largest exponent accepted in either direction by these tests' account: the table
    // expects 1e308 and 1e-308 to be refused.
    EXPECT_DOUBLE_EQ(NumberValue("1e307"), 1e307);
    EXPECT_EQ(NumberValue(".5"), 0.5);
    EXPECT_EQ(NumberValue("5."), 5.0);
    EXPECT_EQ(NumberValue("0.3"), 0.3);
    EXPECT_EQ(NumberValue("12.25e2"), 1225.0);
    EXPECT_EQ(NumberValue("25e-2"), 0.25);
    EXPECT_EQ(NumberValue("1e+3"), 1000.0);
    // 63 nines are 1e63 - 1, which is far closer to 1e63 than the spacing of doubles at that size.
    // Limits shows that a 64th digit is refused.
    EXPECT_DOUBLE_EQ(NumberValue(Repeat('9', 63)), 1e63);
}

TEST(ScriptLexer, Limits)
{
    // Physical line: 1023 characters pass, 1024 give the short report.
    std::string ok = "x = " + Repeat('1', 10) + "  %" + Repeat('c', 1023 - 17);
    // The part before the filler is 4 + 10 + 3 = 17 characters, so 1006 letters bring the line to
    // 1023. The filler sits in a comment because a long name or number would hit its own limit
    // first.
    ASSERT_EQ(ok.size(), 1023u);
    EXPECT_EQ(Lex(ok), "1: 4'x' 14'=' 5'1111111111';");
    // The overlong line is the second one, and its report carries no listing, so the text is
    // spelled out instead of built with Err.
    EXPECT_EQ(Lex("y = 1\n" + ok + "c"),
              "ERROR Compiler>>> Error in line 2\nCompiler>>> Script line is too long. Each line should be less "
              "than 1024 characters long");

    std::string name63 = Repeat('n', 63);
    EXPECT_EQ(Lex(name63), "1: 4'" + name63 + "';");
    EXPECT_EQ(Lex(name63 + "n"), Err(1, name63 + "n",
                                     "Variable or function name is too long: all names should be less than 64 "
                                     "characters long"));

    std::string string511 = "\"" + Repeat('s', 511) + "\"";
    // The enclosing quotes do not count: 511 characters between them pass although the source text
    // has 513.
    EXPECT_EQ(Lex(string511), "1: 6'" + Repeat('s', 511) + "';");
    std::string string512 = "\"" + Repeat('s', 512) + "\"";
    EXPECT_EQ(Lex(string512),
              Err(1, string512, "Constant string is too long: all strings must be less than 512 characters long"));
    // A doubled quote counts as one character.
    std::string quotes = "\"" + Repeat('s', 509) + "\"\"\"";
    // Of the three quotes at the end, the first two make one quote character and the third closes
    // the string, giving 509 + 1 = 510 characters.
    EXPECT_EQ(Lex(quotes), "1: 6'" + Repeat('s', 509) + "\"';");

    EXPECT_EQ(Lex(Repeat('7', 64)), Err(1, Repeat('7', 64), "Number is too long"));
    // The limit holds for digits after the decimal point as well, with the same message.
    EXPECT_EQ(Lex("0." + Repeat('7', 64)), Err(1, "0." + Repeat('7', 64), "Number is too long"));
}

TEST(ScriptLexer, ListingExpandsTabsAndKeepsLogicalLines)
{
    CFakeScriptHost host;
    CNParser parser(host);
    parser.SetScript("a\tb\n\tc = 1 \\\n   + 2\n% end");
    ASSERT_EQ(parser.ReadScriptLines(), 1);
    const auto& listing = parser.GetListing();
    // Four physical lines give three logical ones, as the continuation joins two. The fourth entry
    // is the blank at index 0, which makes the index equal to the logical line number.
    ASSERT_EQ(listing.size(), 4u);
    EXPECT_EQ(listing[0], " ");
    // Both tabs lead to column 3, counted from 0: after "a" that takes two blanks, at the start of
    // the next line three.
    EXPECT_EQ(listing[1], "a  b");
    EXPECT_EQ(listing[2], "   c = 1 + 2");
    // Comment lines stay in the listing although they give no token line, so later line numbers
    // still match.
    EXPECT_EQ(listing[3], "% end");
}

TEST(ScriptLexer, ErrorReportShowsPercentSignsUnchanged)
{
    CFakeScriptHost host;
    ScriptRun run(host);
    // The script holds %d and %s, which would be altered if the report were ever used as a printf
    // format. Run gives 0 here because the script already fails in the lexer.
    EXPECT_EQ(run.Run("x = \"100%d\" # %s"), 0);
    ASSERT_EQ(host.m_Messages.size(), 1u);
    EXPECT_EQ(host.m_Messages[0].m_Text, ErrorReport(1, "x = \"100%d\" # %s", "Illegal character '#' (0023)"));
    EXPECT_EQ(host.m_Messages[0].m_Line, 1);
    EXPECT_EQ(host.m_ErrorLine, -1);
}

} // namespace
