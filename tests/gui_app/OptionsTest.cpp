#include "tests/support/gui/GuiAppEnv.h"

#include "io/import/alphaomega/AlphaOmegaOptions.h"
#include "io/import/datawave/DataWaveReader.h"
#include "io/import/mcs/McsImport.h"
#include "io/import/nev/NevReader.h"
#include "io/import/spike2/Spike2Reader.h"
#include "io/online/PlexonOnline.h"
#include "models/AppOptions.h"
#include "platform/FileTypeCodes.h"
#include "qtplatform/SettingsProfile.h"
#include "tests/support/EventWait.h"
#include "tests/support/InChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The default extensions added after NTS and ABF (a newer reader's): reading
// any table stored before them appends them as well.
std::vector<FileAssoc> WithNewerExtensions(std::vector<FileAssoc> table) {
  for (const ExtensionRow& row : kDefaultExtensions)
    if (row.m_AddedLater && row.m_Extension != std::string_view("NTS") && row.m_Extension != std::string_view("ABF"))
      table.push_back({row.m_Extension, static_cast<int>(row.m_Code)});
  return table;
}

class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetGuiTestFolders();
    m_Folders = {"/opt/qel/", GuiTestRoot() + "/data/Qel/", GuiTestRoot() + "/"};
  }
  CAppFolders m_Folders;
  CAppOptions m_Options;
  std::vector<FileAssoc> m_Assoc;
  CCoreOptions m_Core;
};

TEST_F(OptionsTest, EmptyProfileGivesTheDefaults) {
  CSettingsProfile profile;
  LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
  EXPECT_EQ(m_Assoc, DefaultFileAssociations());
  EXPECT_EQ(m_Options.m_ExcelSheet, "Results from Qel");
  EXPECT_EQ(m_Options.m_ExcelBook, m_Folders.m_UserFolder + "VelmoraResults.xlsx");
  EXPECT_EQ(m_Options.m_PPTName, m_Folders.m_UserFolder + "VelmoraJournal.ppt");
  EXPECT_EQ(m_Options.m_ExcelTopLeft, "A1");
  EXPECT_EQ(m_Options.m_WaitForCOMServerDelay, 30000);
  EXPECT_EQ(m_Options.m_Import.m_PlexonOnline.m_UpdateInt, 10000);
  EXPECT_EQ(m_Options.m_Import.m_Neuralynx.m_LynxRes, 2);
  EXPECT_EQ(m_Options.m_Imp_ITC_Waves, 2);
  EXPECT_DOUBLE_EQ(m_Options.m_Import.m_Merge.m_Gap, 1.0);
  EXPECT_DOUBLE_EQ(m_Options.m_Import.m_Text.m_ContTextStep, 0.001);
  EXPECT_DOUBLE_EQ(m_Core.m_XPos, -0.05);
  EXPECT_DOUBLE_EQ(m_Core.m_DeafultTSFrequency, 20000.0);
  EXPECT_EQ(m_Options.m_HLeft, "<Date>");
  EXPECT_EQ(m_Options.m_FLeft, "File: <FilePath>");
  EXPECT_EQ(m_Options.m_FRight, "Page 1/1");
  EXPECT_EQ(m_Options.m_Import.m_Plexon.m_SE_Prefix, "SE");
  EXPECT_EQ(m_Options.m_SEFormatString, "%05d");
  EXPECT_EQ(m_Core.m_TemplateDir, m_Folders.m_UserFolder + "Templates/");
  EXPECT_EQ(m_Options.m_LastDataDir, m_Folders.m_HomeFolder);
  const int widths[8] = {30, 100, 140, 110, 100, 16, 240, 180};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(m_Options.m_ColumnWidth[i], widths[i]);
}

