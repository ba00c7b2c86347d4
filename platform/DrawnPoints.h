#pragma once
// The points of a polyline or polygon that a device needs to draw it. A
// point that repeats the one before it, and a point that lies on the
// straight way between its neighbours (the line goes on in the same
// direction through it), add nothing to the shape, its outline, its dashes
// or its joints, and are left out. A histogram of millions of bins drawn
// over a few thousand device pixels is mostly such points: a recorded or
// written picture of it keeps a few per pixel instead. The drawing context
// of the devices and the one that counts what they keep share this, so the
// count is of what is drawn.

#include "platform/DrawingContext.h"

#include <cstdint>

// Calls keep(CPoint) for each point the device needs, in order, and returns
// how many it called it for. Points that all coincide still make a line of
// two points, as they did before.
template <class Keep>
int ForEachDrawnPoint(const CPoint* points, int count, Keep&& keep)
{
    if (!points || count <= 0) return 0;
    int kept = 0;
    // The point before the last one kept, and the last one, held back until
    // the next point shows it is a corner.
    CPoint before{};
    CPoint last = points[0];
    bool hasBefore = false;
    for (int i = 1; i < count; ++i) {
        const CPoint p = points[i];
        if (p == last) continue;
        if (hasBefore) {
            const int64_t ax = int64_t{last.x} - before.x, ay = int64_t{last.y} - before.y;
            const int64_t bx = int64_t{p.x} - last.x, by = int64_t{p.y} - last.y;
            // Steps of more than 2^30 pixels are taken as turns, so the
            // products stay exact.
            constexpr int64_t kFar = int64_t{1} << 30;
            const bool near = ax >= -kFar && ax <= kFar && ay >= -kFar && ay <= kFar && bx >= -kFar &&
                              bx <= kFar && by >= -kFar && by <= kFar;
            if (near && ax * by == ay * bx && ax * bx + ay * by > 0) {
                last = p; // straight on: the last point lay on the way
                continue;
            }
        }
        keep(last);
        ++kept;
        before = last;
        hasBefore = true;
        last = p;
    }
    keep(last);
    ++kept;
    if (kept == 1 && count > 1) {
        keep(last);
        ++kept;
    }
    return kept;
}
