/*
 * Works the variable operations dialog from inside its hook and checks its results, script,
 * settings and pictures. A test picks an operation and its operands, names the result and clicks
 * Run, which puts the new variable in the dialog's model. Later runs can use it as an operand, but
 * the document gets it only when the dialog is accepted. The stored settings follow the same rule,
 * so the checks after RunOperationsDialog tell a close from a cancel.
 */
#include "VariableDialogsFixture.h"

#include "models/OpModel.h"
#include "platform/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace {

class OpDlgTest : public VariableDialogsTest {
protected:
  // What the user does: the operation from its list, then the fields.
  static void PickOperation(COpDlg& d, int op) {
    d.OperationBox()->setCurrentIndex(op);
    // QComboBox emits activated only when the user makes the choice, not for setCurrentIndex, so
    // the signal is sent by hand.
    emit d.OperationBox()->activated(op);
  }
  static void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    // Backspace removes the selected text, so the field is emptied even when the new text is
    // empty.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  static void PickOperand(QComboBox* box, const QString& name) {
    // Matches on the start of the entry, so an entry may have more text after the name. The first
    // match wins: "ev1" would also find an earlier "ev10".
    const int at = box->findText(name, Qt::MatchStartsWith);
    ASSERT_GE(at, 0) << name.toStdString();
    box->setCurrentIndex(at);
  }
};

TEST_F(OpDlgTest, RunThenCloseAddsTheResultAndKeepsTheSettings) {
  GetProfileStore().WriteProfileInt(kSectionNewVariablesDialog, "Operation", 0);
  // Counts the runs, because the checks in the hook would be skipped without a failure if the
  // dialog never opened.
  int runs = 0;
  SetOpDlgHook([&](COpDlg& d) {
    d.show();
    // A stored Rename opens with Sync and its own defaults.
    EXPECT_EQ(d.OperationBox()->currentText().toStdString(), "Sync");
    EXPECT_EQ(d.Par1Edit()->text().toStdString(), "-0.01");
    EXPECT_EQ(d.MeaningLabel()->text().toStdString(), "Shift (sec)");
    EXPECT_EQ(d.ScriptBox()->toPlainText().toStdString(), "doc = GetActiveDocument()\n");
    EXPECT_EQ(d.ResultEdit()->maxLength(), 32);
    SavePicture(&d, "OpDlg.png");

    PickOperation(d, OP_SHIFT);
    EXPECT_EQ(d.Par1Label()->text().toStdString(), "Shift");
    // Shift uses one parameter and one operand, so the second parameter is hidden and the second
    // operand box is disabled.
    EXPECT_FALSE(d.Par2Edit()->isVisible());
    EXPECT_FALSE(d.SecondBox()->isEnabled());
    PickOperand(d.FirstBox(), "ev1");
    Type(d.Par1Edit(), "0.5");
    Type(d.ResultEdit(), "Later");
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    ++runs;
    EXPECT_EQ(d.OutcomeLabel()->text().toStdString(), "Result of Shift: created variable Later");
    EXPECT_EQ(d.ScriptBox()->toPlainText().toStdString(),
              "doc = GetActiveDocument()\ndoc.Later = Shift(doc.ev1, 0.5)\n");
    // The result is an operand of the next run at once.
    EXPECT_GE(d.FirstBox()->findText(QStringLiteral("Later"), Qt::MatchStartsWith), 0);
    // Nothing reaches the document before Close.
    EXPECT_EQ(m_Doc->FindVariable("Later"), nullptr);
    // Enter is Close.
    QTest::keyClick(d.ResultEdit(), Qt::Key_Return);
    return d.result();
  });
  EXPECT_EQ(m_Doc->RunOperationsDialog(), QDialog::Accepted);
  EXPECT_EQ(runs, 1);
  CPar* later = m_Doc->FindVariable("Later");
  ASSERT_NE(later, nullptr);
  // A shift of 0.5 s is 500 ticks at 1000 Hz, which moves ev1 from 30 and 130 to 530 and 630.
  EXPECT_EQ(later->m_Timestamps, (std::vector<int32_t>{530, 630}));
  // The default of -1 makes a missing entry fail the check.
  EXPECT_EQ(GetProfileStore().GetProfileInt(kSectionNewVariablesDialog, "Operation", -1), OP_SHIFT);
  EXPECT_EQ(GetProfileStore().GetProfileString(kSectionNewVariablesDialog, "Par1", ""), "0.5");
  EXPECT_EQ(GetProfileStore().GetProfileString(kSectionNewVariablesDialog, "NewVarName", ""), "Later");
}

