#pragma once
#include <string>

namespace qel {
// Name shown to the user in captions and messages.
inline constexpr const char* kProgramTitle = "Velmora";
const char* VersionText();
} // namespace qel

// The compiler's build date ("Dec  3 2026") as the About box shows it
// ("Dec 3 2026"): month, day and year separated by single blanks.
std::string FormatBuildDate(const char* compilerDate);
// "Velmora®  Version 3.266  (built Oct 19 2008)".
std::string AboutVersionLine(const std::string& version, const std::string& buildDate);
