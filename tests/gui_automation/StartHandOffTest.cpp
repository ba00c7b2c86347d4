// One Qel per session: a second start with a file hands the file to the Qel
// that runs (two programs on one private session bus) and ends; a start
// for automation still runs beside it.
#include "tests/gui_automation/AutomationFixture.h"

namespace {

class StartHandOffTest : public AutomationTest {
protected:
  // Qel as the user starts it (no automation switch), owning the service.
  void StartUsersQel() {
    m_Qel.setProcessEnvironment(ChildEnvironment());
    m_Qel.setProcessChannelMode(QProcess::ForwardedChannels);
    m_Qel.setWorkingDirectory(QString::fromStdString(m_Root));
    m_Qel.start(QStringLiteral(QEL_BINARY), {QStringLiteral("-nologo")});
    ASSERT_TRUE(m_Qel.waitForStarted(10000));
    WaitForService();
  }
  // Starts a second Qel in the files' folder with the file as typed; its
  // exit code, or -1 when it was still running after the wait.
  int SecondStart(const QString& file) {
    m_Second.setProcessEnvironment(ChildEnvironment());
    m_Second.setProcessChannelMode(QProcess::ForwardedChannels);
    m_Second.setWorkingDirectory(QString::fromStdString(m_Root + "/files"));
    m_Second.start(QStringLiteral(QEL_BINARY), {file});
    if (!m_Second.waitForStarted(10000) || !m_Second.waitForFinished(30000))
      return -1;
    return m_Second.exitStatus() == QProcess::NormalExit ? m_Second.exitCode() : -1;
  }
  // The running Qel's active document once it has one (the handed file
  // opens after the answer), "/" when none came.
  static QString ActiveDocumentSoon() {
    QElapsedTimer timer;
    timer.start();
    QString path = QStringLiteral("/");
    while (timer.elapsed() < 30000) {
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

} // namespace
