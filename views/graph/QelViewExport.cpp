// CQelView: the picture of the current container as SVG, PNG or PDF, on
// the clipboard, and for slides.
#include "views/graph/QelView.h"

#include "analyses/ParameterNames.h"
#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "dialogs/PPTdlg.h"
#include "analyses/ParameterList.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "graphics/Page.h"
#include "graphics/PictureFrame.h"
#include "platform/AppServices.h"
#include "platform/DrawnPoints.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"
#include "platform/SafeFile.h"
#include "qtplatform/QtDrawingContext.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kPngDpi = 300.0;
// The failure text when the presentation step itself refused (it has said why).
const char* const kSlideNotAdded = "the presentation was not changed";

const char* const kSmoothColorsMessage =
    "Please set 'Smooth Colors' parameter to 'None'.\nSaving image with bicubic spline interpolation will take "
    "very long time.\n\nYou can still copy graphics by pressing Alt+PrtScn keyboard buttons.";

const char* const kPictureFilter = "SVG Files (*.svg);;PNG Images (*.png);;PDF Files (*.pdf)";

// Never returns less than one pixel: 3.5 inches at 300 dpi gives 1050, while 0.001 inch rounds to
// 0 and becomes 1.
int PixelsAt(double inches, double dpi) { return std::max(1, static_cast<int>(std::lround(inches * dpi))); }

// What a device keeps of a point of a line or shape it is given: its text in
// an SVG path, held in a buffer that grows by doubling and copied once
// more, or the preview's recorded polygons (about 1.6 GB for 51 M points).
// Lines and shapes reach it with the points the drawing context keeps of
// them (a histogram of millions of bins keeps a few a device pixel).
constexpr int64_t kRecordedBytesPerPoint = 32;
// Of a shape of its own (a bar, a label), beside its points.
constexpr int64_t kRecordedBytesPerShape = 256;

// Draws nothing: counts what a recording device would keep of each shape.
// Text is measured as the device would measure it, on a small surface, and
// every part of the page counts as visible.
class CRecordCountingContext : public CQtDrawingContext {
public:
  CRecordCountingContext(QPainter& painter, double dpi) : CQtDrawingContext(painter, dpi, true) {}

  int64_t Bytes() const { return m_Bytes; }
  // It counts for devices that keep shapes, whatever surface it measures on.
  bool DrawsPixels() const override { return false; }

  // Reporting a huge device and clip area, and ignoring clip changes below, keeps drawing code
  // from skipping shapes that lie outside the 16 by 16 measuring surface.
  CRect GetDeviceRect() const override { return {-kFar, -kFar, kFar, kFar}; }
  CRect GetClipBox() const override { return {-kFar, -kFar, kFar, kFar}; }
  bool RectVisible(const CRect&) const override { return true; }
  void SetClipRect(const CRect&) override {}
  void IntersectClipRect(const CRect&) override {}
  void ResetClip() override {}

  // The base class only moves its current position, which keeps it right for the next line without
  // painting; the line is then charged as two points.
  void LineTo(int x, int y) override {
    CQtDrawingContext::MoveTo(x, y);
    Shape(2);
  }
  void Polyline(const CPoint* points, int count) override { Shape(Drawn(points, count)); }
  void Polygon(const CPoint* points, int count) override { Shape(Drawn(points, count)); }
  // Each segment has its own two ends, so 3 segments count 6 points and leave the position at
  // ends[5]. As one shape they cost 256 + 6 * 32 = 448 bytes.
  void DrawSegments(const CPoint* ends, int segments) override {
    if (ends && segments > 0)
      CQtDrawingContext::MoveTo(ends[2 * segments - 1].x, ends[2 * segments - 1].y);
    Shape(2 * static_cast<int64_t>(std::max(0, segments)));
  }
  void Rectangle(const CRect&) override { Shape(4); }
  void Ellipse(const CRect&) override { Shape(4); }
  void FillRect(const CRect&, COLORREF) override { Shape(4); }
  void SetPixel(int, int, COLORREF) override { Shape(1); }
  // Text is charged one point for each UTF-8 byte, so a label of 10 ASCII characters adds 256 +
  // 320 = 576 bytes.
  void TextOut(int, int, const std::string& utf8) override { Shape(static_cast<int64_t>(utf8.size())); }
  // Charged 8 bytes a pixel with no shape overhead: 100 by 50 adds 40000 bytes. The cast widens
  // the product before it can overflow an int.
  void DrawImage(const CRect&, int width, int height, const COLORREF*) override {
    // An image goes in as its pixels (base64 in an SVG).
    if (width > 0 && height > 0)
      m_Bytes += 8 * static_cast<int64_t>(width) * height;
  }

