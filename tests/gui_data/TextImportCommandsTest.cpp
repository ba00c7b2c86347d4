// File > Import Data > Text File... and Text File with Continuous Variables...
// answered through their dialogs as a user does, and a repaired import
// inside a running script.
#include "tests/support/gui/StartedApp.h"

#include "app/ImportCommands.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/FieldDialog.h"
#include "dialogs/ImportDialogs.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Each test writes a small file, triggers the menu action or runs a script, and checks the
// resulting document, options or messages. Dialogs are answered through a hook installed
// beforehand.
class TextImportCommandsTest : public StartedAppTest {
protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    Start();
    m_Dir = GuiTestRoot() + "/text-import";
    std::filesystem::create_directories(m_Dir);
    // Differs from the frequencies typed in the tests (1000, 2000 and 4000), so a document with
    // one of those must have taken it from the dialog.
    GetCoreOptions().m_DeafultTSFrequency = 20000.0;
  }
  void TearDown() override {
    // The hook is static and would otherwise carry over into the next test.
    CFieldDialog::s_OnShown = {};
    StartedAppTest::TearDown();
  }

  // Binary mode keeps tabs and line ends exactly as given. The temporary stream is closed at the
  // end of its statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = m_Dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Answers the next dialog with the user's typing; a dialog still open
  // afterwards is cancelled so that no test waits on it.
  void Answer(std::function<void(CFieldDialog&)> type) {
    // Must be installed before the menu action is triggered.
    CFieldDialog::s_OnShown = [type = std::move(type)](CFieldDialog& dialog) {
      type(dialog);
      // A failed ASSERT inside type leaves only that function, with the dialog still open; this
      // check then closes it.
      if (dialog.isVisible())
        dialog.reject();
    };
  }

  // The text must match exactly, including the blank at the end of "Timestamps are in seconds ".
  // Returns null when no button has it, which the caller asserts on.
  static QRadioButton* Radio(QWidget& dialog, const char* text) {
    for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
      if (r->text() == QString::fromUtf8(text))
        return r;
    return nullptr;
  }
  // On the indicator: a button's middle may lie past its text.
  static void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
  }
  static void TypeInto(QLineEdit* edit, const std::string& text) {
    // Typing then replaces whatever the field was filled with.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }

  // "Text File Import": file name, file type, frequency and units, then Enter.
  CQelDoc* ImportTimestamps(const std::string& path, const char* type, const char* frequency, const char* units) {
    // Captured by value, because the static hook still holds this function after ImportTimestamps
    // returns.
    Answer([=](CFieldDialog& dialog) {
      EXPECT_TRUE(dynamic_cast<CTextImpDlg*>(&dialog));
      const auto edits = dialog.findChildren<QLineEdit*>();
      // The fields are told apart by position alone: the file name first, the frequency second.
      // With another count the test stops before it types into a wrong field.
      ASSERT_EQ(edits.size(), 2);
      TypeInto(edits[0], path);
      QRadioButton* typeButton = Radio(dialog, type);
      QRadioButton* unitButton = Radio(dialog, units);
      ASSERT_TRUE(typeButton && unitButton);
      Click(typeButton);
      Click(unitButton);
      TypeInto(edits[1], frequency);
      QTest::keyClick(edits[1], Qt::Key_Return);
    });
    // Comparing with the document active before the import gives null when no new one opened, so a
    // failed import is not mistaken for the earlier document.
    CQelDoc* before = m_App->GetActiveDoc();
    m_App->MainFrame()->ImportMenu()->findChild<QAction*>(QStringLiteral("ImportTextFile"))->trigger();
    CQelDoc* doc = m_App->GetActiveDoc();
    return doc != before ? doc : nullptr;
  }

  // "Text Import of Continuous Data": the names box, start, step, file, Enter.
  CQelDoc* ImportColumns(const std::string& path, bool names, const char* start, const char* step) {
    Answer([=](CFieldDialog& dialog) {
      EXPECT_TRUE(dynamic_cast<CContTextImp*>(&dialog));
      auto* box = dialog.findChild<QCheckBox*>();
      const auto edits = dialog.findChildren<QLineEdit*>();
      ASSERT_TRUE(box);
      ASSERT_EQ(edits.size(), 3);
      // A click toggles the box, so it is clicked only when its state differs from the one wanted.
      if (box->isChecked() != names)
        Click(box);
      EXPECT_EQ(box->isChecked(), names);
      // By position: start, step, file name.
      TypeInto(edits[0], start);
      TypeInto(edits[1], step);
      TypeInto(edits[2], path);
      QTest::keyClick(edits[2], Qt::Key_Return);
    });
    CQelDoc* before = m_App->GetActiveDoc();
    m_App->MainFrame()->ImportMenu()->findChild<QAction*>(QStringLiteral("ImportTextColumns"))->trigger();
    CQelDoc* doc = m_App->GetActiveDoc();
    return doc != before ? doc : nullptr;
  }

  // Added to failed assertions, so that an import which gave no document shows what the
  // application said.
  std::string Messages() const {
    std::string all;
    for (const Shown& s : m_Shown)
      all += s.text + "\n";
    return all;
  }
  // The first entry of that name, or null.
  static const CPar* Named(const ParList& list, const std::string& name) {
    for (const CPar* p : list)
      if (p->m_Name == name)
        return p;
    return nullptr;
  }
  // A missing name gives an empty list, so the comparison fails instead of reading through null.
  static std::vector<int32_t> Ticks(const ParList& list, const std::string& name) {
    const CPar* p = Named(list, name);
    return p ? p->m_Timestamps : std::vector<int32_t>{};
  }

  std::string m_Dir;
};

