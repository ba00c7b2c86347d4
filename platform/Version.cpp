/*
 * Supplies the version number and puts together the line that shows it with the build date.
 */
#include "platform/Version.h"

#include <sstream>

namespace qel {
const char* VersionText() { return "0.1"; }
} // namespace qel

std::string FormatBuildDate(const char* compilerDate)
{
    // A null date reads as empty text and gives an empty result.
    std::istringstream in(compilerDate ? compilerDate : "");
    std::string word, out;
    // Extraction skips any run of blanks, which removes the padding before a one-digit day.
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string AboutVersionLine(const std::string& version, const std::string& buildDate)
{
    return "Velmora\xC2\xAE  Version " + version + "  (built " + buildDate + ")";
}
