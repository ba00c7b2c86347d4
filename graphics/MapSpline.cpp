/*
 * Interpolates a table smoothly in two steps, first down the columns and then along one row. Build
 * checks the sizes and knots and fits every column once, PrepareRow turns those fits into one row
 * of values at a given y, and Evaluate or EvaluateRow reads that row. SetRowPositions works from
 * the column knots, and neither Build nor Clear touches its result, so positions have to be set
 * again after a rebuild. The spline arrays are 1-based, with index 0 as padding.
 */
#include "graphics/MapSpline.h"

#include "analyses/numeric/Spline.h"

#include <algorithm>
#include <cmath>

namespace {

// The negated comparison also rejects a NaN beside another knot. An empty or single-entry list
// passes.
bool Increasing(const std::vector<float>& knots)
{
    for (size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] > knots[i - 1])) return false;
    return true;
}

} // namespace

bool CMapSpline::Build(const std::vector<float>& table, const std::vector<float>& rowKnots,
                       const std::vector<float>& columnKnots)
{
    Clear();
    const size_t rows = rowKnots.size();
    const size_t columns = columnKnots.size();
    // Dividing the table size avoids a rows * columns product that could overflow, and the zero
    // test comes first to guard the division. For 2 rows and 3 columns, 6 values pass, while 7
    // give 7 / 3 = 2 but leave remainder 1 and fail.
    if (rows == 0 || columns == 0 || rows > (1u << 24) || columns > (1u << 24) || table.size() / columns != rows ||
        table.size() % columns != 0 || !Increasing(rowKnots) || !Increasing(columnKnots))
        return false;
    m_Rows = static_cast<int>(rows);
    m_Columns = static_cast<int>(columns);
    m_Table = table;
    m_RowKnots.assign(1, 0.0f);
    m_RowKnots.insert(m_RowKnots.end(), rowKnots.begin(), rowKnots.end());
    m_ColumnKnots.assign(1, 0.0f);
    m_ColumnKnots.insert(m_ColumnKnots.end(), columnKnots.begin(), columnKnots.end());
    const size_t stride = rows + 1;
    m_ColumnData.assign(stride * columns, 0.0f);
    m_ColumnSecond.assign(stride * columns, 0.0f);
    for (size_t c = 0; c < columns; ++c) {
        float* data = &m_ColumnData[c * stride];
        // Transposes the row-major table into one slice per column. With 2 rows and 3 columns the
        // stride is 3, so column 1 starts at 3 and holds table[1] and table[4] at 4 and 5.
        for (size_t r = 0; r < rows; ++r) data[r + 1] = table[r * columns + c];
        SplineSecondDerivatives(m_RowKnots.data(), data, m_Rows, kNaturalSplineEnd, kNaturalSplineEnd,
                                &m_ColumnSecond[c * stride]);
    }
    // One spare entry, so a single column reads no further than its array.
    m_RowValues.assign(columns + 2, 0.0f);
    m_RowSecond.assign(columns + 2, 0.0f);
    return true;
}

void CMapSpline::Clear()
{
    m_Rows = m_Columns = 0;
    m_Table.clear();
    m_RowKnots.clear();
    m_ColumnKnots.clear();
    m_ColumnData.clear();
    m_ColumnSecond.clear();
    m_RowValues.clear();
    m_RowSecond.clear();
    m_RowHint = 1;
    m_ColumnHint = 1;
}

CMapSpline::Interval CMapSpline::Locate(const std::vector<float>& knots, int n, float x, int& hint)
{
    Interval iv;
    // A single knot spans no interval, so callers must take the only value there is.
    if (n < 2) {
        iv.flat = true;
        return iv;
    }
    // The last interval whose start is at or before x, the first one when
    // none is (and for NaN).
    int lo = hint < 1 || hint > n - 1 ? 1 : hint;
    // From the hint the search only walks forward; an x before it is found by bisection from the
    // start. With knots 1, 2, 4, 8 and hint 1, x = 5 walks to lo = 3.
    if (!(x >= knots[static_cast<size_t>(lo)])) {
        lo = 1;
        int hi = n;
        while (hi - lo > 1) {
            const int k = (hi + lo) >> 1;
            if (x >= knots[static_cast<size_t>(k)])
                lo = k;
            else
                hi = k;
        }
    } else {
        while (lo < n - 1 && x >= knots[static_cast<size_t>(lo) + 1]) ++lo;
    }
    hint = lo;
    const float h = knots[static_cast<size_t>(lo) + 1] - knots[static_cast<size_t>(lo)];
    iv.lo = lo;
    // Build accepts only increasing knots, which keeps h above zero. For x = 5 between 4 and 8, a
    // is 0.75 and b 0.25. Outside the knots one weight turns negative (x = 9 gives a = -0.25, b =
    // 1.25), so the edge cubic is extended.
    iv.a = (knots[static_cast<size_t>(lo) + 1] - x) / h;
    iv.b = 1.0f - iv.a;
    iv.h2 = h * h / 6.0f;
    return iv;
}

