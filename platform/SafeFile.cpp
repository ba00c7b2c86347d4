#include "platform/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/ProcessSignals.h"
#include "platform/RegularFile.h"

namespace {

CSafeFile::InPlaceSaver g_InPlaceSaver = nullptr;

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Makes the names made in a folder last through a crash of the system.
void FsyncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    (void)::fsync(dir);
    ::close(dir);
}

constexpr const char kSavingSuffix[] = ".saving";

// The special files a save writes as they are: a pipe and a character
// device. Never a block device (it holds a disk), a socket or a folder.
bool DirectlyWritable(mode_t mode) { return S_ISFIFO(mode) || S_ISCHR(mode); }

// Opens the regular file at path to try its lock, without waiting on
// anything else in its place: for writing where it may (a lock over NFS
// needs that), else for reading. -1 when it cannot be opened.
int OpenToTryLock(const std::string& path)
{
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | kFlags);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

long SaveNamePid(std::string_view middle)
{
    const size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size())
        return 0;
    long pid = 0;
    auto [end, error] = std::from_chars(middle.data(), middle.data() + dash, pid);
    if (error != std::errc() || end != middle.data() + dash || pid <= 0)
        return 0;
    for (char c : middle.substr(dash + 1))
        if (c < '0' || c > '9')
            return 0;
    return pid;
}

int TakeFileLock(const std::string& path)
{
    const int fd = OpenToTryLock(path);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool FileLockIsHeld(const std::string& path)
{
    const int fd = TakeFileLock(path);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

int OpenNewSaveFile(const std::string& path, unsigned mode, std::string& newPath)
{
    static std::atomic<unsigned> counter{0};
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        newPath = FormatString("%s.%ld-%u%s", path.c_str(), static_cast<long>(::getpid()), ++counter, kSavingSuffix);
        const int fd = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // Held before anything else may take it for a leftover. A cleaner
        // that came first holds its lock and removes it, or has removed it
        // (the file has no name left): the next name then.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            if (error == EWOULDBLOCK) {
                ::close(fd);
                continue;
            }
            // A file system without locks: there no cleaner can try the
            // lock either, so none takes the file; the save goes on.
            return fd;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        return fd;
    }
    newPath.clear();
    errno = error;
    return -1;
}

void RemoveStaleSaveFiles(const std::string& folder)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(kSavingSuffix))
            continue;
        // "<file name>.<pid>-<n>.saving"
        const std::string_view stem = std::string_view(name).substr(0, name.size() - std::strlen(kSavingSuffix));
        const size_t dot = stem.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || SaveNamePid(stem.substr(dot + 1)) == 0)
            continue;
        const std::string path = it->path().string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A save that runs holds the lock of its new file, whatever process
        // id the name holds; one that ended holds none. Removed under the
        // lock taken here, so that no save starts on this very file.
        const int fd = TakeFileLock(path);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino)
            (void)::unlink(path.c_str());
        ::close(fd);
    }
}

void (*CSafeFile::s_BeforeWrite)() = nullptr;
void (*CSafeFile::s_LookedAt)(struct stat&) = nullptr;
int CSafeFile::s_DirectWaitMs = CSafeFile::kDirectWaitMs;

void CSafeFile::SetInPlaceSaver(InPlaceSaver saver) { g_InPlaceSaver = saver; }

CSafeFile::InPlaceSaver CSafeFile::GetInPlaceSaver() { return g_InPlaceSaver; }

CSafeFile::CSafeFile(const std::string& path, unsigned newFileMode) : m_Path(path), m_NewFileMode(newFileMode)
{
    // Saving through a link replaces the file it points to, not the link.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
        if (!ec)
            m_Path = target.string();
    }
}

CSafeFile::~CSafeFile() { Discard(); }

bool CSafeFile::Fail(const std::string& message, int number)
{
    m_Error = message;
    m_Errno = number;
    return false;
}

