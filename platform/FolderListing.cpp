/*
 * Walks a directory and works on the text of names and paths. One loop over the entries serves
 * both the sorted listing and the quick check for content: each hands it a callback that sees a
 * name and its kind and tells when to stop. The extension helpers never touch the disk; a filter
 * is upper-cased once and then compared with the upper-cased extension of a name.
 */
#include "platform/FolderListing.h"

#include "platform/Helpers.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Calls f(name, isFolder) for every entry whose kind can be told; stops when f says so.
template <class F> void ForEachEntry(const std::string& path, F f)
{
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return;
    // A read error midway ends the walk without a report; the names already handed to f stay with
    // the caller.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return;
        // status() follows links: a link to nothing fails here and is skipped.
        std::error_code statusError;
        const fs::file_status status = it->status(statusError);
        if (statusError || !fs::exists(status))
            continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name == "." || name == "..")
            continue;
        if (f(name, fs::is_directory(status)))
            return;
    }
}

} // namespace

FolderEntries ListFolder(const std::string& path, bool withFiles)
{
    FolderEntries entries;
    ForEachEntry(path, [&](const std::string& name, bool folder) {
        // Hidden names are listed too, though FolderHasContent does not count hidden files.
        if (folder)
            entries.m_Folders.push_back(name);
        else if (withFiles)
            entries.m_Files.push_back(name);
        return false;
    });
    entries.m_Folders.Sort();
    entries.m_Files.Sort();
    return entries;
}

bool FolderHasContent(const std::string& path, bool withFiles)
{
    bool found = false;
    ForEachEntry(path, [&](const std::string& name, bool folder) {
        // The first hit ends the walk, so a large folder need not be read to its end. A hidden
        // subfolder counts as content.
        found = folder || (withFiles && !IsHiddenName(name));
        return found;
    });
    return found;
}

std::string UpperExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while ".cfg" is
    // all extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return UpperCase(path.substr(dot));
}

std::string UpperExtensionWithoutDot(const std::string& path)
{
    const std::string extension = UpperExtension(path);
    return extension.empty() ? extension : extension.substr(1);
}

std::vector<std::string> UpperCaseFilter(const std::vector<std::string>& extensions)
{
    std::vector<std::string> upper;
    upper.reserve(extensions.size());
    for (const std::string& e : extensions)
        upper.push_back(UpperCase(e));
    return upper;
}

bool PassesExtensionFilter(const std::string& name, const std::vector<std::string>& filter)
{
    if (filter.empty())
        return true;
    const std::string ext = UpperExtension(name);
    return !ext.empty() && std::find(filter.begin(), filter.end(), ext) != filter.end();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // Without this an empty folder would turn a relative name into one at the root, "/name".
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
