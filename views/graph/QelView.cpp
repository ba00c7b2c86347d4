// CQelView: construction, drawing, scaling, printing and the document's
// notifications. The block commands and templates are in QelViewCommands.cpp.
#include "views/graph/QelView.h"

#include "models/AppOptions.h"
#include "widgets/DocumentViews.h"
#include "widgets/AppShell.h"
#include "analyses/AnalysisTypes.h"
#include "block/Block.h"
#include "dialogs/ElementDialogs.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Page.h"
#include "platform/Helpers.h"
#include "platform/RunControl.h"
#include "qtplatform/QtDrawingContext.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Grey around the page on screen.
const QColor kBackground(128, 128, 128);

// Orientation 2 means landscape; any other value, or no shell at all, gives portrait.
bool Landscape(const IAppShell* shell) { return shell && shell->PageOrientation() == 2; }

DRect PageRect(const IAppShell* shell) {
  return Landscape(shell) ? DRect(0.0, 0.0, 11.0, 8.5) : DRect(0.0, 0.0, 8.5, 11.0);
}

// In inches, a 6 by 6 square centred on the page: in portrait (8.5 - 6) / 2 = 1.25 is left at each
// side and (11 - 6) / 2 = 2.5 above and below.
DRect BlockRect(const IAppShell* shell) {
  return Landscape(shell) ? DRect(2.5, 1.25, 8.5, 7.25) : DRect(1.25, 2.5, 7.25, 8.5);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Round(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

CQelView::CQelView(CQelDoc* doc, IAppShell* shell, QWidget* parent)
    : QAbstractScrollArea(parent), m_Doc(doc), m_Shell(shell) {
  Construct(doc);
}

// Construct must come first, as the block for the analysis type is made with the rectangle of the
// block it creates. The new block serves only as the source for ApplyBlock and is destroyed when
// the constructor ends.
CQelView::CQelView(CQelDoc* doc, IAppShell* shell, int analysisType, QWidget* parent)
    : QAbstractScrollArea(parent), m_Doc(doc), m_Shell(shell) {
  Construct(doc);
  std::unique_ptr<CBlock> block(CBlock::CreateForType(m_Block->m_Rect, analysisType, doc, this));
  block->m_Name = "None";
  ApplyBlock(*block);
}

// Both constructors share this. The page is made before the block because the block needs it as
// its parent, and the block knows its document, parent and page before it is given the view.
void CQelView::Construct(CQelDoc* doc) {
  InstallElementDialogs();
  // The new block's first computation comes with a drawing.
  m_RecalcForCall = ClientsCallRuns();
  const DRect page = PageRect(m_Shell);
  const DRect blockRect = BlockRect(m_Shell);
  m_Page = std::make_unique<CPage>(DRect(page.left, page.top, page.right, page.bottom, m_PixelsPerInch), nullptr,
                                   m_PixelsPerInch);
  m_Page->m_pView = this;
  m_Block = new CBlock(DRect(blockRect.left, blockRect.top, blockRect.right, blockRect.bottom, m_PixelsPerInch), 0,
                       m_PixelsPerInch);
  m_Block->m_pDoc = doc;
  m_Block->SetParent(m_Page.get());
  m_Page->AddChild(m_Block, 0);
  m_Block->SetView(this);
  // With nothing selected, the parameter calls fall back on m_Container, so it names the block
  // from the start.
  m_Container = m_Block;
  m_Page->m_pShownElement = m_Block;
  m_Selected = nullptr;
  m_Page->SetScale(m_PixelsPerInch);
  ApplyPageSetup();
  doc->AddView(this);
  viewport()->setBackgroundRole(QPalette::Dark);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // The data tip follows the mouse without a button held.
  viewport()->setMouseTracking(true);
  m_Variables.clear();
  for (int i = 0; i < doc->GetSelectedVarCount(); ++i)
    m_Variables.push_back(doc->GetSelectedVar(i));
  UpdateTitle();
}

// The block is cut loose from the view first, so that it can't call back into an object being
// destroyed. The shell hears of the closing before it is asked about the document, and the
// document is released only if the shell still counts it as valid.
CQelView::~CQelView() {
  CloseResultsWindow();
  if (m_Block)
    m_Block->SetView(nullptr);
  if (IAppShell* shell = m_Shell) {
    shell->OnViewClosed(this);
    // The last window of a document closes the document.
    if (shell->IsValidDocument(m_Doc))
      ReleaseDocumentView(m_Doc, this);
  }
}

void CQelView::OnInitialUpdate() {
  IAppShell* shell = m_Shell;
  if (shell && shell->IsValidDocument(m_Doc)) {
    // The number is taken before UpdateTitle, which puts it in the window title.
    m_GraphNumber = shell->NextGraphNumber(m_Doc);
    m_PanelIndex = shell->Options().m_ShowParPanel ? 2 : shell->GetActivePanel();
  }
  UpdateTitle();
  m_Variables.clear();
  for (int i = 0; i < m_Doc->GetSelectedVarCount(); ++i)
    m_Variables.push_back(m_Doc->GetSelectedVar(i));
  m_Block->ResolveVariableParameters(m_Doc, 1, 1);
  UpdateScrollSizes();
  // A negative m_FitWhenRoom means no fit is waiting. When the window is still too small, the
  // margin 0.02 is kept there instead and FitWhenRoom tries again at another window size.
  m_FitWhenRoom = ZoomToRect(m_Container->m_Rect, 0.02) ? -1.0 : 0.02;
  m_FitPutOffAt = viewport()->size();
  // Until this is cleared, painting stops after the grey background, and resizing, activation and
  // document hints do no work of the view's own.
  m_NotReady = 0;
  // Switching tabs activates the frame, not the main window.
  if (QMdiSubWindow* sub = SubWindow())
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
      // Only the step from inactive to active counts; maximizing a window that is already active
      // changes its state too, but must not run the activation again.
      if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
        OnActivateView();
    });
}

