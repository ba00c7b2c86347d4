// Confidence, mean and predictor lines over histograms, and the cusum
// panels, on the recording context.

#include "GraphDrawFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// At the scales passed in these tests, 192 pixels a second and 36 pixels a unit, this plot shows
// -0.5..0.5 s and 0..4. A value v therefore lies at y = 336 - 36 * v and a time t at x = 240 + 192
// * t.
constexpr CRect kReferencePlot{144, 192, 336, 336};

// Builds a curve with one value a bin: m_X holds the time of the first bin's left edge and m_Y the
// bin width, the same layout as the histogram's own vector.
CPar* Vector(const char* name, std::vector<double> values, double origin, double step)
{
    auto* v = new CPar(name, PAR_VECTOR);
    v->m_Values = std::move(values);
    v->m_X = origin;
    v->m_Y = step;
    return v;
}

// Horizontal lines drawn, as their y.
std::vector<int> HorizontalYs(const CRecordingDrawingContext& dc)
{
    // A dashed level adds one entry for each dash, so the size counts pieces and the values
    // repeat. Horizontal steps inside a polyline are not counted.
    std::vector<int> ys;
    for (const CDrawOp& op : dc.Lines())
        if (op.points[0].y == op.points[1].y) ys.push_back(op.points[0].y);
    return ys;
}

// A histogram result with its parameters and graph. Sub-value 0 is the histogram vector and
// sub-values 1 and 2 are the ends of the time range; the extra values a test adds follow them.
// Parameters and extra values go in before Bind, which hands the graph pointers into this object,
// so the object has to outlive the drawing.
struct Histogram {
    explicit Histogram(int type, std::vector<double> values = {1, 2, 3, 2})
    {
        result = VectorResult("h", std::move(values), -0.5, 0.25, 0.0, 4.0);
        UseLocalRange(g.graph);
        g.graph.m_ReducePixelColumns = false;
        // The parameter hides the member of the same name, hence this->.
        this->type = type;
    }
    void Bind() { g.graph.SetResult(type, &params.list, result.get(), 0.0, 4.0, 0); }
    void Add(CPar* value) { result->m_SubValues.push_back(value); }
    int type;
    Params params;
    GraphInBlock g;
    std::unique_ptr<CPar> result;
    CRecordingDrawingContext dc;
};

} // namespace

TEST(GraphLineStyles, PensOfTheStyleChoices)
{
    GraphInBlock g;
    g.graph.m_Line.thickness = 1.5; // 2 pixels
    g.graph.m_Line.color = 0x123456;
    struct Case {
        int style;
        CPen pen;
    };
    // Styles 0 and 1 keep a solid pen because their dashes and dots are drawn as separate short
    // lines. Styles 2 and 3 double and triple the width, the tested styles from 4 to 12 replace
    // the colour, and choices off either end of the list (13, -1) fall back to the line's own pen.
    for (const Case& c : {Case{0, {PenStyle::Solid, 2, 0x123456}}, Case{1, {PenStyle::Solid, 2, 0x123456}},
                          Case{2, {PenStyle::Solid, 4, 0x123456}}, Case{3, {PenStyle::Solid, 6, 0x123456}},
                          Case{4, {PenStyle::Solid, 2, MakeColor(0, 0, 255)}},
                          Case{8, {PenStyle::Solid, 2, MakeColor(0, 128, 0)}},
                          Case{12, {PenStyle::Solid, 2, MakeColor(255, 255, 0)}},
                          Case{13, {PenStyle::Solid, 2, 0x123456}}, Case{-1, {PenStyle::Solid, 2, 0x123456}}})
        EXPECT_EQ(g.graph.CreateLineStylePen(c.style), c.pen) << c.style;
}

TEST(GraphReferenceLines, LevelsInTheirStyles)
{
    struct Case {
        int style;
        size_t pieces;
    };
    // Dashes of 12 every 18 pixels, dots of 3 every 6, or one line.
    for (const Case& c : {Case{0, 11}, Case{1, 32}, Case{2, 1}, Case{6, 1}}) {
        // The plot is 192 pixels wide. At 18 pixels a dash the eleventh starts at 144 + 180 = 324
        // and ends exactly at the right edge, and at 6 pixels a dot 192 / 6 gives 32.
        Histogram h(3);
        h.params.Int("Draw mean freq.", 1).Int("Mean line style", c.style);
        h.Add(new CPar("Mean", 2.0));
        h.Bind();
        h.g.graph.DrawReferenceLines(h.dc, kReferencePlot, 192.0, 36.0);
        const auto ys = HorizontalYs(h.dc);
        EXPECT_EQ(ys.size(), c.pieces) << c.style;
        for (int y : ys) EXPECT_EQ(y, 336 - 72);
        EXPECT_EQ(h.dc.Lines().at(0).pen, h.g.graph.CreateLineStylePen(c.style));
    }
}

