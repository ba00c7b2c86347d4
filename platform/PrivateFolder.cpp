#include "platform/PrivateFolder.h"

#include "platform/LogWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

// The longest machine part of a held folder's name.
constexpr size_t kHostPartLength = 40;

// FNV-1a: the same figure for the same text in every version and build.
std::uint64_t TextHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string HexDigits(std::uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 15];
    return text;
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The names a machine has before one is given to it, alike on many.
bool IsUnnamedHost(const std::string& host)
{
    static const char* const kNames[] = {"", "localhost", "localhost.localdomain", "localhost4",
        "localhost4.localdomain4", "localhost6", "localhost6.localdomain6", "(none)", "(unknown)"};
    for (const char* name : kNames)
        if (host == name)
            return true;
    return false;
}

// A machine id as systemd and D-Bus keep it: 32 hexadecimal digits.
bool IsMachineId(const std::string& id)
{
    if (id.size() != 32)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// This machine's id as its files hold it; empty where none can be read.
std::string ReadMachineIdFile()
{
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[64] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        std::string id(text, n > 0 ? static_cast<size_t>(n) : 0);
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ' || id.back() == '\r'))
            id.pop_back();
        if (IsMachineId(id))
            return id;
    }
    return {};
}

// This machine's id; empty where it has none (an id that is not one, as
// "uninitialized" of a machine not yet booted, counts as none).
std::string ThisMachineId()
{
    const std::string id = FolderSystem::s_MachineId ? FolderSystem::s_MachineId() : std::string();
    return IsMachineId(id) ? id : std::string();
}

bool StatfsType(const std::string& path, long long& type)
{
    struct statfs kind {};
    if (path.empty() || ::statfs(path.c_str(), &kind) != 0)
        return false;
    type = static_cast<long long>(kind.f_type);
    return true;
}

void WriteProgramLog(const std::string& line)
{
    ProgramLog().Write(line);
}

std::string HostNameNow()
{
    char name[HOST_NAME_MAX + 2] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace

std::string FolderHostName(const std::string& hostName, const std::string& machineId)
{
    // Letters, digits and dots after the first character stay, and a '-'
    // becomes '_', which keeps '-' for the end of the part. Anything else
    // (a '_' of its own, a '/', a leading dot, a letter outside ASCII)
    // alters the name, and so does a name longer than the part: the part
    // is then its beginning and a hash of the whole name, so that two
    // machines whose names differ only there are still told apart.
    std::string part;
    bool altered = false;
    for (const char c : hostName) {
        if (IsAsciiLetterOrDigit(c) || (c == '.' && !part.empty()))
            part += c;
        else if (c == '-')
            part += '_';
        else {
            part += '_';
            altered = true;
        }
    }
    if (altered || part.size() > kHostPartLength)
        part = part.substr(0, kHostPartLength - 9) + "_" + HexDigits(TextHash(hostName), 8);
    // A machine that was never named, or that has no name at all, goes by
    // its id (through a hash: the id itself is not for others to see).
    if (IsUnnamedHost(hostName) && IsMachineId(machineId))
        part = (part.empty() ? std::string("unnamed") : part).substr(0, kHostPartLength - 13) + "_"
               + FolderMachinePart(machineId);
    return part.empty() ? std::string("unnamed") : part;
}

std::string ThisFolderHostName()
{
    const std::string host = HostNameNow();
    return FolderHostName(host, IsUnnamedHost(host) ? ThisMachineId() : std::string());
}

std::string FolderMachinePart(const std::string& machineId)
{
    return IsMachineId(machineId) ? HexDigits(TextHash("Qel held folder " + machineId), 12) : std::string();
}

std::string HeldFolderStem(const std::string& prefix, const std::string& hostName, const std::string& machineId)
{
    // With an id the name is a label only, and says nothing of the id
    // again for a machine without a name of its own.
    const std::string id = FolderMachinePart(machineId);
    if (id.empty())
        return prefix + FolderHostName(hostName, machineId) + "-";
    return prefix + FolderHostName(hostName, std::string()) + "-" + id + "-";
}

std::string (*FolderSystem::s_MachineId)() = ReadMachineIdFile;
bool (*FolderSystem::s_FileSystemType)(const std::string& path, long long& type) = StatfsType;
void (*FolderSystem::s_Log)(const std::string& line) = WriteProgramLog;

namespace {

// Where a held folder of `prefix` made on this machine is named: the
// stem, then six characters.
std::string ThisHostPrefix(const std::string& prefix)
{
    return HeldFolderStem(prefix, HostNameNow(), ThisMachineId());
}

// The file that marks a held folder under its own name.
const char kHeldMark[] = ".held";

// How deep a removal goes down before it moves what lies deeper up to the
// top of the folder it empties (a chain of any depth goes, with a bounded
// number of open folders).
constexpr int kRemovalDepth = 16;

// Removes what the folder open as fd holds: its files, and its folders with
// what they hold. Links are removed, never followed. A folder deeper than
// kRemovalDepth is moved up into `top` for the next pass (true when one
// was); the top's own mark stays (keepMark).
bool RemoveContents(int top, int fd, int depth, int& moved, bool keepMark)
{
    const int listing = ::dup(fd);
    if (listing < 0)
        return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    // The copy shares its place in the listing with fd, where a pass
    // before may have left it.
    ::rewinddir(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !(keepMark && depth == 0 && name == kHeldMark))
            names.push_back(name);
    }
    ::closedir(dir);
    bool movedUp = false;
    for (const std::string& name : names) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        if (depth >= kRemovalDepth) {
            for (int attempt = 0; attempt < 8; ++attempt) {
                const std::string up = ".deeper-" + std::to_string(++moved);
                if (::renameat2(fd, name.c_str(), top, up.c_str(), RENAME_NOREPLACE) == 0) {
                    movedUp = true;
                    break;
                }
                if (errno != EEXIST)
                    break;
            }
            continue;
        }
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        movedUp = RemoveContents(top, sub, depth + 1, moved, false) || movedUp;
        ::close(sub);
        (void)::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    return movedUp;
}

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

// A held folder is made, and goes, under the name of its own with a dot
// before it: a name that says by itself that the folder is held, so a
// kill while it is made (before its mark) or while it goes (after its mark)
// leaves a folder the next start recognises.
std::string PassingName(const std::string& name) { return "." + name; }

// Renames from to to unless something is there already.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: the place is looked at first.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
}

