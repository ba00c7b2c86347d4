#pragma once

namespace qel {
// Name shown to the user in captions and messages.
inline constexpr const char* kProgramTitle = "Velmora";
const char* VersionText();
} // namespace qel
