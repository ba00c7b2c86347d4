// One Qel per session: a second start with a file hands the file to the Qel
// that runs (two programs on one private session bus) and ends; a start
// for automation still runs beside it.
#include "tests/gui_automation/AutomationFixture.h"

#include <csignal>

#include <sys/types.h>

namespace {

class StartHandOffTest : public AutomationTest {
protected:
  // Qel as the user starts it (no automation switch), owning the service,
  // in the test's folder unless another is given.
  void StartUsersQel(const QStringList& more = {}, const std::string& folder = {}) {
    m_Qel.setProcessEnvironment(ChildEnvironment());
    m_Qel.setProcessChannelMode(QProcess::ForwardedChannels);
    m_Qel.setWorkingDirectory(QString::fromStdString(folder.empty() ? m_Root : folder));
    m_Qel.start(QStringLiteral(QEL_BINARY), QStringList{QStringLiteral("-nologo")} + more);
    ASSERT_TRUE(m_Qel.waitForStarted(kChildLimitMs)) << "Qel did not start: " << m_Qel.errorString().toStdString();
    WaitForService();
  }
  // Starts a second Qel in the files' folder with the file as typed; its
  // exit code, or -1 when it was still running after the wait (as long as a
  // start takes, up to the limit).
  int SecondStart(const QString& file) { return SecondRun({file}, nullptr); }
  // A second Qel in the files' folder with these arguments; its exit code
  // (-1 when it was still running after the wait), and what it wrote to its
  // standard error when errors is given.
  int SecondRun(const QStringList& args, std::string* errors) {
    m_Second.setProcessEnvironment(ChildEnvironment());
    m_Second.setProcessChannelMode(errors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    m_Second.setWorkingDirectory(QString::fromStdString(m_Root + "/files"));
    m_Second.start(QStringLiteral(QEL_BINARY), args);
    const bool ended = m_Second.waitForStarted(kChildLimitMs) && m_Second.waitForFinished(kChildLimitMs);
    if (errors)
      *errors = m_Second.readAllStandardError().toStdString();
    if (!ended)
      return -1;
    return m_Second.exitStatus() == QProcess::NormalExit ? m_Second.exitCode() : -1;
  }
  // The running Qel's active document once it has one (the handed file
  // opens after the answer), "/" when none came within the limit.
  static QString ActiveDocumentSoon() {
    QElapsedTimer timer;
    timer.start();
    QString path = QStringLiteral("/");
    while (timer.elapsed() < kChildLimitMs) {
      const CallResult r = App(QStringLiteral("GetActiveDocument"));
      if (r.ok() && PathValue(r) != QStringLiteral("/"))
        return PathValue(r);
      QThread::msleep(100);
    }
    return path;
  }
};

TEST_F(StartHandOffTest, ASecondStartWithAFileHandsItToTheRunningQelAndEnds) {
  StartUsersQel();
  // A path relative to the second start's folder, which the first Qel does
  // not share.
  EXPECT_EQ(SecondStart(QStringLiteral("rec.qel")), 0) << "the second start ends once the file went over";
  const QString doc = ActiveDocumentSoon();
  ASSERT_NE(doc, QStringLiteral("/")) << "the running Qel opened the handed file";
  EXPECT_EQ(Doc(doc, QStringLiteral("GetDocPath")).value.toString().toStdString(), m_Recording);
  EXPECT_EQ(m_Qel.state(), QProcess::Running);

  // The same file again, by its absolute path: its document comes forward,
  // no second one is read.
  EXPECT_EQ(SecondStart(QString::fromStdString(m_Recording)), 0);
  QThread::msleep(500);
  EXPECT_EQ(PathValue(App(QStringLiteral("GetActiveDocument"))), doc);
  EXPECT_EQ(m_Qel.state(), QProcess::Running);
}

// A name the second start's folder does not hold goes over whole, from that
// folder: the running Qel, started elsewhere, must not open a file of the
// same name from its own folder.
TEST_F(StartHandOffTest, ASecondStartNamesItsFileFromItsOwnFolder) {
  ASSERT_TRUE(QFile::copy(QString::fromStdString(m_Recording), QString::fromStdString(m_Root + "/same.qel")));
  StartUsersQel();
  std::string errors;
  EXPECT_EQ(SecondRun({QStringLiteral("same.qel")}, &errors), 0) << errors;
  EXPECT_NE(errors.find("Qel: " + m_Root + "/files/same.qel went to the Qel that runs already."), std::string::npos)
      << errors;
}

// A file named on the command line by a relative path is the document's
// whole path.
TEST_F(StartHandOffTest, AFileFromTheCommandLineKeepsItsWholePath) {
  StartUsersQel({QStringLiteral("rec.qel")}, m_Root + "/files");
  const QString doc = ActiveDocumentSoon();
  ASSERT_NE(doc, QStringLiteral("/")) << "the command line's file opened";
  EXPECT_EQ(Doc(doc, QStringLiteral("GetDocPath")).value.toString().toStdString(), m_Recording);
}

// The running Qel was stopped while a second start waited for it: the second
// start gave up, opened the file in a program of its own, and the first,
// once it runs again, does not open the file as well.
TEST_F(StartHandOffTest, AHandOffItsSenderGaveUpOnIsNotCarriedOutLater) {
  StartUsersQel();
  const auto first = static_cast<pid_t>(m_Qel.processId());
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  m_Second.setProcessEnvironment(ChildEnvironment());
  m_Second.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  m_Second.setReadChannel(QProcess::StandardError);
  m_Second.setWorkingDirectory(QString::fromStdString(m_Root + "/files"));
  m_Second.start(QStringLiteral(QEL_BINARY), {QStringLiteral("rec.qel")});
  // The second start runs a program of its own once it gave up waiting.
  std::string errors;
  const bool gaveUp = WaitForChild(m_Second, [&] {
    errors += m_Second.readAllStandardError().toStdString();
    return errors.find("this Qel runs without automation") != std::string::npos;
  });
  ::kill(first, SIGCONT);
  ASSERT_TRUE(gaveUp) << "the second start did not say within " << ChildLimitText()
                      << " that it runs a program of its own; " << ChildState(m_Second) << "; it wrote: " << errors;
  // A file handed now opens; hand-offs open in the order they came.
  const CallResult handed = Call(QString::fromLatin1("/Start"), QStringLiteral("Qel.Start"), QStringLiteral("OpenFile"),
                                 {QString::fromStdString(m_Quiet)});
  ASSERT_TRUE(handed.ok()) << handed.message.toStdString();
  QString doc = ActiveDocumentSoon();
  ASSERT_NE(doc, QStringLiteral("/"));
  ASSERT_EQ(Doc(doc, QStringLiteral("GetDocPath")).value.toString().toStdString(), m_Quiet);
  ASSERT_TRUE(Doc(doc, QStringLiteral("CloseDocument")).ok());
  const CallResult left = App(QStringLiteral("GetActiveDocument"));
  EXPECT_EQ(left.error, QStringLiteral("Qel.Error.Code1025"))
      << "the first Qel opened " << (left.ok() ? Doc(PathValue(left), QStringLiteral("GetDocPath")).value.toString().toStdString() : std::string());
}

} // namespace