void CMapSpline::PrepareRow(float y)
{
    if (IsEmpty()) return;
    const Interval iv = Locate(m_RowKnots, m_Rows, y, m_RowHint);
    const size_t stride = static_cast<size_t>(m_Rows) + 1;
    const size_t lo = static_cast<size_t>(iv.lo);
    // Both terms are zero when a is 0 or 1, so at a knot the stored value comes back without a
    // curvature part.
    const float ca = iv.a * iv.a * iv.a - iv.a;
    const float cb = iv.b * iv.b * iv.b - iv.b;
    for (size_t c = 0; c < static_cast<size_t>(m_Columns); ++c) {
        const float* data = &m_ColumnData[c * stride];
        const float* second = &m_ColumnSecond[c * stride];
        // With one row the stride is 2, so data[lo + 1] would lie outside the column's slice; the
        // flat case must not read it.
        m_RowValues[c + 1] = iv.flat ? data[1]
                                     : iv.a * data[lo] + iv.b * data[lo + 1] +
                                           (ca * second[lo] + cb * second[lo + 1]) * iv.h2;
    }
    // These derivatives depend on the values just computed, so they are fitted again for every y,
    // after the loop.
    SplineSecondDerivatives(m_ColumnKnots.data(), m_RowValues.data(), m_Columns, kNaturalSplineEnd,
                            kNaturalSplineEnd, m_RowSecond.data());
    m_ColumnHint = 1;
}

// Uses whatever row PrepareRow left. Although const, it moves m_ColumnHint, so calls on one object
// from several threads need locking.
float CMapSpline::Evaluate(float x) const
{
    if (IsEmpty()) return 0.0f;
    const Interval iv = Locate(m_ColumnKnots, m_Columns, x, m_ColumnHint);
    if (iv.flat) return m_RowValues[1];
    const size_t lo = static_cast<size_t>(iv.lo);
    return iv.a * m_RowValues[lo] + iv.b * m_RowValues[lo + 1] +
           ((iv.a * iv.a * iv.a - iv.a) * m_RowSecond[lo] + (iv.b * iv.b * iv.b - iv.b) * m_RowSecond[lo + 1]) *
               iv.h2;
}

void CMapSpline::SetRowPositions(const float* x, int count)
{
    m_Positions.assign(static_cast<size_t>(count > 0 ? count : 0), Weights{});
    if (IsEmpty()) return;
    // A local hint leaves the one Evaluate uses alone.
    int hint = 1;
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const Interval iv = Locate(m_ColumnKnots, m_Columns, x[i], hint);
        // The default weights (lo 1, a 1, the rest 0) already yield the single column's value.
        if (iv.flat) continue;
        Weights& w = m_Positions[i];
        w.lo = static_cast<size_t>(iv.lo);
        w.a = iv.a;
        w.b = iv.b;
        w.ca = (iv.a * iv.a * iv.a - iv.a) * iv.h2;
        w.cb = (iv.b * iv.b * iv.b - iv.b) * iv.h2;
    }
}

// Writes one float per position set, so the buffer must hold that many. The interval width is
// already folded into ca and cb.
void CMapSpline::EvaluateRow(float* values) const
{
    if (IsEmpty()) {
        std::fill(values, values + m_Positions.size(), 0.0f);
        return;
    }
    const float* v = m_RowValues.data();
    const float* y2 = m_RowSecond.data();
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const Weights& w = m_Positions[i];
        values[i] = w.a * v[w.lo] + w.b * v[w.lo + 1] + (w.ca * y2[w.lo] + w.cb * y2[w.lo + 1]);
    }
}
