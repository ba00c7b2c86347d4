#include "qtplatform/SettingsProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {
QString KeyPath(std::string_view section, std::string_view key) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// "<file>." and six letters, digits, '-' or '_': the name a new file of the
// settings is given beside them.
bool IsSettingsWriteName(const QString& name, const QString& file) {
  const QString prefix = file + QLatin1Char('.');
  if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
    return false;
  for (qsizetype i = prefix.size(); i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
          c == u'_'))
      return false;
  }
  return true;
}

std::string KindReason(const std::string& path, mode_t mode) {
  if (S_ISFIFO(mode))
    return path + " is a pipe";
  if (S_ISDIR(mode))
    return path + " is a folder";
  return path + " is not a regular file";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ErrnoText(int error) { return std::strerror(error); }

// The lock every writer of a settings file holds while it writes: a lock
// (flock) on "<file>.lock", a file that stays there. The system lets it go
// with its process, so a process killed while it holds it leaves nothing
// to take over, and no other name beside the file.
class CSettingsLock {
public:
  enum class Failure { None, Held, Permission, Other };

  explicit CSettingsLock(std::string path) : m_Path(std::move(path)) {}
  ~CSettingsLock() {
    if (m_Fd >= 0)
      ::close(m_Fd);
  }
  CSettingsLock(const CSettingsLock&) = delete;
  CSettingsLock& operator=(const CSettingsLock&) = delete;

  // Takes the lock, waiting up to waitMs for another holder to let it go.
  bool Take(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      // Never a link, and never a pipe to wait at.
      const int fd = ::open(m_Path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
      if (fd < 0) {
        m_Failure = errno == EACCES || errno == EPERM || errno == EROFS ? Failure::Permission : Failure::Other;
        return false;
      }
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        m_Failure = Failure::Other;
        return false;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Still the file at that place: a lock file of an older program
        // that its holder removed as it let it go is no lock any more.
        struct stat there {};
        if (::lstat(m_Path.c_str(), &there) == 0 && there.st_dev == opened.st_dev && there.st_ino == opened.st_ino) {
          m_Fd = fd;
          return true;
        }
        ::close(fd);
        continue;
      }
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK && error != EINTR) {
        m_Failure = Failure::Other;
        return false;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        m_Failure = Failure::Held;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  Failure Why() const { return m_Failure; }

private:
  std::string m_Path;
  int m_Fd = -1;
  Failure m_Failure = Failure::None;
};

// Older programs took the lock with a stale-lock take-over that left
// "<lock>.rmlock" (and ".rmlock.rmlock" ...) when they were killed in it.
bool IsOldTakeOverName(const QString& name, const QString& lock) {
  if (!name.startsWith(lock) || name.size() == lock.size())
    return false;
  QStringView rest = QStringView(name).mid(lock.size());
  const QLatin1String step(".rmlock");
  while (rest.startsWith(step))
    rest = rest.mid(step.size());
  return rest.isEmpty();
}
} // namespace

int RemoveLeftSettingsWrites(const QString& iniPath) {
  const QFileInfo info(iniPath);
  const QString lockPath = iniPath + QStringLiteral(".lock");
  // A pipe there would hold the lock's read for ever, and a device or a
  // link would be replaced as a stale lock.
  if (!SettingsLockUnfit(lockPath.toStdString()).empty())
    return 0;
  // The lock every writer takes around each write.
  CSettingsLock lock(lockPath.toStdString());
  if (!lock.Take(0))
    return 0;
  const QString file = info.fileName();
  const QString lockName = file + QStringLiteral(".lock");
  const QDir folder = info.absoluteDir();
  int removed = 0;
  for (const QString& name : folder.entryList({file + QStringLiteral(".*")},
                                              QDir::Files | QDir::Hidden | QDir::System)) {
    if (!IsSettingsWriteName(name, file) && !IsOldTakeOverName(name, lockName))
      continue;
    const std::string path = folder.filePath(name).toStdString();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ::unlink(path.c_str()) == 0)
      ++removed;
  }
  return removed;
}

std::string SettingsFileUnfit(const std::string& path) {
  struct stat st {};
  // Not there (or not reachable): it is made, or the write says why not.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    return {};
  return KindReason(path, st.st_mode);
}

