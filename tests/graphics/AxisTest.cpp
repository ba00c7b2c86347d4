/*
 * Checks how a graph's axes choose ranges, steps, number texts, layout and editable parameters, by
 * drawing them into a recording context and comparing the recorded operations. Most tests bind a
 * generated result through SetResult, which sets the data rectangle and axis ranges, then change
 * axis fields and draw or lay out again. Expected positions come from the axis's own
 * InchesToPixels, with small pixel offsets added for ticks and gaps. Drawing can rewrite the
 * stored tick steps, so the cases of a table each start from a new graph wherever an earlier one
 * could leave its mark.
 */
#include "GraphFixture.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Uses a new recording context for each call, so the texts come from this one draw and repeated
// calls do not add up.
std::vector<std::string> DrawTexts(CElement& element)
{
    CRecordingDrawingContext dc;
    element.Draw(dc);
    return dc.Texts();
}

// Number texts the X axis drew (its label left out).
std::vector<std::string> Numbers(CXAxis& axis)
{
    std::vector<std::string> texts = DrawTexts(axis);
    // This removes every text equal to the label, so it relies on the label not reading like one
    // of the numbers.
    std::erase(texts, axis.GetExpandedLabel());
    return texts;
}

// The graph bound to a result over x0..x1 and y0..y1, drawn as the bottom
// left cell of a matrix.
struct BoundGraph : GraphInBlock {
    // The row and column flags are set before SetResult, so the axes are bound with the graph
    // already at the edge, where axes set to show their numbers at the edge only do show them.
    BoundGraph(double x0, double x1, double y0, double y1, int type = 0)
        : result(MakeResult("sig001a", &neuron, y0, y1, x0, x1))
    {
        graph.m_InLastRow = 1;
        graph.m_InFirstColumn = 1;
        graph.SetResult(type, &params, result.get(), y0, y1, 0);
    }
    // Has to stay declared before result: members are constructed in declaration order, and the
    // constructor passes this variable's address while making the result.
    CPar neuron{"sig001a", PAR_TIMESTAMPS};
    CParList params;
    std::unique_ptr<CPar> result;
};

} // namespace

TEST(YAxisRange, NormalizeRange)
{
    struct Case { double min, max, wantMin, wantMax; };
    // Equal or reversed ends keep the minimum and get a width of 1, as 3..1 becomes 3..4. The sum
    // 2 + 1e-15 does not collapse to 2, since doubles there lie about 4.4e-16 apart. It is a tiny
    // but real range and widens to 1..3 instead.
    for (const Case& c : {Case{0, 0, 0, 1}, Case{2, 2, 2, 3}, Case{2, 2 + 1e-15, 1, 3}, Case{0, 1e-15, 0, 1},
                          Case{3, 1, 3, 4}, Case{-1, 5, -1, 5}}) {
        double min = c.min;
        double max = c.max;
        CYAxis::NormalizeRange(min, max);
        EXPECT_DOUBLE_EQ(min, c.wantMin) << c.min << ".." << c.max;
        EXPECT_DOUBLE_EQ(max, c.wantMax) << c.min << ".." << c.max;
    }
}

