#include "graphics/PolylineBuffer.h"

#include <algorithm>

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
    m_points.erase(m_points.begin(), m_points.end() - 1);
}

void CPolylineBuffer::EmitColumn()
{
    if (!m_inColumn) return;
    m_inColumn = false;
    Kept kept[4] = {m_first, m_low, m_high, m_last};
    std::sort(kept, kept + 4, [](const Kept& a, const Kept& b) { return a.order < b.order; });
    for (int k = 0; k < 4; ++k)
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
        if (p.y < m_low.p.y) m_low = k;
        if (p.y > m_high.p.y) m_high = k;
        m_last = k;
        return;
    }
    EmitColumn();
    m_inColumn = true;
    m_count = 1;
    m_first = m_low = m_high = m_last = Kept{p, 0};
}

void CPolylineBuffer::Break()
{
    EmitColumn();
    if (m_points.size() > 1) m_dc.Polyline(m_points);
    m_points.clear();
}
