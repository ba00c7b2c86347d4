// Qel as its own process, driven through the link the way the editor drives it.
#include "qtplatform/SrpChannel.h"
#include "scripting/EditorLink.h"
#include "scripting/NParser.h"
#include "tests/support/FakeScriptHost.h"
#include "tests/support/gui/ChildReady.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace {

// Makes the parent folders first, so a caller can name a file in a folder that isn't there yet. A
// failed open ends only this helper: the test is marked failed, but the caller runs on.
void WriteText(const std::string& path, const std::string& text) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

// Every test gets its own Qel process and its own temporary folder. Frames from Qel gather in
// m_Frames through the callback set in SetUp, while a test waits by processing events.
class RunLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qel-run-link-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_Root = pattern;
    QDir().mkpath(QString::fromStdString(m_Root + "/run"));
    // The runtime folder is for its owner alone, as the XDG rules ask of XDG_RUNTIME_DIR.
    QFile::setPermissions(QString::fromStdString(m_Root + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Keeps its trailing slash: the tests append bare file names to it.
    m_Scripts = m_Root + "/scripts/";
    QDir().mkpath(QString::fromStdString(m_Scripts));
    // QSettings reserves the plain General section for keys without a group, so a group really
    // named General is spelled %General in the file.
    WriteText(m_Root + "/config/Qel Technologies/Qel.ini",
              "[%General]\nFirstTime=0\nScriptDir=" + m_Scripts + "\n");

    // Starts from the caller's environment and redirects the home and XDG folders, so that Qel
    // reads the settings written above and leaves the user's own alone. The offscreen platform
    // needs no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(m_Root));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(m_Root + "/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(m_Root + "/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(m_Root + "/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(m_Root + "/state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_Root + "/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_Qel.setProcessEnvironment(env);
    m_Qel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_Qel.start(QStringLiteral(QEL_BINARY), {QStringLiteral("-nologo")});
    // Has to come before the socket path is built: the path contains the process id, which is 0
    // until the process runs.
    ASSERT_TRUE(m_Qel.waitForStarted(kChildLimitMs)) << "Qel did not start: " << m_Qel.errorString().toStdString();

    // Qel is ready for an editor once its socket is there.
    const std::string socket = SrpSocketPath(m_Root + "/run/qel", static_cast<long>(m_Qel.processId()));
    ASSERT_TRUE(WaitForChild(m_Qel, [&] { return QFileInfo::exists(QString::fromStdString(socket)); }))
        << "the started Qel did not make its socket " << socket << " within " << ChildLimitText() << "; "
        << ChildState(m_Qel);
    m_Link = std::make_unique<CSrpChannel>(socket);
    ASSERT_TRUE(m_Link->IsOpen()) << socket;
    // Set before the first send, so that no answer can arrive without a receiver.
    m_Link->m_OnFrame = [this](const SrpFrame& frame) { m_Frames.push_back(frame); };
    ASSERT_TRUE(m_Link->SendText(SRP_EDITOR_STARTED, std::to_string(::getpid())));
  }

  void TearDown() override {
    // TearDown also runs after an assertion has stopped SetUp, when there may be no link yet.
    if (m_Link) {
      m_Link->SendText(SRP_EDITOR_CLOSED, std::to_string(::getpid()));
      m_Link->Flush();
      m_Link.reset();
    }
    // Asks first and kills only after 15 seconds. The process should be gone before its folder is
    // removed below.
    if (m_Qel.state() != QProcess::NotRunning) {
      m_Qel.terminate();
      if (!m_Qel.waitForFinished(15000))
        m_Qel.kill();
      m_Qel.waitForFinished(5000);
    }
    // A set-up that stopped before making its folder has none: an empty
    // path is the current folder, which is not the test's to remove.
    if (!m_Root.empty())
      QDir(QString::fromStdString(m_Root)).removeRecursively();
  }

  // Runs a script file through Qel; the frames up to the end of the run.
  std::vector<SrpFrame> Run(const std::string& path) {
    // Without this, the closing SRP_RUN_DONE of an earlier run would end the wait at once.
    m_Frames.clear();
    EXPECT_TRUE(m_Link->SendText(SRP_RUN_FILE, path));
    QElapsedTimer timer;
    timer.start();
    // Only an SRP_RUN_DONE frame without data, as the newest frame, ends the wait early.
    while (timer.elapsed() < kChildLimitMs &&
           (m_Frames.empty() || m_Frames.back().m_Code != SRP_RUN_DONE || !m_Frames.back().m_Data.empty()))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(!m_Frames.empty() && m_Frames.back().m_Code == SRP_RUN_DONE)
        << "the end of the run of " << path << " did not come within " << ChildLimitText();
    // Returned as a copy, so a test can keep one run's frames while the next run clears the
    // member.
    return m_Frames;
  }

  std::string m_Root;
  std::string m_Scripts;
  QProcess m_Qel;
  std::unique_ptr<CSrpChannel> m_Link;
  std::vector<SrpFrame> m_Frames;
};

} // namespace

