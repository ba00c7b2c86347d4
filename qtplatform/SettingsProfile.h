#pragma once
#include "platform/Options.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <string>

class QSettings;

// QSettings writes an INI file anew beside it ("<name>.XXXXXX", six letters,
// digits, '-' or '_', 0600) and renames it over the file; a process killed between
// the two leaves that whole copy for good. Removes such leftovers of the
// file at iniPath, holding the lock QSettings holds while it writes, so the
// new file of a process that writes it now is never taken; when another
// process holds the lock, nothing is removed (a later start does it).
// Returns how many were removed.
int RemoveLeftSettingsWrites(const QString& iniPath);

// Why a settings file at path cannot be kept: "<path> is a pipe", "... is a
// folder" or "... is not a regular file" (links followed); empty when it is
// a regular file or is not there. Nothing is opened to tell.
std::string SettingsFileUnfit(const std::string& path);

// The per-user profile of options: an INI file kept by QSettings under
// "Qel Technologies"/"Qel", with sections and keys. Doubles are text in the C
// locale: read strictly (leading blanks allowed, nothing may follow, else the
// default), written with 14 decimals. The file is the user's alone (0600),
// and the user's one lies in a folder of the user's alone (0700).
// Only a regular file (or one a link leads to) is read and written: in place
// of anything else (a pipe would hold the start, a device would be replaced
// by the write) the settings live in memory for this run and are not kept.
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
  // Settings that are not kept are not written, and that is no failure: it
  // was said at the start (NotKeptReason).
  bool Sync(std::string* error = nullptr);

  // A value stored under "section/key" (the bar layout).
  QVariant Value(const QString& key) const;
  void SetValue(const QString& key, const QVariant& value);
  std::string FileName() const;
  // Why the settings of this run are not kept, as a sentence; empty when
  // they are.
  const std::string& NotKeptReason() const { return m_NotKept; }

  static bool ParseDouble(const std::string& text, double& value);
  static std::string FormatDouble(double value);

private:
  void KeepFilePrivate(bool create);
  // False, with the reason in m_NotKept, when m_Path is no file to keep.
  bool KeepsFile();

  std::unique_ptr<QSettings> m_Settings;
  std::string m_Path;
  std::string m_NotKept;
  std::map<QString, QVariant> m_Memory;
};
