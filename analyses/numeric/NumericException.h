#pragma once
// Failure of a numeric routine (memory exhausted, impossible arguments).
// Raised instead of ending the process: the analysis that called the routine
// fails with the message and the user keeps the program and the data.

#include <stdexcept>
#include <string>

class CNumericException : public std::runtime_error {
public:
    explicit CNumericException(const std::string& message) : std::runtime_error(message) {}
};

// Raises CNumericException with the message; never returns.
[[noreturn]] void NumericFatalError(const std::string& message);
