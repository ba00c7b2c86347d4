// CQelView: editing the page by mouse and keyboard (selection, tracker,
// inserts, element clipboard, stacking, centring, fonts) and the data tip.
#include "views/graph/QelView.h"

#include "analyses/AnalysisDescriptors.h"
#include "analyses/ParameterNames.h"
#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "block/Block.h"
#include "dialogs/ProgramDialogs.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/DataTipLines.h"
#include "graphics/ElementEdit.h"
#include "graphics/Graph.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/Helpers.h"
#include "platform/Options.h"
#include "widgets/DataTip.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Shared by the hit test in mousePressEvent and the squares painted in DrawTracker, so the handles
// a user sees are the ones that can be grabbed.
constexpr int kHandleSize = 6;

// Normalizes first, so a rectangle dragged up or to the left still gets a positive size. Passing
// width and height matters because QRect::right() is left + width - 1: left 10 and right 30 give
// width 20, while right() reads 29.
QRect ToQRect(const CRect& r) {
  const CRect n = r.Normalized();
  return QRect(n.left, n.top, n.right - n.left, n.bottom - n.top);
}

// Widening of the repaint around an element: 3 pixels, or a line's arrow.
int RepaintMargin(CElement* element) {
  // The kind check is what makes the static_cast valid; a null element or another kind falls
  // through to the fixed margin.
  if (element && element->GetKind() == KIND_LINE) {
    const int arrow = static_cast<CLine*>(element)->GetArrowExtent();
    if (arrow >= 3)
      return arrow;
  }
  return 3;
}

bool RunFontAutoScaleNoticeBox(QWidget* parent) {
  CFontsAutoScaleDlg dialog(parent);
  // Cleared before the dialog runs, so closing it without a choice counts as "leave auto scaling
  // on". The answer is read from m_Choice, not from DoModal's result.
  dialog.m_Choice = 0;
  dialog.DoModal();
  return dialog.m_Choice == 1;
}

bool RunSwitchNoticeBox(QWidget* parent) {
  CSwitchDlg dialog(parent);
  dialog.DoModal();
  return dialog.m_DontShow != 0;
}

} // namespace

// ---- Helpers