// Empties the held folder open as fd at path (its lock held) and removes
// it. The mark goes last, once nothing else is left.
bool RemoveHeldFolder(int fd, const std::string& path)
{
    int moved = 0;
    for (int pass = 0; pass < 1000 && RemoveContents(fd, fd, 0, moved, true); ++pass) {
    }
    // Only the mark left: it goes, then the folder.
    const int listing = ::dup(fd);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    ::rewinddir(dir);
    bool onlyMark = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != kHeldMark)
            onlyMark = false;
    }
    ::closedir(dir);
    return onlyMark && (::unlinkat(fd, kHeldMark, 0) == 0 || errno == ENOENT) && ::rmdir(path.c_str()) == 0;
}

// Moves the held folder at base/name out of its own name first (a kill
// then leaves a folder whose name says it is held), and removes it.
bool RemoveUnderPassingName(int fd, const std::string& base, const std::string& name)
{
    std::string path = base + "/" + name;
    const std::string passing = base + "/" + PassingName(name);
    if (RenameNoReplace(path, passing))
        path = passing;
    if (CHeldFolder::s_Step)
        CHeldFolder::s_Step("going");
    return RemoveHeldFolder(fd, path);
}

} // namespace

void (*CHeldFolder::s_Step)(const char* step) = nullptr;