  using IDrawingContext::Polygon;
  using IDrawingContext::Polyline;

private:
  // Twice this value is 2^30, so the width and height of the rectangle from -kFar to kFar still
  // fit in an int.
  static constexpr int kFar = 1 << 29;
  // As many points as the drawing context gives the device.
  static int64_t Drawn(const CPoint* points, int count) { return ForEachDrawnPoint(points, count, [](CPoint) {}); }
  // A shape without points still costs its fixed 256 bytes, and a negative count is taken as zero
  // so that the total can't shrink.
  void Shape(int64_t points) { m_Bytes += kRecordedBytesPerShape + kRecordedBytesPerPoint * std::max<int64_t>(0, points); }
  int64_t m_Bytes = 0;
};

// The small surface the counting context measures text on.
struct CountingSurface {
  CountingSurface() : image(16, 16, QImage::Format_RGB32) { painter.begin(&image); }
  // The image is declared before the painter, so it is destroyed after it; a QPainter must not
  // outlive the device it is painting on.
  QImage image;
  QPainter painter;
};

} // namespace

// Returns true when the export must stop, having told the user why. It concerns two analyses only,
// and only when their smooth colors parameter is exactly 1.
bool CQelView::RefusesPictureExport() const {
  if (!m_Block || (m_Block->Analysis() != AnalysisType::PlaceCells &&
                   m_Block->Analysis() != AnalysisType::ReverseCorrelation))
    return false;
  if (GetParameterInt(m_Block->GetParameters(), ParamName::kSmoothColors, 0) != 1)
    return false;
  ShowMessage("%s", kSmoothColorsMessage);
  return true;
}

void CQelView::DrawPicture(QPainter& painter, double dpi) {
  CQtDrawingContext dc(painter, dpi, true);
  DrawPicture(dc, dpi);
}

// Draws the live container instead of a copy: its scale and rectangle are switched to the export
// resolution, it is drawn in metafile mode, and then the window's values are put back. A new step
// that changes the container here needs its own restore below.
void CQelView::DrawPicture(IDrawingContext& dc, double dpi) {
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!container)
    return;
  const PictureFrame frame = ComputePictureFrame(*container);
  // Taken before the member is overwritten; the scale and the original rectangle are both restored
  // from this value.
  const double keep = m_PixelsPerInch;
  m_Busy = 1;
  m_DrawAll = true;
  m_PixelsPerInch = dpi;
  container->SetScale(dpi);
  const DRect& p = frame.m_Placed;
  // The placed rectangle positions the container within the picture frame, and dpi goes with it
  // because the rectangle is in another unit than the pixels drawn.
  container->SetRect(DRect(p.left, p.top, p.right, p.bottom, dpi));
  container->SetMetafileMode(1);
  container->Draw(dc);
  container->SetMetafileMode(0);
  // The window's picture is unchanged whatever happens next.
  m_PixelsPerInch = keep;
  container->SetScale(keep);
  const DRect& o = frame.m_Original;
  container->SetRect(DRect(o.left, o.top, o.right, o.bottom, keep));
  m_DrawAll = false;
  m_Busy = 0;
  // The scroll bars are set again from m_ScrollPos, so the window shows the same part of the
  // drawing as before the export.
  horizontalScrollBar()->setValue(m_ScrollPos.x());
  verticalScrollBar()->setValue(m_ScrollPos.y());
  InvalidateAll();
}

// A dry run through the same DrawPicture as the real export, so the estimate follows whatever the
// container draws. It returns 0 when there is no container to draw, and it repaints the window as
// DrawPicture does.
int64_t CQelView::RecordedPictureBytes(double dpi) {
  if (!dynamic_cast<CParent*>(m_Container))
    return 0;
  CountingSurface surface;
  CRecordCountingContext dc(surface.painter, dpi);
  DrawPicture(dc, dpi);
  return dc.Bytes();
}