TEST(YAxisRange, RangeTypesPickTheGraphsValues)
{
    struct Case { int minType; double fixedMin; int maxType; double fixedMax; double wantMin, wantMax; };
    // Result 1..3 (mean 2), window 0..8, same variable -1..6.
    for (const Case& c : {
             Case{RANGE_LOCAL, 0, RANGE_LOCAL, 0, 1, 3},
             Case{RANGE_GLOBAL, 0, RANGE_GLOBAL, 0, 0, 8},
             Case{RANGE_FIXED, 5, RANGE_LOCAL, 0, 1, 3},   // fixed min above the data: the graph's own
             Case{RANGE_FIXED, 0.5, RANGE_FIXED, 2.5, 0.5, 2.5},
             Case{RANGE_LOCAL, 0, RANGE_FIXED, 0.5, 1, 2}, // fixed max below the minimum
             Case{RANGE_MEAN_TIMES_FIXED, 0.5, RANGE_MEAN_TIMES_FIXED, 2, 1, 4},
             Case{RANGE_NEURON, 0, RANGE_NEURON, 0, -1, 6},
         }) {
        // The range types are set before SetResult because binding is what resolves them. With the
        // mean of 2, the factors 0.5 and 2 give 1..4. A fixed maximum of 0.5 under the minimum of
        // 1 is replaced by minimum + 1, giving 1..2.
        GraphInBlock g;
        g.Y().m_MinType = c.minType;
        g.Y().m_FixedMin = c.fixedMin;
        g.Y().m_MaxType = c.maxType;
        g.Y().m_FixedMax = c.fixedMax;
        auto result = MakeResult("r", nullptr, 1.0, 3.0);
        SetResultNeuronRange(*result, -1.0, 6.0);
        g.graph.SetResult(0, nullptr, result.get(), 0.0, 8.0, 0);
        EXPECT_EQ(g.Y().m_Minimum, c.wantMin) << c.minType << " " << c.maxType;
        EXPECT_EQ(g.Y().m_Maximum, c.wantMax) << c.minType << " " << c.maxType;
        // The data rectangle grows upwards: bottom holds the minimum and top the maximum. It has
        // to agree with the axis's own range.
        EXPECT_EQ(g.graph.m_DataRect.bottom, c.wantMin);
        EXPECT_EQ(g.graph.m_DataRect.top, c.wantMax);
    }
}

TEST(XAxisTicks, MultiplyByAndTicksNumerics)
{
    struct Case { double x0, x1, multiply; int mode; std::vector<std::string> numbers; };
    // The numbers are round in multiplied units: 0.05..0.95 times 1000 is 50..950, where the
    // multiples of 200 are 200 to 800. First and last picks 200 and 800 from those ticks, while
    // range ends writes 50 and 950, which lie on no tick.
    for (const Case& c : {
             Case{0, 1, 1000, NUMBERS_ALL, {"0", "200", "400", "600", "800", "1000"}},
             Case{0.05, 0.95, 1000, NUMBERS_ALL, {"200", "400", "600", "800"}},
             Case{0.05, 0.95, 1000, NUMBERS_FIRST_LAST, {"200", "800"}},
             Case{0.05, 0.95, 1000, NUMBERS_RANGE_ENDS, {"50", "950"}},
             Case{-1, 1, 1, NUMBERS_ALL, {"-1", "-0.5", "0", "0.5", "1"}},
             Case{-1, 1, 1, NUMBERS_NOT_ZERO, {"-1", "-0.5", "0.5", "1"}},
         }) {
        BoundGraph g(c.x0, c.x1, 0.0, 1.0);
        g.X().m_MultiplyBy = c.multiply;
        g.X().m_TicksNumerics = c.mode;
        EXPECT_EQ(Numbers(g.X()), c.numbers) << c.x0 << ".." << c.x1 << " mode " << c.mode;
    }
}

TEST(XAxisTicks, TicksNumbersAndLabelPositions)
{
    BoundGraph g(0.0, 1.0, 0.0, 1.0);
    CXAxis& x = g.X();
    CRecordingDrawingContext dc;
    x.Draw(dc);
    const int L = x.InchesToPixels(x.m_Rect.left);
    const int R = x.InchesToPixels(x.m_Rect.right);
    const int y = x.InchesToPixels(x.m_Rect.top);
    EXPECT_EQ(x.m_MajorStep, 0.2);
    const auto lines = dc.OpsOf(DrawOpKind::LineTo);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].points, (std::vector<CPoint>{{L, y}, {R, y}}));
    // Majors 5 pixels down, minors half that; a major every 0.2 s, one minor
    // between two majors.
    int majors = 0;
    int minors = 0;
    for (const CDrawOp& op : lines) {
        // Keeps vertical lines that start on the axis line. The axis line itself begins at the
        // same height but changes x, so it is not taken for a tick.
        if (op.points[0].y != y || op.points[0].x != op.points[1].x) continue;
        const int length = op.points[1].y - y;
        majors += length == 5;
        // Half of 5 pixels is 2 in integer division.
        minors += length == 2;
    }
    EXPECT_EQ(majors, 6);
    EXPECT_EQ(minors, 5);
    const auto texts = dc.OpsOf(DrawOpKind::TextOut);
    // Six numbers, 0 to 1 by 0.2, come first and the axis label last, which is why texts[5] sits
    // at the right edge and texts[6] is the label.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0].text, "0");
    EXPECT_EQ(texts[0].points[0], (CPoint{L, y + 5 + 1}));
    EXPECT_EQ(texts[0].textAlign, TA_CENTER | TA_TOP);
    EXPECT_EQ(texts[0].font.height, -11);
    EXPECT_EQ(texts[5].points[0].x, R);
    EXPECT_EQ(texts[6].text, "Time (sec)");
    // Below the ticks, the numbers' height and the gaps.
    EXPECT_EQ(texts[6].points[0], (CPoint{(L + R) / 2, y + 1 + 5 + 11 + 1}));
    // Drawing must put back the pen it found, or whatever is drawn next on the same context would
    // inherit the axis's pen.
    EXPECT_EQ(dc.GetPen(), CPen{});
}

