// Excel workbooks and PowerPoint slides: the result arrays of analysis
// blocks, the workbook export, the live link's session workbook and the
// slide export.

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "block/Block.h"
#include "dialogs/ExcelExportDlg.h"
#include "document/QelDoc.h"
#include "io/office/ExcelExport.h"
#include "io/office/PptxPresentation.h"
#include "io/office/OfficePackage.h"
#include "views/graph/QelView.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>

namespace {

// Turns the results of analysis blocks into cell arrays for Excel, and adds slides to presentation
// files. ResultTable and SummaryTable wrap a block as a table whose cells are fetched through a
// callback; the Build methods turn such a table into an array plan, which goes either to a
// workbook file or to the live link. The callbacks keep a bare block pointer, so the block must
// live as long as they can be called. InstallOfficeLinks has to run before the main frame's export
// requests reach the live link.
CExcelTable ResultTable(CBlock* block) {
  CExcelTable table;
  if (!block)
    return table;
  table.m_Columns = block->GetResultColumnCount();
  // A block that reports no rows still gives a table of one row.
  table.m_Rows = std::max(block->GetResultRowCount(), 1);
  table.m_Cell = [block](int row, int column) {
    std::string text;
    block->GetResultCell(row, column, text);
    return text;
  };
  return table;
}

// The block's summary has its row names in column 0 and its header in row
// 1; the array takes the names as its first column and the header as row 0.
CExcelTable SummaryTable(CBlock* block) {
  CExcelTable table;
  if (!block)
    return table;
  table.m_Columns = block->GetSummaryColumnCount() + 1;
  // Block row 0 is left out, as the header is in row 1. A summary of 5 rows gives 4 array rows, 0
  // to 3, read from block rows 1 to 4.
  table.m_Rows = std::max(block->GetSummaryRowCount() - 1, 1);
  table.m_Cell = [block](int row, int column) {
    std::string text;
    block->GetSummaryCell(column - 1, row + 1, text);
    return text;
  };
  return table;
}

// A null document gives an empty title, so the Build methods can be called without one.
std::string DocTitle(CQelDoc* doc) { return doc ? doc->GetTitle() : std::string(); }

} // namespace

CExcelArrayPlan CQelApp::BuildExcelResultsArray(CBlock* block, CQelDoc* doc, int includeFileName,
                                                int includeHeader) {
  return PlanExcelTableArray(ResultTable(block), DocTitle(doc), includeFileName != 0, includeHeader != 0);
}

CExcelArrayPlan CQelApp::BuildExcelSummaryArray(CBlock* block, CQelDoc* doc, int includeFileName,
                                                int includeHeader) {
  return PlanExcelTableArray(SummaryTable(block), DocTitle(doc), includeFileName != 0, includeHeader != 0);
}

// The diagonals are taken from the results table, not from the summary. The kind is passed on
// unchanged, so callers must give one of the kExcelKind values and not the dialog's choice number.
CExcelArrayPlan CQelApp::BuildExcelDiagonalArray(int kind, CBlock* block, CQelDoc* doc, int includeFileName,
                                                 int includeHeader) {
  return PlanExcelDiagonalArray(kind, ResultTable(block), DocTitle(doc), includeFileName != 0, includeHeader != 0);
}

