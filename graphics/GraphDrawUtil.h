#pragma once
// Small pieces the graph's drawing files share.

#include "graphics/DRect.h"
#include "platform/DrawingContext.h"

#include <algorithm>
#include <cstdint>

// Clips drawing to a plot grown by one pixel while it lives, unless the
// graph records a metafile (whose clipping the reader applies).
class CClipToPlot {
public:
    CClipToPlot(IDrawingContext& dc, const CRect& plot, bool metafile) : m_dc(dc), m_active(!metafile)
    {
        if (!m_active) return;
        dc.SaveState();
        dc.IntersectClipRect(plot.Inflated(1, 1));
    }
    ~CClipToPlot()
    {
        if (m_active) m_dc.RestoreState();
    }
    CClipToPlot(const CClipToPlot&) = delete;
    CClipToPlot& operator=(const CClipToPlot&) = delete;

private:
    IDrawingContext& m_dc;
    bool m_active;
};

// Data units to pixels inside a plot: x from the left edge, y up from the
// bottom edge, each truncated toward zero.
struct CPlotMap {
    CRect r;
    double xMin = 0.0;
    double yMin = 0.0;
    double xs = 1.0;
    double ys = 1.0;

    int X(double t) const { return r.left + ClampPixels((t - xMin) * xs); }
    int Y(double v) const { return r.bottom - ClampPixels((v - yMin) * ys); }
    int ClampedX(double t) const { return std::clamp(X(t), r.left, r.right); }
    int ClampedY(double v) const { return std::clamp(Y(v), r.top, r.bottom); }
};

// A tick sum held within the 32-bit range.
inline int32_t TickSum(int64_t a, int64_t b)
{
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}