// Makes this view the target of the variable selection bar and shows its parameters again. The
// parameters are left alone while the grid dialog is open.
void CQelView::OnActivateView() {
  if (m_NotReady)
    return;
  HideDataTip();
  if (IAppShell* shell = m_Shell) {
    shell->SetVarSelBarTarget(m_Doc, this);
    if (!shell->IsGridDialogOpen())
      ShowParametersAgain();
  }
}

void CQelView::UpdateTitle() {
  const QString title =
      QStringLiteral("%1: Graphs%2").arg(QString::fromStdString(m_Doc->GetTitle())).arg(m_GraphNumber);
  setWindowTitle(title);
  if (QMdiSubWindow* sub = SubWindow())
    sub->setWindowTitle(title);
  // The status bar names the template the window was made from.
  setProperty("templateName", m_Block ? QString::fromStdString(m_Block->m_Name) : QString());
  if (IAppShell* shell = m_Shell)
    shell->PostRedrawTabs();
}

bool CQelView::IsGraphLayoutMode() const { return m_Page && m_Page->m_ShowSingle != 0; }

// ---- Zoom and scrolling

QSize CQelView::PagePixelSize() const {
  const DRect& r = m_Page->m_Rect;
  return QSize(Round(r.Width() * m_PixelsPerInch), Round(r.Height() * m_PixelsPerInch));
}

// Gives the page's top left corner in viewport pixels. A drawing 600 wide in a window 1000 wide
// starts at 200; one 1400 wide, scrolled by 150, starts at -150. The overhang is then added so
// that the page itself begins to the right of whatever sticks out.
QPoint CQelView::PageOrigin() const {
  // Centred while the drawing is smaller than the window; elements that
  // stick out left of or above the page stay in view.
  const QSize shown = viewport()->size();
  int x = m_TotalSize.width() < shown.width() ? (shown.width() - m_TotalSize.width()) / 2
                                              : -horizontalScrollBar()->value();
  int y = m_TotalSize.height() < shown.height() ? (shown.height() - m_TotalSize.height()) / 2
                                                : -verticalScrollBar()->value();
  if (dynamic_cast<CBlock*>(m_Container)) {
    x += std::max(0, m_Overhang.x());
    y += std::max(0, m_Overhang.y());
  }
  return QPoint(x, y);
}

void CQelView::SetScale(double pixelsPerInch) {
  // A scale set directly cancels a waiting fit, which would otherwise replace it at the next
  // resize.
  m_FitWhenRoom = -1.0;
  m_PixelsPerInch = pixelsPerInch;
  // The page takes the scale before the scroll sizes are worked out, since those are read from its
  // pixel rectangles.
  m_Page->SetScale(pixelsPerInch);
  UpdateScrollSizes();
  InvalidateAll();
}