QRegion CQelView::MakeFrameRegion(const QRect& r, int e, int f) {
  // The right and bottom edges are built from left + width and top + height, the reverse of
  // ToQRect; QRect::right() would lose a pixel. Only the bands of the frame enter the region, not
  // the rectangle's interior.
  const CRect c{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  QRegion region;
  for (const CRect& band : MakeFrameBands(c, e, f))
    region += QRect(band.left, band.top, band.right - band.left, band.bottom - band.top);
  return region;
}

void CQelView::RepaintDrawingRegion(const QRegion& drawing) {
  // Elements and mouse points are kept in drawing coordinates, while update() expects viewport
  // ones, hence the shift by the page origin.
  viewport()->update(drawing.translated(PageOrigin()));
}

// When this is true, callers repaint just the region they touched; otherwise they invalidate the
// whole view.
bool CQelView::PageLayoutRepaints() const { return m_Block && m_Block->m_LayoutMode == 0; }

// Has to run before the page is changed, since it stores the state to return to. It does nothing
// when the container is not a CBlock.
void CQelView::SnapshotBlockForUndo() {
  if (auto* block = dynamic_cast<CBlock*>(m_Container))
    block->SaveUndoSnapshot(0);
}

// m_RunElementSheet, when set, replaces the element's own dialog. A zero result means the edit was
// not accepted, and InsertTextAt then drops its new text.
int CQelView::RunElementSheet(CElement& element) {
  return m_RunElementSheet ? m_RunElementSheet(element) : element.EditProperties();
}

// Sets the pointer and nothing else; callers refresh the parameters and repaint, and must first
// collect the old selection's frame if they repaint by region.
void CQelView::SelectElement(CElement* element) { m_Selected = element; }

void CQelView::SetInsertMode(int mode) {
  // Modes: 0 is plain selection, 1 inserts a text, 2 a line and 3 a rectangle. mousePressEvent
  // acts on the value.
  m_InsertMode = mode;
  // The insert cursors: a text beam for texts, a cross for lines and rectangles.
  if (mode == 0)
    viewport()->unsetCursor();
  else
    viewport()->setCursor(mode == 1 ? Qt::IBeamCursor : Qt::CrossCursor);
}

// ---- Commands

bool CQelView::IsEditCommandEnabled(int id) const {
  // Without a block every command is off, which also lets the cases below use m_Block freely.
  if (!m_Block)
    return false;
  switch (id) {
  case kCopyCommand:
  case kSendToBackCommand:
  case kBringToFrontCommand:
  case kCenterVerticalCommand:
  // Copy stays available when the container itself is selected: CopySelectedElement then copies
  // the graphics instead of an element.
  case kCenterHorizontalCommand: return m_Selected != nullptr;
  // The container cannot be cut out of itself.
  case kCutCommand: return m_Selected != nullptr && m_Selected != m_Container;
  case kPasteCommand: return m_HasClipboardElement != 0;
  case kView3DCommand: return m_Block->Describe().m_Offers3DView;
  case kViewVariations3DCommand: // z-scores of rows: not for one result's matrix
    return m_Block->Describe().m_Offers3DView && m_Block->Describe().m_Scene != SceneShape::Matrix;
  case kClickedGraph3DCommand: {
    if (m_Container != m_Block || m_Block->Describe().m_Scene != SceneShape::Matrix)
      return false;
    int index = -1;
    CRect rect;
    // index and rect are only there to receive results; a negative return means the clicked point
    // lies on no graph.
    return m_Block->GetGraphAt(CPoint{m_ClickPoint.x(), m_ClickPoint.y()}, index, rect) >= 0;
  }
  case kInsertTextCommand:
  case kInsertLineCommand:
  case kInsertRectangleCommand:
  case kInsertVarNameLabelCommand:
  case kIncreaseFontCommand:
  case kDecreaseFontCommand:
  case kFontAutoScaleCommand:
  case kEditBlockCommand:
  case kShowToolTipsCommand:
  case kSaveGraphicsCommand:
  case kCopyGraphicsCommand:
  case kSendToPowerPointCommand:
  case kSaveResultsTextCommand:
  case kSaveSummaryTextCommand:
  case kSendResultsToExcelCommand:
  case kResultsWindowCommand: return true;
  default: return false;
  }
}

bool CQelView::IsEditCommandChecked(int id) const {
  switch (id) {
  case kInsertTextCommand: return m_InsertMode == 1;
  case kEditBlockCommand:
  // Both commands are checked in page layout, so their state is the exact opposite of
  // kGraphLayoutCommand's.
  case kPageLayoutCommand: return !IsGraphLayoutMode();
  case kGraphLayoutCommand: return IsGraphLayoutMode();
  case kShowToolTipsCommand: {
    IAppShell* shell = m_Shell;
    return shell && shell->Options().m_ShowToolTipsInGraphView == 1;
  }
  default: return false;
  }
}

QString CQelView::EditCommandText(int id) const {
  switch (id) {
  case kFontAutoScaleCommand:
    // The text names what choosing the command will do, not the present state: option 1 reads
    // "Disable".
    return GetCoreOptions().m_FontAutoScale == 1 ? QStringLiteral("Disable Font AutoScale")
                                                 : QStringLiteral("Enable Font AutoScale");
  case kView3DCommand:
    // With no block yet, the rate histogram's descriptor supplies the text, so the command is not
    // left blank.
    return QString::fromLatin1(
        (m_Block ? m_Block->Describe() : DescribeAnalysis(AnalysisType::RateHistogram)).m_View3DText);
  default: return {};
  }
}

// Several cases use m_Block without a test, so a command should have passed IsEditCommandEnabled
// before it is run here.
void CQelView::OnEditCommand(int id) {
  IAppShell* shell = m_Shell;
  auto* container = dynamic_cast<CParent*>(m_Container);
  switch (id) {
  case kCopyCommand: CopySelectedElement(); break;
  case kCutCommand: CutSelectedElement(); break;
  case kPasteCommand: PasteElement(); break;
  // The insert commands only arm a mode. The element is made later: a text on the mouse press, a
  // line or rectangle when the drag ends.
  case kInsertTextCommand: SetInsertMode(1); break;
  case kInsertLineCommand: SetInsertMode(2); break;
  case kInsertRectangleCommand: SetInsertMode(3); break;
  case kInsertVarNameLabelCommand:
    if (CGraph* model = m_Block->PrepareModelGraph())
      model->AddTitleText();
    InvalidateAll();
    break;
  case kSendToBackCommand:
  case kBringToFrontCommand:
    if (container && m_Selected) {
      if (id == kSendToBackCommand)
        container->MoveChildToBack(m_Selected);
      else
        container->MoveChildToFront(m_Selected);
    }
    InvalidateAll();
    break;
  case kCenterVerticalCommand:
  case kCenterHorizontalCommand:
    if (!m_Selected)
      break;
    if (id == kCenterVerticalCommand)
      CenterElementVertical(*m_Selected);
    else
      CenterElementHorizontal(*m_Selected);
    ShowParameters();
    InvalidateAll();
    break;
  case kIncreaseFontCommand: ScaleContainerFonts(true); break;
  case kDecreaseFontCommand: ScaleContainerFonts(false); break;
  case kFontAutoScaleCommand: {
    int& option = GetCoreOptions().m_FontAutoScale;
    // A value other than 1 counts as off and becomes 1, so the option ends up as 0 or 1 whatever
    // it held.
    option = option == 1 ? 0 : 1;
    InvalidateAll();
    break;
  }
  case kEditBlockCommand:
    if (!m_NotReady)
      OnCommand(kPageLayoutCommand);
    break;
  case kShowToolTipsCommand:
    if (shell) {
      int& option = shell->Options().m_ShowToolTipsInGraphView;
      option = option == 1 ? 0 : 1;
    }
    break;
  case kSaveGraphicsCommand: SaveGraphics(); break;
  case kCopyGraphicsCommand: CopyGraphicsToClipboard(); break;
  case kSendToPowerPointCommand:
    if (m_Block && !RefusesPictureExport())
      OnSendToPowerPoint();
    break;
  case kSaveResultsTextCommand:
  case kSaveSummaryTextCommand: SaveResultsAsText(id == kSaveSummaryTextCommand); break;
  case kSendResultsToExcelCommand:
    if (shell && m_Block && m_Doc)
      shell->SendResultsToExcelWithDialog(m_Block, m_Doc, m_Block->Analysis() == AnalysisType::JointPsth ? 1 : 0);
    break;
  case kResultsWindowCommand: ShowNumericalResults(); break;
  case kView3DCommand:
  case kViewVariations3DCommand:
  case kClickedGraph3DCommand:
    if (id == kClickedGraph3DCommand) {
      int index = -1;
      CRect rect;
      m_Block->GetGraphAt(CPoint{m_ClickPoint.x(), m_ClickPoint.y()}, index, rect);
    }
    OpenIn3DView(std::string(), id == kViewVariations3DCommand ? 1 : 0);
    break;
  default: break;
  }
}

void CQelView::ScaleContainerFonts(bool larger) {
  // The notice appears only when fonts grow while auto scaling is on; shrinking never asks. The
  // answer decides just the option, and the fonts are scaled either way.
  if (larger && GetCoreOptions().m_FontAutoScale == 1) {
    const bool disable = m_RunFontAutoScaleNotice ? m_RunFontAutoScaleNotice() : RunFontAutoScaleNoticeBox(this);
    if (disable)
      GetCoreOptions().m_FontAutoScale = 0;
  }
  // The factors are inverses, so one step up and one down cancel out: 10 becomes 12, then 10
  // again.
  m_Container->ScaleFonts(larger ? 1.2 : 1.0 / 1.2);
  if (m_Container == m_Block && m_Block->Analysis() == AnalysisType::JointPsth)
    ShowParameters();
  InvalidateAll();
}

void CQelView::ShowSwitchNotice() {
  IAppShell* shell = m_Shell;
  // Once the user has ticked the box, m_SwitchHint is 0 and later calls stop here.
  if (!shell || !shell->Options().m_SwitchHint)
    return;
  const bool dontShow = m_RunSwitchNotice ? m_RunSwitchNotice() : RunSwitchNoticeBox(this);
  if (dontShow)
    shell->Options().m_SwitchHint = 0;
}

// ---- Element clipboard

void CQelView::CopySelectedElement() {
  // With no separate element selected, the command copies the graphics and leaves the element
  // clipboard as it was.
  if (!m_Selected || m_Selected == m_Container) {
    CopyGraphicsToClipboard();
    return;
  }
  m_ElementClipboard.clear();
  try {
    CArchive ar(CArchive::store, m_ElementClipboard);
    const std::vector<CElement*> array{m_Selected};
    // Written as an array of one because PasteElement reads with ReadObjectArray; the two calls
    // must keep the same format.
    ar.WriteObjectArray(array);
    ar.Close();
  } catch (const std::exception& e) {
    ShowMessage("Unable to copy the element: %s", e.what());
    m_ElementClipboard.clear();
    return;
  }
  m_HasClipboardElement = 1;
  // Restarts the offsets, so the first paste after a copy is placed with count 1.
  m_PasteCount = 0;
}

void CQelView::PasteElement() {
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!m_HasClipboardElement || !container)
    return;
  std::vector<CElement*> array;
  try {
    CArchive ar(m_ElementClipboard.data(), m_ElementClipboard.size());
    ar.ReadObjectArray(array);
  } catch (const std::exception& e) {
    // Objects read before the failure belong to this method, since nothing else holds them yet.
    for (CElement* e2 : array)
      delete e2;
    ShowMessage("Unable to paste the element: %s", e.what());
    return;
  }
  CElement* element = array.empty() ? nullptr : array.front();
  // Only the first element is pasted; the raw pointers of the others would leak if not deleted
  // here.
  for (size_t i = 1; i < array.size(); ++i)
    delete array[i];
  if (!element)
    return;
  element->SetParent(container);
  // The stored element carries the scale it was copied with, so it gets this view's resolution
  // before it is moved and added.
  element->SetScale(m_PixelsPerInch);
  ++m_PasteCount;
  // The count grows with each paste, so copies pasted in a row are offset by different steps
  // instead of sharing one count.
  OffsetPastedElement(*element, m_PasteCount);
  // Taken only once there is a valid element to add, so a failed paste leaves no undo step.
  SnapshotBlockForUndo();
  container->AddChild(element, 1);
  SelectElement(element);
  ShowParameters();
  InvalidateAll();
}

