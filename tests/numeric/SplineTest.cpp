/*
 * Tests splines in one and two dimensions, the smoother built on them and the allocation helpers
 * they use. Work goes in two stages: a first call computes second derivatives from the knots, and
 * interpolation then needs the same knots together with those derivatives. The spline functions
 * use one-based arrays, whereas Spline2DSmoother takes ordinary columns and keeps its own table.
 * Memory from AllocVector and AllocMatrix is released with the same index bounds it was requested
 * with.
 */
#include "analyses/numeric/NumericAlloc.h"
#include "analyses/numeric/NumericException.h"
#include "analyses/numeric/Spline.h"
#include "analyses/numeric/Spline2DSmoother.h"
#include "document/Par.h"

#include "tests/support/ReferenceTable.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

TEST(Spline, NaturalAndClampedEndsMatchScipy)
{
    const auto knots = ReadReferenceTable("spline_knots.txt");
    const auto values = ReadReferenceTable("spline_values.txt");
    const int n = static_cast<int>(knots.size());
    std::vector<float> x(n + 1), y(n + 1), natural(n + 1), clamped(n + 1);
    for (int i = 1; i <= n; ++i) {
        x[i] = static_cast<float>(knots[i - 1][0]);
        y[i] = static_cast<float>(knots[i - 1][1]);
    }
    // The end arguments are slopes, except that kNaturalSplineEnd asks for a zero second
    // derivative at that end. The clamped spline below has slope 0.5 at the first knot and -2 at
    // the last.
    SplineSecondDerivatives(x.data(), y.data(), n, kNaturalSplineEnd, kNaturalSplineEnd, natural.data());
    GraphSplineSecondDerivatives(x.data(), y.data(), n, 0.5f, -2.0f, clamped.data());
    EXPECT_EQ(natural[1], 0.0f);
    EXPECT_EQ(natural[n], 0.0f);
    for (const auto& row : values) {
        float a = 0, b = 0;
        SplineInterpolate(x.data(), y.data(), natural.data(), n, static_cast<float>(row[0]), a);
        SplineInterpolate(x.data(), y.data(), clamped.data(), n, static_cast<float>(row[0]), b);
        EXPECT_NEAR(a, row[1], 2e-5) << "natural at " << row[0];
        EXPECT_NEAR(b, row[2], 2e-5) << "clamped at " << row[0];
    }
}

TEST(Spline, DegenerateKnotsGiveValuesNotInfinities)
{
    std::vector<float> x = {0, 2.0f}, y = {0, 7.0f}, y2(2);
    // One knot has no interval to fit. Its second derivative is set to 0, and interpolation
    // returns the knot's value, 7, at any distance.
    SplineSecondDerivatives(x.data(), y.data(), 1, 0.0f, 0.0f, y2.data());
    EXPECT_EQ(y2[1], 0.0f);
    float v = 0;
    SplineInterpolate(x.data(), y.data(), y2.data(), 1, 5.0f, v);
    EXPECT_EQ(v, 7.0f);

    // Two knots share x = 1 with values 1 and 3, so one interval has length 0 and dividing by it
    // would give an infinity.
    std::vector<float> xs = {0, 1, 1, 2}, ys = {0, 1, 3, 4}, y2s(4);
    SplineSecondDerivatives(xs.data(), ys.data(), 3, kNaturalSplineEnd, kNaturalSplineEnd, y2s.data());
    SplineInterpolate(xs.data(), ys.data(), y2s.data(), 3, 1.0f, v);
    EXPECT_FALSE(std::isinf(v));
}

TEST(Spline2D, RepeatedSplinesMatchScipy)
{
    const auto table = ReadReferenceTable("spline2d_table.txt");
    const auto queries = ReadReferenceTable("spline2d_values.txt");
    const int m = static_cast<int>(table.size());
    const int n = static_cast<int>(table[0].size());
    float* rowPos = AllocVector(1, m);
    float* colPos = AllocVector(1, n);
    float** ya = AllocMatrix(1, m, 1, n);
    float** y2a = AllocMatrix(1, m, 1, n);
    // Knots sit at bin centres: 0.5, 1.5 and so on.
    for (int i = 1; i <= m; ++i)
        rowPos[i] = i - 0.5f;
    for (int j = 1; j <= n; ++j)
        colPos[j] = j - 0.5f;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            ya[i][j] = static_cast<float>(table[i - 1][j - 1]);
    // Must run before the first interpolation, which reads the second derivatives from y2a.
    Spline2DPrepare(rowPos, colPos, ya, m, n, y2a);
    for (const auto& q : queries) {
        float v = 0;
        Spline2DInterpolate(rowPos, colPos, ya, y2a, m, n, static_cast<float>(q[0]), static_cast<float>(q[1]), v);
        EXPECT_NEAR(v, q[2], 5e-5) << q[0] << ", " << q[1];
    }
    FreeMatrix(y2a, 1, m, 1, n);
    FreeMatrix(ya, 1, m, 1, n);
    FreeVector(colPos, 1, n);
    FreeVector(rowPos, 1, m);
}

