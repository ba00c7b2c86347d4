#pragma once
// Long lines go to the device in pieces: a polyline call takes at most
// kPolylineChunk points, and each piece starts with the last segment of the
// one before, so the point where two pieces meet is a joint of a piece
// (devices that leave out a line's last pixel would otherwise drop it).
// With column reduction, of each run of points that fall in one pixel
// column only these are kept, in their order: the first and the next one
// that differs from it, the lowest and the highest of the others, the last
// and the one before it that differs from it. The line through them covers
// the same stretch of the column and turns at the same extremes, and it
// meets the neighbouring columns through the same pairs of segments (which
// decide how a device joins them), so a one-pixel pen draws the same
// pixels; a signal of millions of samples then costs a few points a column.

#include "platform/DrawingContext.h"

#include <vector>

inline constexpr int kPolylineChunk = 1200;

class CPolylineBuffer {
public:
    CPolylineBuffer(IDrawingContext& dc, bool reduceColumns);
    ~CPolylineBuffer();
    CPolylineBuffer(const CPolylineBuffer&) = delete;
    CPolylineBuffer& operator=(const CPolylineBuffer&) = delete;

    // The next point of the current line.
    void Add(CPoint p);
    // The next n points, all in pixel column x: the same as Add of each, in
    // one pass over the column.
    void AddColumn(int x, const int* ys, int n);
    // Draws what is pending and ends the line; the next point starts anew.
    void Break();

private:
    struct Kept {
        CPoint p;
        int order = 0;
    };
    void Append(CPoint p);
    void EmitColumn();

    IDrawingContext& m_dc;
    bool m_reduce;
    std::vector<CPoint> m_points;
    // The column being collected.
    bool m_inColumn = false;
    int m_count = 0;
    Kept m_first;
    Kept m_second;     // the first point that differs from m_first
    bool m_hasSecond = false;
    Kept m_low;
    Kept m_high;
    Kept m_beforeLast; // the last point that differs from m_last
    bool m_hasBeforeLast = false;
    Kept m_last;
};
