#include "app/DocTemplate.h"

#include "app/QelApp.h"
#include "views/data/DataChildFrame.h"
#include "views/results/DataResChildFrame.h"
#include "widgets/ChildFrame.h"

QMdiSubWindow* CDocTemplate::CreateFrame(QWidget* view, CQelDoc* doc) const {
  // The frames live in the application that made the template.
  IAppShell* shell = CQelApp::Get() ? &CQelApp::Get()->Shell() : nullptr;
  CChildFrame* frame = nullptr;
  switch (m_Frame) {
  case DataChildFrame:
    // The data window makes its own seven sheets.
    delete view;
    frame = new CDataChildFrame(doc, shell);
    break;
  case DataResChildFrame:
    // The results window makes its own two sheets; the graph window gives the block.
    delete view;
    frame = new CDataResChildFrame(doc, nullptr, shell);
    break;
  case ChildFrameGL: frame = new CChildFrameGL(view); break;
  case ChildFrame: frame = new CChildFrame(view); break;
  }
  frame->SetShell(shell);
  frame->SetDocument(doc);
  return frame;
}