std::string SettingsLockUnfit(const std::string& lockPath) {
  struct stat st {};
  if (::lstat(lockPath.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    return {};
  return KindReason(lockPath, st.st_mode);
}

namespace {
const QString kOrganization = QStringLiteral("Qel Technologies");

// Where QSettings keeps the user's files of the maker, learnt without
// reading the one asked for: from the name it gives a file of another name
// beside it, which is not there.
QString UserSettingsPath(const QString& application) {
  const QSettings probe(QSettings::IniFormat, QSettings::UserScope, kOrganization,
                        QStringLiteral(".qel-settings-place"));
  return QFileInfo(probe.fileName()).absolutePath() + QLatin1Char('/') + application + QStringLiteral(".ini");
}

// "a//b/" and "/a/b" are "a/b", as QSettings names its keys.
QString NormalKey(const QString& key) {
  QString normal;
  normal.reserve(key.size());
  for (const QChar c : key) {
    if (c == QLatin1Char('/') && (normal.isEmpty() || normal.endsWith(QLatin1Char('/'))))
      continue;
    normal += c;
  }
  if (normal.endsWith(QLatin1Char('/')))
    normal.chop(1);
  return normal;
}

// The bytes of the settings file at path (none when there is no file):
// false with why when it cannot be read. Only a regular file is opened
// (without waiting), and it must still be one once open.
bool ReadSettingsBytes(const std::string& path, QByteArray& bytes, std::string& why) {
  bytes.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT)
      return true;
    why = path + " cannot be read (" + ErrnoText(errno) + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = KindReason(path, st.st_mode);
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = path + " cannot be read (" + ErrnoText(errno) + ")";
    return false;
  }
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok)
    why = KindReason(path, st.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      why = path + " cannot be read (" + ErrnoText(errno) + ")";
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

// The folders the private copies of settings are made in: the temporary
// folder the environment names, and /tmp when that takes none.
const char kCopyFolderPrefix[] = "qel-settings-";

std::vector<std::string> CopyBases() {
  std::vector<std::string> bases;
  const std::string named = QDir::tempPath().toStdString();
  if (!named.empty())
    bases.push_back(named);
  if (named != "/tmp")
    bases.push_back("/tmp");
  return bases;
}

// Reads `bytes` as an INI file of settings (in a private copy QSettings
// alone sees), lays `changes` over them, and gives all the values and, when
// asked for, the file's bytes afterwards. False with why. The copy's folder
// is held while it lives, so a process killed meanwhile leaves one that the
// next start takes for a leftover (RemoveLeftSettingsCopies).
bool MergeSettings(const QByteArray& bytes, const std::map<QString, QVariant>& changes,
                   std::map<QString, QVariant>& values, QByteArray* merged, std::string& why) {
  std::unique_ptr<CHeldFolder> folder;
  for (const std::string& base : CopyBases()) {
    folder = std::make_unique<CHeldFolder>(base, kCopyFolderPrefix);
    if (folder->IsValid())
      break;
  }
  if (!folder || !folder->IsValid()) {
    why = "no private folder could be made for its copy (" + (folder ? folder->Error() : std::string()) + ")";
    return false;
  }
  const QString file = QString::fromStdString(folder->Path()) + QStringLiteral("/settings.ini");
  {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
      why = "its copy could not be written (" + out.errorString().toStdString() + ")";
      return false;
    }
  }
  if (CSettingsProfile::s_WhileCopied)
    CSettingsProfile::s_WhileCopied();
  QSettings settings(file, QSettings::IniFormat);
  if (merged && settings.status() == QSettings::FormatError) {
    why = "the file is not a settings file";
    return false;
  }
  for (const auto& [key, value] : changes)
    settings.setValue(key, value);
  if (merged) {
    settings.sync();
    QFile in(file);
    if (settings.status() != QSettings::NoError || !in.open(QIODevice::ReadOnly)) {
      why = "its copy could not be written";
      return false;
    }
    *merged = in.readAll();
  }
  values.clear();
  for (const QString& key : settings.allKeys())
    values[key] = settings.value(key);
  return true;
}

// Why a new file cannot be made or written in a folder.
std::string WriteReason(int error, const std::string& folder) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
    return "the disk is full";
  case EACCES:
  case EPERM:
  case EROFS:
    return "its folder " + folder + " cannot be written to";
  case ENOENT:
    return "its folder " + folder + " does not exist";
  default:
    return "the file could not be written (" + ErrnoText(error) + ")";
  }
}

