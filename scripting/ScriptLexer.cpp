// The lexer: script text -> listing lines and token lines, one per logical line.

#include <cmath>
#include <cstdio>

#include "scripting/NParser.h"

namespace {

constexpr int kMaxPhysicalLine = 1024; // a physical line holds at most 1023 characters
constexpr int kMaxListingLine = 4096;  // tab-expanded listing line, with its NUL
constexpr int kMaxNameLength = 63;
constexpr int kMaxDigits = 63;
constexpr int kMaxStringLength = 512; // a string constant holds at most 511 characters
constexpr int kMaxExponent = 308;

// CharClass() returns these codes as plain ints read from m_CharClass, so the numbers must agree
// with what that table holds.
enum CharClassCode { kIllegal = 0, kNameChar = 1, kDigit = 2, kOperator = 3, kQuote = 4, kBlank = 5, kComment = 6, kEnd = 7 };

// Power of ten for digit counts up to the maximum; exact below 10^23, so short
// decimals come out correctly rounded.
double PowerOfTen(int n)
{
    return std::pow(10.0, n);
}

std::string Format(const char* format, int value)
{
    // The format must take exactly one int. A result longer than 255 characters is cut off, not
    // overrun.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The illegal character as it stands in the text (a whole UTF-8 sequence when
// it starts one) and its code point.
std::string IllegalCharacterText(const std::string& line, size_t position)
{
    unsigned char c = static_cast<unsigned char>(line[position]);
    // A NUL byte would end the text wherever it is shown.
    std::string shown = c == 0 ? std::string("\\0") : std::string(1, static_cast<char>(c));
    unsigned code = c;
    // The number of continuation bytes the lead byte calls for. It is 0 for ASCII, for a stray
    // continuation byte and for lead bytes that can't start a valid sequence (C0, C1, F5 and up).
    int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
    if (c >= 0x80) {
        shown = "?";
        if (extra > 0 && position + extra < line.size() + 1) {
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3
            // continuation bytes. For the bytes C3 A9 this gives 3, and the loop then makes (3 <<
            // 6) | 0x29 = 0xE9.
            unsigned cp = c & (0x3F >> extra);
            bool ok = true;
            for (int i = 1; i <= extra; ++i) {
                // The test before the loop still admits a sequence that lacks its last byte, so
                // each index is checked here before it is read.
                if (position + i >= line.size()) {
                    ok = false;
                    break;
                }
                unsigned char d = static_cast<unsigned char>(line[position + i]);
                if ((d & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (d & 0x3F);
            }
            // Overlong forms, surrogates and codes past U+10FFFF are no characters.
            static const unsigned smallest[] = {0, 0x80, 0x800, 0x10000};
            if (ok && (cp < smallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
                ok = false;
            // If decoding failed, the message keeps "?" and the single byte's value, so a lone FF
            // reads '?' (00ff).
            if (ok) {
                shown = line.substr(position, extra + 1);
                code = cp;
            }
        }
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "' (%04x)", code);
    return "Illegal character '" + shown + buffer;
}

} // namespace

// Returns 1 with the line, less its terminator, and position moved past it; 0 at the end of the
// text; -1 if the line is too long, with position unmoved and line empty. CR, LF and CR LF each
// count as one terminator. A terminator at the very end of the text does not start another, empty
// line.
int CNParser::ReadPhysicalLine(size_t& position, std::string& line) const
{
    line.clear();
    if (position >= m_Script.size())
        return 0;
    size_t end = position;
    while (end < m_Script.size() && m_Script[end] != '\r' && m_Script[end] != '\n')
        ++end;
    if (end - position >= static_cast<size_t>(kMaxPhysicalLine))
        return -1;
    line.assign(m_Script, position, end - position);
    if (end < m_Script.size()) {
        if (m_Script[end] == '\r' && end + 1 < m_Script.size() && m_Script[end + 1] == '\n')
            ++end;
        ++end;
    }
    position = end;
    return 1;
}

// Only the listing uses this expanded and possibly shortened text; ReadScriptLines() hands the
// tokenizer the logical line itself.
std::string CNParser::ExpandTabs(const std::string& line) const
{
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        if (out.size() >= static_cast<size_t>(kMaxListingLine - 1))
            break;
        if (c == '\t') {
            // Moves to the next multiple of m_TabSize, which must not be zero. With a size of 4
            // and 5 characters out, next is (5 / 4 + 1) * 4 = 8, so three spaces are added; a tab
            // already on a stop adds a full four.
            size_t next = (out.size() / m_TabSize + 1) * m_TabSize;
            if (next > static_cast<size_t>(kMaxListingLine - 1))
                next = kMaxListingLine - 1;
            out.append(next - out.size(), ' ');
        } else if (c == '\0') {
            // Shown, as a NUL byte would end the listing's text.
            if (out.size() + 2 > static_cast<size_t>(kMaxListingLine - 1))
                break;
            out += "\\0";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Returns 1 once the whole text is read, or 0 after an error has been reported. Line numbers count
// logical lines, so a statement joined from three physical lines advances m_CurrentLine by one.
int CNParser::ReadScriptLines()
{
    m_ScriptListing.clear();
    m_TokenLines.clear();
    m_CurrentLine = 1;
    // A filler for index 0, so that the listing line numbered n stands at index n.
    m_ScriptListing.push_back(" ");

    size_t position = 0;
    std::string physical;
    std::string next;
    for (;;) {
        int read = ReadPhysicalLine(position, physical);
        if (read == 0)
            return 1;
        if (read < 0)
            break;
        std::string logical = physical;
        bool joined = !physical.empty() && physical.back() == '\\';
        while (joined) {
            // Takes off the joining backslash. The next line is then added without its leading
            // blanks, so "a = \" followed by "   b" becomes "a = b".
            logical.pop_back();
            read = ReadPhysicalLine(position, next);
            if (read == 0)
                break;
            if (read < 0) {
                logical.clear();
                break;
            }
            size_t first = next.find_first_not_of(" \t");
            if (first == std::string::npos)
                break; // an empty line ends the joining
            logical.append(next, first, std::string::npos);
            if (position >= m_Script.size())
                break; // the text's last line is taken as it stands
            // The append above added at least one non-blank character, so back() has something to
            // look at.
            joined = logical.back() == '\\';
        }
        if (read < 0)
            break;
        // The listing line goes in before tokenizing, so it is already there when TokenizeLine()
        // reports an error in it. The length limit applies to physical lines only; a joined line
        // may be longer than that.
        m_ScriptListing.push_back(ExpandTabs(logical));
        std::unique_ptr<CTokenLine> tokens = TokenizeLine(m_CurrentLine, logical);
        if (!tokens)
            return 0;
        // Blank and comment-only lines get a listing entry but no token line, so positions in
        // m_TokenLines don't match line numbers; each CTokenLine is given its own number for that
        // reason.
        if (!tokens->m_Tokens.empty())
            m_TokenLines.push_back(std::move(tokens));
        // Leaving here rather than on the next read keeps m_CurrentLine at the last line's number
        // instead of one past it.
        if (position >= m_Script.size())
            return 1;
        ++m_CurrentLine;
    }
    m_ErrorText = Format("Script line is too long. Each line should be less than %d characters long",
                         kMaxPhysicalLine);
    ReportError();
    return 0;
}

// Loads the line into m_LexLine and m_Position, the state shared by the lexing methods, and copies
// out what each GetToken() call leaves in m_TokenText and m_TokenValue. The end-of-line token is
// not stored. A null result means the error has already been reported.
std::unique_ptr<CTokenLine> CNParser::TokenizeLine(int lineNumber, const std::string& line)
{
    auto tokens = std::make_unique<CTokenLine>(lineNumber);
    m_LexLine = line;
    m_Position = 0;
    for (;;) {
        TokenKind kind = GetToken();
        if (kind == TokenKind::EndOfLine)
            return tokens;
        if (kind == TokenKind::Error)
            return nullptr;
        tokens->m_Tokens.emplace_back(kind, m_TokenText, m_TokenValue);
    }
}

// Gives '\0' past the end of the line as well as for a NUL byte within it; callers that must tell
// the two apart compare m_Position with the line's length.
char CNParser::CurrentChar() const
{
    return m_Position < m_LexLine.size() ? m_LexLine[m_Position] : '\0';
}

char CNParser::NextChar() const
{
    return m_Position + 1 < m_LexLine.size() ? m_LexLine[m_Position + 1] : '\0';
}

int CNParser::CharClass(char c) const
{
    // The cast keeps bytes from 128 up from becoming negative indexes where char is signed. Such
    // bytes are illegal outside strings.
    unsigned char code = static_cast<unsigned char>(c);
    return code < 128 ? m_CharClass[code] : kIllegal;
}

void CNParser::AdvanceChar()
{
    if (m_Position < m_LexLine.size())
        ++m_Position;
}

void CNParser::SkipBlanks()
{
    // AdvanceChar() stays put at the end of the line, so this loop ends there only because '\0' is
    // not classed as a blank.
    while (CharClass(CurrentChar()) == kBlank)
        AdvanceChar();
}

// Returns the Error kind so that a lexing method can report and leave in one statement.
TokenKind CNParser::LexError(const std::string& text)
{
    m_ErrorText = text;
    ReportError();
    m_TokenKind = TokenKind::Error;
    return TokenKind::Error;
}

TokenKind CNParser::GetToken()
{
    m_TokenText.clear();
    m_TokenValue = 0.0;
    SkipBlanks();
    char c = CurrentChar();
    int cls = CharClass(c);
    // A NUL byte inside the line is no end of it: the rest would go unread
    // without a word.
    if (cls == kEnd && m_Position < m_LexLine.size())
        return LexError(IllegalCharacterText(m_LexLine, m_Position));
    // A comment character ends the line for the lexer; whatever follows it is never read.
    if (cls == kEnd || cls == kComment)
        return m_TokenKind = TokenKind::EndOfLine;
    // Tested ahead of the switch so that ".5" is a number whatever class '.' itself has.
    if (c == '.' && CharClass(NextChar()) == kDigit)
        return m_TokenKind = LexNumber();
    switch (cls) {
    case kNameChar:
        return m_TokenKind = LexName();
    case kDigit:
        return m_TokenKind = LexNumber();
    case kOperator:
        return m_TokenKind = LexOperator();
    case kQuote:
        return m_TokenKind = LexString();
    default:
        return LexError(IllegalCharacterText(m_LexLine, m_Position));
    }
}

TokenKind CNParser::LexName()
{
    for (;;) {
        int cls = CharClass(CurrentChar());
        if (cls != kNameChar && cls != kDigit)
            break;
        // The 63rd character is accepted and a 64th is the error.
        if (m_TokenText.size() >= static_cast<size_t>(kMaxNameLength))
            return LexError("Variable or function name is too long: all names should be less than 64 characters long");
        m_TokenText.push_back(CurrentChar());
        AdvanceChar();
    }
    // Keywords are matched only once the whole name is read, so a name that merely begins with a
    // keyword stays a name. The comparison is exact, including case.
    TokenKind keyword = FindKeyword(m_TokenText);
    return keyword != TokenKind::Error ? keyword : TokenKind::Name;
}

TokenKind CNParser::FindKeyword(const std::string& text) const
{
    for (const CToken& keyword : m_Keywords)
        if (keyword.m_Text == text)
            return keyword.m_Kind;
    // Error here only means "not a keyword"; nothing is reported, and LexName() turns it into
    // Name.
    return TokenKind::Error;
}

// A run of digits: 1 and its value and length; 0 after a reported error.
int CNParser::LexDigits(double* value, int* digits)
{
    *value = 0.0;
    *digits = 0;
    // LexNumber() has already seen a digit before its other two calls, so this fails only for an
    // exponent without digits, as in "2e+".
    if (CharClass(CurrentChar()) != kDigit) {
        LexError("Invalid Number");
        return 0;
    }
    while (CharClass(CurrentChar()) == kDigit) {
        if (*digits >= kMaxDigits) {
            LexError("Number is too long");
            return 0;
        }
        *value = *value * 10.0 + (CurrentChar() - '0');
        // Leading zeros count too, which the fraction depends on: ".05" gives a run of 5 with 2
        // digits, hence 5 / 100.
        ++*digits;
        m_TokenText.push_back(CurrentChar());
        AdvanceChar();
    }
    return 1;
}

// Builds the value from up to three digit runs: "12.5e-1" gives 12, then 12 + 5 / 10 = 12.5, then
// 12.5 / 10 = 1.25. m_TokenText keeps the spelling as written.
TokenKind CNParser::LexNumber()
{
    double value = 0.0;
    double run = 0.0;
    int digits = 0;
    if (CurrentChar() != '.') {
        if (!LexDigits(&run, &digits))
            return TokenKind::Error;
        value = run;
        char c = CurrentChar();
        if (CharClass(c) == kNameChar && c != 'e' && c != '.')
            return LexError("Invalid number");
    }
    if (CurrentChar() == '.') {
        m_TokenText.push_back('.');
        AdvanceChar();
        // Digits after the point are optional, so "3." is 3 and "3.e2" is 300.
        if (CharClass(CurrentChar()) == kDigit) {
            if (!LexDigits(&run, &digits))
                return TokenKind::Error;
            value += run / PowerOfTen(digits);
        }
    }
    if (CurrentChar() == 'e') {
        m_TokenText.push_back('e');
        AdvanceChar();
        bool negative = false;
        if (CurrentChar() == '-' || CurrentChar() == '+') {
            negative = CurrentChar() == '-';
            m_TokenText.push_back(CurrentChar());
            AdvanceChar();
        }
        if (!LexDigits(&run, &digits))
            return TokenKind::Error;
        // Compared while still a double, because a run of up to 63 digits may not fit the int it
        // is cast to below. The largest exponent accepted is 307.
        if (run >= kMaxExponent)
            return LexError("Exponent is too big");
        int exponent = static_cast<int>(run);
        value = negative ? value / PowerOfTen(exponent) : value * PowerOfTen(exponent);
    }
    // Catches a name character stuck to the end of the number, such as the x in "1e5x".
    if (CharClass(CurrentChar()) == kNameChar)
        return LexError("Invalid number");
    m_TokenValue = value;
    return TokenKind::Number;
}

// Collects the text without its enclosing quotes. Characters are not classed here, so comment
// characters and bytes from 128 up are taken as plain text.
TokenKind CNParser::LexString()
{
    AdvanceChar(); // the opening quote
    for (;;) {
        char c = CurrentChar();
        if (c == '\0' && m_Position < m_LexLine.size())
            return LexError(IllegalCharacterText(m_LexLine, m_Position));
        if (c == '\0')
            return LexError("Line break or end of file inside string");
        if (c == '"') {
            // A quote followed by another does not close the string: the first is skipped and the
            // second stored, so "a""b" yields a"b. An empty pair of quotes gives an empty string
            // token.
            if (NextChar() != '"') {
                AdvanceChar();
                break;
            }
            AdvanceChar(); // a doubled quote stands for one
        }
        if (m_TokenText.size() >= static_cast<size_t>(kMaxStringLength - 1))
            return LexError(Format("Constant string is too long: all strings must be less than %d characters long",
                                   kMaxStringLength));
        m_TokenText.push_back(c);
        AdvanceChar();
    }
    return TokenKind::String;
}

// Takes the longer operator where two characters form one, so "<=" is never read as Less and
// Assign. Both "<>" and "><" mean NotEqual.
TokenKind CNParser::LexOperator()
{
    char c = CurrentChar();
    char next = NextChar();
    m_TokenText.push_back(c);
    AdvanceChar();
    // Adds the second character to the token and steps past it; used only once next is known to
    // belong to the operator.
    auto two = [&](TokenKind kind) {
        m_TokenText.push_back(next);
        AdvanceChar();
        return kind;
    };
    switch (c) {
    case '*': return TokenKind::Multiply;
    case '(': return TokenKind::LeftParen;
    case ')': return TokenKind::RightParen;
    case '-': return TokenKind::Minus;
    case '+': return TokenKind::Plus;
    case '[': return TokenKind::LeftBracket;
    case ']': return TokenKind::RightBracket;
    case ',': return TokenKind::Comma;
    case '/': return TokenKind::Divide;
    case '|': return TokenKind::Or;
    case '&': return TokenKind::And;
    case '<':
        if (next == '=')
            return two(TokenKind::LessOrEqual);
        if (next == '>')
            return two(TokenKind::NotEqual);
        return TokenKind::Less;
    case '>':
        if (next == '=')
            return two(TokenKind::GreaterOrEqual);
        if (next == '<')
            return two(TokenKind::NotEqual);
        return TokenKind::Greater;
    case '=':
        if (next == '=')
            return two(TokenKind::Equal);
        return TokenKind::Assign;
    default: // '^' is an operator character without an operator
        return LexError("Illegal character");
    }
}
