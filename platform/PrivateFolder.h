#pragma once
// Folders of the program's own in the user's home and runtime folders are
// the user's alone (0700): other users may not even list the names of what
// is in them. Files the program keeps there are made 0600.
#include <memory>
#include <string>

// Makes the folders of `path` that are missing with mode 0700 and leaves the
// ones that exist as they are (a folder the user chose may be shared on
// purpose). True when `path` is a folder afterwards; else false, with the
// reason in `error` when given.
bool MakeFolderPath(const std::string& path, std::string* error = nullptr);

// As MakeFolderPath; then `path` itself must be a real folder (not a link)
// of this user, and is narrowed to 0700 when it let others in.
bool MakePrivateFolder(const std::string& path, std::string* error = nullptr);

// The part of a held folder's name that names the machine it was made on,
// from the machine's host name (gethostname) and its machine id
// (/etc/machine-id): ASCII letters, digits, '.' and '_', never a leading
// dot, never '-', at most 40 characters, never empty. A '-' of the name
// becomes '_'; a name that had to change otherwise, or was too long, keeps
// its beginning and a hash of the whole name. A machine without a name of
// its own ("localhost", none) adds a hash of its id where it has one.
// Held folders are named with it alone where the machine has no id (and
// were so named by the version before); with an id it is a label only.
std::string FolderHostName(const std::string& hostName, const std::string& machineId);
// The same for this machine, as it is named now.
std::string ThisFolderHostName();
// What stands for the machine's id in a held folder's name: twelve
// hexadecimal digits of a hash of it (the id itself is not for others to
// see); empty for what is not a machine id.
std::string FolderMachinePart(const std::string& machineId);

// Where the names of held folders begin, for a machine of this host name
// and machine id: "<prefix><label>-<id part>-", or without an id
// "<prefix><host part>-" (FolderHostName).
std::string HeldFolderStem(const std::string& prefix, const std::string& hostName, const std::string& machineId);

// What the held folders ask of the system, which a test answers for a
// machine or a file system it is not on. Each is called anew every time.
struct FolderSystem {
    // This machine's id as /etc/machine-id (else D-Bus's copy) holds it;
    // empty where there is none to read.
    static std::string (*s_MachineId)();
    // The type (statfs's f_type) of the file system `path` lies on; false
    // where it cannot be told.
    static bool (*s_FileSystemType)(const std::string& path, long long& type);
    // Takes a line for the program's log.
    static void (*s_Log)(const std::string& line);
};

// Whether machines other than this one may reach a file system, each with
// locks this one does not see: a network file system (NFS, SMB, 9p, AFS,
// Ceph, a cluster file system) and any type not known for a local one
// (FUSE among them: sshfs cannot be told from a local FUSE file system).
enum class FileSystemReach { Local, Network };
FileSystemReach ReachOfFileSystem(long long type);

// Whose a folder in a shared base folder is, as its name tells for
// `prefix` ("<prefix>...", dotted or not) seen from a machine whose held
// folders are named with `thisHostPart` (FolderHostName) and
// `thisMachinePart` (FolderMachinePart; empty without an id).
enum class FolderOwner {
    None,           // no held folder of this prefix
    ThisMachine,    // named with this machine's id and name; or, by the version before or without an id, its name
    AnotherMachine, // named with another machine's id and another name
    Unknown,        // named by an earlier version without the machine, with another name, or with this machine's
                    // id or name but not both: any machine's
};
FolderOwner OwnerOfHeldFolder(const std::string& name, const std::string& prefix, const std::string& thisHostPart,
                              const std::string& thisMachinePart);

// What a start does with a held folder of one owner on one kind of file
// system: removes it where its lock can be taken (and it is marked or
// dotted), keeps it, or keeps it and counts it in the log (one line a run
// for the folders a base keeps so).
enum class SweepRule { Skip, ByLock, Keep, KeepAndName };
SweepRule SweepRuleFor(FolderOwner owner, FileSystemReach reach);

