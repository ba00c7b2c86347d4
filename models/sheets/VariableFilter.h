#pragma once
// The filter line of the Variables sheet: a name pattern with "*" and a
// comparison such as "> 0" against a number.

#include <string>

// Pieces between "*" must appear in order (case-sensitive); without a leading
// "*" the first piece starts the name, without a trailing "*" the last piece
// ends it. An empty pattern, or one longer than 127 characters, matches nothing.
bool MatchNamePattern(const std::string& pattern, const std::string& name);

// "<", "<=", ">", ">=" or "=" followed by a number (spaces anywhere, letters
// after the number ignored). Anything else, a number that does not fit a
// double, or a text longer than 255 characters is false.
bool MatchCondition(const std::string& condition, double value);
