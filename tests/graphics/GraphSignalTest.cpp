// Waveforms, continuous signals, Poincare maps and regularity curves on
// the recording context. The plot spans x 144..336 and y 192..336.

#include "GraphDrawFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr CRect kSignalPlot{144, 192, 336, 336};

struct Signal {
    Signal()
    {
        g.graph.m_pDoc = &dd.doc;
        g.graph.m_ReducePixelColumns = false;
        UseLocalRange(g.graph);
    }
    void Bind(int type, CPar* var, double xMin, double xMax, double yMin, double yMax)
    {
        result = ReferenceResult(var, xMin, xMax, yMin, yMax);
        g.graph.SetResult(type, &params.list, result.get(), yMin, yMax, 0);
    }
    std::vector<size_t> LineSizes() const
    {
        std::vector<size_t> sizes;
        for (const CDrawOp& op : dc.OpsOf(DrawOpKind::Polyline)) sizes.push_back(op.points.size());
        return sizes;
    }
    DrawDoc dd;
    Params params;
    GraphInBlock g;
    std::unique_ptr<CPar> result;
    CRecordingDrawingContext dc;
};

} // namespace

TEST(GraphWaveforms, CutAtTheEdgesOfTheView)
{
    Signal s;
    // Ten points a millisecond apart; the view 1.0005 .. 2.0005 s.
    CPar* w = s.dd.Waveforms("w", 1000.0, 10, {995, 1500, 1999, 3000}, std::vector<int16_t>(40, 5));
    s.Bind(0, w, 1.0005, 2.0005, 0.0, 10.0);
    s.g.graph.Draw(s.dc);
    // From the sample at or before the left edge; to the sample that
    // reaches past the right one; the waveform at 3 s is out of view.
    EXPECT_EQ(s.LineSizes(), (std::vector<size_t>{5, 10, 3}));
    const auto lines = s.dc.OpsOf(DrawOpKind::Polyline);
    EXPECT_EQ(lines[1].points[0], (CPoint{144 + 95, 336 - 72}));
    ASSERT_TRUE(lines[0].clip.has_value());
    EXPECT_EQ(*lines[0].clip, (CRect{143, 191, 337, 337}));
}

TEST(GraphWaveforms, LoneWaveformOutsideTheSelectionIsDrawn)
{
    struct Case {
        std::vector<int32_t> ticks;
        size_t lines;
    };
    for (const Case& c : {Case{{1010}, 1}, Case{{1010, 1012}, 0}}) {
        Signal s;
        s.params.Int("Select Data", 1).Num("Select Data From (sec)", 0.5).Num("Select Data To (sec)", 1.005);
        CPar* w = s.dd.Waveforms("w", 1000.0, 10, c.ticks, std::vector<int16_t>(20, 1));
        s.Bind(0, w, 0.99, 1.02, 0.0, 10.0);
        s.g.graph.Draw(s.dc);
        EXPECT_EQ(s.dc.OpsOf(DrawOpKind::Polyline).size(), c.lines) << c.ticks.size();
    }
}

TEST(GraphWaveforms, MissingSamplesAreNeverRead)
{
    Signal s;
    // Three timestamps, samples for one and a half waveforms.
    CPar* w = s.dd.Waveforms("w", 1000.0, 10, {1100, 1200, 1300}, std::vector<int16_t>(15, 2));
    s.Bind(0, w, 1.0, 2.0, 0.0, 10.0);
    s.g.graph.Draw(s.dc);
    EXPECT_EQ(s.LineSizes(), (std::vector<size_t>{10}));
}

TEST(GraphContinuous, FragmentsAreSeparateLines)
{
    Signal s;
    // 1000 samples a second: fragments at 1 s and 2 s, a lone sample at 2.5 s.
    CPar* a = s.dd.Continuous("ad", 1000.0, {1000, 2000, 2500}, {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {9}});
    s.Bind(0, a, 1.0025, 3.0, 0.0, 10.0);
    s.g.graph.Draw(s.dc);
    // The first from its third sample; the lone one joins the line before.
    EXPECT_EQ(s.LineSizes(), (std::vector<size_t>{3, 6}));
    const auto lines = s.dc.OpsOf(DrawOpKind::Polyline);
    EXPECT_EQ(lines[0].points[0].y, 336 - ClampPixels(3 * 14.4));
    EXPECT_EQ(lines[1].points.back().y, 336 - ClampPixels(9 * 14.4));
}

