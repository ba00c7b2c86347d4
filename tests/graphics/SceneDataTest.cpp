// Analysis results as 3D matrices: stacks of histograms, one result
// matrix, z-scores, names and the Z range.
#include "graphics/SceneData.h"

#include "document/Par.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A result: data column, then the two numbers of its axis range.
CPar* Histogram(const std::string& name, std::vector<double> values, double lo = 0.0, double hi = 1.0)
{
    auto* r = new CPar(name.c_str(), PAR_LIST);
    r->m_Name = name;
    auto* data = new CPar("data", PAR_VECTOR);
    data->m_Values = std::move(values);
    r->m_SubValues = {data, new CPar("XMin", lo), new CPar("XMax", hi)};
    return r;
}

// Packs columns of possibly unequal length into one result. The first child lists the columns and
// the next two carry lo and hi, while rangeLo and rangeHi go to m_Low and m_High. Keeping the two
// ranges apart lets a test tell which of them ends up on X and which on Y.
CPar* Matrix(std::vector<std::vector<double>> columns, double lo, double hi, double rangeLo, double rangeHi)
{
    auto* r = new CPar("m", PAR_LIST);
    auto* data = new CPar("data", PAR_LIST);
    for (auto& c : columns) {
        auto* v = new CPar("c", PAR_VECTOR);
        v->m_Values = std::move(c);
        data->m_SubValues.push_back(v);
    }
    r->m_SubValues = {data, new CPar("a", lo), new CPar("b", hi)};
    r->m_Low = rangeLo;
    r->m_High = rangeHi;
    return r;
}

// Owns the results of a test. An ASSERT that fails returns from the test at once, and the
// destructor still frees them.
struct Results {
    std::vector<CPar*> m_List;
    ~Results()
    {
        for (CPar* p : m_List)
            delete p;
    }
};

TEST(SceneDataTest, AStackHasOneRowPerResultFromTheFirstShown)
{
    Results r;
    for (int k = 0; k < 10; ++k)
        r.m_List.push_back(Histogram("N" + std::to_string(k), {1.0 * k, 2.0 * k, 3.0 * k}, -0.5, 0.5));
    int clicked = 3;
    // Of the results N0 to N9, the third argument 5 makes N5 the first row, so five rows of three
    // bins remain.
    const SceneHistogramData d = BuildSceneHistogramData(0, r.m_List, 5, clicked, 0);
    ASSERT_TRUE(d.m_Built);
    EXPECT_EQ(clicked, 3); // stacks leave the clicked cell alone
    EXPECT_EQ(d.m_Source.NX(), 5);
    EXPECT_EQ(d.m_Source.NY(), 3);
    ASSERT_EQ(d.m_Names.size(), 5u);
    EXPECT_EQ(d.m_Names[0], "N5");
    // A stack has no X range. The results' own range, -0.5 to 0.5, goes to Y, along the bins.
    EXPECT_EQ(d.m_XMin, 0.0);
    EXPECT_EQ(d.m_XMax, 0.0);
    EXPECT_EQ(d.m_YMin, -0.5);
    EXPECT_EQ(d.m_YMax, 0.5);
    // Row 1 is N6 and bin 2 holds 3 * k, so 3 * 6 = 18.
    EXPECT_EQ(d.m_Source.At(1, 2), 18.0);
    // The matrix has one entry more than NX and NY in each direction, and it repeats the last
    // value: N9 ends in 3 * 9 = 27.
    EXPECT_EQ(d.m_Source.At(5, 2), 27.0); // border column
    EXPECT_EQ(d.m_Source.At(4, 3), 27.0); // border entry
    // Only the rows shown count: the smallest value is 1 * 5. Counting N0 would give 0.
    EXPECT_EQ(d.m_ZMin, 5.0);
    EXPECT_EQ(d.m_ZMax, 27.0);
}

TEST(SceneDataTest, SeventyResultsNameOnlySixtyFour)
{
    Results r;
    for (int k = 0; k < 70; ++k)
        r.m_List.push_back(Histogram(std::string(80, 'a') + std::to_string(k), {1.0}));
    int clicked = -1;
    const SceneHistogramData d = BuildSceneHistogramData(1, r.m_List, 0, clicked, 0);
    EXPECT_EQ(d.m_Source.NX(), 70);
    // The rows are not limited, only the names are. Each name here is longer than 80 characters
    // and is cut to 63.
    ASSERT_EQ(d.m_Names.size(), 64u);
    EXPECT_EQ(d.m_Names[0].size(), 63u);
}

