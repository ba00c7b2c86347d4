/*
 * Declares a drawing context that works on a borrowed QPainter, and one that brings its own
 * painter for measuring text. Callers select pens, brushes and fonts, get the previous one back,
 * and draw in the painter's logical coordinates. The painter must be active before a context is
 * built on it and must outlive its use.
 */
#pragma once
// The drawing context over QPainter: widgets, images, printers and PDF.

#include "platform/DrawingContext.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

// Face names of stored layouts mapped to installed metric-compatible fonts.
QString MapFontFace(const std::string& face);
QFont MakeQFont(const CFont& font);
QColor ToQColor(COLORREF color);

class CQtDrawingContext : public IDrawingContext {
public:
    // dpi 0: 96 on screens and images, the device's own on printers and PDF.
    explicit CQtDrawingContext(QPainter& painter, double dpi = 0.0);
    // Lets the caller decide whether this counts as printing, instead of having it derived from
    // the device.
    CQtDrawingContext(QPainter& painter, double dpi, bool printing);

    // Changes made directly to the painter's pen or brush are not seen by GetPen and GetBrush, and
    // last only until the next selection.
    QPainter& Painter() { return m_painter; }

    double GetDpiX() const override { return m_dpi; }
    double GetDpiY() const override { return m_dpi; }
    bool IsPrinting() const override { return m_printing; }
    // Raster paint engines (windows, images, pixmaps).
    bool DrawsPixels() const override;
    CRect GetDeviceRect() const override;

    CPen SelectPen(const CPen& pen) override;
    CBrush SelectBrush(const CBrush& brush) override;
    CFont SelectFont(const CFont& font) override;
    CPen GetPen() const override { return m_state.pen; }
    CBrush GetBrush() const override { return m_state.brush; }
    CFont GetFont() const override { return m_state.font; }
    COLORREF SetTextColor(COLORREF color) override;
    COLORREF SetBkColor(COLORREF color) override;
    bool SetBkOpaque(bool opaque) override;
    int SetTextAlign(int flags) override;
    bool SetXorMode(bool on) override;
    void SaveState() override;
    void RestoreState() override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const CPoint* points, int count) override;
    void Polygon(const CPoint* points, int count) override;
    void DrawSegments(const CPoint* ends, int segments) override;
    void Rectangle(const CRect& rect) override;
    void Ellipse(const CRect& rect) override;
    void FillRect(const CRect& rect, COLORREF color) override;
    void SetPixel(int x, int y, COLORREF color) override;

    void TextOut(int x, int y, const std::string& utf8) override;
    CSize GetTextExtent(const std::string& utf8) const override;
    CTextMetrics GetTextMetrics() const override;

    void SetClipRect(const CRect& rect) override;
    void IntersectClipRect(const CRect& rect) override;
    void ResetClip() override;
    CRect GetClipBox() const override;
    bool RectVisible(const CRect& rect) const override;

    void DrawImage(const CRect& dest, int width, int height, const COLORREF* pixels) override;

    using IDrawingContext::Polygon;
    using IDrawingContext::Polyline;

private:
    // Everything SaveState copies. A setting added here is saved with it, but one that also lives
    // in the painter must be applied there as well.
    struct State {
        CPen pen;
        CBrush brush;
        CFont font;
        // Built from font by MakeQFont; the two must change together.
        QFont qfont;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        bool bkOpaque = false;
        int textAlign = 0;
        bool xorMode = false;
    };
    void ApplyPen();
    void ApplyBrush();

    // Not owned.
    QPainter& m_painter;
    double m_dpi;
    bool m_printing;
    // Where the next LineTo starts, in logical coordinates.
    CPoint m_current;
    State m_state;
    // One entry for each painter save made by SaveState, the latest last.
    std::vector<State> m_saved;
};

// Context for measuring text at 96 pixels per inch when nothing is drawn,
// such as the screen measurements of text elements.
class CQtScreenContext : public CQtDrawingContext {
public:
    CQtScreenContext();

private:
    struct Surface {
        Surface();
        // Declared before the painter so that it is destroyed after it: a painter must end before
        // its image goes.
        QImage image;
        QPainter painter;
    };
    explicit CQtScreenContext(std::unique_ptr<Surface> surface);
    // Keeps the painter that the base class refers to alive.
    std::unique_ptr<Surface> m_surface;
};
