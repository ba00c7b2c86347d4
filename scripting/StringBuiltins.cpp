/*
 * Script built-ins that print, cut, search, measure and convert texts. Each one checks the
 * argument count, wraps the raw argument array in Args, tests types and ranges, and then writes a
 * number or a text to the result, or an error text through Fail. Positions seen by scripts start
 * at 1, while the std::string calls below start at 0. Numeric arguments used as lengths or
 * positions pass through Truncated, then a range test that also refuses NaN, and then ToSize, in
 * that order. The functions keep no state between calls; printf alone reaches the parser, to send
 * its output to the host.
 */
#include <cmath>

#include "document/Par.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"
#include "scripting/ScriptFormat.h"

using namespace builtin;

namespace {

// The arguments in script order.
struct Args {
    // Keeps the pointer without copying or owning the array and knows no length, so the argument
    // count must be checked before an index is used.
    explicit Args(const CScriptArg* args) : m_Args(args) {}
    bool IsNumber(int i) const { return m_Args[i].m_Type == PAR_NUMBER; }
    // Tests the text pointer as well as the type, because Text dereferences it. Call Text(i) only
    // after this has returned true.
    bool IsText(int i) const { return m_Args[i].m_Type == PAR_TEXT && m_Args[i].m_Text; }
    double Number(int i) const { return m_Args[i].m_Value; }
    const std::string& Text(int i) const { return *m_Args[i].m_Text; }

    const CScriptArg* m_Args;
};

// A count or position truncated toward zero, kept inside what a text can
// hold; NaN stays NaN so that the range tests refuse it.
double Truncated(double x)
{
    return std::trunc(x);
}

// Caps x at limit before the cast, so infinity and huge values give limit. The caller must have
// refused negative values and NaN, whose conversion to size_t is undefined.
size_t ToSize(double x, size_t limit)
{
    return x >= static_cast<double>(limit) ? limit : static_cast<size_t>(x);
}

// Left and Right: the same checks, a different cut.
int LeftOrRight(const char* name, bool left, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    const std::string n = name;
    if (count != 2)
        return Fail(error, n + ": incorrect number of parameters.\n" + n + " requires 2 parameters.");
    Args a(args);
    if (!a.IsNumber(1))
        return Fail(error, n + ": incorrect second parameter type.\n");
    const double length = Truncated(a.Number(1));
    // The negated comparison refuses NaN along with negative lengths. A length such as -0.5
    // truncates to zero and is accepted.
    if (!(length >= 0.0))
        return Fail(error, n + ": incorrect value of second parameter.\nNonnegative value is expected");
    if (!a.IsText(0))
        return Fail(error, n + ": incorrect first parameter type.\nFirst parameter should be a string.");
    const std::string& s = a.Text(0);
    // Capping at the text size keeps the subtraction for Right from wrapping below zero. With
    // "abcdef" and 2.9, k is 2: Left gives "ab" and Right starts at 4 and gives "ef". With length
    // 10 both return the whole text.
    const size_t k = ToSize(length, s.size());
    return Text(result, left ? s.substr(0, k) : s.substr(s.size() - k));
}

// The fields of GetNumFields and GetField.
std::vector<std::string> SplitFields(const std::string& s)
{
    // Only the first 8191 bytes are split. Fields beyond them are not seen, and a field that
    // crosses the limit is cut there. GetNumFields and GetField share this function, so their
    // counts and positions agree.
    constexpr size_t kMaxSplit = 8191;
    std::vector<std::string> fields;
    SplitText(s.size() > kMaxSplit ? s.substr(0, kMaxSplit) : s, " ,\t", fields);
    return fields;
}

} // namespace

