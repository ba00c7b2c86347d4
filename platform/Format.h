#pragma once
// printf-style formatting in the C locale, shared by messages and number texts.
#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define QEL_PRINTF_FORMAT(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#else
#define QEL_PRINTF_FORMAT(fmtIndex, argIndex)
#endif

// Formats with the C locale whatever the process locale is (the GUI toolkit
// may switch LC_NUMERIC to the user's locale).
std::string FormatString(const char* format, ...) QEL_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* format, va_list args);

// Widens C-library exponents to three digits ("1.5e+03" -> "1.5e+003"), the
// form stored files and result tables use.
std::string FixExponentDigits(std::string text);

// Switches the calling thread to the C locale while it lives.
class CCLocaleScope {
public:
    CCLocaleScope();
    ~CCLocaleScope();
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    void* m_previous;
};