// ---- Mouse and keys

void CQelView::mousePressEvent(QMouseEvent* e) {
  if (m_NotReady || e->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(e);
    return;
  }
  HideDataTip();
  const QPoint p = ToDrawing(e->position().toPoint());
  const CPoint cp{p.x(), p.y()};
  if (m_InsertMode == 1) {
    InsertTextAt(p);
    return;
  }
  if (m_InsertMode == 2 || m_InsertMode == 3) {
    m_Track = m_InsertMode == 2 ? Track::Line : Track::Rectangle;
    // Both points start equal, so a press and release on the same spot gives a zero offset and
    // FinishTracking creates nothing.
    m_TrackStart = m_TrackNow = p;
    return;
  }
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (m_Selected) {
    const CRect tracked = m_Selected->GetPixelRect();
    // The handles of the current selection are tested before a new element is looked up, so a
    // handle lying over another element still resizes the selected one.
    const int hit = TrackerHitTest(m_Selected->GetHitRect(), cp, kHandleSize, m_Selected->m_Tracker.m_HandleMask);
    if (hit != TRACK_NONE) {
      m_Track = Track::Element;
      m_TrackHit = hit;
      m_TrackStart = m_TrackNow = p;
      // The rectangle as it was at the press. Preview and release both apply the total mouse
      // offset to it, so rounding does not build up during the drag.
      m_TrackRect = tracked;
      return;
    }
    // The old frame must be collected before m_Selected is replaced on the next line, or its marks
    // would stay on the screen.
    QRegion region = MakeFrameRegion(ToQRect(m_Selected->GetBoundingPixelRect()), 3, 3);
    m_Selected = container ? container->HitTest(cp) : nullptr;
    UpdateScrollSizes();
    // Unless the page fits in the window, the block does not stay selected. SelectGraphAt instead
    // sets the axis hit flags read just below, and a hit opens that axis's properties, the X axis
    // taking precedence.
    if (m_Selected == m_Block && !m_FitsInWindow) {
      m_Selected = nullptr;
      m_Block->SelectGraphAt(cp);
      int changed = 0;
      if (m_Block->m_XAxisHit == 1)
        changed = m_Block->EditXAxisProperties();
      else if (m_Block->m_YAxisHit == 1)
        changed = m_Block->EditYAxisProperties();
      // An edited axis can alter the whole drawing, so the small frame region is not enough.
      if (changed) {
        InvalidateAll();
        return;
      }
    }
    if (m_Selected)
      region += MakeFrameRegion(ToQRect(m_Selected->GetBoundingPixelRect()), 3, 3);
    ShowParameters();
    if (PageLayoutRepaints())
      RepaintDrawingRegion(region);
    else
      InvalidateAll();
    return;
  }
  m_Selected = container ? container->HitTest(cp) : nullptr;
  UpdateScrollSizes();
  if (m_Selected == m_Block && !m_FitsInWindow)
    m_Selected = nullptr;
  if (m_Selected) {
    if (PageLayoutRepaints())
      RepaintDrawingRegion(MakeFrameRegion(ToQRect(m_Selected->GetBoundingPixelRect()), 2, 3));
    else
      InvalidateAll();
  }
  ShowParameters();
}

