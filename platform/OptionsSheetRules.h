#pragma once
// The checks the options sheets make after OK, apart from the widgets:
// folders that must exist, with their defaults and messages.
#include <functional>
#include <string>

using FolderExists = std::function<bool(const std::string& path)>;

inline constexpr const char* kScriptsFolderMessage =
    "Scripts directory '%s' does not exist.\nDefault scripts directory will be used.";
inline constexpr const char* kScriptsFolderMessageQuoted =
    "Scripts directory \"%s\" does not exist.\nDefault scripts directory will be used.";
inline constexpr const char* kTemplatesFolderMessage =
    "Templates directory '%s' does not exist.\nDefault template directory will be used.";

// A folder option after OK: a missing (or empty) folder becomes the default
// and the message (filled with the text entered) is returned; an existing
// one gets its final '/'. Empty return: nothing to tell.
std::string CheckFolderOption(std::string& folder, const std::string& defaultFolder, const char* messageFormat,
                              const FolderExists& exists);

// The data folder of the next File Open: the fixed initial folder when the
// user asked for one, and the program folder when that does not exist.
void UpdateLastDataDir(int useFixedInitialDataDir, const std::string& initialDataDir, std::string& lastDataDir,
                       const std::string& programFolder, const FolderExists& exists);

// The "General" page shows "Display the selection choice dialog" for the
// option "DontShowVarSelWarning", so the box is its inverse.
inline int SelectionChoiceBox(int dontShowVarSelWarning) { return dontShowVarSelWarning == 1 ? 0 : 1; }
inline int DontShowVarSelWarningFromBox(int box) { return box ? 0 : 1; }