// With both ends at 3 there is no width to divide into steps or to scale values by, so ticks and
// numbers are skipped while the line and the label remain.
TEST(XAxisTicks, ZeroWidthRangeDrawsTheLineOnly)
{
    BoundGraph g(3.0, 3.0, 0.0, 1.0);
    CRecordingDrawingContext dc;
    g.X().Draw(dc);
    EXPECT_EQ(dc.OpsOf(DrawOpKind::LineTo).size(), 1u);
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"Time (sec)"});

    // The override gives the Y axis a range of its own in place of the bound 0..1, so the
    // zero-width case is reached without binding another result.
    g.Y().SetRangeOverride(YDRAW_SECOND, 5.0, 5.0);
    CRecordingDrawingContext dy;
    g.Y().Draw(dy);
    EXPECT_EQ(dy.OpsOf(DrawOpKind::LineTo).size(), 1u);
    EXPECT_TRUE(dy.Texts().empty());
}

TEST(XAxisTicks, UnusableFixedStepsFallBackToTheAutomaticStep)
{
    // A major step of zero, below zero, or as small as 0.001, which would mean 100000 ticks,
    // becomes 20 and leaves the minor step alone. A minor step that is zero, tiny or larger than
    // the major becomes half the major: 25 gives 12.5.
    struct Case { double major, minor; double wantMajor, wantMinor; };
    // Range 0..100: the automatic step is 20 in two minor divisions.
    for (const Case& c : {Case{0.0, 1.0, 20, 1}, Case{-5.0, 1.0, 20, 1}, Case{0.001, 1.0, 20, 1},
                          Case{25.0, 0.0, 25, 12.5}, Case{25.0, 0.001, 25, 12.5}, Case{25.0, 30.0, 25, 12.5},
                          Case{25.0, 5.0, 25, 5}}) {
        BoundGraph g(0.0, 100.0, 0.0, 1.0);
        CXAxis& x = g.X();
        x.m_MajorAuto = 0;
        x.m_MinorAuto = 0;
        x.m_MajorStep = c.major;
        x.m_MinorStep = c.minor;
        // The steps are compared right after ComputeTicks and before the draw, because drawing
        // also applies the density rule, which could widen a minor step of 1 and hide what the
        // fallback chose.
        x.ComputeTicks();
        EXPECT_EQ(x.m_MajorStep, c.wantMajor) << c.major << " " << c.minor;
        EXPECT_EQ(x.m_MinorStep, c.wantMinor) << c.major << " " << c.minor;
        EXPECT_LE(DrawTexts(x).size(), 8u);
    }
}

TEST(XAxisTicks, DensityRuleChangesTheStoredSteps)
{
    struct Case { double major, minor, wantMajor, wantMinor; };
    // 1.92 pixels per unit on the 192-pixel axis of 0..100.
    for (const Case& c : {Case{2, 1, 4, 2}, Case{10, 1, 10, 5}, Case{1, 0.5, 2, 2}, Case{20, 5, 20, 5}}) {
        BoundGraph g(0.0, 100.0, 0.0, 1.0);
        CXAxis& x = g.X();
        x.m_MajorAuto = 0;
        x.m_MinorAuto = 0;
        x.m_MajorStep = c.major;
        x.m_MinorStep = c.minor;
        DrawTexts(x);
        EXPECT_EQ(x.m_MajorStep, c.wantMajor) << c.major << " " << c.minor;
        EXPECT_EQ(x.m_MinorStep, c.wantMinor) << c.major << " " << c.minor;
    }
}