void CQelView::mouseMoveEvent(QMouseEvent* e) {
  if (m_Track != Track::None) {
    // The drag only records the point here; DrawTracker draws the preview from it, and the element
    // itself stays untouched until FinishTracking.
    m_TrackNow = ToDrawing(e->position().toPoint());
    viewport()->update();
    return;
  }
  if (m_NotReady || IsGraphLayoutMode()) {
    QAbstractScrollArea::mouseMoveEvent(e);
    return;
  }
  IAppShell* shell = m_Shell;
  if (!m_DataTip)
    m_DataTip = new TFXDataTip(viewport());
  const QPoint pos = e->position().toPoint();
  // Two coordinate systems are in play: p in the drawing finds the graph, pos in the viewport
  // places the tip.
  const QPoint p = ToDrawing(pos);
  // One point for all windows: the mouse resting on it requests no new tip.
  static QPoint s_LastPoint(-1, -1);
  // The keypad flag is masked out so that it does not count as a held modifier; real modifiers and
  // pressed buttons suppress the tip.
  if (e->buttons() != Qt::NoButton || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
      (shell && shell->Options().m_ShowToolTipsInGraphView == 0) || m_Selected == m_Block || p == s_LastPoint) {
    m_DataTip->SetEnabled(false);
    QAbstractScrollArea::mouseMoveEvent(e);
    return;
  }
  s_LastPoint = p;
  if (m_DataTip->IsEnabled())
    m_DataTip->Hide();
  m_DataTip->SetEnabled(true);
  m_DataTip->SetTolerance(0, 0);
  m_DataTip->ClearLines();
  for (const std::string& line : DataTipLinesAt(p))
    m_DataTip->AddLine(QString::fromStdString(line));
  m_DataTip->ShowAt(pos);
  QAbstractScrollArea::mouseMoveEvent(e);
}