void CQelView::UpdateScrollSizes() {
  if (!m_Page)
    return;
  CRect total = m_Page->GetTotalPixelRect();
  const CRect page = m_Page->GetPixelRect();
  if (total.left < page.left) {
    total.left -= 3;
    m_Overhang.setX(page.left - total.left);
  } else {
    m_Overhang.setX(0);
  }
  if (total.right > page.right)
    total.right += 3;
  if (total.top < page.top) {
    total.top -= 3;
    m_Overhang.setY(page.top - total.top);
  } else {
    m_Overhang.setY(0);
  }
  if (total.bottom > page.bottom)
    total.bottom += 3;
  m_TotalSize = QSize(total.right - total.left, total.bottom - total.top);
  const QSize shown = viewport()->size();
  horizontalScrollBar()->setPageStep(std::max(1, shown.width()));
  verticalScrollBar()->setPageStep(std::max(1, shown.height()));
  horizontalScrollBar()->setSingleStep(std::max(1, m_LastDrawingSize.width() / 10));
  verticalScrollBar()->setSingleStep(std::max(1, m_LastDrawingSize.height() / 10));
  // The range is what doesn't fit: a drawing 1400 wide in a window 1000 wide scrolls from 0 to
  // 400, and one that fits can't scroll.
  horizontalScrollBar()->setRange(0, std::max(0, m_TotalSize.width() - shown.width()));
  verticalScrollBar()->setRange(0, std::max(0, m_TotalSize.height() - shown.height()));
  // This asks about the page alone, without the elements that stick out; ZoomIn uses it to decide
  // about the selection.
  m_FitsInWindow = (shown.width() >= page.right - page.left && shown.height() >= page.bottom - page.top) ? 1 : 0;
}

// The scroll bars clamp the value to their range, so UpdateScrollSizes must already have run for
// the current scale. At 100 pixels per inch and no overhang, 4.25 inches lies at 425; a window 300
// wide scrolls to 425 - 150 = 275.
void CQelView::ScrollToCentre(double xInches, double yInches) {
  const QSize shown = viewport()->size();
  const int px = Round(xInches * m_PixelsPerInch) + m_Overhang.x();
  const int py = Round(yInches * m_PixelsPerInch) + m_Overhang.y();
  horizontalScrollBar()->setValue(std::max(0, px - shown.width() / 2));
  verticalScrollBar()->setValue(std::max(0, py - shown.height() / 2));
  InvalidateAll();
}

// Returns false only when the window is too small for a useful scale, which tells the caller to
// try again later. Without a page, or with an empty rectangle, there is nothing to retry, so the
// answer is true.
bool CQelView::ZoomToRect(const DRect& inches, double margin) {
  const QSize shown = viewport()->size();
  if (!m_Page || inches.Width() == 0.0 || inches.Height() == 0.0)
    return true;
  if (shown.width() <= 0 || shown.height() <= 0)
    return false;
  // The margin is added on both sides: 0.02 gives a factor of 1.04.
  const double f = 1.0 + 2.0 * margin;
  const double ratio = double(shown.height()) / shown.width();
  const double w = std::fabs(inches.Width()), h = std::fabs(inches.Height());
  // The tighter direction decides. A 6 by 6 inch rectangle with factor 1.04 needs 6.24 inches each
  // way; in a window 1000 by 624 the shape ratio 1 exceeds 0.624, so the height decides and the
  // scale is 624 / 6.24 = 100.
  double scale = (h * f) / (w * f) >= ratio ? shown.height() / (h * f) : shown.width() / (w * f);
  // A window a few pixels high would make the page a few pixels large, and
  // keep it so once the window has room.
  const bool room = scale >= kMinScale;
  if (!room)
    scale = kMinScale;
  m_PixelsPerInch = scale;
  m_Page->SetScale(m_PixelsPerInch);
  UpdateScrollSizes();
  ScrollToCentre(inches.left + inches.Width() / 2.0, inches.top + inches.Height() / 2.0);
  return room;
}

