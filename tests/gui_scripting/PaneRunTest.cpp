// A script a person starts from the Scripts pane without the editor: what it
// meets is shown in Qel, since no editor takes it.
#include "tests/support/gui/StartedApp.h"
#include "tests/support/EventWait.h"

#include "app/MainFrame.h"
#include "platform/Options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

class PaneRunTest : public StartedAppTest {
protected:
  static std::string WriteScript(const char* name, const std::string& text) {
    const fs::path path = fs::path(GetCoreOptions().m_ScriptDir) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }
  // Runs events until the (short) run has come and gone. A run is queued as
  // work for when Qel is idle (one posted to the frame queues it when its
  // event comes): work queued after it, from an event posted after the
  // start, runs once the run has begun, and the run has ended when no
  // script runs then.
  void RunToTheEnd(const std::function<void()>& start) {
    start();
    bool behind = false;
    QTimer::singleShot(0, m_App->MainFrame(), [this, &behind] { m_App->RunWhenIdle([&behind] { behind = true; }); });
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kEventWaitMs && (!behind || m_App->m_EditorScriptRunning))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(behind && !m_App->m_EditorScriptRunning) << "the run ended";
  }
  bool WasShown(const std::string& part) const {
    return std::any_of(m_Shown.begin(), m_Shown.end(),
                       [&part](const Shown& s) { return s.text.find(part) != std::string::npos; });
  }
  std::string AllShown() const {
    std::string all;
    for (const Shown& s : m_Shown)
      all += s.text + "\n---\n";
    return all;
  }
};

} // namespace

TEST_F(PaneRunTest, ItsErrorsAreShownWithTheirLine) {
  Start();
  ASSERT_EQ(m_App->m_EditorWnd, 0);
  const std::string script =
      WriteScript("fails.qsc", "x = 1\nd = OpenDocument(\"/nonexistent/none.plx\")\nTrace(\"after\")\n");
  RunToTheEnd([&] { m_App->StartScriptEditor(script, 1); });
  EXPECT_TRUE(WasShown("Error in line 2")) << AllShown();
  EXPECT_TRUE(WasShown("OpenDocument: failed to open document.")) << AllShown();
  EXPECT_FALSE(m_App->IsUnattended());
}

TEST_F(PaneRunTest, ItsDataReportIsShownAsTheGuiShowsIt) {
  Start();
  const std::string script = WriteScript("repeats.qsc", "d = NewDocument(1000)\n"
                                                        "e = NewEvent(d, 0)\n"
                                                        "AddTimestamp(e, 1)\n"
                                                        "d.ev = e\n"
                                                        "AddTimestamp(d.ev, 1)\n");
  RunToTheEnd([&] { m_App->StartScriptEditor(script, 1); });
  EXPECT_TRUE(WasShown("Velmora encountered the following problems in the data and fixed them:")) << AllShown();
  EXPECT_TRUE(WasShown("repeats previous timestamp and will be removed")) << AllShown();
}

TEST_F(PaneRunTest, AMissingScriptSaysSo) {
  Start();
  const std::string gone = GetCoreOptions().m_ScriptDir + "/gone.qsc";
  RunToTheEnd([&] { m_App->StartScriptEditor(gone, 1); });
  EXPECT_TRUE(WasShown("Unable to open the script file " + gone + ".")) << AllShown();
}

// A run the editor asked for belongs to the editor: with the editor gone its
// messages still never open a box in Qel.
TEST_F(PaneRunTest, AnEditorRunShowsNothingInQel) {
  Start();
  const std::string script = WriteScript("editor.qsc", "d = OpenDocument(\"/nonexistent/none.plx\")\n");
  RunToTheEnd([&] { m_App->MainFrame()->PostRunScript(script); });
  EXPECT_TRUE(m_Shown.empty()) << AllShown();
}