TEST(XAxisLayout, BottomGraphOnly)
{
    BoundGraph g(0.0, 1.0, 0.0, 1.0);
    CXAxis& x = g.X();
    x.m_ShowNumerics = SHOW_EDGE_ONLY;
    EXPECT_EQ(x.GetBottomOnlyHeight(), 11 + 1 + 1 + 12);
    EXPECT_EQ(g.graph.GetXAxisMargin(), 25);
    // Writing m_ShowNumerics does not move anything by itself, so the layout is run again before
    // the height is measured. That height is kept for comparison with the graph once it has left
    // the last row.
    x.UpdateLayout();
    const int inLastRow = x.InchesToPixels(x.m_Rect.Height());
    EXPECT_EQ(Numbers(x).size(), 6u);

    g.graph.m_InLastRow = 0;
    x.UpdateLayout();
    // Outside the last row the axis gives up exactly the 25 pixels that GetBottomOnlyHeight
    // reports, so this function and the layout must change together.
    EXPECT_EQ(inLastRow - x.InchesToPixels(x.m_Rect.Height()), x.GetBottomOnlyHeight());
    EXPECT_TRUE(DrawTexts(x).empty());

    // The model graph edited alone shows the hidden label in grey.
    g.graph.SetLayoutMode(1);
    CRecordingDrawingContext dc;
    x.Draw(dc);
    const auto texts = dc.OpsOf(DrawOpKind::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color, MakeColor(192, 192, 192));
}

TEST(XAxisLayout, OverhangsMarginsAndHitRect)
{
    BoundGraph g(0.0, 1000.0, 0.0, 1.0);
    CXAxis& x = g.X();
    // "0" and "1000" are centred on the graph's edges.
    EXPECT_EQ(x.m_LeftOverhang, 2);
    EXPECT_EQ(x.m_RightOverhang, 11);
    // The margins of 3 and 12 match half the width of one and of four characters at 6 pixels each,
    // and each overhang is one pixel less. The hit rectangle widens by the margins sideways only,
    // and GetRight adds the right one in inches, at 96 pixels to the inch.
    EXPECT_EQ(x.m_LeftMargin, 3);
    EXPECT_EQ(x.m_RightMargin, 12);
    const CRect pixels = x.m_Rect.GetPixelRect();
    EXPECT_EQ(x.GetHitRect(), (CRect{pixels.left - 3, pixels.top, pixels.right + 12, pixels.bottom}));
    EXPECT_NEAR(x.GetRight(&g.graph), g.graph.m_Rect.right + 12 / 96.0, 1e-12);
}

TEST(YAxisLayout, GraphsOfDifferentNumberWidthsShareOneAxisWidth)
{
    GraphInBlock g;
    g.graph.m_InFirstColumn = 1;
    CParList results;
    // The list takes over both results through release, and FreeList deletes them at the end,
    // after the last SetResult has used them.
    results.push_back(MakeResult("narrow", nullptr, 0.0, 1.0).release());
    results.push_back(MakeResult("wide", nullptr, 0.0, 1000.0).release());
    // Looks at all results before any is bound, so the common width comes from "1000": four
    // characters at 65 percent of the 11-pixel font, 2860 / 100 = 28 pixels. Without it the 0..1
    // graph would take a narrower axis and the plots would not line up.
    g.graph.SetAxesForType(results, 0, 0);
    EXPECT_EQ(g.Y().m_CommonWidestNumber, 4 * 11 * 65 / 100);

    std::vector<double> widths;
    for (CPar* r : results) {
        g.graph.SetResult(0, nullptr, r, 0.0, 1000.0, 0);
        widths.push_back(g.Y().m_Rect.Width());
    }
    EXPECT_EQ(widths[0], widths[1]);
    g.Y().m_ShowNumerics = SHOW_EDGE_ONLY;
    EXPECT_EQ(g.graph.GetYAxisMargin(), 1 + 28);
    FreeList(results);
}

