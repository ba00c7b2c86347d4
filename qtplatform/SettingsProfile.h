#pragma once
#include "platform/Options.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <string>

// A settings file is written anew beside it ("<name>.XXXXXX", six letters,
// digits, '-' or '_', 0600) and renamed over it; a process killed between
// the two leaves that whole copy for good. Removes such leftovers of the
// file at iniPath, holding the lock on "<name>.lock" every writer holds
// while it writes, so the new file of a process that writes it now is never
// taken; with them go the "<name>.lock.rmlock..." files that older
// programs' take-over of a stale lock left when killed in it. When another
// process holds the lock, or the lock's place holds anything but a regular
// file, nothing is removed. Returns how many were removed.
int RemoveLeftSettingsWrites(const QString& iniPath);

// Settings are read in a private copy of their file, in a folder of its own
// in the temporary folder ("qel-settings-<machine>-XXXXXX", held while it lives); a
// process killed meanwhile leaves that folder. Removes those that no process
// holds any more (of whatever process, in whatever process-id namespace);
// every first read of a settings file in a process does it. Returns how
// many were removed.
int RemoveLeftSettingsCopies();

// Why a settings file at path cannot be kept: "<path> is a pipe", "... is a
// folder" or "... is not a regular file" (links followed); empty when it is
// a regular file or is not there. Nothing is opened to tell.
std::string SettingsFileUnfit(const std::string& path);

// The same for the lock file beside a settings file, whose own place is
// looked at (a link is refused: taking a lock may replace it): empty when
// it is a regular file or is not there.
std::string SettingsLockUnfit(const std::string& lockPath);

// The per-user profile of options of a program: an INI file under
// "Qel Technologies" in the format QSettings reads and writes, with sections
// and keys. Doubles are text in the C locale: read strictly (leading blanks
// allowed, nothing may follow, else the default), written with 14 decimals.
// The file is the user's alone (0600), and the user's one lies in a folder
// of the user's alone (0700).
//
// The file is read once, when the first profile of it in this process is
// made; all profiles of one file in the process share its values, and what
// one writes the others read at once. A write that gives a value what this
// process last read or wrote for it (the default it read, for a value the
// file lacked) changes nothing: only what this process changed reaches the
// file, over what other processes wrote there. The file itself is written
// only by Sync (and by the last profile of it as it goes, when something is left to
// write), never on the event loop's own schedule: under the lock, the file
// is read again, this process's changes are laid over what it holds now,
// and the result goes to a new file beside it, renamed over it. Only a
// regular file (or one a link leads to; the link stays) or none is read
// and written, and only beside a lock that is a regular file or none; a
// pipe, a folder, a socket or a device is never opened, waited for or
// replaced. Found at the start, the settings live in memory for this run
// and are not kept (NotKeptReason); found by a later Sync, that Sync
// fails and says why.
class CSettingsProfile : public IProfileStore {
public:
  CSettingsProfile(); // Velmora's: the user's "Qel.ini"
  // The user's file of another program of the maker ("QelScript"), and the
  // program's name in the sentence that says the settings are not kept.
  CSettingsProfile(const QString& application, const std::string& program);
  explicit CSettingsProfile(const std::string& iniPath); // a given file (tests)
  ~CSettingsProfile() override;
  CSettingsProfile(const CSettingsProfile&) = delete;
  CSettingsProfile& operator=(const CSettingsProfile&) = delete;

  // Where the user's settings file of `application` lies.
  static std::string UserSettingsFile(const QString& application);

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
  // Writes this process's changes to the file (which is replaced whole, so
  // a failure keeps the old file); false with what failed and why in
  // `error`. Settings that are not kept are not written, and that is no
  // failure: it was said at the start (NotKeptReason).
  bool Sync(std::string* error = nullptr);
  // Counts this process's changes: a Sync has something new to write when
  // it moved since the last.
  unsigned long Generation() const;

  // A value stored under "section/key" (the bar layout); invalid when none.
  QVariant Value(const QString& key) const;
  void SetValue(const QString& key, const QVariant& value);
  std::string FileName() const;
  // Why the settings of this run are not kept, as a sentence; empty when
  // they are.
  std::string NotKeptReason() const;

  static bool ParseDouble(const std::string& text, double& value);
  static std::string FormatDouble(double value);

  // Called while the private copy of a settings file exists (tests end the
  // process there, as a kill would).
  static void (*s_WhileCopied)();

  struct Shared;

private:
  // The value, or the default when none is stored; either is what this
  // process knows of it from now on.
  QVariant Read(const QString& key, const QVariant& defaultValue) const;
  // Stores the value as a change unless `same` says the known one is it.
  void Write(const QString& key, const QVariant& value, const std::function<bool(const QVariant& known)>& same);
  static std::string TextOf(const QVariant& v);
  // Takes the store of `path` this process has open, or opens it.
  void Share(const std::string& path, const std::string& program);

  std::shared_ptr<Shared> m_Shared;
};
