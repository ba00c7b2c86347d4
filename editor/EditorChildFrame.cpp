/*
 * Puts a script document and its two text panes into one MDI window. Each resize to a positive
 * size shares the splitter's free height out again, and a change of the editor's modified state
 * renews the caption. The main frame shows the window first and then calls OnInitialUpdate, which
 * places it and may start the script. Closing deletes the window together with its document.
 */
#include "editor/EditorChildFrame.h"

#include "editor/EditorMainFrame.h"
#include "editor/PadView.h"
#include "editor/QelScriptApp.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSplitter>

namespace qelscript {

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent), m_Doc(*this) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(CQelScriptApp::ProgramIcon());
  m_Splitter = new QSplitter(Qt::Vertical, this);
  m_Splitter->setChildrenCollapsible(false);
  m_Editor = new CPadView(this, m_Splitter);
  m_Output = new CPadOutView(this, m_Splitter);
  m_Editor->setMinimumHeight(0);
  m_Output->setMinimumHeight(0);
  m_Splitter->addWidget(m_Editor);
  m_Splitter->addWidget(m_Output);
  m_Splitter->setSizes({500, 30});
  setWidget(m_Splitter);
  // Until both panes are in the splitter, ApplyRowHeights returns at once.
  m_Ready = true;
  connect(m_Editor->document(), &QTextDocument::modificationChanged, this, [this] { UpdateCaption(); });
}

void CChildFrame::ApplyRowHeights(int height) {
  if (!m_Ready || height <= 0)
    return;
  int editor = 0, output = 0;
  SplitHeights(height, editor, output);
  m_Splitter->setSizes({editor, output});
}

void CChildFrame::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  if (e->size().width() > 0 && e->size().height() > 0)
    ApplyRowHeights(m_Splitter->height() - m_Splitter->handleWidth());
}

void CChildFrame::UpdateCaption() {
  setWindowTitle(m_Doc.GetTitle() + (m_Doc.IsModified() ? QStringLiteral("*") : QString()));
}

void CChildFrame::OnInitialUpdate() {
  if (CMainFrame* main = CQelScriptApp::Get() ? CQelScriptApp::Get()->MainFrame() : nullptr)
    main->PlaceWindow(this);
  CQelScriptApp* app = CQelScriptApp::Get();
  if (app && app->m_RunOnOpen) {
    // Cleared before the run, so that a window opened later does not start its script as well.
    app->m_RunOnOpen = 0;
    m_Doc.OnScriptRun();
  }
}

void CChildFrame::closeEvent(QCloseEvent* e) {
  if (m_Doc.IsModified()) {
    const auto answer = QMessageBox::question(
        this, QStringLiteral("QelScript"), QStringLiteral("Save changes to %1?").arg(m_Doc.GetTitle()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // A save that does not succeed counts like Cancel: the window stays, and
    // CMainFrame::closeEvent then keeps the editor open.
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !m_Doc.DoFileSave())) {
      e->ignore();
      return;
    }
  }
  QMdiSubWindow::closeEvent(e);
}

} // namespace qelscript