TEST(GraphContinuous, DrawingStopsPastTheView)
{
    Signal s;
    std::vector<int16_t> samples(10000, 1);
    CPar* a = s.dd.Continuous("ad", 1000.0, {0}, {samples});
    s.Bind(5, a, 2.0, 3.0, 0.0, 10.0);
    s.g.graph.Draw(s.dc);
    // Samples 2000 .. 3002: the view and two sample periods past it.
    EXPECT_EQ(s.LineSizes(), (std::vector<size_t>{1003}));
}

TEST(GraphPoincare, PairsInsideTheRange)
{
    Signal s;
    // Intervals 1000, 100, 200, 300 and 1000 ms.
    CPar* n = s.dd.Timestamps("n", {0, 1000, 1100, 1300, 1600, 2600});
    s.g.graph.m_Line.color = 0xFF;
    s.Bind(11, n, 0.05, 0.5, 0.05, 0.5);
    s.g.graph.Draw(s.dc);
    std::vector<CRect> dots;
    for (const CDrawOp& op : s.dc.OpsOf(DrawOpKind::FillRect))
        if (op.color == 0xFF) dots.push_back(op.rect);
    // (200, 100) and (300, 200): later interval across, earlier up; the
    // pair whose earlier interval is 1000 ms is left out.
    const double xs = 192 / (0.5 - 0.05);
    const double ys = 144 / (0.5 - 0.05);
    const int x1 = 144 + ClampPixels((0.2 - 0.05) * xs);
    const int y1 = 336 - ClampPixels((0.1 - 0.05) * ys);
    const int x2 = 144 + ClampPixels((0.3 - 0.05) * xs);
    const int y2 = 336 - ClampPixels((0.2 - 0.05) * ys);
    EXPECT_EQ(dots, (std::vector<CRect>{{x1, y1, x1 + 1, y1 + 1}, {x2, y2, x2 + 1, y2 + 1}}));
}

TEST(GraphRegularity, CurvesStylesAndTheirScale)
{
    Signal s;
    s.params.Int("ISI Graph", 4).Int("SD Graph", 1).Int("CV Graph", 1).Num("CV Graph Max", 0.0);
    s.result = VectorResult("isi", {1, 2, 3, 4}, 0.0, 1.0, 0.0, 4.0);
    auto* sd = new CPar("Stdev ISI", PAR_VECTOR);
    sd->m_Values = {0.5, 0.5, 0.5, 0.5};
    auto* cv = new CPar("CV", PAR_VECTOR);
    cv->m_Values = {5, 5, 5, 5};
    s.result->m_SubValues.push_back(sd);
    s.result->m_SubValues.push_back(cv);
    s.g.graph.SetResult(19, &s.params.list, s.result.get(), 0.0, 4.0, 0);
    s.g.graph.DrawRegularityGraphs(s.dc, kSignalPlot);
    const auto lines = s.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 3u);
    // Mean ISI in green (style 4), the deviation with the line pen, the CV
    // twice as thick on its own scale of 0..10.
    EXPECT_EQ(lines[0].pen, (CPen{PenStyle::Solid, 1, MakeColor(0, 255, 0)}));
    EXPECT_EQ(lines[0].points, (std::vector<CPoint>{{168, 300}, {216, 264}, {264, 228}, {312, 192}}));
    EXPECT_EQ(lines[1].pen, s.g.graph.m_LinePen);
    EXPECT_EQ(lines[2].pen, (CPen{PenStyle::Solid, 2, 0}));
    for (const CPoint& p : lines[2].points) EXPECT_EQ(p.y, 336 - 72);
}

TEST(GraphRegularity, LongCurvesAreOneLineInPieces)
{
    Signal s;
    std::vector<double> values(2000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 7);
    s.result = VectorResult("isi", values, 0.0, 1.0, 0.0, 7.0);
    s.g.graph.SetResult(19, &s.params.list, s.result.get(), 0.0, 7.0, 0);
    s.g.graph.DrawRegularityGraphs(s.dc, kSignalPlot);
    const auto lines = s.dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.size(), 1200u);
    EXPECT_EQ(lines[1].points.size(), 802u);
    EXPECT_EQ(lines[1].points[1], lines[0].points.back());
}
