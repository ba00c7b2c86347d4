#pragma once
// Things that are no regular file, put where a program keeps a file of its
// own: a pipe, a folder, a socket, and a link to a character device of the
// test's own (the same numbers as the null device, made with mknod in a
// folder of the test's: only root can; the system's device is never
// touched). A pipe is made through CFifoGuard by the test, whose watchdog
// lets go a program that waits on it.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/FifoGuard.h"

enum class OddPlace { Pipe, Folder, Socket, DeviceLink };

struct OddPlaceCase {
  OddPlace kind;
  const char* what;
  const char* says; // what follows the path in the reason
  mode_t type;      // the type found at the path, links followed
};

inline constexpr OddPlaceCase kOddPlaces[] = {
    {OddPlace::Pipe, "a pipe", " is a pipe", S_IFIFO},
    {OddPlace::Folder, "a folder", " is a folder", S_IFDIR},
    {OddPlace::Socket, "a socket", " is not a regular file", S_IFSOCK},
    {OddPlace::DeviceLink, "a link to a device of the test's own", " is not a regular file", S_IFCHR},
};

// Puts `kind` (not a pipe) at path, where nothing may be; a device node goes
// into `scratch`. Empty, or why it cannot be made here.
inline std::string MakeOddPlace(OddPlace kind, const std::string& path, const std::string& scratch) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  switch (kind) {
  case OddPlace::Pipe:
    return "a pipe is made by CFifoGuard";
  case OddPlace::Folder:
    return ::mkdir(path.c_str(), 0700) == 0 ? std::string() : std::string("mkdir: ") + std::strerror(errno);
  case OddPlace::Socket: {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
      return "the path is too long for a socket";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    if (fd >= 0)
      ::close(fd);
    return bound ? std::string() : std::string("bind: ") + std::strerror(error);
  }
  case OddPlace::DeviceLink: {
    if (::geteuid() != 0)
      return "making a device node needs root";
    std::filesystem::create_directories(scratch, ignored);
    const std::string node = scratch + "/null";
    ::unlink(node.c_str());
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      return std::string("mknod refused: ") + std::strerror(errno);
    return ::symlink(node.c_str(), path.c_str()) == 0 ? std::string() : std::string("no link");
  }
  }
  return "unknown";
}

// The type at path, links followed (0 when nothing is there), and whether
// a link stands there itself.
inline mode_t TypeAt(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
inline bool IsLinkAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts c at path, a pipe through `pipe`, a device node into `scratch`;
// empty, or why the case cannot run here.
inline std::string PutOddPlace(const OddPlaceCase& c, const std::string& path, const std::string& scratch,
                               std::optional<CFifoGuard>& pipe) {
  if (c.kind != OddPlace::Pipe)
    return MakeOddPlace(c.kind, path, scratch);
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  pipe.emplace(path);
  return pipe->Made() ? std::string() : std::string("no fifo");
}

// After the program is done with it: what stood at `place` still stands
// there, nothing waited on a pipe, and where `place` is the lock beside
// `file`, the file kept what it held.
inline void ExpectOddPlaceKept(const OddPlaceCase& c, const std::string& place, const std::string& file,
                               const std::string& stored, const std::optional<CFifoGuard>& pipe) {
  EXPECT_EQ(TypeAt(place), c.type) << "replaced";
  if (c.kind == OddPlace::DeviceLink) {
    EXPECT_TRUE(IsLinkAt(place));
  }
  if (place != file) {
    EXPECT_EQ(ReadWholeFile(file), stored);
  }
  if (pipe) {
    EXPECT_FALSE(pipe->Fired()) << "the program waited on the pipe";
  }
}
