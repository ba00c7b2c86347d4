/*
 * Tests a typed name against the rules in a fixed order and returns the message for the first one
 * broken. The caller works out beforehand whether the name is free and passes the answer as
 * unused.
 */
#include "models/sheets/VariableNames.h"

#include "platform/Format.h"

namespace {

// Spelled out as ASCII ranges, so the result does not depend on the locale and each byte of a
// multi-byte UTF-8 letter is refused.
bool IsNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::string CheckVariableName(const std::string& name, int maxLength, bool unused)
{
    // Length is counted in bytes, and a negative limit counts as 0.
    if (name.size() > static_cast<size_t>(maxLength < 0 ? 0 : maxLength))
        return FormatString("The name '%s' is too long.\nVariable names in Velmora cannot be longer than %d characters.",
                            name.c_str(), maxLength);
    if (name.empty())
        return "Empty variable names are not allowed in Velmora.";
    for (char c : name)
        if (!IsNameByte(static_cast<unsigned char>(c)))
            return FormatString("The name '%s' is invalid.\nVariable names in Velmora can only contain digits, "
                                "letters and the undescore character.",
                                name.c_str());
    // Reading name[0] relies on the empty name having been returned above.
    if (name[0] >= '0' && name[0] <= '9')
        return FormatString("The name '%s' is invalid.\nVariable names in Velmora should start with a letter or "
                            "the underscore character.",
                            name.c_str());
    if (!unused)
        return FormatString("Please provide a unique variable name.\nA variable with the name '%s' already exists "
                            "in the file",
                            name.c_str());
    return {};
}
