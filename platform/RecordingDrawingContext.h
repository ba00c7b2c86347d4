#pragma once
// Drawing context that draws nothing and records every call, with fixed text
// metrics, so drawing code can be checked without a display.

#include "platform/DrawingContext.h"

#include <optional>
#include <string>
#include <vector>

// Text metrics that depend only on the font height and the character count:
// every character is aveCharWidth wide.
class CFixedTextMeasurer {
public:
    static CTextMetrics Metrics(const CFont& font);
    static CSize Extent(const CFont& font, const std::string& utf8);
    static int CountCharacters(const std::string& utf8);
};

enum class DrawOpKind {
    MoveTo,
    LineTo,
    Polyline,
    Polygon,
    Segments,
    Rectangle,
    Ellipse,
    FillRect,
    SetPixel,
    TextOut,
    Image,
};

// One recorded call with the state it was drawn with.
struct CDrawOp {
    DrawOpKind kind = DrawOpKind::MoveTo;
    std::vector<CPoint> points; // MoveTo/SetPixel/TextOut: one point; LineTo: from, to;
                                // Segments: two ends per segment
    CRect rect;                 // Rectangle, Ellipse, FillRect, Image
    std::string text;           // TextOut
    COLORREF color = 0;         // FillRect, SetPixel: the colour; TextOut: text colour
    CPen pen;
    CBrush brush;
    CFont font;
    int textAlign = 0;
    bool xorMode = false;
    std::optional<CRect> clip; // clipping in force, if any
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<COLORREF> image;
};

class CRecordingDrawingContext : public IDrawingContext {
public:
    explicit CRecordingDrawingContext(double dpi = 96.0, bool printing = false,
                                      CRect device = {0, 0, 816, 1056});

    const std::vector<CDrawOp>& Ops() const { return m_ops; }
    void Clear() { m_ops.clear(); }
    // Recorded calls of one kind, in order.
    std::vector<CDrawOp> OpsOf(DrawOpKind kind) const;
    // Texts drawn, in order.
    std::vector<std::string> Texts() const;
    // Every straight line drawn by LineTo or DrawSegments, in order, as
    // (from, to) with the state it was drawn with.
    std::vector<CDrawOp> Lines() const;

    double GetDpiX() const override { return m_dpi; }
    double GetDpiY() const override { return m_dpi; }
    bool IsPrinting() const override { return m_printing; }
    CRect GetDeviceRect() const override { return m_device; }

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
    struct State {
        CPen pen;
        CBrush brush;
        CFont font;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        bool bkOpaque = false;
        int textAlign = 0;
        bool xorMode = false;
        std::optional<CRect> clip;
    };
    CDrawOp Make(DrawOpKind kind) const;

    double m_dpi;
    bool m_printing;
    CRect m_device;
    CPoint m_current;
    State m_state;
    std::vector<State> m_saved;
    std::vector<CDrawOp> m_ops;
};

// Keeps the state and measures text like the recording context, but draws
// and records nothing: the cost of the drawing code alone, for benchmarks.
class CNullDrawingContext : public CRecordingDrawingContext {
public:
    using CRecordingDrawingContext::CRecordingDrawingContext;
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Polyline(const CPoint*, int) override {}
    void Polygon(const CPoint*, int) override {}
    void Rectangle(const CRect&) override {}
    void Ellipse(const CRect&) override {}
    void FillRect(const CRect&, COLORREF) override {}
    void SetPixel(int, int, COLORREF) override {}
    void TextOut(int, int, const std::string&) override {}
    void DrawImage(const CRect&, int, int, const COLORREF*) override {}

    using IDrawingContext::Polygon;
    using IDrawingContext::Polyline;
};