// ---- Text File Import

TEST_F(TextImportCommandsTest, FrequencyGivesTheTimeBaseOfTicks) {
  // Ticks are taken as they stand, 500 staying 500; the frequency only sets their length, so 1000
  // ticks at 1000 per second make 1 s.
  CQelDoc* doc = ImportTimestamps(Write("ticks.txt", "a 500 a 1000 b 250\n"), "Pairs <name> <timestamp>", "1000",
                                  "Timestamps are in time ticks");
  ASSERT_TRUE(doc) << Messages();
  EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 1000.0);
  EXPECT_EQ(Ticks(doc->m_Neurons, "a"), (std::vector<int32_t>{500, 1000}));
  EXPECT_EQ(Ticks(doc->m_Neurons, "b"), (std::vector<int32_t>{250}));
  EXPECT_DOUBLE_EQ(doc->TicksToSeconds(1000), 1.0);
  // The dialog's frequency counts once and becomes the default: the reader
  // reports it and the application keeps it after the open.
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_FrequencyGiven, 0);
  // Was 20000 from SetUp.
  EXPECT_DOUBLE_EQ(GetCoreOptions().m_DeafultTSFrequency, 1000.0);
  EXPECT_DOUBLE_EQ(m_App->m_Options.m_Import.m_Changes.m_DefaultFrequency, 0.0);
  EXPECT_DOUBLE_EQ(m_App->m_Options.m_Import.m_Text.m_DialogFrequency, 1000.0);
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_InTicks, 1);
}

TEST_F(TextImportCommandsTest, FrequencyGivesTheTimeBaseOfSeconds) {
  CQelDoc* doc = ImportTimestamps(Write("seconds.txt", "a 0.5 a 1.0 b 0.25\n"), "Pairs <name> <timestamp>", "2000",
                                  "Timestamps are in seconds ");
  ASSERT_TRUE(doc) << Messages();
  EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 2000.0);
  // Seconds are multiplied by the typed frequency: 0.5 x 2000 = 1000 and 1.0 x 2000 = 2000.
  EXPECT_EQ(Ticks(doc->m_Neurons, "a"), (std::vector<int32_t>{1000, 2000}));
  EXPECT_EQ(Ticks(doc->m_Neurons, "b"), (std::vector<int32_t>{500}));
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_InTicks, 0);
}

TEST_F(TextImportCommandsTest, FileTypeTableReadsColumnsOfTimestamps) {
  // The second row has no value for y, so y ends up with one timestamp and x with two. At 4000
  // ticks per second 0.5 becomes 2000 and 0.25 becomes 1000.
  CQelDoc* doc = ImportTimestamps(Write("table.txt", "x\ty\n0.5\t0.25\n1.0\t\n"), "Multicolumn Table of Timestamps",
                                  "4000", "Timestamps are in seconds ");
  ASSERT_TRUE(doc) << Messages();
  EXPECT_DOUBLE_EQ(doc->m_TimestampFrequency, 4000.0);
  EXPECT_EQ(Ticks(doc->m_Neurons, "x"), (std::vector<int32_t>{2000, 4000}));
  EXPECT_EQ(Ticks(doc->m_Neurons, "y"), (std::vector<int32_t>{1000}));
  // The file type chosen in the dialog is kept in the options.
  EXPECT_EQ(m_App->m_Options.m_TextImportDefType, 0);
}

// ---- Text Import of Continuous Data

TEST_F(TextImportCommandsTest, FirstLineNamesTheColumnsWhenChecked) {
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_FirstLineHoldsNames, 1); // shown checked at start
  CQelDoc* doc = ImportColumns(Write("named.txt", "left\tright\n1\t2\n3\t4\n"), true, "0", "0.001");
  ASSERT_TRUE(doc) << Messages();
  ASSERT_EQ(doc->m_Continuous.size(), 2u);
  const CPar* left = Named(doc->m_Continuous, "left");
  const CPar* right = Named(doc->m_Continuous, "right");
  ASSERT_TRUE(left && right);
  // Samples run down the column: 1 from the first data line, 3 from the second.
  EXPECT_EQ(left->m_Samples, (std::vector<int16_t>{1, 3}));
  EXPECT_EQ(right->m_Samples, (std::vector<int16_t>{2, 4}));
}