// The result is the number of bytes in the formatted text. An empty text is not sent to the host
// but still succeeds with 0.
int BuiltinPrintf(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    const int n = count;
    if (n < 1)
        return Fail(error, "printf: incorrect number of parameters.\nprint requires at least 1 parameter");
    if (n > 4)
        return Fail(error, "printf: incorrect number of parameters.\nprint allows no more than 4 parameters");
    Args a(args);
    if (!a.IsText(0))
        return Fail(error, "printf: incorrect first parameter type.\nprintf requires first string parameter");
    std::vector<CScriptFormatValue> values;
    for (int i = 1; i < n; ++i) {
        CScriptFormatValue value;
        if (a.IsNumber(i))
            value.m_Number = a.Number(i);
        else if (a.IsText(i))
            value.m_Text = &a.Text(i);
        else
            return Fail(error, "printf: incorrect " + std::to_string(i + 1) +
                                   " parameter type.\nprintf requires double or string parameter");
        values.push_back(value);
    }
    std::string text;
    std::string problem;
    if (!FormatScriptText(a.Text(0), values, -1, text, problem))
        return Fail(error, "printf: incorrect format.\n" + problem);
    if (!text.empty())
        parser->GetHost().SendScriptOutput(text);
    return Number(result, static_cast<double>(text.size()));
}

int BuiltinLeft(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    return LeftOrRight("Left", true, args, count, result, error);
}

int BuiltinRight(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    return LeftOrRight("Right", false, args, count, result, error);
}

// Checks run from the last argument to the first, so with several wrong arguments the message is
// about the last one.
int BuiltinMid(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 3)
        return Fail(error, "Mid: incorrect number of parameters.\nMid requires 3 parameters.");
    Args a(args);
    if (!a.IsNumber(2))
        return Fail(error, "Mid: incorrect type of the third parameter.\nThird parameter should be a number.");
    const double length = Truncated(a.Number(2));
    if (!(length >= 0.0))
        return Fail(error, "Mid: incorrect value of the third parameter.\nNonnegative value is expected");
    if (!a.IsNumber(1))
        return Fail(error, "Mid: incorrect type of the second parameter.\nSecond parameter should be a number.");
    const double start = Truncated(a.Number(1));
    if (!(start >= 1.0))
        return Fail(error, "Mid: incorrect value of the second parameter.\nPositive value is expected");
    if (!a.IsText(0))
        return Fail(error, "Mid: incorrect first parameter type.\nFirst parameter should be a string.");
    const std::string& s = a.Text(0);
    // Turns the 1-based start into an offset: "abcdef" with start 3 and length 2 gives offset 2
    // and "cd". A start beyond the end is capped at the text size, where substr returns an empty
    // text; a larger offset would make it throw.
    const size_t first = ToSize(start - 1.0, s.size());
    return Text(result, s.substr(first, ToSize(length, s.size())));
}

int BuiltinFind(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 2)
        return Fail(error, "Find: incorrect number of parameters.\nFind requires 2 parameters.");
    Args a(args);
    if (!a.IsText(1))
        return Fail(error, "Find: incorrect second parameter type.\n");
    if (!a.IsText(0))
        return Fail(error, "Find: incorrect first parameter type.\nFirst parameter should be a string.");
    const size_t found = a.Text(0).find(a.Text(1));
    // Shifting the offset by one leaves 0 free to mean not found. Searching "abcd" for "cd" finds
    // offset 2 and gives 3, and an empty search text matches at the start and gives 1.
    return Number(result, found == std::string::npos ? 0.0 : static_cast<double>(found + 1));
}

int BuiltinStrLength(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 1)
        return Fail(error, "StrLength: incorrect number of parameters.\nStrLength requires 1 parameter.");
    Args a(args);
    if (!a.IsText(0))
        return Fail(error, "StrLength: incorrect parameter type.\n");
    return Number(result, static_cast<double>(a.Text(0).size()));
}

// With one argument the default number format is used. With two, the second is a format text
// applied to the number, and a format that FormatScriptText refuses is reported with its
// explanation.
int BuiltinNumToStr(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    const int n = count;
    if (n != 1 && n != 2)
        return Fail(error, "NumToStr: incorrect number of parameters.\nNumToStr requires 1 or 2 parameters.");
    Args a(args);
    if (n == 1) {
        if (!a.IsNumber(0))
            return Fail(error, "NumToStr: incorrect first parameter type.\n");
        return Text(result, FormatScriptNumber(a.Number(0)));
    }
    if (!a.IsText(1))
        return Fail(error, "NumToStr: incorrect second parameter type.\nSecond parameter should be a string.");
    if (!a.IsNumber(0))
        return Fail(error, "NumToStr: incorrect first parameter type.\nFirst parameter should be a number.");
    CScriptFormatValue value;
    value.m_Number = a.Number(0);
    std::string text;
    std::string problem;
    if (!FormatScriptText(a.Text(1), {value}, 1, text, problem))
        return Fail(error, "NumToStr: incorrect format.\n" + problem);
    return Text(result, text);
}

