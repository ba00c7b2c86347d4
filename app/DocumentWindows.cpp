#include "app/DocumentWindows.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/DocSaveAs.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "platform/Reporting.h"
#include "qtplatform/MessageBox.h"
#include "views/data/DataChildFrame.h"

#include <QFileDialog>
#include <QMdiSubWindow>

#include <memory>
#include <new>

namespace {

int g_NewDocumentCount = 0;

} // namespace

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
  auto doc = std::make_unique<CQelDoc>();
  int opened = 0;
  // The reader an import command left pending (taken, so that a failed open
  // leaves nothing to steer the next one) and the application's options;
  // what a reader changed of them is kept whatever the outcome.
  const ReaderKind reader = TakePendingReader(app);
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
  const int made = doc->OnNewDocument(app.m_Options.m_Import);
  app.m_Options.m_Import.KeepChanges();
  if (!made)
    return false;
  if (doc->GetTitle().empty())
    doc->SetTitle("Qel" + std::to_string(++g_NewDocumentCount));
  app.RegisterDocument(doc.get());
  return ShowDataWindow(app, doc.release());
}

namespace {

// "Save changes to ...?" for a modified document; true when it may close
// (No, or Yes and saved).
bool AskToSave(CQelApp& app, CQelDoc* doc, QWidget* window) {
  const int answer = QelMessageBox(window, int(kButtonsYesNoCancel) | int(kIconExclamation),
                                   "Save changes to " + doc->GetTitle() + "?");
  // The program was told to end while the question was open.
  if (answer == kAnswerNo || app.m_Terminating)
    return true;
  if (answer != kAnswerYes)
    return false;
  if (!doc->GetPathName().empty())
    return doc->SaveToCurrentPath() == 1;
  return SaveDocumentAsWithDialog(*doc, window) == 1;
}

bool NeedsNoQuestion(CQelApp& app, CQelDoc* doc) {
  return !doc || !app.IsValidDocument(doc) || !doc->IsModified() || app.m_AutomationCallActive ||
         app.m_EditorScriptRunning || app.m_Terminating || app.m_ExitSavesAnswered;
}

} // namespace

bool CanCloseDocumentWindow(CQelApp& app, CQelDoc* doc, QWidget* window) {
  if (NeedsNoQuestion(app, doc))
    return true;
  // Other windows of the document keep it open.
  for (IDocView* view : doc->GetViews()) {
    auto* widget = dynamic_cast<QWidget*>(view);
    if (widget && widget != window && !window->isAncestorOf(widget))
      return true;
  }
  return AskToSave(app, doc, window);
}

bool CanCloseAllDocuments(CQelApp& app, QWidget* window) {
  // A copy: a save may change the list.
  const std::vector<CQelDoc*> documents = app.OpenDocuments();
  for (CQelDoc* doc : documents)
    if (!NeedsNoQuestion(app, doc) && !AskToSave(app, doc, window))
      return false;
  return true;
}

int SaveDocumentAsWithDialog(CQelDoc& doc, QWidget* owner) {
  return SaveDocumentAs(doc, [owner](const SaveAsRequest& request) {
    const QString path =
        QFileDialog::getSaveFileName(owner, QString(), QString::fromStdString(request.m_ProposedName),
                                     QStringLiteral("Velmora Files (*.qel);;All Files (*)"));
    return path.toStdString();
  });
}

bool IsSaveEnabled(const CQelDoc* doc) {
  if (!doc)
    return false;
  const std::string& path = doc->GetPathName();
  return path.size() >= 4 && QString::fromStdString(path.substr(path.size() - 4)).compare(
                                 QStringLiteral(".qel"), Qt::CaseInsensitive) == 0;
}

int SaveDocumentWithDialog(CQelDoc& doc, QWidget* owner) {
  return IsSaveEnabled(&doc) ? doc.SaveToCurrentPath() : SaveDocumentAsWithDialog(doc, owner);
}

void InstallDocumentWindows(CQelApp& app) {
  if (!app.m_OpenDocument)
    app.m_OpenDocument = [&app](const std::string& path) { return OpenDocumentWindow(app, path); };
  if (!app.m_NewDocument)
    app.m_NewDocument = [&app] { NewDocumentWindow(app); };
}
