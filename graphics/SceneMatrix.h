#pragma once
// The value matrices of the 3D viewer and the arithmetic of its scene that
// needs no OpenGL: box heights, the colour map, vertex normals, number
// texts and the spatial Gaussian smoothing.

#include <string>
#include <vector>

// (NX + 1) x (NY + 1) doubles, column i entry j; column NX and entry NY are
// the border that the drawing reads past the last row.
class CSceneMatrix {
public:
    // Zeros of the new size; false (the matrix unchanged) when the size is not
    // positive or the memory cannot be had.
    bool Allocate(int nx, int ny);
    int NX() const { return m_NX; }
    int NY() const { return m_NY; }
    int Stride() const { return m_NY + 1; }
    double& At(int i, int j) { return m_Values[static_cast<size_t>(i) * static_cast<size_t>(m_NY + 1) + j]; }
    double At(int i, int j) const { return m_Values[static_cast<size_t>(i) * static_cast<size_t>(m_NY + 1) + j]; }
    double* Data() { return m_Values.data(); }
    const double* Data() const { return m_Values.data(); }
    void Fill(double value);
    // The border column and entry repeat the last ones.
    void CopyBorder();
    // Smallest and largest value of the inner NX x NY cells; max = min + 1
    // when they are equal.
    void ValueRange(double& min, double& max) const;

private:
    int m_NX = 0;
    int m_NY = 0;
    std::vector<double> m_Values;
};

// "Not enough memory for a matrix of %d by %d cells."
std::string MatrixAllocationMessage(int nx, int ny);

// Box height of a value: (v - min) * 2 / (max - min) - 1, a range of 0 counting as 1.
double NormalizeSceneZ(double value, double zmin, double zmax);
// Colour-map entry of a box height: round half up of (v + 1) * 127.5, clamped.
int SceneColorIndex(double height);
void SceneValueToColor(double height, float rgb[3]);
// "2.500" -> "2.5", "3.000" -> "3"; a text without a point stays.
void TrimSceneNumberText(std::string& text);
// "%.3f" trimmed.
std::string SceneNumberText(double value);
// Unit vector of (P3 - P1) x (P2 - P1); the zero vector for a degenerate triangle.
void ComputeTriangleNormal(const double p1[3], const double p2[3], const double p3[3], double normal[3]);
// Grid coordinate of point i of n: (i + 0.5) * 2 / n - 1.
inline double SceneGridCoord(int i, int n) { return (i + 0.5) * 2.0 / n - 1.0; }

// Vertex normals of the display matrix (Surface uses them): the mean of the
// normals of up to six triangles around each point; allSix takes the
// Surface rows whatever the graph type (the animation does).
void PrepareSceneNormals(const CSceneMatrix& values, double zmin, double zmax, int graphType, bool allSix,
                         CSceneMatrix& nx, CSceneMatrix& ny, CSceneMatrix& nz);

// Bytes per row of a bitmap of that many bits per row, rows padded to 32 bits.
inline int DibRowBytes(int bits) { return (bits + 31) / 32 * 4; }

// The 64 x 64 Gaussian weights 2^(-4 (a^2 + b^2) / r^2) for a, b from -32 to
// 31, r being the full width at half maximum in cells.
inline constexpr int kSmoothHalf = 32;
inline constexpr int kSmoothSide = 64;
std::vector<double> BuildSmoothingKernel(double radius);
// Display from source: each cell the weighted mean over the kernel cells
// inside the grid, border included. A radius of 0 or less copies.
// The separable form gives the same values up to rounding.
void SmoothSceneMatrix(const CSceneMatrix& source, double radius, CSceneMatrix& display);
void SmoothSceneMatrixDirect(const CSceneMatrix& source, const std::vector<double>& kernel, CSceneMatrix& display);
