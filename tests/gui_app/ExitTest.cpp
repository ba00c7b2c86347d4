// The program ends when it is told to: File > Exit with every kind of window
// open, and SIGTERM while a save question waits for an answer. Qel's own run
// goes in a child process (under Xvfb where available, for the 3D window's
// OpenGL), driven into the state by a small probe, on a session bus of its
// own: a developer's desktop has a bus, which the tests stand for with one
// of theirs, and a Qel on it would take another's file. Each probe runs in a
// process group of its own, which the test ends whole.
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/gui_app/probe/OptionDialogs.h"
#include "tests/support/EventWait.h"
#include "tests/support/gui/ChildReady.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(QEL_EXIT_PROBE)

namespace {

class ProgramExitTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    char pattern[] = "/tmp/qel-exit-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_Root = pattern;
    QDir().mkpath(QString::fromStdString(m_Root + "/run"));
    QFile::setPermissions(QString::fromStdString(m_Root + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(QString::fromStdString(m_Root + "/config/Qel Technologies"));
    QFile ini(QString::fromStdString(m_Root + "/config/Qel Technologies/Qel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[%General]\nFirstTime=0\n");
    ini.close();
    m_Path = m_Root + "/rec.qel";
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    for (int n = 0; n < 3; ++n) {
      auto* var = new CPar(("n" + std::to_string(n)).c_str(), 1000.0, 0);
      for (int32_t t = 7 * n; t < 20000; t += 40 + 10 * n)
        var->m_Timestamps.push_back(t);
      doc.m_Neurons.push_back(var);
    }
    doc.m_EndTick = 20001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(m_Path), 1);
    StartDesktopBus();
  }
  void TearDown() override {
    EndProbes();
    if (m_DesktopBus.state() != QProcess::NotRunning) {
      m_DesktopBus.kill();
      m_DesktopBus.waitForFinished(kChildLimitMs);
    }
    // A set-up that stopped before making its folder has none: an empty
    // path is the current folder, which is not the test's to remove.
    if (!m_Root.empty())
      QDir(QString::fromStdString(m_Root)).removeRecursively();
  }
  // A session bus as a desktop has one, named by the environment every
  // probe inherits.
  void StartDesktopBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
      return;
    m_DesktopBus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
    ASSERT_TRUE(m_DesktopBus.waitForStarted(kChildLimitMs)) << m_DesktopBus.errorString().toStdString();
    QByteArray out;
    ASSERT_TRUE(WaitForChild(m_DesktopBus, [&] {
      out += m_DesktopBus.readAllStandardOutput();
      return out.contains('\n');
    })) << "the desktop's bus said no address";
    m_DesktopAddress = QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
  }
  // Ends every process a probe started, whatever state it is in: the
  // probe's process group goes whole (xvfb-run's X server, dbus-run-session's
  // bus, the probe), then the test reaps its child.
  void EndProbes() {
    for (auto* probe : {&m_Qel, &m_Other}) {
      const qint64 group = probe == &m_Qel ? m_Group : m_OtherGroup;
      if (group > 0)
        ::kill(-static_cast<pid_t>(group), SIGKILL);
      if (probe->state() != QProcess::NotRunning) {
        probe->kill();
        probe->waitForFinished(kChildLimitMs);
      }
    }
  }
  // The processes below `root` now, found through /proc.
  static std::set<long> Descendants(long root) {
    std::map<long, long> parents;
    if (DIR* proc = ::opendir("/proc")) {
      while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
          continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
          continue;
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
      }
      ::closedir(proc);
    }
    std::set<long> below{root};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [pid, parent] : parents)
        if (below.count(parent) && below.insert(pid).second)
          grew = true;
    }
    below.erase(root);
    return below;
  }
  // Whether the process has ended (gone, or a zombie nobody reaped yet).
  static bool Ended(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
      return true;
    return line[line.rfind(')') + 2] == 'Z';
  }

  // Starts the probe in the given mode (with more of its environment); the
  // pid of Qel's process once it is there.
  long StartProbe(const char* mode, const std::string& png,
                  const std::vector<std::pair<QString, QString>>& more = {}) {
    const long pid = StartProbeIn(m_Qel, mode, png, more);
    m_Pid = pid;
    return pid;
  }
  long StartProbeIn(QProcess& qel, const char* mode, const std::string& png,
                    const std::vector<std::pair<QString, QString>>& more, const QString& errorFile = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : more)
      env.insert(name, value);
    env.insert(QStringLiteral("HOME"), QString::fromStdString(m_Root));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_Root + "/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_Root + "/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(m_Root + "/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(m_Root + "/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_Root + "/run"));
    env.insert(QStringLiteral("QEL_PROBE_MODE"), QString::fromLatin1(mode));
    env.insert(QStringLiteral("QEL_PROBE_PNG"), QString::fromStdString(GuiTestOutputDir() + "/" + png));
    if (!m_DesktopAddress.isEmpty())
      env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_DesktopAddress);
    QStringList args{QStringLiteral(QEL_EXIT_PROBE), QString::fromStdString(m_Path), QStringLiteral("-nologo")};
