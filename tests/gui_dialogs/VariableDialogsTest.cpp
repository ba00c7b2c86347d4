// The variable, marker and position dialogs driven with QTest.
#include "DialogFixture.h"
#include "tests/support/EventWait.h"

#include "dialogs/MarkerDialogs.h"
#include "dialogs/VariableDialogs.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeDocViews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include "widgets/grids/IntGrid.h"
#include "widgets/grids/PopGrid.h"
#include "widgets/grids/PosGrid.h"
#include "widgets/grids/SplitGrid.h"
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Gives each test a fresh document with two neurons and one marker, Video, that has two text
// fields. The tests set a dialog's members, call InitDialog to load its controls, drive it without
// a modal loop, then check its result, the document or m_Messages.
class VariableDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_Doc = std::make_unique<CQelDoc>();
        m_Doc->m_TimestampFrequency = 1000.0;
        for (const char* name : {"sig001a", "sig002a"}) {
            auto* n = new CPar(name, PAR_TIMESTAMPS);
            n->m_Timestamps = {1, 2};
            m_Doc->m_Neurons.push_back(n);
        }
        auto* marker = new CPar("Video", PAR_TIMESTAMPS);
        marker->m_Timestamps = {10, 20, 30, 40, 50};
        // Each field holds one string per marker timestamp, five in all. Both fields are named f,
        // so only their position tells them apart. The value abc, last in the first field, is the
        // one that is not a number, and the position data test relies on it.
        for (auto values : {std::vector<std::string>{"1", "2", "3", "4", "abc"},
                            std::vector<std::string>{"5", "6", "7", "8", "9"}}) {
            auto* field = new CPar("f", PAR_TEXT);
            field->m_Strings = values;
            marker->m_SubValues.push_back(field);
        }
        m_Doc->m_Markers.push_back(marker);
        m_Doc->FinishImport();
    }
    FakeAppServices m_App;
    FakeDocHost m_Host;
    std::unique_ptr<CQelDoc> m_Doc;
};

// One dialog meets two refused names and then a good one: 1a fails on its first character, sig002a
// because the second neuron already has it, and _a1 passes, so an underscore may open a name.
// After a refusal the dialog stays open with its edit focused.
TEST_F(VariableDialogsTest, RenameTypingEnterAndEsc)
{
    CNewVarNameDlg dialog;
    dialog.m_pDoc = m_Doc.get();
    dialog.m_pVar = m_Doc->m_Neurons[0];
    dialog.m_Name = "sig001a";
    dialog.InitDialog();
    dialog.show();
    dialog.activateWindow();
    // The focus check below needs an active window: a widget in an inactive window does not have
    // the keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kEventWaitMs));
    QLineEdit* edit = dialog.NameEdit();
    EXPECT_EQ(edit->text(), "sig001a");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "1a");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_NE(m_Messages[0].find("should start with a letter"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == edit);
    edit->selectAll();
    QTest::keyClicks(edit, "sig002a");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(m_Messages.size(), 2u);
    EXPECT_NE(m_Messages[1].find("unique variable name"), std::string::npos);
    edit->selectAll();
    QTest::keyClicks(edit, "_a1");
    SavePicture(dialog, "CNewVarNameDlg");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_Name, "_a1");

    // Escape must leave m_Name as it was although the edit already holds other text: the name is
    // taken over on acceptance alone.
    CNewVarNameDlg cancelled;
    cancelled.m_Name = "keep";
    cancelled.InitDialog();
    cancelled.show();
    cancelled.NameEdit()->setText("changed");
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.m_Name, "keep");
}

TEST_F(VariableDialogsTest, DeleteRemovesSelected)
{
    // Accepting with nothing selected closes the dialog and deletes nothing, so the count in
    // before is still right for the second dialog.
    CDelVarsDlg nothing;
    nothing.m_pDoc = m_Doc.get();
    nothing.InitDialog();
    const size_t before = m_Doc->m_AllVars.size();
    nothing.accept();
    EXPECT_EQ(nothing.result(), QDialog::Accepted);
    EXPECT_EQ(m_Doc->m_AllVars.size(), before);

    CDelVarsDlg del;
    del.m_pDoc = m_Doc.get();
    del.InitDialog();
    SavePicture(del, "CDelVarsDlg");
    del.VarList()->item(0)->setSelected(true);
    del.accept();
    EXPECT_EQ(m_Doc->m_AllVars.size(), before - 1);
}

TEST_F(VariableDialogsTest, ExtractPositionDataKeepsTheDialogOpenOnBadValues)
{
    CExtractPosDataDlg dialog;
    dialog.m_pDoc = m_Doc.get();
    dialog.InitDialog();
    dialog.show();
    EXPECT_TRUE(dialog.CinePlexList()->isEnabled());
    EXPECT_FALSE(dialog.StrobedList()->isEnabled());
    SavePicture(dialog, "CExtractPosDataDlg");
    dialog.accept();
    ASSERT_EQ(m_Messages.size(), 1u);
    // The message counts values from 1: abc is at index 4 of the first field, which serves as the
    // X column, hence value 5.
    EXPECT_EQ(m_Messages[0], "Selected Marker cannot be used for position data extraction:\n\nThe value 'abc' (X "
                             "column, value 5) cannot be converted to number");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.Choice()->button(1)->click();
    EXPECT_FALSE(dialog.CinePlexList()->isEnabled());
    EXPECT_TRUE(dialog.StrobedList()->isEnabled());
}

