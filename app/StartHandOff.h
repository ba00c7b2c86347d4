#pragma once
// One Qel per session: a start that names a file while another Qel (started
// by the user) serves the session bus hands the file to that Qel, which
// opens it as File > Open does (an open file's window comes forward), and
// ends. Two programs on one file could each save over the other's edits.
// Starts for automation, and any start when no Qel answers, run as usual.
#include <QObject>
#include <QString>

#include <string>

class CQelApp;

// The object "/Start" (interface "Qel.Start") that the running Qel exports
// beside its automation object.
inline constexpr const char* kStartHandOffPath = "/Start";
inline constexpr const char* kStartHandOffInterface = "Qel.Start";

class CStartHandOff : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Qel.Start")
public:
  explicit CStartHandOff(CQelApp& app, QObject* parent = nullptr) : QObject(parent), m_App(app) {}

public Q_SLOTS:
  // Answers at once; the file opens once no computation runs and no dialog
  // waits for the user, and the main window comes to the front.
  void OpenFile(const QString& path);

private:
  void OpenWhenFree(const QString& path, int tries);
  CQelApp& m_App;
};

// The second start's side: true when a running Qel took the file (the
// caller then ends). The path is made absolute against this program's
// folder when it names an existing file or folder.
bool HandFileToRunningQel(const std::string& path);
