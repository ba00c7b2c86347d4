/*
 * Checks the rules behind the pages that edit one graph element, calling plain functions and
 * models and sending drawing to a recording context instead of a screen. The location tests hand
 * an element to a CCoordData, choose units and alignment, call the recalculation for one axis and
 * read the fields back, so units must be set before each call. The marker tests build a model over
 * a small document, Load a CPar list into rows, edit the rows and Save them into the same list.
 * Rows hold positions in the colour table while lists hold the colours themselves, so both
 * directions are checked.
 */
#include "tests/graphics/GraphDrawFixture.h"
#include "graphics/ColorTables.h"
#include "graphics/Line.h"
#include "graphics/LineOrArrow.h"
#include "graphics/MarkersModel.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"
#include "models/ElementPageModel.h"

#include <gtest/gtest.h>

#include <cmath>

// A style that is off adds no word but keeps its separating blank, so bold alone leaves three
// blanks before the size and no style at all leaves four. The size has one decimal; 10.25 prints
// as 10.2, since the exact half goes to the even digit.
TEST(ElementPages, FontDescriptionKeepsTheBlankOfEachEmptyStyle)
{
    struct Case {
        std::string face;
        int bold, italic, underline;
        double size;
        std::string text;
    };
    const Case cases[] = {
        {"Arial", 1, 0, 0, 12.0, "Arial Bold   12.0 pt"},
        {"Arial", 1, 0, 0, 9.5, "Arial Bold   9.5 pt"},
        {"Times New Roman", 0, 1, 1, 8.0, "Times New Roman  Italic Underline 8.0 pt"},
        {"Arial", 0, 0, 0, 10.25, "Arial    10.2 pt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFontDescription({c.face, c.size, 0, c.bold, c.italic, c.underline}), c.text);
}

// Only a weight of exactly 700 sets bold: 600 and 900 both give 0. The size is rounded to a tenth
// of a point and then kept at 1 or more, so 10.46 becomes 10.5 and 0.04 becomes 1.0.
TEST(ElementPages, FontChoiceIsBoldOnlyAtWeight700AndAtLeastOnePoint)
{
    struct Case {
        int weight;
        double points;
        int bold;
        double size;
    };
    const Case cases[] = {
        {700, 9.5, 1, 9.5}, {600, 9.5, 0, 9.5}, {900, 12.0, 0, 12.0}, {400, 0.04, 0, 1.0}, {700, 10.46, 1, 10.5},
    };
    for (const Case& c : cases) {
        // Starting values that no case expects as a result make a field that ApplyFontChoice fails
        // to write show up at once.
        FontSpec font{"Old", 0.0, 0x123456, -1, -1, -1};
        ApplyFontChoice({"Arial", c.points, c.weight, true, false}, font);
        EXPECT_EQ(font.face, "Arial");
        EXPECT_EQ(font.bold, c.bold) << c.weight;
        EXPECT_NEAR(font.size, c.size, 1e-12) << c.points;
        EXPECT_EQ(font.italic, 1);
        EXPECT_EQ(font.underline, 0);
        EXPECT_EQ(font.color, 0x123456u); // the font dialog does not choose colours
    }
}

TEST(ElementPages, InsertMenuTokensReplaceTheSelection)
{
    const auto& tokens = InsertMenuTokens();
    ASSERT_EQ(tokens.size(), 15u);
    EXPECT_STREQ(tokens[0].token, "<DefXLabel>");
    EXPECT_STREQ(tokens[2].menuText, "Variable Name");
    EXPECT_STREQ(tokens[14].token, "<FilePath>");

    std::string text = "Rate of cell";
    // The arguments are the selection's start and length, and the result is the position just
    // after the token. "cell" starts at 8, and 8 plus the nine characters of <VarName> gives 17.
    EXPECT_EQ(InsertTokenAt(text, 8, 4, "<VarName>"), 17u);
    EXPECT_EQ(text, "Rate of <VarName>");
    // An empty selection inserts without removing anything.
    EXPECT_EQ(InsertTokenAt(text, 0, 0, "<Bin>"), 5u);
    EXPECT_EQ(text, "<Bin>Rate of <VarName>");
    // A start beyond the text is brought back to its end and the length then covers nothing, so
    // the token is appended instead of the call failing.
    InsertTokenAt(text, 1000, 5, "!");
    EXPECT_EQ(text, "<Bin>Rate of <VarName>!");
}

TEST(ElementPages, LocationLayoutFollowsTheKind)
{
    // A line has two end points instead of a size, so the width and height fields are relabelled
    // to hold the end's X and Y. Alignment is switched off because each field already names one
    // exact point.
    const CLocationLayout line = LocationLayoutForKind(KIND_LINE);
    EXPECT_EQ(line.xLabel, "X (start):");
    EXPECT_EQ(line.widthLabel, "X (end):");
    EXPECT_EQ(line.yLabel, "Y (start):");
    EXPECT_EQ(line.heightLabel, "Y (end):");
    EXPECT_FALSE(line.xAlign);
    EXPECT_FALSE(line.yAlign);
    EXPECT_TRUE(line.width && line.height && line.xUnits);

    // A text can be placed and aligned but not resized, so only its width and height are off.
    const CLocationLayout text = LocationLayoutForKind(KIND_TEXT);
    EXPECT_FALSE(text.width || text.height);
    EXPECT_TRUE(text.x && text.xAlign && text.y);
    EXPECT_EQ(text.xLabel, "Coordinate:");

    // An axis can move only across its own direction: the X axis keeps just the Y controls, and
    // the Y axis just the X controls.
    const CLocationLayout x = LocationLayoutForKind(KIND_XAXIS);
    EXPECT_FALSE(x.x || x.xUnits || x.xAlign || x.width || x.height);
    EXPECT_TRUE(x.y && x.yUnits && x.yAlign);
    const CLocationLayout y = LocationLayoutForKind(KIND_YAXIS);
    EXPECT_FALSE(y.y || y.yUnits || y.yAlign || y.width || y.height);
    EXPECT_TRUE(y.x && y.xUnits && y.xAlign);
    const CLocationLayout other = LocationLayoutForKind(KIND_GRAPH);
    EXPECT_TRUE(other.x && other.xAlign && other.width && other.y && other.yAlign && other.height);
}

TEST(ElementPages, LineLocationConvertsStartAndEndInNewUnits)
{
    // Parent 2..6 inches across, 1..5 down; the line from (3, 2) to (5, 4).
    CParent parent(DRect(2.0, 1.0, 6.0, 5.0), nullptr, 96.0);
    CLine line(DRect(3.0, 2.0, 5.0, 4.0), nullptr, 96.0);
    line.SetParent(&parent);
    CCoordData d;
    d.element = &line;
    d.yUnits = UNITS_INCHES_LEFT; // inches from the top, upwards
    RecalcLocationY(d);
    // The start lies 1 inch below the parent's top (2 - 1) and the end 3 inches below it (4 - 1).
    // Values grow upwards in these units, so both turn negative.
    EXPECT_NEAR(d.y, -1.0, 1e-12);
    EXPECT_NEAR(d.height, -3.0, 1e-12); // the end's Y, not a height
    d.yUnits = UNITS_GRAPH_SIZE;       // 0 at the bottom, 1 at the top
    RecalcLocationY(d);
    // Graph size divides the distance from the parent's bottom by its height of 4: (5 - 2) / 4 is
    // 0.75 for the start and (5 - 4) / 4 is 0.25 for the end.
    EXPECT_NEAR(d.y, 0.75, 1e-12);
    EXPECT_NEAR(d.height, 0.25, 1e-12);
    d.xUnits = UNITS_INCHES_RIGHT;
    RecalcLocationX(d);
    // Measured from the parent's right edge at 6, the ends at 3 and 5 give -3 and -1.
    EXPECT_NEAR(d.x, -3.0, 1e-12);
    EXPECT_NEAR(d.width, -1.0, 1e-12);
}

TEST(ElementPages, AlignmentAndUnitsKeepATextWhereItIs)
{
    CParent parent(DRect(2.0, 1.0, 6.0, 5.0), nullptr, 96.0);
    CElement box(DRect(3.0, 2.0, 4.0, 2.5), nullptr, 96.0);
    box.SetParent(&parent);
    CCoordData d;
    d.element = &box;
    d.xUnits = UNITS_INCHES_LEFT;
    d.xAlign = ALIGN_CENTER;
    RecalcLocationX(d);
    // The centre of the box is at 3.5, which is 1.5 from the parent's left edge at 2. Here d.width
    // is a true width, unlike that of a line.
    EXPECT_NEAR(d.x, 1.5, 1e-12);
    EXPECT_NEAR(d.width, 1.0, 1e-12);
    d.xUnits = UNITS_GRAPH_SIZE;
    d.xAlign = ALIGN_FAR;
    RecalcLocationX(d);
    // The far edge is at 4, so (4 - 2) / 4 gives 0.5, and the width of 1 becomes a quarter of the
    // parent. The box stays put; only the numbers describing it change.
    EXPECT_NEAR(d.x, 0.5, 1e-12);
    EXPECT_NEAR(d.width, 0.25, 1e-12);
    d.yUnits = UNITS_GRAPH_SIZE;
    d.yAlign = ALIGN_NEAR;
    RecalcLocationY(d);
    // Near means the top edge vertically: (5 - 2) / 4 is 0.75, and the height 0.5 / 4 is 0.125.
    EXPECT_NEAR(d.y, 0.75, 1e-12);
    EXPECT_NEAR(d.height, 0.125, 1e-12);
    EXPECT_EQ(d.ySign, -1.0); // units grow upwards
    d.yUnits = UNITS_INCHES_RIGHT; // inches from the bottom
    d.yAlign = ALIGN_CENTER;
    RecalcLocationY(d);
    // The vertical centre is at 2.25 and the parent's bottom at 5, which leaves 2.75.
    EXPECT_NEAR(d.y, 2.75, 1e-12);
    EXPECT_NEAR(d.height, 0.5, 1e-12);
    // Without a parent nothing moves.
    CElement orphan(DRect(0.0, 0.0, 1.0, 1.0), nullptr, 96.0);
    CCoordData o;
    o.element = &orphan;
    o.x = 7.0;
    RecalcLocationX(o);
    EXPECT_EQ(o.x, 7.0);
}

// ---- DrawLineOrArrow

TEST(LineOrArrow, ArrowHeadsByIndex)
{
    // The tip sits at the right end on the middle line, and the head reaches h back to x = 94 and
    // q to either side. Head 1 has its back notched to 98, head 2 has a straight back at 94, and
    // head 3 is two open strokes, hence three lines.
    const CRect r{10, 0, 110, 16}; // M = 8, h = 16, q = 4
    struct Case {
        int index;
        std::vector<CPoint> polygon;
        size_t lines;
    };
    const Case cases[] = {
        {0, {}, 1},
        {1, {{110, 8}, {94, 4}, {98, 8}, {94, 12}}, 1},
        {2, {{110, 8}, {94, 4}, {94, 8}, {94, 12}}, 1},
        {3, {}, 3},
    };
    for (const Case& c : cases) {
        CRecordingDrawingContext dc;
        // The context is shared with whatever is drawn next, so the brush used for the head has to
        // be put back afterwards.
        const CBrush before = dc.GetBrush();
        DrawLineOrArrow(dc, c.index, r, LINE_OR_ARROW_HEAD);
        const auto polys = dc.OpsOf(DrawOpKind::Polygon);
        const auto lines = dc.OpsOf(DrawOpKind::LineTo);
        ASSERT_EQ(lines.size(), c.lines) << c.index;
        EXPECT_EQ(lines[0].points, (std::vector<CPoint>{{10, 8}, {110, 8}}));
        if (c.polygon.empty()) {
            EXPECT_TRUE(polys.empty()) << c.index;
        } else {
            ASSERT_EQ(polys.size(), 1u);
            EXPECT_EQ(polys[0].points, c.polygon);
            EXPECT_EQ(polys[0].brush, (CBrush{false, 0}));
        }
        if (c.index == 3) {
            EXPECT_EQ(lines[1].points, (std::vector<CPoint>{{110, 8}, {94, 4}}));
            EXPECT_EQ(lines[2].points, (std::vector<CPoint>{{110, 8}, {94, 12}}));
        }
        EXPECT_EQ(dc.GetBrush(), before);
    }
}

TEST(LineOrArrow, LineStylesIncludingDashDotDot)
{
    const PenStyle styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot};
    for (int i = 0; i < 5; ++i) {
        CRecordingDrawingContext dc;
        const CPen before = dc.GetPen();
        // The index picks the pen style in the order of the array above. An odd height rounds
        // down, so 11 puts the line at y = 5.
        DrawLineOrArrow(dc, i, {0, 0, 40, 11}, LINE_OR_ARROW_STYLE);
        const auto lines = dc.OpsOf(DrawOpKind::LineTo);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].points, (std::vector<CPoint>{{0, 5}, {40, 5}}));
        EXPECT_EQ(lines[0].pen, (CPen{styles[i], 1, 0}));
        EXPECT_EQ(dc.GetPen(), before);
    }
    CRecordingDrawingContext dc;
    // The last argument chooses between heads and styles; another value draws nothing, even with a
    // valid index.
    DrawLineOrArrow(dc, 1, {0, 0, 40, 11}, 2);
    EXPECT_TRUE(dc.Ops().empty());
}