// Writes `bytes` as the settings file at path: to a new 0600 file beside
// the file (beside the file a link leads to; the link stays) that is
// renamed over it, so a failure keeps the old file whole. Only a regular
// file or none is replaced. False with why.
bool WriteSettingsBytes(const std::string& path, const QByteArray& bytes, std::string& why) {
  std::string target = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT)
        break;
      why = "the file could not be written (" + ErrnoText(errno) + ")";
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode)) {
        why = KindReason(path, st.st_mode);
        return false;
      }
      if (::access(target.c_str(), W_OK) != 0) {
        why = "the file is read-only";
        return false;
      }
      break;
    }
    if (links == 40) {
      why = "it is a link that leads round in a circle";
      return false;
    }
    std::vector<char> to(PATH_MAX + 1);
    const ssize_t n = ::readlink(target.c_str(), to.data(), to.size() - 1);
    if (n < 0) {
      why = "the file could not be written (" + ErrnoText(errno) + ")";
      return false;
    }
    const std::string next(to.data(), static_cast<size_t>(n));
    target = !next.empty() && next[0] == '/' ? next : FolderOf(target) + "/" + next;
  }
  const std::string folder = FolderOf(target);
  struct stat folderStat {};
  const int folderError =
      ::stat(folder.c_str(), &folderStat) != 0 ? errno : (S_ISDIR(folderStat.st_mode) ? 0 : ENOTDIR);
  if (folderError != 0) {
    why = (target == path ? "its folder " + folder : "it is a link to " + target + ", whose folder " + folder) +
          (folderError == ENOENT    ? std::string(" does not exist")
           : folderError == ENOTDIR ? std::string(" is not a folder")
                                    : " cannot be reached (" + ErrnoText(folderError) + ")");
    return false;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    why = WriteReason(errno, folder);
    return false;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  bool ok = true;
  for (qsizetype written = 0; ok && written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n > 0)
      written += n;
    else if (n < 0 && errno == EINTR)
      continue;
    else {
      why = WriteReason(n < 0 ? errno : ENOSPC, folder);
      ok = false;
    }
  }
  if (ok && ::fsync(fd) != 0) {
    why = WriteReason(errno, folder);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    why = WriteReason(errno, folder);
    ok = false;
  }
  // What stands at the file's place now: only a regular file or none is
  // replaced.
  struct stat st {};
  if (ok && ::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = KindReason(path, st.st_mode);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    why = WriteReason(errno, folder);
    ok = false;
  }
  if (!ok)
    ::unlink(temp.c_str());
  return ok;
}
} // namespace

int RemoveLeftSettingsCopies() {
  int removed = 0;
  for (const std::string& base : CopyBases())
    removed += RemoveAbandonedFolders(base, kCopyFolderPrefix);
  return removed;
}

struct CSettingsProfile::Shared {
  std::string m_Path;    // absolute
  std::string m_Program; // in the sentence that says the settings are not kept
  std::string m_NotKept;
  std::map<QString, QVariant> m_Values;
  // What this process wrote since the last write of the file.
  std::map<QString, QVariant> m_Changes;
  // Each value as this process last read it (with the default it read for
  // one the file lacked) or wrote it: writing it again is no change, so the
  // file keeps what another process wrote there meanwhile.
  std::map<QString, QVariant> m_Known;
  // Counts the changes this process made.
  unsigned long m_Generation = 0;
};

