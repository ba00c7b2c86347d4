#pragma once
// Prepared bicubic spline over a result matrix, for smooth drawing of matrix
// results. Columns sit at 0.5, 1.5, ... and rows at 0.5, 1.5, ...; row 1 of
// the table holds the last element of every column, so y grows towards the
// first element.

#include <vector>

class CPar;

class Spline2DSmoother {
public:
    Spline2DSmoother() = default;
    ~Spline2DSmoother() { Free(); }
    Spline2DSmoother(const Spline2DSmoother&) = delete;
    Spline2DSmoother& operator=(const Spline2DSmoother&) = delete;
    Spline2DSmoother(Spline2DSmoother&& other) noexcept;
    Spline2DSmoother& operator=(Spline2DSmoother&& other) noexcept;

    // Prepares the spline over a result group whose sub-values (vectors) are
    // the matrix columns, all as long as the first. Returns false, with
    // nothing prepared, when there is no value or a column is shorter.
    bool Build(const CPar& group);
    // The same over columns given directly.
    bool BuildFromColumns(const std::vector<const std::vector<double>*>& columns);

    // Value at x (column units) and y (row units). Inside a block of exact
    // zeros the value is 0, so empty regions of a matrix stay empty. Gives 0
    // when nothing is prepared.
    void Evaluate(float x, float y, float& value) const;

    void Free();

    int Rows() const { return m_Rows; }
    int Columns() const { return m_Columns; }

private:
    int m_Rows = 0;
    int m_Columns = 0;
    float* m_RowPositions = nullptr;
    float* m_ColumnPositions = nullptr;
    float** m_Table = nullptr;
    float** m_Derivatives = nullptr;
};
