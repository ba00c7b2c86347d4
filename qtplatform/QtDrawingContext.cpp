/*
 * Turns the program's drawing calls into QPainter calls on a painter that the caller owns. The
 * selected pen, brush, font, colours and alignment live in one state record: pen and brush are
 * passed to the painter as they are selected, while font, text colours and alignment wait there
 * until text is drawn. Saving pushes that record and the painter's own state together, so both
 * must be restored together. Clipping is kept by the painter alone and read back from it. The last
 * part supplies a small image to paint on, so that text can be measured without a window.
 */
#include "qtplatform/QtDrawingContext.h"

#include "platform/DrawnPoints.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

bool IsPrinterDevice(const QPaintDevice* device)
{
    // Printers and PDF writers are the paged devices.
    return dynamic_cast<const QPagedPaintDevice*>(device) != nullptr;
}

QString ToQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QRect ToQRect(const CRect& r)
{
    // QRect takes a width and a height here, which keeps the right and bottom edges excluded: left
    // 2 and right 5 give width 3, columns 2 to 4.
    const CRect n = r.Normalized();
    return QRect(n.left, n.top, n.Width(), n.Height());
}

std::vector<QPoint> ToQPoints(const CPoint* points, int count)
{
    std::vector<QPoint> out;
    if (!points || count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.emplace_back(points[i].x, points[i].y);
    return out;
}

// The points of a line or shape that the device draws it with.
std::vector<QPoint> DrawnQPoints(const CPoint* points, int count)
{
    std::vector<QPoint> out;
    if (!points || count <= 0) return out;
    // Only a capacity hint. The vector holds whatever ForEachDrawnPoint passes on, so callers must
    // go by its size and not by count.
    out.reserve(static_cast<size_t>(count) + 1);
    ForEachDrawnPoint(points, count, [&out](CPoint p) { out.emplace_back(p.x, p.y); });
    return out;
}

} // namespace

