/*
 * Connects the import and export of data files to the application. InstallDataFileOpening
 * registers the readers, supplies the questions they may put to the user and adds two export
 * commands to the main frame's menu. RunImportCommand asks for a path, parks the reader kind and
 * opens the document, which picks the kind up. Questions for a path first try one shared asker and
 * show a dialog only when it is empty.
 */
#include "app/DataFileOpening.h"

#include "app/MainFrame.h"
#include "app/AppDialogs.h"
#include "app/QelApp.h"
#include "dialogs/FileTypeDlg.h"
#include "dialogs/ImportDialogs.h"
#include "dialogs/TextExpDlg.h"
#include "io/export/StrangerWriter.h"
#include "io/export/TextExport.h"
#include "io/import/ImportReaders.h"
#include "io/import/datamax/DatamaxReader.h"
#include "platform/CommandIds.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

// The static inside the function is built on first use, and the returned reference lets
// SetImportPathAsker replace it. An empty function means that the dialogs are used.
ImportPathAsker& PathAsker() {
  static ImportPathAsker asker;
  return asker;
}

std::string AskPath(CQelApp& app, const std::string& caption, const std::string& filter) {
  if (PathAsker())
    return PathAsker()(caption, filter);
  const QString path =
      QFileDialog::getOpenFileName(app.MainFrame(), QString::fromStdString(caption),
                                   QString::fromStdString(app.m_Options.m_LastDataDir), QString::fromStdString(filter));
  if (path.isEmpty())
    return {};
  // The path comes without a closing slash: /data/a.plx is remembered as /data/. A cancelled
  // dialog and an installed asker both return earlier and leave the folder unchanged.
  app.m_Options.m_LastDataDir = QFileInfo(path).path().toStdString() + "/";
  return path.toStdString();
}

// The file an Export Data command writes; empty when the user cancels.
std::string AskSavePath(CQelApp& app, const std::string& caption, const std::string& filter,
                        const QString& suffix) {
  if (PathAsker())
    return PathAsker()(caption, filter);
  QFileDialog dlg(app.MainFrame(), QString::fromStdString(caption), QString::fromStdString(app.m_Options.m_LastDataDir),
                  QString::fromStdString(filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one, so with the suffix str the name run1 becomes
  // run1.str.
  dlg.setDefaultSuffix(suffix);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
    return {};
  return dlg.selectedFiles().front().toStdString();
}

} // namespace

void SetImportPathAsker(ImportPathAsker asker) { PathAsker() = std::move(asker); }

bool ImportPathAskerInstalled() { return static_cast<bool>(PathAsker()); }

std::string AskImportPath(CQelApp& app, const std::string& caption, const std::string& filter) {
  return AskPath(app, caption, filter);
}

bool RunImportCommand(CQelApp& app, ReaderKind pendingType, const std::string& caption, const std::string& filter) {
  // The strings are captured by value because a held command may run after the caller's references
  // are gone. False then means only that nothing was opened by this call.
  if (app.HoldWhileBusy([&app, pendingType, caption, filter] { RunImportCommand(app, pendingType, caption, filter); }))
    return false;
  const std::string path = AskPath(app, caption, filter);
  if (path.empty())
    return false;
  // Parked only once a path is known, so a cancelled dialog leaves no reader kind behind for a
  // later open.
  ParkReader(app, pendingType);
  const bool opened = app.OpenDocumentFile(path);
  // A path that failed before the open operation ran leaves nothing pending.
  ParkReader(app, ReaderKind::None);
  return opened;
}

void InstallDataFileOpening(CQelApp& app) {
  RegisterImportReaders();
  // A DATAMAX .prm file without its sampling interval asks for one.
  SetRceIntervalAsker([](int proposed, double& microseconds) {
    // The application is looked up when the question is asked; without one the dialog has no
    // parent. On Cancel the caller's value stays untouched.
    CQelApp* current = CQelApp::Get();
    CRCESamplingInterval dialog(current ? current->MainFrame() : nullptr);
    dialog.m_Interval = proposed;
    if (dialog.DoModal() != 1)
      return false;
    microseconds = dialog.m_Interval;
    return true;
  });
  SetFileTypeAsker([](const std::string& path) {
    CQelApp* current = CQelApp::Get();
    CFileTypeDlg dlg(path, current ? current->MainFrame() : nullptr);
    if (current)
      dlg.SetEditExtensions([current](QWidget* parent) { RunFileExtensions(*current, parent); });
    // The value -1 reports that the user chose no type.
    return dlg.exec() == QDialog::Accepted ? dlg.GetFileType() : -1;
  });
  if (CMainFrame* frame = app.MainFrame()) {
    QMenu* exportMenu = frame->ExportMenu();
    QAction* asStranger = exportMenu->addAction(QStringLiteral("As a Stranger File..."));
    asStranger->setObjectName(QStringLiteral("ExportStranger"));
    asStranger->setData(CommandId::kExportStranger);
    SetCommandReach(asStranger, CommandReach::FrontWindow);
    // The frame is the context object, so the connection ends with it. The inner function fetches
    // the active document when it runs, which may be later than the click if the command is held.
    QObject::connect(asStranger, &QAction::triggered, frame, [&app] {
      app.RunOrHold([&app] {
        CQelDoc* doc = app.GetActiveDoc();
        if (!doc)
          return;
        const std::string path = AskSavePath(app, "Export As a Stranger File", "Stranger Files (*.str);;All Files (*)",
                                             QStringLiteral("str"));
        if (!path.empty())
          ExportStrangerFile(*doc, path);
      });
    });
    QAction* asText = exportMenu->addAction(QStringLiteral("As a Text File..."));
    asText->setObjectName(QStringLiteral("ExportText"));
    asText->setData(CommandId::kExportText);
    SetCommandReach(asText, CommandReach::FrontWindow);
    QObject::connect(asText, &QAction::triggered, frame, [&app] {
      app.RunOrHold([&app] {
        CQelDoc* doc = app.GetActiveDoc();
        if (!doc)
          return;
        std::string path;
        // With an asker installed the kinds dialog is skipped too, and the export uses the kinds
        // already stored.
        if (PathAsker()) {
          path = PathAsker()("Export Data to a Text File", "Text Files (*.txt);;All Files (*)");
        } else {
          CTextExpDlg dlg(TextExportKinds(), app.MainFrame());
          if (dlg.exec() != QDialog::Accepted)
            return;
          // The kinds are not passed to SaveAsTextFile, so they are stored before it is called;
          // the next dialog starts from them.
          TextExportKinds() = dlg.Kinds();
          path = dlg.FileName().toStdString();
        }
        if (!path.empty())
          SaveAsTextFile(*doc, path);
      });
    });
  }
}

// ---------------------------------------------------------------------------
