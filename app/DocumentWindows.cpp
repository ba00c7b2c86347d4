#include "app/DocumentWindows.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/DataFile.h"
#include "document/DocApp.h"
#include "document/DocSaveAs.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "platform/Reporting.h"
#include "qtplatform/MessageBox.h"
#include "views/data/DataChildFrame.h"
#include "widgets/ChildFrame.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

int g_NewDocumentCount = 0;

// Documents whose save question has been answered while all their windows
// close (File > Close): none of the windows asks again.
std::vector<const CQelDoc*> g_Answered;

// The same file whatever the spelling of its path; paths that are not
// files (an online server's) by their text.
bool IsSamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty())
    return false;
  if (a == b)
    return true;
  const QString left = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
  return !left.isEmpty() && left == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

// The document already open from the file, or null.
CQelDoc* OpenDocumentOfPath(CQelApp& app, const std::string& path) {
  for (CQelDoc* doc : app.OpenDocuments())
    if (IsSamePath(doc->GetPathName(), path))
      return doc;
  return nullptr;
}

} // namespace

bool BringDocumentForward(CQelApp& app, CQelDoc* doc) {
  CMainFrame* frame = app.MainFrame();
  if (!frame || !app.IsValidDocument(doc))
    return false;
  // Its data window when it has one, else its first window.
  QMdiSubWindow* target = nullptr;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
    auto* child = qobject_cast<CChildFrame*>(sub);
    if (!child || child->Document() != doc)
      continue;
    if (qobject_cast<CDataChildFrame*>(sub)) {
      target = sub;
      break;
    }
    if (!target)
      target = sub;
  }
  if (!target)
    return false;
  frame->MdiArea()->setActiveSubWindow(target);
  return true;
}

QMdiSubWindow* DataWindowOf(CQelApp& app, const CQelDoc* doc) {
  CMainFrame* frame = app.MainFrame();
  if (!frame || !doc)
    return nullptr;
  for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
    if (auto* data = qobject_cast<CDataChildFrame*>(sub); data && data->Document() == doc)
      return sub;
  return nullptr;
}

bool ShowDocumentDataWindow(CQelApp& app, CQelDoc* doc) {
  if (!app.IsValidDocument(doc))
    return false;
  if (QMdiSubWindow* data = DataWindowOf(app, doc)) {
    app.MainFrame()->MdiArea()->setActiveSubWindow(data);
    return true;
  }
  // Its data window was closed while another window kept it open: the
  // variables, their sheets and New Variables live there, so it comes back.
  return ShowDataWindow(app, doc);
}

bool ShowDataWindow(CQelApp& app, CQelDoc* doc) {
  QMdiSubWindow* sub = nullptr;
  try {
    sub = app.m_DataTemplate ? app.m_DataTemplate->CreateFrame(nullptr, doc) : new CDataChildFrame(doc, &app.Shell());
    if (auto* frame = qobject_cast<CDataChildFrame*>(sub))
      frame->InitialUpdate();
  } catch (const std::bad_alloc& e) {
    // The sheets made so far take the document with them; one that no
    // sheet held yet goes here.
    const std::string title = doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
    delete sub;
    if (app.IsValidDocument(doc) && doc->GetViews().empty())
      delete doc;
    CErrorReporting().ReportException(("Unable to show file " + title).c_str(), e);
    return false;
  }
  if (app.MainFrame())
    app.MainFrame()->AddChildFrame(sub);
  else
    sub->show();
  return true;
}

bool OpenDocumentWindow(CQelApp& app, const std::string& path) {
  // The reader an import command left pending (taken, so that a failed open
  // leaves nothing to steer the next one) and the application's options;
  // what a reader changed of them is kept whatever the outcome.
  const ReaderKind reader = TakePendingReader(app);
  // A file already open is one document: its window comes to the front,
  // or two documents would save over each other's edits.
  // One that lost its data window gets it back.
  if (CQelDoc* open = OpenDocumentOfPath(app, path); open && ShowDocumentDataWindow(app, open))
    return true;
  auto doc = std::make_unique<CQelDoc>();
  int opened = 0;
  ImportOptions& options = app.m_Options.m_Import;
  struct KeepChanges {
    ImportOptions& options;
    ~KeepChanges() { options.KeepChanges(); }
  } keepChanges{options};
  {
    // Document commands wait while the file is read.
    app.BeginBusy();
    struct EndBusy {
      CQelApp& app;
      ~EndBusy() { app.EndBusy(); }
    } endBusy{app};
    try {
      opened = doc->OnOpenDocument(path, reader, options);
    } catch (const std::bad_alloc& e) {
      // What a reader did not catch itself: the document goes, and with it
      // what it had taken.
      doc.reset();
      CErrorReporting().ReportException(("Unable to load file " + path).c_str(), e);
      return false;
    }
  }
  if (!opened)
    return false;
  doc->SetPathName(path, false);
  doc->SetModifiedFlag(false);
  app.RegisterDocument(doc.get());
  return ShowDataWindow(app, doc.release());
}

bool NewDocumentWindow(CQelApp& app) {
  auto doc = std::make_unique<CQelDoc>();
  // A new document with files on the merge list merges them.
  const bool merging = DocHasFilesToMerge();
  const int made = doc->OnNewDocument(app.m_Options.m_Import);
  app.m_Options.m_Import.KeepChanges();
  if (!made)
    return false;
  // Merged data are saved nowhere yet: closing asks about them.
  if (merging)
    doc->SetModifiedFlag(true);
  if (doc->GetTitle().empty())
    doc->SetTitle("Qel" + std::to_string(++g_NewDocumentCount));
  app.RegisterDocument(doc.get());
  return ShowDataWindow(app, doc.release());
}