namespace {
// One lock for the open files' values and their writes.
std::mutex& SettingsGuard() {
  static std::mutex guard;
  return guard;
}

std::map<std::string, std::weak_ptr<CSettingsProfile::Shared>>& OpenSettings() {
  static std::map<std::string, std::weak_ptr<CSettingsProfile::Shared>> open;
  return open;
}

void NarrowToPrivate(const std::string& path) {
  // Never anything but a regular file: a pipe would hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
    (void)::fchmod(fd, 0600);
  ::close(fd);
}

void LoadSettings(CSettingsProfile::Shared& s) {
  RemoveLeftSettingsCopies();
  std::string unfit = SettingsFileUnfit(s.m_Path);
  if (unfit.empty())
    unfit = SettingsLockUnfit(s.m_Path + ".lock");
  if (unfit.empty()) {
    RemoveLeftSettingsWrites(QString::fromStdString(s.m_Path));
    QByteArray bytes;
    // A file that cannot be read (say, another user's) reads as empty; its
    // write says why it fails.
    if (!ReadSettingsBytes(s.m_Path, bytes, unfit) && SettingsFileUnfit(s.m_Path).empty())
      unfit.clear();
    else if (unfit.empty() && !MergeSettings(bytes, {}, s.m_Values, nullptr, unfit))
      unfit = s.m_Path + " cannot be read: " + unfit;
  }
  if (!unfit.empty()) {
    s.m_Values.clear();
    s.m_NotKept = "The settings are not kept: " + unfit + ". " + s.m_Program + " runs with its default settings.";
    return;
  }
  NarrowToPrivate(s.m_Path);
}

bool SyncSettings(CSettingsProfile::Shared& s, std::string* error) {
  if (!s.m_NotKept.empty() || s.m_Changes.empty())
    return true;
  const auto fail = [&](const std::string& why) {
    if (error) {
      *error = "Unable to save the settings to " + s.m_Path + ": " + why + ".";
      // A file that is there (or may be, in a folder out of reach) stays.
      struct stat st {};
      if (::stat(s.m_Path.c_str(), &st) == 0 ? S_ISREG(st.st_mode) : errno != ENOENT && errno != ENOTDIR)
        *error += " The old settings file was kept.";
    }
    return false;
  };
  // What stands at the file's place and the lock's now: a write would
  // replace a device or a folder's place, or wait for a pipe.
  const std::string lockPath = s.m_Path + ".lock";
  if (std::string unfit = SettingsLockUnfit(lockPath); !unfit.empty())
    return fail(unfit);
  if (std::string unfit = SettingsFileUnfit(s.m_Path); !unfit.empty())
    return fail(unfit);
  const std::string folder = FolderOf(s.m_Path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 && errno == ENOENT)
    return fail("its folder " + folder + " does not exist");
  CSettingsLock lock(lockPath);
  if (!lock.Take(10000)) {
    switch (lock.Why()) {
    case CSettingsLock::Failure::Held:
      return fail("another program holds its lock " + lockPath);
    case CSettingsLock::Failure::Permission:
      return fail("its folder " + folder + " cannot be written to");
    default:
      return fail("its lock " + lockPath + " could not be taken");
    }
  }
  // Laid over what the file holds now: what other processes wrote since
  // stays.
  QByteArray bytes;
  std::string why;
  if (!ReadSettingsBytes(s.m_Path, bytes, why))
    return fail(why);
  std::map<QString, QVariant> values;
  QByteArray merged;
  if (!MergeSettings(bytes, s.m_Changes, values, &merged, why) || !WriteSettingsBytes(s.m_Path, merged, why))
    return fail(why);
  s.m_Values = std::move(values);
  s.m_Changes.clear();
  return true;
}
} // namespace

void (*CSettingsProfile::s_WhileCopied)() = nullptr;

CSettingsProfile::CSettingsProfile() : CSettingsProfile(QStringLiteral("Qel"), "Velmora") {}

CSettingsProfile::CSettingsProfile(const QString& application, const std::string& program) {
  const std::string path = UserSettingsFile(application);
  // The folder is the program's own: the user's alone.
  MakePrivateFolder(FolderOf(path));
  Share(path, program);
}

void CSettingsProfile::Share(const std::string& path, const std::string& program) {
  // Every profile of one file in this process shares its values.
  std::lock_guard<std::mutex> guard(SettingsGuard());
  auto& open = OpenSettings();
  if (auto found = open.find(path); found != open.end())
    m_Shared = found->second.lock();
  if (!m_Shared) {
    m_Shared = std::make_shared<Shared>();
    m_Shared->m_Path = path;
    m_Shared->m_Program = program;
    LoadSettings(*m_Shared);
    open[path] = m_Shared;
  }
}

CSettingsProfile::CSettingsProfile(const std::string& iniPath) {
  Share(QDir::cleanPath(QFileInfo(QString::fromStdString(iniPath)).absoluteFilePath()).toStdString(), "Velmora");
}

CSettingsProfile::~CSettingsProfile() {
  std::lock_guard<std::mutex> guard(SettingsGuard());
  // The last profile of the file writes what is left, as QSettings did;
  // a failure here has no one to tell (a failing Sync told already).
  if (m_Shared.use_count() == 1) {
    SyncSettings(*m_Shared, nullptr);
    OpenSettings().erase(m_Shared->m_Path);
  }
  m_Shared.reset();
}

std::string CSettingsProfile::UserSettingsFile(const QString& application) {
  return QDir::cleanPath(UserSettingsPath(application)).toStdString();
}