TEST(GraphReferenceLines, LevelsOutsideTheRangeAreLeftOut)
{
    for (int style : {0, 1, 2, 9}) {
        Histogram h(2);
        h.params.Int("Draw confidence limits", 1).Int("Conf. line style", style).Int("Draw mean freq.", 1);
        // All three levels miss the range 0..4: 10 and 4.5 above it, -1 below. They have to be
        // dropped rather than clamped, or lines would appear along the plot's edges.
        h.Add(new CPar("Conf. High", 10.0));
        h.Add(new CPar("Conf. Low", -1.0));
        h.Add(new CPar("Mean", 4.5));
        h.Bind();
        h.g.graph.DrawReferenceLines(h.dc, kReferencePlot, 192.0, 36.0);
        EXPECT_TRUE(h.dc.Lines().empty()) << style;
    }
    // Missing values take their defaults: confidence 0.001 and 0, mean 0.0005.
    Histogram h(2);
    // Style 2 draws each level as a single line, so three levels give exactly three entries.
    h.params.Int("Draw confidence limits", 1).Int("Conf. line style", 2).Int("Draw mean freq.", 1).Int(
        "Mean line style", 2);
    h.Bind();
    h.g.graph.DrawReferenceLines(h.dc, kReferencePlot, 192.0, 36.0);
    // The defaults are far below a pixel, 0.001 * 36 = 0.036, so all three lines land on the
    // bottom edge. They still count as inside the range, since 0 is its lower end.
    EXPECT_EQ(HorizontalYs(h.dc), (std::vector<int>{336, 336, 336}));
}

TEST(GraphReferenceLines, CrosscorrelogramBandOrPredictor)
{
    struct Case {
        int subtract;
        int conf;
        size_t curves;
        bool predictor;
        bool levels;
    };
    // Subtracted: the band alone. Not subtracted: the predictor curve, even
    // without confidence limits, and the constant lines as asked.
    for (const Case& c : {Case{1, 1, 2, false, false}, Case{1, 0, 0, false, false}, Case{0, 0, 1, true, true}}) {
        Histogram h(4);
        h.params.Int("Subtract predictor", c.subtract).Int("Draw confidence limits", c.conf).Int("Draw mean freq.", 1);
        // The two vectors differ so that the test can tell which one was drawn: the band is made
        // from "Conf. High", the predictor curve from "Conf. Low".
        h.Add(Vector("Conf. High", {0.5, 0.75, 1.0, 0.5}, -0.5, 0.25));
        h.Add(Vector("Conf. Low", {1.0, 1.5, 2.0, 1.0}, -0.5, 0.25));
        h.Add(new CPar("Mean", 2.0));
        h.Bind();
        h.g.graph.DrawReferenceLines(h.dc, kReferencePlot, 192.0, 36.0);
        const auto curves = h.dc.OpsOf(DrawOpKind::Polyline);
        EXPECT_EQ(curves.size(), c.curves) << c.subtract << c.conf;
        // With the predictor subtracted, the constant mean stays out even though "Draw mean freq."
        // is on.
        EXPECT_EQ(!HorizontalYs(h.dc).empty(), c.levels) << c.subtract << c.conf;
        if (c.predictor) {
            // Through the bin centres, in the predictor's default blue.
            EXPECT_EQ(curves[0].pen.color, MakeColor(0, 0, 255));
            // Bins are 0.25 s or 48 pixels wide, so the first centre is 144 + 24 = 168. The values
            // 1, 1.5, 2 and 1 rise 36, 54, 72 and 36 pixels from 336.
            EXPECT_EQ(curves[0].points,
                      (std::vector<CPoint>{{168, 300}, {216, 282}, {264, 264}, {312, 300}}));
        }
        if (c.curves == 2) {
            // Plus and minus the limits, as steps.
            EXPECT_EQ(curves[0].points.at(1), (CPoint{144, 336 - 18}));
            EXPECT_EQ(curves[0].points.at(2), (CPoint{192, 336 - 18}));
            EXPECT_EQ(curves[1].points.at(1), (CPoint{144, 336})); // clamped to the plot
        }
    }
}

