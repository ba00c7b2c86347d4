/*
 * Shows a document's 1D drawing in a scrolling window and passes Qt events, commands and document
 * updates to C1DViewModel, which calls back to repaint, scroll or run the timer. Changed areas
 * collect in m_Dirty; UpdateFrame redraws them in the cached m_Frame, and paintEvent copies that
 * to the screen and adds the crosshair. Bitmap, clipboard, slide and print output draw a fresh
 * picture through RenderBitmap instead. Open1DViewer places the window first and then calls
 * OnInitialUpdate, which sets m_Ready; until then activation and document updates are ignored.
 */
#include "viewers/oned/OneDView.h"

#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "dialogs/PPTdlg.h"
#include "dialogs/VariableDialogs.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/VariableNames.h"
#include "models/sheets/VariablesSheet.h"
#include "io/BmpWriter.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "qtplatform/QtDrawingContext.h"
#include "widgets/DataTip.h"
#include "widgets/DocumentViews.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace {

QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The label-column position at which the hint was last started, shared by
// every viewer.
QPoint g_HintPosition(-1, -1);

} // namespace

C1DView3::C1DView3(CQelDoc* doc, IAppShell* shell, QWidget* parent)
    : QAbstractScrollArea(parent), m_Doc(doc), m_Shell(shell), m_Model(doc, this) {
  C1DPars3& pars = m_Model.Pars();
  if (IAppShell* shell = m_Shell) {
    // Lower limits for the options: the timer period is at least 10 ms, and a step moves at least
    // one pixel, so a running animation cannot stand still on a shift of 0.
    pars.m_AnimationPeriod = std::max(shell->Options().m_AnimationTick, 10);
    pars.m_AnimationShift = std::max(shell->Options().m_AnimationPixels, 1);
    m_Model.m_GeneratePixelData = shell->Options().m_GeneratePixelDataFor1DView;
  }
  doc->AddView(this);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Qt then leaves the background alone, which avoids flicker; in return paintEvent has to cover
  // the whole exposed region, and it does so from the frame.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { OnScrollValue(true, v); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { OnScrollValue(false, v); });
  m_Timer.setTimerType(Qt::PreciseTimer);
  connect(&m_Timer, &QTimer::timeout, this, [this] { m_Model.AnimationStep(); });
  UpdateTitle();
}

C1DView3::~C1DView3() {
  // Set before anything else, so that IsHostValid and ShowParametersNow refuse whatever is called
  // back while the window is being taken down.
  m_Closing = 1;
  m_Timer.stop();
  // The parameters point back at this view, and that pointer must not be followed once the view is
  // going.
  m_Model.Pars().m_pView = nullptr;
  if (IAppShell* shell = m_Shell) {
    // The last window of a document closes the document.
    if (shell->IsValidDocument(m_Doc))
      ReleaseDocumentView(m_Doc, this);
    // The shell is told even when the document is already gone; only the call that uses m_Doc
    // depends on the validity check.
    shell->OnViewClosed(this);
  } else {
    // With no shell to ask, the document has to be still alive when the view is destroyed.
    m_Doc->RemoveView(this);
  }
}

void C1DView3::OnInitialUpdate() {
  m_DataTip = new TFXDataTip(this);
  m_DataTip->SetEnabled(true);
  m_DataTip->SetTolerance(4, 4);
  UpdateTitle();
  // Without a shell the figure is 1 << 20 = 1048576 MB, about a terabyte, so that memory is in
  // practice no limit.
  int64_t available = 1 << 20;
  if (IAppShell* shell = m_Shell) {
    available = shell->AvailableMemoryMB();
  }
  m_Ready = 1;
  m_Model.OnInitialUpdate(available);
  // SubWindow finds a frame only after the viewer has been placed in one, so this connection
  // cannot be made in the constructor.
  if (QMdiSubWindow* sub = SubWindow())
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
      // Only a change from inactive to active counts. The signal also comes when an active window
      // is maximized or restored, and that must not run the activation again.
      if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
        OnActivateView();
      else if (!(now & Qt::WindowActive))
        m_Model.m_Active = 0;
    });
}

void C1DView3::UpdateTitle() {
  const QString title = QStringLiteral("%1: 1D Viewer").arg(QString::fromStdString(m_Doc->GetTitle()));
  setWindowTitle(title);
  if (QMdiSubWindow* sub = SubWindow())
    sub->setWindowTitle(title);
  if (IAppShell* shell = m_Shell)
    shell->PostRedrawTabs();
}