int CSettingsProfile::GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const {
  QVariant v = Read(KeyPath(section, key), QString::number(defaultValue));
  bool ok = false;
  int value = v.toString().trimmed().toInt(&ok);
  return ok ? value : defaultValue;
}

double CSettingsProfile::GetProfileDouble(std::string_view section, std::string_view key,
                                          double defaultValue) const {
  double value = defaultValue;
  const QVariant v = Read(KeyPath(section, key), QString::fromStdString(FormatDouble(defaultValue)));
  if (!ParseDouble(TextOf(v), value))
    return defaultValue;
  return value;
}

std::string CSettingsProfile::GetProfileString(std::string_view section, std::string_view key,
                                               std::string_view defaultValue) const {
  return TextOf(Read(KeyPath(section, key),
                     QString::fromUtf8(defaultValue.data(), static_cast<qsizetype>(defaultValue.size()))));
}

std::string CSettingsProfile::TextOf(const QVariant& v) {
  // A text that held commas was stored as a list.
  if (v.typeId() == QMetaType::QStringList)
    return v.toStringList().join(QLatin1Char(',')).toStdString();
  return v.toString().toStdString();
}

void CSettingsProfile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
  Write(KeyPath(section, key), value, [value](const QVariant& known) {
    bool ok = false;
    return known.toString().trimmed().toInt(&ok) == value && ok;
  });
}

void CSettingsProfile::WriteProfileDouble(std::string_view section, std::string_view key, double value) {
  const std::string text = FormatDouble(value);
  Write(KeyPath(section, key), QString::fromStdString(text), [&text](const QVariant& known) {
    double was = 0;
    double now = 0;
    return ParseDouble(TextOf(known), was) && ParseDouble(text, now) && was == now;
  });
}

void CSettingsProfile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  Write(KeyPath(section, key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())),
        [value](const QVariant& known) { return TextOf(known) == value; });
}

bool CSettingsProfile::HasValue(std::string_view section, std::string_view key) const {
  std::lock_guard<std::mutex> guard(SettingsGuard());
  return m_Shared->m_Values.contains(NormalKey(KeyPath(section, key)));
}

QVariant CSettingsProfile::Value(const QString& key) const { return Read(key, QVariant()); }

QVariant CSettingsProfile::Read(const QString& key, const QVariant& defaultValue) const {
  const QString normal = NormalKey(key);
  std::lock_guard<std::mutex> guard(SettingsGuard());
  const auto found = m_Shared->m_Values.find(normal);
  const QVariant value = found == m_Shared->m_Values.end() ? QVariant() : found->second;
  m_Shared->m_Known[normal] = value.isValid() ? value : defaultValue;
  return value.isValid() ? value : defaultValue;
}

void CSettingsProfile::SetValue(const QString& key, const QVariant& value) {
  Write(key, value, [&value](const QVariant& known) { return known == value; });
}

void CSettingsProfile::Write(const QString& key, const QVariant& value,
                             const std::function<bool(const QVariant& known)>& same) {
  const QString normal = NormalKey(key);
  std::lock_guard<std::mutex> guard(SettingsGuard());
  if (const auto known = m_Shared->m_Known.find(normal); known != m_Shared->m_Known.end() && same(known->second))
    return;
  m_Shared->m_Values[normal] = value;
  m_Shared->m_Changes[normal] = value;
  m_Shared->m_Known[normal] = value;
  ++m_Shared->m_Generation;
}

unsigned long CSettingsProfile::Generation() const {
  std::lock_guard<std::mutex> guard(SettingsGuard());
  return m_Shared->m_Generation;
}

bool CSettingsProfile::Sync(std::string* error) {
  std::lock_guard<std::mutex> guard(SettingsGuard());
  return SyncSettings(*m_Shared, error);
}

std::string CSettingsProfile::FileName() const { return m_Shared->m_Path; }

std::string CSettingsProfile::NotKeptReason() const {
  std::lock_guard<std::mutex> guard(SettingsGuard());
  return m_Shared->m_NotKept;
}
bool CSettingsProfile::ParseDouble(const std::string& text, double& value) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  if (p < end && *p == '+')
    ++p;
  double v = 0;
  auto [ptr, ec] = std::from_chars(p, end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

std::string CSettingsProfile::FormatDouble(double value) {
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 14);
  if (ec != std::errc())
    return "0.00000000000000";
  return std::string(buf, ptr);
}
