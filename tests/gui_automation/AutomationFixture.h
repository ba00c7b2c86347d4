#pragma once
// Qel as a program of its own on a private session bus (ctest runs this
// program under dbus-run-session), driven from this process as a client.
#include "tests/support/gui/ChildReady.h"
#include "tests/support/gui/GuiAppEnv.h"

#include "analyses/AnalysisTypes.h"
#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

inline const QString kService = QStringLiteral("Qel.Application");

// The outcome of one call: its error name and text, or the first value.
struct CallResult {
  QString error;
  QString message;
  QVariant value;
  bool ok() const { return error.isEmpty(); }
};

inline CallResult ResultOf(const QDBusMessage& reply) {
  CallResult r;
  if (reply.type() == QDBusMessage::ErrorMessage) {
    r.error = reply.errorName();
    r.message = reply.errorMessage();
  } else if (reply.type() == QDBusMessage::ReplyMessage) {
    if (!reply.arguments().isEmpty())
      r.value = reply.arguments().front();
  } else {
    r.error = QStringLiteral("no reply");
  }
  return r;
}

inline QString PathValue(const CallResult& r) { return r.value.value<QDBusObjectPath>().path(); }

inline CPar* MakeNeuron(const char* name, std::vector<int32_t> ticks, int type = 0) {
  auto* var = new CPar(name, 1000.0, type);
  var->m_Timestamps = std::move(ticks);
  return var;
}

// A recording written by the program's own writer: two neurons, the
// whole-file interval and, when asked, three events. 10000 ticks, 10 s at
// 1 kHz unless another frequency is given.
inline void WriteRecording(const std::string& path, bool withEvents, double frequency = 1000.0,
                           const std::string& comment = "two neurons") {
  CQelDoc doc;
  doc.m_TimestampFrequency = frequency;
  std::vector<int32_t> steady, early;
  for (int32_t t = 0; t < 10000; t += 250)
    steady.push_back(t);
  for (int32_t t = 0; t < 5000; t += 100)
    early.push_back(t);
  doc.m_Neurons.push_back(MakeNeuron("steady", steady));
  doc.m_Neurons.push_back(MakeNeuron("early", early));
  if (withEvents)
    for (const char* name : {"Ev1", "Ev2", "Ev3"})
      doc.m_Events.push_back(MakeNeuron(name, {100, 2000, 3000}, 1));
  auto* all = new CPar("AllFile", PAR_INTERVALS);
  all->m_Value = 1000.0;
  all->m_Timestamps = {0};
  all->m_Ends = {10000};
  doc.m_Intervals.push_back(all);
  doc.m_StartTick = 500;
  doc.m_EndTick = 10001;
  doc.m_Comment = comment;
  for (auto* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Intervals})
    for (CPar* var : *list)
      var->m_Value = frequency;
  doc.UpdateVariableLists(SELECT_NEURONS);
  ASSERT_EQ(doc.SaveToPath(path), 1);
}

// A recording whose neurons each hold every tick twice: its open repairs
// them and reports 20 lines per neuron, each naming its file.
inline void WriteRepeatedTicks(const std::string& path, int neurons) {
  CQelDoc doc;
  doc.m_TimestampFrequency = 1000.0;
  for (int n = 0; n < neurons; ++n) {
    std::vector<int32_t> ticks;
    for (int32_t t = 0; t < 40; ++t)
      ticks.insert(ticks.end(), {t * 10, t * 10});
    doc.m_Neurons.push_back(MakeNeuron(("rep" + std::to_string(n)).c_str(), ticks));
  }
  doc.m_EndTick = 1000;
  doc.UpdateVariableLists(SELECT_NEURONS);
  ASSERT_EQ(doc.SaveToPath(path), 1);
}

class AutomationTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "run this program under dbus-run-session";
    char pattern[] = "/tmp/qel-automation-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_Root = pattern;
    for (const char* sub : {"/run", "/config/Qel Technologies", "/data/Qel/Templates/Default", "/files"})
      QDir().mkpath(QString::fromStdString(m_Root + sub));
    QFile::setPermissions(QString::fromStdString(m_Root + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile ini(QString::fromStdString(m_Root + "/config/Qel Technologies/Qel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[%General]\nFirstTime=0\n");
    ini.close();
    m_Recording = m_Root + "/files/rec.qel";
    WriteRecording(m_Recording, true);
    m_Quiet = m_Root + "/files/quiet.qel";
    WriteRecording(m_Quiet, false);
  }

  void TearDown() override {
    for (QProcess* p : {&m_Qel, &m_Second}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(15000))
          p->kill();
        p->waitForFinished(5000);
      }
    }
    // A set-up that stopped before making its folder has none: an empty
    // path is the current folder, which is not the test's to remove.
    if (!m_Root.empty())
      QDir(QString::fromStdString(m_Root)).removeRecursively();
  }

  QProcessEnvironment ChildEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(m_Root));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_Root + "/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_Root + "/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(m_Root + "/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(m_Root + "/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_Root + "/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : m_MoreEnvironment)
      env.insert(name, value);
    return env;
  }

  // Starts Qel for automation and waits until it owns the service; a grace
  // period in seconds replaces the default one. With captureLog its error
  // output (the log) is kept for QelLog instead of passed on.
  // With a log descriptor its error output goes there instead.
  void StartQel(int graceSeconds = 0, bool captureLog = false, int logFd = -1) {
    QProcessEnvironment env = ChildEnvironment();
    if (graceSeconds > 0)
      env.insert(QStringLiteral("QEL_AUTOMATION_GRACE"), QString::number(graceSeconds));
    m_Qel.setProcessEnvironment(env);
    m_Qel.setProcessChannelMode(captureLog ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    if (logFd >= 0)
      m_Qel.setChildProcessModifier([logFd] { ::dup2(logFd, STDERR_FILENO); });
    // In the folder of the test's files: a relative path would find them.
    m_Qel.setWorkingDirectory(QString::fromStdString(m_Root + "/files"));
    m_Qel.start(QStringLiteral(QEL_BINARY), {QStringLiteral("-Automation")});
    ASSERT_TRUE(m_Qel.waitForStarted(kChildLimitMs)) << "Qel did not start: " << m_Qel.errorString().toStdString();
    WaitForService();
  }
  // Until the started Qel owns the service: told by the bus as it happens,
  // for as long as it takes up to the limit.
  void WaitForService() {
    QDBusServiceWatcher watcher(kService, Bus(), QDBusServiceWatcher::WatchForRegistration);
    bool registered = false;
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, [&] {
      registered = true;
      loop.quit();
    });
    // A name taken before the watch began: asked once.
    registered = Bus().interface()->isServiceRegistered(kService).value();
    WaitForChild(m_Qel, [&] { return registered; }, kChildLimitMs, &loop);
    ASSERT_TRUE(registered || Bus().interface()->isServiceRegistered(kService).value())
        << "the started Qel did not take the bus name " << kService.toStdString() << " within "
        << ChildLimitText() << "; " << ChildState(m_Qel);
  }

  static QDBusConnection Bus() { return QDBusConnection::sessionBus(); }

  // What Qel wrote to its log so far (StartQel with captureLog).
  std::string QelLog() {
    m_Qel.waitForReadyRead(200);
    m_Log += m_Qel.readAllStandardError().toStdString();
    return m_Log;
  }
  // The log once it holds the text, read as Qel writes it, up to the limit.
  std::string QelLogWith(const std::string& text) {
    QElapsedTimer waited;
    waited.start();
    std::string log = QelLog();
    while (log.find(text) == std::string::npos && waited.elapsed() < kChildLimitMs &&
           m_Qel.state() == QProcess::Running)
      log = QelLog();
    return log;
  }

  static CallResult Call(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& args = {}, int timeoutMs = kChildLimitMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(args);
    return ResultOf(Bus().call(call, QDBus::Block, timeoutMs));
  }

  // Runs a bash script on this test's bus (no Qt client of ours in it);
  // its standard output, with the exit code in *exitCode (-1 when it hung).
  static QByteArray RunShell(const QString& script, int* exitCode, int timeoutMs = kChildLimitMs) {
    QProcess shell;
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    *exitCode = -1;
    if (!shell.waitForStarted(kChildLimitMs))
      return {};
    if (!shell.waitForFinished(timeoutMs)) {
      ADD_FAILURE() << "the script did not end within " << ChildLimitText(timeoutMs);
      shell.kill();
      shell.waitForFinished(5000);
      return shell.readAllStandardOutput();
    }
    *exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    const QByteArray errors = shell.readAllStandardError();
    if (*exitCode != 0)
      ADD_FAILURE() << "script failed: " << errors.toStdString();
    return shell.readAllStandardOutput();
  }
  static CallResult App(const QString& method, const QVariantList& args = {}) {
    return Call(QStringLiteral("/Application"), QStringLiteral("Qel.Application"), method, args);
  }
  static CallResult Doc(const QString& path, const QString& method, const QVariantList& args = {}) {
    return Call(path, QStringLiteral("Qel.Document"), method, args);
  }
  static CallResult GetProperty(const QString& name) {
    CallResult r = Call(QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("Get"), {QStringLiteral("Qel.Application"), name});
    if (r.ok())
      r.value = r.value.value<QDBusVariant>().variant();
    return r;
  }
  static CallResult SetProperty(const QString& name, int value) {
    return Call(QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Set"),
                {QStringLiteral("Qel.Application"), name, QVariant::fromValue(QDBusVariant(value))});
  }

  // Writes the default template of the analysis type into the child's
  // templates folder; the name to apply it by.
  std::string WriteDefaultTemplate(int type) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    doc.m_Neurons.push_back(MakeNeuron("steady", {0, 250, 500}));
    doc.UpdateVariableLists(SELECT_NEURONS);
    CBlock block(DRect(1.0, 1.0, 7.0, 7.0), type);
    block.SetFunction(type, &doc);
    block.SetDefaultAxisTitles();
    block.ResolveVariableParameters(&doc, 1, 1);
    const std::string name = std::string("Default/") + GetAnalysisShortName(type);
    EXPECT_EQ(block.SaveTemplate((m_Root + "/data/Qel/Templates/" + name + ".qtp").c_str(), 0, 0), 1);
    return name;
  }

  // More of the started Qel's environment.
  std::vector<std::pair<QString, QString>> m_MoreEnvironment;
  std::string m_Log;
  std::string m_Root;
  std::string m_Recording;
  std::string m_Quiet;
  QProcess m_Qel;
  QProcess m_Second;
};