bool CSafeFile::Open()
{
    Discard();
    m_Error.clear();
    m_Errno = 0;
    m_Committed = false;
    m_InPlace = false;
    // A file-size limit must fail the write (EFBIG) and leave the old file,
    // and a pipe whose reader went must fail it (EPIPE), not end the program
    // with its unsaved documents.
    IgnoreWriteSignals();

    struct stat st {};
    const bool exists = ::stat(m_Path.c_str(), &st) == 0;
    if (exists && s_LookedAt)
        s_LookedAt(st);
    if (exists && S_ISDIR(st.st_mode))
        return Fail(SaveRefusedMessage(m_Path, true), EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe or a character device (/dev/stdout, /dev/null) holds nothing
        // to lose: it is written directly. A block device holds a disk and a
        // socket takes no open: neither is written.
        if (!DirectlyWritable(st.st_mode))
            return Fail(NotRegularFileMessage("save", m_Path), EINVAL);
        // Opened and written without waiting: a FIFO nobody reads is refused
        // at once (ENXIO), and a reader that stops taking the data lets the
        // save give up (Write) instead of holding the program.
        m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_Fd < 0 && errno == ENXIO)
            return Fail(FormatString("Unable to save file %s: it is a pipe that nothing reads.", m_Path.c_str()),
                        ENXIO);
        if (m_Fd < 0)
            return Fail(FormatString("Unable to save file %s: %s.", m_Path.c_str(), std::strerror(errno)), errno);
        // Something else may have been put in its place since the look above.
        struct stat opened {};
        const bool known = ::fstat(m_Fd, &opened) == 0;
        if (known && s_LookedAt)
            s_LookedAt(opened);
        if (!known || !DirectlyWritable(opened.st_mode)) {
            ::close(std::exchange(m_Fd, -1));
            return Fail(NotRegularFileMessage("save", m_Path), EINVAL);
        }
        m_Direct = true;
        return true;
    }
    // A file nobody may write is protected: it is not replaced either.
    if (exists && ((st.st_mode & 0222) == 0 || ::access(m_Path.c_str(), W_OK) != 0))
        return Fail(FormatString("Unable to save file %s: the file is read-only.", m_Path.c_str()), EACCES);

    // What killed saves left in the folder goes first, of whatever file.
    RemoveStaleSaveFiles(FolderOf(m_Path));
    m_Fd = OpenNewSaveFile(m_Path, m_NewFileMode, m_TempPath);
    const int error = m_Fd < 0 ? errno : 0;
    if (m_Fd < 0) {
        if (exists && (error == EACCES || error == EPERM)) {
            // The folder takes no new file, but the file may be written:
            // only in place, and only by a saver that keeps the old bytes.
            if (!g_InPlaceSaver)
                return Fail(FormatString("Unable to save file %s: new files cannot be made in the folder %s, and the "
                                         "file is not written over in place, where a failed save would destroy it. "
                                         "The file was not changed.",
                                         m_Path.c_str(), FolderOf(m_Path).c_str()),
                            error);
            m_InPlace = true;
            m_Bytes.clear();
            return true;
        }
        return Fail(FormatString("Unable to save file %s: %s.", m_Path.c_str(), std::strerror(error)), error);
    }
    if (exists) {
        // The new file takes the place of the old one with its owner, group
        // and permissions (the owner only when we may give files away); the
        // mode comes last, as a change of owner clears the set-id bits.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            (void)::fchown(m_Fd, st.st_uid, st.st_gid);
        (void)::fchmod(m_Fd, st.st_mode & 07777);
    }
    return true;
}

bool CSafeFile::Write(const void* data, std::size_t size)
{
    if (m_InPlace) {
        const auto* p = static_cast<const unsigned char*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return true;
    }
    if (m_Fd < 0)
        return Fail(FormatString("Unable to write file %s: it is not open.", m_Path.c_str()), EBADF);
    // A pipe or a device: the save waits at most s_DirectWaitMs after the
    // last bytes its reader took.
    const int number = WriteWaitingForReader(m_Fd, data, size, s_DirectWaitMs, s_BeforeWrite);
    if (number == 0)
        return true;
    const bool direct = m_Direct;
    Discard();
    if (direct && number == ETIMEDOUT)
        return Fail(FormatString("Unable to write file %s: %s.", m_Path.c_str(), StalledReaderText(s_DirectWaitMs).c_str()),
                    ETIMEDOUT);
    if (direct && number == ECANCELED)
        return Fail(FormatString("Unable to write file %s: %s.", m_Path.c_str(), StoppedWriteText().c_str()), ECANCELED);
    return Fail(FormatString("Unable to write file %s: %s.%s", m_Path.c_str(), std::strerror(number),
                             direct ? "" : " The file was not changed."),
                number);
}

namespace {

// Bytes in the pipe fd that its reader has not taken yet; -1 where the file
// keeps no such count (a device). A pipe makes room only a page (4 KB) at a
// time, so a reader slower than a page per wait would look stalled to a
// writer that watched for room alone: this count shows every byte it takes.
long UnreadBytes(int fd)
{
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 ? unread : -1;
}

// The events go through at least this often while a write waits.
constexpr int kPumpEveryMs = 50;

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<WriteWaitClock> g_WaitClock{&SteadyMs};

} // namespace

void SetWriteWaitClock(WriteWaitClock clock) { g_WaitClock = clock ? clock : &SteadyMs; }

