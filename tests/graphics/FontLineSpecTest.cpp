/*
 * Checks that font and line settings pass whole between elements and their property sheets.
 * CSpecSheets is both the graphics host and the sheets, so EditProperties on an element comes
 * straight back to it. It either leaves each group as it came or replaces it with the one the test
 * set. One test compares the defaults, one accepts sheets that change nothing, and one has every
 * group replaced. Specs are compared as a whole, so a member lost in either direction fails the
 * test.
 */
#include "GraphFixture.h"
#include "graphics/Line.h"
#include "graphics/Text.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/support/FakeAppServices.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sheets that hand the element's fonts and lines back, or replace them
// whole with the ones the test sets.
class CSpecSheets : public IElementDialogs, public IGraphicsHost {
public:
    bool EditRectangle(CRectPropData& border, CCoordData&) override
    {
        // The one `line` option serves borders, drawn lines, graph traces and axis lines alike.
        // Only the raster and the grid have options of their own.
        Take(border.border, line);
        return true;
    }
    bool EditText(CTextPropData& text, CCoordData*) override
    {
        Take(text.font, font);
        return true;
    }
    bool EditLine(CLinePropData& l, CCoordData&) override
    {
        Take(l.line, line);
        return true;
    }
    // The trace and the border both take `line`, while raster and grid have separate options, so a
    // test can tell those groups apart.
    bool EditGraph(CGraphPropData& graph, CRectPropData& border, CGraphGridData& grid) override
    {
        Take(graph.line, line);
        Take(graph.raster, raster);
        Take(border.border, line);
        Take(grid.line, gridLine);
        return true;
    }
    bool EditXAxis(CAxisLabelData& label, CAxisLineData& l, CAxisNumericsData& numerics, CCoordData&) override
    {
        return EditAxis(label, l, numerics);
    }
    // The range data is left untouched, so the Y axis sheet changes the same groups as the X axis
    // sheet.
    bool EditYAxis(CAxisLabelData& label, CAxisLineData& l, CAxisNumericsData& numerics, CAxisRangeData&,
                   CCoordData&) override
    {
        return EditAxis(label, l, numerics);
    }
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView*) const override { return true; }
    IDrawingContext& GetScreenContext() override { return screen; }
    IElementDialogs* GetElementDialogs() override { return this; }

    // Empty: the sheet leaves that group as it came.
    std::optional<FontSpec> font, numbersFont;
    std::optional<LineSpec> line, raster, gridLine;
    CRecordingDrawingContext screen;

private:
    // Label and numbers have separate font options, so either can be changed while the other stays
    // as it came.
    bool EditAxis(CAxisLabelData& label, CAxisLineData& l, CAxisNumericsData& numerics)
    {
        Take(label.font, font);
        Take(l.line, line);
        Take(numerics.font, numbersFont);
        return true;
    }
    // Assigns the spec as one value or not at all. An empty option therefore returns exactly what
    // the element filled in.
    template <class Spec> static void Take(Spec& field, const std::optional<Spec>& given)
    {
        if (given) field = *given;
    }
};

// Registers the sheets as the global host for each test and clears the pointer in TearDown, before
// the members are destroyed. The services are declared ahead of the graph, so they are built
// before it and outlive it.
class FontLineSpecs : public ::testing::Test {
protected:
    void SetUp() override { SetGraphicsHost(&sheets); }
    void TearDown() override { SetGraphicsHost(nullptr); }
    FakeAppServices app;
    CSpecSheets sheets;
    GraphInBlock g;
};

} // namespace

TEST(FontLineSpec, EachGroupStartsFromItsOwnDefaults)
{
    const FontSpec arial8{"Arial", 8.0, 0, 0, 0, 0};
    // Differs from the elements' default only in its empty face: the sheets' field sets name no
    // font until an element fills them.
    const FontSpec unset{"", 8.0, 0, 0, 0, 0};
    const LineSpec half{0, 0.5, 0};
    // Thickness 0 rather than 0.5: traces and rasters start thinner than borders and axis lines.
    const LineSpec hairline{0, 0.0, 0};
    const LineSpec dottedGrid{0, 0.2, 2};

    CText text;
    CLine line;
    CGraph graph;
    EXPECT_EQ(text.m_FontSpec, arial8);
    EXPECT_EQ(line.m_Border, half);
    EXPECT_EQ(graph.m_Grid, dottedGrid);
    EXPECT_EQ(graph.m_Line, hairline);
    EXPECT_EQ(graph.m_Raster, hairline);
    EXPECT_EQ(graph.GetXAxis()->m_LabelFontSpec, arial8);
    EXPECT_EQ(graph.GetYAxis()->m_NumFontSpec, arial8);
    EXPECT_EQ(graph.GetYAxis()->m_Line, half);

    // The sheets' field sets: what a sheet shows when nothing filled it.
    EXPECT_EQ(CTextPropData{}.font, unset);
    EXPECT_EQ(CAxisLabelData{}.font, unset);
    EXPECT_EQ(CAxisNumericsData{}.font, unset);
    EXPECT_EQ(CRectPropData{}.border, half);
    EXPECT_EQ(CLinePropData{}.line, half);
    EXPECT_EQ(CAxisLineData{}.line, half);
    EXPECT_EQ(CGraphGridData{}.line, dottedGrid);
    EXPECT_EQ(CGraphPropData{}.line, hairline);
    EXPECT_EQ(CGraphPropData{}.raster, hairline);
}