TEST_F(OptionsTest, RoundTripThroughTheSettingsFile) {
  CAppOptions changed;
  changed.m_ExcelSheet = "Sheet, with comma";
  changed.m_PPTAddDate = 0;
  changed.m_Import.m_Merge.m_Gap = 2.25;
  changed.m_BM_Size = 12.5;
  changed.m_Import.m_Plexon.m_Plx_Position_Latency = 1e-9;
  changed.m_Import.m_Plexon.m_SE_Format = 1;
  changed.m_Import.m_Plexon.m_SE_Length = 3;
  changed.m_HCenter = "<FileName> äö";
  changed.m_ColumnWidth[6] = 321;
  changed.m_ExcelBook = "/data/book.xls";
  changed.m_PPTName = "/data/j.ppt";
  std::vector<FileAssoc> assoc = {{"QEL", 0}, {"XYZ", 21}, {"NTS", 26}, {"ABF", 27}};
  CCoreOptions core;
  core.m_DeafultTSFrequency = 40000.5;
  core.m_GenerateUniqueName = 1;
  {
    CSettingsProfile profile;
    SaveOptions(changed, assoc, core, profile);
    profile.Sync();
  }
  CSettingsProfile profile;
  EXPECT_EQ(profile.GetProfileString("General", "FileAssociations"), "QEL|0|XYZ|21|NTS|26|ABF|27|");
  EXPECT_EQ(profile.GetProfileString("General", "MergeGap"), "2.25000000000000");
  LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
  EXPECT_EQ(m_Assoc, WithNewerExtensions(assoc));
  EXPECT_EQ(m_Options.m_ExcelSheet, "Sheet, with comma");
  EXPECT_EQ(m_Options.m_PPTAddDate, 0);
  EXPECT_DOUBLE_EQ(m_Options.m_Import.m_Merge.m_Gap, 2.25);
  EXPECT_DOUBLE_EQ(m_Options.m_BM_Size, 12.5);
  // Fourteen decimals keep 1e-9 to within the last written digit.
  EXPECT_NEAR(m_Options.m_Import.m_Plexon.m_Plx_Position_Latency, 1e-9, 1e-14);
  EXPECT_EQ(m_Options.m_SEFormatString, "%03x");
  EXPECT_EQ(m_Options.m_HCenter, "<FileName> äö");
  EXPECT_EQ(m_Options.m_ColumnWidth[6], 321);
  EXPECT_EQ(m_Options.m_ExcelBook, "/data/book.xls");
  EXPECT_DOUBLE_EQ(m_Core.m_DeafultTSFrequency, 40000.5);
  EXPECT_EQ(m_Core.m_GenerateUniqueName, 1);
}

// A kill inside the settings write (between QSettings' new file and its
// rename) leaves that whole 0600 copy beside the file: the next start
// removes it, but never while a running process writes the settings (holds
// their lock), and never a file of another name.
TEST_F(OptionsTest, AStartRemovesWhatAKilledSettingsWriteLeft) {
  std::string path;
  {
    CSettingsProfile profile;
    profile.WriteProfileInt("General", "Kept", 1);
    ASSERT_TRUE(profile.Sync());
    path = profile.FileName();
  }
  const std::string left = path + ".aZ3-_9";
  const std::string other = path + ".backup1";
  for (const std::string& name : {left, other}) {
    QFile f(QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nKept=1\n");
    f.close();
    ::chmod(name.c_str(), 0600);
  }
  {
    // A process that writes them holds their lock.
    const int writing = ::open((path + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::flock(writing, LOCK_EX | LOCK_NB), 0);
    CSettingsProfile profile;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(left))) << "taken from a running write";
    ::close(writing);
  }
  CSettingsProfile profile;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(left)));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(other)));
  EXPECT_EQ(profile.GetProfileInt("General", "Kept", 0), 1);
}