// ---- Markers

namespace {

// Two event variables and one interval variable; their sizes show up in the event labels, as in
// "ev1 [3]" and "trials [1x2]".
struct MarkerDoc {
    DrawDoc dd;
    MarkerDoc()
    {
        dd.Timestamps("ev1", {1, 2, 3});
        dd.Timestamps("ev2", {5});
        dd.Intervals("trials", {0}, {10});
    }
};

// Rows keep a position in the colour table, not a colour, so expected values go through the same
// nearest colour search.
int White()
{
    return FindNearestTableColor(0xFFFFFF);
}
int Black()
{
    return FindNearestTableColor(0x000000);
}

} // namespace

TEST(MarkersModel, EventsAreReferenceCandidatesThenIntervals)
{
    MarkerDoc m;
    CMarkersModel model(&m.dd.doc);
    ASSERT_TRUE(model.HasEvents());
    EXPECT_EQ(model.Events(), (std::vector<std::string>{"ev1 [3]", "ev2 [1]", "trials [1x2]"}));
    EXPECT_EQ(model.EventChoiceText(), "ev1 [3]\nev2 [1]\ntrials [1x2]\n");
    model.Load(nullptr);
    ASSERT_EQ(model.m_Rows.size(), 100u);
    // The default row has the first event, shape 0 for no marker, and table colour 144 for both
    // border and interior. Loading without a list fills all hundred rows with it.
    const CMarkerRow def{"ev1 [3]", 0, 144, 144};
    EXPECT_EQ(model.m_Rows[0], def);
    EXPECT_EQ(model.m_Rows[99], def);

    CMarkersModel empty(nullptr);
    EXPECT_FALSE(empty.HasEvents());
}