int WriteWaitingForReader(int fd, const void* data, std::size_t size, int waitMs, void (*beforeWrite)())
{
    const WriteWaitClock now = g_WaitClock.load();
    const auto* p = static_cast<const unsigned char*>(data);
    // When the reader last took a byte (or the last bytes went in).
    std::int64_t taken = now();
    std::int64_t pumped = taken;
    long unread = -1;
    bool waiting = false;
    while (size > 0) {
        if (beforeWrite)
            beforeWrite();
        const ssize_t done = ::write(fd, p, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done > 0) {
            p += done;
            size -= static_cast<std::size_t>(done);
            taken = now();
            unread = UnreadBytes(fd);
            continue;
        }
        if (done == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return done < 0 ? errno : EIO;
        // The reader has not made room yet.
        IAppServices& app = GetAppServices();
        if (!waiting) {
            waiting = true;
            unread = UnreadBytes(fd);
            // An Esc pressed before, outside any script or calculation, was
            // meant for something else; in one it stops it, and this write
            // with it.
            if (app.GetRunningScriptCount() == 0 && !app.IsCalculating())
                app.SetCancelFlag(0);
        }
        const std::int64_t quiet = now() - taken;
        if (quiet >= waitMs)
            return ETIMEDOUT;
        struct pollfd room {fd, POLLOUT, 0};
        const int ready = ::poll(&room, 1, static_cast<int>(std::min<std::int64_t>(waitMs - quiet, kPumpEveryMs)));
        if (ready < 0 && errno != EINTR)
            return errno;
        // Every byte the reader took starts the wait anew.
        const long left = UnreadBytes(fd);
        if (left >= 0 && unread >= 0 && left < unread)
            taken = now();
        unread = left;
        // The program stays alive meanwhile: its events go through, and
        // Esc or a script's Stop ends the write.
        const std::int64_t looked = now();
        if (looked - pumped >= kPumpEveryMs) {
            pumped = looked;
            if (app.PumpMessages() != 0)
                return ECANCELED;
        }
    }
    return 0;
}

std::string StalledReaderText(int waitMs)
{
    const int seconds = std::max(1, (waitMs + 999) / 1000);
    return FormatString("nothing took the data for %d second%s", seconds, seconds == 1 ? "" : "s");
}

std::string StoppedWriteText() { return "the writing was stopped before the reader took all of the data"; }

bool CSafeFile::Commit()
{
    if (m_InPlace) {
        std::string error;
        const bool ok = g_InPlaceSaver && g_InPlaceSaver(m_Path, m_Bytes, error);
        m_InPlace = false;
        m_Bytes.clear();
        m_Bytes.shrink_to_fit();
        if (!ok)
            return Fail(error.empty() ? FormatString("Unable to save file %s.", m_Path.c_str()) : error, EIO);
        m_Committed = true;
        return true;
    }
    if (m_Fd < 0)
        return m_Error.empty() ? Fail(FormatString("Unable to save file %s: it is not open.", m_Path.c_str()), EBADF)
                               : false;
    if (m_Direct) {
        const bool closed = ::close(std::exchange(m_Fd, -1)) == 0;
        m_Direct = false;
        if (!closed)
            return Fail(FormatString("Unable to write file %s: %s.", m_Path.c_str(), std::strerror(errno)), errno);
        m_Committed = true;
        return true;
    }
    if (::fsync(m_Fd) != 0) {
        const int number = errno;
        Discard();
        return Fail(FormatString("Unable to write file %s: %s. The file was not changed.", m_Path.c_str(),
                                 std::strerror(number)),
                    number);
    }
    // Renamed while its lock is held: no save of another process in the
    // folder takes it for a leftover. Its data reached the disk with the
    // fsync above.
    if (::rename(m_TempPath.c_str(), m_Path.c_str()) != 0) {
        const int number = errno;
        Discard();
        return Fail(FormatString("Unable to save file %s: %s. The file was not changed.", m_Path.c_str(),
                                 std::strerror(number)),
                    number);
    }
    ::close(std::exchange(m_Fd, -1));
    m_TempPath.clear();
    m_Committed = true;
    // The rename itself reaches the disk with the folder.
    FsyncFolder(FolderOf(m_Path));
    return true;
}

void CSafeFile::Discard()
{
    // Removed while its lock is still held.
    if (!m_TempPath.empty()) {
        (void)::unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
    m_InPlace = false;
    m_Direct = false;
    m_Bytes.clear();
}

bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string* error, unsigned newFileMode)
{
    CSafeFile file(path, newFileMode);
    const bool ok = file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (!ok && error)
        *error = file.Error();
    return ok;
}