#if defined(QEL_XVFB_RUN)
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    args.prepend(QStringLiteral("-a"));
    args.prepend(QStringLiteral(QEL_XVFB_RUN));
#else
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
    // A bus of its own, whatever bus the test's environment names.
    const QString busOfItsOwn = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (!busOfItsOwn.isEmpty())
      args.prepend(QStringLiteral("--"));
    const QString program = busOfItsOwn.isEmpty() ? args.takeFirst() : busOfItsOwn;
    qel.setProcessEnvironment(env);
    qel.setProcessChannelMode(errorFile.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    if (!errorFile.isEmpty())
      qel.setStandardErrorFile(errorFile);
    // A process group of its own, which EndProbes ends whole.
    qel.setChildProcessModifier([] { ::setpgid(0, 0); });
    qel.start(program, args);
    if (!qel.waitForStarted(kChildLimitMs)) {
      ADD_FAILURE() << "the probe did not start: " << qel.errorString().toStdString();
      return 0;
    }
    (&qel == &m_Qel ? m_Group : m_OtherGroup) = qel.processId();
    // The probe prints "ready <pid>" once its state is reached.
    QByteArray out;
    const bool ready = WaitForChild(qel, [&] {
      out += qel.readAllStandardOutput();
      return out.contains('\n');
    });
    if (!ready || !out.startsWith("ready ")) {
      ADD_FAILURE() << "the probe did not print its \"ready <pid>\" line within " << ChildLimitText() << "; "
                    << ChildState(qel) << "; it printed: " << out.toStdString();
      return 0;
    }
    return out.mid(6).trimmed().toLong();
  }
  // Runs the dialog named (OptionDialogs.h; " unchanged" after the name:
  // OK on it as it opens) in a probe of the "dialogs" mode, and waits until
  // the program waits for the user again; false when it never came back.
  bool RunDialog(QProcess& qel, const std::string& line) {
    qel.write((line + "\n").c_str());
    QByteArray out;
    const QByteArray kept = QByteArray::fromStdString("kept " + line + "\n");
    if (WaitForChild(qel, [&] {
          out += qel.readAllStandardOutput();
          return out.contains(kept);
        }))
      return true;
    ADD_FAILURE() << "the probe did not report \"" << line << "\" kept within " << ChildLimitText() << "; "
                  << ChildState(qel) << "; it printed: " << out.toStdString();
    return false;
  }
  std::string SettingsFile() const { return m_Root + "/config/Qel Technologies/Qel.ini"; }
  // The settings file as the runs before left it.
  void WriteSettings() const {
    QFile ini(QString::fromStdString(SettingsFile()));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[%General]\nFirstTime=0\n");
  }
  // The value of an option row: the folder stands for its mark.
  static std::string Stored(const COptionDialogRow& row, const std::string& folder) {
    return std::string(row.m_Stored) == "<folder>" ? folder : row.m_Stored;
  }
  QString StoredValue(const QString& key) const {
    return QSettings(QString::fromStdString(SettingsFile()), QSettings::IniFormat).value(key).toString();
  }
  // How the process ended, waiting for its end up to the limit: "it ended
  // with exit code 0" for a clean end.
  std::string End() {
    m_Qel.waitForFinished(kChildLimitMs);
    return ChildState(m_Qel);
  }

  std::string m_Root;
  std::string m_Path;
  QProcess m_Qel;
  QProcess m_Other; // a second program on the same settings
  long m_Pid = 0;
  long m_OtherPid = 0;
  qint64 m_Group = 0;
  qint64 m_OtherGroup = 0;
  QProcess m_DesktopBus;
  QString m_DesktopAddress;
};

// Whatever state a probe is in, the test ends every process it started: the
// X server and the bus of the probe too.
TEST_F(ProgramExitTest, EveryProcessAProbeStartedEndsWithTheTest) {
  const long pid = StartProbe("signal", "exit_processes_end.png");
  ASSERT_GT(pid, 0);
  const std::set<long> started = Descendants(m_Qel.processId());
  EXPECT_TRUE(started.count(pid)) << "the probe is among the processes found";
  EndProbes();
  for (const long p : started) {
    std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_TRUE(WaitFor([p] { return Ended(p); }))
        << "process " << p << " (" << name << ") still runs";
  }
}