// A private folder (0700) that this process holds while it lives:
// "<base>/" and the stem of this machine (HeldFolderStem) and six
// characters (a prefix ends with '-', so no prefix's folders are taken for
// another's), locked (flock) from the moment it is
// made until it goes with what it holds. It is made under the same name
// with a dot before it, marked (".held") and locked there, and only then
// takes its name; it goes back to the dotted name before it is emptied,
// and its mark goes last. A process killed at any moment leaves a folder
// that says it is held, by its dotted name or its mark;
// RemoveAbandonedFolders removes those of this machine whose lock can be
// taken, whatever process made them (in whatever process-id namespace or
// under whatever host name). The lock is not handed to programs it starts.
class CHeldFolder {
public:
    CHeldFolder(const std::string& base, const std::string& prefix);
    ~CHeldFolder();
    CHeldFolder(const CHeldFolder&) = delete;
    CHeldFolder& operator=(const CHeldFolder&) = delete;

    bool IsValid() const { return m_Fd >= 0; }
    const std::string& Path() const { return m_Path; }
    // Why no folder could be made, when none could.
    const std::string& Error() const { return m_Error; }

    // Called at each step that changes what lies in the base folder
    // ("made", "marked", "going"); tests end the process there, as a kill
    // would.
    static void (*s_Step)(const char* step);

private:
    std::string m_Path;
    std::string m_Error;
    int m_Fd = -1;
};

// Removes from `base` the held folders of `prefix` of this user that no
// process holds any more, with what they hold, however deep, as
// SweepRuleFor says for each; returns how many went. A folder of another
// machine stays, whatever its lock says: where machines share a folder but
// keep their locks to themselves (a home on NFS mounted nolock), a lock
// taken there is not seen here. A folder whose lock cannot be tried stays,
// and so does one under the undotted name that lacks the mark every held
// folder has before it takes that name (".held"): a folder of the user's
// named alike, or of a program that holds no lock on its folder. Folders
// whose machine cannot be told (earlier versions named them without it,
// "<prefix>XXXXXX", or by a host name not this one's) go by the same rules
// from a local file system, where every process that could hold one locks
// it in this kernel; on a network file system they stay, counted once a run
// in one line of the log that says where they are.
int RemoveAbandonedFolders(const std::string& base, const std::string& prefix);

// True where what is written under `path` is kept in memory (tmpfs, ramfs):
// a file there takes as much memory as it holds, and is counted in the
// memory group of the process that wrote it.
bool IsFolderInMemory(const std::string& path);

// The program's folder in the user's cache: $XDG_CACHE_HOME/Qel, else
// ~/.cache/Qel; empty without either.
std::string UserCacheFolder();

// The folders of one run. Its temporary folder is a held folder of
// `prefix` in `tempBase` (the system's temporary folder). A page that
// gives way to a computation and the undo snapshots go to a disk folder:
// the temporary folder itself where it is on a disk; where it is kept in
// memory (a tmpfs /tmp), where they would take the very memory they were
// to spare, a held folder of the same kind in `cacheBase` (the user's cache
// folder, made 0700 where missing), held and removed as the temporary
// folder is; where no disk folder can be had, the temporary folder all the
// same. The folders that runs on this machine which ended without their
// exit left in `cacheBase` go first, whether this run needs one there or
// not.
class CRunFolders {
public:
    CRunFolders(const std::string& tempBase, const std::string& cacheBase, const std::string& prefix);
    ~CRunFolders();
    CRunFolders(const CRunFolders&) = delete;
    CRunFolders& operator=(const CRunFolders&) = delete;

    // The run's temporary folder; empty where none could be made (Error).
    const std::string& Temp() const;
    const std::string& Error() const;
    // Where pages and undo snapshots go; empty where no folder could be
    // made at all.
    const std::string& Pages() const;
    // True where that folder is kept in memory: no disk folder took them.
    bool PagesInMemory() const { return m_PagesInMemory; }

private:
    std::unique_ptr<CHeldFolder> m_Temp;
    std::unique_ptr<CHeldFolder> m_Disk;
    std::string m_Pages;
    bool m_PagesInMemory = false;
};
