// What the program keeps of its own in the user's home is the user's alone,
// and a start offers back what a killed in-place save left in the cache.
#include "tests/support/gui/StartedApp.h"

#include "app/QelApp.h"
#include "app/SaveCopiesAtStart.h"
#include "platform/LogWriter.h"
#include "tests/support/EventWait.h"
#include "qtplatform/MessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

unsigned PrivateFilesMode(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 01000;
}

std::string PrivateFilesBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrivateFilesTest : public StartedAppTest {
protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    m_Umask = ::umask(022);
    m_Cache = fs::path(GuiTestRoot()) / ".cache";
    fs::remove_all(m_Cache);
    m_Target = fs::path(GuiTestRoot()) / "recordings" / "rec.qel";
    fs::create_directories(m_Target.parent_path());
  }
  void TearDown() override {
    StartedAppTest::TearDown();
    ::umask(m_Umask);
    fs::remove_all(m_Cache);
    fs::remove_all(m_Target.parent_path());
  }

  // What a save killed while it wrote over the file leaves: the file half
  // new, the whole old one in the cache with its note, of a process gone.
  fs::path LeaveKilledSave() {
    const pid_t gone = ::fork();
    if (gone == 0)
      ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    std::ofstream(m_Target, std::ios::binary) << "new header, old data";
    const fs::path folder = m_Cache / "Qel";
    fs::create_directories(folder);
    const std::string stem = (folder / ("rec.qel." + std::to_string(gone) + "-1")).string();
    std::ofstream(stem + ".old", std::ios::binary) << "the old file";
    std::ofstream(stem + ".path", std::ios::binary) << m_Target.string() << '\0' << "12" << '\0';
    return stem + ".old";
  }

  mode_t m_Umask = 022;
  fs::path m_Cache;
  fs::path m_Target;
};

TEST_F(PrivateFilesTest, SettingsAndUserFoldersAreTheUsersAlone) {
  Start();
  const fs::path root = GuiTestRoot();
  const fs::path settings = GuiTestSettingsFile();
  EXPECT_EQ(PrivateFilesMode(settings.parent_path()), 0700u);
  EXPECT_EQ(PrivateFilesMode(root / "data" / "Qel"), 0700u);
  EXPECT_EQ(PrivateFilesMode(root / "data" / "Qel" / "Templates"), 0700u);
  EXPECT_EQ(PrivateFilesMode(root / "data" / "Qel" / "Templates" / "Default"), 0700u);
  // The settings file stays 0600 when QSettings writes it anew at exit.
  m_App->ExitInstance();
  m_App.reset();
  ASSERT_TRUE(fs::exists(settings));
  EXPECT_GT(fs::file_size(settings), 0u);
  EXPECT_EQ(PrivateFilesMode(settings), 0600u);
}

TEST_F(PrivateFilesTest, AStartOffersBackWhatAKilledSaveLeft) {
  const fs::path copy = LeaveKilledSave();
  m_Answer = kAnswerYes;
  Start();
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].flags & 0xF, kButtonsYesNoCancel);
  EXPECT_NE(m_Shown[0].text.find(m_Target.string()), std::string::npos) << m_Shown[0].text;
  EXPECT_NE(m_Shown[0].text.find(copy.string()), std::string::npos) << m_Shown[0].text;
  EXPECT_EQ(PrivateFilesBytes(m_Target), "the old file");
  // What the killed save left is gone (the run's own folder for its pages
  // may be there, where the temporary folder is kept in memory).
  for (const auto& entry : fs::directory_iterator(m_Cache / "Qel"))
    EXPECT_NE(entry.path().filename().string().rfind("rec.qel.", 0), 0u) << entry.path();
}

TEST_F(PrivateFilesTest, StartedByAnotherProgramItAsksNothing) {
  Start();
  const fs::path copy = LeaveKilledSave();
  m_Shown.clear();
  m_App->m_CmdInfo.m_RunAutomated = true;
  ::testing::internal::CaptureStderr();
  OfferLeftSaveCopiesAtStart(*m_App);
  // The log is written by a thread of its own: all of it, first.
  ProgramLog().Finish(std::chrono::milliseconds(kEventWaitMs));
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(m_Shown.empty());
  EXPECT_NE(written.find(m_Target.string()), std::string::npos) << written;
  EXPECT_NE(written.find(copy.string()), std::string::npos) << written;
  EXPECT_NE(written.find("because Velmora was started by another program"), std::string::npos) << written;
  EXPECT_EQ(PrivateFilesBytes(m_Target), "new header, old data");
  EXPECT_EQ(PrivateFilesBytes(copy), "the old file");
  m_App->m_CmdInfo.m_RunAutomated = false;
}

} // namespace
