/*
 * Formats printf-style text with a point as the decimal sign and pads exponents. A scope object
 * swaps the locale of the calling thread when built and puts the old one back when destroyed, so
 * it must live until the formatting is done.
 */
#include "platform/Format.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {
locale_t CLocale()
{
    // Made once and never freed. When it cannot be made, the scope changes nothing and restores
    // nothing.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}
} // namespace

CCLocaleScope::CCLocaleScope()
    : m_previous(CLocale() ? static_cast<void*>(uselocale(CLocale())) : nullptr)
{
}

CCLocaleScope::~CCLocaleScope()
{
    if (m_previous)
        uselocale(static_cast<locale_t>(m_previous));
}

std::string FormatStringV(const char* format, va_list args)
{
    if (!format)
        return {};
    CCLocaleScope cLocale;
    char small[512];
    va_list copy;
    // vsnprintf uses up the list it gets; args must stay fresh for the second pass, needed from
    // 512 characters on.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(needed));
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

std::string FixExponentDigits(std::string text)
{
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const char c = text[i];
        if ((c != 'e' && c != 'E') || (text[i + 1] != '+' && text[i + 1] != '-'))
            continue;
        // The digit before the letter keeps words such as "me+1" unchanged.
        if (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1])))
            continue;
        size_t digits = 0;
        while (i + 2 + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 2 + digits])))
            ++digits;
        // "2e-7" has one digit, so two zeros go in: "2e-007".
        if (digits > 0 && digits < 3)
            text.insert(i + 2, 3 - digits, '0');
        i += 2 + digits;
    }
    return text;
}
