#pragma once
// Saving a file so that no failure leaves the user without it: the new
// contents go to a new file beside it ("<name>.<pid>-<n>.saving"), which is
// synced and renamed over the file only when all of it was written. A failed
// or abandoned save removes the new file and leaves the old one whole. The
// new file takes the owner, group and mode of the file it replaces, and a
// save through a link replaces the file the link points to. A pipe or a
// character device (/dev/stdout) is written directly: it holds nothing to
// lose. It is written without hanging on its reader: a reader that takes no
// data for kDirectWaitMs ends the save with the reason, as does one that
// went (EPIPE; SIGPIPE is ignored) and a user who stops the work while the
// save waits. A block device, a socket or a folder is
// never written.
//
// When no new file can be made beside it (a folder the user may not write
// to) but the file itself may be written, the bytes are gathered and, at
// Commit, handed to the in-place saver the document layer installs (which
// keeps a synced copy of the old file until the new contents are on the
// disk). Without one, Open refuses and says why.
//
// A save that was killed leaves its new file. A save holds a lock on its new
// file (flock) from the moment it makes it until it is renamed or removed,
// and every save (this one and the data file's) and every open of a
// document first removes from its folder the new files whose lock can be
// taken, of whatever file there (RemoveStaleSaveFiles): their save has
// ended. The lock, unlike a process id, says the same to a process in
// another process-id namespace (a container, a sandbox) or on another
// machine that shares the folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

// The mode a new file is made with when none was there (before the umask);
// the program's own files (default templates) are made 0600.
constexpr unsigned kNewFileMode = 0666;
constexpr unsigned kPrivateFileMode = 0600;

class CSafeFile {
public:
    explicit CSafeFile(const std::string& path, unsigned newFileMode = kNewFileMode);
    ~CSafeFile();
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    // False when the file cannot be saved; Error() tells why.
    bool Open();
    // False when the bytes cannot be written; Error() tells why.
    bool Write(const void* data, std::size_t size);
    // Puts the new contents in place of the file; false (the old file left
    // as it was) with Error() otherwise.
    bool Commit();
    // Drops what was written; the old file stays (also done by the destructor
    // when Commit did not succeed).
    void Discard();

    // The whole message of the last failure, naming the file.
    const std::string& Error() const { return m_Error; }
    // The new file's descriptor, for writers that seek (the file is synced
    // at Commit); -1 when not open or written in place.
    int Descriptor() const { return m_InPlace ? -1 : m_Fd; }
    // The errno of the last failure (EIO when there was none).
    int ErrorNumber() const { return m_Errno; }
    // The file that is saved (a link's target).
    const std::string& Path() const { return m_Path; }
    // True when the folder takes no new file and the bytes go to the
    // in-place saver at Commit.
    bool WritesInPlace() const { return m_InPlace; }

    // Writes `bytes` over the existing file `path` in place; false with the
    // whole message in `error`, the old file then whole (or its copy kept
    // and named in the message).
    using InPlaceSaver = bool (*)(const std::string& path, const std::vector<unsigned char>& bytes,
                                  std::string& error);
    static void SetInPlaceSaver(InPlaceSaver saver);
    static InPlaceSaver GetInPlaceSaver();

    // Called before every write to the new file (tests end the process
    // there, as a kill would).
    static void (*s_BeforeWrite)();
    // Called with what Open learns of an existing file's type (tests make a
    // file look like a block device there).
    static void (*s_LookedAt)(struct stat& st);
    // How long a write to a pipe or a device waits for its reader to take
    // some of the data before the save gives up.
    static constexpr int kDirectWaitMs = 5000;
    static int s_DirectWaitMs;

private:
    bool Fail(const std::string& message, int number);

    std::string m_Path;
    std::string m_TempPath;
    std::string m_Error;
    int m_Fd = -1;
    int m_Errno = 0;
    bool m_Direct = false; // a device or a pipe, written as it is
    bool m_InPlace = false;
    bool m_Committed = false;
    unsigned m_NewFileMode = kNewFileMode;
    std::vector<unsigned char> m_Bytes; // in place: the new contents
};

// Writes all `size` bytes to fd. A pipe or a device opened without waiting
// whose reader has not taken what is there yet is waited for, at most
// waitMs after the last byte it took (a pipe tells each byte its reader
// takes, FIONREAD, though it makes room only a page at a time): a slow
// reader loses nothing, and one that takes nothing ends the write instead of
// holding the program. While it waits the application handles its events
// (IAppServices::PumpMessages, every 50 ms), so the program answers, and the
// cancel flag (Esc, a script's Stop) ends the write. 0 when everything was
// written, else the errno of the failure: ETIMEDOUT when the reader took
// nothing for waitMs (StalledReaderText says it in words), ECANCELED when the
// user stopped it (StoppedWriteText), EPIPE when the reader went (SIGPIPE
// must be ignored). beforeWrite, when given, is called before every write.
int WriteWaitingForReader(int fd, const void* data, std::size_t size, int waitMs, void (*beforeWrite)() = nullptr);
// The clock those waits are measured by, in milliseconds (the steady clock);
// a test sets its own to make a reader's pace a count of looks, not a time.
// SetWriteWaitClock(nullptr) puts the steady clock back.
using WriteWaitClock = std::int64_t (*)();
void SetWriteWaitClock(WriteWaitClock clock);
// "nothing took the data for 5 seconds"
std::string StalledReaderText(int waitMs);
// Why a write that the user stopped ended.
std::string StoppedWriteText();

// Saves `bytes` as the whole file `path` through CSafeFile. False with the
// message in `error` (when given) otherwise; the old file is then whole.
bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     unsigned newFileMode = kNewFileMode);

// ---- What killed saves leave

// Makes the new file of a save of `path`, "<path>.<pid>-<n>.saving", opened
// for writing (mode `mode` before the umask), and holds its lock for as
// long as the descriptor stays open; a name another save has taken, or a
// file a cleaner is removing, is passed over for the next. The descriptor,
// or -1 with errno (the failure to make a file there); newPath is the name.
int OpenNewSaveFile(const std::string& path, unsigned mode, std::string& newPath);
// Removes from the folder the new files "<name>.<pid>-<n>.saving" (of any
// file there) whose lock can be taken: their save has ended, whatever
// process id the name holds. A file whose lock cannot be tried (a file
// system without locks) stays.
void RemoveStaleSaveFiles(const std::string& folder);
// The saving process's id in "<pid>-<n>", the middle of such a name; 0 for
// a text of another form.
long SaveNamePid(std::string_view middle);
// Takes the lock of the regular file at path when no open file (of any
// process, this one included) holds it: the descriptor that holds it now
// (closing it lets go), or -1 when another holds it or that cannot be told.
// The file is opened without waiting, never through a link.
int TakeFileLock(const std::string& path);
// Whether the lock of the file at path is held; true when that cannot be
// told.
bool FileLockIsHeld(const std::string& path);
