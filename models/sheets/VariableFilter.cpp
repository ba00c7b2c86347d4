/*
 * Two independent text tests behind the filter line. MatchNamePattern splits the pattern at its
 * stars, finds the pieces from left to right and then checks how the name ends. MatchCondition
 * drops the spaces, takes the operator and leaves the number to ReadNumber. Malformed text makes
 * either of them false and gives no message.
 */
#include "models/sheets/VariableFilter.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

constexpr size_t kMaxPatternLength = 127;
constexpr size_t kMaxConditionLength = 255;

// Reads one number as "%lf" would: blanks first, an optional sign, then as
// much of a number as there is.
bool ReadNumber(const std::string& text, size_t pos, double& out)
{
    // The space is missing from this list because MatchCondition has already removed it.
    while (pos < text.size() && (text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\v'
                                 || text[pos] == '\f'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // std::from_chars takes a minus sign itself, so without this test "--5" would be read as 5.
    if (pos >= text.size() || text[pos] == '+' || text[pos] == '-')
        return false;
    double value = 0.0;
    const char* first = text.data() + pos;
    auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
    // The std::isfinite test is needed because std::from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || ptr == first || !std::isfinite(value))
        return false;
    out = negative ? -value : value;
    return true;
}

} // namespace

bool MatchNamePattern(const std::string& pattern, const std::string& name)
{
    if (pattern.empty() || pattern.size() > kMaxPatternLength)
        return false;
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t star = pattern.find('*', start);
        size_t end = star == std::string::npos ? pattern.size() : star;
        // Empty pieces are dropped, so "a**b" works like "a*b" and "*" alone has no pieces and
        // matches every name.
        if (end > start)
            pieces.push_back(pattern.substr(start, end - start));
        if (star == std::string::npos)
            break;
        start = star + 1;
    }
    const bool anchoredStart = pattern.front() != '*';
    const bool openEnd = pattern.back() == '*';
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Taking the earliest place for each piece leaves the most room for the later ones.
        size_t found = name.find(pieces[i], at);
        if (found == std::string::npos || (i == 0 && anchoredStart && found != 0))
            return false;
        at = found + pieces[i].size();
    }
    if (openEnd)
        return true;
    // The last piece must end the name: look for its last occurrence after
    // the earlier pieces.
    if (pieces.empty())
        return false;
    const std::string& last = pieces.back();
    if (name.size() < last.size() || name.compare(name.size() - last.size(), last.size(), last) != 0)
        return false;
    // The loop above may have stopped at an earlier copy of the last piece. For "a*b" and "abcb"
    // it found b at 1, but the one that counts starts at 3, which is not before 1, so the name
    // matches.
    size_t lastStart = name.size() - last.size();
    size_t before = 0;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        size_t found = name.find(pieces[i], before);
        if (found == std::string::npos)
            return false;
        before = found + pieces[i].size();
    }
    // Without a star the whole name must be equal; otherwise "ab" would accept "abab", which
    // starts and ends with it.
    if (pieces.size() == 1 && anchoredStart)
        return name == last;
    return lastStart >= before;
}

bool MatchCondition(const std::string& condition, double value)
{
    if (condition.size() > kMaxConditionLength)
        return false;
    std::string text;
    for (char c : condition)
        if (c != ' ')
            text += c;
    if (text.empty())
        return false;
    size_t pos = 1;
    char op = text[0];
    bool orEqual = false;
    if (op != '<' && op != '>' && op != '=')
        return false;
    if (op != '=' && text.size() > 1 && text[1] == '=') {
        orEqual = true;
        pos = 2;
    }
    double x = 0.0;
    if (!ReadNumber(text, pos, x))
        return false;
    switch (op) {
    case '<':
        // Written as negations, so a NaN value passes "<" and "<=" but fails the other operators.
        return orEqual ? !(value > x) : !(value >= x);
    case '>':
        return orEqual ? value >= x : value > x;
    default:
        return value == x;
    }
}
