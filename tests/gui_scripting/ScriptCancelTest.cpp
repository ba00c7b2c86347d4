// Esc and Ctrl+Break stop an endless script started from the Scripts pane or
// handed over by the editor, whichever window has the keyboard.
#include "tests/support/gui/RunEventsUntil.h"
#include "tests/support/gui/StartedApp.h"

#include "app/MainFrame.h"
#include "app/ScriptTreeCtrl.h"
#include "platform/Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardItem>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

namespace {

namespace fs = std::filesystem;

enum class Road { ScriptsPane, EditorRequest };
enum class Target { MainFrame, View };

struct CancelCase {
  const char* name;
  Road road;
  Target target;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class ScriptCancelTest : public StartedAppTest, public ::testing::WithParamInterface<CancelCase> {
protected:
  static fs::path WriteScript(const char* name, const std::string& text) {
    const fs::path path = fs::path(GetCoreOptions().m_ScriptDir) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
  }
};

TEST_P(ScriptCancelTest, AKeyStopsAnEndlessScript) {
  const CancelCase& c = GetParam();
  Start();
  const fs::path endless = WriteScript("endless.qsc", "i = 0\nwhile 1\n  i = i + 1\nend\n");
  const fs::path marker = fs::path(GetCoreOptions().m_ScriptDir) / "done.txt";
  fs::remove(marker);
  const fs::path finite =
      WriteScript("finite.qsc", "f = OpenFile(\"" + marker.string() + "\", \"w\")\nWriteLine(f, \"done\")\n"
                                "CloseFile(f)\n");

  ASSERT_NE(m_App->CreateNewDocument(1000.0), nullptr);
  QWidget* view = m_App->GetActiveView();
  ASSERT_NE(view, nullptr);
  QWidget* target = c.target == Target::View ? view : static_cast<QWidget*>(m_App->MainFrame());
  target->setFocus();

  // The key comes once the run has started, while the script pumps events,
  // as a user's would; the guard ends a run that never started or that the
  // key did not stop, minutes later.
  bool keyPressed = false;
  bool overdue = false;
  QTimer key;
  QObject::connect(&key, &QTimer::timeout, [&] {
    if (m_App->m_EditorScriptRunning != 1)
      return;
    key.stop();
    keyPressed = true;
    QTest::keyClick(target, c.key, c.modifiers);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    overdue = true;
    m_App->StopAllScripts();
  });
  key.start(20);
  guard.start(kEventWaitMs);
  [this, &c, &endless] {
    if (c.road == Road::ScriptsPane) {
      CScriptTreeCtrl* tree = m_App->m_pScriptTree;
      ASSERT_NE(tree, nullptr);
      tree->DisplayFolder(GetCoreOptions().m_ScriptDir, true);
      QStandardItem* root = tree->RootItem();
      ASSERT_GE(root->rowCount(), 1);
      tree->setCurrentIndex(root->child(0)->index()); // endless.qsc, before finite.qsc
      tree->StartCurrentScript(1);
    } else {
      m_App->MainFrame()->PostRunScript(endless.string());
    }
  }();
  ASSERT_TRUE(RunEventsUntil([&] { return (keyPressed && m_App->m_EditorScriptRunning == 0) || overdue; },
                             2 * kEventWaitMs));
  EXPECT_TRUE(keyPressed) << c.name << ": the script never started (the guard stopped the wait)";
  EXPECT_FALSE(overdue) << c.name << ": the key did not stop the script (the guard stopped it)";

  // The next run starts afresh: the key pressed for the last one does not stop it.
  m_App->MainFrame()->PostRunScript(finite.string());
  EXPECT_TRUE(RunEventsUntil([&] { return fs::exists(marker); })) << c.name << ": the next script was stopped too";
}

// Esc ends a script in the middle of one long Sleep: what follows it never
// runs.
TEST_F(ScriptCancelTest, EscEndsAScriptInsideASleep) {
  Start();
  const fs::path asleep = fs::path(GetCoreOptions().m_ScriptDir) / "asleep.txt";
  const fs::path woke = fs::path(GetCoreOptions().m_ScriptDir) / "woke.txt";
  fs::remove(asleep);
  fs::remove(woke);
  const auto write = [](const fs::path& path) {
    return "f = OpenFile(\"" + path.string() + "\", \"w\")\nCloseFile(f)\n";
  };
  // An hour's sleep: only the key ends it.
  const fs::path sleeps = WriteScript("sleeps.qsc", write(asleep) + "Sleep(3600000)\n" + write(woke));
  // The key comes once the script has gone to sleep.
  bool keyPressed = false;
  QTimer key;
  QObject::connect(&key, &QTimer::timeout, [&] {
    if (!fs::exists(asleep))
      return;
    key.stop();
    keyPressed = true;
    QTest::keyClick(m_App->MainFrame(), Qt::Key_Escape);
  });
  key.start(10);
  m_App->MainFrame()->PostRunScript(sleeps.string());
  const bool ended = RunEventsUntil([&] { return keyPressed && m_App->m_EditorScriptRunning == 0; });
  if (!ended)
    m_App->StopAllScripts();
  ASSERT_TRUE(ended) << (keyPressed ? "Esc did not end the script's sleep" : "the script did not go to sleep");
  EXPECT_FALSE(fs::exists(woke)) << "the script went on after its Sleep";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptCancelTest,
    ::testing::Values(
        CancelCase{"Esc on the main window, Scripts pane", Road::ScriptsPane, Target::MainFrame, Qt::Key_Escape, {}},
        CancelCase{"Esc on a view, Scripts pane", Road::ScriptsPane, Target::View, Qt::Key_Escape, {}},
        CancelCase{"Ctrl+Break on a view, editor run", Road::EditorRequest, Target::View, Qt::Key_Pause,
                   Qt::ControlModifier},
        CancelCase{"Ctrl+Break on the main window, editor run", Road::EditorRequest, Target::MainFrame,
                   Qt::Key_Pause, Qt::ControlModifier}));

} // namespace