TEST_F(ProgramExitTest, FileExitEndsTheProgramWithEveryWindowOpen) {
  const long pid = StartProbe("exit", "exit_all_windows.png");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(End(), "it ended with exit code 0") << "after File > Exit, within " << ChildLimitText();
  EXPECT_FALSE(QImage(QString::fromStdString(GuiTestOutputDir() + "/exit_all_windows.png")).isNull());
}

TEST_F(ProgramExitTest, SigtermEndsTheProgramWhileASaveQuestionWaits) {
  const long pid = StartProbe("signal", "exit_save_question.png");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
  // A clean shutdown, not the last-resort alarm's (a signal, or its exit
  // code under xvfb-run).
  EXPECT_EQ(End(), "it ended with exit code 0") << "after SIGTERM, within " << ChildLimitText();
}

// OK in any dialog that edits a stored option reaches the settings file by
// the time the program waits for the user again: a kill right after it
// (kill -9, a crash), which skips the exit's write, keeps what every dialog
// of the list set. The temporary folder the killed run leaves goes with the
// next start.
TEST_F(ProgramExitTest, WhatEveryOptionsDialogSetOutlivesAKill) {
  const std::string folder = m_Root + "/chosen/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const QString temp = QString::fromStdString(m_Root + "/temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  const std::string text = m_Root + "/columns.txt";
  {
    QFile columns(QString::fromStdString(text));
    ASSERT_TRUE(columns.open(QIODevice::WriteOnly));
    columns.write("a\tb\n1\t2\n3\t4\n");
  }
  // The runs' temporary folders there.
  auto runFolders = [&] { return QDir(temp).entryList({QStringLiteral("Qel-*")}, QDir::Dirs | QDir::Hidden).size(); };
  const std::vector<std::pair<QString, QString>> env = {{QStringLiteral("QEL_PROBE_FOLDER"), QString::fromStdString(folder)},
                                                        {QStringLiteral("QEL_PROBE_TEXT"), QString::fromStdString(text)},
                                                        {QStringLiteral("TMPDIR"), temp}};
  WriteSettings();
  const long pid = StartProbe("dialogs", "", env);
  ASSERT_GT(pid, 0);
  for (const COptionDialogRow& row : kOptionDialogs) {
    SCOPED_TRACE(row.m_Dialog);
    ASSERT_TRUE(RunDialog(m_Qel, row.m_Dialog));
    EXPECT_EQ(StoredValue(QString::fromLatin1(row.m_Key)).toStdString(), Stored(row, folder))
        << "after OK in \"" << row.m_Dialog << "\", the program waiting";
  }
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  End();
  for (const COptionDialogRow& row : kOptionDialogs)
    EXPECT_EQ(StoredValue(QString::fromLatin1(row.m_Key)).toStdString(), Stored(row, folder))
        << "after OK in \"" << row.m_Dialog << "\" and a kill";
  EXPECT_EQ(runFolders(), 1) << "the killed run leaves its folder";
  ASSERT_GT(StartProbe("dialogs", "", env), 0);
  EXPECT_EQ(runFolders(), 1) << "the running one's folder, and none of the killed run's";
}

// Two programs on one settings file: each OK, and each exit, writes only
// what that program changed, so neither lays its old values over the
// other's choices, also when its OK changed nothing.
TEST_F(ProgramExitTest, TwoRunsOnOneProfileKeepEachOthersChoices) {
  const std::string folder = m_Root + "/chosen/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const std::vector<std::pair<QString, QString>> env = {{QStringLiteral("QEL_PROBE_FOLDER"), QString::fromStdString(folder)}};
  WriteSettings();
  const long first = StartProbe("dialogs", "", env);
  ASSERT_GT(first, 0);
  const long second = m_OtherPid = StartProbeIn(m_Other, "dialogs", "", env);
  ASSERT_GT(second, 0);
  const auto lynx = [&] { return StoredValue(QStringLiteral("Lynx/LynxUseMinTSAsBeg")).toStdString(); };
  const auto scripts = [&] { return StoredValue(QStringLiteral("General/ScriptDir")).toStdString(); };
  ASSERT_TRUE(RunDialog(m_Qel, "Data Import Options"));
  ASSERT_EQ(lynx(), "1");
  ASSERT_TRUE(RunDialog(m_Other, "Velmora options"));
  EXPECT_EQ(lynx(), "1") << "after the second's OK in \"Velmora options\"";
  ASSERT_TRUE(RunDialog(m_Other, "Script Options"));
  ASSERT_EQ(scripts(), folder);
  ASSERT_TRUE(RunDialog(m_Qel, "Script Options unchanged"));
  EXPECT_EQ(scripts(), folder) << "after the first's OK in \"Script Options\" that changed nothing";
  ASSERT_TRUE(RunDialog(m_Qel, "Velmora options unchanged"));
  EXPECT_EQ(StoredValue(QStringLiteral("General/TemplateDir")).toStdString(), folder);
  // The second is killed; the first ends as a user ends it.
  ASSERT_EQ(::kill(static_cast<pid_t>(second), SIGKILL), 0);
  m_Other.waitForFinished(kChildLimitMs);
  ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGTERM), 0);
  EXPECT_EQ(End(), "it ended with exit code 0");
  EXPECT_EQ(lynx(), "1");
  EXPECT_EQ(scripts(), folder);
  EXPECT_EQ(StoredValue(QStringLiteral("General/TemplateDir")).toStdString(), folder);
}

