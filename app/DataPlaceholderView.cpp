/*
 * A label that serves as a document's view and as its frame. It joins the document's views on
 * construction, rewrites its title and text on each update, and goes through the enclosing MDI
 * window, if there is one, to activate or close itself.
 */
#include "app/DataPlaceholderView.h"

#include "app/QelApp.h"
#include "document/QelDoc.h"

#include <QMdiArea>
#include <QMdiSubWindow>

CDataPlaceholderView::CDataPlaceholderView(CQelDoc* doc, QWidget* parent) : QLabel(parent), m_Doc(doc) {
  setAlignment(Qt::AlignCenter);
  setWindowTitle(QString::fromStdString(doc->GetTitle()));
  OnDocumentUpdate(HINT_NONE);
  doc->AddView(this);
}

CDataPlaceholderView::~CDataPlaceholderView() {
  // The view leaves the document first, because m_Doc may no longer be usable after
  // CloseOwnedDocument.
  m_Doc->RemoveView(this);
  if (CQelApp* app = CQelApp::Get())
    app->CloseOwnedDocument(m_Doc);
}

void CDataPlaceholderView::OnDocumentUpdate(int) {
  setWindowTitle(QString::fromStdString(m_Doc->GetTitle()));
  setText(QStringLiteral("%1\n\nChoose an analysis from the Analysis menu or the Analyses pane.")
              .arg(QString::fromStdString(m_Doc->GetPathName())));
}

QMdiSubWindow* CDataPlaceholderView::Frame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
      return sub;
  return nullptr;
}

void CDataPlaceholderView::Activate() {
  if (QMdiSubWindow* sub = Frame(); sub && sub->mdiArea())
    sub->mdiArea()->setActiveSubWindow(sub);
}

void CDataPlaceholderView::Close() {
  if (QMdiSubWindow* sub = Frame())
    sub->close();
  else
    close();
}
