#include "widgets/ChildFrame.h"

#include "widgets/AppShell.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>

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
  if (m_Shell && m_Shell->IsBusy()) {
    e->ignore();
    m_Shell->RunWhenIdle([self = QPointer<CChildFrame>(this)] {
      if (self)
        self->close();
    });
    m_Shell->NoteCloseWaits();
    return;
  }
  // Whichever kind of window of a modified document closes last asks to
  // save it first.
  if (m_Shell && m_Document && !m_Shell->CanCloseDocumentWindow(m_Document, this)) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
}
