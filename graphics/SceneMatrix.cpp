/*
 * Stores a grid of values with one extra border row and column, and derives from it the value
 * range, scaled heights, colours, number texts, normals and a smoothed copy. Cells lie in one
 * vector with the second index running fastest, which the smoothing passes depend on. CopyBorder
 * has to run after the values are filled in; ValueRange leaves the border out, while smoothing
 * treats it like any other cell. Normals are computed from heights scaled by NormalizeSceneZ, not
 * from the raw values.
 */
#include "graphics/SceneMatrix.h"

#include "graphics/ColorTables.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

bool CSceneMatrix::Allocate(int nx, int ny)
{
    if (nx <= 0 || ny <= 0)
        return false;
    // A 3 by 2 matrix takes 4 * 3 = 12 entries. Both factors are widened before the product, which
    // could exceed an int.
    const size_t cells = static_cast<size_t>(nx + 1) * static_cast<size_t>(ny + 1);
    try {
        // The new storage is complete before the swap, so a failed allocation leaves the old
        // values and size in place.
        std::vector<double> values(cells, 0.0);
        m_Values.swap(values);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    m_NX = nx;
    m_NY = ny;
    return true;
}

void CSceneMatrix::Fill(double value) { std::fill(m_Values.begin(), m_Values.end(), value); }

void CSceneMatrix::CopyBorder()
{
    if (m_NX <= 0 || m_NY <= 0)
        return;
    for (int j = 0; j < m_NY; ++j)
        At(m_NX, j) = At(m_NX - 1, j);
    // Runs after the first loop and up to m_NX inclusive, so the corner gets the value of the last
    // inner cell.
    for (int i = 0; i <= m_NX; ++i)
        At(i, m_NY) = At(i, m_NY - 1);
}

void CSceneMatrix::ValueRange(double& min, double& max) const
{
    min = 0.0;
    max = 1.0;
    if (m_NX <= 0 || m_NY <= 0)
        return;
    min = max = At(0, 0);
    for (int i = 0; i < m_NX; ++i)
        for (int j = 0; j < m_NY; ++j) {
            min = std::min(min, At(i, j));
            max = std::max(max, At(i, j));
        }
    // A flat matrix of 5.0 reports the range 5.0 to 6.0.
    if (max == min)
        max = min + 1.0;
}

std::string MatrixAllocationMessage(int nx, int ny)
{
    return FormatString("Not enough memory for a matrix of %d by %d cells.", nx, ny);
}

double NormalizeSceneZ(double value, double zmin, double zmax)
{
    double range = zmax - zmin;
    if (range == 0.0)
        range = 1.0;
    // Maps zmin to -1 and zmax to 1: with a range of 0 to 10, 7.5 becomes 0.5. Values outside the
    // range go beyond these limits.
    return (value - zmin) * 2.0 / range - 1.0;
}

// Height -1 gives index 0, 0.5 gives 191 and 1 gives 255; heights outside are clamped to the ends
// of the table.
int SceneColorIndex(double height) { return std::clamp(RoundToNearest((height + 1.0) * 0.5 * 255.0), 0, 255); }

void SceneValueToColor(double height, float rgb[3])
{
    double r = 0;
    double g = 0;
    double b = 0;
    BlueToRedFractions(SceneColorIndex(height), r, g, b);
    rgb[0] = static_cast<float>(r);
    rgb[1] = static_cast<float>(g);
    rgb[2] = static_cast<float>(b);
}

void TrimSceneNumberText(std::string& text)
{
    // Without a decimal point the zeros are significant, and 100 would be cut to 1. With one,
    // 2.500 becomes 2.5 and 3.000 becomes 3.
    if (text.find('.') == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
}

std::string SceneNumberText(double value)
{
    std::string text = FormatString("%.3f", value);
    TrimSceneNumberText(text);
    return text;
}

// Cross product of p3 - p1 and p2 - p1, scaled to length 1. For (0,0,0), (0,1,0) and (1,0,0) it is
// (0,0,1), and swapping the last two points turns it round. A triangle without area gives a zero
// vector.
void ComputeTriangleNormal(const double p1[3], const double p2[3], const double p3[3], double normal[3])
{
    const double u[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    const double v[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length == 0.0)
        length = 1.0;
    for (int k = 0; k < 3; ++k)
        normal[k] /= length;
}

void PrepareSceneNormals(const CSceneMatrix& values, double zmin, double zmax, int graphType, bool allSix,
                         CSceneMatrix& nx, CSceneMatrix& ny, CSceneMatrix& nz)
{
    const int NX = values.NX();
    const int NY = values.NY();
    if (nx.NX() != NX || nx.NY() != NY) {
        nx.Allocate(NX, NY);
        ny.Allocate(NX, NY);
        nz.Allocate(NX, NY);
    }
    // A surface averages up to six triangles around each point, the other graph types up to two.
    const bool surface = allSix || graphType == 3;
    auto point = [&](int i, int j, double p[3]) {
        p[0] = SceneGridCoord(i, NX);
        p[1] = SceneGridCoord(j, NY);
        p[2] = NormalizeSceneZ(values.At(i, j), zmin, zmax);
    };
    for (int i = 0; i < NX; ++i)
        for (int j = 0; j < NY; ++j) {
            double p[3];
            point(i, j, p);
            double sum[3] = {0, 0, 0};
            int count = 0;
            auto add = [&](int i2, int j2, int i3, int j3) {
                double b[3];
                double c[3];
                double n[3];
                point(i2, j2, b);
                point(i3, j3, c);
                // The neighbours in the calls below are ordered so that on a flat grid all normals
                // point to the same side. Swapping a pair would make its triangle cancel another
                // in the sum.
                ComputeTriangleNormal(p, b, c, n);
                for (int k = 0; k < 3; ++k)
                    sum[k] += n[k];
                ++count;
            };
            if (i < NX - 1 && j < NY - 1)
                add(i, j + 1, i + 1, j);
            if (surface && i < NX - 1 && j > 0) {
                add(i + 1, j, i + 1, j - 1);
                add(i + 1, j - 1, i, j - 1);
            }
            if (surface && i > 0 && j < NY - 1)
                add(i - 1, j + 1, i, j + 1);
            if (i > 0)
                add(i - 1, j, i - 1, j + 1);
            if (surface && i > 0 && j > 0)
                add(i, j - 1, i - 1, j);
            // With surface off, the point at i = 0 and the last j has no triangle, and the average
            // would divide by zero.
            if (count == 0)
                continue;
            nx.At(i, j) = sum[0] / count;
            ny.At(i, j) = sum[1] / count;
            nz.At(i, j) = sum[2] / count;
        }
}

std::vector<double> BuildSmoothingKernel(double radius)
{
    std::vector<double> kernel(static_cast<size_t>(kSmoothSide * kSmoothSide), 0.0);
    // The negated test also catches a NaN radius; the kernel is then all zeros.
    if (!(radius > 0.0))
        return kernel;
    const double r2 = radius * radius;
    for (int a = -kSmoothHalf; a < kSmoothHalf; ++a)
        for (int b = -kSmoothHalf; b < kSmoothHalf; ++b)
            kernel[static_cast<size_t>((a + kSmoothHalf) * kSmoothSide + b + kSmoothHalf)] =
                std::exp2(-4.0 * (a * a + b * b) / r2);
    return kernel;
}

namespace {

bool SameShape(const CSceneMatrix& a, CSceneMatrix& b)
{
    // Storage of the right shape is reused; otherwise the target is allocated anew.
    if (b.NX() == a.NX() && b.NY() == a.NY())
        return true;
    return b.Allocate(a.NX(), a.NY());
}

} // namespace

void SmoothSceneMatrixDirect(const CSceneMatrix& source, const std::vector<double>& kernel, CSceneMatrix& display)
{
    if (!SameShape(source, display))
        return;
    const int lastI = source.NX();
    const int lastJ = source.NY();
    // Results are gathered apart from the display, so source and display may be the same matrix
    // without smoothed cells feeding later sums.
    std::vector<double> out(static_cast<size_t>(lastI + 1) * static_cast<size_t>(lastJ + 1), 0.0);
    for (int i = 0; i <= lastI; ++i)
        for (int j = 0; j <= lastJ; ++j) {
            double sum = 0.0;
            double weights = 0.0;
            for (int a = -kSmoothHalf; a < kSmoothHalf; ++a) {
                const int x = i + a;
                if (x < 0 || x > lastI)
                    continue;
                for (int b = -kSmoothHalf; b < kSmoothHalf; ++b) {
                    const int y = j + b;
                    if (y < 0 || y > lastJ)
                        continue;
                    const double w = kernel[static_cast<size_t>((a + kSmoothHalf) * kSmoothSide + b + kSmoothHalf)];
                    sum += w * source.At(x, y);
                    // Only weights of cells inside the grid are counted, so dividing by them keeps
                    // a constant matrix constant right up to its edges.
                    weights += w;
                }
            }
            out[static_cast<size_t>(i) * static_cast<size_t>(lastJ + 1) + j] = weights > 0.0 ? sum / weights : 0.0;
        }
    std::copy(out.begin(), out.end(), display.Data());
}

void SmoothSceneMatrix(const CSceneMatrix& source, double radius, CSceneMatrix& display)
{
    if (!SameShape(source, display))
        return;
    const int cols = source.NX() + 1;
    const int rows = source.NY() + 1;
    const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    // Without a positive radius the values are copied unchanged, border included.
    if (!(radius > 0.0)) {
        std::copy(source.Data(), source.Data() + cells, display.Data());
        return;
    }
    // The weights factor into g(a) g(b) and the cells inside the grid form a
    // rectangle, so sums and weight sums both split into two passes.
    double g[kSmoothSide];
    for (int a = -kSmoothHalf; a < kSmoothHalf; ++a)
        g[a + kSmoothHalf] = std::exp2(-4.0 * a * a / (radius * radius));
    // Sum of the one-dimensional weights that fall inside the grid around i. The product of the
    // two sums for i and j is the total weight that SmoothSceneMatrixDirect adds up cell by cell.
    auto weightSum = [&](int i, int last) {
        double s = 0.0;
        for (int a = std::max(-kSmoothHalf, -i); a < kSmoothHalf && i + a <= last; ++a)
            s += g[a + kSmoothHalf];
        return s;
    };
    std::vector<double> wi(static_cast<size_t>(cols));
    std::vector<double> wj(static_cast<size_t>(rows));
    for (int i = 0; i < cols; ++i)
        wi[static_cast<size_t>(i)] = weightSum(i, cols - 1);
    for (int j = 0; j < rows; ++j)
        wj[static_cast<size_t>(j)] = weightSum(j, rows - 1);

    // Along each column (entries are contiguous).
    std::vector<double> pass(cells, 0.0);
    const double* src = source.Data();
    for (int i = 0; i < cols; ++i) {
        const double* in = src + static_cast<size_t>(i) * rows;
        double* out = pass.data() + static_cast<size_t>(i) * rows;
        for (int j = 0; j < rows; ++j) {
            // The window is clipped to the column: at j = 0 no negative offset is left, at the
            // last j no positive one.
            const int from = std::max(-kSmoothHalf, -j);
            const int to = std::min(kSmoothHalf - 1, rows - 1 - j);
            double s = 0.0;
            for (int b = from; b <= to; ++b)
                s += g[b + kSmoothHalf] * in[j + b];
            out[j] = s;
        }
    }
    // Across the columns: whole columns at a time, so the inner loop runs
    // over contiguous entries.
    double* dst = display.Data();
    // The second pass accumulates, so it has to start from zero. By now it reads only from pass,
    // not from the source.
    std::fill(dst, dst + cells, 0.0);
    for (int i = 0; i < cols; ++i) {
        double* out = dst + static_cast<size_t>(i) * rows;
        const int from = std::max(-kSmoothHalf, -i);
        const int to = std::min(kSmoothHalf - 1, cols - 1 - i);
        for (int a = from; a <= to; ++a) {
            const double w = g[a + kSmoothHalf];
            const double* in = pass.data() + static_cast<size_t>(i + a) * rows;
            for (int j = 0; j < rows; ++j)
                out[j] += w * in[j];
        }
        // Both passes hold raw weighted sums; the one division comes after the last neighbouring
        // column has been added. Apart from rounding, the result matches the direct method with a
        // kernel of the same radius.
        for (int j = 0; j < rows; ++j) {
            const double weights = wi[static_cast<size_t>(i)] * wj[static_cast<size_t>(j)];
            out[j] = weights > 0.0 ? out[j] / weights : 0.0;
        }
    }
}
