// The 3D viewer's arithmetic: box heights, the colour map, number texts,
// normals and the spatial smoothing.
#include "graphics/SceneMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The height is 2 * (z - min) / range - 1. For 4 in the range 0 to 2 that is 2 * 4 / 2 - 1 = 3,
// and for 3.5 in the empty range at 3 it is 2 * 0.5 / 1 - 1 = 0.
TEST(SceneMatrixTest, HeightsMapTheZRangeOntoTheBox)
{
    EXPECT_DOUBLE_EQ(NormalizeSceneZ(0.0, 0.0, 2.0), -1.0);
    EXPECT_DOUBLE_EQ(NormalizeSceneZ(2.0, 0.0, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(NormalizeSceneZ(4.0, 0.0, 2.0), 3.0); // not clamped
    EXPECT_DOUBLE_EQ(NormalizeSceneZ(3.5, 3.0, 3.0), 0.0); // range 0 counts as 1
}

// The map runs from dark blue at -1 to dark red at 1. Heights outside take the colour of the
// nearer end, which matters because the heights themselves are not clamped.
TEST(SceneMatrixTest, ColourMapEndsAndClamps)
{
    struct Case {
        double height;
        float r, g, b;
    } cases[] = {{-1.0, 0.0f, 0.0f, 0.51562f}, {1.0, 0.51562f, 0.0f, 0.0f}, {-5.0, 0.0f, 0.0f, 0.51562f},
                 {7.0, 0.51562f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        float rgb[3];
        SceneValueToColor(c.height, rgb);
        EXPECT_FLOAT_EQ(rgb[0], c.r) << c.height;
        EXPECT_FLOAT_EQ(rgb[1], c.g) << c.height;
        EXPECT_FLOAT_EQ(rgb[2], c.b) << c.height;
    }
    EXPECT_EQ(SceneColorIndex(0.0), 128); // 127.5 rounds half up
    float mid[3];
    // Turns index 128 back into a height, 128 / 127.5 - 1 = 0.0039, to look at the middle of the
    // map, where green dominates.
    SceneValueToColor(SceneColorIndex(0.0) / 127.5 - 1.0, mid);
    EXPECT_GT(mid[1], 0.9f);
}

TEST(SceneMatrixTest, NumberTextsLoseTrailingZeros)
{
    EXPECT_EQ(SceneNumberText(2.5), "2.5");
    EXPECT_EQ(SceneNumberText(3.0), "3");
    // The sign of a negative zero survives the trimming.
    EXPECT_EQ(SceneNumberText(-0.0), "-0");
    EXPECT_EQ(SceneNumberText(10.0), "10");
    // Zeros are dropped only behind a decimal point. Without that rule 120 would turn into 12.
    std::string plain = "120";
    TrimSceneNumberText(plain);
    EXPECT_EQ(plain, "120");
}

TEST(SceneMatrixTest, TriangleNormalsAreUnitOrZero)
{
    const double p1[3] = {0, 0, 0};
    const double p2[3] = {0, 1, 0};
    const double p3[3] = {1, 0, 0};
    double n[3];
    // The order of the corners decides the side. These run clockwise seen from above and give +Z;
    // swapping two of them would turn the normal over.
    ComputeTriangleNormal(p1, p2, p3, n);
    EXPECT_DOUBLE_EQ(n[2], 1.0);
    // Two equal corners span no area. The normal stays zero, since scaling it to unit length would
    // divide by zero.
    ComputeTriangleNormal(p1, p1, p3, n);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], 0.0);
}

// Equal heights have no slope in either direction, so each normal must point straight up, at the
// edges as well, where a cell has fewer neighbours.
TEST(SceneMatrixTest, AFlatSurfaceHasUpwardNormals)
{
    CSceneMatrix m, nx, ny, nz;
    ASSERT_TRUE(m.Allocate(4, 3));
    m.Fill(1.0);
    PrepareSceneNormals(m, 0.0, 2.0, 3, false, nx, ny, nz);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(nz.At(i, j), 1.0, 1e-12) << i << "," << j;
}

TEST(SceneMatrixTest, ValueRangeOfEqualValuesIsWidened)
{
    CSceneMatrix m;
    ASSERT_TRUE(m.Allocate(3, 3));
    m.Fill(3.0);
    m.At(3, 3) = 100.0; // the border does not count
    double lo = 0, hi = 0;
    m.ValueRange(lo, hi);
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 4.0);
}

TEST(SceneMatrixTest, ImpossibleSizesAreRefused)
{
    CSceneMatrix m;
    EXPECT_FALSE(m.Allocate(0, 5));
    // Each size fits an int, but 4e18 entries of 8 bytes are 3.2e19 bytes, more than 64 bits can
    // count. A refused matrix stays empty.
    EXPECT_FALSE(m.Allocate(2000000000, 2000000000));
    EXPECT_EQ(m.NX(), 0);
}

// The weight at distance d is 2 to the power -(2d / radius)^2, so it halves at half the radius.
// For radius 3 that is 0.735 at distance 1 and 0.292 at distance 2. The impulse sits far from the
// edges so that their renormalisation does not disturb the ratios.
TEST(SceneMatrixTest, RadiusThreeSpreadsAnImpulseAsAGaussian)
{
    CSceneMatrix source, fast, direct;
    ASSERT_TRUE(source.Allocate(80, 80));
    source.At(40, 40) = 1.0;
    SmoothSceneMatrix(source, 3.0, fast);
    SmoothSceneMatrixDirect(source, BuildSmoothingKernel(3.0), direct);
    const double centre = fast.At(40, 40);
    EXPECT_NEAR(fast.At(41, 40) / centre, std::exp2(-4.0 / 9.0), 1e-12);
    EXPECT_NEAR(fast.At(42, 40) / centre, std::exp2(-16.0 / 9.0), 1e-12);
    EXPECT_NEAR(fast.At(40, 42) / centre, std::exp2(-16.0 / 9.0), 1e-12);
    // The fast smoothing must agree with the direct sum. The strides take a sample of the entries
    // instead of all of them.
    for (int i = 0; i <= 80; i += 7)
        for (int j = 0; j <= 80; j += 3)
            EXPECT_NEAR(fast.At(i, j), direct.At(i, j), 1e-15) << i << "," << j;
}

// Near an edge part of the kernel falls outside the matrix. Dividing by the sum of the weights
// that remain keeps a constant surface constant, and the loops include the border entries 10 and
// 6.
TEST(SceneMatrixTest, BordersAreRenormalisedNotPulledToZero)
{
    CSceneMatrix source, fast, direct;
    ASSERT_TRUE(source.Allocate(10, 6));
    source.Fill(2.0);
    SmoothSceneMatrix(source, 4.0, fast);
    SmoothSceneMatrixDirect(source, BuildSmoothingKernel(4.0), direct);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 6; ++j) {
            EXPECT_NEAR(fast.At(i, j), 2.0, 1e-12);
            EXPECT_NEAR(direct.At(i, j), 2.0, 1e-12);
        }
}

TEST(SceneMatrixTest, ARadiusOfZeroOrLessCopies)
{
    CSceneMatrix source, display;
    ASSERT_TRUE(source.Allocate(3, 3));
    // The other entries are zero after Allocate. Any smoothing would leak some of the 5 into (0,
    // 1).
    source.At(1, 1) = 5.0;
    for (double radius : {0.0, -2.0}) {
        SmoothSceneMatrix(source, radius, display);
        EXPECT_EQ(display.At(1, 1), 5.0);
        EXPECT_EQ(display.At(0, 1), 0.0);
    }
}

} // namespace