TEST(SceneDataTest, VariationsAreZScoresAndAFlatRowIsZero)
{
    Results r;
    r.m_List.push_back(Histogram("a", {1.0, 3.0}));
    r.m_List.push_back(Histogram("b", {4.0, 4.0}));
    int clicked = -1;
    const SceneHistogramData d = BuildSceneHistogramData(2, r.m_List, 0, clicked, 1);
    // Row a has mean 2 and deviation 1 when the squares are divided by n, so 1 becomes (1 - 2) / 1
    // = -1. Dividing by n - 1 would give about -0.71.
    EXPECT_DOUBLE_EQ(d.m_Source.At(0, 0), -1.0);
    EXPECT_DOUBLE_EQ(d.m_Source.At(0, 1), 1.0);
    // Row b has deviation 0, so its scores are set to 0 instead of dividing by it.
    EXPECT_EQ(d.m_Source.At(1, 0), 0.0);
    EXPECT_EQ(d.m_Source.At(1, 1), 0.0);
}

TEST(SceneDataTest, AllEqualValuesGetTheRangeThreeToFour)
{
    Results r;
    r.m_List.push_back(Histogram("a", {3.0, 3.0, 3.0}));
    int clicked = -1;
    const SceneHistogramData d = BuildSceneHistogramData(0, r.m_List, 0, clicked, 0);
    // A range of zero would leave no height to scale by, so the maximum becomes the minimum plus
    // 1.
    EXPECT_EQ(d.m_ZMin, 3.0);
    EXPECT_EQ(d.m_ZMax, 4.0);
}

TEST(SceneDataTest, EmptyOrMissingResultsChangeNothing)
{
    Results r;
    r.m_List.push_back(Histogram("a", {}));
    int clicked = -1;
    // Three ways to have nothing to show: a result without values, a first shown index just past
    // the only result, and a matrix type whose first shown index lies far past it.
    EXPECT_FALSE(BuildSceneHistogramData(0, r.m_List, 0, clicked, 0).m_Shown);
    EXPECT_FALSE(BuildSceneHistogramData(0, r.m_List, 1, clicked, 0).m_Shown);
    EXPECT_FALSE(BuildSceneHistogramData(17, r.m_List, 3, clicked, 0).m_Shown);
    // Shown and built are separate flags: type 9 reports itself as shown even with this empty
    // result, but no matrix is made for it.
    const SceneHistogramData other = BuildSceneHistogramData(9, r.m_List, 0, clicked, 0);
    EXPECT_TRUE(other.m_Shown);
    EXPECT_FALSE(other.m_Built);
}

TEST(SceneDataTest, MatrixTypesTakeTheClickedResultOrTheFirst)
{
    Results r;
    r.m_List.push_back(Matrix({{1, 2, 3}, {4, 5, 6}}, 10, 20, 30, 40));
    r.m_List.push_back(Matrix({{7, 8}}, 11, 21, 31, 41));
    // The index is passed by reference: the builder uses it up and resets it to -1. Index 1 picks
    // the second matrix, which has one column of two values.
    int clicked = 1;
    SceneHistogramData d = BuildSceneHistogramData(17, r.m_List, 0, clicked, 0);
    EXPECT_EQ(clicked, -1);
    EXPECT_EQ(d.m_Source.NX(), 1);
    EXPECT_EQ(d.m_Source.NY(), 2);
    EXPECT_EQ(d.m_XMin, 31.0); // the result's own column range on X
    EXPECT_EQ(d.m_YMax, 21.0);
    clicked = 5; // past the last result: the first shown
    d = BuildSceneHistogramData(24, r.m_List, 0, clicked, 0);
    EXPECT_EQ(clicked, -1);
    EXPECT_EQ(d.m_Source.NX(), 2);
    EXPECT_EQ(d.m_Source.NY(), 3);
    EXPECT_EQ(d.m_Source.At(1, 2), 6.0);
    EXPECT_EQ(d.m_XMin, 10.0); // spectrograms swap the ranges
    EXPECT_EQ(d.m_YMin, 30.0);
}

// Here the matrix is transposed compared with the other matrix types, and both axes take the range
// of the two number children, -1 to 1, not the zeros in m_Low and m_High.
TEST(SceneDataTest, JointPsthRunsAlongAColumn)
{
    Results r;
    r.m_List.push_back(Matrix({{1, 2}, {3}}, -1, 1, 0, 0));
    int clicked = -1;
    const SceneHistogramData d = BuildSceneHistogramData(7, r.m_List, 0, clicked, 0);
    ASSERT_TRUE(d.m_Built);
    EXPECT_EQ(d.m_Source.At(1, 0), 2.0); // value j of column i at (j, i)
    EXPECT_EQ(d.m_Source.At(0, 1), 3.0);
    EXPECT_EQ(d.m_Source.At(1, 1), 0.0); // the short column stops early
    EXPECT_EQ(d.m_XMin, -1.0);
    EXPECT_EQ(d.m_YMax, 1.0);
}

} // namespace
