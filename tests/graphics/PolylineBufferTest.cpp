#include "graphics/MarkerPolygon.h"
#include "graphics/PolylineBuffer.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

TEST(PolylineBuffer, KeepsFirstLowestHighestAndLastOfAColumn)
{
    const std::vector<CPoint> input{{4, 0}, {5, 10}, {5, 3}, {5, 8}, {5, 12}, {5, 7}, {6, 5}, {6, 5}};
    struct Case {
        bool reduce;
        std::vector<CPoint> drawn;
    };
    for (const Case& c : {Case{true, {{4, 0}, {5, 10}, {5, 3}, {5, 12}, {5, 7}, {6, 5}, {6, 5}}}, Case{false, input}}) {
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

TEST(PolylineBuffer, PiecesShareTheirEndsAndBreaksStartAnew)
{
    CRecordingDrawingContext dc;
    {
        CPolylineBuffer line(dc, true);
        for (int x = 0; x < 2500; ++x) line.Add({x, x % 3});
        line.Break();
        line.Add({0, 0}); // a single point draws nothing
    }
    const auto lines = dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].points.size(), 1200u);
    EXPECT_EQ(lines[1].points.size(), 1200u);
    EXPECT_EQ(lines[2].points.size(), 102u);
    EXPECT_EQ(lines[1].points.front(), lines[0].points.back());
    EXPECT_EQ(lines[2].points.back(), (CPoint{2499, 2499 % 3}));
}

TEST(MarkerPolygon, ShapesInTheirRectangle)
{
    struct Case {
        int shape;
        DrawOpKind kind;
        std::vector<CPoint> points;
    };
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
        EXPECT_EQ(dc.Ops()[0].brush, brush);
        if (c.kind == DrawOpKind::Polygon) {
            EXPECT_EQ(dc.Ops()[0].points, c.points) << c.shape;
        }
        if (c.kind == DrawOpKind::Ellipse) {
            EXPECT_EQ(dc.Ops()[0].rect, (CRect{10, 20, 30, 40}));
        }
    }
    for (int shape : {-1, 5, 10}) {
        CRecordingDrawingContext dc;
        DrawMarkerPolygon(dc, shape, 10, 20, 30, 40);
        EXPECT_TRUE(dc.Ops().empty()) << shape;
    }
}
