// The application's Excel and PowerPoint hooks: the frame's Excel
// messages, the live link reached by scripts and slides added to
// presentations in the documents folder.
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/ExcelExportDlg.h"
#include "io/office/OfficeSink.h"
#include "io/office/PptxPresentation.h"
#include "io/office/XlsxWorkbook.h"
#include "tests/support/gui/StartedApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QImage>

#include <filesystem>

namespace {

// Checks the application's office hooks by reading back the files they write. StartWithHooks
// starts the application and redirects desktop opening into m_Opened, so a test sees which paths
// would have been opened. Cells and slides go in through the application's own objects, and the
// workbook or presentation is then loaded from disk to check its content. Messages are collected
// in m_Shown, which has to stay empty except where a slide is refused.
class OfficeAppTest : public StartedAppTest {
protected:
  void StartWithHooks() {
    Start();
    m_App->m_OpenWithDesktop = [this](const std::string& path) { m_Opened.push_back(path); };
  }
  std::string Picture(int width, int height) {
    const std::string path = GuiTestRoot() + "/picture.png";
    // A size of 0 or less becomes 1, so there is still an image to save.
    QImage image(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }
  std::vector<std::string> m_Opened;
};

TEST_F(OfficeAppTest, ScriptsSetCellsInTheLiveWorkbook) {
  StartWithHooks();
  ASSERT_EQ(GetOfficeSink(), &m_App->m_ScriptExchange);
  EXPECT_EQ(GetOfficeSink()->SetExcelCell("Notes", "b3", "12.5"), 1);
  EXPECT_EQ(GetOfficeSink()->SetExcelCell("Notes", "C1", "more"), 1);
  // Two cells were written, yet the workbook is handed to the desktop only once.
  ASSERT_EQ(m_Opened.size(), 1u);
  EXPECT_EQ(m_Opened[0], m_App->DocumentsFolder() + "VelmoraLive.xlsx");
  EXPECT_EQ(m_App->m_ExcelConnected, 1);
  CXlsxWorkbook book;
  std::string error, text;
  ASSERT_TRUE(book.Load(m_Opened[0], error)) << error;
  // CellText takes the row before the column, both counted from 1: "b3" is row 3, column 2. The
  // lower-case letter names the same cell as B3.
  ASSERT_TRUE(book.CellText(book.FindSheet("Notes"), 3, 2, text, error));
  EXPECT_EQ(text, "12.5");
  EXPECT_EQ(GetOfficeSink()->SendResultsToWorkbook(12345, 0, "book", "S", 0, "A1", 1, 0), 0);
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(OfficeAppTest, FrameMessagesDisconnectAndDropClosedWindows) {
  StartWithHooks();
  ASSERT_TRUE(m_App->MainFrame()->m_ExcelExportHandler);
  // This write makes the link and the workbook file, which the Load below needs.
  ASSERT_EQ(m_App->m_ExcelConnection.SetCell("S", "A1", "x"), 1);
  // A request whose window has gone sends nothing.
  auto request = std::make_shared<ExcelExportRequest>();
  request->m_Mode = 1;
  request->m_SheetName = "Dropped";
  request->m_TopLeftCell = "A1";
  m_App->MainFrame()->PostExcelExport(request);
  // The posted request gets its turn before the workbook is read; otherwise a missing sheet would
  // prove nothing.
  QCoreApplication::processEvents();
  CXlsxWorkbook book;
  std::string error;
  ASSERT_TRUE(book.Load(m_App->m_ExcelConnection.WorkbookPath(), error)) << error;
  EXPECT_EQ(book.FindSheet("Dropped"), -1);
  // The closing message ends the link.
  m_App->MainFrame()->m_ExcelExportHandler(nullptr);
  // The null request just handled closes the link, and both the connection and the application's
  // own flag must follow.
  EXPECT_EQ(m_App->m_ExcelConnection.IsConnected(), 0);
  EXPECT_EQ(m_App->m_ExcelConnected, 0);
  EXPECT_TRUE(m_Shown.empty());
}

TEST_F(OfficeAppTest, SlidesGoToPresentationsInTheDocumentsFolder) {
  StartWithHooks();
  std::filesystem::create_directories(m_App->DocumentsFolder());
  const std::string picture = Picture(160, 90);
  ASSERT_EQ(m_App->AddSlideToPowerPoint("journal.ppt", "First", "a comment", "Bin = 1\r\n", picture, 160, 90,
                                        "file.plx", 1),
            1);
  // "journal.ppt" and "journal" both end up in journal.pptx, so this call adds a second slide to
  // the same file.
  ASSERT_EQ(m_App->AddSlideToPowerPoint("journal", "Second", "", "", picture, 160, 90, "", 0), 1);
  const std::string path = m_App->DocumentsFolder() + "journal.pptx";
  CPptxPresentation show;
  std::string error;
  ASSERT_TRUE(show.Load(path, error)) << error;
  ASSERT_EQ(show.SlideCount(), 2);
  // Slides are counted from 0, so 1 is the second one.
  EXPECT_EQ(show.SlideTitle(1, error), "Second");
  EXPECT_TRUE(m_Shown.empty());

  // No name, and a picture without height: a message, the file as it was.
  EXPECT_EQ(m_App->AddSlideToPowerPoint("", "x", "", "", picture, 160, 90, "", 0), 0);
  // The picture file is 160 by 90; it is the height of 0 passed along with it that is refused.
  EXPECT_EQ(m_App->AddSlideToPowerPoint("journal", "Flat", "", "", picture, 160, 0, "", 0), 0);
  ASSERT_EQ(m_Shown.size(), 2u);
  EXPECT_EQ(m_Shown[0].text, "Unable to add Power Point slide: invalid presentation file name");
  EXPECT_EQ(m_Shown[1].text, "Error while adding slide to PowerPoint presentation:\n\n" + path +
                                 " - the picture has no size\nThe presentation was left as it was.");
  ASSERT_TRUE(show.Load(path, error));
  EXPECT_EQ(show.SlideCount(), 2);
}

TEST_F(OfficeAppTest, TheExportDialogKeepsItsSettingsAfterOk) {
  StartWithHooks();
  m_App->m_Options.m_ExcelSheet = "Before";
  m_App->m_Options.m_ExcelSummary = 0;
  // Queues the reply ahead of the blocking call that brings up the dialog. ok and sheet are
  // captured by value because the timer fires after this lambda has returned.
  auto answer = [](bool ok, const char* sheet) {
    QTimer::singleShot(0, [ok, sheet] {
      // The application creates the dialog itself, so the test finds it as the active modal
      // widget.
      auto* dlg = qobject_cast<CExcelExportDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      EXPECT_FALSE(dlg->WhatButton(2)->isVisible());
      dlg->WorksheetField()->setText(QString::fromLatin1(sheet));
      dlg->WhatButton(1)->setChecked(true);
      ok ? dlg->accept() : dlg->reject();
    });
  };
  answer(false, "Cancelled");
  EXPECT_EQ(m_App->SendResultsToExcelWithDialog(nullptr, nullptr, 0), 0);
  EXPECT_EQ(m_App->m_Options.m_ExcelSheet, "Before");
  answer(true, "Kept");
  // The document is gone: the settings stay, nothing is written.
  EXPECT_EQ(m_App->SendResultsToExcelWithDialog(nullptr, nullptr, 0), 0);
  EXPECT_EQ(m_App->m_Options.m_ExcelSheet, "Kept");
  // The reply checked button 1, which turns the stored 0 into 1.
  EXPECT_EQ(m_App->m_Options.m_ExcelSummary, 1);
  EXPECT_TRUE(m_Shown.empty());
}

} // namespace