TEST(MarkersModel, OldCodesOpenAsColouredShapesAndSaveInTheNewForm)
{
    MarkerDoc m;
    struct Case {
        int code;
        int shape;
        bool white;
    };
    // Odd codes here have a white interior and even ones a black one. Shapes do not simply follow
    // the codes: 5 gives shape 4 while 6 gives shape 3.
    const Case cases[] = {{0, 1, false}, {1, 1, true}, {3, 2, true}, {5, 4, true}, {6, 3, false}, {9, 5, true}};
    for (const Case& c : cases) {
        // m_X is not set to kMarkersWithColors, and that is what makes Load take the entries as
        // old codes.
        CPar markers("Markers", PAR_LIST);
        markers.m_Value = 6.0;
        auto* entry = new CPar("marker", "ev2");
        entry->m_IntValue = c.code;
        markers.m_SubValues.push_back(entry);
        CMarkersModel model(&m.dd.doc);
        model.Load(&markers);
        EXPECT_EQ(model.m_MarkerSize, 6.0);
        EXPECT_EQ(model.m_Rows[0], (CMarkerRow{"ev2 [1]", c.shape, Black(), c.white ? White() : Black()})) << c.code;
    }

    // Code 5: a square with a white interior and a black border, saved new.
    CPar markers("Markers", PAR_LIST);
    markers.m_Value = 6.0;
    auto* entry = new CPar("marker", "ev2");
    entry->m_IntValue = 5;
    markers.m_SubValues.push_back(entry);
    CMarkersModel model(&m.dd.doc);
    model.Load(&markers);
    model.Save(markers);
    EXPECT_EQ(markers.m_X, kMarkersWithColors);
    EXPECT_EQ(markers.m_Value, 6.0);
    ASSERT_EQ(markers.m_SubValues.size(), 1u);
    const CPar* saved = markers.m_SubValues[0];
    EXPECT_EQ(saved->m_Name, "marker");
    EXPECT_EQ(saved->GetText(), "ev2");
    // A row's shape is one more than the stored constant, because 0 in a row means no marker; Save
    // takes the one off again. It also cuts the " [1]" from the event label.
    EXPECT_EQ(saved->GetInt(), MARKER_SQUARE);
    EXPECT_EQ(saved->m_X, 0.0);
    EXPECT_EQ(saved->m_Y, double(0xFFFFFF));
}