int BuiltinStrToNum(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 1)
        return Fail(error, "StrToNum: incorrect number of parameters.\nStrToNum requires 1 parameter.");
    Args a(args);
    if (!a.IsText(0))
        return Fail(error, "StrToNum: incorrect parameter type.\n");
    const std::string& s = a.Text(0);
    double number = 0.0;
    // A text of blanks holds no number, though the parameter parser takes it as 0.
    const bool digits = s.find_first_of("0123456789") != std::string::npos;
    // The digit test comes first, so digitless words such as "inf" or "nan" are refused whatever
    // the parser would make of them.
    if (!digits || !ParseDoubleStrict(s, number))
        return Fail(error, "StrToNum: Unable to convert string '" + s + "' to number.");
    return Number(result, number);
}

int BuiltinGetNumFields(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 1)
        return Fail(error, "GetNumFields: incorrect number of parameters.\nGetNumFields requires 1 parameter.");
    Args a(args);
    if (!a.IsText(0))
        return Fail(error, "GetNumFields: incorrect parameter type. String is expected.");
    return Number(result, static_cast<double>(SplitFields(a.Text(0)).size()));
}

int BuiltinGetField(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 2)
        return Fail(error, "GetField: incorrect number of parameters.\nGetField requires 2 parameters.");
    Args a(args);
    if (!a.IsText(0))
        return Fail(error, "GetField: incorrect first parameter type. String is expected.");
    if (!a.IsNumber(1))
        return Fail(error, "GetField: incorrect second parameter type. Number is expected.");
    const double i = Truncated(a.Number(1));
    if (!(i >= 1.0))
        return Fail(error, "GetField: incorrect second parameter value. Positive Number is expected.");
    const std::vector<std::string> fields = SplitFields(a.Text(0));
    // The cap is one past the field count so that a position too far stays distinguishable. With 3
    // fields, 3 reads fields[2], while 7 becomes 4 and gives an empty text, not an error. A text
    // without fields gives an empty text for every position.
    const size_t k = ToSize(i, fields.size() + 1);
    return Text(result, k <= fields.size() ? fields[k - 1] : std::string());
}

int BuiltinCharToNum(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 1)
        return Fail(error, "CharToNum: incorrect number of parameters.\nCharToNum requires 1 parameter.");
    Args a(args);
    if (!a.IsText(0))
        return Fail(error, "CharToNum: incorrect parameter type.\n");
    if (a.Text(0).empty())
        return Fail(error, "CharToNum: Unable to convert empty string to number.");
    // Going through signed char gives the same result on platforms where plain char is unsigned.
    // "A" gives 65, and a byte of 0xE9 gives -23. Only the first byte counts.
    return Number(result, static_cast<double>(static_cast<signed char>(a.Text(0)[0])));
}

int BuiltinNumToChar(CNParser*, const CScriptArg* args, int count, CScriptResult* result, std::string* error)
{
    if (count != 1)
        return Fail(error, "NumToChar: incorrect number of parameters.\nNumToChar requires 1 parameter.");
    Args a(args);
    if (!a.IsNumber(0))
        return Fail(error, "NumToChar: incorrect parameter type.\n");
    const double x = a.Number(0);
    const double code = Truncated(x);
    // Limits the result to printable ASCII and also refuses NaN, so the cast to char below is in
    // range. The fraction is dropped first: 65.7 gives "A".
    if (!(code >= 32.0 && code <= 126.0))
        return Fail(error, FormatString("NumToChar: Unable to convert %.0f to a printable character.", x));
    return Text(result, std::string(1, static_cast<char>(code)));
}
