#include "views/graph/QelView.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "analyses/AnalysisTypes.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "graphics/Page.h"
#include "platform/Helpers.h"
#include "platform/gui/QtDrawingContext.h"

#include <QDateTime>
#include <QFileDialog>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

namespace {

// Portrait letter page; the block fills it inside the margins.
const DRect kPageRect(0.0, 0.0, 8.5, 11.0);
const DRect kBlockRect(0.75, 1.0, 7.75, 10.0);
// Grey around the page on screen.
const QColor kBackground(128, 128, 128);
constexpr int kOverhang = 8;

} // namespace

CQelView::CQelView(CQelDoc* doc, int analysisType, QWidget* parent) : QAbstractScrollArea(parent), m_Doc(doc) {
  m_Page = std::make_unique<CPage>(kPageRect, nullptr, m_Scale);
  m_Page->m_pView = this;
  m_Block = CBlock::CreateForType(DRect(kBlockRect.left, kBlockRect.top, kBlockRect.right, kBlockRect.bottom, m_Scale),
                                  analysisType, doc, this);
  m_Page->AddChild(m_Block, 0);
  m_Block->SetParent(m_Page.get());
  m_Page->m_pShownElement = m_Block;
  m_Page->SetScale(m_Scale);
  doc->AddView(this);
  viewport()->setBackgroundRole(QPalette::Dark);
  UpdateTitle();
  UpdateScrollSizes();
}

CQelView::~CQelView() {
  if (m_Block)
    m_Block->SetView(nullptr);
  if (CQelApp* app = CQelApp::Get()) {
    if (app->IsValidDocument(m_Doc))
      m_Doc->RemoveView(this);
    app->OnViewClosed(this);
  }
}

void CQelView::UpdateTitle() {
  const AnalysisTypeInfo* info = GetAnalysisTypeInfo(m_Block ? m_Block->m_Type : -1);
  QString type = info && info->m_FunctionName ? QString::fromLatin1(info->m_FunctionName) : QStringLiteral("Analysis");
  setWindowTitle(QStringLiteral("%1 - %2").arg(QString::fromStdString(m_Doc->GetTitle()), type));
}

// ---- Zoom and scrolling

QSize CQelView::PagePixelSize() const {
  return QSize(static_cast<int>(std::lround(kPageRect.right * m_Scale)),
               static_cast<int>(std::lround(kPageRect.bottom * m_Scale)));
}

void CQelView::SetScale(double pixelsPerInch) {
  m_Scale = pixelsPerInch;
  m_Page->SetScale(pixelsPerInch);
  UpdateScrollSizes();
  viewport()->update();
}

void CQelView::ZoomIn() {
  if (CanZoomIn())
    SetScale(m_Scale * kZoomStep);
}

void CQelView::ZoomOut() {
  if (CanZoomOut())
    SetScale(m_Scale / kZoomStep);
}

void CQelView::UpdateScrollSizes() {
  const QSize page = PagePixelSize() + QSize(2 * kOverhang, 2 * kOverhang);
  const QSize shown = viewport()->size();
  horizontalScrollBar()->setPageStep(shown.width());
  verticalScrollBar()->setPageStep(shown.height());
  horizontalScrollBar()->setSingleStep(std::max(1, shown.width() / 10));
  verticalScrollBar()->setSingleStep(std::max(1, shown.height() / 10));
  horizontalScrollBar()->setRange(0, std::max(0, page.width() - shown.width()));
  verticalScrollBar()->setRange(0, std::max(0, page.height() - shown.height()));
}

void CQelView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollSizes();
}

void CQelView::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Drawing

void CQelView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), kBackground);
  CQelApp* app = CQelApp::Get();
  // A recalculation pumps events; a paint that arrives meanwhile waits.
  if (m_Drawing || (app && app->IsBusy())) {
    if (!m_Drawing && app)
      app->RunWhenIdle([self = QPointer<CQelView>(this)] {
        if (self)
          self->viewport()->update();
      });
    return;
  }
  painter.translate(kOverhang - horizontalScrollBar()->value(), kOverhang - verticalScrollBar()->value());
  painter.fillRect(QRect(QPoint(0, 0), PagePixelSize()), Qt::white);
  m_Drawing = true;
  if (app)
    app->BeginBusy();
  CQtDrawingContext dc(painter, m_Scale, false);
  m_Page->Draw(dc);
  if (app)
    app->EndBusy();
  m_Drawing = false;
}

