#pragma once
// Drawing surface used by every drawable object of the core. Coordinates are
// device pixels, y downwards. The GUI implements it over QPainter (widgets,
// images, printers, PDF); tests use CRecordingDrawingContext.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Colour value with red in the low byte (0x00BBGGRR), as stored files keep it.
using COLORREF = std::uint32_t;

constexpr COLORREF MakeColor(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ColorRed(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct CPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

// Pixel rectangle. Right and bottom are exclusive where an area is filled;
// lines drawn along them land on them. Not normalised unless asked.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    CRect Normalized() const
    {
        CRect r = *this;
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        return r;
    }
    CRect Inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    // Half-open test: the right and bottom edges are outside.
    bool Contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const CRect&, const CRect&) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null };

struct CPen {
    PenStyle style = PenStyle::Solid;
    int width = 0; // pixels; 0 draws the thinnest line the device has
    COLORREF color = 0;
    friend bool operator==(const CPen&, const CPen&) = default;
};

struct CBrush {
    bool hollow = false; // true: shapes are not filled
    COLORREF color = 0xFFFFFF;
    friend bool operator==(const CBrush&, const CBrush&) = default;
};

struct CFont {
    std::string face = "Arial";
    // Pixels. Negative: character height (internal leading excluded);
    // positive: cell height; 0: the device's default size.
    int height = -13;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0; // tenths of a degree, counter-clockwise
    friend bool operator==(const CFont&, const CFont&) = default;
};

struct CTextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
};

// Text alignment flags: one horizontal and one vertical choice, or-ed.
enum : int {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

class IDrawingContext {
public:
    virtual ~IDrawingContext() = default;

    // Device
    virtual double GetDpiX() const = 0;
    virtual double GetDpiY() const = 0;
    virtual bool IsPrinting() const = 0;
    // true when the device keeps pixels only (a window, an image): what one
    // pixel column shows may then be drawn as that column's extremes. A
    // device that keeps shapes (a printer, an SVG or PDF file, a recording)
    // is given every point, as a reader may zoom into them.
    virtual bool DrawsPixels() const { return false; }
    // Drawing surface in pixels (a page's printable area when printing).
    virtual CRect GetDeviceRect() const = 0;

    // State. Select* return the previous object so callers can restore it.
    virtual CPen SelectPen(const CPen& pen) = 0;
    virtual CBrush SelectBrush(const CBrush& brush) = 0;
    virtual CFont SelectFont(const CFont& font) = 0;
    virtual CPen GetPen() const = 0;
    virtual CBrush GetBrush() const = 0;
    virtual CFont GetFont() const = 0;
    virtual COLORREF SetTextColor(COLORREF color) = 0;
    virtual COLORREF SetBkColor(COLORREF color) = 0;
    // true: text cells are filled with the background colour.
    virtual bool SetBkOpaque(bool opaque) = 0;
    virtual int SetTextAlign(int flags) = 0;
    // Exclusive-or drawing of lines and shapes (drawing twice removes it).
    virtual bool SetXorMode(bool on) = 0;
    // Saves pens, brushes, font, colours, alignment, clipping and modes.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;

    // Lines and shapes: outlines with the pen, insides with the brush.
    virtual void MoveTo(int x, int y) = 0;
    // Draws from the current position to (x, y), the end point excluded.
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const CPoint* points, int count) = 0;
    virtual void Polygon(const CPoint* points, int count) = 0;
    // Unconnected segments ends[2k] to ends[2k + 1], each drawn as LineTo
    // draws it; the current position ends at the last end. Long rasters send
    // their ticks in one call.
    virtual void DrawSegments(const CPoint* ends, int segments)
    {
        for (int k = 0; ends && k < segments; ++k) {
            MoveTo(ends[2 * k].x, ends[2 * k].y);
            LineTo(ends[2 * k + 1].x, ends[2 * k + 1].y);
        }
    }
    virtual void Rectangle(const CRect& rect) = 0;
    virtual void Ellipse(const CRect& rect) = 0;
    // Fills [left, right) x [top, bottom) with a colour; no outline.
    virtual void FillRect(const CRect& rect, COLORREF color) = 0;
    virtual void SetPixel(int x, int y, COLORREF color) = 0;

    // Text with the selected font, colour, alignment and escapement.
    virtual void TextOut(int x, int y, const std::string& utf8) = 0;
    // Unrotated extent of the text in the selected font.
    virtual CSize GetTextExtent(const std::string& utf8) const = 0;
    virtual CTextMetrics GetTextMetrics() const = 0;
    // False where extents are not known (a metafile being recorded); callers
    // then estimate widths from the font size.
    virtual bool CanMeasureText() const { return true; }

    // Clipping, in device pixels.
    virtual void SetClipRect(const CRect& rect) = 0;
    virtual void IntersectClipRect(const CRect& rect) = 0;
    virtual void ResetClip() = 0;
    // Bounding box of the visible area (device rectangle when not clipped).
    virtual CRect GetClipBox() const = 0;
    virtual bool RectVisible(const CRect& rect) const = 0;

    // Image of width x height colour values, rows from the top, stretched
    // onto the destination rectangle.
    virtual void DrawImage(const CRect& dest, int width, int height, const COLORREF* pixels) = 0;

    // Convenience over the primitives above.
    void DrawLine(int x1, int y1, int x2, int y2)
    {
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    void Polyline(const std::vector<CPoint>& points) { Polyline(points.data(), static_cast<int>(points.size())); }
    void Polygon(const std::vector<CPoint>& points) { Polygon(points.data(), static_cast<int>(points.size())); }
};

// Restores the pen, brush and font that were selected when it was made.
class CDrawingStateGuard {
public:
    explicit CDrawingStateGuard(IDrawingContext& dc)
        : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()), m_font(dc.GetFont())
    {
    }
    ~CDrawingStateGuard()
    {
        m_dc.SelectPen(m_pen);
        m_dc.SelectBrush(m_brush);
        m_dc.SelectFont(m_font);
    }
    CDrawingStateGuard(const CDrawingStateGuard&) = delete;
    CDrawingStateGuard& operator=(const CDrawingStateGuard&) = delete;

private:
    IDrawingContext& m_dc;
    CPen m_pen;
    CBrush m_brush;
    CFont m_font;
};