// Carries out a fit that was put off. The size check matters because paintEvent calls this too:
// trying again at the same size would fail the same way and ask for a repaint each time.
void CQelView::FitWhenRoom() {
  if (m_FitWhenRoom < 0.0 || m_NotReady || m_Busy)
    return;
  const QSize shown = viewport()->size();
  if (shown.width() <= 0 || shown.height() <= 0 || shown == m_FitPutOffAt)
    return;
  FitToWindow(m_FitWhenRoom);
}

void CQelView::ZoomIn() {
  if (!m_Page || !CanZoomIn())
    return;
  const QSize shown = viewport()->size();
  const QPoint origin = PageOrigin();
  // The point in the middle of the window is taken in inches before the scale changes, because the
  // origin moves with it. With a window 800 wide, an origin of -200 and 100 pixels per inch it is
  // (400 + 200) / 100 = 6 inches.
  const double cx = (shown.width() / 2 - origin.x()) / m_PixelsPerInch;
  const double cy = (shown.height() / 2 - origin.y()) / m_PixelsPerInch;
  SetScale(m_PixelsPerInch * kZoomStep);
  // SetScale has just refreshed m_FitsInWindow. A selection of the whole block is dropped once the
  // page is larger than the window.
  if (m_Selected == m_Block && !m_FitsInWindow)
    m_Selected = nullptr;
  ScrollToCentre(cx, cy);
}

void CQelView::ZoomOut() {
  if (!m_Page || !CanZoomOut())
    return;
  const QSize shown = viewport()->size();
  const QPoint origin = PageOrigin();
  const double cx = (shown.width() / 2 - origin.x()) / m_PixelsPerInch;
  const double cy = (shown.height() / 2 - origin.y()) / m_PixelsPerInch;
  // Each step keeps four fifths of the scale, so 100 pixels per inch becomes 80.
  SetScale(m_PixelsPerInch * 0.8);
  ScrollToCentre(cx, cy);
}

// Fits the shown container together with whatever sticks out on its four sides. If the window has
// no room, the margin and the present size are stored so that FitWhenRoom can take over.
void CQelView::FitToWindow(double margin) {
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!container)
    return;
  DRect r = container->m_Rect;
  double left = 0.0, right = 0.0, above = 0.0, below = 0.0;
  container->GetHorzExtent(r, left, right);
  container->GetVertExtent(r, above, below);
  const bool room = ZoomToRect(DRect(r.left - left, r.top - above, r.right + right, r.bottom + below), margin);
  m_FitWhenRoom = room ? -1.0 : margin;
  m_FitPutOffAt = viewport()->size();
}

// Works only while the whole block is shown. The click point counts from the page's corner, as
// contextMenuEvent stores it, and the graph's pixel rectangle is divided by the scale because
// ZoomToRect expects inches.
void CQelView::ZoomClickedGraph() {
  if (!m_Page || m_Container != m_Block)
    return;
  int index = -1;
  CRect rect;
  if (m_Block->GetGraphAt(CPoint{m_ClickPoint.x(), m_ClickPoint.y()}, index, rect) < 0)
    return;
  // A fit still waiting would undo this zoom at the next resize.
  m_FitWhenRoom = -1.0;
  ZoomToRect(DRect(rect.left / m_PixelsPerInch, rect.top / m_PixelsPerInch, rect.right / m_PixelsPerInch,
                   rect.bottom / m_PixelsPerInch),
             0.02);
}

void CQelView::resizeEvent(QResizeEvent* e) {
  // While the view is busy the page may carry a printer's scale, so nothing is measured now. A
  // waiting fit gets its next chance in paintEvent.
  if (m_NotReady || m_Busy) {
    QAbstractScrollArea::resizeEvent(e);
    return;
  }
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollSizes();
  FitWhenRoom();
}

void CQelView::scrollContentsBy(int, int) { InvalidateAll(); }

// ---- Drawing

