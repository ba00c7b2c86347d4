/*
 * Finds the eigenvalues and eigenvectors of a symmetric matrix by rotating its off-diagonal
 * entries to zero, sweep after sweep. JacobiEigen leaves the values unordered; SortEigen, called
 * afterwards on the same d and v, orders them and keeps each vector with its value.
 */
#include "analyses/numeric/Eigen.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr int kMaxSweeps = 50;

// Both entries are read before either is written, since each new value needs both old ones.
inline void Rotate(double** a, int i, int j, int k, int l, double s, double tau)
{
    const double g = a[i][j];
    const double h = a[k][l];
    a[i][j] = g - s * (h + g * tau);
    a[k][l] = h + s * (g - h * tau);
}

} // namespace

void JacobiEigen(double** a, int n, double* d, double** v, int& rotations)
{
    rotations = 0;
    if (n < 1)
        return;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // b holds the diagonal as it stood at the start of a sweep and z gathers the sweep's changes
    // to it.
    std::vector<double> b(size);
    std::vector<double> z(size, 0.0);
    for (int p = 1; p <= n; ++p) {
        for (int q = 1; q <= n; ++q)
            v[p][q] = 0.0;
        v[p][p] = 1.0;
        b[p] = d[p] = a[p][p];
    }
    const double nn = static_cast<double>(n) * static_cast<double>(n);
    for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
        double sm = 0.0;
        for (int p = 1; p < n; ++p)
            for (int q = p + 1; q <= n; ++q)
                sm += std::fabs(a[p][q]);
        if (sm == 0.0)
            return;
        // The first three sweeps rotate just the larger entries; from the fourth on, anything
        // nonzero.
        const double threshold = sweep < 4 ? 0.2 * sm / nn : 0.0;
        for (int p = 1; p < n; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // Off-diagonal entries too small to change the diagonal go.
                if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0.0;
                    continue;
                }
                if (!(std::fabs(a[p][q]) > threshold))
                    continue;
                double h = d[q] - d[p];
                double t;
                // When h dwarfs the entry, the quotient is accurate enough and theta, whose square
                // could overflow, is not needed.
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    const double theta = 0.5 * h / a[p][q];
                    // The smaller root, which keeps the angle within 45 degrees. Diagonal 2, 2
                    // with entry 1 gives theta = 0 and t = 1, and the diagonal becomes 1, 3.
                    t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                    if (theta < 0.0)
                        t = -t;
                }
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = t * c;
                const double tau = s / (1.0 + c);
                h = t * a[p][q];
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                a[p][q] = 0.0;
                // Three loops, so that only entries above the diagonal are touched; d stands in
                // for the diagonal of a.
                for (int j = 1; j < p; ++j)
                    Rotate(a, j, p, j, q, s, tau);
                for (int j = p + 1; j < q; ++j)
                    Rotate(a, p, j, j, q, s, tau);
                for (int j = q + 1; j <= n; ++j)
                    Rotate(a, p, j, q, j, s, tau);
                for (int j = 1; j <= n; ++j)
                    Rotate(v, j, p, j, q, s, tau);
                ++rotations;
            }
        }
        // Rebuilding d from the summed changes keeps rounding errors of single rotations from
        // piling up.
        for (int p = 1; p <= n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0;
        }
    }
}

void SortEigen(double* d, double** v, int n)
{
    for (int i = 1; i < n; ++i) {
        int k = i;
        double largest = d[i];
        for (int j = i + 1; j <= n; ++j) {
            // Among equal values the last one is taken, so ties can change their order.
            if (d[j] >= largest) {
                k = j;
                largest = d[j];
            }
        }
        if (k == i)
            continue;
        d[k] = d[i];
        d[i] = largest;
        for (int j = 1; j <= n; ++j) {
            const double t = v[j][i];
            v[j][i] = v[j][k];
            v[j][k] = t;
        }
    }
}