CHeldFolder::CHeldFolder(const std::string& base, const std::string& prefix)
{
    const std::string stem = ThisHostPrefix(prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string passing = base + "/" + PassingName(stem) + "XXXXXX";
        if (!::mkdtemp(passing.data())) {
            m_Error = std::strerror(errno);
            return;
        }
        if (s_Step)
            s_Step("made");
        const int fd = ::open(passing.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Taken for a leftover by another start already.
            if (errno == ENOENT)
                continue;
            m_Error = std::strerror(errno);
            (void)::rmdir(passing.c_str());
            return;
        }
        // A process looking for leftovers may hold its lock a moment; one
        // that has removed it means another.
        int locked = -1;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // The mark that tells a folder of this kind under its own name from
        // one a user named alike: it is there before that name is.
        const int mark = ::openat(fd, kHeldMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (mark >= 0)
            ::close(mark);
        if (s_Step)
            s_Step("marked");
        const std::string name = passing.substr(base.size() + 2);
        const std::string path = base + "/" + name;
        const bool renamed = mark >= 0 && RenameNoReplace(passing, path);
        if (mark < 0 || (!renamed && errno == EEXIST)) {
            RemoveHeldFolder(fd, passing);
            ::close(fd);
            if (mark < 0) {
                m_Error = "its mark could not be made";
                return;
            }
            continue;
        }
        // Where a folder cannot be renamed, it stays under the dotted name,
        // which says as much.
        m_Path = renamed ? path : passing;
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
    const size_t slash = m_Path.rfind('/');
    RemoveUnderPassingName(m_Fd, m_Path.substr(0, slash), m_Path.substr(slash + 1));
    ::close(m_Fd);
}

FileSystemReach ReachOfFileSystem(long long type)
{
    // Types whose every process locks in this kernel. A type not here may
    // be reached from another machine: its folders of unknown machines stay.
    static const long long kLocal[] = {
        EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, F2FS_SUPER_MAGIC, REISERFS_SUPER_MAGIC,
        0x3153464a, // JFS
        0x2fc12fc1, // ZFS
        0xca451a4e, // bcachefs
        NILFS_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC, OVERLAYFS_SUPER_MAGIC, ECRYPTFS_SUPER_MAGIC,
        MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC,
        0x5346544e, // NTFS (ntfs3)
        0x4244,     // HFS
        0x482b,     // HFS+
        UDF_SUPER_MAGIC, ISOFS_SUPER_MAGIC, SQUASHFS_MAGIC, EROFS_SUPER_MAGIC_V1};
    for (const long long local : kLocal)
        if (type == local)
            return FileSystemReach::Local;
    return FileSystemReach::Network;
}

namespace {

bool IsHostPart(std::string_view part)
{
    if (part.empty() || part.size() > kHostPartLength || part.front() == '.')
        return false;
    for (const char c : part)
        if (!IsAsciiLetterOrDigit(c) && c != '.' && c != '_')
            return false;
    return true;
}

bool IsMachinePart(std::string_view part)
{
    if (part.size() != 12)
        return false;
    for (const char c : part)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

FolderOwner OwnerOfHeldFolder(const std::string& name, const std::string& prefix, const std::string& thisHostPart,
                              const std::string& thisMachinePart)
{
    const std::string own = name.starts_with('.') ? name.substr(1) : name;
    // "<prefix>XXXXXX": the versions before the machine was named.
    if (IsHeldFolderName(own, prefix))
        return FolderOwner::Unknown;
    if (own.size() < prefix.size() + 8 || own.compare(0, prefix.size(), prefix) != 0)
        return FolderOwner::None;
    const std::string_view rest = std::string_view(own).substr(prefix.size());
    const std::string_view body = rest.substr(0, rest.size() - 7);
    if (!IsHeldFolderName(std::string(rest.substr(body.size())), "-"))
        return FolderOwner::None;
    // "<label>-<id part>": the machine is its id.
    const size_t dash = body.rfind('-');
    if (dash != std::string_view::npos) {
        const std::string_view label = body.substr(0, dash);
        const std::string_view machine = body.substr(dash + 1);
        if (!IsHostPart(label) || !IsMachinePart(machine))
            return FolderOwner::None;
        const bool sameMachine = !thisMachinePart.empty() && machine == thisMachinePart;
        // A machine without a name of its own shares its label with every
        // such machine: there the label counts only beside the id.
        const bool sameLabel = label == thisHostPart
            || (sameMachine
                && thisHostPart == std::string(label.substr(0, kHostPartLength - 13)) + "_" + std::string(machine));
        if (sameMachine && sameLabel)
            return FolderOwner::ThisMachine;
        // One of the two alike: this machine renamed or given a new id (a
        // reinstall that kept the home, an id made anew each boot), or a
        // clone that shares its id. Its lock tells only on a local disk.
        if (sameMachine || sameLabel)
            return FolderOwner::Unknown;
        return FolderOwner::AnotherMachine;
    }
    // "<host part>": the version before, or a machine without an id. Under
    // another name it may be this machine's before it was renamed, or
    // another machine's.
    if (!IsHostPart(body))
        return FolderOwner::None;
    return body == thisHostPart ? FolderOwner::ThisMachine : FolderOwner::Unknown;
}

SweepRule SweepRuleFor(FolderOwner owner, FileSystemReach reach)
{
    switch (owner) {
    case FolderOwner::None:
        return SweepRule::Skip;
    case FolderOwner::ThisMachine:
        return SweepRule::ByLock;
    case FolderOwner::AnotherMachine:
        return SweepRule::Keep;
    case FolderOwner::Unknown:
        return reach == FileSystemReach::Local ? SweepRule::ByLock : SweepRule::KeepAndName;
    }
    return SweepRule::Keep;
}

namespace {

FileSystemReach ReachOf(const std::string& path)
{
    long long type = 0;
    const bool known = FolderSystem::s_FileSystemType && FolderSystem::s_FileSystemType(path, type);
    return known ? ReachOfFileSystem(type) : FileSystemReach::Network;
}

// Says once a run how many folders of `prefix` stay in `base` where no
// start will remove them: one line, however many there are, naming the
// folders it counts by their names (two prefixes of one base say two lines).
void NameKeptFolders(const std::string& base, const std::string& prefix, size_t count)
{
    static std::mutex s_Lock;
    static std::set<std::pair<std::string, std::string>> s_Named;
    {
        const std::lock_guard<std::mutex> hold(s_Lock);
        if (count == 0 || !s_Named.emplace(base, prefix).second)
            return;
    }
    if (FolderSystem::s_Log)
        FolderSystem::s_Log("Velmora: " + std::to_string(count) + (count == 1 ? " folder" : " folders") + " named "
                            + prefix + "* or ." + prefix + "*" + (count == 1 ? " stays" : " stay") + " in " + base
                            + ": left by runs whose machine their names do not tell, on a network file system, "
                              "where a run on another machine may still use them; remove them once no run uses "
                              "them.");
}

} // namespace

int RemoveAbandonedFolders(const std::string& base, const std::string& prefix)
{
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return 0;
    // A lock is seen on the machine that took it alone where a folder is
    // shared by machines that keep their locks to themselves (a home on
    // NFS mounted nolock or local_lock): another machine's folders are
    // never taken, and those whose machine the name does not tell only
    // from a local file system.
    const std::string host = HostNameNow();
    const std::string id = ThisMachineId();
    const std::string hostPart = FolderHostName(host, IsUnnamedHost(host) ? id : std::string());
    const std::string machinePart = FolderMachinePart(id);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (OwnerOfHeldFolder(name, prefix, hostPart, machinePart) != FolderOwner::None)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    int removed = 0;
    size_t kept = 0;
    for (const std::string& name : names) {
        const std::string path = base + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Only an unknown machine's folder asks the file system.
        const FolderOwner owner = OwnerOfHeldFolder(name, prefix, hostPart, machinePart);
        const SweepRule rule =
            SweepRuleFor(owner, owner == FolderOwner::Unknown ? ReachOf(path) : FileSystemReach::Network);
        // What no start removes is named where a run left it: dotted or
        // marked, not a folder of the user's named alike.
        if (rule == SweepRule::KeepAndName
            && (name.starts_with('.') || ::faccessat(AT_FDCWD, (path + "/" + kHeldMark).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0))
            ++kept;
        if (rule != SweepRule::ByLock)
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_nlink > 0
            && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino) {
            // Under its own name, an unmarked folder stays: one of the
            // user's named alike, or of a program that holds no lock on its
            // folder. Under the passing name, the name says it is held.
            if (name.starts_with('.') ? RemoveHeldFolder(fd, path)
                                      : ::faccessat(fd, kHeldMark, F_OK, AT_SYMLINK_NOFOLLOW) == 0
                                            && RemoveUnderPassingName(fd, base, name))
                ++removed;
        }
        ::close(fd);
    }
    NameKeptFolders(base, prefix, kept);
    return removed;
}

bool IsFolderInMemory(const std::string& path)
{
    long long type = 0;
    if (path.empty() || !FolderSystem::s_FileSystemType || !FolderSystem::s_FileSystemType(path, type))
        return false;
    return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}

std::string UserCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/Qel";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/Qel";
    return {};
}

CRunFolders::CRunFolders(const std::string& tempBase, const std::string& cacheBase, const std::string& prefix)
{
    RemoveAbandonedFolders(tempBase, prefix);
    if (!cacheBase.empty())
        RemoveAbandonedFolders(cacheBase, prefix);
    m_Temp = std::make_unique<CHeldFolder>(tempBase, prefix);
    const bool tempInMemory = m_Temp->IsValid() && IsFolderInMemory(m_Temp->Path());
    if (m_Temp->IsValid() && !tempInMemory) {
        m_Pages = m_Temp->Path();
        return;
    }
    // A folder in the cache only where it is on a disk.
    if (!cacheBase.empty() && MakePrivateFolder(cacheBase) && !IsFolderInMemory(cacheBase)) {
        m_Disk = std::make_unique<CHeldFolder>(cacheBase, prefix);
        if (m_Disk->IsValid()) {
            m_Pages = m_Disk->Path();
            return;
        }
        m_Disk.reset();
    }
    if (m_Temp->IsValid()) {
        m_Pages = m_Temp->Path();
        m_PagesInMemory = true;
    }
}

CRunFolders::~CRunFolders() = default;

const std::string& CRunFolders::Temp() const
{
    static const std::string kNone;
    return m_Temp->IsValid() ? m_Temp->Path() : kNone;
}

const std::string& CRunFolders::Error() const
{
    return m_Temp->Error();
}

const std::string& CRunFolders::Pages() const
{
    return m_Pages;
}