TEST(GraphReferenceLines, VariableMeanAndLimitsAsSteps)
{
    Histogram h(4);
    h.params.Int("Draw confidence limits", 1).Int("Draw mean freq.", 1);
    h.Add(Vector("Variable Mean", {1.0, 2.0}, -0.5, 0.5));
    h.Add(Vector("Conf. High", {2.0, 3.0}, -0.5, 0.5));
    h.Add(Vector("Conf. Low", {0.5, 1.0}, -0.5, 0.5));
    h.Add(new CPar("Mean", 2.0));
    h.Bind();
    h.g.graph.DrawReferenceLines(h.dc, kReferencePlot, 192.0, 36.0);
    const auto curves = h.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(curves.size(), 3u);
    // Two bins of 0.5 s are 96 pixels each. The starting point comes twice, and each new value
    // adds a vertical step at the bin edge before its horizontal run.
    EXPECT_EQ(curves[0].points, (std::vector<CPoint>{{144, 300}, {144, 300}, {240, 300}, {240, 264}, {336, 264}}));
    // No style parameter is set here, so the pens are those of the defaults: style 1 for the mean,
    // style 0 for the limits.
    EXPECT_EQ(curves[0].pen, h.g.graph.CreateLineStylePen(1));
    EXPECT_EQ(curves[1].pen, h.g.graph.CreateLineStylePen(0));
    // The constant "Mean" gives way to the variable one; drawing both would leave a LineTo here.
    EXPECT_TRUE(h.dc.OpsOf(DrawOpKind::LineTo).empty());
}

TEST(GraphCusum, CurveBandAndHalfRange)
{
    Histogram h(3, {1, 3, 1, 3});
    // Four bins of width 1 over 0..4 make each bin 48 pixels wide in the panel.
    h.result->m_SubValues[0]->m_X = 0.0;
    h.result->m_SubValues[0]->m_Y = 1.0;
    h.result->m_SubValues[1]->m_Value = 0.0;
    h.result->m_SubValues[2]->m_Value = 4.0;
    h.Bind();
    const CRect panel{144, 192, 336, 292};
    double half = 0.0;
    h.g.graph.DrawCusum(h.dc, panel, half, 0);
    // Cusum -1, 0, -1 (the last bin is left out) over -1..1.
    EXPECT_EQ(half, 1.0);
    const auto curves = h.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(curves.size(), 1u);
    // The mean count is 2, so the deviations -1, +1, -1 add up to -1, 0, -1. Zero lies at the
    // middle, y = 242, and -1 at the bottom, 292.
    EXPECT_EQ(curves[0].points, (std::vector<CPoint>{{144, 242}, {144, 292}, {192, 292}, {192, 242}, {240, 242},
                                                      {240, 292}, {288, 292}}));

    CRecordingDrawingContext banded;
    h.g.graph.DrawCusum(banded, panel, half, 1);
    EXPECT_EQ(banded.OpsOf(DrawOpKind::Polyline).size(), 3u);
    // The band's widest point: 2.58 sqrt(T / 4) with T = 8.
    EXPECT_NEAR(half, 2.58 * std::sqrt(2.0), 1e-12);
}

TEST(GraphCusum, NormalisationFactorScalesTheHalfRange)
{
    struct Case {
        double factor;
        double half;
        bool middleLine;
    };
    // A factor of 0 or NaN cannot be used for scaling: the half range stays at 1 and a single line
    // at the panel's middle takes the curve's place.
    for (const Case& c : {Case{2.0, 1.0, false}, Case{0.0, 1.0, true}, Case{std::nan(""), 1.0, true}}) {
        Histogram h(3, {1, 3, 1, 3});
        h.Add(new CPar("Norm. Factor", c.factor));
        h.Bind();
        double half = 0.0;
        h.g.graph.DrawCusum(h.dc, {144, 192, 336, 292}, half, 0);
        EXPECT_EQ(half, c.half) << c.factor;
        EXPECT_EQ(HorizontalYs(h.dc) == (std::vector<int>{242}), c.middleLine) << c.factor;
    }
}

TEST(GraphCusum, EmptyAndFlatHistograms)
{
    // No count: the band has no width, nothing divides by zero.
    Histogram zero(3, {0, 0, 0});
    zero.Bind();
    double half = 0.0;
    zero.g.graph.DrawCusum(zero.dc, {144, 192, 336, 292}, half, 1);
    // With neither a curve nor a band to give it a height, the half range falls back to 1, which
    // keeps the vertical scale finite.
    EXPECT_EQ(half, 1.0);
    for (const CDrawOp& op : zero.dc.OpsOf(DrawOpKind::Polyline))
        for (const CPoint& p : op.points) EXPECT_EQ(p.y, 242);

    Histogram none(3, {});
    none.Bind();
    none.g.graph.DrawCusum(none.dc, {144, 192, 336, 292}, half, 1);
    EXPECT_EQ(half, 1.0);
    EXPECT_EQ(HorizontalYs(none.dc), (std::vector<int>{242}));
}

