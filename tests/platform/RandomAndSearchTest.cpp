/*
 * Pins the exact output of a seeded random generator and the answers of lookups in sorted int
 * arrays. The random tests share one generator state, so they reseed it before a draw they
 * compare, apart from the single draw taken during static initialization. The search tests go from
 * small tables to large generated arrays checked against std::lower_bound, then to ranges and
 * nearest matches. A hint may be wrong or outside the array and must not change the index
 * returned.
 */
#include "platform/RandomAndSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// Drawn before any test can seed the generator.
const double g_firstUnseededDraw = RandomUniform();

// Serves as the reference answer: the index of the first element not less than t, or v.size() when
// there is none.
int LowerBound(const std::vector<int>& v, int t)
{
    return static_cast<int>(std::lower_bound(v.begin(), v.end(), t) - v.begin());
}
} // namespace

TEST(Random, SequenceIsFixedBySeed)
{
    // The state starts at 17: 17 * 1664525 + 1013904223 = 1042201148.
    EXPECT_EQ(g_firstUnseededDraw, static_cast<double>(1042201148u & 0x7FFFFF) / 8388608.0);

    SetRandomSeed(0);
    // With seed 0 the multiplier drops out and the state becomes the increment, 1013904223 or
    // 0x3C6EF35F; its low 23 bits, 0x6EF35F, are 7271263.
    EXPECT_EQ(RandomUniform(), 7271263.0 / 8388608.0); // state 0x3C6EF35F
    SetRandomSeed(0);
    const double first = RandomUniform();
    for (int i = 0; i < 1000; ++i) {
        const double u = RandomUniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Scaling by 2^23 is exact in a double, so a whole number here proves that the draw is a
        // multiple of 1/8388608.
        ASSERT_EQ(u * 8388608.0, std::floor(u * 8388608.0));
    }
    SetRandomSeed(0);
    EXPECT_EQ(RandomUniform(), first);

    SetRandomSeed(-3);
    const double u = RandomUniform();
    SetRandomSeed(-3);
    // One uniform draw feeds one exponential draw, so reseeding gives both the same u. The tiny
    // addend keeps the logarithm finite when u is 0, at about -87.4.
    EXPECT_DOUBLE_EQ(RandomExponential(2.0), -std::log(u + 1.1e-38) * 2.0);
}

TEST(Search, SmallArrayAndHints)
{
    const int v[] = {10, 20, 30};
    // A t between two elements gives the later index (21 gives 2), and a t above the last gives
    // the count, 3.
    const struct {
        int t, expected;
    } cases[] = {{20, 1}, {21, 2}, {5, 0}, {31, 3}, {10, 0}, {30, 2}, {29, 2}, {11, 1}};
    for (const auto& c : cases)
        for (int hint : {-5, 0, 1, 2, 3, 100})
            EXPECT_EQ(FindFirstAtOrAfter(v, 3, c.t, hint), c.expected) << c.t << " hint " << hint;
    EXPECT_EQ(FindFirstAtOrAfter(nullptr, 3, 5, 0), 0);
    EXPECT_EQ(FindFirstAtOrAfter(v, 0, 50, 0), 0);
    EXPECT_EQ(FindFirstAtOrAfterInVector({}, 5, 0), 0);
    EXPECT_EQ(FindFirstAtOrAfterInVector({10, 20, 30}, 25, 7), 2);
}

TEST(Search, MatchesLowerBoundOnLongArrays)
{
    std::mt19937 rng(5);
    // Evenly spread, clustered and extreme values; then values repeated up
    // to 40 times (markers keep their repeats), where the first of the
    // repeats must come back whatever the hint.
    std::vector<std::vector<int>> arrays(5);
    // The random part is 0 to 29, so neighbours differ by 8 to 66 and the values stay strictly
    // increasing.
    for (int i = 0; i < 5000; ++i)
        arrays[0].push_back(i * 37 + static_cast<int>(rng() % 30));
    // A dense run from 0 to 4899 is followed by 100 values in steps of a million, which makes a
    // position estimated from the values alone badly wrong.
    for (int i = 0; i < 5000; ++i)
        arrays[1].push_back(i < 4900 ? i : 1000000 * (i - 4899));
    arrays[2] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (int i = 0; i < 3000; ++i)
        arrays[3].insert(arrays[3].end(), 1 + rng() % (i % 7 == 0 ? 40 : 3), i * 11);
    arrays[4] = {INT_MIN, INT_MIN, 5, 5, 5, 5, INT_MAX, INT_MAX};
    for (size_t a = 0; a < arrays.size(); ++a) {
        std::vector<int>& v = arrays[a];
        std::sort(v.begin(), v.end());
        if (a < 3)
            v.erase(std::unique(v.begin(), v.end()), v.end());
        const int n = static_cast<int>(v.size());
        for (int k = 0; k < 20000; ++k) {
            int t = static_cast<int>(rng());
            // Odd rounds aim at an element or one to either side of it, where off-by-one errors
            // show. The sum is made in long long and clamped because INT_MIN - 1 and INT_MAX + 1
            // do not fit an int.
            if (k % 2)
                t = static_cast<int>(std::clamp<long long>(
                    static_cast<long long>(v[rng() % v.size()]) + static_cast<long long>(rng() % 3) - 1, INT_MIN,
                    INT_MAX));
            // Hints run from -10 to n + 9, so some fall outside the array at both ends.
            const int hint = static_cast<int>(rng() % (n + 20)) - 10;
            ASSERT_EQ(FindFirstAtOrAfter(v.data(), n, t, hint), LowerBound(v, t)) << t << " hint " << hint;
        }
    }
}

