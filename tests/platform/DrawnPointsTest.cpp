/*
 * Checks the thinning of a line through many points before it is drawn. ForEachDrawnPoint hands
 * the points it keeps to a callback, which Drawn collects in order. Repeats and points passed
 * while going straight on drop out, while both ends and each turn stay.
 */
#include "platform/DrawnPoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CPoint> Drawn(const std::vector<CPoint>& points)
{
    std::vector<CPoint> out;
    // The returned count must agree with the number of callbacks made.
    const int n = ForEachDrawnPoint(points.data(), static_cast<int>(points.size()),
                                    [&out](CPoint p) { out.push_back(p); });
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

} // namespace

TEST(DrawnPoints, LeavesOutRepeatsAndPointsOnTheWayButKeepsEveryTurn)
{
    struct Case {
        const char* what;
        std::vector<CPoint> given;
        std::vector<CPoint> drawn;
    };
    // The last two rows differ in step length: 1000000000 is below 2^30 (1073741824) and the
    // middle point goes, while with steps of 2000000000 it is kept although it lies on the line.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"one point", {{3, 4}}, {{3, 4}}},
        {"a line of one place stays a line", {{3, 4}, {3, 4}, {3, 4}}, {{3, 4}, {3, 4}}},
        {"repeats", {{0, 0}, {0, 0}, {5, 0}, {5, 0}, {5, 7}, {5, 7}}, {{0, 0}, {5, 0}, {5, 7}}},
        {"straight on, level, upright and slanted",
         {{0, 0}, {1, 0}, {2, 0}, {9, 0}, {9, 3}, {9, 8}, {10, 9}, {12, 11}, {13, 12}},
         {{0, 0}, {9, 0}, {9, 8}, {13, 12}}},
        {"a way back is a turn", {{0, 0}, {5, 0}, {2, 0}, {7, 0}}, {{0, 0}, {5, 0}, {2, 0}, {7, 0}}},
        {"a spike of a histogram in one column",
         {{0, 9}, {1, 9}, {1, 9}, {1, 2}, {1, 2}, {1, 9}, {1, 9}, {2, 9}, {3, 9}},
         {{0, 9}, {1, 9}, {1, 2}, {1, 9}, {3, 9}}},
        {"a bend by one pixel", {{0, 0}, {4, 0}, {8, 1}}, {{0, 0}, {4, 0}, {8, 1}}},
        {"far ends", {{-1000000000, 0}, {0, 0}, {1000000000, 0}, {1000000000, 1000000000}},
         {{-1000000000, 0}, {1000000000, 0}, {1000000000, 1000000000}}},
        {"steps of more than 2^30 pixels", {{-2000000000, 0}, {0, 0}, {2000000000, 0}},
         {{-2000000000, 0}, {0, 0}, {2000000000, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Drawn(c.given), c.drawn) << c.what;
}

TEST(DrawnPoints, AHistogramOfMillionsOfBinsKeepsAFewPointsAPixel)
{
    // 3.2 M bins over 4000 pixels, a count in every 500th.
    const int bins = 3200000, width = 4000;
    std::vector<CPoint> steps;
    steps.reserve(2 * bins);
    for (int i = 0; i < bins; ++i) {
        const int y = i % 500 == 0 ? 100 : 1000;
        // The product is formed in 64 bits, as 3200000 * 4000 = 12800000000 does not fit an int.
        // Each pixel column receives 800 bins.
        steps.push_back({static_cast<int>(int64_t{i} * width / bins), y});
        steps.push_back({static_cast<int>(int64_t{i + 1} * width / bins), y});
    }
    const std::vector<CPoint> drawn = Drawn(steps);
    // 3200000 / 500 = 6400 bins stand out, each worth at most four corners, plus the two ends:
    // 25602 points at most out of 6400000.
    EXPECT_LE(drawn.size(), 4u * (bins / 500) + 2);
    EXPECT_EQ(drawn.front(), steps.front());
    EXPECT_EQ(drawn.back(), steps.back());
}