// The width a Y axis takes for its numbers follows from its range alone: at
// a height whose pixels cannot scale the range (a range of a few
// subnormals, a height no pixel count holds, as a graph may be read before
// its parent places it) it is the width it has at any other height, so a
// graph laid out before it is placed writes what it reads back.
TEST(YAxisLayout, TheNumbersTakeTheSameWidthAtEveryHeight)
{
    const struct {
        const char* what;
        // Both ends of the second range are below 2.2e-308, the smallest normal double, so
        // dividing by its width can overflow to infinity.
        double bottom, top;
    } ranges[] = {{"0 to 1", 0.0, 1.0}, {"a few subnormals", 2.6542108303e-314, 1.33634806931829e-309}};
    const struct {
        const char* what;
        double top, bottom;
    } heights[] = {{"1.5 inches", 1.0, 2.5}, {"none", 0.0, 0.0}, {"beyond any pixel count", 5.7e160, -6.3e-118}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.what);
        std::vector<double> widths;
        for (const auto& height : heights) {
            SCOPED_TRACE(height.what);
            GraphInBlock g;
            g.graph.m_Rect.SetRect(1.0, height.top, 3.0, height.bottom);
            // SetRect takes left, top, right, bottom, so the range's maximum goes in before its
            // minimum. Both rectangles are filled before SetParent so that the axis measures
            // itself against them.
            g.graph.m_DataRect.SetRect(0.0, range.top, 100.0, range.bottom);
            g.Y().SetParent(&g.graph);
            EXPECT_GT(g.Y().m_WidestNumber, 0.0);
            widths.push_back(g.Y().m_Rect.Width());
        }
        for (double w : widths)
            EXPECT_EQ(w, widths.front());
    }
}

TEST(YAxisLayout, ColorBarWidthsCountOnlyInColorScaleMode)
{
    GraphInBlock g;
    CYAxis& y = g.Y();
    // Both widths are planted while the mode is off: a plain width under 40 shows that neither was
    // added. Measuring with the mode on replaces the 50 with a bar of 16 pixels.
    y.m_ColorBarWidth = 50;
    y.m_ColorScaleNumberWidth = 40;
    y.m_ColorScaleMode = 0;
    const int plain = y.MeasureNumbers();
    EXPECT_LT(plain, 40);
    y.m_ColorScaleMode = 1;
    const int withBar = y.MeasureNumbers();
    EXPECT_EQ(y.m_ColorBarWidth, 16);
    // The number width is read back from the axis after measuring, not assumed to be the planted
    // 40. The last term is one character of spacing, 715 / 100 = 7 pixels.
    EXPECT_EQ(withBar, plain + 16 + y.m_ColorScaleNumberWidth + 11 * 65 / 100);
}

