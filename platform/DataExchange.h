#pragma once
// The logic of dialog data exchange, without widgets: how a field's text
// becomes a number and back, and the texts that refuse a value. Dialogs in
// the GUI bind their controls through these, so every sheet reads, checks
// and reports the same way.
#include <string>

// Texts of a refused field.
inline constexpr const char* kDdxEnterNumber = "Please enter a number.";
inline constexpr const char* kDdxEnterInteger = "Please enter an integer.";

// A number as a field shows it: up to 15 significant digits ("%.15g"), so a
// value read back from its text is the value shown.
std::string FormatDdxNumber(double value);
std::string FormatDdxInteger(int value);

// Whole text one decimal number, blanks around allowed; no "inf", "nan",
// hexadecimal or values beyond the double range ("1e999"). On failure value
// keeps what it held.
bool ParseDdxNumber(const std::string& text, double& value);
// Whole text one decimal integer within the int range, blanks around allowed.
bool ParseDdxInteger(const std::string& text, int& value);

// "Please enter a number between %1 and %2." with the limits filled in.
std::string DdxNumberRangeMessage(double lo, double hi);
// "Please enter an integer between %1 and %2." with the limits filled in.
std::string DdxIntegerRangeMessage(int lo, int hi);

// Limits of a number field; none by default.
struct CDdxRange {
    bool active = false;
    double lo = 0.0;
    double hi = 0.0;
};
inline CDdxRange DdxRange(double lo, double hi) { return {true, lo, hi}; }

// Reads a number field into value: true when the text is a number within the
// range; otherwise message holds the text to show and value is untouched.
bool ReadDdxNumber(const std::string& text, const CDdxRange& range, double& value, std::string& message);
// The same for an integer field; the range limits are whole numbers.
bool ReadDdxInteger(const std::string& text, const CDdxRange& range, int& value, std::string& message);
