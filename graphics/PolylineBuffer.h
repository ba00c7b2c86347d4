#pragma once
// Long lines go to the device in pieces: a polyline call takes at most
// kPolylineChunk points and each piece starts at the last point of the one
// before. With column reduction, of each run of points that fall in one
// pixel column only the first, the lowest, the highest and the last are
// kept, in their order. The line through them covers the same stretch of
// that column and reaches the same neighbours, so it is the same set of
// points and a pen draws the same pixels; a signal of millions of samples
// then costs a few points per pixel column.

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
    Kept m_low;
    Kept m_high;
    Kept m_last;
};