void CQelView::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  // Only the exposed part is drawn; cells outside it are skipped.
  painter.setClipRegion(e->region());
  painter.fillRect(viewport()->rect(), kBackground);
  if (m_NotReady || m_DrawSuppressed)
    return;
  IAppShell* shell = m_Shell;
  // A recalculation pumps events; a paint that arrives meanwhile waits. The
  // box of a refused one stands over the whole page it gave back, which is
  // drawn.
  const bool pageUnderBox = m_Block->ShowsPageUnderBox();
  if (!pageUnderBox && (m_Busy || (shell && shell->IsBusy()))) {
    // If this view is the busy one, its own work asks for the repaint at the end. If only the
    // shell is busy, the repaint has to be ordered here, and the guarded pointer covers a window
    // closed in the meantime.
    if (!m_Busy && shell)
      shell->RepaintWhenNotBusy([self = QPointer<CQelView>(this)] {
        if (self)
          self->viewport()->update();
      });
    return;
  }
  // Inside a box of a running computation the request waits for its end.
  if (m_Block->m_NeedsRecalc && !m_Block->IsRecalculating()) {
    // Never inside the paint: a box the computation shows would open over a
    // half-drawn page while this painter is still active. It runs next from
    // the event loop, and its repaint draws the new results.
    RecalculateAfterPaint();
    return;
  }
  // A window that got its room while it was busy.
  FitWhenRoom();
  // Under the box the recalculation that showed it holds the flag.
  const int wasBusy = m_Busy;
  m_Busy = 1;
  m_ScrollPos = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  painter.translate(PageOrigin());
  if (!IsGraphLayoutMode()) {
    const CRect page = m_Page->GetPixelRect();
    painter.fillRect(QRect(page.left, page.top, page.right - page.left, page.bottom - page.top), Qt::white);
  }
  if (shell)
    shell->BeginBusy();
  {
    CQtDrawingContext dc(painter, m_PixelsPerInch, false);
    m_Page->Draw(dc);
  }
  if (shell)
    shell->EndBusy();
  // The drawing context is gone by now, so the tracker has the painter to itself and lies on top
  // of the page.
  DrawTracker(painter);
  m_Busy = wasBusy;
  // The page's drawing can report a new size through SetDrawingSize. The scroll steps depend on
  // it, so they are set again only after a change.
  if (m_DrawingSize != m_LastDrawingSize) {
    m_LastDrawingSize = m_DrawingSize;
    UpdateScrollSizes();
  }
  if (m_RepaintAfterDraw) {
    // Cleared before the request, so one drawing elsewhere leads to one extra repaint and not to a
    // chain of them.
    m_RepaintAfterDraw = 0;
    InvalidateAll();
  }
}

// Puts the computation off until control is back in the event loop. Several paints may ask before
// it starts; m_RecalcPosted lets only the first post it. The view is the timer's context, so Qt
// drops the call if the view is destroyed first.
void CQelView::RecalculateAfterPaint() {
  if (m_RecalcPosted)
    return;
  m_RecalcPosted = 1;
  QTimer::singleShot(0, this, [this] {
    m_RecalcPosted = 0;
    // Things may have changed since the paint that posted this, so its conditions are tested
    // again.
    if (m_NotReady || m_Busy || !m_Block->m_NeedsRecalc || m_Block->IsRecalculating())
      return;
    IAppShell* shell = m_Shell;
    // When the shell holds the work, m_NeedsRecalc stays set. The later repaint finds it and posts
    // the computation afresh.
    if (shell && shell->HoldWhileBusy(
                     [self = QPointer<CQelView>(this)] {
                       if (self)
                         self->InvalidateAll();
                     },
                     IAppShell::HeldWork::Quiet))
      return;
    // Paints that arrive during the computation see this flag and wait, unless the block shows its
    // page under a box.
    m_Busy = 1;
    if (shell)
      shell->BeginBusy();
    {
      // What it changes in the document is whose the request was.
      const CClientsCall origin(m_RecalcForCall);
      // Reset before computing, so that a request made during the computation can record its own
      // origin.
      m_RecalcForCall = false;
      m_Block->Recalculate();
    }
    if (shell)
      shell->EndBusy();
    m_Busy = 0;
    InvalidateAll();
  });
}

// Only notes the request: the computation starts from the next paint. A later request replaces the
// origin noted for an earlier one.
void CQelView::AskRecalculation() {
  m_Block->m_NeedsRecalc = 1;
  m_RecalcForCall = ClientsCallRuns();
}

void CQelView::RenderPage(QPainter& painter, double dpi, bool printing) {
  const DRect& r = m_Page->m_Rect;
  // The painter works in device pixels here: at 600 dpi a portrait page is 5100 by 6600.
  painter.fillRect(QRectF(0, 0, r.Width() * dpi, r.Height() * dpi), Qt::white);
  CQtDrawingContext dc(painter, dpi, printing);
  RenderPage(dc, dpi);
}

