#include "app/DocumentWindows.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/QelDoc.h"
#include "views/data/DataChildFrame.h"

#include <QMdiSubWindow>

#include <memory>

namespace {

int g_NewDocumentCount = 0;

} // namespace

void ShowDataWindow(CQelApp& app, CQelDoc* doc) {
  QMdiSubWindow* sub = app.m_DataTemplate ? app.m_DataTemplate->CreateFrame(nullptr, doc) : new CDataChildFrame(doc);
  auto* frame = qobject_cast<CDataChildFrame*>(sub);
  if (frame)
    frame->InitialUpdate();
  if (app.MainFrame())
    app.MainFrame()->AddChildFrame(sub);
  else
    sub->show();
}

bool OpenDocumentWindow(CQelApp& app, const std::string& path) {
  auto doc = std::make_unique<CQelDoc>();
  if (!doc->OnOpenDocument(path))
    return false;
  doc->SetPathName(path, false);
  doc->SetModifiedFlag(false);
  app.RegisterDocument(doc.get());
  ShowDataWindow(app, doc.release());
  return true;
}

bool NewDocumentWindow(CQelApp& app) {
  auto doc = std::make_unique<CQelDoc>();
  if (!doc->OnNewDocument())
    return false;
  if (doc->GetTitle().empty())
    doc->SetTitle("Qel" + std::to_string(++g_NewDocumentCount));
  app.RegisterDocument(doc.get());
  ShowDataWindow(app, doc.release());
  return true;
}

void ReleaseDocumentView(CQelDoc* doc, IDocView* view) {
  if (!doc)
    return;
  doc->RemoveView(view);
  if (doc->GetViews().empty())
    delete doc;
}

void InstallDocumentWindows(CQelApp& app) {
  if (!app.m_OpenDocument)
    app.m_OpenDocument = [&app](const std::string& path) { return OpenDocumentWindow(app, path); };
  if (!app.m_NewDocument)
    app.m_NewDocument = [&app] { NewDocumentWindow(app); };
}
