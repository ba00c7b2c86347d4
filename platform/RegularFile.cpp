#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Format.h"

bool IsSpecialFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

int OpenRegularFileForReading(const std::string& path, bool* notRegular)
{
    if (notRegular)
        *notRegular = false;
    auto refuse = [notRegular](int fd) {
        if (fd >= 0)
            ::close(fd);
        if (notRegular)
            *notRegular = true;
        errno = EINVAL;
        return -1;
    };
    if (IsSpecialFile(path))
        return refuse(-1);
    // O_NONBLOCK: a FIFO put in the file's place after the look above does
    // not hold the open; O_NOCTTY: nor does a terminal become ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(fd);
    // Reads of a regular file never wait on its writers anyway; the flag
    // goes so that nothing downstream sees EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::string NotRegularFileMessage(const char* action, const std::string& path)
{
    return FormatString("Unable to %s file %s: it is not a regular file.", action, path.c_str());
}

std::string SaveRefusedMessage(const std::string& path, bool folder)
{
    return folder ? FormatString("Unable to save file %s: it is a folder.", path.c_str())
                  : NotRegularFileMessage("save", path);
}

bool PathFitsSystemLimits(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return false;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash - start > NAME_MAX)
            return false;
        start = slash + 1;
    }
    return true;
}