// The same estimate over the whole document: the bytes of the pages add up in one context, since a
// recording device keeps them all together.
int64_t CQelView::RecordedPagesBytes(double dpi) {
  if (!m_Page || !m_Block)
    return 0;
  CountingSurface surface;
  CRecordCountingContext dc(surface.painter, dpi);
  // Pages are numbered from 1, and a page count of 0 is still counted as one page.
  const int pages = std::max(1, m_Block->m_PageCount);
  const int keepPage = m_Block->m_CurrentPage;
  for (int page = 1; page <= pages; ++page) {
    m_Block->m_CurrentPage = page;
    m_Page->m_PageNumber = page;
    m_Page->m_NumberOfPages = pages;
    RenderPage(dc, dpi);
  }
  // The loop steps the block's own current page, so it is put back before the window is repainted.
  m_Block->m_CurrentPage = keepPage;
  m_Page->m_PageNumber = 1;
  InvalidateAll();
  return dc.Bytes();
}

// AskForRoom refuses by throwing std::bad_alloc; this turns the refusal into a message and a false
// result, so callers can stop before they begin recording.
bool CQelView::HasRoomToRecord(int64_t bytes) {
  try {
    AskForRoom(bytes);
  } catch (const std::bad_alloc&) {
    ShowMessage("Not enough memory.");
    return false;
  }
  return true;
}

// The returned width and height are in picture units, kPictureUnitsPerInch to the inch. They are 0
// without a container, and the byte array is empty if painting could not begin.
QByteArray CQelView::RenderPictureSvg(int& width, int& height) {
  width = height = 0;
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!container)
    return {};
  const PictureFrame frame = ComputePictureFrame(*container);
  width = frame.m_Width;
  height = frame.m_Height;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(width, height));
  // The view box equals the size and the resolution matches the drawing scale, so one drawing unit
  // is one SVG unit and nothing is rescaled.
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(static_cast<int>(kPictureUnitsPerInch));
  svg.setTitle(windowTitle());
  QPainter painter;
  if (!painter.begin(&svg))
    return {};
  DrawPicture(painter, kPictureUnitsPerInch);
  // The generator writes its document to the buffer when painting ends, so the buffer must not be
  // read before this.
  painter.end();
  return buffer.data();
}

QImage CQelView::RenderPictureImage(double dpi) {
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!container)
    return {};
  const PictureFrame frame = ComputePictureFrame(*container);
  QImage image(PixelsAt(frame.WidthInches(), dpi), PixelsAt(frame.HeightInches(), dpi), QImage::Format_RGB32);
  // Image files store the resolution per metre: 300 dpi becomes 300 / 0.0254 = 11811 after
  // rounding. Programs that honour it show the picture at its size in inches.
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  // A new QImage holds uninitialised pixels, so the background has to be filled before anything is
  // drawn.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawPicture(painter, dpi);
  painter.end();
  return image;
}

// The suffix alone picks the format, in either case of letters; a missing or unknown one gives SVG
// content under the name as it stands. On success width and height are in picture units, also for
// a PNG, whose pixel size differs. On failure they stay 0 and the user has been told, except when
// there is no container.
bool CQelView::WritePicture(const std::string& path, int& width, int& height) {
  width = height = 0;
  auto* container = dynamic_cast<CParent*>(m_Container);
  if (!container)
    return false;
  const PictureFrame frame = ComputePictureFrame(*container);
  const QString name = QString::fromStdString(path);
  const QString suffix = QFileInfo(name).suffix().toLower();
  const char* kind = suffix == QLatin1String("png") ? "PNG" : suffix == QLatin1String("pdf") ? "PDF" : "SVG";
  // An SVG or PDF keeps every shape until it is written: it asks for that
  // room before the file is made, so a refusal leaves nothing behind.
  if (std::strcmp(kind, "PNG") != 0 && !HasRoomToRecord(RecordedPictureBytes(kPictureUnitsPerInch)))
    return false;
  // Saved like every other file: never into a block device, a socket or a
  // folder, and a pipe is written without waiting on its reader.
  CSafeFile saved(path);
  if (!saved.Open()) {
    ShowMessage("Unable to open %s file: %s\n%s", kind, path.c_str(), saved.Error().c_str());
    return false;
  }
  // The picture is built in memory first and handed to the file in one write, so a drawing that
  // fails never gets as far as a commit.
  QByteArray bytes;
  QBuffer file(&bytes);
  file.open(QIODevice::WriteOnly);
  bool drawn = true;
  if (std::strcmp(kind, "SVG") == 0) {
    int w = 0, h = 0;
    const QByteArray svg = RenderPictureSvg(w, h);
    // An empty result means that rendering failed, and a short write counts as a failure too.
    drawn = !svg.isEmpty() && file.write(svg) == svg.size();
  } else if (std::strcmp(kind, "PNG") == 0) {
    drawn = RenderPictureImage(kPngDpi).save(&file, "PNG");
  } else {
    QPdfWriter pdf(&file);
    pdf.setResolution(static_cast<int>(kPictureUnitsPerInch));
    // With no margins and a page the size of the frame, the PDF is just the picture and its
    // coordinates start at the page corner.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(frame.WidthInches(), frame.HeightInches()), QPageSize::Inch));
    pdf.setTitle(windowTitle());
    QPainter painter;
    drawn = painter.begin(&pdf);
    if (drawn) {
      DrawPicture(painter, kPictureUnitsPerInch);
      // The result of end() counts as well, because the PDF is completed there and can still fail
      // after a good begin().
      drawn = painter.end();
    }
  }
  file.close();
  // A full disk shows when the file is committed.
  if (!drawn || !saved.Write(bytes.constData(), static_cast<size_t>(bytes.size())) || !saved.Commit()) {
    saved.Discard();
    ShowMessage("Unable to write %s file: %s%s%s", kind, path.c_str(), saved.Error().empty() ? "" : "\n",
                saved.Error().c_str());
    return false;
  }
  width = frame.m_Width;
  height = frame.m_Height;
  return true;
}

