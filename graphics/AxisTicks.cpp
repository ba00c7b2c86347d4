#include "graphics/AxisTicks.h"

#include "platform/Format.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

struct CTickRow {
    double limit;
    double mantissa;
    int minor;
};

constexpr CTickRow kFewTicks[] = {{2.0, 0.5, 5}, {4.0, 1.0, 5}, {8.0, 2.0, 4}, {10.1, 4.0, 4}};
constexpr CTickRow kMoreTicks[] = {{1.5, 0.2, 2}, {3.0, 0.5, 5}, {6.0, 1.0, 5}, {10.1, 2.0, 4}};

// Digits after the point of value printed with `precision` decimals, not
// counting trailing zeros.
int DecimalsShown(double value, int precision)
{
    std::string text = FormatString("%.*f", precision, value);
    TrimTrailingZeros(text);
    const std::size_t point = text.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// Labels longer than this, of numbers this small or large, are written with
// an exponent: "1.2e-07" reads better and needs less room than "0.00000012".
constexpr std::size_t kLongestPlainLabel = 7;
constexpr double kSmallestPlain = 1e-3;
constexpr double kLargestPlain = 1e7;
constexpr int kFewestCompactDecimals = 5;

// The digits of a plain label from its first non-zero digit to its last
// non-zero one ("0.000025" -> 2, "12000000" -> 2).
int SignificantDigits(const std::string& text)
{
    const std::size_t first = text.find_first_of("123456789");
    const std::size_t last = text.find_last_of("123456789");
    if (first == std::string::npos)
        return 1;
    int digits = 0;
    for (std::size_t i = first; i <= last; ++i)
        digits += std::isdigit(static_cast<unsigned char>(text[i])) ? 1 : 0;
    return digits;
}

// A plain label too long for its number written with an exponent and the
// digits the plain form showed. An axis whose format has five decimals or
// more writes all its small numbers so, long or not, so that its labels
// read alike ("2e-05" beside "2.5e-05", not "0.00002").
void CompactLongLabel(std::string& text, double value, int decimals)
{
    const double magnitude = std::fabs(value);
    if (value == 0.0 || text.find_first_of("eE") != std::string::npos ||
        (magnitude >= kSmallestPlain && magnitude < kLargestPlain))
        return;
    const bool small = magnitude < kSmallestPlain;
    if (text.size() <= kLongestPlainLabel && !(small && decimals >= kFewestCompactDecimals))
        return;
    text = FormatString("%.*e", std::min(SignificantDigits(text), 6) - 1, value);
    TrimTrailingZeros(text);
    // "2.0e-05" says no more than "2e-05".
    const std::size_t zero = text.find(".0e");
    if (zero != std::string::npos)
        text.erase(zero, 2);
}

// A number that prints as zero is "0", never "-0".
void DropSignOfZero(std::string& text)
{
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
}

} // namespace

void NiceTickStep(double min, double max, double& step, int& minor, int& decimals, int size)
{
    double range = max - min;
    if (!(range > 0.0) || !std::isfinite(range))
        range = 1.0;
    const double l = std::log10(range);
    const double e = std::floor(l);
    const double m = std::pow(10.0, l - e);
    const CTickRow* rows = size < 4 ? kFewTicks : kMoreTicks;
    const CTickRow* row = &rows[3];
    for (int i = 0; i < 4; ++i) {
        if (m < rows[i].limit) {
            row = &rows[i];
            break;
        }
    }
    step = row->mantissa * std::pow(10.0, e);
    minor = row->minor;
    decimals = DecimalsShown(step, 10);
}

void MakeTickLabelFormat(double step, std::string& format)
{
    if (!(step >= 1e-8)) {
        format = "%.5e";
        return;
    }
    const int digits = DecimalsShown(step, 8);
    format = digits == 0 ? "%.0f" : "%." + std::to_string(digits) + "f";
}

std::string FormatTickLabel(const std::string& format, double value)
{
    // Only the two forms made above are read, so a format never reaches printf.
    const size_t n = format.size();
    const char kind = n ? format[n - 1] : '\0';
    int digits = -1;
    if (n >= 4 && n <= 5 && format.compare(0, 2, "%.") == 0 && (kind == 'f' || kind == 'e')) {
        digits = 0;
        for (size_t i = 2; i + 1 < n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(format[i]))) {
                digits = -1;
                break;
            }
            digits = digits * 10 + (format[i] - '0');
        }
    }
    std::string text;
    if (digits < 0)
        text = FormatString("%g", value);
    else if (kind == 'e')
        text = FormatString("%.*e", digits, value);
    else
        text = FormatString("%.*f", digits, value);
    TrimTrailingZeros(text);
    DropSignOfZero(text);
    CompactLongLabel(text, value, kind == 'f' ? digits : 0);
    return text;
}