QString MapFontFace(const std::string& face)
{
    const QString f = ToQString(face);
    // Whole names are compared without regard to case: "ARIAL" is mapped, "Arial Narrow" passes
    // through unchanged.
    if (f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
        f.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (f.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (f.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
    return f;
}

QFont MakeQFont(const CFont& font)
{
    QFont q(MapFontFace(font.face));
    q.setStyleStrategy(QFont::PreferAntialias);
    q.setHintingPreference(QFont::PreferNoHinting);
    // Weights collapse to two steps: 500 gives normal, 600 and above give bold.
    q.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    if (font.height < 0) {
        q.setPixelSize(-font.height); // character (em) height
    } else if (font.height > 0) {
        // Cell height: scale the em so that ascent plus descent match it.
        q.setPixelSize(font.height);
        // Measured at a trial size first, because the ratio of cell to em is known only once the
        // font is resolved.
        const QFontMetrics fm(q);
        const int cell = std::max(1, fm.ascent() + fm.descent());
        // With height 20 and a measured cell of 23, 20 * 20 / 23 is 17.4, so the em becomes 17
        // pixels. The lower bound of 1 is needed because Qt takes only pixel sizes above zero.
        q.setPixelSize(std::max(1, static_cast<int>(std::lround(double(font.height) * font.height / cell))));
    } else {
        q.setPixelSize(16);
    }
    return q;
}

QColor ToQColor(COLORREF c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

CQtDrawingContext::CQtDrawingContext(QPainter& painter, double dpi)
    : CQtDrawingContext(painter, dpi, IsPrinterDevice(painter.device()))
{
}

CQtDrawingContext::CQtDrawingContext(QPainter& painter, double dpi, bool printing)
    : m_painter(painter), m_printing(printing)
{
    // Only a dpi of zero or less is replaced; a given 300 stays 300 on every device. The device's
    // own resolution is asked for only when printing.
    if (dpi <= 0.0) dpi = printing && painter.device() ? painter.device()->logicalDpiX() : 96.0;
    m_dpi = dpi;
    // Must be built here: SelectFont returns early for a font equal to the current one, so
    // selecting the default font would never build it.
    m_state.qfont = MakeQFont(m_state.font);
    // Replaces whatever pen the painter came with, so that the painter and m_state agree from the
    // start.
    ApplyPen();
    ApplyBrush();
    m_painter.setBackgroundMode(Qt::TransparentMode);
}

bool CQtDrawingContext::DrawsPixels() const
{
    // The engine is null while the painter is not active, which counts as not drawing pixels.
    const QPaintEngine* engine = m_painter.paintEngine();
    return engine && (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::OpenGL2);
}

CRect CQtDrawingContext::GetDeviceRect() const
{
    const QPaintDevice* d = m_painter.device();
    if (!d) return {};
    return {0, 0, d->width(), d->height()};
}

void CQtDrawingContext::ApplyPen()
{
    const CPen& p = m_state.pen;
    if (p.style == PenStyle::Null) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(p.color));
    // Negative widths become 0. Qt draws a width of 0 one pixel wide whatever the painter's scale,
    // whereas a width of 1 grows with it.
    pen.setWidth(std::max(0, p.width)); // 0: the thinnest line
    switch (p.style) {
    case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case PenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case PenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    // Thin lines leave out their end point, as the interface promises.
    pen.setCapStyle(p.width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    m_painter.setPen(pen);
}

void CQtDrawingContext::ApplyBrush()
{
    if (m_state.brush.hollow)
        m_painter.setBrush(Qt::NoBrush);
    else
        m_painter.setBrush(ToQColor(m_state.brush.color));
}

CPen CQtDrawingContext::SelectPen(const CPen& pen)
{
    // Stored before ApplyPen, which reads the pen from m_state. The old pen is returned so that
    // the caller can select it again afterwards.
    const CPen old = std::exchange(m_state.pen, pen);
    ApplyPen();
    return old;
}

CBrush CQtDrawingContext::SelectBrush(const CBrush& brush)
{
    const CBrush old = std::exchange(m_state.brush, brush);
    ApplyBrush();
    return old;
}

CFont CQtDrawingContext::SelectFont(const CFont& font)
{
    if (font == m_state.font) return font;
    const CFont old = std::exchange(m_state.font, font);
    // The painter is not told here; TextOut sets this font for each text, and the measuring
    // methods read it directly.
    m_state.qfont = MakeQFont(font);
    return old;
}

COLORREF CQtDrawingContext::SetTextColor(COLORREF color)
{
    // Takes effect at the next TextOut; the pen for lines keeps its own colour.
    return std::exchange(m_state.textColor, color);
}

COLORREF CQtDrawingContext::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color);
}

bool CQtDrawingContext::SetBkOpaque(bool opaque)
{
    return std::exchange(m_state.bkOpaque, opaque);
}

int CQtDrawingContext::SetTextAlign(int flags)
{
    return std::exchange(m_state.textAlign, flags);
}

bool CQtDrawingContext::SetXorMode(bool on)
{
    // Recorded on every device, so the returned value is right for restoring even where the
    // composition mode is left alone.
    const bool old = std::exchange(m_state.xorMode, on);
    // Exclusive-or works on raster devices only; elsewhere lines draw plainly.
    const QPaintDevice* d = m_painter.device();
    const bool raster = d && (d->devType() == QInternal::Image || d->devType() == QInternal::Pixmap ||
                              d->devType() == QInternal::Widget);
    if (raster)
        m_painter.setCompositionMode(on ? QPainter::RasterOp_SourceXorDestination
                                        : QPainter::CompositionMode_SourceOver);
    return old;
}

void CQtDrawingContext::SaveState()
{
    // The two stacks must stay level: code that saves on the painter directly has to restore it
    // before RestoreState runs. The current position is not part of the state and survives a
    // restore.
    m_saved.push_back(m_state);
    m_painter.save();
}

void CQtDrawingContext::RestoreState()
{
    // A restore without a matching save does nothing; back() on an empty vector would be
    // undefined.
    if (m_saved.empty()) return;
    m_state = m_saved.back();
    m_saved.pop_back();
    m_painter.restore();
}

void CQtDrawingContext::MoveTo(int x, int y)
{
    m_current = {x, y};
}

void CQtDrawingContext::LineTo(int x, int y)
{
    // Starts at the position left by MoveTo, LineTo or DrawSegments; Polyline and Polygon neither
    // use nor move it.
    m_painter.drawLine(m_current.x, m_current.y, x, y);
    m_current = {x, y};
}

void CQtDrawingContext::Polyline(const CPoint* points, int count)
{
    const auto pts = DrawnQPoints(points, count);
    // Tested after the conversion, since the number of points drawn can differ from count.
    if (pts.size() < 2) return;
    m_painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
}

void CQtDrawingContext::Polygon(const CPoint* points, int count)
{
    const auto pts = DrawnQPoints(points, count);
    if (pts.size() < 2) return;
    // Qt closes the shape from the last point to the first. With the winding rule, parts that
    // overlap in the same direction stay filled instead of becoming holes.
    m_painter.drawPolygon(pts.data(), static_cast<int>(pts.size()), Qt::WindingFill);
}

void CQtDrawingContext::DrawSegments(const CPoint* ends, int segments)
{
    if (!ends || segments <= 0) return;
    // Converted one to one, without DrawnQPoints, because points pair up by index: segment i runs
    // from ends[2i] to ends[2i + 1]. Three segments read ends[0] to ends[5] and leave the position
    // at ends[5].
    const auto pts = ToQPoints(ends, 2 * segments);
    m_painter.drawLines(pts.data(), segments);
    m_current = ends[2 * segments - 1];
}

void CQtDrawingContext::Rectangle(const CRect& rect)
{
    const CRect n = rect.Normalized();
    if (n.IsEmpty()) return;
    // The outline lies inside the rectangle, right and bottom excluded.
    m_painter.drawRect(QRect(QPoint(n.left, n.top), QPoint(n.right - 1, n.bottom - 1)));
}

void CQtDrawingContext::Ellipse(const CRect& rect)
{
    const CRect n = rect.Normalized();
    if (n.IsEmpty()) return;
    m_painter.drawEllipse(QRect(QPoint(n.left, n.top), QPoint(n.right - 1, n.bottom - 1)));
}

void CQtDrawingContext::FillRect(const CRect& rect, COLORREF color)
{
    const CRect n = rect.Normalized();
    if (n.IsEmpty()) return;
    // Uses the given colour alone; the selected pen and brush are neither used nor changed.
    m_painter.fillRect(ToQRect(n), ToQColor(color));
}

void CQtDrawingContext::SetPixel(int x, int y, COLORREF color)
{
    // A filled square of one logical unit, so the pen width has no influence; on a scaled painter
    // it covers more or less than one device pixel.
    m_painter.fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

void CQtDrawingContext::TextOut(int x, int y, const std::string& utf8)
{
    const QString text = ToQString(utf8);
    // Built like the metrics in GetTextExtent, so the width used for alignment is the one callers
    // measure.
    const QFontMetrics fm(m_state.qfont, m_painter.device());
    const int width = fm.horizontalAdvance(text);
    const int align = m_state.textAlign;
    int dx = 0;
    // Compared as a whole mask and before TA_RIGHT, because with the Windows values TA_CENTER (6)
    // contains the TA_RIGHT bit (2).
    if ((align & TA_CENTER) == TA_CENTER)
        dx = -width / 2;
    else if (align & TA_RIGHT)
        dx = -width;
    // With ascent 12 and descent 3, the baseline lies 12 below a top reference, on a baseline
    // reference, and 3 above a bottom one.
    int dy = fm.ascent(); // baseline below a top reference
    if ((align & TA_BASELINE) == TA_BASELINE)
        dy = 0;
    else if (align & TA_BOTTOM)
        dy = -fm.descent();

    // Keeps the shift, rotation, font and text pen below from reaching later drawing; the selected
    // pen returns with the restore.
    m_painter.save();
    // The origin moves to the reference point before the rotation, so the text turns about that
    // point.
    m_painter.translate(x, y);
    // Escapement counts tenths of a degree counter-clockwise, while Qt turns clockwise for
    // positive angles: 900 becomes -90.
    if (m_state.font.escapement != 0) m_painter.rotate(-m_state.font.escapement / 10.0);
    if (m_state.bkOpaque)
        m_painter.fillRect(QRect(dx, dy - fm.ascent(), width, fm.ascent() + fm.descent()), ToQColor(m_state.bkColor));
    m_painter.setFont(m_state.qfont);
    m_painter.setPen(ToQColor(m_state.textColor));
    m_painter.drawText(QPoint(dx, dy), text);
    m_painter.restore();
}

CSize CQtDrawingContext::GetTextExtent(const std::string& utf8) const
{
    const QFontMetrics fm(m_state.qfont, m_painter.device());
    // The size of the unrotated line: escapement is not taken into account.
    return {fm.horizontalAdvance(ToQString(utf8)), fm.ascent() + fm.descent()};
}

CTextMetrics CQtDrawingContext::GetTextMetrics() const
{
    const QFontMetrics fm(m_state.qfont, m_painter.device());
    CTextMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = m.ascent + m.descent;
    // The part of the cell beyond the em: a height of 19 at pixel size 16 gives 3. This relies on
    // MakeQFont setting a pixel size in every case, since Qt reports -1 for a font sized in
    // points.
    m.internalLeading = std::max(0, m.height - m_state.qfont.pixelSize());
    m.aveCharWidth = fm.averageCharWidth();
    return m;
}

void CQtDrawingContext::SetClipRect(const CRect& rect)
{
    m_painter.setClipRect(ToQRect(rect), Qt::ReplaceClip);
}

void CQtDrawingContext::IntersectClipRect(const CRect& rect)
{
    // With clipping off, the rectangle becomes the whole clip, so a clip that ResetClip switched
    // off plays no part.
    if (m_painter.hasClipping())
        m_painter.setClipRect(ToQRect(rect), Qt::IntersectClip);
    else
        m_painter.setClipRect(ToQRect(rect), Qt::ReplaceClip);
}

void CQtDrawingContext::ResetClip()
{
    m_painter.setClipping(false);
}

CRect CQtDrawingContext::GetClipBox() const
{
    // In the painter's own (logical) coordinates, as the elements draw: a
    // translated or scaled painter sees the device through its inverse.
    QRect r;
    if (m_painter.hasClipping()) {
        // Rounded outwards, so that partly covered units still count as inside.
        r = m_painter.clipBoundingRect().toAlignedRect();
    } else {
        const CRect d = GetDeviceRect();
        r = QRect(d.left, d.top, d.right - d.left, d.bottom - d.top);
        if (m_painter.worldMatrixEnabled() && !m_painter.worldTransform().isIdentity())
            r = m_painter.worldTransform().inverted().mapRect(QRectF(r)).toAlignedRect();
    }
    // Computed from the width because QRect::right() is the last column inside: left 10 and width
    // 5 give right() 14, but the CRect needs 15.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool CQtDrawingContext::RectVisible(const CRect& rect) const
{
    const CRect box = GetClipBox();
    const CRect n = rect.Normalized();
    // Strict comparisons: a rectangle that only touches the box, such as left 100 against a box
    // right of 100, is not visible, and neither is an empty one.
    return std::max(box.left, n.left) < std::min(box.right, n.right) &&
           std::max(box.top, n.top) < std::min(box.bottom, n.bottom);
}

void CQtDrawingContext::DrawImage(const CRect& dest, int width, int height, const COLORREF* pixels)
{
    if (!pixels || width <= 0 || height <= 0) return;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding, top row first: x 3, y 2 at width 10 is pixel
            // 23. The casts keep the product from overflowing int on large images.
            const COLORREF c = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            line[x] = qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
        }
    }
    // Stretched or shrunk to fill dest, whatever the image's own size.
    m_painter.drawImage(ToQRect(dest), image);
}

CQtScreenContext::Surface::Surface() : image(8, 8, QImage::Format_RGB32)
{
    // 96 / 0.0254 is 3779.5, rounded up. Set before the painter begins, so it starts with this
    // resolution.
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    painter.begin(&image);
}

// The surface is made before the base class is constructed, because the base needs a running
// painter at once.
CQtScreenContext::CQtScreenContext() : CQtScreenContext(std::make_unique<Surface>()) {}

// The base binds to the painter while the parameter still owns the surface. Moving the pointer
// into m_surface afterwards leaves the object where it is on the heap, so the base's reference
// stays valid.
CQtScreenContext::CQtScreenContext(std::unique_ptr<Surface> surface)
    : CQtDrawingContext(surface->painter, 96.0, false), m_surface(std::move(surface))
{
}
