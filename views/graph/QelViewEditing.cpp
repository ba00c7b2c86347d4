// Double-clicks on the drawing: the sheet of the element under the mouse.
#include "views/graph/QelView.h"

#include "block/Block.h"
#include "graphics/Graph.h"

#include <QMouseEvent>

// Anything but a left double-click on a ready view goes to the base class, so the element lookup
// runs only when m_NotReady is clear.
void CQelView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (m_NotReady || e->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseDoubleClickEvent(e);
    return;
  }
  // Subtracting the page origin turns the viewport position into drawing pixels, the coordinates
  // that HitTest and the axis rectangles are compared in.
  m_ClickPoint = e->position().toPoint() - PageOrigin();
  EditElementAt(m_ClickPoint);
}

bool CQelView::EditElementAt(QPoint drawingPixels) {
  if (!m_Block)
    return false;
  const CPoint p{drawingPixels.x(), drawingPixels.y()};
  // A container other than the block means a single graph is shown, so the block's model graph is
  // searched instead of the block.
  const bool graphLayout = m_Container != m_Block;
  CGraph* model = m_Block->GetModelGraph();
  CElement* hit = graphLayout ? (model ? model->HitTest(p) : nullptr) : m_Block->HitTest(p);
  if (!hit)
    return false;
  int command = 0;
  switch (hit->GetKind()) {
  case KIND_TEXT:
  case KIND_LINE: {
    // The snapshot must come before the edit to hold the old state; a refused edit drops it again,
    // so no empty undo step remains.
    m_Block->SaveUndoSnapshot(0);
    if (!hit->EditProperties()) {
      m_Block->DiscardLastUndoSnapshot();
      return false;
    }
    InvalidateAll();
    return true;
  }
  case KIND_XAXIS: command = kXAxisPropertiesCommand; break;
  case KIND_YAXIS: command = kYAxisPropertiesCommand; break;
  case KIND_GRAPH: command = kGraphPropertiesCommand; break;
  default: {
    // A cell of the matrix: its axes as the last drawing left them, else the graph.
    int index = -1;
    CRect cell;
    if (graphLayout || m_Block->GetGraphAt(p, index, cell) < 0)
      return false;
    command = kGraphPropertiesCommand;
    const auto& records = m_Block->GetGraphRecords();
    if (index < static_cast<int>(records.size())) {
      const CGraphRecord& r = records[static_cast<size_t>(index)];
      // There is no break, so a match at k = 1 replaces one at k = 0, and within one k the X axis
      // wins over the Y axis.
      for (int k = 0; k < 2; ++k) {
        if (r.xAxisRect[k].Normalized().Contains(p))
          command = kXAxisPropertiesCommand;
        else if (r.yAxisRect[k].Normalized().Contains(p))
          command = kYAxisPropertiesCommand;
      }
    }
    break;
  }
  }
  RunPropertySheet(command);
  return true;
}