TEST(Spline2DSmoother, TableIsUpsideDownAndZeroBlocksStayEmpty)
{
    // Four columns of five values; the middle is all zeros.
    const std::vector<double> c0 = {1, 2, 3, 4, 5};
    const std::vector<double> c1 = {2, 0, 0, 0, 1};
    const std::vector<double> c2 = {3, 0, 0, 0, 2};
    const std::vector<double> c3 = {4, 1, 1, 1, 3};
    Spline2DSmoother smoother;
    ASSERT_TRUE(smoother.BuildFromColumns({&c0, &c1, &c2, &c3}));
    EXPECT_EQ(smoother.Rows(), 5);
    EXPECT_EQ(smoother.Columns(), 4);

    float v = -1;
    // Knots reproduce the table: row position 0.5 holds the last elements.
    smoother.Evaluate(0.5f, 0.5f, v);
    EXPECT_NEAR(v, 5.0f, 1e-5f);
    // Evaluate takes the column position first, then the row position. 3.5 is the fourth column
    // and 4.5, the highest row position, its first element, 4.
    smoother.Evaluate(3.5f, 4.5f, v);
    EXPECT_NEAR(v, 4.0f, 1e-5f);
    // Between the zero knots a spline would ring; the smoother keeps 0.
    smoother.Evaluate(1.9f, 2.2f, v);
    EXPECT_EQ(v, 0.0f);
    smoother.Evaluate(2.4f, 3.4f, v);
    EXPECT_EQ(v, 0.0f);

    Spline2DSmoother moved = std::move(smoother);
    // A moved-from smoother is empty, not merely unspecified, while the target answers with the
    // old table: column 0, first element, 1.
    EXPECT_EQ(smoother.Rows(), 0);
    moved.Evaluate(0.5f, 4.5f, v);
    EXPECT_NEAR(v, 1.0f, 1e-5f);
    moved.Free();
    // Evaluating without a table is allowed and writes 0.
    moved.Evaluate(0.5f, 4.5f, v);
    EXPECT_EQ(v, 0.0f);
}

TEST(Spline2DSmoother, BuildsFromAResultGroup)
{
    CPar group("Matrix", PAR_LIST);
    for (int c = 0; c < 3; ++c) {
        auto* column = new CPar("Column", PAR_VECTOR);
        column->m_Values = {1.0 + c, 2.0 + c};
        group.m_SubValues.push_back(column);
    }
    Spline2DSmoother smoother;
    ASSERT_TRUE(smoother.Build(group));
    EXPECT_EQ(smoother.Rows(), 2);
    EXPECT_EQ(smoother.Columns(), 3);
    float v = 0;
    smoother.Evaluate(2.5f, 1.5f, v); // third column, first element
    EXPECT_NEAR(v, 3.0f, 1e-5f);
    // The second column now has one value against two in the others, and a table with uneven
    // columns is refused.
    group.m_SubValues[1]->m_Values.pop_back();
    EXPECT_FALSE(smoother.Build(group));
}

TEST(Spline2DSmoother, ShortColumnIsRefused)
{
    const std::vector<double> a = {1, 2, 3}, b = {1, 2};
    Spline2DSmoother smoother;
    EXPECT_FALSE(smoother.BuildFromColumns({&a, &b}));
    EXPECT_FALSE(smoother.BuildFromColumns({}));
    // A refused build leaves no half-made table behind.
    EXPECT_EQ(smoother.Rows(), 0);
}

TEST(NumericAlloc, OffsetIndexingAndRefusedCounts)
{
    // Both bounds are inclusive, and the element just below the lower one may be written as well:
    // 0 for the range 1 to 4, -4 for the range -3 to 3.
    float* v = AllocVector(1, 4);
    for (int i = 0; i <= 4; ++i) // 0 is the spare element
        v[i] = static_cast<float>(i);
    FreeVector(v, 1, 4);
    float* w = AllocVector(-3, 3);
    w[-4] = w[-3] = w[3] = 1.0f;
    FreeVector(w, -3, 3);
    float** m = AllocMatrix(1, 3, 1, 2);
    m[3][2] = 6.0f;
    m[1][1] = 1.0f;
    // Rows lie one after another in a single block with no spare between them, so row 2 starts
    // exactly two columns after row 1.
    EXPECT_EQ(&m[2][1] - &m[1][1], 2);
    FreeMatrix(m, 1, 3, 1, 2);

    // 5 to 4 is an empty range and counts as an error, as does a length of 2^40.
    EXPECT_THROW(AllocVector(5, 4), CNumericException);
    EXPECT_THROW(AllocVector(1, 1L << 40), CNumericException);
    try {
        // Each dimension alone is moderate; it is their product, 2^40 elements, that must be
        // refused. FAIL is reached only if nothing is thrown.
        AllocMatrix(1, 1L << 20, 1, 1L << 20);
        FAIL();
    } catch (const CNumericException& e) {
        EXPECT_STREQ(e.what(), "allocation failure 2 in matrix()");
    }
}