TEST(YAxisDraw, TicksAndRightAlignedNumbers)
{
    BoundGraph g(0.0, 1.0, 0.0, 10.0);
    CYAxis& y = g.Y();
    CRecordingDrawingContext dc;
    y.Draw(dc);
    const int T = y.InchesToPixels(y.m_Rect.top);
    const int B = y.InchesToPixels(y.m_Rect.bottom);
    const int X = y.InchesToPixels(y.m_Rect.right);
    const auto lines = dc.OpsOf(DrawOpKind::LineTo);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].points, (std::vector<CPoint>{{X, T}, {X, B}}));
    EXPECT_EQ(lines[1].points, (std::vector<CPoint>{{X, B}, {X - 5, B}})); // the tick at 0
    const auto texts = dc.OpsOf(DrawOpKind::TextOut);
    ASSERT_EQ(dc.Texts(), (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    // Numbers end 6 pixels left of the axis line, 5 for the tick and 1 for the gap. They are
    // aligned by their top, so they start 5 pixels above the tick, half of the 11-pixel height, to
    // be centred on it.
    EXPECT_EQ(texts[0].points[0], (CPoint{X - 6, B - 5}));
    EXPECT_EQ(texts[5].points[0], (CPoint{X - 6, T - 5}));
    EXPECT_EQ(texts[0].textAlign, TA_RIGHT | TA_TOP);

    // Values growing downwards.
    y.m_TopDown = 1;
    CRecordingDrawingContext down;
    y.Draw(down);
    EXPECT_EQ(down.OpsOf(DrawOpKind::TextOut)[0].points[0], (CPoint{X - 6, T - 5}));
}

TEST(YAxisDraw, VerticalLabelIsShortenedOrLeftOut)
{
    struct Case { double height; const char* label; const char* shown; };
    const char* longLabel = "A very long label for the vertical axis of this graph";
    // A height of 1.5 inches is 144 pixels. At 6 pixels a character, 20 characters and the dots
    // take 138, and one more would reach 144, which is not below the height. At 0.15 inches, about
    // 14 pixels, the label is dropped altogether.
    for (const Case& c : {Case{1.5, "Counts/bin", "Counts/bin"}, Case{1.5, longLabel, "A very long label fo..."},
                          Case{0.15, longLabel, nullptr}}) {
        GraphInBlock g;
        g.graph.SetRect(DRect(1.5, 2.0, 3.5, 2.0 + c.height));
        g.graph.m_InFirstColumn = 1;
        auto result = MakeResult("r", nullptr, 0.0, 1.0);
        g.graph.SetResult(0, nullptr, result.get(), 0.0, 1.0, 0);
        CYAxis& y = g.Y();
        y.m_Label = c.label;
        y.m_ShowLabel = SHOW_ALWAYS;
        y.CreateFonts(0);
        CRecordingDrawingContext dc;
        y.Draw(dc);
        const auto texts = dc.OpsOf(DrawOpKind::TextOut);
        // Escapement counts tenths of a degree, so 900 is text turned upright, which tells the
        // label from the horizontal numbers.
        const auto label = std::find_if(texts.begin(), texts.end(), [](const CDrawOp& op) { return op.font.escapement == 900; });
        // A label left out leaves the iterator at the end, so the loop must move on before
        // label->text is read.
        if (!c.shown) {
            EXPECT_EQ(label, texts.end()) << c.height;
            continue;
        }
        ASSERT_NE(label, texts.end());
        EXPECT_EQ(label->text, c.shown);
        const int T = y.InchesToPixels(y.m_Rect.top);
        const int B = y.InchesToPixels(y.m_Rect.bottom);
        const int length = static_cast<int>(label->text.size()) * 6;
        // The turned text runs upwards from its starting point, so it starts half its length below
        // the middle of the axis to be centred.
        EXPECT_EQ(label->points[0], (CPoint{y.InchesToPixels(y.m_Rect.left), (T + B + length) / 2}));
        EXPECT_LT(length, B - T);
    }
}

TEST(YAxisDraw, ColorScaleBarWithItsOwnNumbers)
{
    BoundGraph g(0.0, 1.0, 0.0, 10.0, 13);
    auto& entries = g.result->m_SubValues;
    entries.push_back(new CPar("ColorScaleMin", 0.0));
    entries.push_back(new CPar("ColorScaleMax", 50.0));
    // The constructor has already bound this result, but before it held the scale entries. Binding
    // again is what makes the axis pick up the maximum of 50.
    g.graph.SetResult(13, &g.params, g.result.get(), 0.0, 10.0, 0);
    CYAxis& y = g.Y();
    EXPECT_EQ(y.m_ColorScaleMode, 1);
    EXPECT_EQ(y.m_ColorScaleMax, 50.0);
    CRecordingDrawingContext dc;
    y.Draw(dc);
    const auto bands = dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(bands.size(), 256u);
    EXPECT_NE(bands.front().color, bands.back().color);
    const int T = y.InchesToPixels(y.m_Rect.top);
    EXPECT_EQ(bands.front().rect.top, T);
    const std::vector<std::string> texts = dc.Texts();
    // 50 can only come from the colour scale and 10 from the axis's own 0..10, so finding both
    // shows that two sets of numbers were drawn.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "50"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "10"), texts.end());

    // Another type leaves colour-scale mode.
    g.graph.SetResult(0, &g.params, g.result.get(), 0.0, 10.0, 0);
    EXPECT_EQ(y.m_ColorScaleMode, 0);
}

TEST(AxisParameters, ListsHaveTheirLengthsAndNames)
{
    GraphInBlock g;
    struct Case { CElement* element; size_t count; std::vector<std::pair<size_t, const char*>> names; };
    for (const Case& c : {
             Case{&g.graph, 16, {{0, "Graph Style"}, {5, "Border thickness"}, {15, "Vert. grid"}}},
             Case{&g.X(), 26, {{0, "Show Label"}, {8, "Label from num."}, {9, "Major unit"}, {13, "Multiply by"},
                               {24, "Ticks style"}, {25, "Ticks Numerics"}}},
             Case{&g.Y(), 29, {{9, "Min Type"}, {12, "Fixed Max"}, {13, "Major unit"}, {17, "Multiply by"},
                               {28, "Ticks style"}}},
         }) {
        CParList list;
        c.element->FillParameterList(list);
        ASSERT_EQ(list.size(), c.count);
        for (const auto& [i, name] : c.names) EXPECT_EQ(list[i]->m_Name, name);
        // Unchanged, the list applies cleanly.
        c.element->ApplyParameterList(list);
        // Short lists are refused before anything changes.
        CParList shorter(list.begin(), list.end() - 1);
        EXPECT_THROW(c.element->ApplyParameterList(shorter), std::invalid_argument);
        // The shorter list holds the same pointers as this one, so only the full list is freed;
        // freeing both would delete the entries twice.
        FreeList(list);
    }
    CParList x;
    g.X().FillParameterList(x);
    EXPECT_EQ(x[13]->GetDouble(), 1.0);
    EXPECT_EQ(x[14]->GetChoiceList(), "Never\nAlways\nBottom graph only\n");
    EXPECT_EQ(x[9]->GetChoiceList(), "Auto");
    FreeList(x);
}

TEST(AxisParameters, ReadBackByPosition)
{
    GraphInBlock g;
    CParList list;
    g.X().FillParameterList(list);
    list[3]->SetNumber(12.0); // "Label font size"
    list[13]->SetNumber(0.0); // "Multiply by"
    // Names play no part in applying a list: after the swap the 0.5 from the distance entry is
    // read as the font size and the 12 as the distance. A multiplier of 0 would turn every number
    // into 0, so it is read as 1.
    std::swap(list[3], list[8]); // sizes and distances trade places
    g.X().ApplyParameterList(list);
    EXPECT_EQ(g.X().m_LabelFontSpec.size, 1.0);     // the distance, 0.5 points, raised to 1
    EXPECT_EQ(g.X().m_LabelDistance, 12.0);
    EXPECT_EQ(g.X().m_MultiplyBy, 1.0);
    FreeList(list);

    CParList y;
    g.Y().FillParameterList(y);
    y[9]->m_IntValue = RANGE_FIXED;
    y[10]->SetNumber(-2.0);
    y[11]->m_IntValue = RANGE_FIXED;
    y[12]->SetNumber(4.0);
    // Applying the list also resolves the fixed range at once: the graph's data rectangle becomes
    // -2..4 without another SetResult.
    g.Y().ApplyParameterList(y);
    EXPECT_EQ(g.graph.m_DataRect.bottom, -2.0);
    EXPECT_EQ(g.graph.m_DataRect.top, 4.0);
    FreeList(y);
}

TEST(XAxisTicks, StepsThatVanishAgainstTheValuesEndTheLoop)
{
    // At 1e17 neighbouring doubles lie 16 apart, so adding the step of 2
    // changes nothing.
    BoundGraph g(1e17, 1e17 + 64, 0.0, 1.0);
    g.X().m_MajorAuto = 0;
    g.X().m_MajorStep = 2.0;
    // A loop that waits for the value to pass the maximum would never end here, as 1e17 + 2 rounds
    // back to 1e17, so a failure would show as a hang. The range holds just 64 / 16 + 1 = 5
    // different doubles, and the bound of 8 leaves room for the label.
    EXPECT_LE(DrawTexts(g.X()).size(), 8u);
    g.Y().SetRangeOverride(YDRAW_SECOND, 1e17, 1e17 + 64);
    EXPECT_LE(DrawTexts(g.Y()).size(), 8u);
}
