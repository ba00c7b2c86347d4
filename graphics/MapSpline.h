#pragma once
// Bicubic natural spline over a table of values, for the smoothed matrix
// maps. Each column has its spline along the rows, prepared once; a pixel
// row then evaluates every column at its y and fits one spline along x
// through those values, which every pixel of the row shares. Natural spline
// interpolation is linear in the data, so this gives the values of the
// row-first evaluation (Spline2DSmoother) up to rounding, at a fraction of
// the work.

#include <cstddef>
#include <vector>

class CMapSpline {
public:
    // rows x columns values, row-major, row 0 at the top; the knots of the
    // rows (downwards) and of the columns, both strictly increasing. False,
    // with nothing prepared, when the sizes do not fit.
    bool Build(const std::vector<float>& table, const std::vector<float>& rowKnots,
               const std::vector<float>& columnKnots);
    void Clear();
    bool IsEmpty() const { return m_Rows == 0 || m_Columns == 0; }
    int Rows() const { return m_Rows; }
    int Columns() const { return m_Columns; }
    float At(int row, int column) const
    {
        return m_Table[static_cast<size_t>(row) * static_cast<size_t>(m_Columns) + static_cast<size_t>(column)];
    }

    // Evaluates every column's spline at y and prepares the spline along the
    // row through those values.
    void PrepareRow(float y);
    // Value at x on the prepared row. Calls with growing x are cheapest.
    float Evaluate(float x) const;
    // Fixes the x of a row of pixels: where they fall between the knots is
    // the same on every row, so EvaluateRow only combines four numbers each.
    void SetRowPositions(const float* x, int count);
    // Values at the positions set, on the prepared row.
    void EvaluateRow(float* values) const;

private:
    struct Interval {
        int lo = 1;
        float a = 1.0f;
        float b = 0.0f;
        float h2 = 0.0f; // h * h / 6
        bool flat = false;
    };
    // Interval of x among the 1-based knots (as SplineInterpolate finds it),
    // starting the search at hint.
    static Interval Locate(const std::vector<float>& knots, int n, float x, int& hint);

    int m_Rows = 0;
    int m_Columns = 0;
    std::vector<float> m_Table;        // row-major
    std::vector<float> m_RowKnots;     // 1-based
    std::vector<float> m_ColumnKnots;  // 1-based
    std::vector<float> m_ColumnData;   // per column, 1-based values along the rows
    std::vector<float> m_ColumnSecond; // their second derivatives
    std::vector<float> m_RowValues;    // the prepared row, 1-based
    std::vector<float> m_RowSecond;
    struct Weights {
        size_t lo = 1;
        float a = 1.0f;
        float b = 0.0f;
        float ca = 0.0f;
        float cb = 0.0f;
    };
    std::vector<Weights> m_Positions;
    int m_RowHint = 1;
    mutable int m_ColumnHint = 1;
};