namespace {

// "Save changes to ...?" for a modified document; true when it may close
// (No, or Yes and saved).
bool AskToSave(CQelApp& app, CQelDoc* doc, QWidget* window) {
  // A script the editor sent closes it: nobody there answers a question.
  // Where the question goes otherwise, the box decides by the same route: a
  // client's call, or nobody at the screen, logs it with the answer that
  // keeps the document (Cancel).
  if (RouteOf(app.Control(), app.AskOrigin()) == EMessageRoute::EditorOutput)
    return true;
  const int answer = QelMessageBox(window, int(kButtonsYesNoCancel) | int(kIconExclamation),
                                   "Save changes to " + doc->GetTitle() + "?");
  // The program was told to end while the question was open.
  if (answer == kAnswerNo || app.m_Terminating)
    return true;
  if (answer != kAnswerYes)
    return false;
  // A recording read by an import reader is never written over: Save As
  // asks where its .qel goes.
  return SaveDocumentWithDialog(*doc, window) == 1;
}

bool IsAnswered(const CQelDoc* doc) { return std::find(g_Answered.begin(), g_Answered.end(), doc) != g_Answered.end(); }

// No question to put: nothing to save, the question was answered, or the
// run's end under way closes it unasked (its table decides).
bool NeedsNoQuestion(CQelApp& app, CQelDoc* doc) {
  if (!doc || !app.IsValidDocument(doc) || !doc->IsModified() || app.m_ExitSavesAnswered || IsAnswered(doc))
    return true;
  const std::optional<ERunEnd> end = app.Control().Ending();
  return end && DocumentAtEnd(app.Control(), *end, app.OwnerOf(doc)) != EDocAtEnd::Asked;
}

} // namespace

bool CanCloseDocumentWindow(CQelApp& app, CQelDoc* doc, QWidget* window) {
  if (NeedsNoQuestion(app, doc))
    return true;
  const auto inWindow = [window](IDocView* view) {
    auto* widget = dynamic_cast<QWidget*>(view);
    return widget && (widget == window || window->isAncestorOf(widget));
  };
  // Other windows of the document keep it open; a results window does not,
  // as it closes with the graph window whose results it shows.
  for (IDocView* view : doc->GetViews()) {
    if (!dynamic_cast<QWidget*>(view) || inWindow(view))
      continue;
    if (IDocView* source = view->GetResultSource(); source && inWindow(source))
      continue;
    return true;
  }
  return AskToSave(app, doc, window);
}

bool CloseDocumentWindows(CQelApp& app, CQelDoc* doc, QWidget* owner) {
  if (!app.IsValidDocument(doc))
    return false;
  if (!NeedsNoQuestion(app, doc) && !AskToSave(app, doc, owner))
    return false;
  g_Answered.push_back(doc);
  struct Forget {
    const CQelDoc* doc;
    ~Forget() { std::erase(g_Answered, doc); }
  } forget{doc};
  app.CloseDocument(doc);
  return true;
}

bool CanCloseAllDocuments(CQelApp& app, QWidget* window) {
  // A copy: a save may change the list.
  const std::vector<CQelDoc*> documents = app.OpenDocuments();
  if (!app.Control().Ending()) {
    for (CQelDoc* doc : documents)
      if (!NeedsNoQuestion(app, doc) && !AskToSave(app, doc, window))
        return false;
    return true;
  }
  // The run's end: its close order asks as the table says, document by
  // document in the order of the windows.
  std::vector<CQelDoc*> modified;
  std::vector<EDocOwner> owners;
  for (CQelDoc* doc : documents)
    if (doc && app.IsValidDocument(doc) && doc->IsModified() && !IsAnswered(doc)) {
      modified.push_back(doc);
      owners.push_back(app.OwnerOf(doc));
    }
  return CloseDocumentsAtEnd(app.Control(), owners, [&](size_t i) {
    CQelDoc* doc = modified[i];
    // A save before may have closed or saved it.
    if (!app.IsValidDocument(doc) || !doc->IsModified())
      return true;
    return AskToSave(app, doc, window);
  });
}

int SaveDocumentAsWithDialog(CQelDoc& doc, QWidget* owner) {
  // The proposed name lies beside the file the document came from, so the
  // dialog shows where the copy goes.
  const QString from = QString::fromStdString(doc.GetPathName());
  const QString folder = from.isEmpty() ? QString() : QFileInfo(from).absolutePath();
  return SaveDocumentAs(doc, [owner, folder](const SaveAsRequest& request) {
    QFileDialog dialog(owner, QStringLiteral("Save As"), folder,
                       QStringLiteral("Velmora Files (*.qel);;All Files (*)"));
    dialog.setObjectName(QStringLiteral("SaveAsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(request.m_DefaultExtension));
    dialog.selectFile(QString::fromStdString(request.m_ProposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return std::string();
    return dialog.selectedFiles().front().toStdString();
  });
}

bool SavesToOwnPath(const CQelDoc* doc) { return doc && HasQelExtension(doc->GetPathName()); }

int SaveDocumentWithDialog(CQelDoc& doc, QWidget* owner) {
  return SavesToOwnPath(&doc) ? doc.SaveToCurrentPath() : SaveDocumentAsWithDialog(doc, owner);
}

void InstallDocumentWindows(CQelApp& app) {
  if (!app.m_OpenDocument)
    app.m_OpenDocument = [&app](const std::string& path) { return OpenDocumentWindow(app, path); };
  if (!app.m_NewDocument)
    app.m_NewDocument = [&app] { NewDocumentWindow(app); };
}
