/*
 * Field text passes through two layers: the Parse functions trim it and judge it as a number, then
 * the Read functions add the range test and choose the refusal text. Both layers work on a local
 * and assign the caller's value last, so a refusal leaves it alone.
 */
#include "platform/DataExchange.h"

#include "platform/Format.h"
#include "platform/Helpers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

} // namespace

std::string FormatDdxNumber(double value)
{
    return FormatString("%.15g", value);
}

std::string FormatDdxInteger(int value)
{
    return FormatString("%d", value);
}

bool ParseDdxNumber(const std::string& text, double& value)
{
    const std::string t = Trim(text, " \t\r\n");
    if (t.empty()) return false;
    double v = 0.0;
    // A NaN let through here would pass the range test in ReadDdxNumber, since both its
    // comparisons would be false.
    if (!ParseDoubleWord(t.data(), t.data() + t.size(), v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParseDdxInteger(const std::string& text, int& value)
{
    const std::string t = Trim(text, " \t\r\n");
    if (t.empty() || t.size() > 64) return false;
    size_t i = 0;
    if (t[0] == '+' || t[0] == '-') ++i;
    if (i == t.size()) return false;
    // strtoll stops quietly at the first foreign character, so "12x" would read as 12 without this
    // check.
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    // strtoll sets errno on overflow but doesn't clear it on success; a stale ERANGE would refuse
    // good text.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

std::string DdxNumberRangeMessage(double lo, double hi)
{
    return "Please enter a number between " + FormatDdxNumber(lo) + " and " + FormatDdxNumber(hi) + ".";
}

std::string DdxIntegerRangeMessage(int lo, int hi)
{
    return "Please enter an integer between " + FormatDdxInteger(lo) + " and " + FormatDdxInteger(hi) + ".";
}

bool ReadDdxNumber(const std::string& text, const CDdxRange& range, double& value, std::string& message)
{
    double v = 0.0;
    if (!ParseDdxNumber(text, v)) {
        message = kDdxEnterNumber;
        return false;
    }
    // Both limits are themselves accepted: with 0 to 10, 10 passes and 10.5 is refused.
    if (range.active && (v < range.lo || v > range.hi)) {
        message = DdxNumberRangeMessage(range.lo, range.hi);
        return false;
    }
    value = v;
    message.clear();
    return true;
}

bool ReadDdxInteger(const std::string& text, const CDdxRange& range, int& value, std::string& message)
{
    int v = 0;
    if (!ParseDdxInteger(text, v)) {
        message = kDdxEnterInteger;
        return false;
    }
    if (range.active && (v < range.lo || v > range.hi)) {
        message = DdxIntegerRangeMessage(static_cast<int>(range.lo), static_cast<int>(range.hi));
        return false;
    }
    value = v;
    message.clear();
    return true;
}