TEST_F(VariableDialogsTest, PositionsFromACoordinatesFile)
{
    const std::string path = GuiTestRoot() + "/coords.txt";
    // The stream is a temporary that closes at the end of this statement, so the whole file is
    // written before the dialog opens it. The later sig002a line wins, giving 30 and 60; the
    // unknown name and the line without coordinates raise no message.
    std::ofstream(path) << "sig002a 25. 50.\nnobody 1 1\nsig002a 30 60\nsig001a\n";
    CPosDlg dialog;
    dialog.m_pDoc = m_Doc.get();
    dialog.InitDialog();
    m_ChosenFiles = {path};
    dialog.OnLoadCoordinates();
    EXPECT_DOUBLE_EQ(m_Doc->m_Neurons[1]->m_X, 30.0);
    EXPECT_EQ(dialog.Grid()->CellText(2, 3), "60.00");
    m_ChosenFiles = {GuiTestRoot() + "/missing.txt"};
    dialog.OnLoadCoordinates();
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "Unable to open file " + GuiTestRoot() + "/missing.txt");
    // 1001 is one past the upper limit, so the fill is refused and the loaded 30.00 stays in row
    // 2.
    dialog.CountX()->setText("1001");
    dialog.OnFillGrid();
    EXPECT_EQ(m_Messages.back(), "Please enter an integer between 1 and 1000.");
    EXPECT_EQ(dialog.Grid()->CellText(2, 2), "30.00");
    SavePicture(dialog, "CPosDlg");
}

TEST_F(VariableDialogsTest, SplitMarkerFollowsTheChosenField)
{
    CSplitDlg dialog;
    dialog.m_pDoc = m_Doc.get();
    dialog.InitDialog();
    EXPECT_EQ(dialog.m_MarkerName, "Video");
    EXPECT_EQ(dialog.Grid()->m_Values.size(), 5u);
    dialog.FieldList()->setCurrentIndex(1);
    dialog.OnFieldChanged();
    ASSERT_FALSE(dialog.Grid()->m_Values.empty());
    EXPECT_EQ(dialog.Grid()->m_Values[0], "5");
    dialog.CheckAll(1);
    SavePicture(dialog, "CSplitDlg");
    dialog.accept();
    // The name joins marker, field and value. 9 occurs in the second field alone, so finding this
    // variable proves that the split used the chosen field.
    EXPECT_NE(m_Doc->FindVariable("Video_f_9"), nullptr);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(VariableDialogsTest, NewIntervalAndPopulationVectorFromTheGrids)
{
    CNewIntDlg intervals;
    intervals.m_pDoc = m_Doc.get();
    intervals.InitDialog();
    EXPECT_EQ(intervals.m_Name, "Int1");
    ASSERT_TRUE(intervals.Grid()->SetCellText(1, 1, "0.5"));
    ASSERT_TRUE(intervals.Grid()->SetCellText(1, 2, "1.5"));
    SavePicture(intervals, "CNewIntDlg");
    intervals.accept();
    ASSERT_EQ(intervals.result(), QDialog::Accepted);
    ASSERT_NE(intervals.m_pNewVar, nullptr);
    // The accepted dialog leaves the new variable in m_pNewVar, and the test takes ownership so
    // that it is freed; the population vector below is handled the same way.
    std::unique_ptr<CPar> interval(intervals.m_pNewVar);
    EXPECT_EQ(interval->m_Name, "Int1");
    // The grid takes seconds and the variable holds ticks: at 1000 ticks a second, 0.5 becomes 500
    // and 1.5 becomes 1500.
    EXPECT_EQ(interval->m_Timestamps, (std::vector<int32_t>{500}));
    EXPECT_EQ(interval->m_Ends, (std::vector<int32_t>{1500}));

    CAddPopDlg pop;
    pop.m_pDoc = m_Doc.get();
    pop.InitDialog();
    EXPECT_EQ(pop.findChild<QLineEdit*>()->text(), "PopVector1");
    pop.findChild<QLineEdit*>()->clear();
    pop.Grid()->FillSumOfAllNeurons();
    SavePicture(pop, "CAddPopDlg");
    pop.accept();
    ASSERT_NE(pop.m_pNewVar, nullptr);
    std::unique_ptr<CPar> vector(pop.m_pNewVar);
    EXPECT_EQ(vector->m_Name, ""); // the document makes it valid
    ASSERT_GE(vector->m_Values.size(), 2u);
    // Summing all neurons gives the first one the weight 1; the document's two neurons call for at
    // least two weights.
    EXPECT_DOUBLE_EQ(vector->m_Values[0], 1.0);
}

} // namespace