// The frame may be several parents up, hence the walk. The result is null for a viewer that stands
// alone, so each caller has to test it.
QMdiSubWindow* C1DView3::SubWindow() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
      return sub;
  return nullptr;
}

void C1DView3::OnActivateView() {
  if (!m_Ready)
    return;
  HideDataTip();
  IAppShell* shell = m_Shell;
  if (shell) {
    shell->SetVarSelBarTarget(m_Doc, this);
    // An open grid dialog keeps its contents. Otherwise the pane is filled in the "again" way,
    // which keeps edits that were not applied yet.
    if (!shell->IsGridDialogOpen())
      ShowParametersNow(true);
  }
  if (m_Model.m_NeedsPreparing)
    m_Model.PrepareView(0);
  m_Model.m_Active = 1;
}

// Hiding also disables the tip; mouseMoveEvent enables it again when it has a hint to show.
void C1DView3::HideDataTip() {
  if (m_DataTip) {
    m_DataTip->Hide();
    m_DataTip->SetEnabled(false);
  }
}

// ---- Host side of the model

bool C1DView3::IsHostValid() {
  // Tested first, so a view that is being destroyed asks neither the shell nor the document.
  if (m_Closing)
    return false;
  IAppShell* shell = m_Shell;
  if (!shell)
    return true;
  if (!shell->IsValidDocument(m_Doc))
    return false;
  // Outside a main window (tools and tests) the widget itself is the window.
  return !shell->HasMainFrame() || !SubWindow() || shell->IsValidView(this);
}

CRect C1DView3::GetClientRect() {
  const QSize s = viewport()->size();
  return CRect{0, 0, s.width(), s.height()};
}

// Repaints of the viewport have to go through here. An area passed straight to update() would be
// missing from m_Requested, and paintEvent would redraw it from the data instead of using the
// cached frame.
void C1DView3::RequestPaint(const QRect& rect) {
  m_Requested += rect;
  viewport()->update(rect);
}

void C1DView3::InvalidateAll() {
  m_Dirty = QRegion(viewport()->rect());
  RequestPaint(viewport()->rect());
}

void C1DView3::InvalidateRect(const CRect& rect) {
  m_Dirty += ToQRect(rect);
  RequestPaint(ToQRect(rect));
}

void C1DView3::ScrollPixels(int dx, int dy, const CRect& rect) {
  const QRect area = ToQRect(rect).intersected(viewport()->rect());
  if (area.isEmpty())
    return;
  // Nothing can be reused when the shift is as large as the area or the frame still has the old
  // window size; the whole area is then drawn again. A shift of 5 in an area 100 wide still saves
  // 95 columns.
  if (std::abs(dx) >= area.width() || std::abs(dy) >= area.height() || m_Frame.size() != viewport()->size()) {
    m_Dirty += area;
  } else {
    // Move the cached pixels; only the uncovered strip is drawn again.
    const QImage moved = m_Frame.copy(area);
    {
      QPainter p(&m_Frame);
      // Keeps the shifted pixels inside the area; without the clip they would run over what lies
      // beside it, such as the label column.
      p.setClipRect(area);
      p.drawImage(area.topLeft() + QPoint(dx, dy), moved);
    }
    // Parts that were waiting to be redrawn have moved together with the pixels, so their marks
    // move too. Left in place, they would redraw good pixels and leave the stale ones on show.
    const QRegion pending = m_Dirty.intersected(area);
    m_Dirty -= area;
    m_Dirty += pending.translated(dx, dy).intersected(area);
    // The strip that received no pixels. With columns 50 to 149 and dx = -10 the moved picture
    // covers 40 to 139, which leaves 140 to 149 to draw.
    QRegion uncovered(area);
    uncovered -= area.translated(dx, dy);
    m_Dirty += uncovered;
  }
  // The time labels keep inside the plot, so the time band is drawn anew.
  if (dx != 0) {
    const CRect& plot = m_Model.m_PlotRect;
    m_Dirty += QRect(plot.left, plot.top, plot.right - plot.left, m_Model.m_TimeBand).intersected(area);
  }
  RequestPaint(area);
}

