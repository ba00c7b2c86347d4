// The Excel export dialog and the Excel page, driven offscreen; pictures of
// both go to the test output folder.
#include "dialogs/ExcelExportDlg.h"
#include "dialogs/ExcelPage.h"
#include "analyses/ParameterList.h"
#include "document/Par.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the export dialog and the page through their controls and checks that public members and
// widgets agree in both directions. For the dialog, members are set first, the controls show them
// while exec() runs, and OK writes the controls back. The page is not run with exec(), so its test
// calls each transfer itself: parameters to members, members to controls, then the reverse. Both
// hide the diagonal choices unless m_DiagonalsAvailable is set.
void SavePicture(QWidget& widget, const char* name) {
  widget.adjustSize();
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name)));
}

// Runs the dialog; while it is up, `during` types into it and OK is pressed.
int RunDialog(CExcelExportDlg& dlg, const std::function<void()>& during) {
  // The timer is queued before exec() and fires inside its event loop. Capturing by reference
  // works because exec() does not return until accept() has run here.
  QTimer::singleShot(0, &dlg, [&] {
    during();
    dlg.accept();
  });
  return dlg.exec();
}

TEST(ExcelExportDlgTest, MembersGoInAndComeBack) {
  GuiTestRoot();
  CExcelExportDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Export Numerical Results to Excel"));
  dlg.m_WhatToExport = 1;
  dlg.m_IncludeColumnNames = 1;
  dlg.m_WorkbookName = QStringLiteral("results.xlsx");
  dlg.m_WorksheetName = QStringLiteral("Rates");
  dlg.m_TopLeftCell = QStringLiteral("B2");
  dlg.m_Location = 0;
  const int answer = RunDialog(dlg, [&] {
    EXPECT_TRUE(dlg.WhatButton(1)->isChecked());
    // m_DiagonalsAvailable was not set, so choices 2 and 3 stay hidden.
    EXPECT_FALSE(dlg.WhatButton(2)->isVisible());
    EXPECT_FALSE(dlg.WhatButton(3)->isVisible());
    EXPECT_TRUE(dlg.ColumnNamesBox()->isChecked());
    SavePicture(dlg, "excel_export_dialog.png");
    dlg.WhatButton(0)->click();
    dlg.FileNameBox()->click();
    dlg.LocationButton(1)->click();
    dlg.WorksheetField()->clear();
    QTest::keyClicks(dlg.WorksheetField(), QStringLiteral("Sheet 2"));
  });
  EXPECT_EQ(answer, QDialog::Accepted);
  EXPECT_EQ(dlg.m_WhatToExport, 0);
  EXPECT_EQ(dlg.m_AddFileNameColumn, 1);
  // Neither this box nor the workbook name was touched while the dialog was up, so both come back
  // as they went in.
  EXPECT_EQ(dlg.m_IncludeColumnNames, 1);
  EXPECT_EQ(dlg.m_Location, 1);
  EXPECT_EQ(dlg.m_WorksheetName, QStringLiteral("Sheet 2"));
  EXPECT_EQ(dlg.m_WorkbookName, QStringLiteral("results.xlsx"));
}

TEST(ExcelExportDlgTest, DiagonalsOnlyForTheJointAnalysis) {
  GuiTestRoot();
  CExcelExportDlg dlg;
  dlg.m_DiagonalsAvailable = 1;
  dlg.m_WhatToExport = 3;
  RunDialog(dlg, [&] {
    EXPECT_TRUE(dlg.WhatButton(3)->isVisible());
    EXPECT_TRUE(dlg.WhatButton(3)->isChecked());
    SavePicture(dlg, "excel_export_dialog_joint.png");
  });
  EXPECT_EQ(dlg.m_WhatToExport, 3);
  // A diagonal choice held over for another analysis shows none.
  CExcelExportDlg other;
  // Choice 2 belongs to a hidden button here, so OK brings back -1 in its place.
  other.m_WhatToExport = 2;
  RunDialog(other, [] {});
  EXPECT_EQ(other.m_WhatToExport, -1);
}

TEST(ExcelExportDlgTest, BrowseKeepsTypedFieldsAndCancelKeepsTheName) {
  GuiTestRoot();
  CExcelExportDlg dlg;
  QString next = QStringLiteral("/data/chosen.xlsx");
  // The lambda replaces the file chooser and reads next by reference, so changing next between
  // clicks changes what the following Browse returns.
  dlg.m_ChooseWorkbook = [&](QWidget*) { return next; };
  RunDialog(dlg, [&] {
    QTest::keyClicks(dlg.WorksheetField(), QStringLiteral("Typed"));
    QTest::keyClicks(dlg.TopLeftField(), QStringLiteral("C3"));
    QTest::keyClicks(dlg.WorkbookField(), QStringLiteral("typed.xlsx"));
    next.clear(); // a cancelled file dialog
    QTest::mouseClick(dlg.BrowseButton(), Qt::LeftButton);
    // An empty path counts as cancelled and must not wipe the typed name.
    EXPECT_EQ(dlg.WorkbookField()->text(), QStringLiteral("typed.xlsx"));
    next = QStringLiteral("/data/chosen.xlsx");
    QTest::mouseClick(dlg.BrowseButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.m_WorkbookName, QStringLiteral("/data/chosen.xlsx"));
  EXPECT_EQ(dlg.m_WorksheetName, QStringLiteral("Typed"));
  EXPECT_EQ(dlg.m_TopLeftCell, QStringLiteral("C3"));
}

TEST(ExcelPageTest, ParametersInAndOut) {
  GuiTestRoot();
  CPar send("Send to Excel", 2, "None\nResults\nSummary");
  CPar sheet("Sheet Name", "Old");
  CPar cell("TopLeft", "A1");
  const std::vector<CPar*> list = {&send, &sheet, &cell};
  CExcelPage page;
  // The parameters reach the widgets in two steps through the page's members, so the order of
  // these calls matters: value 2 of the first parameter ends up as button 2 checked.
  page.ReadParameters(list);
  page.MembersToControls();
  page.show();
  EXPECT_TRUE(page.SendButton(2)->isChecked());
  EXPECT_FALSE(page.SendButton(3)->isVisible());
  EXPECT_FALSE(page.SendButton(4)->isVisible());
  SavePicture(page, "excel_page.png");
  page.SendButton(1)->click();
  page.SheetField()->setText(QStringLiteral("New"));
  page.TopLeftField()->setText(QStringLiteral("c7"));
  page.ControlsToMembers();
  page.WriteParameters(list);
  // The fallbacks, -1 here and "" below, differ from the expected values, so a parameter that is
  // not found fails the check.
  EXPECT_EQ(GetParameterInt(list, ParameterName::FromText("Send to Excel"), -1), 1);
  EXPECT_STREQ(GetParameterString(list, ParameterName::FromText("Sheet Name"), ""), "New");
  EXPECT_STREQ(GetParameterString(list, ParameterName::FromText("TopLeft"), ""), "c7");

  CExcelPage joint;
  // No parameters are read for this page: the members are set directly and only the step to the
  // controls is tested.
  joint.m_DiagonalsAvailable = 1;
  joint.m_SendChoice = 4;
  joint.MembersToControls();
  joint.show();
  EXPECT_TRUE(joint.SendButton(4)->isVisible());
  EXPECT_TRUE(joint.SendButton(4)->isChecked());
  SavePicture(joint, "excel_page_joint.png");
}

} // namespace
