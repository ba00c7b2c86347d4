/*
 * Turns numbers into text and back, cuts and changes strings, computes small statistics and passes
 * messages on to the application services. No function keeps state between calls; results come
 * back by value or through reference parameters. Number texts are written with FormatString, and
 * strtod runs inside a CCLocaleScope, so the decimal sign is a point whatever locale the user has.
 */
#include "platform/Helpers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

#include "platform/AppServices.h"

int RoundToNearest(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = RoundHalfUp(x);
    // The limits are tested on the double because converting one outside the int range is
    // undefined.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

double RoundHalfUp(double x)
{
    const double f = std::floor(x);
    // Looking at the fraction keeps 0.49999999999999994 at 0, where floor(x + 0.5) would give 1.
    // Infinity comes back unchanged, since infinity minus itself is NaN and fails the test.
    return x - f >= 0.5 ? f + 1.0 : f;
}

bool TimeToTick(double seconds, double frequency, int32_t& tick)
{
    if (!std::isfinite(seconds))
        return false;
    const double ticks = RoundHalfUp(seconds * frequency);
    // Written as a negated range so that a NaN product, from a NaN frequency, is refused too. tick
    // keeps its old value on refusal.
    if (!(ticks >= 0.0 && ticks <= static_cast<double>(INT32_MAX)))
        return false;
    tick = static_cast<int32_t>(ticks);
    return true;
}

std::string TimeOutOfRangeText(double seconds, double frequency)
{
    // Without a usable frequency the largest time cannot be computed, so the text names no range.
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return FormatString("%.10g s is not a time of the document.", seconds);
    return FormatString("%.10g s is not a time of the document: a time is a number from 0 to %.6f s.", seconds,
                        static_cast<double>(INT32_MAX) / frequency);
}

void FormatSecondsHms(double seconds, std::string& out)
{
    if (!(seconds >= 1.0))
        seconds = 1.0;
    // 64 bits: a long recording in ticks-per-second units must not wrap.
    const double capped = std::min(seconds, 9.0e15);
    // The cap also bounds infinity, so the conversion fits 64 bits. 3725.9 gives n = 3725 and the
    // text "1:02:05".
    const long long n = static_cast<long long>(std::floor(capped));
    out = FormatString("%lld:%02lld:%02lld", n / 3600, (n / 60) % 60, n % 60);
}

void TrimTrailingZeros(std::string& text)
{
    // Zeros of a whole number carry its value: "100" must stay.
    if (text.find('.') == std::string::npos)
        return;
    const size_t e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        const std::string exponent = text.substr(e);
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0')
                mantissa.pop_back();
            // With an exponent one digit stays after the point: "2.000e-005" becomes "2.0e-005",
            // while plain "2.000" becomes "2".
            if (!mantissa.empty() && mantissa.back() == '.')
                mantissa += '0';
        }
        text = mantissa + exponent;
        return;
    }
    // Trimming here would eat zeros of the exponent and turn "1.5E+10" into "1.5E+1".
    if (text.find('E') != std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

void FormatNumberAuto(double x, std::string& out)
{
    // Zero would otherwise fall through to the exponent form. Negative zero compares equal and
    // loses its sign here.
    if (x == 0.0) {
        out = "0.000000";
        return;
    }
    const double a = std::fabs(x);
    // Small values get more places so that digits remain: 0.00005 gives "0.00005000000", and 5e-8
    // gives "5.000000e-008".
    if (a >= 0.0001)
        out = FormatString("%.6f", x);
    else if (a >= 1e-7)
        out = FormatString("%.11f", x);
    else
        out = FixExponentDigits(FormatString("%.6e", x));
}

// Finds the end of the number by hand, lets strtod convert just that piece, then tells a real zero
// from no number and looks for junk behind it.
int ParseDoubleStrict(const char* text, double& out)
{
    if (!text)
        text = "";
    const char* p = text;
    while (*p == ' ')
        ++p;
    // Blanks alone count as a valid 0; an empty text goes on and ends as NaN with 0 returned.
    if (*p == '\0' && p != text) {
        out = 0.0;
        return 1;
    }
    // Decimal notation only: the C library would also take "inf", "nan" and
    // hexadecimal numbers, which are no parameter values.
    const char* end = p;
    {
        const char* q = p;
        while (*q == ' ' || (*q >= '\t' && *q <= '\r'))
            ++q;
        if (*q == '+' || *q == '-')
            ++q;
        const char* digits = q;
        while (*q >= '0' && *q <= '9')
            ++q;
        bool any = q != digits;
        if (*q == '.') {
            const char* fraction = ++q;
            while (*q >= '0' && *q <= '9')
                ++q;
            // Digits on one side of the point are enough: "5." and ".5" are numbers, "." is not.
            any = any || q != fraction;
        }
        if (any) {
            if (*q == 'e' || *q == 'E') {
                const char* e = q + 1;
                if (*e == '+' || *e == '-')
                    ++e;
                // An "e" without digits is not part of the number: "2em" reads as 2 and fails on
                // the rest.
                if (*e >= '0' && *e <= '9') {
                    while (*e >= '0' && *e <= '9')
                        ++e;
                    q = e;
                }
            }
            end = q;
        }
    }
    if (end == p) {
        out = 0.0;
    } else {
        // The copy ends where the scan stopped, so strtod sees "0" and not the hexadecimal "0x10".
        const std::string number(p, end);
        CCLocaleScope cLocale;
        out = std::strtod(number.c_str(), nullptr);
    }
    if (out == 0.0) {
        // strtod also gives 0 when it reads nothing: the text must show a zero.
        const char* q = p;
        if (*q == '+' || *q == '-')
            ++q;
        if (*q == '.')
            ++q;
        // A number too small for a double, such as "1e-400", also arrives as 0 and is refused for
        // its leading 1.
        if (*q != '0') {
            out = std::numeric_limits<double>::quiet_NaN();
            return 0;
        }
    }
    for (const char* r = end; *r; ++r)
        if (*r != ' ' && *r != '\t')
            return 0;
    return 1;
}

bool ParseDoubleWord(const char* begin, const char* end, double& out)
{
    const char* p = begin;
    // std::from_chars takes no "+", so it is skipped here. "+-5" must be refused now, as the "-5"
    // left over would pass.
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-')
            return false;
    }
    const bool negative = p < end && *p == '-';
    const char* first = negative ? p + 1 : p;
    // Asking for a digit or point first keeps "inf" and "nan" away from std::from_chars, which
    // would accept them.
    if (first >= end || !((*first >= '0' && *first <= '9') || *first == '.'))
        return false;
    // Most numbers in data files have few digits and no exponent: their
    // digits make an exact integer, 10^k is exact up to 10^22, and the one
    // division is correctly rounded, the same double std::from_chars gives.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = first;
    uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    // Nineteen digits cannot overflow 64 bits, and they keep fraction within the table. A longer
    // number leaves q short of end and takes the slower path.
    while (q < end && *q >= '0' && *q <= '9' && digits < 19) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
        ++digits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q >= '0' && *q <= '9' && digits < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
            ++digits;
            ++fraction;
        }
    }
    // Up to 2^53 an integer converts to double without rounding. "-12.5" gives mantissa 125 and
    // fraction 1, so 125 / 10, negated.
    if (q == end && digits > 0 && mantissa <= (uint64_t{1} << 53)) {
        const double value = static_cast<double>(mantissa) / kPow10[fraction];
        out = negative ? -value : value;
        return true;
    }
    // Starts at p to include the minus sign. For "1.5x" the result is false, yet out already holds
    // 1.5.
    const auto [last, error] = std::from_chars(p, end, out, std::chars_format::general);
    return error == std::errc() && last == end;
}

