#include "app/DataFileOpening.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/FileTypeDlg.h"
#include "io/import/ImportFileType.h"
#include "io/import/ImportReaders.h"
#include "io/import/plexon/PlexonOptions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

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
  app.m_Options.m_LastDataDir = QFileInfo(path).path().toStdString() + "/";
  return path.toStdString();
}

} // namespace

void SetImportPathAsker(ImportPathAsker asker) { PathAsker() = std::move(asker); }

bool RunImportCommand(CQelApp& app, int pendingType, const std::string& caption, const std::string& filter) {
  if (app.IsBusy())
    return false;
  const std::string path = AskPath(app, caption, filter);
  if (path.empty())
    return false;
  app.SetPendingImportType(pendingType);
  const bool opened = app.OpenDocumentFile(path);
  // A path that failed before the open operation ran leaves nothing pending.
  app.SetPendingImportType(PENDING_NONE);
  return opened;
}

void InstallDataFileOpening(CQelApp& app) {
  RegisterImportReaders();
  // The hooks find the application when they run: they outlive it.
  SetPlexonImportOptionsSource([] {
    CQelApp* current = CQelApp::Get();
    return current ? current->m_Options.PlexonImportOptions() : CPlexonImportOptions();
  });
  SetFileTypeAsker([](const std::string& path) {
    CQelApp* current = CQelApp::Get();
    CFileTypeDlg dlg(path, current ? current->MainFrame() : nullptr);
    return dlg.exec() == QDialog::Accepted ? dlg.GetFileType() : -1;
  });
  if (CMainFrame* frame = app.MainFrame()) {
    QMenu* import = frame->ImportMenu();
    QAction* plx = import->addAction(QStringLiteral("Plexon PLX File..."));
    plx->setObjectName(QStringLiteral("ImportPlexonPlx"));
    QObject::connect(plx, &QAction::triggered, frame, [&app] {
      RunImportCommand(app, PENDING_PLEXON_PLX, "Import Plexon PLX File",
                       "Plexon Data Files (*.plx *.ddt);;All Files (*)");
    });
    QAction* spk = import->addAction(QStringLiteral("Plexon SPK File..."));
    spk->setObjectName(QStringLiteral("ImportPlexonSpk"));
    QObject::connect(spk, &QAction::triggered, frame, [&app] {
      RunImportCommand(app, PENDING_PLEXON_SPK, "Import Plexon SPK File", "Plexon SPK Files (*.spk);;All Files (*)");
    });
  }
}

// ---------------------------------------------------------------------------
