#include "app/ChildFrame.h"

#include "app/DocTemplate.h"
#include "app/QelApp.h"
#include "views/data/DataChildFrame.h"
#include "views/results/DataResChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

CChildFrame::CChildFrame(QWidget* view, QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  if (view) {
    setWidget(view);
    setWindowTitle(view->windowTitle());
    // The tab shows the title that the view sets.
    connect(view, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  }
}

void CChildFrame::ActivateFrame() {
  if (QMdiArea* area = mdiArea())
    area->setActiveSubWindow(this);
}

void CChildFrame::closeEvent(QCloseEvent* e) {
  // A window must not close under a computation that is pumping events.
  CQelApp* app = CQelApp::Get();
  if (app && app->IsBusy()) {
    e->ignore();
    app->RunWhenIdle([self = QPointer<CChildFrame>(this)] {
      if (self)
        self->close();
    });
    return;
  }
  QMdiSubWindow::closeEvent(e);
}

QMdiSubWindow* CDocTemplate::CreateFrame(QWidget* view, CQelDoc* doc) const {
  CChildFrame* frame = nullptr;
  switch (m_Frame) {
  case DataChildFrame:
    // The data window makes its own seven sheets.
    delete view;
    frame = new CDataChildFrame(doc);
    break;
  case DataResChildFrame:
    // The results window makes its own two sheets; the graph window gives the block.
    delete view;
    frame = new CDataResChildFrame(doc, nullptr);
    break;
  case ChildFrameGL: frame = new CChildFrameGL(view); break;
  case ChildFrame: frame = new CChildFrame(view); break;
  }
  frame->SetDocument(doc);
  return frame;
}