void C1DView3::SetScrollInfo(bool horizontal, int max, int page, int pos) {
  QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  const C1DScroll& s = horizontal ? m_Model.m_HScroll : m_Model.m_VScroll;
  // Setting the range or the value makes the bar emit valueChanged. While the counter is above 0,
  // OnScrollValue ignores that, so the model is not scrolled by its own update. A counter allows
  // such sections to nest.
  ++m_SettingScroll;
  // max is the last unit itself, not one past it, so the highest position is max - page + 1: with
  // max 999 and page 100 the bar runs from 0 to 900.
  bar->setRange(0, std::max(0, max - page + 1));
  bar->setPageStep(std::max(page, 1));
  bar->setSingleStep(std::max(s.m_Line, 1));
  bar->setValue(pos);
  // The bars are always visible, so one with nothing to scroll is greyed out rather than hidden.
  bar->setEnabled(max - page + 1 > 0);
  --m_SettingScroll;
}

void C1DView3::OnScrollValue(bool horizontal, int value) {
  if (m_SettingScroll)
    return;
  // Arrows, page clicks, the wheel and dragging all arrive here as a finished bar value, so the
  // model needs only the one code that takes an absolute position.
  if (horizontal)
    m_Model.OnHScroll(C1DScrollCode::ThumbTrack, value);
  else
    m_Model.OnVScroll(C1DScrollCode::ThumbTrack, value);
  // The bar shows where the model stayed (an animation that stopped refuses).
  const int pos = horizontal ? m_Model.m_HScroll.m_Pos : m_Model.m_VScroll.m_Pos;
  QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  if (bar->value() != pos) {
    ++m_SettingScroll;
    bar->setValue(pos);
    --m_SettingScroll;
  }
}

// Deliberately empty. The valueChanged connections already scroll through the model, while the
// base version would update the whole viewport and undo the gain of ScrollPixels.
void C1DView3::scrollContentsBy(int, int) {}

bool C1DView3::StartTimer(int periodMs) {
  m_Timer.start(std::max(periodMs, 10));
  return m_Timer.isActive();
}

void C1DView3::StopTimer() { m_Timer.stop(); }

void C1DView3::ShowParameters() {
  // The grid may be inside one of its own buttons: it reloads afterwards.
  if (m_ParametersPosted)
    return;
  // Further requests are folded into the one already queued, so a burst of updates reloads the
  // grid once.
  m_ParametersPosted = 1;
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<C1DView3>(this)] {
        if (!self)
          return;
        // Cleared before the call, so a request made while the grid loads can queue another one.
        self->m_ParametersPosted = 0;
        self->ShowParametersNow();
      },
      Qt::QueuedConnection);
}

void C1DView3::ShowParametersNow(bool again) {
  IAppShell* shell = m_Shell;
  // Checked when the call runs, not when it was queued: the document may have closed in between.
  if (!shell || m_Closing || !IsHostValid())
    return;
  if (again)
    shell->ShowParametersAgain(&m_Model.Pars(), this, m_Doc, m_Model.m_ParameterPane);
  else
    shell->ShowParameters(&m_Model.Pars(), this, m_Doc, m_Model.m_ParameterPane);
}

// Repaints one column and one row at both the old and the new position. m_Dirty stays as it is, so
// the data is not drawn again; paintEvent restores the old lines from the frame. An x outside the
// viewport means there is no line to repaint.
void C1DView3::CrosshairMoved(CPoint from, CPoint to) {
  const QRect all = viewport()->rect();
  for (const CPoint& p : {from, to}) {
    if (p.x < 0 || p.x >= all.width())
      continue;
    RequestPaint(QRect(p.x, 0, 1, all.height()));
    RequestPaint(QRect(0, p.y, all.width(), 1));
  }
}

void C1DView3::RefreshVarSelBar() {
  if (IAppShell* shell = m_Shell)
    shell->RefreshVarSelBar();
}

void C1DView3::ShowStatusText(const std::string& text) {
  if (IAppShell* shell = m_Shell)
    shell->ShowStatusText(text);
}

// Stored in the application's options, where the constructor of the next viewer reads it as its
// starting shift.
void C1DView3::SetAnimationPixelsOption(int pixels) {
  if (IAppShell* shell = m_Shell)
    shell->Options().m_AnimationPixels = pixels;
}

// ---- Painting

