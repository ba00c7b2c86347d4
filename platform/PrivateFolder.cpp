#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