// Draws the page at another resolution by lending it that scale for a while. The view's scale and
// the page's must change together and both be put back, as must the scroll position, or the screen
// would go on with the printer's sizes.
void CQelView::RenderPage(IDrawingContext& dc, double dpi) {
  const double screenScale = m_PixelsPerInch;
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // Keeps paints and resizes that arrive meanwhile from using the borrowed scale.
  m_Busy = 1;
  m_PixelsPerInch = dpi;
  m_Page->SetScale(dpi);
  m_DrawAll = true;
  m_Page->Draw(dc);
  m_DrawAll = false;
  m_PixelsPerInch = screenScale;
  m_Page->SetScale(screenScale);
  horizontalScrollBar()->setValue(scroll.x());
  verticalScrollBar()->setValue(scroll.y());
  m_Busy = 0;
  m_RepaintAfterDraw = 1;
}

// Prints the block's pages one after another by making each the current page in turn. Page numbers
// start at 1, and a block that reports no pages still prints one.
bool CQelView::PrintPages(QPrinter& printer) {
  // Inches count from the paper's edge.
  printer.setFullPage(true);
  printer.setPageOrientation(Landscape(m_Shell) ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPainter painter;
  if (!painter.begin(&printer)) {
    ShowMessage("Unable to start printing");
    return false;
  }
  const int pages = std::max(1, m_Block->m_PageCount);
  const int keepPage = m_Block->m_CurrentPage;
  for (int page = 1; page <= pages; ++page) {
    // Starting the painter already opens the first sheet, so a new one is needed only from the
    // second page on.
    if (page > 1)
      printer.newPage();
    m_Block->m_CurrentPage = page;
    m_Page->m_PageNumber = page;
    m_Page->m_NumberOfPages = pages;
    RenderPage(painter, printer.resolution(), true);
  }
  painter.end();
  // The screen goes back to the page the user was looking at.
  m_Block->m_CurrentPage = keepPage;
  m_Page->m_PageNumber = 1;
  InvalidateAll();
  return true;
}

bool CQelView::PrintOnDefaultPrinter() {
  // Without a default printer nothing is started and the caller gets false.
  if (QPrinterInfo::defaultPrinter().isNull())
    return false;
  // A printer made without a name is the default one.
  QPrinter printer(QPrinter::HighResolution);
  return PrintPages(printer);
}

bool CQelView::PrintToPdf(const std::string& path) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setResolution(600);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageOrientation(Landscape(m_Shell) ? QPageLayout::Landscape : QPageLayout::Portrait);
  // With no margins, inches count from the paper's edge, as they do in PrintPages.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(windowTitle());
  QPainter painter;
  if (!painter.begin(&writer))
    return false;
  RenderPage(painter, writer.resolution(), true);
  // Finishing the file can fail as well, so the result of end() is what the caller gets.
  return painter.end();
}

void CQelView::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  // The preview keeps every shape of every page it shows.
  if (!HasRoomToRecord(RecordedPagesBytes(printer.resolution())))
    return;
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(windowTitle());
  // The dialog asks for the pages whenever its settings call for it, so PrintPages may run several
  // times on the same printer object.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintPages(*p); });
  preview.exec();
}

void CQelView::ApplyPageSetup() {
  IAppShell* shell = m_Shell;
  if (!m_Page)
    return;
  if (shell) {
    const CAppOptions& o = shell->Options();
    m_Page->m_HeaderLeft = o.m_HLeft;
    m_Page->m_HeaderCenter = o.m_HCenter;
    m_Page->m_HeaderRight = o.m_HRight;
    m_Page->m_FooterLeft = o.m_FLeft;
    m_Page->m_FooterCenter = o.m_FCenter;
    m_Page->m_FooterRight = o.m_FRight;
    m_Page->m_FooterLocation = o.m_FooterLoc;
    m_Page->m_HeaderLocation = o.m_HeaderLoc;
  }
  const DRect page = PageRect(m_Shell);
  m_Page->SetRect(DRect(page.left, page.top, page.right, page.bottom, m_PixelsPerInch));
  // A view that isn't ready stops here; OnInitialUpdate makes the first fit itself.
  if (m_NotReady)
    return;
  UpdateScrollSizes();
  FitToWindow();
  InvalidateAll();
}

