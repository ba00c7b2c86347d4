/*
 * Turns a script's format and its list of values into text, one conversion at a time.
 * FormatScriptText copies plain characters through and rebuilds each conversion as a small spec of
 * its own, holding only the flags, width, precision and conversion letter it accepted.
 * AppendFormatted then prints that spec with one value whose C++ type was chosen to match the
 * letter. The first refusal ends the parse with a reason in the problem text, while the output
 * keeps what was formatted before it. FormatScriptNumber is separate and parses no format.
 */
#include "scripting/ScriptFormat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/Format.h"
#include "platform/Helpers.h"
#include "scripting/Builtins.h"

namespace {

bool IsFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#';
}

// Reads digits; false above the limit.
bool ReadCount(const std::string& format, size_t& i, int& count)
{
    count = 0;
    // The limit is tested after each digit, so the count cannot overflow: "1001" fails on its
    // fourth digit, however many follow. No digits at all is a success with count 0 and i unmoved.
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        count = count * 10 + (format[i] - '0');
        if (count > CScriptFormatLimits::kMaxWidth)
            return false;
        ++i;
    }
    return true;
}

template <class T> void AppendFormatted(std::string& out, const std::string& spec, T value)
{
    char buffer[256];
    // snprintf returns the full length even when it cuts the text, so one call either finishes the
    // job or gives the exact size for the second. A result of 256 already needs the large buffer,
    // because the terminating zero takes a byte.
    int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), spec.c_str(), value);
    out.append(large.data(), static_cast<size_t>(n));
}

} // namespace

// Here rather than beside the other handler helpers so that the format
// parser stands alone (its fuzz target links nothing else of the engine).
long long builtin::TruncateToInt64(double x)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(x))
        return 0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (x >= limit)
        return LLONG_MAX;
    // Strictly less, because -2^63 itself fits a long long; the upper test includes the limit,
    // because 2^63 does not.
    if (x < -limit)
        return LLONG_MIN;
    return static_cast<long long>(x);
}

bool FormatScriptText(const std::string& format, const std::vector<CScriptFormatValue>& values,
                      int maxConversions, std::string& out, std::string& problem)
{
    out.clear();
    problem.clear();
    size_t next = 0;
    int conversions = 0;
    std::string spec;
    std::unique_ptr<CCLocaleScope> cLocale;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // Only two adjacent percent signs count here. "%5%" goes on as a conversion and is refused
        // as an unknown one.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        spec.assign(1, '%');
        size_t j = i + 1;
        while (j < format.size() && IsFlag(format[j]))
            spec += format[j++];
        if (j < format.size() && format[j] == '*') {
            problem = "'*' (a width or precision from the values) is not allowed";
            return false;
        }
        int count = 0;
        size_t start = j;
        if (!ReadCount(format, j, count)) {
            problem = "a width above 1000 is not allowed";
            return false;
        }
        spec.append(format, start, j - start);
        if (j < format.size() && format[j] == '.') {
            ++j;
            if (j < format.size() && format[j] == '*') {
                problem = "'*' (a width or precision from the values) is not allowed";
                return false;
            }
            start = j;
            if (!ReadCount(format, j, count)) {
                problem = "a precision above 1000 is not allowed";
                return false;
            }
            spec += '.';
            spec.append(format, start, j - start);
        }
        // Skipped without being added to the spec: the argument type is fixed by the code below,
        // so "%hd" and "%lld" both print a long long.
        while (j < format.size() && (format[j] == 'h' || format[j] == 'l' || format[j] == 'L' ||
                                     format[j] == 'q' || format[j] == 'j' || format[j] == 'z' || format[j] == 't'))
            ++j;
        if (j >= format.size()) {
            problem = "the format ends inside a conversion";
            return false;
        }
        const char conversion = format[j];
        const bool text = conversion == 's';
        const bool real = std::string("aAeEfFgG").find(conversion) != std::string::npos;
        const bool integer = std::string("diouxX").find(conversion) != std::string::npos;
        if (conversion == 'n') {
            problem = "%n is not allowed";
            return false;
        }
        if (!text && !real && !integer) {
            problem = std::string("unknown conversion '%") + conversion + "'";
            return false;
        }
        ++conversions;
        if (maxConversions >= 0 && conversions > maxConversions) {
            problem = maxConversions == 1 ? "the format allows one conversion only"
                                          : "the format has more conversions than allowed";
            return false;
        }
        if (next >= values.size()) {
            problem = "the format has more conversions than values";
            return false;
        }
        const CScriptFormatValue& value = values[next++];
        if (text != (value.m_Text != nullptr)) {
            problem = "conversion " + std::to_string(conversions) + " (%" + conversion + ") expects " +
                      (text ? "a string" : "a number");
            return false;
        }
        if (text) {
            spec += 's';
            AppendFormatted(out, spec, value.m_Text->c_str());
        } else if (real) {
            // Made at the first real conversion and kept until the function returns, so later ones
            // share it and a format of texts and integers makes none.
            if (!cLocale)
                cLocale = std::make_unique<CCLocaleScope>();
            spec += conversion;
            AppendFormatted(out, spec, value.m_Number);
        } else {
            // The "ll" matches the 64-bit arguments passed below. Negative numbers wrap for the
            // unsigned letters: -1 with %u prints 18446744073709551615.
            spec += "ll";
            spec += conversion;
            const long long n = builtin::TruncateToInt64(value.m_Number);
            if (conversion == 'd' || conversion == 'i')
                AppendFormatted(out, spec, n);
            else
                AppendFormatted(out, spec, static_cast<unsigned long long>(n));
        }
        // Leaves i on the conversion letter; the loop's own increment steps past it.
        i = j;
    }
    return true;
}

std::string FormatScriptNumber(double x)
{
    // Large enough for any finite double: at most 309 digits before the point, a sign, the point
    // and six decimals make 317 characters.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 6);
    std::string text = error == std::errc() ? std::string(buffer, end) : FormatString("%.6f", x);
    TrimTrailingZeros(text);
    return text;
}