void CQelView::mouseReleaseEvent(QMouseEvent* e) {
  // Only the left button ends a drag; releasing another one leaves it running.
  if (m_Track != Track::None && e->button() == Qt::LeftButton) {
    FinishTracking(ToDrawing(e->position().toPoint()));
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(e);
}

void CQelView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) {
    // Only noted here; the action waits for the release in keyReleaseEvent. Auto-repeat is
    // ignored, so holding the key does not count as new presses.
    if (!e->isAutoRepeat())
      m_F5Down = true;
    return;
  }
  // Other flags, such as the keypad's, are dropped so the comparisons below mean Ctrl alone:
  // Ctrl+Shift+Z does not undo.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (mods == Qt::ControlModifier && (e->key() == Qt::Key_Z || e->key() == Qt::Key_Y)) {
    const int id = e->key() == Qt::Key_Z ? kUndoCommand : kRedoCommand;
    if (IsCommandEnabled(id))
      OnCommand(id);
    return;
  }
  if (mods == Qt::ControlModifier && e->key() == Qt::Key_X) {
    CutSelectedElement();
    return;
  }
  if (!m_NotReady) {
    // Escape drops both the armed insertion and a running drag. With m_Track at None, the later
    // button release changes nothing on the page.
    if (e->key() == Qt::Key_Escape) {
      SetInsertMode(0);
      if (m_Track != Track::None) {
        m_Track = Track::None;
        viewport()->update();
      }
    } else if (e->key() == Qt::Key_Delete && m_Selected) {
      CutSelectedElement();
    }
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void CQelView::keyReleaseEvent(QKeyEvent* e) {
  // Qt also sends release events while a key is held; those are marked as auto-repeat and must not
  // trigger the action.
  if (e->key() != Qt::Key_F5 || e->isAutoRepeat()) {
    QAbstractScrollArea::keyReleaseEvent(e);
    return;
  }
  // The keys stay with the page after a look at another window, while the
  // pane shows the edits kept for it.
  const bool down = m_F5Down;
  // Cleared before the shell is called, so one press applies the grid at most once. A release
  // without a press seen here does nothing.
  m_F5Down = false;
  if (down && !m_NotReady)
    if (IAppShell* shell = m_Shell)
      shell->ApplyGridOf(this);
}

void CQelView::focusOutEvent(QFocusEvent* e) {
  // F5 pressed here and released elsewhere applies nothing.
  m_F5Down = false;
  QAbstractScrollArea::focusOutEvent(e);
}

void CQelView::FinishTracking(QPoint p) {
  const Track kind = m_Track;
  // Reset first, so every return below leaves the drag ended.
  m_Track = Track::None;
  auto* container = dynamic_cast<CParent*>(m_Container);
  const QPoint d = p - m_TrackStart;
  if (d.isNull() || !container) {
    // Nothing changed; a pending insertion stays pending.
    viewport()->update();
    return;
  }
  if (kind == Track::Element) {
    if (!m_Selected)
      return;
    const int m = RepaintMargin(m_Selected);
    // Must be measured before SetPixelRect, since the element's old place has to be repainted as
    // well as the new one.
    const QRect before = ToQRect(m_Selected->GetBoundingPixelRect().Inflated(m, m));
    const CRect moved = TrackerDragged(m_TrackRect, m_TrackHit, d.x(), d.y());
    SnapshotBlockForUndo();
    m_Selected->SetPixelRect(moved);
    ShowParameters();
    const QRect after = ToQRect(moved.Normalized().Inflated(m, m));
    // Moving the block itself affects everything on it, so it always gets the full repaint.
    if (PageLayoutRepaints() && m_Selected != m_Block)
      RepaintDrawingRegion(QRegion(before) + QRegion(after));
    else
      InvalidateAll();
    UpdateScrollSizes();
    return;
  }
  // Dividing pixels by this gives inches, the unit elements are stored in: at 96 pixels per inch,
  // pixel 192 becomes 2.0.
  const double ppi = m_PixelsPerInch;
  CElement* element = nullptr;
  if (kind == Track::Line) {
    // Start and end in drawing order, so the line keeps its direction.
    element = new CLine(DRect(m_TrackStart.x() / ppi, m_TrackStart.y() / ppi, p.x() / ppi, p.y() / ppi, ppi),
                        container, ppi);
  } else {
    // Unlike a line, a rectangle has no direction: dragging from (50, 40) to (10, 20) stores left
    // 10, top 20, right 50, bottom 40.
    const CRect r = CRect{m_TrackStart.x(), m_TrackStart.y(), p.x(), p.y()}.Normalized();
    element = new CElement(DRect(r.left / ppi, r.top / ppi, r.right / ppi, r.bottom / ppi, ppi), container, ppi);
  }
  SnapshotBlockForUndo();
  container->AddChild(element, 0);
  QRegion region(ToQRect(CRect{m_TrackStart.x(), m_TrackStart.y(), p.x(), p.y()}.Inflated(2, 2)));
  // m_Selected is still the previous selection here; its frame has to be added before
  // SelectElement replaces it.
  if (m_Selected)
    region += MakeFrameRegion(ToQRect(m_Selected->GetBoundingPixelRect()), 3, 3);
  SelectElement(element);
  // Each insert command is good for one element; after it, clicks select again.
  SetInsertMode(0);
  if (PageLayoutRepaints())
    RepaintDrawingRegion(region);
  else
    InvalidateAll();
  ShowParameters();
}

void CQelView::InsertTextAt(QPoint p) {
  // Ends the insertion before the dialog opens, so cancelling it does not leave the mode armed.
  SetInsertMode(0);
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!container)
    return;
  const double ppi = m_PixelsPerInch;
  // The text starts 9 pixels above the click: at 96 pixels per inch, a click at (192, 105) gives x
  // 2.0 and y 1.0.
  const double x = p.x() / ppi, y = (p.y() - 9) / ppi;
  // The unique_ptr deletes the text if the sheet is cancelled. Until AddChild it knows its parent
  // but is not among the container's children.
  auto text = std::make_unique<CText>(DRect(x, y, x + 0.1, y + 0.1, ppi), container, std::string(), 0, 8.0, ppi);
  if (!RunElementSheet(*text))
    return;
  SnapshotBlockForUndo();
  CText* added = text.release();
  container->AddChild(added, 0);
  SelectElement(added);
  ShowParameters();
  InvalidateAll();
}

