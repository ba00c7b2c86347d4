#pragma once
#include "platform/Options.h"

#include <memory>
#include <string>

class QSettings;
class QString;

// QSettings writes an INI file anew beside it ("<name>.XXXXXX", six letters,
// digits, '-' or '_', 0600) and renames it over the file; a process killed between
// the two leaves that whole copy for good. Removes such leftovers of the
// file at iniPath, holding the lock QSettings holds while it writes, so the
// new file of a process that writes it now is never taken; when another
// process holds the lock, nothing is removed (a later start does it).
// Returns how many were removed.
int RemoveLeftSettingsWrites(const QString& iniPath);

// The per-user profile of options: an INI file kept by QSettings under
// "Qel Technologies"/"Qel", with sections and keys. Doubles are text in the C
// locale: read strictly (leading blanks allowed, nothing may follow, else the
// default), written with 14 decimals. The file is the user's alone (0600),
// and the user's one lies in a folder of the user's alone (0700).
class CSettingsProfile : public IProfileStore {
public:
  CSettingsProfile(); // the user's file
  explicit CSettingsProfile(const std::string& iniPath); // a given file (tests)
  ~CSettingsProfile() override;

  int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const override;
  double GetProfileDouble(std::string_view section, std::string_view key, double defaultValue) const override;
  std::string GetProfileString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const override;
  std::string GetProfileString(std::string_view section, std::string_view key) const {
    return GetProfileString(section, key, {});
  }
  void WriteProfileInt(std::string_view section, std::string_view key, int value) override;
  void WriteProfileDouble(std::string_view section, std::string_view key, double value) override;
  void WriteProfileString(std::string_view section, std::string_view key, std::string_view value) override;
  bool HasValue(std::string_view section, std::string_view key) const;
  // Writes the settings to the file (which QSettings replaces whole, so a
  // failure keeps the old file); false with what failed and why in `error`.
  bool Sync(std::string* error = nullptr);

  QSettings& Settings() { return *m_Settings; }
  std::string FileName() const;

  static bool ParseDouble(const std::string& text, double& value);
  static std::string FormatDouble(double value);

private:
  void KeepFilePrivate(bool create);

  std::unique_ptr<QSettings> m_Settings;
};