TEST(GraphCusum, AfterTheReference)
{
    struct Case {
        double binsBefore;
        double meanBefore;
        double origin;
        bool drawn;
    };
    // The curve needs bins on both sides of the reference and a positive mean before it. The other
    // cases break this one at a time: no bins before, all four bins before, a mean of 0, and a
    // histogram that starts at the reference itself.
    for (const Case& c : {Case{2, 1.0, -0.5, true}, Case{0, 1.0, -0.5, false}, Case{4, 1.0, -0.5, false},
                          Case{2, 0.0, -0.5, false}, Case{2, 1.0, 0.0, false}}) {
        Histogram h(3, {1, 1, 3, 2});
        h.result->m_SubValues[0]->m_X = c.origin;
        h.Add(new CPar("Bins Before Ref.", c.binsBefore));
        h.Add(new CPar("Mean Before Ref.", c.meanBefore));
        h.Bind();
        double half = 0.0;
        h.g.graph.DrawCusumAfterReference(h.dc, {144, 192, 336, 292}, half, 1);
        const auto curves = h.dc.OpsOf(DrawOpKind::Polyline);
        EXPECT_EQ(curves.size(), c.drawn ? 3u : 0u) << c.binsBefore;
        if (!c.drawn) {
            EXPECT_EQ(half, 1.0);
            EXPECT_EQ(HorizontalYs(h.dc), (std::vector<int>{242}));
            // Nothing below applies without curves, and curves[0] would be out of range.
            continue;
        }
        // From bin 2: 2, 3; the band sqrt(2) does not widen it.
        EXPECT_EQ(half, 3.0);
        EXPECT_EQ(curves[0].points.front(), (CPoint{240, 242}));
        // The curve starts at time 0, x = 240. Over -3..3 the value 2 lies 5 units above the
        // bottom, 5 * 100 / 6 = 83 pixels.
        EXPECT_EQ(curves[0].points.at(1), (CPoint{240, 292 - ClampPixels(5 * 100 / 6.0)}));
    }
}

TEST(GraphCusum, SplitPanelsRecordsAndSecondAxis)
{
    struct Case {
        int cusum;
        std::vector<double> values;
        double half;
    };
    // In the first case the baseline is 1, so the bins after the reference give 2, 4, 4, 4 and a
    // half range of 4. The flat histograms never leave their mean and keep the fallback of 1.
    for (const Case& c : {Case{2, {1, 1, 1, 1, 3, 3, 1, 1}, 4.0}, Case{3, {2, 2, 2, 2}, 1.0},
                          Case{4, {2, 2, 2, 2}, 1.0}}) {
        Histogram h(3, c.values);
        h.params.Int("Draw Cusum", c.cusum);
        h.Add(new CPar("Bins Before Ref.", 4.0));
        h.Add(new CPar("Mean Before Ref.", 1.0));
        h.result->m_SubValues[0]->m_X = -0.4;
        h.result->m_SubValues[0]->m_Y = 0.1;
        h.result->m_SubValues[1]->m_Value = -0.4;
        h.result->m_SubValues[2]->m_Value = 0.4;
        h.Bind();
        h.g.graph.Draw(h.dc);
        const auto plots = StoresOf(h.g.block, "plot");
        ASSERT_EQ(plots.size(), 2u) << c.cusum;
        // Histogram in the lower 55 %, cusum in the top 35 %.
        EXPECT_EQ(plots[0]->subPlot, 0);
        EXPECT_EQ(plots[0]->pixels, (CRect{144, 336 - 79, 336, 336}));
        EXPECT_EQ(plots[0]->label, "h");
        EXPECT_EQ(plots[1]->subPlot, 1);
        EXPECT_EQ(plots[1]->pixels, (CRect{144, 192, 336, 336 - 93}));
        EXPECT_EQ(plots[1]->label, "h (cusum)");
        EXPECT_EQ(plots[1]->data.top, c.half) << c.cusum;
        EXPECT_EQ(plots[1]->data.bottom, -c.half) << c.cusum;
        // The second pass of the Y axis shows the negative half.
        bool negative = false;
        // The histogram's own range starts at 0, so a right-aligned label with a leading minus has
        // to come from the cusum panel. The time range has negative values too, which is why the
        // alignment is checked along with the sign.
        for (const CDrawOp& op : h.dc.OpsOf(DrawOpKind::TextOut))
            negative = negative || (op.textAlign == (TA_RIGHT | TA_TOP) && op.text.rfind('-', 0) == 0);
        EXPECT_TRUE(negative) << c.cusum;
        // The axis shrinks to the histogram's share: 3.5 and 1.5 are the plot's bottom and height
        // at 96 pixels a unit (336 / 96 and 144 / 96).
        EXPECT_DOUBLE_EQ(h.g.Y().m_Rect.top, 3.5 - 1.5 * 0.55);
        // The second pass has to put the axis back to its normal variant, or the next drawing
        // would start in the wrong one.
        EXPECT_EQ(h.g.Y().m_DrawVariant, YDRAW_NORMAL);
    }
}
