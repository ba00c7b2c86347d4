#include "qtplatform/SettingsProfile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFolder.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace {
QString KeyPath(std::string_view section, std::string_view key) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// "<file>." and six letters, digits, '-' or '_': the name QSettings gives a
// new file.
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
} // namespace

int RemoveLeftSettingsWrites(const QString& iniPath) {
  const QFileInfo info(iniPath);
  // The lock QSettings takes around each write; a lock of a process that
  // has ended is taken over.
  QLockFile lock(iniPath + QStringLiteral(".lock"));
  if (!lock.tryLock(0))
    return 0;
  const QString file = info.fileName();
  const QDir folder = info.absoluteDir();
  int removed = 0;
  for (const QString& name : folder.entryList({file + QStringLiteral(".??????")},
                                              QDir::Files | QDir::Hidden | QDir::System)) {
    if (!IsSettingsWriteName(name, file))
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
  // Not there (or not reachable): QSettings makes it, or says why not at
  // the write.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    return {};
  if (S_ISFIFO(st.st_mode))
    return path + " is a pipe";
  if (S_ISDIR(st.st_mode))
    return path + " is a folder";
  return path + " is not a regular file";
}

namespace {
const QString kOrganization = QStringLiteral("Qel Technologies");
const QString kApplication = QStringLiteral("Qel");

// Where QSettings keeps the user's file, learnt without reading it: from
// the name it gives a file of another name beside it, which is not there.
QString UserSettingsPath() {
  const QSettings probe(QSettings::IniFormat, QSettings::UserScope, kOrganization,
                        QStringLiteral(".qel-settings-place"));
  return QFileInfo(probe.fileName()).absolutePath() + QLatin1Char('/') + kApplication + QStringLiteral(".ini");
}
} // namespace

CSettingsProfile::CSettingsProfile() {
  const QString path = UserSettingsPath();
  m_Path = path.toStdString();
  // The folder is the program's own: the user's alone.
  MakePrivateFolder(QFileInfo(path).absolutePath().toStdString());
  if (!KeepsFile())
    return;
  m_Settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication);
  RemoveLeftSettingsWrites(m_Settings->fileName());
  KeepFilePrivate(true);
}

CSettingsProfile::CSettingsProfile(const std::string& iniPath) : m_Path(iniPath) {
  if (!KeepsFile())
    return;
  m_Settings = std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat);
  RemoveLeftSettingsWrites(m_Settings->fileName());
  KeepFilePrivate(false);
}

bool CSettingsProfile::KeepsFile() {
  const std::string unfit = SettingsFileUnfit(m_Path);
  if (unfit.empty())
    return true;
  m_NotKept = "The settings are not kept: " + unfit + ". Velmora runs with its default settings.";
  return false;
}

void CSettingsProfile::KeepFilePrivate(bool create) {
  // Made empty and 0600 before QSettings first writes it, as QSettings keeps
  // the mode of the file it replaces; narrowed when it let others in. Never
  // anything but a regular file: a pipe would hold the open.
  const std::string path = FileName();
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0)
    return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0)
    (void)::fchmod(fd, 0600);
  ::close(fd);
}

CSettingsProfile::~CSettingsProfile() = default;

int CSettingsProfile::GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const {
  QVariant v = Value(KeyPath(section, key));
  if (!v.isValid())
    return defaultValue;
  bool ok = false;
  int value = v.toString().trimmed().toInt(&ok);
  return ok ? value : defaultValue;
}

double CSettingsProfile::GetProfileDouble(std::string_view section, std::string_view key,
                                          double defaultValue) const {
  double value = defaultValue;
  if (!ParseDouble(GetProfileString(section, key), value))
    return defaultValue;
  return value;
}

std::string CSettingsProfile::GetProfileString(std::string_view section, std::string_view key,
                                               std::string_view defaultValue) const {
  QVariant v = Value(KeyPath(section, key));
  if (!v.isValid())
    return std::string(defaultValue);
  // A text that held commas was stored as a list.
  if (v.typeId() == QMetaType::QStringList)
    return v.toStringList().join(QLatin1Char(',')).toStdString();
  return v.toString().toStdString();
}

void CSettingsProfile::WriteProfileInt(std::string_view section, std::string_view key, int value) {
  SetValue(KeyPath(section, key), value);
}

void CSettingsProfile::WriteProfileDouble(std::string_view section, std::string_view key, double value) {
  WriteProfileString(section, key, FormatDouble(value));
}

void CSettingsProfile::WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  SetValue(KeyPath(section, key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

bool CSettingsProfile::HasValue(std::string_view section, std::string_view key) const {
  if (!m_Settings)
    return m_Memory.contains(KeyPath(section, key));
  return m_Settings->contains(KeyPath(section, key));
}

QVariant CSettingsProfile::Value(const QString& key) const {
  if (!m_Settings) {
    const auto found = m_Memory.find(key);
    return found == m_Memory.end() ? QVariant() : found->second;
  }
  return m_Settings->value(key);
}

void CSettingsProfile::SetValue(const QString& key, const QVariant& value) {
  if (!m_Settings) {
    m_Memory[key] = value;
    return;
  }
  m_Settings->setValue(key, value);
}

bool CSettingsProfile::Sync(std::string* error) {
  if (!m_Settings)
    return true;
  // What stands at the path now: the write would replace a device or a
  // folder's place, or wait for a pipe.
  if (const std::string unfit = SettingsFileUnfit(m_Path); !unfit.empty()) {
    if (error)
      *error = "Unable to save the settings to " + m_Path + ": " + unfit + ".";
    return false;
  }
  m_Settings->sync();
  KeepFilePrivate(false);
  if (m_Settings->status() == QSettings::NoError)
    return true;
  if (error) {
    // QSettings says only that it failed: the reason is looked for on disk.
    const std::string path = FileName();
    const std::string folder = QFileInfo(m_Settings->fileName()).absolutePath().toStdString();
    std::string why = "the file could not be written (the disk may be full)";
    if (m_Settings->status() == QSettings::FormatError)
      why = "the file is not a settings file";
    else if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
      why = "the file is read-only";
    else if (::access(folder.c_str(), W_OK) != 0)
      why = "its folder " + folder + " cannot be written to";
    *error = "Unable to save the settings to " + path + ": " + why + ". The old settings file was kept.";
  }
  return false;
}

std::string CSettingsProfile::FileName() const { return m_Settings ? m_Settings->fileName().toStdString() : m_Path; }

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