TEST_F(TextImportCommandsTest, FirstLineIsDataWhenUnchecked) {
  // Without a names line the values 1 and 2 must survive as the first samples, and the columns get
  // generated names such as Cont_01.
  CQelDoc* doc = ImportColumns(Write("plain.txt", "1 2\n3 4\n"), false, "0", "0.001");
  ASSERT_TRUE(doc) << Messages();
  // The cleared box is remembered in the options.
  EXPECT_EQ(m_App->m_Options.m_Import.m_Text.m_FirstLineHoldsNames, 0);
  const CPar* first = Named(doc->m_Continuous, "Cont_01");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->m_Samples, (std::vector<int16_t>{1, 3}));
}

TEST_F(TextImportCommandsTest, StartTimePlacesTheFragment) {
  CQelDoc* doc = ImportColumns(Write("start.txt", "v\n1\n2\n"), true, "1.5", "0.001");
  ASSERT_TRUE(doc) << Messages();
  const CPar* v = Named(doc->m_Continuous, "v");
  ASSERT_TRUE(v);
  // Two consecutive samples form one fragment, which has a single timestamp, that of its start.
  ASSERT_EQ(v->m_Timestamps.size(), 1u);
  // Compared in seconds, so the check doesn't depend on the document's tick frequency.
  EXPECT_DOUBLE_EQ(doc->TicksToSeconds(v->m_Timestamps[0]), 1.5);
  EXPECT_DOUBLE_EQ(m_App->m_Options.m_Import.m_Text.m_ContTextStart, 1.5);
}

TEST_F(TextImportCommandsTest, StepGivesTheSamplingRate) {
  CQelDoc* doc = ImportColumns(Write("step.txt", "v\n1\n2\n"), true, "0", "0.002");
  ASSERT_TRUE(doc) << Messages();
  const CPar* v = Named(doc->m_Continuous, "v");
  ASSERT_TRUE(v);
  // 1 / 0.002 s = 500 samples per second.
  EXPECT_DOUBLE_EQ(v->m_Y, 500.0);
  EXPECT_DOUBLE_EQ(m_App->m_Options.m_Import.m_Text.m_ContTextStep, 0.002);
}

// ---- A repaired import inside a running script

TEST_F(TextImportCommandsTest, RepairReportOfAScriptGoesToItsOutput) {
  // "a" repeats a timestamp: the import repairs it and says so.
  const std::string path = Write("repeat.txt", "a 1 a 1 a 2\n");
  std::vector<std::pair<int, std::string>> sent;
  // Takes the place of the link to the editor and collects what the script run sends; true reports
  // each text as delivered.
  m_App->m_SendToEditor = [&](int code, const std::string& text) {
    sent.emplace_back(code, text);
    return true;
  };
  m_App->RunScriptText("doc = OpenDocument(\"" + path + "\")\n");
  // The function refers to the local sent, so it is removed as soon as the script is done.
  m_App->m_SendToEditor = nullptr;
  // The repair report must not come up as a message here.
  EXPECT_TRUE(m_Shown.empty()) << Messages();
  bool reported = false;
  for (const auto& [code, text] : sent)
    reported = reported || text.rfind("Velmora encountered problems in the data and fixed them.\n\n", 0) == 0;
  EXPECT_TRUE(reported);
  // The count of running scripts is back to zero, so later messages are not treated as those of a
  // script.
  EXPECT_EQ(m_App->m_RunningScripts, 0);
}

// The same repair as above, but the script runs from a file: the report is shown as a message.
TEST_F(TextImportCommandsTest, RepairReportOfAScriptFileIsAMessage) {
  const std::string path = Write("repeat2.txt", "a 1 a 1 a 2\n");
  const std::string scripts = GetCoreOptions().m_ScriptDir;
  std::filesystem::create_directories(scripts);
  // The stream closes with this statement, so the script is fully written before RunScriptFile
  // reads it.
  std::ofstream(scripts + "/openrepeat.qsc") << "doc = OpenDocument(\"" << path << "\")\n";
  m_App->RunScriptFile("openrepeat.qsc");
  // Exactly one message: the repair is reported once.
  ASSERT_EQ(m_Shown.size(), 1u) << Messages();
  EXPECT_EQ(m_Shown[0].text.rfind("Velmora encountered problems in the data and fixed them.\n\n", 0), 0u);
  EXPECT_EQ(m_App->m_RunningScripts, 0);
}

} // namespace