int ParseIntStrict(const char* text, int& out)
{
    if (!text)
        text = "";
    const char* p = text;
    while (*p == ' ')
        ++p;
    // Blanks alone fail here, unlike in ParseDoubleStrict, while an empty text passes as 0.
    if (*p == '\0' && p != text) {
        out = 0;
        return 0;
    }
    errno = 0;
    const long long v = std::strtoll(p, nullptr, 10);
    // On overflow strtoll returns its own nearest limit, so the sign of v still picks the right
    // int limit.
    if (v > INT_MAX || v < INT_MIN || errno == ERANGE) {
        // Out of range is not a number this program can hold.
        out = v > 0 ? INT_MAX : INT_MIN;
        return 0;
    }
    out = static_cast<int>(v);
    // A value other than 0 passes whatever follows it: "12ab" gives 12. For 0 the rest must be
    // zeros, because strtoll also returns 0 for "abc".
    if (out != 0)
        return 1;
    const char* q = p;
    if (*q == '+' || *q == '-')
        ++q;
    while (*q == '0')
        ++q;
    return *q == '\0' ? 1 : 0;
}

void CutNameAtBlank(std::string& text)
{
    // The bracket matters only when there is no blank: "a[1]" becomes "a", but "a[1] b" becomes
    // "a[1]".
    size_t cut = text.find(' ');
    if (cut == std::string::npos)
        cut = text.find('[');
    if (cut != std::string::npos)
        text.resize(cut);
}