TEST(MarkersModel, ColouredListsRoundTripAndBadEntriesOpenWithDefaults)
{
    MarkerDoc m;
    CPar markers("Markers", PAR_LIST);
    markers.m_Value = 8.0;
    markers.m_X = kMarkersWithColors;
    auto add = [&markers](const char* name, int shape, double x, double y) {
        auto* e = new CPar("marker", name);
        e->m_IntValue = shape;
        e->m_X = x;
        e->m_Y = y;
        markers.m_SubValues.push_back(e);
    };
    // The one good entry comes first, so the rows after it show that a bad entry does not disturb
    // its neighbours.
    add("trials", MARKER_DIAMOND, double(GetTableColor(5)), double(GetTableColor(140)));
    add("gone", MARKER_CIRCLE, 0, 0);          // no such variable
    add("ev1", 7, 0, 0);                       // no such shape
    add("ev1", MARKER_CIRCLE, 1e300, 0);       // no such colour
    add("ev1", MARKER_CIRCLE, -5.0, 0);        // no such colour
    add("ev1", MARKER_CIRCLE, std::nan(""), 0); // no such colour
    CMarkersModel model(&m.dd.doc);
    model.Load(&markers);
    EXPECT_EQ(model.m_Rows[0], (CMarkerRow{"trials [1x2]", MARKER_DIAMOND + 1, FindNearestTableColor(GetTableColor(5)),
                                           FindNearestTableColor(GetTableColor(140))}));
    const CMarkerRow def{"ev1 [3]", 0, 144, 144};
    // A bad entry still takes up its row and is replaced as a whole: the valid circle of "gone" is
    // dropped too. Later entries therefore keep their positions.
    for (int k = 1; k < 6; ++k) EXPECT_EQ(model.m_Rows[static_cast<size_t>(k)], def) << k;

    // Rows without a shape or without a blank in the event are not saved.
    model.m_Rows[1] = {"ev2 [1]", MARKER_TRIANGLE_UP + 1, 0, 144};
    model.m_Rows[2] = {"noblank", 3, 0, 0};
    model.m_Rows[3] = {"ev1 [3]", 0, 1, 1};
    // The name is what stands before the first blank, so this label yields an empty name and the
    // row is dropped.
    model.m_Rows[4] = {" lead", 2, 0, 0};
    model.m_MarkerSize = 9.0;
    model.Save(markers);
    // Save replaces the six entries loaded before instead of adding to them, and the rows that are
    // kept close up in order.
    ASSERT_EQ(markers.m_SubValues.size(), 2u);
    EXPECT_EQ(markers.m_SubValues[0]->GetText(), "trials");
    EXPECT_EQ(markers.m_SubValues[0]->GetInt(), MARKER_DIAMOND);
    EXPECT_EQ(markers.m_SubValues[0]->m_X, double(GetTableColor(5)));
    EXPECT_EQ(markers.m_SubValues[1]->GetText(), "ev2");
    EXPECT_EQ(markers.m_SubValues[1]->GetInt(), MARKER_TRIANGLE_UP);
    EXPECT_EQ(markers.m_SubValues[1]->m_Y, double(GetTableColor(144)));
    EXPECT_EQ(markers.m_Value, 9.0);
}
