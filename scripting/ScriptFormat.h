#pragma once

// The formats that scripts give printf and NumToStr. A script's format never
// reaches the C library: it is parsed here, and each conversion is formatted
// alone with one value of its kind.

#include <string>
#include <vector>

// One value for a format: a number, or a text when m_Text is set.
struct CScriptFormatValue {
    double m_Number = 0.0;
    const std::string* m_Text = nullptr;
};

struct CScriptFormatLimits {
    static constexpr int kMaxWidth = 1000; // also the largest precision
};

// Formats `format` with `values` in order. Numbers serve a, e, f, g (any
// case) and, truncated, d, i, o, u, x, X; texts serve s. Length modifiers
// are read and ignored. Refused, with a reason in `problem`: %n, '*', a
// conversion without a value or with a value of the other kind, an unknown
// or unfinished conversion, a width or precision above 1000, and more than
// `maxConversions` conversions (-1: no limit). "%%" is a percent sign.
bool FormatScriptText(const std::string& format, const std::vector<CScriptFormatValue>& values,
                      int maxConversions, std::string& out, std::string& problem);

// x with "%.6f", then trailing zeros and a bare decimal point removed.
std::string FormatScriptNumber(double x);