TEST_F(FontLineSpecs, SheetsThatChangeNothingKeepEveryMember)
{
    // Nearly every member differs from its default, so one that is not copied to the sheet and
    // back falls to another value and is noticed.
    const FontSpec odd{"Courier New", 13.5, 0x123456, 1, 0, 1};
    const LineSpec dashed{0x00FF00, 2.25, 1};

    // Has the graph as its parent but is not added to its children, so it can live on the stack.
    CText text(DRect(2.0, 2.0, 3.0, 2.5), &g.graph, "t", 0, 8.0, 96.0);
    text.m_FontSpec = odd;
    CLine line(DRect(2.0, 2.0, 3.0, 3.0), &g.graph, 96.0);
    line.m_Border = dashed;
    g.graph.m_Grid = {0x0000FF, 1.5, 3};
    g.graph.m_Line = {0xFF0000, 0.75, 0};
    g.graph.m_Raster = {0x00FFFF, 1.25, 0};
    g.X().m_LabelFontSpec = odd;
    g.Y().m_NumFontSpec = odd;
    g.Y().m_Line = {0x654321, 3.0, 0};
    // Copied before any sheet opens, since the comparison below needs the values from before the
    // edits.
    const LineSpec grid = g.graph.m_Grid, trace = g.graph.m_Line, raster = g.graph.m_Raster, yLine = g.Y().m_Line;

    ASSERT_EQ(text.EditProperties(), 1);
    ASSERT_EQ(line.EditProperties(), 1);
    // Without this flag the raster's line does not take the sheet's result, and its round trip
    // would go unchecked.
    g.graph.m_EditAsRaster = 1;
    ASSERT_EQ(g.graph.EditProperties(), 1);
    ASSERT_EQ(g.graph.EditXAxisProperties(), 1);
    ASSERT_EQ(g.graph.EditYAxisProperties(), 1);

    EXPECT_EQ(text.m_FontSpec, odd);
    EXPECT_EQ(line.m_Border, dashed);
    EXPECT_EQ(g.graph.m_Grid, grid);
    EXPECT_EQ(g.graph.m_Line, trace);
    EXPECT_EQ(g.graph.m_Raster, raster);
    EXPECT_EQ(g.X().m_LabelFontSpec, odd);
    EXPECT_EQ(g.Y().m_NumFontSpec, odd);
    EXPECT_EQ(g.Y().m_Line, yLine);
}

TEST_F(FontLineSpecs, WhatASheetChoosesArrivesWhole)
{
    // Set once for both font options, so label and numbers must each end up with all of it.
    const FontSpec chosen{"Times New Roman", 11.0, 0x0000FF, 0, 1, 0};
    const LineSpec dotted{0x00AA00, 1.5, 2};
    sheets.font = chosen;
    sheets.numbersFont = chosen;
    sheets.line = dotted;
    sheets.gridLine = {0x0000AA, 0.5, 3};
    sheets.raster = {0xAA0000, 2.0, 0};

    CText text(DRect(2.0, 2.0, 3.0, 2.5), &g.graph, "t", 0, 8.0, 96.0);
    CLine line(DRect(2.0, 2.0, 3.0, 3.0), &g.graph, 96.0);
    ASSERT_EQ(text.EditProperties(), 1);
    ASSERT_EQ(line.EditProperties(), 1);
    EXPECT_EQ(text.m_FontSpec, chosen);
    // The drawing font is derived from the spec and has to follow the new one, not the font the
    // text was built with.
    EXPECT_EQ(text.GetFont().face, "Times New Roman");
    EXPECT_TRUE(text.GetFont().italic);
    EXPECT_EQ(line.m_Border, dotted);

    // The raster's line only when the graph is edited as a raster.
    ASSERT_EQ(g.graph.EditProperties(), 1);
    EXPECT_EQ(g.graph.m_Line, dotted);
    EXPECT_EQ(g.graph.m_Border, dotted);
    EXPECT_EQ(g.graph.m_Grid, (LineSpec{0x0000AA, 0.5, 3}));
    // The sheet did put a raster line into its data, but the graph was not edited as a raster, so
    // the default hairline stays.
    EXPECT_EQ(g.graph.m_Raster, (LineSpec{0, 0.0, 0}));
    g.graph.m_EditAsRaster = 1;
    ASSERT_EQ(g.graph.EditProperties(), 1);
    EXPECT_EQ(g.graph.m_Raster, (LineSpec{0xAA0000, 2.0, 0}));

    // An accepted Y axis sheet must reach the label, the numbers and the line of that axis.
    ASSERT_EQ(g.graph.EditYAxisProperties(), 1);
    EXPECT_EQ(g.Y().m_LabelFontSpec, chosen);
    EXPECT_EQ(g.Y().m_NumFontSpec, chosen);
    EXPECT_EQ(g.Y().m_Line, dotted);
    // Only the Y axis was edited. The X axis still has its default label font, although the sheets
    // had a font ready to hand out.
    EXPECT_EQ(g.X().m_LabelFontSpec, (FontSpec{}));
}