// Settings are read in a private copy of their file in the temporary
// folder, in a folder of its own that its process holds. A process killed
// while the copy is there leaves it; the next read of settings in any
// process removes the copies no process holds any more, never the copy of
// a process that is reading.
TEST_F(OptionsTest, AStartRemovesTheSettingsCopiesOfKilledProcesses) {
  const std::string temp = GuiTestRoot() + "/temp";
  std::filesystem::create_directories(temp);
  const char* before = std::getenv("TMPDIR");
  const std::string savedTemp = before ? before : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  const std::string path = GuiTestRoot() + "/copies/Qel.ini";
  std::filesystem::create_directories(GuiTestRoot() + "/copies");
  std::ofstream(path, std::ios::binary) << "[Copies]\nKept=1\n";
  // The copies of the file left in the temporary folder.
  auto copies = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      n += std::filesystem::exists(entry.path() / "settings.ini") ? 1 : 0;
    return n;
  };

  // A process reading meanwhile, stopped while its copy is there.
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    static int s_Ready = ready[1];
    static int s_Go = go[0];
    CSettingsProfile::s_WhileCopied = [] {
      char c = 'y';
      [[maybe_unused]] ssize_t n = ::write(s_Ready, &c, 1);
      n = ::read(s_Go, &c, 1);
    };
    const CSettingsProfile profile(path);
    ::_exit(profile.GetProfileInt("Copies", "Kept", 0) == 1 ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(copies(), 1);

  // Processes killed while they read: each start removes what the one
  // before left, never the reading one's copy.
  for (int i = 0; i < 2; ++i) {
    const std::string report = InChild([&] {
      CSettingsProfile::s_WhileCopied = [] { ::raise(SIGKILL); };
      const CSettingsProfile profile(path);
      return std::string("read");
    });
    EXPECT_EQ(report, "killed");
    EXPECT_EQ(copies(), 2) << "after kill " << i + 1 << ": one copy of the reading process and one of the killed";
  }
  {
    const CSettingsProfile profile(path);
    EXPECT_EQ(profile.GetProfileInt("Copies", "Kept", 0), 1);
  }
  EXPECT_EQ(copies(), 1) << "the copy of the killed process stayed, or the reading one's went";
  [[maybe_unused]] ssize_t n = ::write(go[1], &c, 1);
  int status = -1;
  ::waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reading process did not read the settings";
  EXPECT_EQ(copies(), 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]})
    ::close(fd);
  if (before)
    ::setenv("TMPDIR", savedTemp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

// The lock of the settings is the system's lock on "<file>.lock": a
// process killed while it holds it leaves nothing to take over, so no start
// makes any other name beside the file, and the names an older program's
// take-over left when it was killed in it go.
TEST_F(OptionsTest, AKillWhileTheSettingsAreLockedLeavesNoNewNameBesideThem) {
  const std::string folder = GuiTestRoot() + "/locked";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/Qel.ini";
  std::ofstream(path, std::ios::binary) << "[General]\nKept=1\n";
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  for (int kill = 1; kill <= 13; ++kill) {
    SCOPED_TRACE(kill);
    const std::string report = InChild([&] {
      CSettingsProfile profile(path);
      profile.WriteProfileInt("General", "Kill", kill);
      // The lock is held while the new settings are put together.
      CSettingsProfile::s_WhileCopied = [] { ::raise(SIGKILL); };
      profile.Sync();
      return std::string("written");
    });
    EXPECT_EQ(report, "killed");
  }
  std::set<std::string> made;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0)
        made.insert(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  ::close(watch);
  EXPECT_EQ(made, std::set<std::string>{"Qel.ini.lock"}) << "names made beside the settings in 13 kills";
  // An older program's names, from kills inside its take-over.
  for (const char* left : {"/Qel.ini.lock.rmlock", "/Qel.ini.lock.rmlock.rmlock"})
    std::ofstream(folder + left) << "4242\nQel\nhost\n";
  {
    CSettingsProfile profile(path);
    profile.WriteProfileInt("General", "Kill", 0);
    EXPECT_TRUE(profile.Sync());
  }
  std::set<std::string> there;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    there.insert(entry.path().filename().string());
  EXPECT_EQ(there, (std::set<std::string>{"Qel.ini", "Qel.ini.lock"}));
  EXPECT_EQ(CSettingsProfile(path).GetProfileInt("General", "Kill", -1), 0);
}

// Two processes on one settings file: each writes only what it changed, so
// neither lays its old values over the other's choice, also for an option
// the file did not hold when it started (the default it read is no choice).
TEST_F(OptionsTest, EachProcessKeepsOnlyWhatItChangedOverTheOthersChoices) {
  const std::string path = GuiTestRoot() + "/shared/Qel.ini";
  std::filesystem::remove_all(GuiTestRoot() + "/shared");
  std::filesystem::create_directories(GuiTestRoot() + "/shared");
  std::ofstream(path, std::ios::binary) << "[%General]\nDeafultTSFrequency=30000.00000000000000\n"
                                           "ScriptDir=/scripts/old/\n[GL]\nBM_Size=9.00000000000000\n";
  // This process: all options read at its start.
  CSettingsProfile profile(path);
  LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
  // The other changes two of them, one the file lacked, and keeps them.
  const std::string other = InChild([&] {
    CSettingsProfile theirs(path);
    CAppOptions options;
    std::vector<FileAssoc> assoc;
    CCoreOptions core;
    LoadOptions(options, assoc, core, theirs, m_Folders);
    core.m_DeafultTSFrequency = 40000;
    options.m_Import.m_Merge.m_Gap = 2.5;
    SaveOptions(options, assoc, core, theirs);
    std::string error;
    return theirs.Sync(&error) ? std::string("kept") : error;
  });
  ASSERT_EQ(other, "kept");
  // This one changes another and writes all it holds, as at its exit.
  m_Options.m_BM_Size = 11;
  SaveOptions(m_Options, m_Assoc, m_Core, profile);
  ASSERT_TRUE(profile.Sync());
  const QSettings file(QString::fromStdString(path), QSettings::IniFormat);
  EXPECT_EQ(file.value(QStringLiteral("General/DeafultTSFrequency")).toString(), QStringLiteral("40000.00000000000000"));
  EXPECT_EQ(file.value(QStringLiteral("General/MergeGap")).toString(), QStringLiteral("2.50000000000000"));
  EXPECT_EQ(file.value(QStringLiteral("GL/BM_Size")).toString(), QStringLiteral("11.00000000000000"));
  EXPECT_EQ(file.value(QStringLiteral("General/ScriptDir")).toString(), QStringLiteral("/scripts/old/"));
  // What neither changed is not written at all.
  EXPECT_FALSE(file.contains(QStringLiteral("General/ExcelSheet")));
}

// A settings file that cannot be written says what failed and why (once
// the failure went unsaid), and the old file stays.
TEST_F(OptionsTest, SettingsThatCannotBeSavedSayWhy) {
  std::string path;
  {
    CSettingsProfile profile;
    profile.WriteProfileInt("General", "Kept", 1);
    ASSERT_TRUE(profile.Sync());
    path = profile.FileName();
  }
  const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  const std::string before = [&] {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }();
  // A folder that takes no new file (QSettings replaces the file whole);
  // root may write anywhere, so the case runs as "nobody".
  const std::string report = InChild([&] {
    if (::geteuid() == 0 && (::chown(folder.toUtf8().constData(), 0, 0) != 0 || ::setgid(65534) != 0 ||
                             ::setuid(65534) != 0))
      return std::string("cannot become nobody");
    ::chmod(folder.toUtf8().constData(), 0555);
    CSettingsProfile profile(path);
    profile.WriteProfileInt("General", "Kept", 2);
    std::string error;
    return profile.Sync(&error) ? std::string("saved") : error;
  });
  ::chmod(folder.toUtf8().constData(), 0755);
  EXPECT_EQ(report.rfind("Unable to save the settings to " + path + ": ", 0), 0u) << report;
  EXPECT_NE(report.find("The old settings file was kept."), std::string::npos) << report;
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), before);
}

