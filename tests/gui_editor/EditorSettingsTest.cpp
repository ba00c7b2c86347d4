// The editor's settings file and its lock, and Velmora's settings file the
// editor reads, when something that is no regular file takes their place:
// at the start, while the editor runs, at File > Exit. Nothing waits on it,
// nothing replaces it, and a box says why.
#include "tests/gui_editor/EditorFixture.h"

#include "editor/ScriptOptionsDlg.h"
#include "platform/Options.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/OddPlaces.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

using qelscript::CMainFrame;

constexpr const char* kStored = "[Settings]\nWordWrap=1\n";

class EditorSettingsTest : public EditorTest {
protected:
  static std::string EditorIni() { return GuiTestRoot() + "/config/Qel Technologies/QelScript.ini"; }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Puts c at path (a pipe through `pipe`); empty, or why the case cannot
  // run here.
  static std::string Put(const OddPlaceCase& c, const std::string& path, std::optional<CFifoGuard>& pipe) {
    return PutOddPlace(c, path, GuiTestRoot() + "/odd-places", pipe);
  }
  bool WasSaid(const std::string& text) const {
    return std::find(m_Messages.begin(), m_Messages.end(), text) != m_Messages.end();
  }
  std::string AllSaid() const {
    std::string all;
    for (const std::string& m : m_Messages)
      all += "[" + m + "]";
    return all;
  }
  // File > Exit, and what the program does when its loop has ended.
  void Exit() {
    m_App->MainFrame()->Action(CMainFrame::ID_APP_EXIT)->trigger();
    QCoreApplication::processEvents();
    m_App->ExitInstance();
    m_App.reset();
  }
  void Reset() {
    TearDown();
    m_Messages.clear();
    SetUp();
  }
};

// Found at the start, in the file's place or the lock's: the defaults, a
// box that says why, and the exit writes nothing.
TEST_F(EditorSettingsTest, FoundAtTheStartTheyGiveTheDefaultsAndABox) {
  const std::string ini = EditorIni();
  for (const char* suffix : {"", ".lock"}) {
    for (const OddPlaceCase& c : kOddPlaces) {
      const std::string place = ini + suffix;
      SCOPED_TRACE(place + ": " + c.what);
      Reset();
      WriteFile(ini, kStored);
      std::optional<CFifoGuard> pipe;
      if (const std::string why = Put(c, place, pipe); !why.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
        continue;
      }
      Start("@0");
      ASSERT_NE(Active(), nullptr);
      EXPECT_EQ(Active()->Editor()->lineWrapMode(), QPlainTextEdit::NoWrap) << "not the default";
      EXPECT_EQ(m_Messages, std::vector<std::string>{"The settings are not kept: " + place + c.says +
                                                     ". QelScript runs with its default settings."});
      Exit();
      EXPECT_EQ(m_Messages.size(), 1u) << AllSaid();
      ExpectOddPlaceKept(c, place, ini, kStored, pipe);
    }
  }
  ResetGuiTestFolders();
}

// Taking their place while the editor runs: a font chosen then, and File >
// Exit, are refused with the reason, the old file kept.
TEST_F(EditorSettingsTest, TakingTheirPlaceWhileItRunsStopsTheWritesWithTheReason) {
  const std::string ini = EditorIni();
  for (const char* suffix : {"", ".lock"}) {
    for (const OddPlaceCase& c : kOddPlaces) {
      const std::string place = ini + suffix;
      SCOPED_TRACE(place + ": " + c.what);
      Reset();
      WriteFile(ini, kStored);
      Start("@0");
      ASSERT_NE(Active(), nullptr);
      EXPECT_EQ(Active()->Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      std::optional<CFifoGuard> pipe;
      if (const std::string why = Put(c, place, pipe); !why.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
        continue;
      }
      const std::string refused = "Unable to save the settings to " + ini + ": " + place + c.says + "." +
                                  (*suffix ? " The old settings file was kept." : "");
      qelscript::CPadOutView::s_Settings.m_Font.m_Height = 15;
      Active()->Output()->SaveFont();
      QCoreApplication::processEvents();
      EXPECT_EQ(m_Messages, std::vector<std::string>{refused});
      Exit();
      EXPECT_EQ(m_Messages, (std::vector<std::string>{refused, refused}));
      ExpectOddPlaceKept(c, place, ini, kStored, pipe);
    }
  }
  ResetGuiTestFolders();
}

// OK in the editor's Options writes its settings file at once, as its font
// dialog does: what the file holds before any exit (all a kill leaves) has
// the choice.
TEST_F(EditorSettingsTest, OptionsOkReachesTheFileBeforeAnyExit) {
  const std::string ini = EditorIni();
  WriteFile(ini, "[Settings]\nSave=1\n");
  Start("@0");
  ASSERT_NE(Active(), nullptr);
  bool shown = false;
  qelscript::CScriptOptionsDlg::s_OnShown = [&](qelscript::CScriptOptionsDlg& dialog) {
    shown = true;
    dialog.SaveBox()->click();
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->text().remove(QLatin1Char('&')) == QStringLiteral("OK"))
        button->click();
  };
  m_App->MainFrame()->Action(CMainFrame::ID_OPTIONS)->trigger();
  qelscript::CScriptOptionsDlg::s_OnShown = {};
  EXPECT_TRUE(shown);
  EXPECT_EQ(QSettings(QString::fromStdString(ini), QSettings::IniFormat).value(QStringLiteral("Settings/Save")).toInt(),
            0);
  EXPECT_TRUE(m_Messages.empty()) << AllSaid();
  Exit();
}

// Started by Velmora's Script > New Script ("@<pid>", no file), the editor
// reads Velmora's settings file for the Scripts folder: in an odd place,
// it neither waits nor writes, and takes the default folder.
TEST_F(EditorSettingsTest, VelmorasSettingsInAnOddPlaceGiveTheDefaultScriptsFolder) {
  const std::string qelIni = GuiTestSettingsFile();
  std::string scripts = CCoreOptions::DefaultScriptDir();
  if (scripts.back() != '/')
    scripts += '/';
  for (const char* suffix : {"", ".lock"}) {
    for (const OddPlaceCase& c : kOddPlaces) {
      const std::string place = qelIni + suffix;
      SCOPED_TRACE(place + ": " + c.what);
      Reset();
      WriteFile(qelIni, "[%General]\nScriptDir=/s/scripts/\n");
      std::optional<CFifoGuard> pipe;
      if (const std::string why = Put(c, place, pipe); !why.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
        continue;
      }
      Start("@1234");
      ASSERT_NE(Active(), nullptr);
      EXPECT_EQ(m_App->m_ScriptFolder.toStdString(), scripts);
      Exit();
      EXPECT_EQ(TypeAt(place), c.type) << "replaced";
      if (pipe) {
        EXPECT_FALSE(pipe->Fired()) << "the editor waited on the pipe";
      }
    }
  }
  ResetGuiTestFolders();
}

} // namespace