// A given path skips the dialog, and m_RunPictureDialog, when set, takes the dialog's place. An
// empty path after that means the choice was cancelled, which returns false without a message.
bool CQelView::SaveGraphics(const std::string& given) {
  if (!m_Container || RefusesPictureExport())
    return false;
  std::string path = given;
  if (path.empty()) {
    const QString filter = QString::fromLatin1(kPictureFilter);
    if (m_RunPictureDialog) {
      path = m_RunPictureDialog(filter);
    } else {
      QString folder;
      if (IAppShell* shell = m_Shell)
        folder = QString::fromStdString(shell->Options().m_LastDataDir);
      QFileDialog dialog(this, QString(), folder, filter);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(QStringLiteral("svg"));
      // WritePicture goes by the suffix, so the default suffix has to follow the chosen filter:
      // "plot" under the PNG filter becomes "plot.png". A suffix typed by the user is kept and
      // decides the format, whatever the filter says.
      connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f.contains(QLatin1String("*.png"))   ? QStringLiteral("png")
                                : f.contains(QLatin1String("*.pdf")) ? QStringLiteral("pdf")
                                                                     : QStringLiteral("svg"));
      });
      if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path = dialog.selectedFiles().front().toStdString();
    }
  }
  if (path.empty())
    return false;
  int width = 0, height = 0;
  return WritePicture(path, width, height);
}

// Offers the picture in two forms, a PNG-resolution image and an SVG, so the receiving program can
// take the one it understands. If either can't be made, the clipboard keeps what it had.
bool CQelView::CopyGraphicsToClipboard() {
  if (!m_Container)
    return false;
  CWaitCursor wait;
  if (!HasRoomToRecord(RecordedPictureBytes(kPictureUnitsPerInch)))
    return false;
  int width = 0, height = 0;
  const QByteArray svg = RenderPictureSvg(width, height);
  const QImage image = RenderPictureImage(kPngDpi);
  if (svg.isEmpty() || image.isNull()) {
    ShowMessage("Unable to copy graphics to clipboard");
    return false;
  }
  // The clipboard takes ownership of this object in setMimeData, so it must not be deleted here.
  auto* mime = new QMimeData;
  mime->setImageData(image);
  mime->setData(QStringLiteral("image/svg+xml"), svg);
  QApplication::clipboard()->setMimeData(mime);
  return true;
}

// Joins the file name and the block's title up to its first comma: file "run.a.dat" with title
// "Rasters, 5 s" gives "run.a.dat: Rasters". A title without a comma is used whole, since substr
// then gets npos.
std::string CQelView::GetDefaultSlideTitle() const {
  const QFileInfo info(QString::fromStdString(m_Doc->GetPathName()));
  const std::string name = info.completeBaseName().toStdString();
  const std::string ext = info.suffix().isEmpty() ? std::string() : "." + info.suffix().toStdString();
  std::string title = m_Block ? m_Block->GetTitleText() : std::string();
  title = title.substr(0, title.find(','));
  return FormatString("%s%s: %s", name.c_str(), ext.c_str(), title.c_str());
}

