#pragma once
// What the folder trees show of a folder: its subfolders and its files, each
// list sorted ignoring case. Entries that cannot be read (no permission, a
// link to nothing) are left out without a word.

#include "platform/SortStringArray.h"

#include <string>
#include <vector>

struct FolderEntries {
    CSortStringArray m_Folders; // names, never "." or ".."
    CSortStringArray m_Files;   // names, only when files were asked for
};

FolderEntries ListFolder(const std::string& path, bool withFiles);

// Whether a folder has anything to expand: a subfolder, or, with files, a
// file that is not hidden.
bool FolderHasContent(const std::string& path, bool withFiles);

// Names that start with "." are hidden.
inline bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The upper-cased extension of a path's file name with its dot (".PLX"),
// "" when the name has no ".".
std::string UpperExtension(const std::string& path);
// The same without the dot ("PLX").
std::string UpperExtensionWithoutDot(const std::string& path);
// Upper-case copies of filter entries such as ".qsc".
std::vector<std::string> UpperCaseFilter(const std::vector<std::string>& extensions);
// A name passes an empty filter; otherwise its extension must be one of the
// (upper-case) entries exactly.
bool PassesExtensionFilter(const std::string& name, const std::vector<std::string>& filter);

// The path joined with a name by exactly one "/".
std::string JoinPath(const std::string& folder, const std::string& name);
