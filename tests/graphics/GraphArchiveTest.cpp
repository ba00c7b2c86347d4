#include "tests/document/ByteBuilder.h"
#include "GraphFixture.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

namespace {

std::vector<unsigned char> Store(CObject& object)
{
    std::vector<unsigned char> bytes;
    CArchive ar(CArchive::store, bytes);
    object.Serialize(ar);
    ar.Close();
    return bytes;
}

void Load(CObject& object, const std::vector<unsigned char>& bytes)
{
    CArchive ar(bytes.data(), bytes.size());
    object.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

// Index of the first byte that differs, or the shorter size.
size_t FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

void Rect(ByteBuilder& b, const DRect& r)
{
    b.F64(r.left).F64(r.top).F64(r.right).F64(r.bottom);
}

// The 158-byte element record, from the element's fields.
void ElementPart(ByteBuilder& b, const CElement& e)
{
    b.Str(e.m_Name).U16(uint16_t(e.m_XUnits)).U16(uint16_t(e.m_XAlign)).U16(uint16_t(e.m_YUnits));
    b.U16(uint16_t(e.m_YAlign)).F64(e.m_Border.thickness).U32(e.m_Border.color).U32(e.m_AreaColor);
    b.I32(e.m_BorderLeft).I32(e.m_BorderRight).I32(e.m_BorderTop).I32(e.m_BorderBottom).I32(e.m_FillArea);
    for (int v : e.m_ReservedInts) b.I32(v);
    for (double v : e.m_ReservedDoubles) b.F64(v);
    b.Str(e.m_ReservedString);
    Rect(b, e.m_Rect);
    Rect(b, e.m_Anchor);
}

void LabelPart(ByteBuilder& b, const CAxis& a)
{
    const FontSpec& f = a.m_LabelFontSpec;
    b.I32(a.m_ShowLabel).Str(a.m_Label).Str(f.face).F64(f.size).U32(f.color);
    b.I32(f.bold).I32(f.italic).I32(f.underline).I32(0).F64(a.m_LabelDistance);
}

void ScalePart(ByteBuilder& b, const CAxis& a)
{
    b.I32(a.m_MajorAuto).F64(a.m_MajorStep).I32(a.m_MinorAuto).F64(a.m_MinorStep).I32(a.m_ShowNumerics);
    b.F64(a.m_NumericsDistance).F64(a.m_FirstMajorTick).I32(a.m_AxisReservedInt1).F64(a.m_MultiplyBy);
    const FontSpec& f = a.m_NumFontSpec;
    b.I32(a.m_AxisReservedInt2).Str(f.face).F64(f.size).U32(f.color).I32(f.italic);
    b.I32(f.bold).I32(f.underline).I32(a.m_ShowLine).U32(a.m_Line.color).F64(a.m_Line.thickness);
    b.F64(a.m_TickSize).I32(a.m_TicksStyle);
}

void Tail(ByteBuilder& b, const CAxis& a)
{
    for (double v : a.m_AxisReservedDoubles) b.F64(v);
    for (const std::string& s : a.m_AxisReservedStrings) b.Str(s);
}

void XAxisRecord(ByteBuilder& b, const CXAxis& x)
{
    ElementPart(b, x);
    LabelPart(b, x);
    ScalePart(b, x);
    b.I32(x.m_TicksNumerics);
    for (int v : x.m_XReservedInts) b.I32(v);
    Tail(b, x);
}

void YAxisRecord(ByteBuilder& b, const CYAxis& y)
{
    ElementPart(b, y);
    LabelPart(b, y);
    b.U16(uint16_t(y.m_MinType)).F64(y.m_FixedMin).U16(uint16_t(y.m_MaxType)).F64(y.m_FixedMax);
    ScalePart(b, y);
    for (int v : y.m_YReservedInts) b.I32(v);
    Tail(b, y);
}

void TextRecord(ByteBuilder& b, const CText& t)
{
    ElementPart(b, t);
    const FontSpec& f = t.m_FontSpec;
    b.F64(f.size).Str(f.face).I32(f.bold).I32(f.italic).I32(f.underline).I32(t.m_Orientation);
    b.U32(f.color).Str(t.m_Text).I32(t.m_LocationLocked);
    for (int v : t.m_TextReservedInts) b.I32(v);
    for (double v : t.m_TextReservedDoubles) b.F64(v);
    b.Str(t.m_TextReservedString);
}

// The 94 bytes behind the children, then the two reserved strings.
void GraphTail(ByteBuilder& b, const CGraph& g)
{
    b.U32(g.m_Grid.color).I32(g.m_Grid.style).F64(g.m_Grid.thickness).I32(g.m_HorizGrid).I32(g.m_VertGrid);
    b.F64(g.m_Line.thickness).U32(g.m_Line.color).U32(g.m_FillColor).I16(int16_t(g.m_GraphStyle));
    b.I32(g.m_FillUnder).I32(g.m_RasterCustomTick).I32(g.m_RasterLimitRows).I32(g.m_RasterMaxRows);
    b.U32(g.m_Raster.color).F64(g.m_RasterTickHeight).F64(g.m_Raster.thickness).F64(g.m_Reserved1).F64(g.m_Reserved2);
    b.Str(g.m_Reserved3).Str(g.m_Reserved4);
}

// A graph record with a title text but no axes among its children.
std::vector<unsigned char> GraphWithoutAxes(const CGraph& g, const CText& title)
{
    ByteBuilder b;
    ElementPart(b, g);
    Rect(b, g.m_DataRect);
    b.Count(1).NewClass("CText", 256);
    TextRecord(b, title);
    b.I32(-2);
    GraphTail(b, g);
    return b.v;
}

} // namespace

TEST(GraphArchive, DefaultGraphRecordFollowsTheLayout)
{
    CGraph graph;
    graph.m_Grid.color = 0x00123456;
    graph.m_RasterMaxRows = 250;
    graph.m_Reserved4 = "spare";
    ASSERT_EQ(graph.GetChildCount(), 3);
    auto& x = dynamic_cast<CXAxis&>(*graph.GetChild(0));
    auto& y = dynamic_cast<CYAxis&>(*graph.GetChild(1));
    auto& title = dynamic_cast<CText&>(*graph.GetChild(2));
    EXPECT_EQ(title.m_Text, "<VarName>");

    ByteBuilder b;
    ElementPart(b, graph);
    Rect(b, graph.m_DataRect);
    b.Count(3).NewClass("CXAxis", 256);
    XAxisRecord(b, x);
    b.NewClass("CYAxis", 256);
    YAxisRecord(b, y);
    b.NewClass("CText", 256);
    TextRecord(b, title);
    b.I32(-2);
    const size_t tailStart = b.v.size();
    GraphTail(b, graph);
    EXPECT_EQ(b.v.size() - tailStart, 94u + 1 + 6);

    const auto bytes = Store(graph);
    EXPECT_EQ(bytes, b.v);
}

TEST(GraphArchive, WriteReadWriteGivesTheSameBytes)
{
    CGraph graph;
    graph.m_GraphStyle = GRAPH_BARS;
    graph.m_FillColor = 0x0000FF;
    graph.m_HorizGrid = 1;
    graph.m_EditAsRaster = 1;
    graph.GetXAxis()->m_Label = "Time (ms)";
    graph.GetXAxis()->m_MultiplyBy = 1000.0;
    graph.GetYAxis()->m_MinType = RANGE_GLOBAL;
    graph.GetYAxis()->m_MaxType = RANGE_NEURON;
    graph.GetYAxis()->m_Label = "Rate";
    graph.GetYAxis()->m_ShowLabel = SHOW_ALWAYS;
    graph.GetXAxis()->UpdateLayout();
    graph.GetYAxis()->UpdateLayout();
    const auto first = Store(graph);

    CGraph back;
    Load(back, first);
    EXPECT_EQ(back.m_GraphStyle, GRAPH_BARS);
    EXPECT_EQ(back.m_EditAsRaster, 0);
    EXPECT_EQ(back.GetChildCount(), 3);
    EXPECT_EQ(back.GetXAxis(), back.GetChild(0));
    EXPECT_EQ(back.GetYAxis(), back.GetChild(1));
    EXPECT_EQ(back.GetXAxis()->GetParent(), &back);
    EXPECT_EQ(back.GetXAxis()->m_MultiplyBy, 1000.0);
    EXPECT_EQ(back.GetYAxis()->m_MaxType, RANGE_NEURON);
    const auto again = Store(back);
    EXPECT_EQ(again.size(), first.size());
    EXPECT_EQ(FirstDifference(again, first), first.size());
}

TEST(GraphArchive, BoundGraphDrawsTheSameAfterSavingAndLoading)
{
    CPar neuron("sig001a", PAR_TIMESTAMPS);
    auto result = MakeResult("sig001a", &neuron, 0.0, 42.0, 0.0, 2.0);
    CParList params;
    GraphInBlock first;
    first.graph.SetResult(0, &params, result.get(), 0.0, 42.0, 0);
    CRecordingDrawingContext dc1;
    first.graph.Draw(dc1);
    const auto bytes = Store(first.graph);

    GraphInBlock second;
    Load(second.graph, bytes);
    second.graph.SetResult(0, &params, result.get(), 0.0, 42.0, 0);
    CRecordingDrawingContext dc2;
    second.graph.Draw(dc2);
    const auto again = Store(second.graph);
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_EQ(FirstDifference(again, bytes), bytes.size());
    EXPECT_EQ(dc2.Texts(), dc1.Texts());
    ASSERT_EQ(dc2.Ops().size(), dc1.Ops().size());
    for (size_t i = 0; i < dc1.Ops().size(); ++i) {
        EXPECT_EQ(dc2.Ops()[i].points, dc1.Ops()[i].points) << i;
        EXPECT_EQ(dc2.Ops()[i].rect, dc1.Ops()[i].rect) << i;
    }
}

TEST(GraphArchive, MissingAxesAreMadeOutsideTheGraph)
{
    CGraph model;
    CText title(DRect(1.0, 0.6, 3.0, 1.0), nullptr, "<VarName>", 0, 8.0, 96.0);
    const auto bytes = GraphWithoutAxes(model, title);

    CGraph back;
    Load(back, bytes);
    ASSERT_EQ(back.GetChildCount(), 3);
    EXPECT_EQ(back.GetChild(0)->GetKind(), KIND_TEXT);
    ASSERT_EQ(back.GetXAxis(), back.GetChild(1));
    ASSERT_EQ(back.GetYAxis(), back.GetChild(2));
    EXPECT_EQ(back.GetXAxis()->m_Anchor.top, -0.07);
    EXPECT_EQ(back.GetYAxis()->m_Anchor.left, -0.07);
    EXPECT_NEAR(back.GetXAxis()->m_Rect.top, back.m_Rect.bottom + 0.07, 1e-12);
    EXPECT_NEAR(back.GetYAxis()->m_Rect.right, back.m_Rect.left - 0.07, 1e-12);
}

TEST(GraphArchive, FontSizesBelowOnePointAreRaisedOnLoad)
{
    CGraph graph;
    graph.GetXAxis()->m_LabelFontSpec.size = 0.25;
    graph.GetYAxis()->m_NumFontSpec.size = 0.0;
    CGraph back;
    Load(back, Store(graph));
    EXPECT_EQ(back.GetXAxis()->m_LabelFontSpec.size, 1.0);
    EXPECT_EQ(back.GetYAxis()->m_NumFontSpec.size, 1.0);
}

TEST(GraphArchive, RangeTypesAreReadUnsigned)
{
    CYAxis axis;
    axis.m_MinType = -1;
    CYAxis back;
    Load(back, Store(axis));
    EXPECT_EQ(back.m_MinType, 0xFFFF);
}

TEST(GraphArchive, BrokenRecordsFailWithAnArchiveErrorAndKeepBothAxes)
{
    CGraph graph;
    const auto bytes = Store(graph);
    for (size_t cut : {size_t(20), size_t(200), size_t(500), bytes.size() / 2, bytes.size() - 1}) {
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        CGraph back;
        CArchive ar(part.data(), part.size());
        EXPECT_THROW(back.Serialize(ar), CArchiveException) << cut;
        ASSERT_NE(back.GetXAxis(), nullptr);
        ASSERT_NE(back.GetYAxis(), nullptr);
        CRecordingDrawingContext dc;
        back.SetResult(0, nullptr, nullptr, 0.0, 1.0, -1);
        back.Draw(dc);
    }

    // A child of a class nobody knows.
    ByteBuilder b;
    ElementPart(b, graph);
    Rect(b, graph.m_DataRect);
    b.Count(1).NewClass("CZAxis", 256).I32(0);
    CGraph back;
    CArchive ar(b.v.data(), b.v.size());
    EXPECT_THROW(back.Serialize(ar), CArchiveException);
    EXPECT_NE(back.GetYAxis(), nullptr);
}

// An axis keeps its stored placement when read: for every alignment, also one
// the program never writes, the record reads back and writes the same bytes.
TEST(GraphArchive, AxisPlacementsReadBackToTheSameBytes)
{
    for (int align : {int(ALIGN_NEAR), int(ALIGN_CENTER), int(ALIGN_FAR), 64}) {
        SCOPED_TRACE(align);
        CGraph graph;
        graph.GetYAxis()->m_Label = "Rate";
        graph.GetYAxis()->m_ShowLabel = SHOW_ALWAYS;
        graph.GetYAxis()->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, -0.06);
        graph.GetYAxis()->m_XAlign = align;
        graph.GetXAxis()->m_Label = "Time";
        graph.GetXAxis()->SetYPlacement(UNITS_INCHES_RIGHT, ALIGN_NEAR, 0.07);
        graph.GetXAxis()->m_YAlign = align;
        const auto first = Store(graph);

        CGraph back;
        Load(back, first);
        const double yAnchor = back.GetYAxis()->m_Anchor.left;
        const double xAnchor = back.GetXAxis()->m_Anchor.top;
        const auto second = Store(back);
        CGraph again;
        Load(again, second);
        EXPECT_EQ(again.GetYAxis()->m_Anchor.left, yAnchor);
        EXPECT_EQ(again.GetXAxis()->m_Anchor.top, xAnchor);
        const auto third = Store(again);
        EXPECT_EQ(FirstDifference(third, second), second.size());
        EXPECT_EQ(third.size(), second.size());
    }
}
