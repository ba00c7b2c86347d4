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

// "Neuralynx Files": the timestamp resolutions in "LynxRes" order, each with
// the longest recording it can hold.
inline constexpr const char* kNeuralynxResolutionItems[] = {
    "1 usec        (files up to   36 minutes)",
    "10 usec      (files up to    6 hours)",
    "20 usec      (files up to  12 hours)",
    "50 usec      (files up to  30 hours)",
    "100 usec    (files up to   2.5 days)",
    "200 usec    (files up to   5 days)",
    "500 usec    (files up to   12.4 days)"};
inline constexpr int kNeuralynxResolutionCount = 7;
// The item a stored "LynxRes" selects; the readers take any other index as
// 1 usec, so that is what the page shows.
inline int NeuralynxResolutionChoice(int lynxRes)
{
    return lynxRes >= 0 && lynxRes < kNeuralynxResolutionCount ? lynxRes : 0;
}
// "Why it is important to have this flag checked?"
inline constexpr const char* kLynxMinTimestampHelp =
    "If this flag is not checked, Velmora may not\n"
    "calculate expected firing rates correctly.\n"
    "\n"
    "For example, if the recording began at 1000 seconds\n"
    "and ended at 1100 seconds and some neuron has 200 spikes in the file,\n"
    "the expected firing rate for the neuron is 200/(1100-1000) = 2 spikes/sec.\n"
    "However, if this flag is not checked, Velmora assumes that\n"
    "recording began at 0 and calculates expected firing rate as 200/(1100 - 0) = 0.18 spikes/sec.\n"
    "\n"
    "This flag is a temporary solution. In the future, the time of the start of the recording will be\n"
    "saved in Neuralynx files and Velmora will read recording start time from the files.";
