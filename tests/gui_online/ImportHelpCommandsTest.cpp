// File > Open's filter order, the Import Data commands, the text imports'
// checks and the help commands.

#include "tests/support/gui/StartedApp.h"
#include "tests/import/VendorFiles.h"

#include "analyses/AnalysisTypes.h"
#include "app/DataFileOpening.h"
#include "app/HelpCommands.h"
#include "app/ImportCommands.h"
#include "app/MainFrame.h"
#include "dialogs/FieldDialog.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>

namespace {

// Tests the functions behind importing and help on their own first, then the same paths in a
// running application. The first tests feed tables of input to the filter, text import and help
// context functions. The fixture's tests trigger commands and answer the questions through hooks,
// which have to be in place beforehand because the question comes up inside the call. Results are
// read from the active document, the options, the help window and the messages in m_Shown.
TEST(ImportFilters, OpenFiltersPutTheDefaultFirst) {
  // Eleven entries make 0 to 10 valid defaults. Default 3 moves f3 to the front and leaves the
  // rest in order; 0 changes nothing, and 11 and -1 lie outside and are ignored.
  const std::vector<std::string> filters = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"};
  const struct {
    int def;
    std::vector<std::string> expected;
  } cases[] = {
      {3, {"f3", "f0", "f1", "f2", "f4", "f5", "f6", "f7", "f8", "f9", "f10"}},
      {0, filters},
      {10, {"f10", "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}},
      {11, filters},
      {-1, filters},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OrderOpenFilters(filters, c.def), c.expected) << c.def;
}

TEST(ImportFilters, FiltersBecomeQtFilters) {
  // The input holds pairs of description and patterns separated by '|' and closed by '||'. The
  // result joins the entries with ';;', has spaces between the patterns instead of commas or
  // semicolons, and turns *.* into *. An empty filter stays empty.
  const struct {
    const char* filter;
    const char* qt;
  } cases[] = {
      {"Stranger Files (*.str)|*.str|All files (*.*)|*.*||", "Stranger Files (*.str);;All files (*)"},
      {"DataWave Files (*.uff, *.dat, *.cut, *.act, *.edt)|*.uff;*.dat;*.cut;*.act;*.edt|All files (*.*)|*.*||",
       "DataWave Files (*.uff *.dat *.cut *.act *.edt);;All files (*)"},
      {"All files (*.*)|*.*||", "All files (*)"},
      {"WorkBench Act Files (*.act)|*.act|WorkBench Cut Files (*.cut)|*.cut|All files (*.*)|*.*||",
       "WorkBench Act Files (*.act);;WorkBench Cut Files (*.cut);;All files (*)"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToQtFilter(c.filter), c.qt) << c.filter;
}

TEST(ImportFilters, TextImportChecks) {
  // The second row is wrong twice, with a frequency of -5 and no file name, and reports the
  // frequency, so that check comes first. Of the valid rows, type 1 selects TextPairs and type 0
  // TimestampTextFile.
  const struct {
    double frequency;
    int defType;
    const char* file;
    ReaderKind type;
    const char* message;
  } cases[] = {
      {0.0, 1, "a.txt", ReaderKind::None, "Unable to import data: timestamp frequency should be positive"},
      {-5.0, 1, "", ReaderKind::None, "Unable to import data: timestamp frequency should be positive"},
      {1000.0, 1, "", ReaderKind::None, "Unable to import data: file name is not specified"},
      {1000.0, 1, "a.txt", ReaderKind::TextPairs, ""},
      {1000.0, 0, "a.txt", ReaderKind::TimestampTextFile, ""},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(CheckTextImport({c.defType, 0, c.frequency, c.file}, message), c.type);
    EXPECT_EQ(message, c.message);
  }
  // The step has to be above 0, while a start of exactly 0 is accepted.
  const struct {
    double start, step;
    const char* file;
    const char* message;
  } cont[] = {
      {0.0, 0.0, "a.txt", "Unable to import data: time distance between data points should be positive"},
      {-1.0, 0.001, "a.txt", "Unable to import data: start time should be non-negative"},
      {0.0, 0.001, "", "Unable to import data: file name is not specified"},
      {0.0, 0.001, "a.txt", ""},
  };
  for (const auto& c : cont) {
    std::string message;
    // The expected kind is derived from the table's message: an empty one means success and
    // TextColumns, any other a refusal and None.
    EXPECT_EQ(CheckContTextImport({1, c.start, c.step, c.file}, message), *c.message ? ReaderKind::None : ReaderKind::TextColumns);
    EXPECT_EQ(message, c.message);
  }
}

TEST(HelpContexts, RemapsAndTopics) {
  // Several contexts are mapped to one number before the topic is looked up: 0x200E9 and 0x2010C
  // both become 0x20187. The flag matters for 0x200C5, which turns into 0x200C6 when it is true.
  // 0x20100 passes through unchanged.
  const struct {
    int context;
    bool crosscorr;
    int remapped;
  } cases[] = {{0x200E9, false, 0x20187}, {0x2010C, false, 0x20187}, {0x25022, false, 0x2006A},
               {0x200C5, false, 0x200C5}, {0x200C5, true, 0x200C6},  {0x200F1, false, 0x200ED},
               {0x200FE, false, 0x200ED}, {0x2018C, false, 0x200ED}, {0x20100, false, 0x20100}};
  for (const auto& c : cases)
    EXPECT_EQ(RemapHelpContext(c.context, c.crosscorr), c.remapped) << std::hex << c.context;
  EXPECT_EQ(HelpTopicForContext(0x20187), "window-viewer3d.html");
  EXPECT_EQ(HelpTopicForContext(0x200C6), "analysis-Cross.html");
  EXPECT_EQ(HelpTopicForContext(0x20000 + 126), "window-data.html");
  // A context without a topic falls back to the contents page, as does an analysis type one past
  // the last.
  EXPECT_EQ(HelpTopicForContext(0x12345), "index.html");
  EXPECT_EQ(HelpTopicForAnalysis(0), "analysis-Rate.html");
  EXPECT_EQ(HelpTopicForAnalysis(kAnalysisTypeCount), "index.html");
  // Every analysis has its topic in the help folder.
  for (int type = 0; type < kAnalysisTypeCount; ++type)
    EXPECT_TRUE(std::filesystem::exists(std::string(QEL_HELP_DIR "/") + HelpTopicForAnalysis(type)))
        << "analysis type " << type << ": add resources/help/" << HelpTopicForAnalysis(type);
}

class ImportHelpCommandsTest : public StartedAppTest {
protected:
  // These settings are not held by m_App, so they are cleared here before the base class's own
  // teardown.
  void TearDown() override {
    SetImportPathAsker({});
    SetTextImportAskers({}, {});
    SetHelpFolder("");
    StartedAppTest::TearDown();
  }
};

TEST_F(ImportHelpCommandsTest, TextImportsAskThroughTheirDialogs) {
  Start();
  std::vector<std::string> shown;
  // The dialogs are answered from this static hook as they come up. It refers to the local shown
  // and is therefore cleared before the test ends.
  CFieldDialog::s_OnShown = [&shown](CFieldDialog& dialog) {
    shown.push_back(dialog.windowTitle().toStdString());
    dialog.reject();
  };
  RunTextImportCommand(*m_App);
  RunContTextImportCommand(*m_App);
  CFieldDialog::s_OnShown = nullptr;
  EXPECT_EQ(shown, (std::vector<std::string>{"Text File Import", "Text Import of Continuous Data"}));
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(ImportHelpCommandsTest, DatamaxWithoutIntervalAsksForIt) {
  Start();
  // The .dat and .prm files share this base name, and only the .prm is opened below. Its interval
  // of 0 is what brings up the question.
  const std::string base = GuiTestRoot() + "/rce";
  PrmTestFile prm;
  prm.interval = 0;
  CBinaryFileBuilder frames;
  frames.Int16s(std::vector<int16_t>(9, 2048));
  std::ofstream(base + ".dat", std::ios::binary) << frames.Str();
  std::ofstream(base + ".prm", std::ios::binary) << prm.Build().Str();
  std::string title;
  CFieldDialog::s_OnShown = [&title](CFieldDialog& dialog) {
    title = dialog.windowTitle().toStdString();
    dialog.findChild<QLineEdit*>()->setText(QStringLiteral("50"));
    dialog.accept();
  };
  ASSERT_TRUE(m_App->OpenDocumentFile(base + ".prm"));
  CFieldDialog::s_OnShown = nullptr;
  EXPECT_EQ(title, "RCE File Sampling Interval");
  ASSERT_NE(m_App->GetActiveDoc(), nullptr);
  // The 50 typed into the dialog acts as an interval in microseconds: 1000000 / 50 = 20000 per
  // second.
  EXPECT_DOUBLE_EQ(m_App->GetActiveDoc()->m_TimestampFrequency, 20000.0);
}

TEST_F(ImportHelpCommandsTest, ImportMenuAndFileOpenFilters) {
  Start();
  QMenu* import = m_App->MainFrame()->ImportMenu();
  QStringList texts;
  for (QAction* a : import->actions())
    if (!a->isSeparator())
      texts << a->text();
  // One item per Import Data command of the table, in its order, then the two text imports.
  QStringList commands;
  // The expected list is built from the command table, and comparing whole lists catches a
  // missing, extra or misplaced item.
  for (const CImportCommand& c : ImportCommands())
    commands << QString::fromLatin1(c.m_MenuText);
  commands << QStringLiteral("Text File...") << QStringLiteral("Text File with Continuous Variables...");
  EXPECT_EQ(texts, commands);
  EXPECT_TRUE(texts.contains(QStringLiteral("DataWave File...")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Text File with Continuous Variables...")));

  std::vector<std::pair<std::string, std::string>> asked;
  // Records each question and returns an empty path, which counts as cancelled, so nothing is
  // opened.
  SetImportPathAsker([&](const std::string& caption, const std::string& filter) {
    asked.emplace_back(caption, filter);
    return std::string();
  });
  import->findChild<QAction*>(QStringLiteral("ImportDataWave"))->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "Import DataWave File");
  EXPECT_EQ(asked[0].second, "DataWave Files (*.uff *.dat *.cut *.act *.edt);;All files (*)");
  EXPECT_EQ(m_App->GetPendingImportType(), 0);

  // Entry 3 of the open filters, counted from 0, is DataWave. It moves to the front, with All
  // Files and Velmora after it in their usual order.
  m_App->m_Options.m_DefFilter3 = 3;
  m_App->MainFrame()->Action(ID_FILE_OPEN)->trigger();
  ASSERT_EQ(asked.size(), 2u);
  // rfind with position 0 can match only at the very start, so this is a begins-with test.
  EXPECT_EQ(asked[1].second.rfind("DataWave Data Files (*.uff *.dat *.cut *.act *.edt);;All Files (*);;Velmora", 0),
            0u)
      << asked[1].second;
  m_App->m_Options.m_DefFilter3 = 11;
  m_App->MainFrame()->Action(ID_FILE_OPEN)->trigger();
  EXPECT_EQ(asked[2].second.rfind("All Files (*);;Velmora Data Files (*.qel)", 0), 0u) << asked[2].second;
}

TEST_F(ImportHelpCommandsTest, TextImportWithoutFrequencyOpensNothing) {
  Start();
  // The lambda answers in place of the text import dialog, and returning true stands for OK.
  SetTextImportAskers(
      [](CTextImportRequest& r) {
        r.m_DefType = 0;
        r.m_InTicks = 1;
        r.m_Frequency = 0.0;
        r.m_FileName = "/nonexistent/a.txt";
        return true;
      },
      {});
  // A stored value other than the refused 0 shows below whether the options were overwritten.
  m_App->m_Options.m_Import.m_Text.m_DialogFrequency = 1000.0;
  m_App->MainFrame()->ImportMenu()->findChild<QAction*>(QStringLiteral("ImportTextFile"))->trigger();
  // The single message is about the frequency, so the import stops before the nonexistent file is
  // complained about.
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text, "Unable to import data: timestamp frequency should be positive");
  EXPECT_EQ(m_App->GetActiveDoc(), nullptr);
  // The other values of the dialog are kept, the frequency is not.
  EXPECT_EQ(m_App->m_Options.m_TextImportDefType, 0);
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_InTicks, 1);
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_DialogFrequency, 1000.0);
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_FrequencyGiven, 0);
}

TEST_F(ImportHelpCommandsTest, HelpCommandsOpenTheirTopics) {
  Start();
  SetHelpFolder(QEL_HELP_DIR);
  QMenu* help = nullptr;
  for (QAction* a : m_App->MainFrame()->menuBar()->actions())
    if (a->text() == QStringLiteral("&Help"))
      help = a->menu();
  ASSERT_NE(help, nullptr);
  // Help actions are found by object name, "help" followed by the command number.
  auto action = [help](int id) { return help->findChild<QAction*>(QStringLiteral("help%1").arg(id)); };
  ASSERT_TRUE(action(ID_HELP_FINDER) && action(ID_HELP) && action(ID_HELP_WEB_SITE));
  EXPECT_EQ(action(ID_HELP_WEB_SITE)->text(), QStringLiteral("Velmora Web Site"));

  action(ID_HELP_WEB_SITE)->trigger();
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("/index.html")));
  // The source alone would not show that the page has content, so its text is checked too.
  EXPECT_TRUE(HelpWindow()->toPlainText().contains(QStringLiteral("Rate Histograms")));
  // F1 without a window: the main window's topic.
  action(ID_HELP)->trigger();
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("/window-main.html")));
  // 0x2010C is remapped to 0x20187 on the way, which leads to window-viewer3d.html.
  EXPECT_TRUE(ShowHelpContext(*m_App, 0x2010C));
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("/window-viewer3d.html")));
  const std::string dir = QEL_TEST_OUTPUT_DIR;
  EXPECT_TRUE(HelpWindow()->grab().save(QString::fromStdString(dir + "/help_viewer3d.png")));

  // Without the help files: a message, no window change.
  SetHelpFolder("/nonexistent-help");
  EXPECT_FALSE(ShowHelpTopic(*m_App, "index.html"));
  ASSERT_FALSE(m_Shown.empty());
  // The message has to name the folder that was tried, so the user can see where the help files
  // were expected.
  EXPECT_NE(m_Shown.back().text.find("/nonexistent-help/"), std::string::npos);
}

} // namespace