// Only a regular file, or one a link leads to, is read and written: a pipe
// must not hold the start, and a device or a folder must not be replaced by
// the write. Those leave the defaults, and say why, in plain words.
TEST_F(OptionsTest, ASettingsFileThatIsNoRegularFileIsNeitherReadNorReplaced) {
  std::string path;
  {
    CSettingsProfile profile;
    path = profile.FileName();
  }
  const std::string scratch = GuiTestRoot() + "/settings-scratch";
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  const std::string kept = scratch + "/kept.ini";
  {
    // "%General": QSettings' name of a section called General.
    std::ofstream(kept) << "[%General]\nKept=1\n";
  }
  struct Case {
    const char* what;
    std::function<std::string()> make; // empty, or why the case cannot run here
    std::string says;                  // the end of the reason; empty when kept
    mode_t typeAfter;
  };
  const Case cases[] = {
      {"a pipe", [&] { return ::mkfifo(path.c_str(), 0600) == 0 ? std::string() : std::string("no fifo"); },
       " is a pipe", S_IFIFO},
      {"a folder", [&] { return ::mkdir(path.c_str(), 0700) == 0 ? std::string() : std::string("no folder"); },
       " is a folder", S_IFDIR},
      {"a link to a device of the test's own",
       [&] {
         // Only root makes a device node.
         if (::geteuid() != 0)
           return std::string("making a device node needs root");
         const std::string node = scratch + "/null";
         if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
           return std::string("mknod refused: ") + std::strerror(errno);
         return ::symlink(node.c_str(), path.c_str()) == 0 ? std::string() : std::string("no link");
       },
       " is not a regular file", S_IFCHR},
      {"a link to a regular file", [&] { return ::symlink(kept.c_str(), path.c_str()) == 0 ? std::string() : "no link"; },
       "", S_IFREG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    if (const std::string why = c.make(); !why.empty()) {
      std::cout << "[  SKIPPED ] " << c.what << ": " << why << "\n";
      continue;
    }
    // In a child that a hanging open cannot hold for long.
    const std::string report = InChild(
        [] {
          CSettingsProfile profile;
          const int read = profile.GetProfileInt("General", "Kept", 0);
          profile.WriteProfileInt("General", "Kept", 2);
          std::string error;
          const bool saved = profile.Sync(&error);
          return std::to_string(read) + "|" + (saved ? "saved" : error) + "|" + profile.NotKeptReason();
        },
        kEventWaitMs / 1000);
    ASSERT_NE(report, "killed") << "the start was held";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.typeAfter) << "the settings write replaced what stood there";
    if (c.says.empty()) {
      EXPECT_EQ(report, "1|saved|");
      std::ifstream in(kept);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("Kept=2"), std::string::npos) << "written through the link: " << text;
      struct stat link {};
      EXPECT_EQ(::lstat(path.c_str(), &link), 0);
      EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link stays";
    } else {
      EXPECT_EQ(report, "0|saved|The settings are not kept: " + path + c.says +
                            ". Velmora runs with its default settings.");
    }
  }
  std::filesystem::remove_all(path);
}