TEST(Search, TimestampRange)
{
    const int v[] = {10, 20, 30};
    // The range holds a <= t < b, with last one past its end: 10 to 30 selects indexes 0 and 1.
    // When a equals b the value itself is selected, so 20 to 20 gives 1 to 2. An empty range
    // returns 0 but still sets both indexes to the same position.
    const struct {
        int a, b, result, first, last;
    } cases[] = {{10, 30, 1, 0, 2}, {20, 20, 1, 1, 2}, {25, 25, 0, 2, 2}, {31, 40, 0, 3, 3},
                 {0, 10, 0, 0, 0},  {0, 11, 1, 0, 1},  {15, 100, 1, 1, 3}};
    for (const auto& c : cases) {
        int first = -1, last = -1;
        EXPECT_EQ(FindTimestampRange(v, 3, c.a, c.b, 0, first, last), c.result) << c.a << "," << c.b;
        EXPECT_EQ(first, c.first) << c.a << "," << c.b;
        EXPECT_EQ(last, c.last) << c.a << "," << c.b;
        int vf = -1, vl = -1;
        EXPECT_EQ(FindTimestampRangeInVector({10, 20, 30}, c.a, c.b, 99, vf, vl), c.result);
        EXPECT_EQ(vf, c.first);
        EXPECT_EQ(vl, c.last);
    }
    // Repeats on both edges: all of those at a, none of those at b; a == b
    // selects every repeat.
    const int r[] = {10, 10, 20, 20, 20, 30, 30};
    const struct {
        int a, b, result, first, last;
    } repeats[] = {{10, 30, 1, 0, 5}, {20, 20, 1, 2, 5}, {10, 10, 1, 0, 2}, {30, 30, 1, 5, 7},
                   {20, 31, 1, 2, 7}, {11, 20, 0, 2, 2}, {25, 25, 0, 5, 5}};
    for (const auto& c : repeats) {
        for (int hint : {-1, 0, 1, 3, 6}) {
            int first = -1, last = -1;
            EXPECT_EQ(FindTimestampRange(r, 7, c.a, c.b, hint, first, last), c.result) << c.a << "," << c.b;
            EXPECT_EQ(first, c.first) << c.a << "," << c.b << " hint " << hint;
            EXPECT_EQ(last, c.last) << c.a << "," << c.b << " hint " << hint;
        }
    }
    // With a == b == INT_MAX the end cannot be found by searching for b + 1, which would overflow,
    // yet both repeats must be selected.
    const int top[] = {1, INT_MAX, INT_MAX};
    int topFirst = -1, topLast = -1;
    EXPECT_EQ(FindTimestampRange(top, 3, INT_MAX, INT_MAX, 0, topFirst, topLast), 1);
    EXPECT_EQ(topFirst, 1);
    EXPECT_EQ(topLast, 3);

    // A null array leaves first at its old value, while an empty vector sets both indexes to 0.
    int first = -7, last = -7;
    EXPECT_EQ(FindTimestampRange(nullptr, 3, 0, 5, 0, first, last), 0);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(FindTimestampRangeInVector({}, 0, 5, 0, first, last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST(Search, NearestTimestamp)
{
    const int v[] = {10, 20};
    // On a tie the earlier element wins: 15 is 5 away from both and gives 0.
    const struct {
        int t, expected;
    } cases[] = {{15, 0}, {16, 1}, {100, 1}, {0, 0}, {20, 1}, {14, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(FindNearestTimestamp(v, 2, c.t), c.expected) << c.t;
        EXPECT_EQ(FindNearestTimestampInVector({10, 20}, c.t), c.expected) << c.t;
    }
    EXPECT_EQ(FindNearestTimestamp(nullptr, 2, 5), 0);
    // An empty vector gives -1, unlike the null array above, which gives 0.
    EXPECT_EQ(FindNearestTimestampInVector({}, 5), -1);
    const int extremes[] = {INT_MIN, INT_MAX};
    EXPECT_EQ(FindNearestTimestamp(extremes, 2, 0), 1); // 2^31 - 1 away against 2^31
    EXPECT_EQ(FindNearestTimestamp(extremes, 2, -1), 0);
}
