#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool MakeFolderPath(const std::string& path, std::string* error)
{
    if (path.empty())
        return Fail(error, "no folder");
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        if (path[i - 1] == '/')
            continue; // "//" or a trailing slash
        const std::string partial = path.substr(0, i);
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return Fail(error, partial + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(error, path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Fail(error, path + ": not a folder");
    return true;
}

bool MakePrivateFolder(const std::string& path, std::string* error)
{
    if (!MakeFolderPath(path, error))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 0077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok || Fail(error, path + ": not a private folder of this user");
}

namespace {

// Removes what the folder open as fd holds: its files, and its folders
// with what they hold, to a depth of 16 (anything deeper stays, and so do
// the folders above it). Links are removed, never followed.
void RemoveContents(int fd, int depth = 0)
{
    const int listing = ::dup(fd);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM) || depth >= 16)
            continue;
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        RemoveContents(sub, depth + 1);
        ::close(sub);
        (void)::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

// The file that marks a held folder.
const char kHeldMark[] = ".held";

// "<prefix>" and six letters, digits, '-' or '_'.
bool IsHeldFolderName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    }
    return true;
}

} // namespace

CHeldFolder::CHeldFolder(const std::string& base, const std::string& prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = base + "/" + prefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            m_Error = std::strerror(errno);
            return;
        }
        const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            m_Error = std::strerror(errno);
            (void)::rmdir(pattern.c_str());
            return;
        }
        // Held before it is marked, so nothing takes it for a leftover. A
        // process looking for leftovers may hold its lock a moment (and
        // leaves it, unmarked); one that has removed it means another.
        int locked = -1;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // The mark that tells a folder of this kind from one a user named
        // alike: only a marked folder is ever emptied by another process.
        const int mark = ::openat(fd, kHeldMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (mark >= 0)
            ::close(mark);
        m_Path = pattern;
        m_Fd = fd;
        return;
    }
    m_Error = "no folder of its own could be made";
}

CHeldFolder::~CHeldFolder()
{
    if (m_Fd < 0)
        return;
    // Removed while it is still held.
    RemoveContents(m_Fd);
    (void)::rmdir(m_Path.c_str());
    ::close(m_Fd);
}

int RemoveAbandonedFolders(const std::string& base, const std::string& prefix)
{
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsHeldFolderName(entry->d_name, prefix))
            names.push_back(entry->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = base + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev
            && opened.st_ino == st.st_ino) {
            // An unmarked folder stays: one of the user's named alike, or
            // of a program that holds no lock on its folder.
            if (::faccessat(fd, kHeldMark, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
                RemoveContents(fd);
                if (::rmdir(path.c_str()) == 0)
                    ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}
