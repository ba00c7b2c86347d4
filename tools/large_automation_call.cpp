// A call of 70 MB to a Qel started for automation: more than libdbus hands
// out before it stops reading a connection (63 MB) unless Qel raised that
// limit. It is refused at once, quoting 200 characters, and the interface
// still answers the next call. Carrying 70 MB through the bus takes seconds
// of processor time in three processes (minutes on a busy machine), so it
// is a developer's check run by hand after a change to the automation
// server's connection; the tests check the raised limit itself
// (InProcessTest.TheBusKeepsReadingCallsOf63MegabytesOrMore). Built with
// -DQEL_BUILD_LARGE_AUTOMATION_CALL=ON and the tests; run it as
//   dbus-run-session -- build/tests/large_automation_call
#include "tests/gui_automation/AutomationFixture.h"

namespace {

QString Code(int code) { return QStringLiteral("Qel.Error.Code%1").arg(code); }

} // namespace

TEST_F(AutomationTest, ACallOf70MegabytesIsRefusedAndQelAnswersAfterIt) {
  StartQel();
  const QString rec = PathValue(App(QStringLiteral("OpenDocument"), {QString::fromStdString(m_Recording)}));
  ASSERT_FALSE(rec.isEmpty());
  const std::string tooLong = "The path is longer than the system allows (4095 bytes, 255 in each name).";
  const QString huge = QStringLiteral("/") + QString(70 * 1000 * 1000, QLatin1Char('x'));
  const CallResult r = Call(QStringLiteral("/Application"), QStringLiteral("Qel.Application"),
                            QStringLiteral("OpenDocument"), {huge});
  EXPECT_EQ(r.error, Code(1024)) << r.message.left(300).toStdString();
  EXPECT_EQ(r.message.toStdString(),
            "Qel.OpenDocument() -- failed to open '/" + std::string(199, 'x') + "...'. " + tooLong);
  const CallResult after =
      Call(rec, QStringLiteral("Qel.Document"), QStringLiteral("GetVarCount"), {QStringLiteral("neuron")});
  EXPECT_TRUE(after.ok()) << after.error.toStdString() << " " << after.message.toStdString();
  EXPECT_EQ(after.value.toInt(), 2);
  EXPECT_EQ(m_Qel.state(), QProcess::Running);
}
