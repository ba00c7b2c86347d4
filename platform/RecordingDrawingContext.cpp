/*
 * Turns drawing calls into a list that can be examined afterwards, together with the state in
 * force at each call. The selectors change m_state; the drawing methods get an op from Make,
 * stamped with a copy of that state, add their own geometry and append it to m_ops, so later state
 * changes leave recorded ops as they were. OpsOf, Texts and Lines give copies from that list in
 * call order. Clipping is kept as state and stored with the ops, but drops no call.
 */
#include "platform/RecordingDrawingContext.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <climits>

namespace {

// Expects both rectangles with their edges in order. Where they do not overlap, the edges computed
// here can come out reversed, so an empty result is replaced by a default CRect.
CRect Intersect(const CRect& a, const CRect& b)
{
    CRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return {};
    return r;
}

// Sizes of absurd fonts stay within int instead of wrapping.
int Saturate(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

CTextMetrics CFixedTextMeasurer::Metrics(const CFont& font)
{
    // Zero height counts as 12. A negative height is the character height itself, widened before
    // the sign flips because -INT_MIN does not fit an int. A positive height is treated as a cell
    // height and loses a sixth: 12 gives 10, then leading 2, descent 2, ascent 10 and total 12,
    // while -12 gives 12, 2, 3, 11 and 14.
    long long charHeight = 12;
    if (font.height < 0)
        charHeight = -static_cast<long long>(font.height);
    else if (font.height > 0)
        charHeight = std::max(1, font.height - font.height / 6);
    const long long leading = charHeight / 5;
    const long long descent = charHeight / 4;
    const long long ascent = charHeight + leading - descent;
    CTextMetrics m;
    m.internalLeading = Saturate(leading);
    m.descent = Saturate(descent);
    m.ascent = Saturate(ascent);
    m.height = Saturate(ascent + descent);
    // Half the character height rounded up, so 10 gives 5 and 11 gives 6.
    m.aveCharWidth = Saturate(std::max(1LL, (charHeight + 1) / 2));
    return m;
}

int CFixedTextMeasurer::CountCharacters(const std::string& utf8)
{
    return static_cast<int>(CountUtf8Characters(utf8));
}

CSize CFixedTextMeasurer::Extent(const CFont& font, const std::string& utf8)
{
    const CTextMetrics m = Metrics(font);
    // The product is formed in long long, so a very long text in a huge font saturates instead of
    // overflowing.
    return {Saturate(static_cast<long long>(CountCharacters(utf8)) * m.aveCharWidth), m.height};
}

CRecordingDrawingContext::CRecordingDrawingContext(double dpi, bool printing, CRect device)
    : m_dpi(dpi), m_printing(printing), m_device(device)
{
}

std::vector<CDrawOp> CRecordingDrawingContext::OpsOf(DrawOpKind kind) const
{
    std::vector<CDrawOp> out;
    for (const CDrawOp& op : m_ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

std::vector<std::string> CRecordingDrawingContext::Texts() const
{
    std::vector<std::string> out;
    for (const CDrawOp& op : m_ops)
        if (op.kind == DrawOpKind::TextOut) out.push_back(op.text);
    return out;
}

std::vector<CDrawOp> CRecordingDrawingContext::Lines() const
{
    std::vector<CDrawOp> out;
    for (const CDrawOp& op : m_ops) {
        if (op.kind == DrawOpKind::LineTo) out.push_back(op);
        if (op.kind != DrawOpKind::Segments) continue;
        // Points pair up as (0,1), (2,3), so four points give two lines. Each line starts as a
        // copy of the whole op, which keeps its pen, clip and other state.
        for (size_t k = 0; k + 1 < op.points.size(); k += 2) {
            CDrawOp line = op;
            line.kind = DrawOpKind::LineTo;
            line.points = {op.points[k], op.points[k + 1]};
            out.push_back(std::move(line));
        }
    }
    return out;
}

CPen CRecordingDrawingContext::SelectPen(const CPen& pen)
{
    // Like the other selectors, hands back the previous value so that the caller can put it back
    // later.
    return std::exchange(m_state.pen, pen);
}

CBrush CRecordingDrawingContext::SelectBrush(const CBrush& brush)
{
    return std::exchange(m_state.brush, brush);
}

CFont CRecordingDrawingContext::SelectFont(const CFont& font)
{
    return std::exchange(m_state.font, font);
}

COLORREF CRecordingDrawingContext::SetTextColor(COLORREF color)
{
    return std::exchange(m_state.textColor, color);
}

COLORREF CRecordingDrawingContext::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color);
}

bool CRecordingDrawingContext::SetBkOpaque(bool opaque)
{
    return std::exchange(m_state.bkOpaque, opaque);
}

int CRecordingDrawingContext::SetTextAlign(int flags)
{
    return std::exchange(m_state.textAlign, flags);
}

bool CRecordingDrawingContext::SetXorMode(bool on)
{
    return std::exchange(m_state.xorMode, on);
}

void CRecordingDrawingContext::SaveState()
{
    // Saves nest, last in first out. m_current is not part of State, so a save and restore leaves
    // the drawing position alone.
    m_saved.push_back(m_state);
}

void CRecordingDrawingContext::RestoreState()
{
    // A restore without a matching save leaves the state unchanged.
    if (m_saved.empty()) return;
    m_state = m_saved.back();
    m_saved.pop_back();
}

CDrawOp CRecordingDrawingContext::Make(DrawOpKind kind) const
{
    CDrawOp op;
    op.kind = kind;
    op.pen = m_state.pen;
    op.brush = m_state.brush;
    op.font = m_state.font;
    // The text colour is the default for every kind; FillRect and SetPixel overwrite it with their
    // own colour.
    op.color = m_state.textColor;
    op.textAlign = m_state.textAlign;
    op.xorMode = m_state.xorMode;
    op.clip = m_state.clip;
    return op;
}

void CRecordingDrawingContext::MoveTo(int x, int y)
{
    m_current = {x, y};
    CDrawOp op = Make(DrawOpKind::MoveTo);
    op.points = {m_current};
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::LineTo(int x, int y)
{
    CDrawOp op = Make(DrawOpKind::LineTo);
    // The start point is the old position, so it has to be read before m_current moves to the new
    // end.
    op.points = {m_current, {x, y}};
    m_ops.push_back(std::move(op));
    m_current = {x, y};
}

void CRecordingDrawingContext::Polyline(const CPoint* points, int count)
{
    CDrawOp op = Make(DrawOpKind::Polyline);
    // A null pointer or a count below one still records the call, with no points. The current
    // position is neither used nor moved.
    if (points && count > 0) op.points.assign(points, points + count);
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::Polygon(const CPoint* points, int count)
{
    CDrawOp op = Make(DrawOpKind::Polygon);
    if (points && count > 0) op.points.assign(points, points + count);
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::DrawSegments(const CPoint* ends, int segments)
{
    CDrawOp op = Make(DrawOpKind::Segments);
    if (ends && segments > 0) {
        op.points.assign(ends, ends + 2 * segments);
        // The position ends at the last end point, so a following LineTo continues from there.
        m_current = op.points.back();
    }
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::Rectangle(const CRect& rect)
{
    CDrawOp op = Make(DrawOpKind::Rectangle);
    op.rect = rect;
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::Ellipse(const CRect& rect)
{
    CDrawOp op = Make(DrawOpKind::Ellipse);
    op.rect = rect;
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::FillRect(const CRect& rect, COLORREF color)
{
    CDrawOp op = Make(DrawOpKind::FillRect);
    op.rect = rect;
    op.color = color;
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::SetPixel(int x, int y, COLORREF color)
{
    CDrawOp op = Make(DrawOpKind::SetPixel);
    op.points = {{x, y}};
    op.color = color;
    m_ops.push_back(std::move(op));
}

void CRecordingDrawingContext::TextOut(int x, int y, const std::string& utf8)
{
    CDrawOp op = Make(DrawOpKind::TextOut);
    op.points = {{x, y}};
    op.text = utf8;
    m_ops.push_back(std::move(op));
}

CSize CRecordingDrawingContext::GetTextExtent(const std::string& utf8) const
{
    // Measures with the font selected now and records nothing.
    return CFixedTextMeasurer::Extent(m_state.font, utf8);
}

CTextMetrics CRecordingDrawingContext::GetTextMetrics() const
{
    return CFixedTextMeasurer::Metrics(m_state.font);
}

void CRecordingDrawingContext::SetClipRect(const CRect& rect)
{
    m_state.clip = rect.Normalized();
}

void CRecordingDrawingContext::IntersectClipRect(const CRect& rect)
{
    // Without a clip the device rectangle is the starting area, so a clip is set after this call
    // even if there was none. It may be an empty rectangle, which is not the same as having no
    // clip.
    m_state.clip = Intersect(GetClipBox(), rect.Normalized());
}

void CRecordingDrawingContext::ResetClip()
{
    m_state.clip.reset();
}

CRect CRecordingDrawingContext::GetClipBox() const
{
    return m_state.clip ? *m_state.clip : m_device;
}

bool CRecordingDrawingContext::RectVisible(const CRect& rect) const
{
    return !Intersect(GetClipBox(), rect.Normalized()).IsEmpty();
}

void CRecordingDrawingContext::DrawImage(const CRect& dest, int width, int height, const COLORREF* pixels)
{
    CDrawOp op = Make(DrawOpKind::Image);
    op.rect = dest;
    op.imageWidth = width;
    op.imageHeight = height;
    // The pixels are copied, so the caller's buffer need not outlive the call. Both factors are
    // widened first because the product could overflow an int.
    if (pixels && width > 0 && height > 0)
        op.image.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    m_ops.push_back(std::move(op));
}
