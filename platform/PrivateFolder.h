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
std::string FolderHostName(const std::string& hostName, const std::string& machineId);
// The same for this machine, as it is named now.
std::string ThisFolderHostName();

// A private folder (0700) that this process holds while it lives:
// "<base>/<prefix><machine>-" and six characters (the machine as
// ThisFolderHostName gives it; a prefix ends with '-', so no prefix's
// folders are taken for another's), locked (flock) from the moment it is
// made until it goes with what it holds. It is made under the same name
// with a dot before it, marked (".held") and locked there, and only then
// takes its name; it goes back to the dotted name before it is emptied,
// and its mark goes last. A process killed at any moment leaves a folder
// that says it is held, by its dotted name or its mark;
// RemoveAbandonedFolders removes those of this machine whose lock can be
// taken, whatever process made them (in whatever process-id namespace). The
// lock is not handed to programs it starts.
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

// Removes from `base` the held folders of `prefix` made on this machine
// ("<prefix><machine>-XXXXXX", dotted or not) of this user that no process
// holds any more, with what they hold, however deep; returns how many
// went. A folder of another machine stays, whatever its lock says: where
// machines share a folder but keep their locks to themselves (a home on
// NFS mounted nolock), a lock taken there is not seen here. A folder whose
// lock cannot be tried stays, and so does one under the undotted name that
// lacks the mark every held folder has before it takes that name (".held"):
// a folder of the user's named alike, or of a program that holds no lock on
// its folder. Folders that earlier versions named without the machine
// ("<prefix>XXXXXX", dotted or not) may be another machine's: they go (by
// the same rules) only where `base` is kept in memory, which no other
// machine reaches, and stay elsewhere.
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
