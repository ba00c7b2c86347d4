/*
 * Checks JacobiEigen, which finds eigenvalues and eigenvectors of a symmetric matrix, and
 * SortEigen, which puts them in descending order. Both take 1-based arrays, so index 0 is spare
 * throughout. JacobiEigen leaves its values unsorted, so a comparison by rank needs SortEigen
 * first.
 */
#include "analyses/numeric/Eigen.h"

#include "tests/support/ReferenceTable.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// 1-based square matrix of doubles over contiguous storage.
class CMatrix {
public:
    explicit CMatrix(int n)
        : m_Storage(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0), m_Rows(static_cast<std::size_t>(n + 1))
    {
        // The row pointers lead into m_Storage, so a copied matrix would still point at the
        // storage of its source; pass Rows() instead.
        for (int r = 0; r <= n; ++r)
            m_Rows[r] = m_Storage.data() + static_cast<std::size_t>(r) * (n + 1);
    }
    double** Rows() { return m_Rows.data(); }
    double* operator[](int r) { return m_Rows[r]; }

private:
    std::vector<double> m_Storage;
    std::vector<double*> m_Rows;
};

} // namespace

TEST(JacobiEigen, MatchesNumpyUpToSign)
{
    for (int n : {4, 12}) {
        const auto rows = ReadReferenceTable("eigen_" + std::to_string(n) + ".txt");
        // The table holds n matrix rows, one row of eigenvalues and n rows with the vectors as
        // columns: 9 rows for n = 4.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(2 * n + 1));
        CMatrix a(n), v(n);
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c)
                a[r][c] = rows[r - 1][c - 1];
        std::vector<double> d(n + 1);
        int rotations = 0;
        JacobiEigen(a.Rows(), n, d.data(), v.Rows(), rotations);
        SortEigen(d.data(), v.Rows(), n);
        EXPECT_GT(rotations, 0);
        // The largest eigenvalue makes the tolerance relative.
        const double scale = rows[n][0];
        for (int c = 1; c <= n; ++c) {
            EXPECT_NEAR(d[c], rows[n][c - 1], 1e-10 * scale) << "n " << n << " value " << c;
            // Same vector or its negative.
            double dot = 0.0;
            // An eigenvector's sign is arbitrary, so the dot product picks the one that matches
            // the reference.
            for (int r = 1; r <= n; ++r)
                dot += v[r][c] * rows[n + r][c - 1];
            const double sign = dot < 0 ? -1.0 : 1.0;
            for (int r = 1; r <= n; ++r)
                EXPECT_NEAR(v[r][c], sign * rows[n + r][c - 1], 1e-8) << "n " << n << " vector " << c;
        }
    }
}

TEST(JacobiEigen, WorksBeyondAThousandVariables)
{
    // Two coupled pairs in a diagonal matrix of 1200: the eigenvalues of each
    // 2 x 2 block, the rest untouched.
    const int n = 1200;
    CMatrix a(n), v(n);
    for (int i = 1; i <= n; ++i)
        a[i][i] = 1.0 + i;
    a[1][n] = a[n][1] = 3.0;       // block of 2 and 1201
    a[500][1100] = a[1100][500] = 0.5; // block of 501 and 1101
    std::vector<double> d(n + 1);
    int rotations = 0;
    JacobiEigen(a.Rows(), n, d.data(), v.Rows(), rotations);
    // For a block [p c; c q] the eigenvalues are mean ± half. The first block gives about 1.9925
    // and 1201.0075.
    auto pair = [](double p, double q, double c) {
        const double mean = (p + q) / 2, half = std::sqrt((q - p) * (q - p) / 4 + c * c);
        return std::pair{mean - half, mean + half};
    };
    const auto [low1, high1] = pair(2.0, 1201.0, 3.0);
    const auto [low2, high2] = pair(501.0, 1101.0, 0.5);
    // Before sorting, each eigenvalue stands at the diagonal place it came from.
    EXPECT_NEAR(d[1], low1, 1e-9);
    EXPECT_NEAR(d[n], high1, 1e-9);
    EXPECT_NEAR(d[500], low2, 1e-9);
    EXPECT_NEAR(d[1100], high2, 1e-9);
    EXPECT_DOUBLE_EQ(d[700], 701.0);
    SortEigen(d.data(), v.Rows(), n);
    EXPECT_NEAR(d[1], high1, 1e-9);
    // The coupling turns the vector by only about 3 / 1199, so its component n stays close to 1.
    EXPECT_NEAR(std::fabs(v[n][1]), 1.0, 1e-4);
}

TEST(SortEigen, DescendingWithColumnsMovedAlong)
{
    CMatrix v(3);
    // The largest value, 3, is in column 2, so that column must come first.
    std::vector<double> d = {0, 1, 3, 2};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            v[r][c] = 10 * r + c;
    SortEigen(d.data(), v.Rows(), 3);
    EXPECT_EQ(d, (std::vector<double>{0, 3, 2, 1}));
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(v[r][1], 10 * r + 2);
        EXPECT_EQ(v[r][2], 10 * r + 3);
        EXPECT_EQ(v[r][3], 10 * r + 1);
    }
}
