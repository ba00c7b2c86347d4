/*
 * Chooses the spacing of axis ticks and prints their labels. NiceTickStep derives a step from the
 * range, MakeTickLabelFormat derives a format from that step, and FormatTickLabel prints values
 * with the format, so they are used in this order.
 */
#include "analyses/numeric/AxisTicks.h"

#include "platform/Format.h"
#include "platform/Helpers.h"

#include <cctype>
#include <cmath>

namespace {

// A row applies when the range's leading part, from 1 up to 10, is below limit; the step is
// mantissa times the range's power of ten.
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

} // namespace

void NiceTickStep(double min, double max, double& step, int& minor, int& decimals, int size)
{
    double range = max - min;
    // The negated test also catches NaN, so empty, reversed and non-finite ranges are treated as
    // 1.
    if (!(range > 0.0) || !std::isfinite(range))
        range = 1.0;
    const double l = std::log10(range);
    const double e = std::floor(l);
    // A range of 50 gives e = 1 and m = 5. With size below 4 the step is 2 * 10 = 20 with minor 4,
    // otherwise 1 * 10 = 10 with minor 5.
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
    // Written negated so that NaN takes the exponent form too, along with zero and negative steps.
    // A step of 0.25 goes on to give "%.2f".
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
    return text;
}
