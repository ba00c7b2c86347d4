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
#include "io/import/TextImport.h"
#include "io/import/datamax/DatamaxReader.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/import/plexon/PlexonOptions.h"
#include "io/merge/MergeFiles.h"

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

// The file an Export Data command writes; empty when the user cancels.
std::string AskSavePath(CQelApp& app, const std::string& caption, const std::string& filter,
                        const QString& suffix) {
  if (PathAsker())
    return PathAsker()(caption, filter);
  QFileDialog dlg(app.MainFrame(), QString::fromStdString(caption), QString::fromStdString(app.m_Options.m_LastDataDir),
                  QString::fromStdString(filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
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
  if (app.IsBusy())
    return false;
  const std::string path = AskPath(app, caption, filter);
  if (path.empty())
    return false;
  ParkReader(app, pendingType);
  const bool opened = app.OpenDocumentFile(path);
  // A path that failed before the open operation ran leaves nothing pending.
  ParkReader(app, ReaderKind::None);
  return opened;
}

void InstallDataFileOpening(CQelApp& app) {
  RegisterImportReaders();
  // The hooks find the application when they run: they outlive it.
  SetPlexonImportOptionsSource([] {
    CQelApp* current = CQelApp::Get();
    return current ? current->m_Options.PlexonImportOptions() : CPlexonImportOptions();
  });
  // A Neuralynx import may switch "LynxUseTT" after asking; it goes back here.
  SetNeuralynxOptionsSource(
      [] {
        CQelApp* current = CQelApp::Get();
        return current ? current->m_Options.NeuralynxImportOptions() : CNeuralynxOptions();
      },
      [](int useTT) {
        if (CQelApp* current = CQelApp::Get())
          current->m_Options.m_LynxUseTT = useTT;
      });
  SetTextImportOptionsSource([] {
    CQelApp* current = CQelApp::Get();
    CTextImportOptions o;
    if (current) {
      o.m_DialogFrequency = current->m_Options.m_TSFrequencyFromTextFileImportDialog;
      o.m_ContTextStart = current->m_Options.m_ContTextStart;
      o.m_ContTextStep = current->m_Options.m_ContTextStep;
      o.m_InTicks = current->m_Options.m_TextImportInTicks;
      o.m_FrequencyGiven = current->m_TextImportFreqGiven;
      o.m_FirstLineHoldsNames = current->m_ContTextFirstRowNames;
    }
    return o;
  }, [] {
    if (CQelApp* current = CQelApp::Get())
      current->m_TextImportFreqGiven = 0;
  });
  SetMergeOptionsSource([] {
    CQelApp* current = CQelApp::Get();
    CMergeOptions o;
    if (current) {
      o.m_Gap = current->m_Options.m_MergeGap;
      o.m_NoShift = current->m_Options.m_MergeNoShift;
      o.m_MapSameTime = current->m_Options.m_MapSameTime;
    }
    return o;
  });
  // A DATAMAX .prm file without its sampling interval asks for one.
  SetRceIntervalAsker([](int proposed, double& microseconds) {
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
    return dlg.exec() == QDialog::Accepted ? dlg.GetFileType() : -1;
  });
  if (CMainFrame* frame = app.MainFrame()) {
    QMenu* exportMenu = frame->ExportMenu();
    QAction* asStranger = exportMenu->addAction(QStringLiteral("As a Stranger File..."));
    asStranger->setObjectName(QStringLiteral("ExportStranger"));
    asStranger->setData(32862);
    QObject::connect(asStranger, &QAction::triggered, frame, [&app] {
      CQelDoc* doc = app.GetActiveDoc();
      if (!doc || app.IsBusy())
        return;
      const std::string path =
          AskSavePath(app, "Export As a Stranger File", "Stranger Files (*.str);;All Files (*)", QStringLiteral("str"));
      if (!path.empty())
        ExportStrangerFile(*doc, path);
    });
    QAction* asText = exportMenu->addAction(QStringLiteral("As a Text File..."));
    asText->setObjectName(QStringLiteral("ExportText"));
    asText->setData(32885);
    QObject::connect(asText, &QAction::triggered, frame, [&app] {
      CQelDoc* doc = app.GetActiveDoc();
      if (!doc || app.IsBusy())
        return;
      std::string path;
      if (PathAsker()) {
        path = PathAsker()("Export Data to a Text File", "Text Files (*.txt);;All Files (*)");
      } else {
        CTextExpDlg dlg(TextExportKinds(), app.MainFrame());
        if (dlg.exec() != QDialog::Accepted)
          return;
        TextExportKinds() = dlg.Kinds();
        path = dlg.FileName().toStdString();
      }
      if (!path.empty())
        SaveAsTextFile(*doc, path);
    });
  }
}

// ---------------------------------------------------------------------------
