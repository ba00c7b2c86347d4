/*
 * Copies matrix columns into a float table of its own, prepares row splines over it and evaluates
 * them at any point. A successful Build or BuildFromColumns must come before Evaluate can give
 * anything but 0. The object owns four arrays whose sizes are m_Rows and m_Columns, so arrays and
 * sizes change together.
 */
#include "analyses/numeric/Spline2DSmoother.h"

#include "analyses/numeric/NumericAlloc.h"
#include "analyses/numeric/Spline.h"
#include "document/Par.h"
#include "platform/Helpers.h"

#include <cmath>
#include <utility>

// The member initialisers run first, so the assignment starts from an empty object.
Spline2DSmoother::Spline2DSmoother(Spline2DSmoother&& other) noexcept
{
    *this = std::move(other);
}

Spline2DSmoother& Spline2DSmoother::operator=(Spline2DSmoother&& other) noexcept
{
    // Without this test a self-move would free the very tables it is meant to keep.
    if (this != &other) {
        Free();
        m_Rows = std::exchange(other.m_Rows, 0);
        m_Columns = std::exchange(other.m_Columns, 0);
        m_RowPositions = std::exchange(other.m_RowPositions, nullptr);
        m_ColumnPositions = std::exchange(other.m_ColumnPositions, nullptr);
        m_Table = std::exchange(other.m_Table, nullptr);
        m_Derivatives = std::exchange(other.m_Derivatives, nullptr);
    }
    return *this;
}

bool Spline2DSmoother::Build(const CPar& group)
{
    std::vector<const std::vector<double>*> columns;
    columns.reserve(group.m_SubValues.size());
    // A missing sub-value is passed on as null, which BuildFromColumns refuses.
    for (const CPar* column : group.m_SubValues)
        columns.push_back(column ? &column->m_Values : nullptr);
    return BuildFromColumns(columns);
}

bool Spline2DSmoother::BuildFromColumns(const std::vector<const std::vector<double>*>& columns)
{
    // Released before the checks, so a refused build leaves no older spline behind.
    Free();
    if (columns.empty() || !columns.front() || columns.front()->empty())
        return false;
    const std::size_t rows = columns.front()->size();
    for (const std::vector<double>* column : columns)
        if (!column || column->size() < rows)
            return false;
    // The limit of 16777216 keeps both counts within int for the casts below.
    if (rows > 1u << 24 || columns.size() > 1u << 24)
        return false;
    const int m = static_cast<int>(rows);
    const int n = static_cast<int>(columns.size());
    // Sizes first, so Free releases whatever was allocated when one fails.
    m_Rows = m;
    m_Columns = n;
    m_RowPositions = AllocVector(1, m);
    m_ColumnPositions = AllocVector(1, n);
    m_Table = AllocMatrix(1, m, 1, n);
    m_Derivatives = AllocMatrix(1, m, 1, n);
    for (int r = 1; r <= m; ++r)
        m_RowPositions[r] = static_cast<float>(r - 1) + 0.5f;
    for (int c = 1; c <= n; ++c)
        m_ColumnPositions[c] = static_cast<float>(c - 1) + 0.5f;
    // The order is flipped: with three rows, r = 1 takes element 2 and r = 3 takes element 0.
    for (int r = 1; r <= m; ++r)
        for (int c = 1; c <= n; ++c)
            m_Table[r][c] = static_cast<float>((*columns[static_cast<std::size_t>(c - 1)])[rows - static_cast<std::size_t>(r)]);
    Spline2DPrepare(m_RowPositions, m_ColumnPositions, m_Table, m, n, m_Derivatives);
    return true;
}

void Spline2DSmoother::Evaluate(float x, float y, float& value) const
{
    if (!m_Table) {
        value = 0.0f;
        return;
    }
    {
        // Table column c sits at c - 0.5, so x = 2.3 gives c = 2, between the centres 1.5 and 2.5.
        // If all four surrounding values are 0 the spline is skipped, since it could swing away
        // from 0 there. The range test keeps r + 1 and c + 1 inside the table.
        const int c = RoundToNearest(x);
        const int r = RoundToNearest(y);
        if (c >= 1 && c <= m_Columns - 2 && r >= 1 && r <= m_Rows - 2 && m_Table[r][c] == 0.0f &&
            m_Table[r + 1][c] == 0.0f && m_Table[r + 1][c + 1] == 0.0f && m_Table[r][c + 1] == 0.0f) {
            value = 0.0f;
            return;
        }
    }
    // y goes first because rows are the spline's first axis.
    Spline2DInterpolate(m_RowPositions, m_ColumnPositions, m_Table, m_Derivatives, m_Rows, m_Columns, y, x,
                        value);
}

void Spline2DSmoother::Free()
{
    // The sizes are needed to release the arrays, so they are reset last.
    FreeVector(m_RowPositions, 1, m_Rows);
    FreeVector(m_ColumnPositions, 1, m_Columns);
    FreeMatrix(m_Table, 1, m_Rows, 1, m_Columns);
    FreeMatrix(m_Derivatives, 1, m_Rows, 1, m_Columns);
    m_RowPositions = m_ColumnPositions = nullptr;
    m_Table = m_Derivatives = nullptr;
    m_Rows = m_Columns = 0;
}