void CQelView::OnSendToPowerPoint() {
  IAppShell* shell = m_Shell;
  if (!shell || !m_Block)
    return;
  CAppOptions& options = shell->Options();
  CPPTdlg dialog(this);
  dialog.m_Presentation = QString::fromStdString(options.m_PPTName);
  dialog.m_SlideTitle = QString::fromStdString(GetDefaultSlideTitle());
  dialog.m_Comment = QString::fromStdString(m_SlideComment);
  dialog.m_AddPath = options.m_PPTAddPath;
  dialog.m_AddParameters = options.m_PPTAddPars;
  dialog.m_AddDate = options.m_PPTAddDate;
  if (dialog.exec() != QDialog::Accepted)
    return;
  if (dialog.m_Presentation.isEmpty()) {
    ShowMessage("Please provide a valid presentation name");
    return;
  }
  // Choices are stored only after the dialog was accepted with a presentation name, so a cancel
  // changes nothing. They are kept even if the slide step then fails, and the next dialog starts
  // from them.
  options.m_PPTAddPath = dialog.m_AddPath;
  options.m_PPTAddPars = dialog.m_AddParameters;
  options.m_PPTAddDate = dialog.m_AddDate;
  options.m_PPTName = dialog.m_Presentation.toStdString();
  m_SlideComment = dialog.m_Comment.toStdString();
  std::string error;
  // The slide step reports its own failures; the picture steps are told here.
  if (!SendToPowerPoint(options.m_PPTName, dialog.m_SlideTitle.toStdString(), m_SlideComment,
                        dialog.m_AddParameters, error, dialog.m_AddPath, dialog.m_AddDate) &&
      error != kSlideNotAdded)
    ShowMessage("%s", error.c_str());
}

// Writes the picture to a temporary PNG, hands it to the shell and deletes it again. On failure it
// returns 0 with the reason in error; otherwise it returns the shell's own result. It shows no
// message for its own early failures, but WritePicture may already have shown one.
int CQelView::SendToPowerPoint(const std::string& presentation, const std::string& title,
                               const std::string& comment, int addParameters, std::string& error, int addPath,
                               int addDate) {
  if (presentation.empty()) {
    error = "Presentation name is invalid";
    return 0;
  }
  IAppShell* shell = m_Shell;
  if (!shell || shell->TempFolder().empty()) {
    error = "No private folder for the slide picture";
    return 0;
  }
  // The ".png" ending matters, because WritePicture picks the format by it. Folder and number are
  // joined as they are: "/tmp/q/" and 7 give "/tmp/q/7_qeltemp.png".
  const std::string path = FormatString("%s%d_qeltemp.png", shell->TempFolder().c_str(), shell->NextTempNumber());
  // Created here and nowhere else: an existing file is never written through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "Unable to create the slide picture " + path;
    return 0;
  }
  ::close(fd);
  int width = 0, height = 0;
  const std::optional<AnalysisType> type = m_Block ? m_Block->Analysis() : std::nullopt;
  // Without a block the type is empty and matches none of these, so a true value also guarantees
  // that m_Block can be used below.
  const bool raise = type == AnalysisType::InstantFrequency || type == AnalysisType::IntervalsVsTime ||
                     type == AnalysisType::PoincareMap;
  if (raise)
    m_Block->RaiseGraphMinimum(0.5);
  // The raised minimum applies to this one drawing; it is restored before the result is looked at,
  // so a failed write leaves the graph as it was too.
  const bool written = WritePicture(path, width, height);
  if (raise)
    m_Block->RestoreGraphMinimum();
  if (!written) {
    ::unlink(path.c_str());
    error = "Unable to write the slide picture";
    return 0;
  }
  const std::string parameters = addParameters == 1 && m_Block ? m_Block->GetSlideParametersText() : std::string();
  const std::string dataFile = addPath == 1 && m_Doc ? "Data File: " + m_Doc->GetPathName() : std::string();
  // The picture is deleted as soon as this call returns, so the shell must have finished with the
  // path by then.
  const int added =
      shell->AddSlideToPowerPoint(presentation, title, comment, parameters, path, width, height, dataFile, addDate);
  ::unlink(path.c_str());
  if (!added)
    error = kSlideNotAdded;
  return added;
}
