#pragma once
// Folders of the program's own in the user's home and runtime folders are
// the user's alone (0700): other users may not even list the names of what
// is in them. Files the program keeps there are made 0600.
#include <string>

// Makes the folders of `path` that are missing with mode 0700 and leaves the
// ones that exist as they are (a folder the user chose may be shared on
// purpose). True when `path` is a folder afterwards; else false, with the
// reason in `error` when given.
bool MakeFolderPath(const std::string& path, std::string* error = nullptr);

// As MakeFolderPath; then `path` itself must be a real folder (not a link)
// of this user, and is narrowed to 0700 when it let others in.
bool MakePrivateFolder(const std::string& path, std::string* error = nullptr);