// ---- What the block asks of its view

int CQelView::GetVarCount() const { return static_cast<int>(m_Variables.size()); }

CPar* CQelView::GetVarAt(int index) const {
  // The view is checked before m_Doc is touched, since the shell may no longer hold that document.
  // Callers must expect null for a bad index, a closed document or a deleted variable.
  if (index < 0 || index >= GetVarCount() || !IsValidView())
    return nullptr;
  CPar* var = m_Variables[static_cast<size_t>(index)];
  // A variable the document no longer holds is never handed out.
  return m_Doc->HasVariable(var) ? var : nullptr;
}

void CQelView::SetVariables(const std::vector<CPar*>& vars) { m_Variables = vars; }

void CQelView::RedrawPage() { InvalidateAll(); }

bool CQelView::IsValidView() const {
  IAppShell* shell = m_Shell;
  // Without a shell there is nobody to ask, and the document counts as valid.
  return !shell || shell->IsValidDocument(m_Doc);
}

// Stores the size and no more. The scroll bars follow in paintEvent once the drawing is done, so
// they don't move under it.
void CQelView::SetDrawingSize(int width, int height) { m_DrawingSize = QSize(width, height); }

void CQelView::SetStatusText(const std::string& text) {
  if (m_Shell)
    m_Shell->ShowStatusText(text);
}

void CQelView::TakeBackStatusText(const std::string& text) {
  if (m_Shell)
    m_Shell->TakeBackStatusText(text);
}

void CQelView::SetPointReadout(double x, double y, const std::string& label) {
  if (IAppShell* shell = m_Shell) {
    shell->SetStatusPosition(x, y);
    shell->SetStatusName(label);
  }
}

// ---- Document and frame

void CQelView::OnDocumentUpdate(int hint) {
  if (m_NotReady)
    return;
  IAppShell* shell = m_Shell;
  switch (hint) {
  case HINT_SELECTION_CHANGED: {
    // The snapshot comes before the variable list is replaced. While an editor script runs, none
    // is taken.
    if (!shell || !shell->IsEditorScriptRunning())
      m_Block->SaveUndoSnapshot(0);
    m_Variables.clear();
    for (int i = 0; i < m_Doc->GetSelectedVarCount(); ++i)
      m_Variables.push_back(m_Doc->GetSelectedVar(i));
    AskRecalculation();
    // With the option off the request still stands; the computation then waits for whatever next
    // causes a paint.
    if (!shell || shell->RecalcOnSelectionChange())
      InvalidateAll();
    break;
  }
  case HINT_VALUES_CHANGED:
    if (m_Doc->m_PlexonOnline) {
      // Online data are computed at once, not through a request that waits for a paint.
      m_Block->Recalculate();
      // The computation changed the block's parameters (an Auto range
      // follows the growing session): a grid that shows them shows the new
      // values, and keeps the user's edit of any other row. Data arrive
      // every second or so; a reload would close the editor each time, and
      // showing the pane would take it from the window the user works in.
      if (m_Doc->m_ParametersChanged) {
        m_Doc->m_ParametersChanged = 0;
        if (shell)
          shell->RefreshGridValues(m_Selected ? m_Selected : m_Container, this);
      }
    } else {
      AskRecalculation();
    }
    InvalidateAll();
    break;
  case HINT_FILE_SAVED:
    UpdateTitle();
    InvalidateAll();
    break;
  case HINT_VARIABLE_RENAMED:
    FollowDocumentVariables();
    UpdateTitle();
    InvalidateAll();
    break;
  case HINT_VARIABLES_ADDED:
    m_Block->DeleteUndoFiles();
    FollowDocumentVariables();
    break;
  case HINT_VARIABLES_DELETED:
    // Variables that went are dropped before anything reads them.
    std::erase_if(m_Variables, [this](CPar* v) { return !m_Doc->HasVariable(v); });
    // This runs after the deleted variables have left m_Variables, so neither the block nor the
    // grid meets them through this view.
    FollowDocumentVariables();
    AskRecalculation();
    InvalidateAll();
    break;
  default:
    InvalidateAll();
    break;
  }
}