TEST_F(RunLinkTest, ScriptOutputAndErrorLineComeBack) {
  const std::string script = "Trace(\"hello\")\nx = 1\ny = sqrt(\"a\")\n";
  // The message the engine makes of that error, as a host shows it.
  CFakeScriptHost host;
  {
    // Running the same script in this process gives the expected text, so the test compares Qel's
    // message with the engine's own.
    CNParser parser(host);
    parser.SetScript(script);
    parser.SetRunning(1);
    parser.CompileAndRun();
  }
  ASSERT_EQ(host.m_Messages.size(), 1u);
  const std::string error = host.m_Messages[0].m_Text;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(error.rfind("Compiler>>> Error in line 3:   ", 0), 0u) << error;

  // The name has 121 characters and its folder 33, so the path sent is 154 long. It also carries
  // spaces and a comma.
  WriteText(m_Scripts + "a script with a name longer than one hundred and twenty-seven characters, "
                        "which the old link cut short without a word.qsc",
            script);
  const std::vector<SrpFrame> frames = Run(m_Scripts + "a script with a name longer than one hundred and "
                                                       "twenty-seven characters, which the old link cut short "
                                                       "without a word.qsc");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].m_Code, SRP_OUTPUT);
  EXPECT_EQ(SrpText(frames[0]), " hello");
  EXPECT_EQ(frames[1].m_Code, 1003);
  EXPECT_EQ(SrpText(frames[1]), error);
  EXPECT_EQ(frames[2].m_Code, SRP_RUN_DONE);

  // A path that cannot be run is refused with a message, and the run ends.
  const std::vector<SrpFrame> missing = Run(m_Scripts + "missing.qsc");
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].m_Code, SRP_MESSAGE);
  EXPECT_EQ(SrpText(missing[0]), "Unable to open the script file " + m_Scripts + "missing.qsc.\nUnable to open file " +
                                     m_Scripts + "missing.qsc: No such file or directory.");
  EXPECT_EQ(missing[1].m_Code, SRP_RUN_DONE);
}

TEST_F(RunLinkTest, TenthNestedRunScriptIsRefused) {
  // The script runs itself, so only a refusal can end the nesting.
  WriteText(m_Scripts + "rec.qsc", "RunScript(\"rec\")\n");
  const std::vector<SrpFrame> frames = Run(m_Scripts + "rec.qsc");
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().m_Code, SRP_RUN_DONE);
  bool refused = false;
  // The refusal may stand anywhere among the frames, so all are searched.
  for (const SrpFrame& f : frames)
    refused = refused || SrpText(f) == "Recursion is not supported.";
  EXPECT_TRUE(refused);
  // Qel goes on serving: a garbled frame and an unknown code change nothing.
  m_Link->Send(99, "x");
  m_Link->Send(SRP_STOP, "unexpected data");
  WriteText(m_Scripts + "ok.qsc", "Trace(\"still here\")\n");
  const std::vector<SrpFrame> after = Run(m_Scripts + "ok.qsc");
  // One output and one end: a reply to either stray frame, arriving during this run, would raise
  // the count.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(SrpText(after[0]), " still here");
}

// Stop ends a script in the middle of one long Sleep, not after it.
TEST_F(RunLinkTest, StopEndsAScriptInsideASleep) {
  WriteText(m_Scripts + "sleeps.qsc", "Trace(\"asleep\")\nSleep(600000)\nTrace(\"woke\")\n");
  // Run returns only at the end of a script, and this test must act in the middle, so it clears
  // and sends by itself.
  m_Frames.clear();
  ASSERT_TRUE(m_Link->SendText(SRP_RUN_FILE, m_Scripts + "sleeps.qsc"));
  // Looks at the newest frame only. That works for SRP_OUTPUT because the script sends nothing
  // more while it sleeps.
  const auto waitFor = [this](int32_t code) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kChildLimitMs && (m_Frames.empty() || m_Frames.back().m_Code != code))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_Frames.empty() && m_Frames.back().m_Code == code;
  };
  ASSERT_TRUE(waitFor(SRP_OUTPUT)) << "the script did not start";
  // Sent only after the output has come, so the script is known to be running.
  ASSERT_TRUE(m_Link->SendEmpty(SRP_STOP));
  // The Sleep is ten minutes long: an end within half of that is Stop's.
  EXPECT_TRUE(waitFor(SRP_RUN_DONE)) << "Stop did not end the sleeping script within " << ChildLimitText();
  // Had the script gone on after the Sleep, "woke" would be a third frame.
  ASSERT_EQ(m_Frames.size(), 2u);
  EXPECT_EQ(SrpText(m_Frames[0]), " asleep");
}
