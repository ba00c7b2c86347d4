#include "app/DataFileOpening.h"

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/FileTypeDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/ImportFileType.h"
#include "io/import/ImportReaders.h"
#include "io/import/plexon/PlexonOptions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiSubWindow>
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

const char* KindName(const CQelDoc& doc, const CPar* var) {
  switch (doc.GetVariableKind(var)) {
  case VARKIND_NEURON: return "Neuron";
  case VARKIND_EVENT: return "Event";
  case VARKIND_INTERVAL: return "Interval";
  case VARKIND_POPVECTOR: return "Population vector";
  case VARKIND_WAVEFORM: return "Waveform";
  case VARKIND_CONTINUOUS: return "Continuous";
  case VARKIND_MARKER: return "Marker";
  default: return "";
  }
}

// Opens the path in a new document and shows it; false when it did not open.
bool OpenDataFile(CQelApp& app, const std::string& path) {
  auto doc = std::make_unique<CQelDoc>();
  int opened = 0;
  {
    // Document commands wait while the file is read.
    app.BeginBusy();
    struct EndBusy {
      CQelApp& app;
      ~EndBusy() { app.EndBusy(); }
    } endBusy{app};
    opened = doc->OnOpenDocument(path);
  }
  if (!opened)
    return false;
  doc->SetPathName(path, true);
  doc->SetModifiedFlag(false);
  CQelDoc* shown = doc.get();
  QWidget* view = nullptr;
  if (app.m_DataTemplate && app.m_DataTemplate->m_CreateView) {
    view = app.m_DataTemplate->m_CreateView(doc.release());
  } else {
    view = new CDocVariablesView(std::move(doc));
  }
  app.RegisterDocument(shown);
  if (app.MainFrame() && app.m_DataTemplate)
    app.MainFrame()->AddChildFrame(app.m_DataTemplate->CreateFrame(view, shown));
  return true;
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
  if (!app.m_OpenDocument)
    app.m_OpenDocument = [&app](const std::string& path) { return OpenDataFile(app, path); };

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

CDocVariablesView::CDocVariablesView(std::unique_ptr<CQelDoc> doc, QWidget* parent)
    : QTreeWidget(parent), m_Doc(std::move(doc)) {
  setObjectName(QStringLiteral("CDocVariablesView"));
  setWindowTitle(QString::fromStdString(m_Doc->GetTitle()));
  setRootIsDecorated(false);
  setHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Kind"), QStringLiteral("Channel"),
                   QStringLiteral("Unit")});
  for (CPar* var : m_Doc->m_AllVars) {
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(var->GetDisplayName()));
    item->setText(1, QString::fromLatin1(KindName(*m_Doc, var)));
    item->setText(2, QString::number(var->m_Channel));
    item->setText(3, QString::number(var->m_Unit));
  }
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

CDocVariablesView::~CDocVariablesView() {
  if (CQelApp* app = CQelApp::Get())
    app->UnregisterDocument(m_Doc.get());
}
