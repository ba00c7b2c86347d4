#pragma once
#include <memory>
#include <string>

class QSettings;

// The per-user profile of options: an INI file kept by QSettings under
// "Qel Technologies"/"Qel", with sections and keys.
class CSettingsProfile {
public:
  CSettingsProfile(); // the user's file
  explicit CSettingsProfile(const std::string& iniPath); // a given file (tests)
  ~CSettingsProfile();

  int GetProfileInt(const std::string& section, const std::string& key, int def) const;
  std::string GetProfileString(const std::string& section, const std::string& key,
                               const std::string& def = {}) const;
  bool WriteProfileInt(const std::string& section, const std::string& key, int value);
  bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
  bool HasValue(const std::string& section, const std::string& key) const;
  void Sync();

  QSettings& Settings() { return *m_Settings; }
  std::string FileName() const;

private:
  std::unique_ptr<QSettings> m_Settings;
};