const QImage& C1DView3::UpdateFrame() {
  // Layout comes before the dirty test, so areas it marks are drawn in this same pass.
  if (m_Model.m_NeedsPreparing)
    m_Model.PrepareView(0);
  const QSize size = viewport()->size();
  if (m_Frame.size() != size) {
    // At least one pixel, because a QPainter cannot draw on a null image when the viewport has no
    // size.
    m_Frame = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_Dirty = QRegion(m_Frame.rect());
  }
  if (!m_Dirty.isEmpty()) {
    QPainter painter(&m_Frame);
    // The model is asked for the whole drawing, and the clip confines it to the dirty parts. It
    // also lets the white fill use the plain bounding rectangle without wiping clean pixels
    // between the parts.
    painter.setClipRegion(m_Dirty);
    painter.fillRect(m_Dirty.boundingRect(), Qt::white);
    CQtDrawingContext dc(painter, 96.0, false);
    m_Model.Draw(dc, false);
    m_Dirty = QRegion();
  }
  return m_Frame;
}

void C1DView3::paintEvent(QPaintEvent* e) {
  // What the window system uncovered (a closed menu, a moved window) is drawn
  // again from the data; the cached picture serves only the window's own
  // requests (scrolling, the crosshair).
  m_Dirty += e->region() - m_Requested;
  // This paint answers the requests made so far. Kept longer, they would hide areas that the
  // window system uncovers later.
  m_Requested = QRegion();
  const QImage& frame = UpdateFrame();
  QPainter painter(viewport());
  for (const QRect& r : e->region())
    painter.drawImage(r.topLeft(), frame, r);
  // The crosshair lies over the cached frame, so moving it repaints two lines.
  const CPoint c = m_Model.m_Crosshair;
  const C1DPars3& pars = m_Model.Pars();
  // A negative x stands for no crosshair. The lines are also left out while the animation runs.
  if (c.x >= 0 && !pars.m_AnimationRunning && m_Model.m_PlotRect.Contains(c)) {
    painter.setPen(QPen(ToQColor(C1DViewModel::kCrosshairColor), 1));
    if (pars.m_VertCrosshair)
      painter.drawLine(c.x, 0, c.x, viewport()->height());
    if (pars.m_HorCrosshair)
      painter.drawLine(0, c.y, viewport()->width(), c.y);
  }
}

void C1DView3::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The model learns of the new size first; the frame itself is replaced by UpdateFrame at the
  // next paint.
  m_Model.OnSize();
  InvalidateAll();
}

// ---- Mouse

