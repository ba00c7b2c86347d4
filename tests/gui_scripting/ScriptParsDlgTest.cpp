/*
 * Checks the script parameter dialog in two ways: through a script that the parser runs, and by
 * calling Run on a hand-built request. In both, the static hook s_OnShown plays the user, so it
 * has to be set before the dialog starts; it types, picks or closes while Run is still waiting.
 * Run answers 1 for accept and 0 for cancel, and the answers travel back in the request or the
 * script's variables.
 */
#include <gtest/gtest.h>

#include "tests/support/FakeScriptHost.h"
#include "tests/support/gui/GuiAppEnv.h"

#include "dialogs/ScriptParsDlg.h"
#include "scripting/NParser.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// A script host whose Dialog is the real dialog.
class CDialogHost : public CFakeScriptHost {
public:
  int ShowScriptDialog(CScriptDialogRequest& request) override { return CScriptParsDlg::Run(request, nullptr); }
};

class ScriptParsDlgTest : public ::testing::Test {
protected:
  void SetUp() override { GuiTestRoot(); }
  // The hook is static and outlives a test, while the first test's lambda holds references to its
  // locals; left set, it would reach dead variables in the next dialog.
  void TearDown() override { CScriptParsDlg::s_OnShown = nullptr; }
};

TEST_F(ScriptParsDlgTest, AScriptAsksForThreeValuesAndGetsTheAnswers) {
  CDialogHost host;
  const uint32_t doc = host.AddDocument();
  host.m_VariableNames[{doc, "event"}] = {"A", "B", "C"};
  bool shown = false;
  CScriptParsDlg::s_OnShown = [&](CScriptParsDlg& dialog) {
    shown = true;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Script Parameters"));
    EXPECT_EQ(dialog.Prompt(0)->text(), QStringLiteral("Bin size"));
    EXPECT_EQ(dialog.Edit(0)->text(), QStringLiteral("0.5"));
    EXPECT_TRUE(dialog.Edit(0)->isVisible());
    EXPECT_TRUE(dialog.List(2)->isVisible());
    EXPECT_FALSE(dialog.Edit(2)->isVisible());
    EXPECT_FALSE(dialog.Prompt(3)->isVisible()); // three rows asked for
    EXPECT_EQ(dialog.List(2)->count(), 3);
    dialog.Edit(0)->selectAll();
    QTest::keyClicks(dialog.Edit(0), "2.25");
    dialog.Edit(1)->selectAll();
    QTest::keyClicks(dialog.Edit(1), "spikes out");
    // Index 1 is the second name, B. The script gets 2 for it in ev, since its variable numbers
    // count from one.
    dialog.List(2)->setCurrentIndex(1);
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(GuiTestOutputDir() + "/script_parameters.png")));
    QTest::keyClick(&dialog, Qt::Key_Enter);
  };
  CNParser parser(host);
  parser.SetScript("d = " + std::to_string(doc) +
                   "\n"
                   "bin = 0.5\n"
                   "name = \"out\"\n"
                   "ev = 0\n"
                   "ok = Dialog(d, bin, \"Bin size\", \"number\", name, \"File\", \"string\", ev, \"Event\", \"event\")\n"
                   "Trace(ok, bin, name, ev)\n");
  parser.SetRunning(1);
  ASSERT_EQ(parser.CompileAndRun(), 1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(host.m_Messages.empty());
  ASSERT_EQ(host.m_Output.size(), 1u);
  EXPECT_EQ(host.m_Output[0], " 1 2.25 spikes out 2");
}

TEST_F(ScriptParsDlgTest, EscapeCancelsAndLeavesTheRequest) {
  CScriptDialogRequest request;
  request.m_Fields.push_back({"number", "x", "7", {}, -1});
  request.m_Fields.push_back({"", "just a note", "", {}, -1});
  CScriptParsDlg::s_OnShown = [](CScriptParsDlg& dialog) {
    EXPECT_TRUE(dialog.Prompt(1)->isVisible());
    EXPECT_FALSE(dialog.Edit(1)->isVisible()); // an empty type shows only the prompt
    QTest::keyClicks(dialog.Edit(0), "123");
    QTest::keyClick(&dialog, Qt::Key_Escape);
  };
  // The typed 123 stays in the edit box: a cancelled run returns 0 and the field keeps its 7.
  EXPECT_EQ(CScriptParsDlg::Run(request, nullptr), 0);
  EXPECT_EQ(request.m_Fields[0].m_Text, "7");
}

TEST_F(ScriptParsDlgTest, AnEmptyVariableListChoosesNothing) {
  CScriptDialogRequest request;
  request.m_Fields.push_back({"neuron", "Neuron", "0", {}, -1});
  CScriptParsDlg::s_OnShown = [](CScriptParsDlg& dialog) { dialog.accept(); };
  EXPECT_EQ(CScriptParsDlg::Run(request, nullptr), 1);
  // Accepting with no names to pick from still returns 1, so the choice of -1 is what tells a
  // caller that nothing was selected.
  EXPECT_EQ(request.m_Fields[0].m_Choice, -1);
}

} // namespace