void CQelView::RenderPage(QPainter& painter, double dpi, bool printing) {
  const double screenScale = m_Scale;
  m_Page->SetScale(dpi);
  painter.fillRect(QRectF(0, 0, kPageRect.right * dpi, kPageRect.bottom * dpi), Qt::white);
  m_DrawAll = true;
  m_Drawing = true;
  CQtDrawingContext dc(painter, dpi, printing);
  m_Page->Draw(dc);
  m_Drawing = false;
  m_DrawAll = false;
  m_Page->SetScale(screenScale);
}

bool CQelView::PrintToPdf(const std::string& path) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setResolution(600);
  writer.setPageSize(QPageSize(QPageSize::Letter));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(windowTitle());
  QPainter painter;
  if (!painter.begin(&writer))
    return false;
  RenderPage(painter, writer.resolution(), true);
  return painter.end();
}

bool CQelView::IsCommandEnabled(int id) const {
  switch (id) {
  case kZoomInCommand: return CanZoomIn();
  case kZoomOutCommand: return CanZoomOut();
  case ID_FILE_PRINT: return true;
  default: return false;
  }
}

void CQelView::OnCommand(int id) {
  switch (id) {
  case kZoomInCommand: ZoomIn(); break;
  case kZoomOutCommand: ZoomOut(); break;
  case ID_FILE_PRINT: {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Print to PDF"), QString(),
                                                      QStringLiteral("PDF Files (*.pdf)"));
    if (!path.isEmpty() && !PrintToPdf(path.toStdString()))
      ShowMessage("Unable to write %s", path.toStdString().c_str());
    break;
  }
  default: break;
  }
}

// ---- What the block asks of its view

int CQelView::GetVarCount() const {
  CQelApp* app = CQelApp::Get();
  if (app && !app->IsValidDocument(m_Doc))
    return 0;
  return m_Doc->GetSelectedVarCount();
}

CPar* CQelView::GetVarAt(int index) const {
  if (index < 0 || index >= GetVarCount())
    return nullptr;
  return m_Doc->GetSelectedVar(index);
}

bool CQelView::IsValidView() const {
  CQelApp* app = CQelApp::Get();
  return !app || app->IsValidDocument(m_Doc);
}

void CQelView::SetDrawingSize(int width, int height) { m_CellSize = {width, height}; }

void CQelView::ApplyBlock(CBlock& block) {
  // A new block of the chosen type takes the edited parameters; the old one
  // goes once its caller has returned.
  CBlock* fresh = CBlock::CreateForType(m_Block->m_Rect, block.m_Type, m_Doc, this);
  CParList list;
  block.FillParameterList(list);
  fresh->ApplyParameterList(list);
  DeleteParameters(list);
  CBlock* old = m_Block;
  m_Page->RemoveChild(old);
  old->SetView(nullptr);
  m_Page->AddChild(fresh, 0);
  fresh->SetParent(m_Page.get());
  m_Page->m_pShownElement = fresh;
  fresh->SetScale(m_Scale);
  m_Block = fresh;
  QTimer::singleShot(0, [old] { delete old; });
  UpdateTitle();
  viewport()->update();
}

void CQelView::SetStatusText(const std::string& text) {
  CQelApp* app = CQelApp::Get();
  if (app && app->MainFrame())
    app->MainFrame()->statusBar()->showMessage(QString::fromStdString(text));
}

void CQelView::SetPointReadout(double x, double y, const std::string& label) {
  if (CQelApp* app = CQelApp::Get()) {
    app->m_StatusX = x;
    app->m_StatusY = y;
    app->m_StatusName = label;
  }
}

// ---- Document and frame

void CQelView::OnDocumentUpdate(int hint) {
  if (hint == HINT_FILE_SAVED || hint == HINT_VARIABLE_RENAMED)
    UpdateTitle();
  if (hint == HINT_VARIABLES_DELETED || hint == HINT_VARIABLES_ADDED || hint == HINT_SELECTION_CHANGED)
    m_Block->m_NeedsRecalc = 1;
  viewport()->update();
}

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

void CQelView::Close() {
  if (QMdiSubWindow* sub = SubWindow())
    sub->close();
  else
    close();
}

std::string CQelView::ExpandFileToken(const std::string& token) {
  if (token == "<FileName>")
    return m_Doc->GetTitle();
  if (token == "<FilePath>")
    return m_Doc->GetPathName();
  const QDateTime now = QDateTime::currentDateTime();
  // English month names whatever the desktop's language.
  if (token == "<Date>")
    return QLocale(QLocale::English).toString(now.date(), QStringLiteral("MMMM d, yyyy")).toStdString();
  if (token == "<Time>")
    return QLocale(QLocale::English).toString(now.time(), QStringLiteral("h:mm:ss AP")).toStdString();
  return {};
}
