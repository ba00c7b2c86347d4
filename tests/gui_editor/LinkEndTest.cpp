// The editor when the Qel that started it goes away: under a running script
// and while it waits.
#include "tests/gui_editor/EditorFixture.h"

#include <QAction>
#include <QStatusBar>

#include <functional>

#include <unistd.h>

namespace {

using qelscript::CMainFrame;

const char kQelEnded[] =
    "The Velmora that started this QelScript has ended.\n\nIn order to run the script, please use Velmora to start "
    "QelScript:\n\n - Run Velmora Script\\New Script menu command to create a new script.\n\n - Double-click the "
    "script name in the Scripts view of the lower-left window\n   to run the existing script.";

void WaitUntil(const std::function<bool()>& done, int ms = kEventWaitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST_F(EditorTest, QelEndingUnderARunningScriptEndsTheRunAndKeepsTheText) {
  const long fakeQel = 4343;
  ListenAsQel(fakeQel);
  Start("@" + std::to_string(fakeQel));
  ASSERT_TRUE(WaitForFrames(1));
  m_App->m_SaveSetting = 0;
  const QString typed = QStringLiteral("Trace(\"long\")\nSleep(100000)\n");
  Active()->Editor()->setPlainText(typed);
  Active()->Doc().SetModifiedFlag(true);
  Active()->Doc().OnScriptRun();
  ASSERT_TRUE(WaitForFrames(2));
  ASSERT_EQ(m_App->m_Running, 1);
  ASSERT_NE(m_QelChannel, nullptr);
  m_QelChannel->SendText(SRP_OUTPUT, "long");
  WaitUntil([&] { return Active()->Output()->Text().find("long") != std::string::npos; });

  // Qel is killed: its end of the link closes without a word.
  m_Qel.reset();
  WaitUntil([&] { return m_App->m_Running == 0; });
  EXPECT_EQ(m_App->m_Running, 0);
  EXPECT_FALSE(m_App->HasProgram());
  EXPECT_NE(Active()->Output()->Text().find("Velmora has ended: the script no longer runs."), std::string::npos)
      << Active()->Output()->Text();
  EXPECT_TRUE(m_App->MainFrame()->Action(CMainFrame::ID_SCRIPT_RUN)->isEnabled());
  EXPECT_FALSE(m_App->MainFrame()->Action(CMainFrame::ID_SCRIPT_STOP)->isEnabled());
  // Nothing typed is lost.
  EXPECT_EQ(Active()->Editor()->toPlainText(), typed);
  EXPECT_TRUE(Active()->Doc().IsModified());

  // The next F5 says what happened and what to do.
  m_Messages.clear();
  Active()->Doc().OnScriptRun();
  ASSERT_EQ(m_Messages.size(), 1u);
  EXPECT_EQ(m_Messages[0], kQelEnded);
  EXPECT_EQ(m_App->m_Running, 0);
  EXPECT_EQ(Active()->Editor()->toPlainText(), typed);
}

TEST_F(EditorTest, QelEndingWhileIdleIsNamedByTheNextRun) {
  const long fakeQel = 4344;
  ListenAsQel(fakeQel);
  Start("@" + std::to_string(fakeQel));
  ASSERT_TRUE(WaitForFrames(1));
  m_Qel.reset();
  WaitUntil([&] { return !m_App->HasProgram(); });
  // Another Qel at the same place changes nothing: this editor belonged to
  // the one that ended.
  ListenAsQel(fakeQel);
  Active()->Editor()->setPlainText(QStringLiteral("Trace(1)\n"));
  Active()->Doc().OnScriptRun();
  ASSERT_EQ(m_Messages.size(), 1u);
  EXPECT_EQ(m_Messages[0], kQelEnded);
  EXPECT_EQ(m_App->m_Running, 0);
  EXPECT_EQ(Active()->Editor()->toPlainText(), QStringLiteral("Trace(1)\n"));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(m_Received.size(), 1u);
}

// An editor started without Qel keeps the message it always had.
TEST_F(EditorTest, AnEditorWithoutQelSaysHowToStartIt) {
  Start("");
  Active()->Doc().OnScriptRun();
  ASSERT_EQ(m_Messages.size(), 1u);
  EXPECT_EQ(m_Messages[0], std::string(kQelEnded).substr(std::string(kQelEnded).find("In order")));
}

// The status bar says "Ready" while idle and that a script runs while one
// does.
TEST_F(EditorTest, TheStatusBarSaysThatAScriptRuns) {
  const long fakeQel = 4345;
  ListenAsQel(fakeQel);
  Start("@" + std::to_string(fakeQel));
  ASSERT_TRUE(WaitForFrames(1));
  m_App->m_SaveSetting = 0;
  Active()->Editor()->setPlainText(QStringLiteral("Trace(1)\n"));
  QStatusBar* bar = m_App->MainFrame()->statusBar();
  EXPECT_EQ(bar->currentMessage().toStdString(), "Ready");
  m_App->MainFrame()->Action(CMainFrame::ID_SCRIPT_RUN)->trigger();
  ASSERT_TRUE(WaitForFrames(2));
  ASSERT_EQ(m_App->m_Running, 1);
  EXPECT_EQ(bar->currentMessage().toStdString(), "Script running. Shift+F5 stops it.");
  // A command's prompt has the bar for a while, then the message comes back.
  bar->showMessage(QStringLiteral("Run Script (F5)"));
  bar->clearMessage();
  WaitUntil([&] { return !bar->currentMessage().isEmpty(); });
  EXPECT_EQ(bar->currentMessage().toStdString(), "Script running. Shift+F5 stops it.");
  m_QelChannel->SendEmpty(SRP_RUN_DONE);
  WaitUntil([&] { return m_App->m_Running == 0; });
  EXPECT_EQ(bar->currentMessage().toStdString(), "Ready");
}
