/*
 * Reads and writes options by section and key in an INI file, through one QSettings object that
 * each instance owns. Reads fall back to the caller's default when there is no value, and writes
 * report the state of that object.
 */
#include "platform/gui/SettingsProfile.h"

#include <QSettings>

namespace {
// QSettings takes the part before the slash as the group: "View" and "Zoom" give "View/Zoom".
// Reads and writes must both build their paths here to meet at the same value.
QString KeyPath(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}
} // namespace

CSettingsProfile::CSettingsProfile()
    : m_Settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Qel Technologies"), QStringLiteral("Qel"))) {}

CSettingsProfile::CSettingsProfile(const std::string& iniPath)
    : m_Settings(std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat)) {}

// Defined here, where QSettings is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
CSettingsProfile::~CSettingsProfile() = default;

int CSettingsProfile::GetProfileInt(const std::string& section, const std::string& key, int def) const {
  QVariant v = m_Settings->value(KeyPath(section, key));
  if (!v.isValid())
    return def;
  bool ok = false;
  // Values loaded from an INI file come back as text, so the number is parsed from text; anything
  // that is not wholly a decimal int gives the default.
  int value = v.toString().trimmed().toInt(&ok);
  return ok ? value : def;
}

std::string CSettingsProfile::GetProfileString(const std::string& section, const std::string& key,
                                               const std::string& def) const {
  QVariant v = m_Settings->value(KeyPath(section, key));
  if (!v.isValid())
    return def;
  return v.toString().toStdString();
}

bool CSettingsProfile::WriteProfileInt(const std::string& section, const std::string& key, int value) {
  m_Settings->setValue(KeyPath(section, key), value);
  // setValue changes the value in memory and QSettings writes the file later, so true does not yet
  // mean that it is on disk; Sync forces the write.
  return m_Settings->status() == QSettings::NoError;
}

bool CSettingsProfile::WriteProfileString(const std::string& section, const std::string& key,
                                          const std::string& value) {
  m_Settings->setValue(KeyPath(section, key), QString::fromStdString(value));
  return m_Settings->status() == QSettings::NoError;
}

bool CSettingsProfile::HasValue(const std::string& section, const std::string& key) const {
  return m_Settings->contains(KeyPath(section, key));
}

void CSettingsProfile::Sync() { m_Settings->sync(); }

std::string CSettingsProfile::FileName() const { return m_Settings->fileName().toStdString(); }
