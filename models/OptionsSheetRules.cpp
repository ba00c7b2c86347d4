/*
 * Settles folder settings against a caller's existence test, editing the strings in place; without
 * a test, a folder counts as missing.
 */
#include "models/OptionsSheetRules.h"

#include "platform/Format.h"

std::string CheckFolderOption(std::string& folder, const std::string& defaultFolder, const char* messageFormat,
                              const FolderExists& exists)
{
    if (folder.empty() || !exists || !exists(folder)) {
        // Built before folder is overwritten, as the message quotes the rejected text.
        std::string message = FormatString(messageFormat, folder.c_str());
        folder = defaultFolder;
        return message;
    }
    if (folder.back() != '/')
        folder += '/';
    return {};
}

void UpdateLastDataDir(int useFixedInitialDataDir, const std::string& initialDataDir, std::string& lastDataDir,
                       const std::string& programFolder, const FolderExists& exists)
{
    if (useFixedInitialDataDir == 1 && !initialDataDir.empty())
        lastDataDir = initialDataDir;
    // Comes after the copy above, so a fixed folder is tested too.
    if (lastDataDir.empty() || !exists || !exists(lastDataDir))
        lastDataDir = programFolder;
}
