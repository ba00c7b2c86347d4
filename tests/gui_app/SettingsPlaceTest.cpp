// Velmora's settings file and its lock, when something that is no regular
// file takes their place: at the start, while the program runs, at the
// quit. Nothing waits on it, nothing replaces it, and a box says why.
#include "qtplatform/SettingsProfile.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/OddPlaces.h"
#include "tests/support/gui/StartedApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

class SettingsPlaceTest : public StartedAppTest {
protected:
  // The settings file as an earlier run left it.
  static void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(GuiTestSettingsFile()).parent_path());
    std::ofstream(GuiTestSettingsFile(), std::ios::binary) << text;
  }
  // Puts c at path (a pipe through `pipe`); empty, or why the case cannot
  // run here.
  static std::string Put(const OddPlaceCase& c, const std::string& path, std::optional<CFifoGuard>& pipe) {
    return PutOddPlace(c, path, GuiTestRoot() + "/odd-places", pipe);
  }
  bool WasShown(const std::string& text) const {
    return std::any_of(m_Shown.begin(), m_Shown.end(), [&](const Shown& s) { return s.text == text; });
  }
  std::string AllShown() const {
    std::string all;
    for (const Shown& s : m_Shown)
      all += "[" + s.text + "]";
    return all;
  }
  void Quit() {
    m_App->ExitInstance();
    m_App.reset();
  }
};

constexpr const char* kStored = "[%General]\nKept=1\n";

// Found at the start, in the file's place or the lock's: the defaults, a
// note that says why, and the quit writes nothing.
TEST_F(SettingsPlaceTest, FoundAtTheStartTheyGiveTheDefaultsAndANote) {
  const std::string ini = GuiTestSettingsFile();
  for (const char* suffix : {"", ".lock"}) {
    for (const OddPlaceCase& c : kOddPlaces) {
      const std::string place = ini + suffix;
      SCOPED_TRACE(place + ": " + c.what);
      ResetGuiTestFolders();
      m_Shown.clear();
      WriteSettings(kStored);
      std::optional<CFifoGuard> pipe;
      if (const std::string why = Put(c, place, pipe); !why.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
        continue;
      }
      Start();
      EXPECT_EQ(m_App->Profile().GetProfileInt("General", "Kept", 0), 0);
      EXPECT_TRUE(WasShown("The settings are not kept: " + place + c.says +
                           ". Velmora runs with its default settings."))
          << AllShown();
      const size_t shown = m_Shown.size();
      m_App->Profile().WriteProfileInt("General", "Kept", 2);
      QCoreApplication::processEvents();
      Quit();
      EXPECT_EQ(m_Shown.size(), shown) << AllShown();
      ExpectOddPlaceKept(c, place, ini, kStored, pipe);
    }
  }
  ResetGuiTestFolders();
}

// Taking their place while the program runs: nothing writes the settings on
// its own meanwhile, and the quit's write is refused with the reason, the
// old file kept.
TEST_F(SettingsPlaceTest, TakingTheirPlaceWhileItRunsStopsTheWriteWithTheReason) {
  const std::string ini = GuiTestSettingsFile();
  for (const char* suffix : {"", ".lock"}) {
    for (const OddPlaceCase& c : kOddPlaces) {
      const std::string place = ini + suffix;
      SCOPED_TRACE(place + ": " + c.what);
      ResetGuiTestFolders();
      m_Shown.clear();
      WriteSettings(kStored);
      Start();
      EXPECT_EQ(m_App->Profile().GetProfileInt("General", "Kept", 0), 1);
      std::optional<CFifoGuard> pipe;
      if (const std::string why = Put(c, place, pipe); !why.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
        Quit();
        continue;
      }
      // A setting changes as the window's placement does, and the event
      // loop runs on.
      m_App->Profile().WriteProfileInt("General", "Kept", 2);
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      Quit();
      EXPECT_TRUE(WasShown("Unable to save the settings to " + ini + ": " + place + c.says + "." +
                           (*suffix ? " The old settings file was kept." : "")))
          << AllShown();
      ExpectOddPlaceKept(c, place, ini, kStored, pipe);
    }
  }
  ResetGuiTestFolders();
}

// A settings file that is a link into a folder that does not exist cannot
// be written there, and the box says so.
TEST_F(SettingsPlaceTest, ALinkIntoAMissingFolderSaysSo) {
  const std::string ini = GuiTestSettingsFile();
  const std::string missing = GuiTestRoot() + "/gone/away";
  std::filesystem::remove_all(GuiTestRoot() + "/gone");
  std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
  ASSERT_EQ(::symlink((missing + "/Qel.ini").c_str(), ini.c_str()), 0);
  Start();
  m_App->Profile().WriteProfileInt("General", "Kept", 2);
  Quit();
  EXPECT_TRUE(WasShown("Unable to save the settings to " + ini + ": it is a link to " + missing +
                       "/Qel.ini, whose folder " + missing + " does not exist."))
      << AllShown();
  EXPECT_TRUE(IsLinkAt(ini));
  ResetGuiTestFolders();
}

} // namespace