// SIGTERM ends the program within a few seconds, by the alarm when closing
// its windows takes longer (a loaded machine, at a logout): the settings
// were written first, so the alarm's end keeps them (here the recent file
// the run opened, which only the exit wrote before).
TEST_F(ProgramExitTest, SigtermKeepsTheSettingsWhenTheShutdownOutlastsItsGrace) {
  WriteSettings();
  const long pid = StartProbe("hang", "");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
  End();
  EXPECT_EQ(StoredValue(QStringLiteral("Recent File List/File1")).toStdString(), m_Path)
      << "after SIGTERM and a shutdown that never ended";
}

// SIGTERM under a log whose reader takes nothing, and a shutdown that
// outlasts its grace: the alarm that ends it says how many lines of the log
// were left out, as the last line the reader gets.
TEST_F(ProgramExitTest, SigtermPastItsGraceCountsTheLogsLinesLeftOut) {
  WriteSettings();
  const std::string fifo = m_Root + "/log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader's end, open first so that the probe's open does not wait;
  // nothing is read until the program has ended.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closeReader{reader};
  const long pid = StartProbeIn(m_Qel, "hang", "", {{QStringLiteral("QEL_PROBE_LOG_LINES"), QStringLiteral("3000")}},
                                QString::fromStdString(fifo));
  m_Pid = pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
  End();
  std::string log;
  char bytes[4096];
  for (ssize_t n; (n = ::read(reader, bytes, sizeof bytes)) > 0;)
    log.append(bytes, static_cast<size_t>(n));
  ASSERT_FALSE(log.empty());
  ASSERT_EQ(log.back(), '\n') << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  // After the probe's last line (the wrappers of the run may add their own
  // word of the alarm after it).
  const size_t lastProbe = log.rfind("exit probe: line ");
  ASSERT_NE(lastProbe, std::string::npos);
  const std::string last = log.substr(lastProbe);
  EXPECT_NE(last.find("lines of this log were left out here"), std::string::npos) << "the log ends: " << last;
  // What the reader got of the probe's lines and the count add up to them.
  size_t got = 0;
  for (size_t at = log.find("exit probe: line "); at != std::string::npos; at = log.find("exit probe: line ", at + 1))
    if (log.find('\n', at) != std::string::npos)
      ++got;
  long long counted = 0;
  for (size_t at = log.find("Velmora: "); at != std::string::npos; at = log.find("Velmora: ", at + 1))
    if (log.compare(at, 9, "Velmora: ") == 0 && log.find(" lines of this log were left out", at) ==
                                                    log.find_first_not_of("0123456789", at + 9))
      counted += std::atoll(log.c_str() + at + 9);
  EXPECT_GE(static_cast<long long>(got) + counted, 3000) << got << " lines read, " << counted << " counted";
}

// SIGTERM while a box of the start waits for its answer (the folder for
// temporary files cannot be made: TMPDIR is read-only) ends the run as at
// any other box: at once and with exit code 0, not by the alarm that ends a
// shutdown that hangs.
TEST_F(ProgramExitTest, SigtermEndsTheStartWhileItsBoxWaits) {
  WriteSettings();
  // Root writes into a read-only folder: for root a TMPDIR that is a file
  // takes the same road.
  const std::string tmp = m_Root + "/readonly-tmp";
  if (::geteuid() == 0) {
    QFile file(QString::fromStdString(tmp));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  } else {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp)));
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(tmp), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  const long pid = StartProbe("startbox", "", {{QStringLiteral("QEL_PROBE_TMPDIR"), QString::fromStdString(tmp)}});
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
  EXPECT_EQ(End(), "it ended with exit code 0") << "after SIGTERM at the start's box";
  QFile::setPermissions(QString::fromStdString(tmp), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
}

} // namespace

#endif