// Looks among the view's own variables by pointer first, then asks the block whether it names the
// variable.
bool CQelView::ShowsVariable(const CPar* var) {
  if (!var)
    return false;
  if (std::find(m_Variables.begin(), m_Variables.end(), var) != m_Variables.end())
    return true;
  return m_Block && m_Block->NamesVariable(var->m_Name);
}

std::string CQelView::GetWindowCaption() const { return windowTitle().toStdString(); }

void CQelView::FollowDocumentVariables() {
  // The analysis names its variables by line in the document's lists, which
  // changed: it goes on naming the variables it was computed with, and a
  // grid that shows this window reads the new lists.
  m_Block->FollowDocumentVariables();
  if (IAppShell* shell = m_Shell)
    shell->ReloadGridOf(this);
}

// Climbs the parents to the enclosing MDI frame. The result is null for a view outside an MDI
// area, and callers must allow for that.
QMdiSubWindow* CQelView::SubWindow() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
      return sub;
  return nullptr;
}

void CQelView::Activate() {
  if (QMdiSubWindow* sub = SubWindow(); sub && sub->mdiArea())
    sub->mdiArea()->setActiveSubWindow(sub);
}

// Inside an MDI area the frame is closed, not just the view, so no empty frame is left behind.
void CQelView::Close() {
  if (QMdiSubWindow* sub = SubWindow())
    sub->close();
  else
    close();
}

bool CQelView::event(QEvent* e) {
  // Qt sends this event to the widgets of a window that becomes active, so each view may get it;
  // only the one in the active frame responds.
  if (e->type() == QEvent::WindowActivate && SubWindow() && SubWindow()->mdiArea() &&
      SubWindow()->mdiArea()->activeSubWindow() == SubWindow())
    OnActivateView();
  return QAbstractScrollArea::event(e);
}

void CQelView::focusInEvent(QFocusEvent* e) {
  IAppShell* shell = m_Shell;
  if (!m_NotReady && shell && !shell->IsGridDialogOpen())
    ShowParametersAgain();
  QAbstractScrollArea::focusInEvent(e);
}

// The option is read at each call, so switching it on takes effect at once. Otherwise the pane
// stored in the view applies.
int CQelView::ParameterPane() const {
  IAppShell* shell = m_Shell;
  return shell && shell->Options().m_ShowParPanel ? 2 : m_PanelIndex;
}

void CQelView::ShowParameters() {
  // The selected element has priority; with no selection the shown container's parameters appear.
  if (IAppShell* shell = m_Shell)
    shell->ShowParameters(m_Selected ? m_Selected : m_Container, this, nullptr, ParameterPane());
}

void CQelView::ShowParametersAgain() {
  if (IAppShell* shell = m_Shell)
    shell->ShowParametersAgain(m_Selected ? m_Selected : m_Container, this, nullptr, ParameterPane());
}

void CQelView::contextMenuEvent(QContextMenuEvent* e) {
  if (m_NotReady)
    return;
  HideDataTip();
  QPoint global;
  if (e->reason() == QContextMenuEvent::Keyboard) {
    // A menu opened from the keyboard has no mouse position, so it appears near the viewport's
    // corner and m_ClickPoint keeps its earlier value.
    global = viewport()->mapToGlobal(QPoint(5, 5));
  } else {
    // The page's origin is subtracted so that the point can be compared with graph rectangles, as
    // ZoomClickedGraph does.
    m_ClickPoint = viewport()->mapFrom(this, e->pos()) - PageOrigin();
    global = e->globalPos();
  }
  m_MenuPoint = global;
  std::unique_ptr<QMenu> menu(BuildContextMenu());
  // exec returns only when the menu has closed, so the menu lives until its command is chosen.
  menu->exec(global);
}

// Replaces a token with its text. A document without a path gives its title for the path as well.
// Other tokens go to the shell, and without a shell the result is empty.
std::string CQelView::ExpandFileToken(const std::string& token) {
  if (token == "<FileName>")
    return m_Doc->GetTitle();
  if (token == "<FilePath>")
    return m_Doc->GetPathName().empty() ? m_Doc->GetTitle() : m_Doc->GetPathName();
  std::string text;
  if (m_Shell)
    m_Shell->FormatDateTimeToken(token, text);
  return text;
}
