#pragma once
// Rounding, number texts, strict parsers, name cutting and small text
// helpers, small statistics and the two message helpers used across the
// program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Format.h"

// Round half up: floor(x) + 1 when the fraction is at least 0.5 (-2.5 gives -2).
// Values beyond the int range are clamped; NaN gives 0.
int RoundToNearest(double x);
double RoundHalfUp(double x);

// The tick of a time in seconds at a frequency (ticks per second), rounded
// half up; false for what is no time of a document: not a number, infinite,
// negative, or past the largest tick (2147483647).
bool TimeToTick(double seconds, double frequency, int32_t& tick);
// Why TimeToTick refused: "60000 s is not a time of the document: a time is a
// number from 0 to 53687.091175 s".
std::string TimeOutOfRangeText(double seconds, double frequency);

// "h:mm:ss" of whole seconds; below 1 s (and NaN) counts as 1 s.
void FormatSecondsHms(double seconds, std::string& out);
void TrimTrailingZeros(std::string& text);
// "%.6f", "%.11f" for tiny magnitudes, "%.6e" (three exponent digits) below 1e-7.
void FormatNumberAuto(double x, std::string& out);

// 1 when the whole text is a number (blanks around allowed), else 0 with out
// NaN (no number) or the value read (junk after it).
int ParseDoubleStrict(const char* text, double& out);
inline int ParseDoubleStrict(const std::string& text, double& out) { return ParseDoubleStrict(text.c_str(), out); }
// The same rules for one word that holds no blanks, without copying it: true
// when [begin, end) is one decimal number ("+", exponents, a leading "."
// allowed; no "inf", "nan" or hexadecimal). A value beyond the double range
// is refused.
bool ParseDoubleWord(const char* begin, const char* end, double& out);
// 1 when the text starts with an integer (or is empty), else 0.
int ParseIntStrict(const char* text, int& out);
inline int ParseIntStrict(const std::string& text, int& out) { return ParseIntStrict(text.c_str(), out); }

// Cuts a display name ("name [12]") back to the name.
void CutNameAtBlank(std::string& text);
// Appends the non-empty pieces between any of the delimiter characters.
void SplitText(const std::string& text, const std::string& delimiters, std::vector<std::string>& out);
// ASCII letters upper-cased; other bytes (parts of UTF-8 characters) kept.
std::string UpperCase(std::string text);
// The last n characters (all of a shorter text), upper-cased.
std::string UpperTail(const std::string& text, size_t n);
// The text without the blank characters (any of `blanks`) at either end.
std::string Trim(std::string_view text, std::string_view blanks = " \t");
// The text as lines of a log: every line (a "\r\n" or "\n" ends one, the
// last line break adds none) begins with the prefix and ends with "\n".
std::string PrefixedLines(std::string_view prefix, std::string_view text);

// NaN when there are no values (sd also for one value).
void MeanAndSd(const std::vector<double>& values, double& mean, double& sd);
// Count of integers in both [a, b - 1] and [c, d].
int RangeOverlapLength(int a, int b, int c, int d);
// out[k] = position of the k-th smallest value; out unchanged when n < 1.
void SortIndices(const int* values, int n, std::vector<int>& out);
inline void SortIndices(const std::vector<int>& values, std::vector<int>& out)
{
    SortIndices(values.data(), static_cast<int>(values.size()), out);
}
// Three-way comparison of two ints, for qsort.
int CompareInts(const void* a, const void* b);

// 1 when Ctrl is down without Shift and Alt.
int IsOnlyCtrlDown();
// Shows the formatted text with the exclamation icon.
int ShowMessage(const char* format, ...) QEL_PRINTF_FORMAT(1, 2);
// Shows the formatted text as a note: the work was done (IAppServices::DisplayNote).
int ShowNote(const char* format, ...) QEL_PRINTF_FORMAT(1, 2);
// Shows the formatted text as a warning: the work goes on after it
// (IAppServices::DisplayWarning).
int ShowWarning(const char* format, ...) QEL_PRINTF_FORMAT(1, 2);
// Yes/No question captioned "Velmora": kAnswerYes or kAnswerNo.
int AskYesNo(const std::string& text);