bool C1DView3::viewportEvent(QEvent* e) {
  // This sees viewport events before the separate mouse handlers do, so a press of any button
  // hides the tip, even one the handlers pass over. The event then goes on as usual.
  switch (e->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress:
    HideDataTip();
    break;
  default:
    break;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void C1DView3::mouseMoveEvent(QMouseEvent* e) {
  QAbstractScrollArea::mouseMoveEvent(e);
  const QPoint p = e->position().toPoint();
  const C1DReadout r = m_Model.OnMouseMove(p.x(), p.y());
  if (IAppShell* shell = m_Shell) {
    shell->SetStatusPosition(r.m_X, r.m_Y);
    shell->SetStatusAxisTexts(r.m_XText, r.m_YText);
    shell->SetStatusName(r.m_Name);
  }
  // The status bar is served for every move, but the rename hint appears only over a row's label,
  // which means left of the plot and on an existing row.
  if (r.m_InPlot || r.m_Row < 0 || !m_DataTip || !(p.x() > 0 && p.x() < m_Model.m_PlotRect.left))
    return;
  // Another move event at the point where the hint started turns the tip off instead of starting
  // it again; moving to a different point brings it back.
  if (p == g_HintPosition) {
    m_DataTip->SetEnabled(false);
    return;
  }
  g_HintPosition = p;
  if (m_DataTip->IsEnabled())
    m_DataTip->Hide();
  m_DataTip->SetEnabled(true);
  m_DataTip->SetTolerance(0, 0);
  m_DataTip->ClearLines();
  m_DataTip->AddLine(QStringLiteral("Double-click to edit variable name"));
  m_DataTip->ShowAt(p + QPoint(0, 3));
}

void C1DView3::leaveEvent(QEvent* e) {
  m_Model.OnMouseLeave();
  QAbstractScrollArea::leaveEvent(e);
}

void C1DView3::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // The model gets the left button first, and only a press it does not use goes to the base class.
  if (e->button() != Qt::LeftButton || !m_Model.OnLButtonDown(p.x(), p.y()))
    QAbstractScrollArea::mousePressEvent(e);
}

void C1DView3::mouseDoubleClickEvent(QMouseEvent* e) {
  HideDataTip();
  QAbstractScrollArea::mouseDoubleClickEvent(e);
  const QPoint p = e->position().toPoint();
  // Renaming belongs to the label area, so double-clicks inside the plot are left out, as are
  // those during an animation.
  if (e->button() != Qt::LeftButton || m_Model.IsAnimating() || m_Model.m_PlotRect.Contains({p.x(), p.y()}))
    return;
  RenameRow(m_Model.RowAt(p.y()));
}

// Asks until the name is acceptable, unchanged or cancelled. The rejected text stays in name, so
// the dialog opens again with what the user typed. A row without a variable ends the method at
// once.
void C1DView3::RenameRow(int row) {
  CPar* var = m_Model.GetShownVar(row);
  if (!var)
    return;
  std::string name = var->m_Name;
  for (;;) {
    bool ok = false;
    if (m_RunRenameDialog) {
      ok = m_RunRenameDialog(*var, name);
    } else {
      CNewVarNameDlg dialog(this);
      dialog.m_pDoc = m_Doc;
      dialog.m_pVar = var;
      dialog.m_Name = name;
      ok = dialog.DoModal() == 1;
      name = dialog.m_Name;
    }
    // An unchanged name ends like Cancel, before the checks, and sends no rename to the document.
    if (!ok || name == var->m_Name)
      return;
    const auto& all = m_Doc->m_AllVars;
    // The variable's own position in the document's list, which the check for an unused name takes
    // along with the new name.
    const int index = static_cast<int>(std::find(all.begin(), all.end(), var) - all.begin());
    const std::string message = CheckVariableName(name, kMaxVariableNameLength, m_Doc->IsNameUnused(index, name) != 0);
    if (message.empty())
      break;
    ShowMessage("%s", message.c_str());
    if (m_RunRenameDialog)
      return; // a scripted answer would repeat itself
  }
  m_Model.RenameVariable(var, name);
}

void C1DView3::wheelEvent(QWheelEvent* e) {
  const C1DPars3& pars = m_Model.Pars();
  // Scrolling by wheel is switched off during an animation or with a crosshair on. Accepting the
  // event keeps Qt from offering it to the parent widgets.
  if (pars.m_AnimationRunning || pars.m_VertCrosshair || pars.m_HorCrosshair) {
    e->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(e);
}

void C1DView3::focusInEvent(QFocusEvent* e) { QAbstractScrollArea::focusInEvent(e); }

void C1DView3::contextMenuEvent(QContextMenuEvent* e) {
  HideDataTip();
  QMenu menu(this);
  const struct {
    int id;
    const char* text;
  } entries[] = {{kSelectVariablesCommand, "Select Variables to be shown in 1D Viewer"},
                 {kIncreaseXRangeCommand, "Increase X Range"},
                 {kDecreaseXRangeCommand, "Decrease X Range"},
                 {kCopyGraphicsCommand, "Copy Graphics"},
                 {kSaveGraphicsCommand, "Save Graphics..."}};
  // Each item carries its command's id, as the menus' items do.
  for (const auto& entry : entries)
    menu.addAction(QString::fromLatin1(entry.text), this, [this, id = entry.id] { OnCommand(id); })
        ->setData(entry.id);
  // Blocks until the menu closes. The chosen item calls OnCommand directly, without asking
  // IsCommandEnabled.
  menu.exec(e->globalPos());
}

bool C1DView3::event(QEvent* e) {
  // Qt reports the activation of a main window to the widgets inside it, so several viewers may
  // get this event; only the one in the active subwindow reacts.
  if (e->type() == QEvent::WindowActivate && SubWindow() && SubWindow()->mdiArea() &&
      SubWindow()->mdiArea()->activeSubWindow() == SubWindow())
    OnActivateView();
  return QAbstractScrollArea::event(e);
}

// ---- Document and frame

void C1DView3::OnDocumentUpdate(int hint) {
  // The constructor already adds the view to the document, so updates can arrive before the first
  // layout.
  if (!m_Ready)
    return;
  if (hint == HINT_SELECTION_CHANGED || hint == HINT_VARIABLES_DELETED || hint == HINT_VALUES_CHANGED)
    HideDataTip();
  m_Model.OnDocumentUpdate(hint);
  // Both hints can change the document's title, so the window and its tab follow.
  if (hint == HINT_VARIABLE_RENAMED || hint == HINT_FILE_SAVED) {
    UpdateTitle();
    m_Model.PrepareView(-1);
  }
  // The layout is only requested here: the repaint leads to UpdateFrame, which calls PrepareView.
  // Several updates in a row therefore cost one layout.
  if (m_Model.m_NeedsPreparing)
    InvalidateAll();
  IAppShell* shell = m_Shell;
  // The selection bar and the parameter pane serve one viewer at a time, so a viewer in the
  // background leaves them alone. ShowParameters queues its work, since the update may come from
  // the grid itself.
  if (shell && shell->GetActiveView() == this) {
    shell->SetVarSelBarTarget(m_Doc, this);
    ShowParameters();
  }
}

void C1DView3::Activate() {
  if (QMdiSubWindow* sub = SubWindow(); sub && sub->mdiArea())
    sub->mdiArea()->setActiveSubWindow(sub);
}

void C1DView3::Close() {
  if (QMdiSubWindow* sub = SubWindow())
    sub->close();
  else
    close();
}

IDocData* C1DView3::GetGridDocument() { return m_Doc; }

// ---- Commands

bool C1DView3::IsCommandEnabled(int id) const {
  switch (id) {
  case kOpen1DViewerCommand:
  case kIncreaseXRangeCommand:
  case kDecreaseXRangeCommand:
  case kSaveGraphicsCommand:
  case kCopyGraphicsCommand:
  case kSendToPowerPointCommand:
  case kSelectVariablesCommand:
  case kPrintCommand:
  case kPrintDialogCommand:
  case kPrintPreviewCommand:
    return true;
  default:
    return false;
  }
}

void C1DView3::OnCommand(int id) {
  switch (id) {
  case kOpen1DViewerCommand:
    Activate();
    break;
  case kIncreaseXRangeCommand:
    m_Model.IncreaseXRange();
    break;
  case kDecreaseXRangeCommand:
    m_Model.DecreaseXRange();
    break;
  case kSaveGraphicsCommand:
    SaveGraphics();
    break;
  case kCopyGraphicsCommand:
    CopyGraphicsToClipboard();
    break;
  case kSendToPowerPointCommand:
    OnSendToPowerPoint();
    break;
  case kSelectVariablesCommand:
    if (IAppShell* shell = m_Shell)
      shell->ShowChannelsPane();
    break;
  case kPrintCommand: {
    // Prints on the default printer without a dialog, unlike the next command.
    QPrinter printer(QPrinter::HighResolution);
    PrintOn(printer);
    break;
  }
  case kPrintDialogCommand: {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
      PrintOn(printer);
    break;
  }
  case kPrintPreviewCommand:
    PrintPreview();
    break;
  default:
    break;
  }
}

// ---- Output

QImage C1DView3::RenderBitmap() {
  // Draws into an image of its own at the viewport's size, so m_Frame and m_Dirty stay untouched
  // and output does not disturb the screen.
  const QSize size = viewport()->size().expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CQtDrawingContext dc(painter, 96.0, false);
  m_Model.Draw(dc, true);
  // The painter has to let go of the image before it is handed to the caller.
  painter.end();
  return image;
}

int C1DView3::SaveBitmapFile(const std::string& path) {
  const QImage image = RenderBitmap();
  std::string error;
  // Format_RGB32 keeps each pixel as 0xffRRGGBB, rows without padding.
  if (!WriteBmpFile(path, image.width(), image.height(), reinterpret_cast<const std::uint32_t*>(image.constBits()),
                    error)) {
    ShowMessage("%s", error.c_str());
    return 0;
  }
  return 1;
}

bool C1DView3::SaveGraphics(const std::string& given) {
  std::string path = given;
  // A given path skips both dialogs. Cancel leaves the path empty, and the result is then false
  // without a message.
  if (path.empty()) {
    if (m_RunBitmapDialog) {
      path = m_RunBitmapDialog();
    } else {
      QString folder;
      if (IAppShell* shell = m_Shell)
        folder = QString::fromStdString(shell->Options().m_LastDataDir);
      QFileDialog dialog(this, QString(), folder, QStringLiteral("Windows Bitmap Files (*.bmp);;All Files (*)"));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(QStringLiteral("bmp"));
      if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path = dialog.selectedFiles().front().toStdString();
    }
  }
  return !path.empty() && SaveBitmapFile(path) == 1;
}

bool C1DView3::CopyGraphicsToClipboard() {
  const QImage image = RenderBitmap();
  if (image.isNull()) {
    ShowMessage("Unable to copy graphics to clipboard");
    return false;
  }
  QApplication::clipboard()->setImage(image);
  return true;
}

int C1DView3::OnSendToPowerPoint() {
  IAppShell* shell = m_Shell;
  if (!shell)
    return 0;
  C1DSlideFields fields;
  const QFileInfo info(QString::fromStdString(m_Doc->GetPathName()));
  // The title is the file name without its folder. For "run.01.nex" the base is "run.01" and the
  // suffix "nex", which gives "run.01.nex: 1D View"; a name without a suffix gets no trailing dot.
  fields.m_Title = FormatString("%s%s: %s", info.completeBaseName().toStdString().c_str(),
                                info.suffix().isEmpty() ? "" : ("." + info.suffix().toStdString()).c_str(), "1D View");
  fields.m_Comment = m_Model.m_SlideComment;
  fields.m_Presentation = shell->Options().m_PPTName;
  fields.m_AddPath = shell->Options().m_PPTAddPath;
  fields.m_AddParameters = shell->Options().m_PPTAddPars;
  fields.m_AddDate = shell->Options().m_PPTAddDate;
  bool ok = false;
  // The replacement and the real dialog both work on fields, so the steps below do not depend on
  // which one ran.
  if (m_RunSlideDialog) {
    ok = m_RunSlideDialog(fields);
  } else {
    CPPTdlg dialog(this);
    dialog.m_Presentation = QString::fromStdString(fields.m_Presentation);
    dialog.m_SlideTitle = QString::fromStdString(fields.m_Title);
    dialog.m_Comment = QString::fromStdString(fields.m_Comment);
    dialog.m_AddPath = fields.m_AddPath;
    dialog.m_AddParameters = fields.m_AddParameters;
    dialog.m_AddDate = fields.m_AddDate;
    ok = dialog.exec() == QDialog::Accepted;
    fields.m_Presentation = dialog.m_Presentation.toStdString();
    fields.m_Title = dialog.m_SlideTitle.toStdString();
    fields.m_Comment = dialog.m_Comment.toStdString();
    fields.m_AddPath = dialog.m_AddPath;
    fields.m_AddParameters = dialog.m_AddParameters;
    fields.m_AddDate = dialog.m_AddDate;
  }
  if (!ok)
    return 0;
  // Tested before the options are written, so an empty name does not replace the stored one.
  if (fields.m_Presentation.empty()) {
    ShowMessage("Please provide a valid presentation name");
    return 0;
  }
  // The answers are kept from here on, even if a later step fails, and the next slide dialog
  // starts with them.
  shell->Options().m_PPTName = fields.m_Presentation;
  shell->Options().m_PPTAddPath = fields.m_AddPath;
  shell->Options().m_PPTAddPars = fields.m_AddParameters;
  shell->Options().m_PPTAddDate = fields.m_AddDate;
  m_Model.m_SlideComment = fields.m_Comment;
  if (shell->TempFolder().empty()) {
    ShowMessage("Unable to write file %s", "(no temporary folder)");
    return 0;
  }
  // One name per run, in the run's private folder.
  const std::string picture = FormatString("%s%u_qeltemp.png", shell->TempFolder().c_str(), shell->StartTick());
  const QImage image = RenderBitmap();
  if (!image.save(QString::fromStdString(picture), "PNG")) {
    ShowMessage("Unable to write file %s", picture.c_str());
    return 0;
  }
  const std::string dataFile = fields.m_AddPath ? FormatString("Data File: %s", m_Doc->GetPathName().c_str()) : "";
  const int added = shell->AddSlideToPowerPoint(fields.m_Presentation, fields.m_Title, fields.m_Comment,
                                              m_Model.TimeRangeText(), picture, image.width(), image.height(),
                                              dataFile, fields.m_AddDate);
  // The picture is removed whether or not the slide was added, so AddSlideToPowerPoint must be
  // done with the file when it returns.
  std::remove(picture.c_str());
  return added;
}

int C1DView3::PrinterColorCount(const QPrinter& printer) {
  // 2 makes the model draw in black; 1000 means colour and is the value RenderPrintPage puts back
  // for the screen.
  return printer.colorMode() == QPrinter::GrayScale ? 2 : 1000;
}

void C1DView3::PrintOn(QPrinter& printer) {
  // Coordinates then start at the paper's edge and the device size covers the whole sheet.
  // RenderPrintPage relies on this, as it adds its own margins.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) {
    ShowMessage("Unable to start printing");
    return;
  }
  RenderPrintPage(painter, painter.device()->width(), painter.device()->height(), printer.resolution(),
                  PrinterColorCount(printer));
  painter.end();
}

void C1DView3::RenderPrintPage(QPainter& painter, int width, int height, int dpi, int colors) {
  {
    // The inner block ends this context before the painter is used directly for the picture.
    CQtDrawingContext dc(painter, dpi, true);
    // A quarter of an inch: 150 pixels at 600 dpi.
    const int margin = dpi / 4;
    // Nine points in device pixels: at 600 dpi 9 * 600 / 72 = 75, passed as a negative height.
    dc.SelectFont(CFont{"Arial", -(9 * dpi / 72), 400});
    IAppShell* shell = m_Shell;
    // Stands in for the options when there is no shell. The table below holds references to the
    // strings, so this object has to live until the loop is done.
    CAppOptions defaults;
    const CAppOptions& o = shell ? shell->Options() : defaults;
    // Without a shell the date and time tokens turn into empty text.
    auto dateTime = [shell](const std::string& token) {
      std::string text;
      if (shell)
        shell->FormatDateTimeToken(token, text);
      return text;
    };
    const struct {
      const std::string& text;
      int align;
      int x;
      int y;
    } texts[] = {{o.m_HLeft, TA_LEFT, margin, margin},          {o.m_FLeft, TA_LEFT, margin, height - margin},
                 {o.m_HCenter, TA_CENTER, width / 2, margin},   {o.m_FCenter, TA_CENTER, width / 2, height - margin},
                 {o.m_HRight, TA_RIGHT, width - margin, margin}, {o.m_FRight, TA_RIGHT, width - margin, height - margin}};
    for (const auto& t : texts) {
      dc.SetTextAlign(t.align | TA_TOP);
      dc.TextOut(t.x, t.y, m_Model.ExpandPageText(t.text, dateTime));
    }
  }
  // The count is lent to the model for this one picture. It must go back to 1000 afterwards, or
  // the window would go on drawing for the printer, so no return may come in between.
  m_Model.m_DeviceColors = colors;
  const QImage image = RenderBitmap();
  m_Model.m_DeviceColors = 1000;
  const C1DPrintPlacement place = ComputePrintPlacement(width, height, dpi, image.width(), image.height());
  // The picture has screen resolution and is enlarged by a whole factor, so each pixel becomes an
  // equal square: 800 x 600 at scale 5 fills 4000 x 3000 printer pixels.
  painter.drawImage(QRect(place.m_Left, place.m_Top, image.width() * place.m_Scale, image.height() * place.m_Scale),
                    image);
}

bool C1DView3::PrintToPdf(const std::string& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  // A Letter page of 8.5 x 11 inches is then 5100 x 6600 pixels.
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  PrintOn(printer);
  return QFileInfo::exists(QString::fromStdString(path));
}

void C1DView3::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(windowTitle());
  // The preview asks for the page again when its settings change, so PrintOn may run several times
  // for one dialog.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintOn(*p); });
  preview.exec();
}

// ---- Opening

C1DView3* Open1DViewer(CQelDoc* doc, IAppShell* shell) {
  if (!doc || !shell || !shell->IsValidDocument(doc))
    return nullptr;
  // A document has at most one 1D viewer opened this way: an existing one is brought to the front
  // and returned.
  for (IDocView* view : doc->GetViews()) {
    if (view->GetViewKind() == DocViewKind::Viewer1D) {
      view->GetFrame()->Activate();
      return dynamic_cast<C1DView3*>(view);
    }
  }
  auto* view = new C1DView3(doc, shell);
  if (!shell->CanOpenViewer(IAppShell::ViewerKind::OneD)) {
    delete view;
    ShowMessage(" no frame");
    return nullptr;
  }
  // The window is placed before the first update, because OnInitialUpdate looks for the
  // surrounding subwindow and lays out the drawing at the size it has by then.
  shell->AddViewerWindow(IAppShell::ViewerKind::OneD, view, doc);
  view->OnInitialUpdate();
  view->OnActivateView();
  return view;
}