// Expects a painter already set to drawing coordinates, the ones the track points and element
// rectangles use. save and restore keep its pen and brush changes from the caller.
void CQelView::DrawTracker(QPainter& painter) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  if (m_Track == Track::Line || m_Track == Track::Rectangle) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    if (m_Track == Track::Line)
      painter.drawLine(m_TrackStart, m_TrackNow);
    else
      painter.drawRect(QRect(m_TrackStart, m_TrackNow).normalized());
  }
  if (m_Selected) {
    CRect r = m_Selected->GetHitRect();
    // The same calculation FinishTracking uses, so the dashed outline shows where the element will
    // land.
    if (m_Track == Track::Element)
      r = TrackerDragged(m_TrackRect, m_TrackHit, m_TrackNow.x() - m_TrackStart.x(), m_TrackNow.y() - m_TrackStart.y());
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(ToQRect(r));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Relies on the handle codes running without gaps from TRACK_TOP_LEFT to TRACK_LEFT.
    for (int hit = TRACK_TOP_LEFT; hit <= TRACK_LEFT; ++hit) {
      // The same mask is passed to the hit test, so a hidden handle is neither drawn nor offered
      // for dragging.
      if (!TrackerHandleShown(hit, m_Selected->m_Tracker.m_HandleMask))
        continue;
      const CRect h = TrackerHandleRect(r, hit, kHandleSize);
      painter.drawRect(QRect(h.left, h.top, h.right - h.left, h.bottom - h.top));
    }
  }
  painter.restore();
}

