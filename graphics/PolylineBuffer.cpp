/*
 * Collects the points of a line and hands them to the device in bounded pieces, thinning runs
 * within one pixel column first if asked to. Add appends a point directly or updates the open
 * column, which EmitColumn turns into at most six points once x changes or the line ends. Break
 * flushes the column and then the points, and the destructor calls it, so the drawing context must
 * outlive the buffer.
 */
#include "graphics/PolylineBuffer.h"

#include <utility>

CPolylineBuffer::CPolylineBuffer(IDrawingContext& dc, bool reduceColumns) : m_dc(dc), m_reduce(reduceColumns)
{
    m_points.reserve(kPolylineChunk + 4);
}

CPolylineBuffer::~CPolylineBuffer()
{
    Break();
}

void CPolylineBuffer::Append(CPoint p)
{
    m_points.push_back(p);
    if (static_cast<int>(m_points.size()) < kPolylineChunk) return;
    m_dc.Polyline(m_points);
    // The last two points stay as the start of the next piece, so 1198 new ones fill it.
    m_points.erase(m_points.begin(), m_points.end() - 2);
}

void CPolylineBuffer::EmitColumn()
{
    if (!m_inColumn) return;
    m_inColumn = false;
    Kept kept[6] = {m_first, m_second, m_low, m_high, m_beforeLast, m_last};
    const bool use[6] = {true, m_hasSecond, m_count > 1, m_count > 1, m_hasBeforeLast, true};
    int n = 0;
    for (int k = 0; k < 6; ++k)
        if (use[k]) kept[n++] = kept[k];
    // One point can hold several slots, such as lowest and last. Sorting by arrival puts its
    // copies side by side, and the next loop appends just one.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && kept[j].order < kept[j - 1].order; --j) std::swap(kept[j], kept[j - 1]);
    for (int k = 0; k < n; ++k)
        if (k == 0 || kept[k].order != kept[k - 1].order) Append(kept[k].p);
}

void CPolylineBuffer::Add(CPoint p)
{
    if (!m_reduce) {
        Append(p);
        return;
    }
    if (m_inColumn && p.x == m_first.p.x) {
        const Kept k{p, m_count++};
        if (!m_hasSecond && p.y != m_first.p.y) {
            m_second = k;
            m_hasSecond = true;
        }
        // The extremes after the first point: a turn there is a joint of
        // the line, which the device draws.
        if (m_count == 2 || p.y < m_low.p.y) m_low = k;
        if (m_count == 2 || p.y > m_high.p.y) m_high = k;
        if (p.y != m_last.p.y) {
            m_beforeLast = m_last;
            m_hasBeforeLast = true;
        }
        m_last = k;
        return;
    }
    EmitColumn();
    m_inColumn = true;
    m_count = 1;
    m_hasSecond = false;
    m_hasBeforeLast = false;
    m_first = m_low = m_high = m_last = Kept{p, 0};
}

void CPolylineBuffer::AddColumn(int x, const int* ys, int n)
{
    if (n <= 0) return;
    // A column already open goes through Add, because the indices below count from a fresh column.
    if (!m_reduce || (m_inColumn && x == m_first.p.x)) {
        for (int k = 0; k < n; ++k) Add({x, ys[k]});
        return;
    }
    Add({x, ys[0]}); // a new column
    if (n == 1) return;
    // What Add keeps, found over the whole run: the first point that differs
    // from the first, the first lowest and highest after the first, the last
    // point and the last one that differs from it.
    const int y0 = ys[0];
    int second = 1;
    while (second < n && ys[second] == y0) ++second;
    if (second < n) {
        m_second = {{x, ys[second]}, second};
        m_hasSecond = true;
    }
    int low = 1;
    int high = 1;
    for (int k = 2; k < n; ++k) {
        // Strict comparison keeps the first of equal extremes, as Add does.
        low = ys[k] < ys[low] ? k : low;
        high = ys[k] > ys[high] ? k : high;
    }
    m_low = {{x, ys[low]}, low};
    m_high = {{x, ys[high]}, high};
    const int yLast = ys[n - 1];
    int before = n - 2;
    while (before >= 0 && ys[before] == yLast) --before;
    if (before >= 0) {
        m_beforeLast = {{x, ys[before]}, before};
        m_hasBeforeLast = true;
    }
    m_last = {{x, yLast}, n - 1};
    m_count = n;
}

void CPolylineBuffer::Break()
{
    EmitColumn();
    if (m_points.size() > 1) m_dc.Polyline(m_points);
    m_points.clear();
}
