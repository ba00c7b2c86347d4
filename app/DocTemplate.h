#pragma once
#include <functional>
#include <string>

class CQelDoc;
class QWidget;
class QMdiSubWindow;

// One kind of document window: which child frame holds which view. Every
// template works on the one document class; the views register their
// factories when they are built.
class CDocTemplate {
public:
  enum FrameKind { DataChildFrame, ChildFrame, DataResChildFrame, ChildFrameGL };

  CDocTemplate(int resourceId, std::string viewClass, FrameKind frame)
      : m_ResourceId(resourceId), m_ViewClass(std::move(viewClass)), m_Frame(frame) {}

  // A child frame of this template's kind around the view (owned by the
  // frame) that shows the document.
  QMdiSubWindow* CreateFrame(QWidget* view, CQelDoc* doc = nullptr) const;

  int m_ResourceId;
  std::string m_ViewClass;
  FrameKind m_Frame;
  std::string m_DocString = "\nQel\nQel\nQel Files (*.qel)\n.qel\nQel.Document\nQel Document";
  std::function<QWidget*(CQelDoc*)> m_CreateView;
};