// ---- Data tip

void CQelView::HideDataTip() {
  if (m_DataTip && m_DataTip->IsEnabled())
    m_DataTip->Hide();
}

std::vector<std::string> CQelView::DataTipLinesAt(QPoint p) {
  const CPoint cp{p.x(), p.y()};
  // Must come first: it sets the axis flags and the selected graph and subplot read below.
  // Hovering therefore changes the block's graph selection too.
  m_Block->SelectGraphAt(cp);
  DataTipQuery q;
  q.m_Point = cp;
  q.m_OnXAxis = m_Block->m_XAxisHit == 1;
  q.m_OnYAxis = m_Block->m_YAxisHit == 1;
  q.m_AnalysisType = m_Block->m_Type;
  if (IAppShell* shell = m_Shell)
    q.m_VariableName = shell->StatusName();
  const auto& records = m_Block->GetGraphRecords();
  const int g = m_Block->m_SelGraph, s = m_Block->m_SelSubPlot;
  const CPar* result = nullptr;
  // Off any graph, or with a stale index, result stays null and the query carries just the point,
  // axis flags, type and name. A record has two data slots, so s may be 0 or 1.
  if (g >= 0 && g < static_cast<int>(records.size()) && s >= 0 && s < 2)
    result = records[static_cast<size_t>(g)].data[s];
  if (result) {
    const CGraphRecord& rec = records[static_cast<size_t>(g)];
    q.m_HasPlot = true;
    q.m_Plot = rec.plotRect[s];
    q.m_IsMatrix = rec.isMatrix != 0;
    q.m_XOrigin = rec.xOrigin[s];
    q.m_XStep = rec.xStep[s];
    q.m_XScale = rec.xScale[s];
    q.m_FirstBin = rec.firstBin[s];
    q.m_MatrixColumns = rec.matrixColumns;
    q.m_MatrixRows = rec.matrixRows;
    q.m_YOrigin = rec.yOrigin;
    q.m_YStep = rec.yStep;
    q.m_ValueCount = static_cast<int>(result->m_Values.size());
    // The functions keep a bare pointer to the result, which is fine only because DataTipLines
    // uses them before this method returns. They do not check indexes: i must be below
    // m_ValueCount.
    q.m_Value = [result](int i) { return result->m_Values[static_cast<size_t>(i)]; };
    if (result->m_Type == PAR_LIST) {
      q.m_ColumnCount = static_cast<int>(result->m_SubValues.size());
      q.m_ColumnLength = [result](int c) {
        const CPar* column = result->m_SubValues[static_cast<size_t>(c)];
        // A missing column reports length 0, which keeps callers from asking m_Cell for it; m_Cell
        // itself does not test for null.
        return column ? static_cast<int>(column->m_Values.size()) : 0;
      };
      q.m_Cell = [result](int c, int r) {
        return result->m_SubValues[static_cast<size_t>(c)]->m_Values[static_cast<size_t>(r)];
      };
    }
    if (m_Block->Analysis() == AnalysisType::EpochCounts) {
      if (const CPar* epochs = m_Block->FindParameter(ParamName::kEpochs)) {
        q.m_HasEpochs = true;
        // Starts and ends are paired by index and a surplus is ignored: 5 starts with 4 ends give
        // 4 epochs.
        const size_t n = std::min(epochs->m_Timestamps.size(), epochs->m_Ends.size());
        for (size_t i = 0; i < n; ++i)
          q.m_Epochs.emplace_back(m_Doc->TicksToSeconds(epochs->m_Timestamps[i]),
                                  m_Doc->TicksToSeconds(epochs->m_Ends[i]));
      }
    }
  }
  return DataTipLines(q);
}