TEST_F(OptionsTest, BadValuesFallBackToTheDefaults) {
  {
    CSettingsProfile profile;
    profile.WriteProfileString("General", "MergeGap", "1.5 s");
    profile.WriteProfileString("General", "FooterLoc", "abc");
    profile.WriteProfileString("General", "HeaderLoc", "  0.5");
    profile.WriteProfileString("GL", "BM_Size", "");
    profile.WriteProfileString("Plexon Client", "UpdateInt", "fast");
    profile.WriteProfileInt("VariablesView", "ColumnWidth2", 4);
    profile.WriteProfileInt("VariablesView", "ColumnWidth3", -50);
    profile.WriteProfileString("General", "DeafultTSFrequency", "0");
    profile.Sync();
  }
  CSettingsProfile profile;
  LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
  EXPECT_DOUBLE_EQ(m_Options.m_Import.m_Merge.m_Gap, 1.0);
  EXPECT_DOUBLE_EQ(m_Options.m_FooterLoc, 0.35);
  EXPECT_DOUBLE_EQ(m_Options.m_HeaderLoc, 0.5); // leading blanks are allowed
  EXPECT_DOUBLE_EQ(m_Options.m_BM_Size, 4.0);
  EXPECT_EQ(m_Options.m_Import.m_PlexonOnline.m_UpdateInt, 10000);
  EXPECT_EQ(m_Options.m_ColumnWidth[2], 10);
  EXPECT_EQ(m_Options.m_ColumnWidth[3], 10);
  EXPECT_DOUBLE_EQ(m_Core.m_DeafultTSFrequency, 20000.0); // no frequency of zero
}

