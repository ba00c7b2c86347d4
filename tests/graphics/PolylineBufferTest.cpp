/*
 * Checks the buffer that gathers line points into polylines, and the function that draws marker
 * shapes. With reduction on, the buffer drops points of a pixel column that would not change the
 * drawn line; with it off, it passes the points through. Long lines leave as several overlapping
 * pieces, and the last piece is drawn when the buffer goes out of scope, so each test closes that
 * scope before it reads the recorded calls. Point by point input and whole columns must give the
 * same polylines.
 */
#include "graphics/MarkerPolygon.h"
#include "graphics/PolylineBuffer.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

TEST(PolylineBuffer, KeepsFirstLowestHighestAndLastOfAColumn)
{
    // Column 7 turns at its first point's level again later: that turn is
    // kept, since the line's first point is no joint. Column 8 keeps the
    // points next to its ends that differ from them.
    const std::vector<CPoint> input{{4, 0}, {5, 10}, {5, 3}, {5, 8}, {5, 12}, {5, 7}, {6, 5}, {6, 5},
                                    {7, 9}, {7, 4}, {7, 9}, {7, 6}, {8, 5}, {8, 5}, {8, 2}, {8, 3},
                                    {8, 9}, {8, 1}, {8, 4}, {8, 6}, {8, 6}};
    struct Case {
        bool reduce;
        std::vector<CPoint> drawn;
    };
    // In column 5 the levels 10, 3, 8, 12, 7 lose only 8, which is neither an end nor an extreme.
    // In column 8 the repeated 5 and 6 and the inner 3 go, while 2 and 4 stay as neighbours of the
    // ends and 9 and 1 as extremes.
    for (const Case& c : {Case{true, {{4, 0}, {5, 10}, {5, 3}, {5, 12}, {5, 7}, {6, 5}, {6, 5}, {7, 9}, {7, 4},
                                      {7, 9}, {7, 6}, {8, 5}, {8, 2}, {8, 9}, {8, 1}, {8, 4}, {8, 6}}},
                          Case{false, input}}) {
        CRecordingDrawingContext dc;
        {
            CPolylineBuffer line(dc, c.reduce);
            for (const CPoint& p : input) line.Add(p);
        }
        const auto lines = dc.OpsOf(DrawOpKind::Polyline);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].points, c.drawn) << c.reduce;
    }
}

TEST(PolylineBuffer, AColumnAtOnceDrawsWhatPointByPointDoes)
{
    // Random walks with runs of equal values, split into columns of random
    // widths; some columns come in two calls (the second continues), and a
    // pixel column may also come as a single point.
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<int, std::vector<int>>> calls;
        int x = 0;
        int y = 0;
        for (int c = 0; c < 300; ++c) {
            const int n = std::uniform_int_distribution<int>(1, 40)(rng);
            std::vector<int> ys(static_cast<size_t>(n));
            for (int& v : ys) {
                // Two times in three y moves by up to 3 either way, and otherwise it repeats,
                // which gives the runs of equal values.
                if (std::uniform_int_distribution<int>(0, 2)(rng) > 0) y += std::uniform_int_distribution<int>(-3, 3)(rng);
                v = y;
            }
            calls.emplace_back(x, ys);
            // One time in five x stays, so the next call continues the same pixel column and the
            // buffer must carry its column state across calls.
            if (std::uniform_int_distribution<int>(0, 4)(rng) > 0) ++x;
        }
        for (bool reduce : {true, false}) {
            CRecordingDrawingContext byPoint;
            CRecordingDrawingContext byColumn;
            {
                CPolylineBuffer a(byPoint, reduce);
                CPolylineBuffer b(byColumn, reduce);
                for (const auto& [cx, ys] : calls) {
                    for (int v : ys) a.Add({cx, v});
                    b.AddColumn(cx, ys.data(), static_cast<int>(ys.size()));
                }
            }
            const auto want = byPoint.OpsOf(DrawOpKind::Polyline);
            const auto got = byColumn.OpsOf(DrawOpKind::Polyline);
            // The sizes must match first, because the loop below indexes got by the length of
            // want.
            ASSERT_EQ(got.size(), want.size()) << round;
            for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i].points, want[i].points) << round << " " << i;
        }
    }
}

TEST(PolylineBuffer, PiecesShareTheirEndsAndBreaksStartAnew)
{
    CRecordingDrawingContext dc;
    {
        CPolylineBuffer line(dc, true);
        // Each point has its own x, so reduction finds nothing to drop and the sizes below depend
        // on the splitting alone.
        for (int x = 0; x < 2500; ++x) line.Add({x, x % 3});
        line.Break();
        line.Add({0, 0}); // a single point draws nothing
    }
    const auto lines = dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].points.size(), 1200u);
    EXPECT_EQ(lines[1].points.size(), 1200u);
    // The first piece holds x 0 to 1199, the second 1198 to 2397, and the third 2396 to 2499,
    // which is 104 points.
    EXPECT_EQ(lines[2].points.size(), 104u);
    // Each piece begins with the last segment of the one before.
    EXPECT_EQ(lines[1].points[0], lines[0].points[1198]);
    EXPECT_EQ(lines[1].points[1], lines[0].points[1199]);
    EXPECT_EQ(lines[2].points.back(), (CPoint{2499, 2499 % 3}));
}

TEST(MarkerPolygon, ShapesInTheirRectangle)
{
    struct Case {
        int shape;
        DrawOpKind kind;
        std::vector<CPoint> points;
    };
    // In the rectangle 10, 20, 30, 40 the triangles stay one pixel inside the left and right
    // edges, at 11 and 29, while diamond and square reach them. The circle is recorded by its
    // rectangle and so has no points.
    const Case cases[] = {
        {MARKER_TRIANGLE_DOWN, DrawOpKind::Polygon, {{11, 20}, {20, 40}, {29, 20}}},
        {MARKER_TRIANGLE_UP, DrawOpKind::Polygon, {{11, 40}, {20, 20}, {29, 40}}},
        {MARKER_DIAMOND, DrawOpKind::Polygon, {{20, 20}, {10, 30}, {20, 40}, {30, 30}}},
        {MARKER_SQUARE, DrawOpKind::Polygon, {{10, 20}, {10, 40}, {30, 40}, {30, 20}}},
        {MARKER_CIRCLE, DrawOpKind::Ellipse, {}},
    };
    for (const Case& c : cases) {
        CRecordingDrawingContext dc;
        const CBrush brush{false, 0x00FF00};
        dc.SelectBrush(brush);
        DrawMarkerPolygon(dc, c.shape, 10, 20, 30, 40);
        ASSERT_EQ(dc.Ops().size(), 1u) << c.shape;
        EXPECT_EQ(dc.Ops()[0].kind, c.kind);
        // The shape is drawn with the brush the caller selected beforehand.
        EXPECT_EQ(dc.Ops()[0].brush, brush);
        if (c.kind == DrawOpKind::Polygon) {
            EXPECT_EQ(dc.Ops()[0].points, c.points) << c.shape;
        }
        if (c.kind == DrawOpKind::Ellipse) {
            EXPECT_EQ(dc.Ops()[0].rect, (CRect{10, 20, 30, 40}));
        }
    }
    // A number that matches no drawn shape records no call at all.
    for (int shape : {-1, 5, 10}) {
        CRecordingDrawingContext dc;
        DrawMarkerPolygon(dc, shape, 10, 20, 30, 40);
        EXPECT_TRUE(dc.Ops().empty()) << shape;
    }
}