std::string CQelApp::DocumentsFolder() const {
  std::string folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  // Ends in a slash so that a file name can be appended directly. An empty folder stays empty, as
  // a lone slash would mean the root folder.
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

int CQelApp::ExportResultsToWorkbook(const std::string& workbookName, const std::string& sheetName,
                                     int useFirstEmptyRow, const std::string& topLeft,
                                     const CExcelArrayPlan& array) {
  return ExportArrayToWorkbook(workbookName, DocumentsFolder(), sheetName, useFirstEmptyRow, topLeft, array);
}

int CQelApp::SendResultsToWorkbook(CQelDoc* doc, int summary, const std::string& workbookName,
                                   const std::string& sheetName, int useFirstEmptyRow, const std::string& topLeft,
                                   int includeHeader, int includeFileName) {
  if (!doc)
    return 0;
  CQelView* view = nullptr;
  // The first graph window supplies the block. The cast sets view back to null for each window of
  // another sort, so null after the loop means that the document has no graph window.
  for (IDocView* v : doc->GetViews())
    if ((view = dynamic_cast<CQelView*>(v)))
      break;
  if (!view)
    return 0;
  const CExcelArrayPlan array = summary ? BuildExcelSummaryArray(view->GetBlock(), doc, includeFileName, includeHeader)
                                   : BuildExcelResultsArray(view->GetBlock(), doc, includeFileName, includeHeader);
  ExportResultsToWorkbook(workbookName, sheetName, useFirstEmptyRow, topLeft, array);
  return 1;
}

// Fills the dialog from the saved options, and on acceptance writes the choices back and exports
// with them. Cancelling returns 0 and leaves the options as they were. A joint analysis remembers
// what to export in an option of its own, apart from that of other analyses.
int CQelApp::SendResultsToExcelWithDialog(CBlock* block, CQelDoc* doc, int jointAnalysis) {
  CAppOptions& o = m_Options;
  CExcelExportDlg dialog(m_MainFrame);
  dialog.m_DiagonalsAvailable = jointAnalysis ? 1 : 0;
  dialog.m_WhatToExport = jointAnalysis ? o.m_WhatToExportToExcelFromJpsth : o.m_ExcelSummary;
  dialog.m_IncludeColumnNames = o.m_ExcelIncludeHeaders;
  dialog.m_AddFileNameColumn = o.m_ExcelIncludeFname;
  // The workbook as it is written (a .xlsx file, in the documents folder
  // unless the name has a folder), not as it was typed.
  dialog.m_WorkbookName = QString::fromStdString(WorkbookFilePath(o.m_ExcelBook, DocumentsFolder()));
  dialog.m_WorksheetName = QString::fromStdString(o.m_ExcelSheet);
  dialog.m_TopLeftCell = QString::fromStdString(o.m_ExcelTopLeft);
  dialog.m_Location = o.m_ExcelUseFirstEmptyRow ? 1 : 0;
  if (dialog.exec() != QDialog::Accepted)
    return 0;
  (jointAnalysis ? o.m_WhatToExportToExcelFromJpsth : o.m_ExcelSummary) = std::max(dialog.m_WhatToExport, 0);
  o.m_ExcelIncludeHeaders = dialog.m_IncludeColumnNames;
  o.m_ExcelIncludeFname = dialog.m_AddFileNameColumn;
  // The full path is stored, so the options name the file that is really written. The choices are
  // kept even if the document turns out to have closed and nothing is exported.
  o.m_ExcelBook = WorkbookFilePath(dialog.m_WorkbookName.toStdString(), DocumentsFolder());
  o.m_ExcelSheet = dialog.m_WorksheetName.toStdString();
  o.m_ExcelTopLeft = dialog.m_TopLeftCell.toStdString();
  o.m_ExcelUseFirstEmptyRow = dialog.m_Location == 1 ? 1 : 0;
  // The window may have closed while the dialog was up.
  if (!IsValidDocument(doc))
    return 0;
  CExcelArrayPlan array;
  // A choice outside 1 to 3 exports the plain results. That includes a negative one, which was
  // saved above as 0 and so leads to the same export next time.
  switch (dialog.m_WhatToExport) {
  case 1: array = BuildExcelSummaryArray(block, doc, o.m_ExcelIncludeFname, o.m_ExcelIncludeHeaders); break;
  case 2:
  case 3:
    // The dialog numbers its choices one lower than the export kinds: choice 2 becomes kind 3 and
    // choice 3 becomes kind 4.
    array = BuildExcelDiagonalArray(dialog.m_WhatToExport + 1, block, doc, o.m_ExcelIncludeFname,
                                    o.m_ExcelIncludeHeaders);
    break;
  default: array = BuildExcelResultsArray(block, doc, o.m_ExcelIncludeFname, o.m_ExcelIncludeHeaders); break;
  }
  ExportResultsToWorkbook(o.m_ExcelBook, o.m_ExcelSheet, o.m_ExcelUseFirstEmptyRow, o.m_ExcelTopLeft, array);
  return 1;
}

// Returns 1 when the slide was added, and 0 after showing a message that gives the reason.
int CQelApp::AddSlideToPowerPoint(const std::string& presentation, const std::string& title,
                                  const std::string& comment, const std::string& parameters,
                                  const std::string& pictureFile, int pictureWidth, int pictureHeight,
                                  const std::string& dataFile, int dateFlag) {
  if (presentation.empty()) {
    ShowMessage("Unable to add Power Point slide: invalid presentation file name");
    return 0;
  }
  const std::string path = PresentationFilePath(presentation, DocumentsFolder());
  CSlideContent content;
  content.m_Title = title;
  content.m_Comment = comment;
  content.m_Parameters = parameters;
  content.m_DataFile = dataFile;
  content.m_PictureWidth = pictureWidth;
  content.m_PictureHeight = pictureHeight;
  if (dateFlag)
    content.m_Date = QLocale::c().toString(QDateTime::currentDateTime(), "MMMM dd, yyyy   HH:mm:ss").toStdString();
  std::string error;
  // The folder is checked and the picture read before the presentation is touched, so a failure in
  // either leaves the file alone. Whichever step fails puts its reason in error. An empty folder
  // means a bare file name, for which there is nothing to check.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::error_code code;
  bool ok = false;
  if (!folder.empty() && !std::filesystem::is_directory(folder, code))
    error = "the folder " + folder + " does not exist";
  else if (ReadOfficeFile(pictureFile, content.m_Picture, error))
    ok = AddSlideToPresentationFile(path, content, error);
  if (!ok) {
    // The text is passed as an argument to "%s" because the path or the reason may contain a
    // percent sign, which must not be read as a format.
    ShowMessage("%s", ("Error while adding slide to PowerPoint presentation:\n\n" + path + " - " + error +
                       "\nThe presentation was left as it was.")
                          .c_str());
    return 0;
  }
  return 1;
}

// The main frame's Excel messages: a request sends a block's results to the
// live link; a null one ends the link.
void InstallOfficeLinks(CQelApp& app) {
  app.m_OpenWithDesktop = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  // Worked out at each call, so a live book renamed in the options is picked up the next time the
  // path is needed.
  app.m_ExcelConnection.m_WorkbookPath = [&app] {
    const std::string folder = app.DocumentsFolder();
    QDir().mkpath(QString::fromStdString(folder)); // the live book's home, made on first use
    return WorkbookFilePath(app.m_Options.m_ExcelLiveBook, folder);
  };
  // Looks up m_OpenWithDesktop when called, so a replacement set later is used, and an empty one
  // means that the workbook is not shown.
  app.m_ExcelConnection.m_ShowWorkbook = [&app](const std::string& path) {
    if (app.m_OpenWithDesktop)
      app.m_OpenWithDesktop(path);
  };
  if (!app.MainFrame())
    return;
  app.MainFrame()->m_ExcelExportHandler = [&app](const ExcelExportRequest* request) {
    if (!request) {
      app.m_ExcelConnection.Disconnect();
      app.m_ExcelConnected = 0;
      return;
    }
    // A window closed (or showing another block) before the export ran
    // drops the export.
    CBlock* block = request->GetBlock();
    if (!block)
      return;
    // If the block's document is not a CQelDoc, the cast gives null and the array is built with an
    // empty title.
    auto* doc = dynamic_cast<CQelDoc*>(block->GetBlockDocument());
    CExcelArrayPlan array;
    if (request->m_Mode == kExcelKindSummary)
      array = app.BuildExcelSummaryArray(block, doc, 0, 1);
    else if (request->m_Mode == kExcelKindMainDiagonals || request->m_Mode == kExcelKindCorrDiagonals)
      array = app.BuildExcelDiagonalArray(request->m_Mode, block, doc, 0, 1);
    else
      array = app.BuildExcelResultsArray(block, doc, 0, 1);
    // Live results carry the header but no file name column, whatever the export options say. The
    // connected flag is read back after sending, because sending can change the state of the link.
    app.m_ExcelConnection.SendResults(array, request->m_SheetName, request->m_TopLeftCell);
    app.m_ExcelConnected = app.m_ExcelConnection.IsConnected();
  };
  // The handler already in place is kept and called after the link has ended, so installing this
  // one does not drop earlier clean-up.
  auto previous = app.MainFrame()->m_OnDestroyHandler;
  app.MainFrame()->m_OnDestroyHandler = [&app, previous] {
    app.m_ExcelConnection.Disconnect();
    app.m_ExcelConnected = 0;
    if (previous)
      previous();
  };
}