TEST_F(OptionsTest, UpdateIntervalIsKeptInTheDialogsRange) {
  const struct {
    int stored;
    int loaded;
  } cases[] = {{0, 10}, {-5, 10}, {9, 10}, {250, 250}, {10000001, 10000000}};
  for (const auto& c : cases) {
    {
      CSettingsProfile profile;
      profile.WriteProfileInt("Plexon Client", "UpdateInt", c.stored);
      profile.Sync();
    }
    CSettingsProfile profile;
    LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
    EXPECT_EQ(m_Options.m_Import.m_PlexonOnline.m_UpdateInt, c.loaded) << c.stored;
  }
}

TEST(StrobedNames, FormatWidthStaysSane) {
  CAppOptions o;
  struct Case {
    int format, length;
    const char* expected;
  } cases[] = {{0, 5, "%05d"}, {2, 4, "%04o"}, {1, 2000000000, "%032x"}, {0, -7, "%00d"}};
  for (const Case& c : cases) {
    o.m_Import.m_Plexon.m_SE_Format = c.format;
    o.m_Import.m_Plexon.m_SE_Length = c.length;
    o.UpdateStrobedFormat();
    EXPECT_EQ(o.m_SEFormatString, c.expected) << c.length;
  }
}

TEST(FileAssociationsText, ParsesPairsAndAddsTheLaterTypes) {
  struct Case {
    const char* text;
    std::vector<FileAssoc> expected;
  } cases[] = {
      {"QEL|0|SMR", {{"QEL", 0}, {"NTS", 26}, {"ABF", 27}}},
      {"QEL|0|nts|26|", {{"QEL", 0}, {"nts", 26}, {"NTS", 26}, {"ABF", 27}}},
      {"PLX|1|ABF|27|NTS|26|", {{"PLX", 1}, {"ABF", 27}, {"NTS", 26}}},
      {"TXT|x|", {{"TXT", 0}, {"NTS", 26}, {"ABF", 27}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseFileAssociations(c.text), WithNewerExtensions(c.expected)) << c.text;
  EXPECT_EQ(FormatFileAssociations({{"QEL", 0}, {"T", 12}}), "QEL|0|T|12|");
  EXPECT_EQ(ParseFileAssociations(FormatFileAssociations(DefaultFileAssociations())), DefaultFileAssociations());
}

// The default tables earlier versions stored read as today's default table,
// whatever extensions were added since, each in its place.
TEST(FileAssociationsText, StoredDefaultsOfEarlierVersionsReadAsTheDefaults) {
  const std::string first = "QEL|0|PLX|1|DDT|2|ACT|8|EDT|8|DAT|8|CUT|8|UFF|8|SMR|10|MCD|11|NEV|9|T|12|SPK|24|"
                            "MAP|3|ISI|4|NDA|5|MAT|6|LSM|7|ITC|23|TXT|22|PRM|19|NTT|13|NST|14|NSE|15|NCS|16|"
                            "NVT|17|STR|25|";
  for (const std::string& text : {first, first + "NTS|26|", first + "NTS|26|ABF|27|"})
    EXPECT_EQ(ParseFileAssociations(text), DefaultFileAssociations()) << text;
}

TEST_F(OptionsTest, FoldersFallBackOnlyToFoldersThatExist) {
  QDir().mkpath(QString::fromStdString(m_Folders.m_UserFolder + "Scripts"));
  const std::string fixed = GuiTestRoot() + "/fixed/";
  QDir().mkpath(QString::fromStdString(fixed));
  {
    CSettingsProfile profile;
    profile.WriteProfileString("General", "ScriptDir", "/gone/scripts/");
    profile.WriteProfileString("General", "TemplateDir", "/gone/templates/");
    profile.WriteProfileString("General", "InitialDataDir", fixed);
    profile.WriteProfileString("General", "LastDataDir", "/gone/data/");
    profile.WriteProfileInt("General", "UseFixedInitialDataDir", 1);
  }
  CSettingsProfile profile;
  LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
  EXPECT_EQ(m_Core.m_ScriptDir, m_Folders.m_UserFolder + "Scripts/");
  // No default Templates folder exists yet: the stored value stays.
  EXPECT_EQ(m_Core.m_TemplateDir, "/gone/templates/");
  EXPECT_EQ(m_Options.m_LastDataDir, fixed);

  profile.WriteProfileInt("General", "UseFixedInitialDataDir", 0);
  LoadOptions(m_Options, m_Assoc, m_Core, profile, m_Folders);
  EXPECT_EQ(m_Options.m_LastDataDir, m_Folders.m_HomeFolder);
}

TEST(ProfileDoubleText, StrictCLocaleParse) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1.5", true, 1.5},     {"  -2e3", true, -2000}, {"1.5 ", false, 0}, {"1,5", false, 0},
               {"", false, 0},         {"nan", false, 0},       {"+4", true, 4},    {"0.00100000000000", true, 0.001}};
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(CSettingsProfile::ParseDouble(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(CSettingsProfile::FormatDouble(20000.0), "20000.00000000000000");
  EXPECT_EQ(CSettingsProfile::FormatDouble(-0.05), "-0.05000000000000");
}

TEST_F(OptionsTest, SaveOptionsWritesTheImportPagesUnderTheirKeys) {
  // Each option of the Neuralynx, InstruTech and Alpha Omega pages, set away
  // from its default, under its key.
  CAppOptions o;
  ImportOptions& in = o.m_Import;
  struct Case {
    const char* section;
    const char* key;
    int* field;
    int value;
  } cases[] = {
      {"Lynx", "LynxHeader", &in.m_Neuralynx.m_LynxHeader, 0},
      {"Lynx", "LynxUseTT", &in.m_Neuralynx.m_LynxUseTT, 0},
      {"Lynx", "LynxImpZero", &in.m_Neuralynx.m_LynxImpZero, 0},
      {"Lynx", "LynxImportWaves", &in.m_Neuralynx.m_LynxImportWaves, 1},
      {"Lynx", "ImpAdc", &in.m_Neuralynx.m_ImpAdc, 0},
      {"Lynx", "LynxUseFirst2TimestampsToAdjContFreq", &in.m_Neuralynx.m_LynxUseFirst2TimestampsToAdjContFreq, 0},
      {"Lynx", "LynxUseFileNameForMarker", &in.m_Neuralynx.m_LynxUseFileNameForMarker, 1},
      {"Lynx", "LynxRes", &in.m_Neuralynx.m_LynxRes, 6},
      {"Lynx", "LynxUseMinTSAsBeg", &in.m_Neuralynx.m_LynxUseMinTSAsBeg, 1},
      {"ITC", "Imp_ITC_Waves", &o.m_Imp_ITC_Waves, 1},
      {"MAP", "ZeroBeg", &in.m_AlphaOmega.m_ZeroBeg, 1},
      {"MAP", "SameTime", &in.m_Merge.m_MapSameTime, 0},
      {"MAP", "AO_ImpWaves", &in.m_AlphaOmega.m_ImpWaves, 0},
      {"MAP", "AO_CreateZeroFlagEvent", &in.m_AlphaOmega.m_CreateZeroFlagEvent, 1},
      {"MAP", "AO_AddChanNumber", &in.m_AlphaOmega.m_AddChanNumber, 1},
      {"MAP", "AO_ImpWavesFromMAP", &in.m_AlphaOmega.m_ImpWavesFromMAP, 0},
      {"MAP", "AOCreateFlagOneEvent", &in.m_AlphaOmega.m_CreateFlagOneEvent, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NE(*c.field, c.value) << c.key;
    *c.field = c.value;
  }
  CMemoryProfile profile;
  CCoreOptions core;
  SaveOptions(o, DefaultFileAssociations(), core, profile);
  for (const Case& c : cases)
    EXPECT_EQ(profile.GetProfileInt(c.section, c.key, -99), c.value) << c.section << "/" << c.key;

  // The Neuralynx readers are handed the same fields.
  const CNeuralynxOptions& lynx = o.m_Import.m_Neuralynx;
  EXPECT_EQ(lynx.m_LynxHeader, 0);
  EXPECT_EQ(lynx.m_LynxUseTT, 0);
  EXPECT_EQ(lynx.m_LynxImpZero, 0);
  EXPECT_EQ(lynx.m_LynxImportWaves, 1);
  EXPECT_EQ(lynx.m_ImpAdc, 0);
  EXPECT_EQ(lynx.m_LynxUseFirst2TimestampsToAdjContFreq, 0);
  EXPECT_EQ(lynx.m_LynxUseFileNameForMarker, 1);
  EXPECT_EQ(lynx.m_LynxRes, 6);
  EXPECT_EQ(lynx.m_LynxUseMinTSAsBeg, 1);
}

// Every option of the readers and the online clients, through the settings file: a fresh struct holds the
// descriptor's default, an empty file gives it back, and so does the file it
// was written to. The readers' structs start from the same defaults and name
// no option the application does not keep.
TEST_F(OptionsTest, ImportOptionsRoundTripWithTheirDefaults) {
  const CAppOptions defaults;
  const OptionBindings app = defaults.ImportBindings();
  auto holdsDefault = [](const OptionBinding& b) {
    return std::visit(
        [](const auto& f) {
          using V = std::decay_t<decltype(*f.field)>;
          return *f.field == V(f.desc->def);
        },
        b);
  };
  auto keyOf = [](const OptionBinding& b) {
    return std::visit([](const auto& f) { return std::pair<std::string, std::string>(f.desc->section, f.desc->key); },
                      b);
  };
  std::set<std::pair<std::string, std::string>> keys;
  for (const OptionBinding& b : app) {
    EXPECT_TRUE(holdsDefault(b)) << keyOf(b).first << "/" << keyOf(b).second;
    EXPECT_TRUE(keys.insert(keyOf(b)).second) << "twice: " << keyOf(b).first << "/" << keyOf(b).second;
  }

  // Fields away from any default, so that a read that leaves them shows.
  auto scramble = [](const OptionBindings& fields) {
    for (const OptionBinding& b : fields)
      std::visit(
          [](const auto& f) {
            using V = std::decay_t<decltype(*f.field)>;
            if constexpr (std::is_same_v<V, std::string>)
              *f.field = "scrambled";
            else
              *f.field = V(-12345);
          },
          b);
  };
  CAppOptions read;
  scramble(read.ImportBindings());
  ReadOptions(CSettingsProfile(), read.ImportBindings());
  for (const OptionBinding& b : read.ImportBindings())
    EXPECT_TRUE(holdsDefault(b)) << "empty file: " << keyOf(b).first << "/" << keyOf(b).second;

  {
    CSettingsProfile profile;
    WriteOptions(profile, app);
    profile.Sync();
  }
  CSettingsProfile profile;
  scramble(read.ImportBindings());
  ReadOptions(profile, read.ImportBindings());
  for (const OptionBinding& b : read.ImportBindings()) {
    EXPECT_TRUE(holdsDefault(b)) << "written: " << keyOf(b).first << "/" << keyOf(b).second;
    EXPECT_NE(profile.GetProfileString(keyOf(b).first, keyOf(b).second, "absent"), "absent") << keyOf(b).second;
  }

  CPlexonImportOptions plexon;
  CNeuralynxOptions lynx;
  CSpike2Options spike2;
  CDataWaveOptions dataWave;
  CNevOptions nev;
  CMcsOptions mcs;
  CAlphaOmegaOptions alphaOmega;
  CPlexonOnlineOptions plexonOnline;
  CTextImportOptions text;
  CMergeOptions merge;
  for (const OptionBindings& reader :
       {plexon.Bindings(), lynx.Bindings(), spike2.Bindings(), dataWave.Bindings(), nev.Bindings(), mcs.Bindings(),
        alphaOmega.Bindings(), plexonOnline.Bindings(), text.Bindings(), merge.Bindings()})
    for (const OptionBinding& b : reader) {
      EXPECT_TRUE(holdsDefault(b)) << "reader: " << keyOf(b).first << "/" << keyOf(b).second;
      EXPECT_EQ(keys.count(keyOf(b)), 1u) << "not kept: " << keyOf(b).first << "/" << keyOf(b).second;
    }
}

} // namespace