void SplitText(const std::string& text, const std::string& delimiters, std::vector<std::string>& out)
{
    size_t pos = 0;
    while (pos < text.size()) {
        // Skipping a whole run of delimiters is what drops empty pieces: "a,,b" gives "a" and "b".
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == std::string::npos)
            break;
        size_t end = text.find_first_of(delimiters, pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string UpperTail(const std::string& text, size_t n)
{
    return UpperCase(text.size() >= n ? text.substr(text.size() - n) : text);
}

std::string Trim(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A character that is no blank exists at this point, so the search from the back finds one at
    // or after first.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string PrefixedLines(std::string_view prefix, std::string_view text)
{
    // Just one line break goes: "a\n\n" still gives a second line holding the prefix alone, as an
    // empty text gives one such line.
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    std::string lines;
    for (;;) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.append(prefix).append(line).append(1, '\n');
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

void MeanAndSd(const std::vector<double>& values, double& mean, double& sd)
{
    mean = std::numeric_limits<double>::quiet_NaN();
    sd = std::numeric_limits<double>::quiet_NaN();
    const size_t n = values.size();
    if (n == 0)
        return;
    // Set before the count is tested, so a single value has a mean while sd stays NaN.
    mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(n);
    if (n < 2)
        return;
    // Deviations from the mean: summing squares first loses all digits when the
    // values are large and close together.
    double ss = 0.0;
    for (const double x : values)
        ss += (x - mean) * (x - mean);
    // Divides by n - 1, the sample form: 1, 2, 3 have mean 2 and ss 2, so sd is 1.
    sd = std::sqrt(ss / static_cast<double>(n - 1));
}

int RangeOverlapLength(int a, int b, int c, int d)
{
    const long long lo = std::max<long long>(a, c);
    // 64 bits keep b - 1 and the count from overflowing. For 2, 6, 4, 9 the overlap runs from 4 to
    // 5, giving 2.
    const long long hi = std::min<long long>(static_cast<long long>(b) - 1, d);
    if (hi < lo)
        return 0;
    return static_cast<int>(std::min<long long>(hi - lo + 1, INT_MAX));
}

void SortIndices(const int* values, int n, std::vector<int>& out)
{
    if (n < 1 || !values)
        return;
    out.resize(static_cast<size_t>(n));
    std::iota(out.begin(), out.end(), 0);
    // Sorts positions and leaves the values alone. Equal values keep their order: 5, 2, 5 gives 1,
    // 0, 2.
    std::stable_sort(out.begin(), out.end(), [values](int x, int y) { return values[x] < values[y]; });
}

int CompareInts(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    // Subtracting x - y could overflow, for example with INT_MIN and 1.
    return (x > y) - (x < y);
}

int IsOnlyCtrlDown()
{
    const unsigned keys = GetAppServices().GetKeyModifiers();
    return (keys & kKeyCtrl) && !(keys & (kKeyShift | kKeyAlt)) ? 1 : 0;
}

int ShowMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A null format or a failed conversion gives an empty text, which is still shown.
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return GetAppServices().DisplayMessage(kIconExclamation, text);
}

int ShowNote(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return GetAppServices().DisplayNote(text);
}

int ShowWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    return GetAppServices().DisplayWarning(text);
}

// The text is no format, so a percent sign in it needs no doubling.
int AskYesNo(const std::string& text) { return GetAppServices().AskYesNo(text); }