TEST_F(OpDlgTest, CancelAfterRunsLeavesTheDocumentAsItWas) {
  // Takes the document as it would be saved, so the comparison at the end covers everything
  // written to the file and not just the list of variables.
  const std::string before = DocBytes();
  GetProfileStore().WriteProfileString(kSectionNewVariablesDialog, "NewVarName", "Keep");
  SetOpDlgHook([&](COpDlg& d) {
    d.show();
    PickOperation(d, OP_JOIN);
    PickOperand(d.FirstBox(), "ev1");
    PickOperand(d.SecondBox(), "ev2");
    Type(d.ResultEdit(), "J1");
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    PickOperation(d, OP_COPY);
    // J1 exists only in the dialog's model at this point, which shows that one run can build on
    // another before anything is stored.
    PickOperand(d.FirstBox(), "J1");
    Type(d.ResultEdit(), "J2");
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    EXPECT_EQ(d.Model().m_NewVars.size(), 2u);
    QTest::keyClick(&d, Qt::Key_Escape);
    return d.result();
  });
  EXPECT_EQ(m_Doc->RunOperationsDialog(), QDialog::Rejected);
  EXPECT_EQ(m_Doc->FindVariable("J1"), nullptr);
  EXPECT_EQ(DocBytes(), before);
  // Settings change only with Close.
  EXPECT_EQ(GetProfileStore().GetProfileString(kSectionNewVariablesDialog, "NewVarName", ""), "Keep");
}

TEST_F(OpDlgTest, ATakenNameAsksAndRunsOnlyWhenTicked) {
  // With the option off, a name already in use brings up the question instead of being changed
  // without one.
  GetCoreOptions().m_GenerateUniqueName = 0;
  std::vector<std::string> asked;
  // The hook captures this by reference, so the same hook leaves the box alone on the first run
  // and ticks it on the second.
  bool tick = false;
  SetUniqNameDlgHook([&](CUniqNameDlg& u) {
    asked.push_back(u.m_Name);
    u.show();
    SavePicture(&u, "UniqNameDlg.png");
    if (tick)
      QTest::mouseClick(u.CheckBox(), Qt::LeftButton);
    u.done(QDialog::Accepted);
    return u.m_Check;
  });
  SetOpDlgHook([&](COpDlg& d) {
    d.show();
    PickOperation(d, OP_COPY);
    PickOperand(d.FirstBox(), "ev1");
    Type(d.ResultEdit(), "ev2");
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    // Closing the question without the tick creates nothing, even though it was accepted.
    EXPECT_TRUE(d.Model().m_NewVars.empty());
    tick = true;
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    EXPECT_EQ(d.ResultEdit()->text().toStdString(), "ev2_1");
    EXPECT_EQ(d.Model().m_NewVars.size(), 1u);
    d.accept();
    return d.result();
  });
  m_Doc->RunOperationsDialog();
  // The first run left the name in the edit unchanged, so the second run asks about ev2 again.
  EXPECT_EQ(asked, (std::vector<std::string>{"ev2", "ev2"}));
  EXPECT_EQ(GetCoreOptions().m_GenerateUniqueName, 1);
  EXPECT_NE(m_Doc->FindVariable("ev2_1"), nullptr);
  // The tick turned the option on, and it is turned off again so that later tests do not inherit
  // it.
  GetCoreOptions().m_GenerateUniqueName = 0;
}

TEST_F(OpDlgTest, SavedScriptHoldsTheLinesAndAFailedSaveSaysSo) {
  const std::string path = GuiTestRoot() + "/ops.qsc";
  std::string target = path;
  // The path is read from target at each save, so changing the variable sends the second save to a
  // folder that does not exist.
  SetScriptSavePathHook([&] { return QString::fromStdString(target); });
  SetOpDlgHook([&](COpDlg& d) {
    d.show();
    PickOperation(d, OP_SYNC);
    PickOperand(d.FirstBox(), "sig001a");
    PickOperand(d.SecondBox(), "ev1");
    Type(d.ResultEdit(), "S");
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    QTest::mouseClick(d.SaveButton(), Qt::LeftButton);
    target = GuiTestRoot() + "/no/such/folder/ops.qsc";
    m_Shown.clear();
    QTest::mouseClick(d.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(m_Shown.size(), 1u);
    if (!m_Shown.empty()) {
      EXPECT_EQ(m_Shown[0].text, "Unable to open file for writing\nUnable to save file " + target +
                                     ": No such file or directory.");
    }
    d.reject();
    return d.result();
  });
  m_Doc->RunOperationsDialog();
  // No parameters are typed, so the line carries the -0.01 and 0.01 already in the dialog. The
  // file was written by the Save click, and rejecting the dialog does not take it back.
  EXPECT_EQ(FileText(path), "doc = GetActiveDocument()\r\ndoc.S = Sync(doc.sig001a, doc.ev1, -0.01, 0.01)\r\n");
}

TEST_F(OpDlgTest, EveryOperationHasItsPicture) {
  SetOpDlgHook([&](COpDlg& d) {
    d.show();
    for (int op = 0; op < OP_COUNT; ++op) {
      PickOperation(d, op);
      // Picking an operation must reach the picture widget at once, since the widget is saved
      // right after under that operation's name.
      EXPECT_EQ(d.PixWidget()->Pix().m_Operation, op);
      SavePicture(d.PixWidget(), "OpPix_" + std::string(GetOperationName(op)) + ".png");
    }
    QImage image = d.PixWidget()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    d.reject();
    return d.result();
  });
  m_Doc->RunOperationsDialog();
}

} // namespace
