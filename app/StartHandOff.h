#pragma once
// One Qel per session: a start that names a file while another Qel (started
// by the user) serves the session bus hands the file to that Qel, which
// opens it as File > Open does (an open file's window comes forward), and
// ends. Two programs on one file could each save over the other's edits.
// Starts for automation, and any start when no Qel answers, run as usual.
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <string>

class CQelApp;

// The object "/Start" (interface "Qel.Start") that the running Qel exports
// beside its automation object.
inline constexpr const char* kStartHandOffPath = "/Start";
inline constexpr const char* kStartHandOffInterface = "Qel.Start";

class CStartHandOff : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Qel.Start")
public:
  explicit CStartHandOff(CQelApp& app, QObject* parent = nullptr) : QObject(parent), m_App(app) {}

  // Milliseconds on the system's monotonic clock, which every program of
  // the session shares.
  static qint64 MonotonicMs();

public Q_SLOTS:
  // Answers at once; the file opens once no computation runs and no dialog
  // waits for the user, and the main window comes to the front. The path
  // must be absolute (error 1024 otherwise): Qel does not know the caller's
  // folder.
  void OpenFile(const QString& path);
  // The same, from a second start that waits for the answer until a time
  // of its own: a call that arrives after deadlineMs (MonotonicMs) is
  // answered error 1001 and not carried out, since its sender has gone on
  // to open the file itself.
  void OpenFileBy(const QString& path, qlonglong deadlineMs);

private:
  void OpenWhenFree(const QString& path, int tries);
  CQelApp& m_App;
};

// The path a start was given, absolute against the folder it was started
// in, whether or not a file is there; empty stays empty.
std::string AbsoluteStartPath(const std::string& path);

// The second start's side: true when a running Qel took the file (the
// caller then ends). The path goes over absolute (AbsoluteStartPath).
bool HandFileToRunningQel(const std::string& path);
