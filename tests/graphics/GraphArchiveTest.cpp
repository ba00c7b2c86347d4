/*
 * Checks that a graph, its axes and its title keep their values on the way through a byte archive.
 * Some tests build a record by hand from a live object's fields and compare it with what Serialize
 * writes, or feed it to a load. Others store a graph, load it into a fresh one and store that
 * again, because a load may recompute layout values. The widest test finds a field's place in the
 * stream with a marker and then puts extreme values there. The helpers repeat the record layout,
 * so a change of order in Serialize must be matched in them.
 */
#include "tests/document/ByteBuilder.h"
#include "GraphFixture.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The parameter is not const because one Serialize method does both directions; the archive's mode
// decides whether the object is written or filled.
std::vector<unsigned char> Store(CObject& object)
{
    std::vector<unsigned char> bytes;
    CArchive ar(CArchive::store, bytes);
    object.Serialize(ar);
    // The local archive is destroyed only after the return value has been made, so it is closed
    // here first and the caller gets the finished stream.
    ar.Close();
    return bytes;
}

// Fills an object that already exists, so callers pass a freshly made one. An archive error is not
// caught here and fails a test that does not expect it.
void Load(CObject& object, const std::vector<unsigned char>& bytes)
{
    CArchive ar(bytes.data(), bytes.size());
    object.Serialize(ar);
    // A reader that skips a trailing field would raise no error by itself; the leftover bytes give
    // it away.
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

// Index of the first byte that differs, or the shorter size.
size_t FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // Equal streams give their common size, but so does a stream that is merely the start of the
    // other: {1, 2, 3} against {1, 2} gives 2. Callers that need full equality therefore compare
    // the sizes as well. The index also tells a failing test where in the record to look.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// The edge order left, top, right, bottom is the one the anchor entries in GraphFields follow with
// their numbers 0 to 3.
void Rect(ByteBuilder& b, const DRect& r)
{
    b.F64(r.left).F64(r.top).F64(r.right).F64(r.bottom);
}

// The 158-byte element record, from the element's fields.
void ElementPart(ByteBuilder& b, const CElement& e)
{
    // Units and alignments are ints in memory but take 16 bits in the record, so only the low half
    // is kept: -1 is stored as 0xFFFF. An empty string still takes one byte, which is how the 158
    // comes about: 1 + 8 + 8 + 8 + 20 + 16 + 32 + 1 + 64. A name or reserved string with text
    // makes the record longer.
    b.Str(e.m_Name).U16(uint16_t(e.m_XUnits)).U16(uint16_t(e.m_XAlign)).U16(uint16_t(e.m_YUnits));
    b.U16(uint16_t(e.m_YAlign)).F64(e.m_Border.thickness).U32(e.m_Border.color).U32(e.m_AreaColor);
    b.I32(e.m_BorderLeft).I32(e.m_BorderRight).I32(e.m_BorderTop).I32(e.m_BorderBottom).I32(e.m_FillArea);
    for (int v : e.m_ReservedInts) b.I32(v);
    for (double v : e.m_ReservedDoubles) b.F64(v);
    b.Str(e.m_ReservedString);
    // The placed rectangle comes first and the anchor second. Both are four doubles, so swapping
    // them would leave the length unchanged and show up only in the values.
    Rect(b, e.m_Rect);
    Rect(b, e.m_Anchor);
}

// Part of both axis records, directly behind the element part.
void LabelPart(ByteBuilder& b, const CAxis& a)
{
    const FontSpec& f = a.m_LabelFontSpec;
    b.I32(a.m_ShowLabel).Str(a.m_Label).Str(f.face).F64(f.size).U32(f.color);
    // The zero behind the underline flag has no field in the axis; it is a fixed 32-bit slot that
    // must be there, or the label distance and all that follows would sit four bytes too early.
    b.I32(f.bold).I32(f.italic).I32(f.underline).I32(0).F64(a.m_LabelDistance);
}

// Shared by both axis kinds, but not at the same distance from the label: the Y axis puts its
// range fields in between, so this part cannot be merged with LabelPart.
void ScalePart(ByteBuilder& b, const CAxis& a)
{
    b.I32(a.m_MajorAuto).F64(a.m_MajorStep).I32(a.m_MinorAuto).F64(a.m_MinorStep).I32(a.m_ShowNumerics);
    b.F64(a.m_NumericsDistance).F64(a.m_FirstMajorTick).I32(a.m_AxisReservedInt1).F64(a.m_MultiplyBy);
    const FontSpec& f = a.m_NumFontSpec;
    // The font flags run italic, bold, underline here, while the label font has bold before
    // italic. All are 32-bit values, so a mix-up keeps the record length and swaps the styles
    // silently.
    b.I32(a.m_AxisReservedInt2).Str(f.face).F64(f.size).U32(f.color).I32(f.italic);
    b.I32(f.bold).I32(f.underline).I32(a.m_ShowLine).U32(a.m_Line.color).F64(a.m_Line.thickness);
    b.F64(a.m_TickSize).I32(a.m_TicksStyle);
}

// Closes both axis records, behind the fields that belong to one kind of axis. The strings have
// variable length, so they are written last.
void Tail(ByteBuilder& b, const CAxis& a)
{
    for (double v : a.m_AxisReservedDoubles) b.F64(v);
    for (const std::string& s : a.m_AxisReservedStrings) b.Str(s);
}

// The X axis adds its own integers between the scale part and the tail, which is where this record
// parts from the Y axis one.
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
    // The range types are 16 bits wide and each is followed by its fixed limit as a double. These
    // 2 + 8 + 2 + 8 = 20 bytes stand before the scale part, unlike the X axis extras, which stand
    // behind it.
    b.U16(uint16_t(y.m_MinType)).F64(y.m_FixedMin).U16(uint16_t(y.m_MaxType)).F64(y.m_FixedMax);
    ScalePart(b, y);
    for (int v : y.m_YReservedInts) b.I32(v);
    Tail(b, y);
}

void TextRecord(ByteBuilder& b, const CText& t)
{
    ElementPart(b, t);
    const FontSpec& f = t.m_FontSpec;
    // The text record has a font order of its own: the size precedes the face, and the color comes
    // after the orientation. Reusing the axis font layout here would give a wrong record.
    b.F64(f.size).Str(f.face).I32(f.bold).I32(f.italic).I32(f.underline).I32(t.m_Orientation);
    b.U32(f.color).Str(t.m_Text).I32(t.m_LocationLocked);
    for (int v : t.m_TextReservedInts) b.I32(v);
    for (double v : t.m_TextReservedDoubles) b.F64(v);
    b.Str(t.m_TextReservedString);
}

// The 94 bytes behind the children, then the two reserved strings.
void GraphTail(ByteBuilder& b, const CGraph& g)
{
    // The fixed part adds up to 24 bytes on this line, 18 on the next, 16 for the four raster
    // integers and 36 for the color and four doubles: 94 in all. The graph style is the one 16-bit
    // value among them.
    b.U32(g.m_Grid.color).I32(g.m_Grid.style).F64(g.m_Grid.thickness).I32(g.m_HorizGrid).I32(g.m_VertGrid);
    b.F64(g.m_Line.thickness).U32(g.m_Line.color).U32(g.m_FillColor).I16(int16_t(g.m_GraphStyle));
    b.I32(g.m_FillUnder).I32(g.m_RasterCustomTick).I32(g.m_RasterLimitRows).I32(g.m_RasterMaxRows);
    b.U32(g.m_Raster.color).F64(g.m_RasterTickHeight).F64(g.m_Raster.thickness).F64(g.m_Reserved1).F64(g.m_Reserved2);
    b.Str(g.m_Reserved3).Str(g.m_Reserved4);
}

// A graph record with a title text but no axes among its children.
std::vector<unsigned char> GraphWithoutAxes(const CGraph& g, const CText& title)
{
    // The result is a complete record, so Load can read it to the end; only the child list is
    // shorter than the one a default graph writes.
    ByteBuilder b;
    ElementPart(b, g);
    Rect(b, g.m_DataRect);
    b.Count(1).NewClass("CText", 256);
    TextRecord(b, title);
    // This value stands between the last child and the graph's tail in all the records built here.
    // Without it the tail would be read four bytes off.
    b.I32(-2);
    GraphTail(b, g);
    return b.v;
}

} // namespace

TEST(GraphArchive, DefaultGraphRecordFollowsTheLayout)
{
    CGraph graph;
    // Values set by hand in the tail, so that a tail field written from the wrong member is more
    // likely to show than with defaults alone.
    graph.m_Grid.color = 0x00123456;
    graph.m_RasterMaxRows = 250;
    graph.m_Reserved4 = "spare";
    ASSERT_EQ(graph.GetChildCount(), 3);
    // The casts are to references, so a child of another type throws and ends the test instead of
    // giving a null pointer. They also fix the child order: X axis, Y axis, title.
    auto& x = dynamic_cast<CXAxis&>(*graph.GetChild(0));
    auto& y = dynamic_cast<CYAxis&>(*graph.GetChild(1));
    auto& title = dynamic_cast<CText&>(*graph.GetChild(2));
    EXPECT_EQ(title.m_Text, "<VarName>");

    ByteBuilder b;
    ElementPart(b, graph);
    Rect(b, graph.m_DataRect);
    // The three children are of three different classes, so each one needs its own new-class entry
    // in front of its record.
    b.Count(3).NewClass("CXAxis", 256);
    XAxisRecord(b, x);
    b.NewClass("CYAxis", 256);
    YAxisRecord(b, y);
    b.NewClass("CText", 256);
    TextRecord(b, title);
    b.I32(-2);
    const size_t tailStart = b.v.size();
    GraphTail(b, graph);
    // The one is the empty first reserved string, a lone length byte. The six are "spare": one
    // length byte and five characters.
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
    // This flag has no place in the record. It is set here so that the zero expected after loading
    // shows it was not carried over.
    graph.m_EditAsRaster = 1;
    graph.GetXAxis()->m_Label = "Time (ms)";
    graph.GetXAxis()->m_MultiplyBy = 1000.0;
    graph.GetYAxis()->m_MinType = RANGE_GLOBAL;
    graph.GetYAxis()->m_MaxType = RANGE_NEURON;
    graph.GetYAxis()->m_Label = "Rate";
    graph.GetYAxis()->m_ShowLabel = SHOW_ALWAYS;
    // The axes are laid out before the first store because steps, ticks and rectangles are derived
    // values. The bytes then hold values from a finished layout, which a load should arrive at
    // again.
    graph.GetXAxis()->UpdateLayout();
    graph.GetYAxis()->UpdateLayout();
    const auto first = Store(graph);

    CGraph back;
    Load(back, first);
    EXPECT_EQ(back.m_GraphStyle, GRAPH_BARS);
    EXPECT_EQ(back.m_EditAsRaster, 0);
    EXPECT_EQ(back.GetChildCount(), 3);
    // The graph's axis pointers must refer to the children that were read, not to axes the graph
    // had before the load. Otherwise later edits would go to objects that are not drawn or stored.
    EXPECT_EQ(back.GetXAxis(), back.GetChild(0));
    EXPECT_EQ(back.GetYAxis(), back.GetChild(1));
    EXPECT_EQ(back.GetXAxis()->GetParent(), &back);
    EXPECT_EQ(back.GetXAxis()->m_MultiplyBy, 1000.0);
    EXPECT_EQ(back.GetYAxis()->m_MaxType, RANGE_NEURON);
    const auto again = Store(back);
    // The size is checked on its own because FirstDifference would also return the full size if
    // the second stream had extra bytes at its end.
    EXPECT_EQ(again.size(), first.size());
    EXPECT_EQ(FirstDifference(again, first), first.size());
}

TEST(GraphArchive, BoundGraphDrawsTheSameAfterSavingAndLoading)
{
    CPar neuron("sig001a", PAR_TIMESTAMPS);
    // The result and the variable are declared before both graphs, so they outlive the graphs that
    // are bound to them.
    auto result = MakeResult("sig001a", &neuron, 0.0, 42.0, 0.0, 2.0);
    CParList params;
    GraphInBlock first;
    first.graph.SetResult(0, &params, result.get(), 0.0, 42.0, 0);
    CRecordingDrawingContext dc1;
    first.graph.Draw(dc1);
    // Stored after drawing, so the bytes hold whatever state the binding and the drawing left in
    // the graph's fields.
    const auto bytes = Store(first.graph);

    GraphInBlock second;
    Load(second.graph, bytes);
    // The record holds no result, so the loaded graph is bound with the same arguments before it
    // is drawn; the two recordings are then comparable.
    second.graph.SetResult(0, &params, result.get(), 0.0, 42.0, 0);
    CRecordingDrawingContext dc2;
    second.graph.Draw(dc2);
    const auto again = Store(second.graph);
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_EQ(FirstDifference(again, bytes), bytes.size());
    EXPECT_EQ(dc2.Texts(), dc1.Texts());
    // A different count has to end the test here, since the loop below uses the first recording's
    // size to index both.
    ASSERT_EQ(dc2.Ops().size(), dc1.Ops().size());
    for (size_t i = 0; i < dc1.Ops().size(); ++i) {
        EXPECT_EQ(dc2.Ops()[i].points, dc1.Ops()[i].points) << i;
        EXPECT_EQ(dc2.Ops()[i].rect, dc1.Ops()[i].rect) << i;
    }
}

TEST(GraphArchive, MissingAxesAreMadeOutsideTheGraph)
{
    CGraph model;
    // The title is made on its own, with no parent, and serves only as a source of field values
    // for the record.
    CText title(DRect(1.0, 0.6, 3.0, 1.0), nullptr, "<VarName>", 0, 8.0, 96.0);
    const auto bytes = GraphWithoutAxes(model, title);

    CGraph back;
    Load(back, bytes);
    ASSERT_EQ(back.GetChildCount(), 3);
    // The child that was read keeps index 0 and the made axes are appended, X before Y. Code that
    // expects the axes at 0 and 1, as in a default graph, would be wrong for such a record.
    EXPECT_EQ(back.GetChild(0)->GetKind(), KIND_TEXT);
    ASSERT_EQ(back.GetXAxis(), back.GetChild(1));
    ASSERT_EQ(back.GetYAxis(), back.GetChild(2));
    EXPECT_EQ(back.GetXAxis()->m_Anchor.top, -0.07);
    EXPECT_EQ(back.GetYAxis()->m_Anchor.left, -0.07);
    // A negative anchor means outside: -0.07 puts the X axis 0.07 below the graph's bottom edge
    // and the Y axis 0.07 left of its left edge. The anchors are compared exactly, the rectangles
    // with a tolerance because they come from a floating-point sum.
    EXPECT_NEAR(back.GetXAxis()->m_Rect.top, back.m_Rect.bottom + 0.07, 1e-12);
    EXPECT_NEAR(back.GetYAxis()->m_Rect.right, back.m_Rect.left - 0.07, 1e-12);
}

TEST(GraphArchive, FontSizesBelowOnePointAreRaisedOnLoad)
{
    CGraph graph;
    // One size lies between zero and one and the other is zero; both come back as exactly 1.0. The
    // limit applies to label and numerics fonts alike.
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
    // The 16-bit field stores -1 as 0xFFFF. Reading it without sign extension gives 65535, so a
    // negative type does not come back as the same number.
    axis.m_MinType = -1;
    CYAxis back;
    Load(back, Store(axis));
    EXPECT_EQ(back.m_MinType, 0xFFFF);
}

TEST(GraphArchive, BrokenRecordsFailWithAnArchiveErrorAndKeepBothAxes)
{
    CGraph graph;
    const auto bytes = Store(graph);
    // With empty strings the graph's element part and data rectangle take 158 + 32 = 190 bytes. A
    // cut at 20 thus falls into the graph's own fields and one at 200 near the start of the child
    // list. The last cut drops a single byte of the final reserved string.
    for (size_t cut : {size_t(20), size_t(200), size_t(500), bytes.size() / 2, bytes.size() - 1}) {
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        CGraph back;
        CArchive ar(part.data(), part.size());
        EXPECT_THROW(back.Serialize(ar), CArchiveException) << cut;
        // The graph must have both axes even when the load stopped before or inside their records,
        // because the binding and drawing below run on the half-read graph.
        ASSERT_NE(back.GetXAxis(), nullptr);
        ASSERT_NE(back.GetYAxis(), nullptr);
        CRecordingDrawingContext dc;
        // Binding without parameters or a result and then drawing has no expectation of its own;
        // the test passes if neither call crashes or throws.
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
    // 64 stands for an alignment outside the three named ones; it must pass through the record
    // unchanged too.
    for (int align : {int(ALIGN_NEAR), int(ALIGN_CENTER), int(ALIGN_FAR), 64}) {
        SCOPED_TRACE(align);
        CGraph graph;
        graph.GetYAxis()->m_Label = "Rate";
        graph.GetYAxis()->m_ShowLabel = SHOW_ALWAYS;
        graph.GetYAxis()->SetXPlacement(UNITS_INCHES_LEFT, ALIGN_NEAR, -0.06);
        // The alignment is written straight into the field after the placement was set as near.
        // The anchor therefore stays the one computed for near, and the stored pair is one that
        // the setter itself was not asked to produce.
        graph.GetYAxis()->m_XAlign = align;
        graph.GetXAxis()->m_Label = "Time";
        graph.GetXAxis()->SetYPlacement(UNITS_INCHES_RIGHT, ALIGN_NEAR, 0.07);
        graph.GetXAxis()->m_YAlign = align;
        const auto first = Store(graph);

        CGraph back;
        Load(back, first);
        const double yAnchor = back.GetYAxis()->m_Anchor.left;
        const double xAnchor = back.GetXAxis()->m_Anchor.top;
        // The later streams are compared with each other and not with the first. The label was
        // changed without a new layout, so the first load may still update derived values; from
        // then on nothing may move.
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

namespace {

// A field of a graph record: where it lies in the graph's stream (found by
// writing a marker into it) and whether a load may set it from other fields.
struct GraphField {
    // Shown in the trace of a failing check, so it has to tell the entries apart.
    std::string name;
    std::function<void(CGraph&)> mark; // writes a marker into the field
    // The marker must change exactly this many bytes, and the value also selects which set of
    // extremes is tried.
    int width;                         // bytes in the stream
    const char* derived = nullptr;     // why a load may change it
    // Applied to the marked graph and to the one it is compared with, so that the marker stays the
    // only difference between their streams.
    std::function<void(CGraph&)> setup = {}; // the rest of the graph, when not the default
};

// The place of a field is found from the first and last byte that differ. If the marker had a zero
// byte at one end and the field held 0.0, that byte would match and the field would look 7 bytes
// wide instead of 8.
constexpr double kDoubleMarker = 2.1e-302; // no byte of it is 0
// In a 16-bit field the low half 0x5C5D remains, again without a zero byte.
constexpr int kIntMarker = 0x5A5B5C5D;     // written as 16 bits by the 16-bit fields

// Lists fields of fixed width only, as the test patches bytes in place and needs streams of equal
// length; labels, font faces and other strings are left out. The order of entries does not matter
// because offsets are found by marker.
std::vector<GraphField> GraphFields()
{
    std::vector<GraphField> fields;
    using Get = std::function<CElement&(CGraph&)>;
    // The stored function holds its own copy of the accessor, and accessors capture theirs by
    // value too. They are called after this function has returned, so capturing a local by
    // reference there would leave it dangling. Only the helpers themselves, which do not outlive
    // the call, refer to the list directly.
    const auto dbl = [&](const std::string& name, std::function<double&(CGraph&)> f, const char* derived = nullptr) {
        fields.push_back({name, [f](CGraph& g) { f(g) = kDoubleMarker; }, 8, derived});
    };
    // The width is that of the stream and not of the int member: pass 2 for members that the
    // record narrows to 16 bits.
    const auto i32 = [&](const std::string& name, std::function<int&(CGraph&)> f, int width = 4,
                         const char* derived = nullptr) {
        fields.push_back({name, [f](CGraph& g) { f(g) = kIntMarker; }, width, derived});
    };
    const auto color = [&](const std::string& name, std::function<COLORREF&(CGraph&)> f) {
        fields.push_back({name, [f](CGraph& g) { f(g) = COLORREF(kIntMarker); }, 4});
    };
    // Adds the fields common to graph, axes and title. For a child the rectangle and anchor are
    // marked as derived; the graph's own are not, so they must come back as written.
    const auto element = [&](const std::string& e, Get get, bool child) {
        i32(e + " x units", [get](CGraph& g) -> int& { return get(g).m_XUnits; }, 2);
        i32(e + " x alignment", [get](CGraph& g) -> int& { return get(g).m_XAlign; }, 2);
        i32(e + " y units", [get](CGraph& g) -> int& { return get(g).m_YUnits; }, 2);
        i32(e + " y alignment", [get](CGraph& g) -> int& { return get(g).m_YAlign; }, 2);
        dbl(e + " border thickness", [get](CGraph& g) -> double& { return get(g).m_Border.thickness; });
        color(e + " border color", [get](CGraph& g) -> COLORREF& { return get(g).m_Border.color; });
        color(e + " area color", [get](CGraph& g) -> COLORREF& { return get(g).m_AreaColor; });
        i32(e + " left border", [get](CGraph& g) -> int& { return get(g).m_BorderLeft; });
        i32(e + " right border", [get](CGraph& g) -> int& { return get(g).m_BorderRight; });
        i32(e + " top border", [get](CGraph& g) -> int& { return get(g).m_BorderTop; });
        i32(e + " bottom border", [get](CGraph& g) -> int& { return get(g).m_BorderBottom; });
        i32(e + " fill area", [get](CGraph& g) -> int& { return get(g).m_FillArea; });
        for (int i = 0; i < 4; ++i) {
            i32(e + " reserved int " + std::to_string(i), [get, i](CGraph& g) -> int& { return get(g).m_ReservedInts[i]; });
            dbl(e + " reserved double " + std::to_string(i),
                [get, i](CGraph& g) -> double& { return get(g).m_ReservedDoubles[i]; });
        }
        // A child's rectangle follows its anchor and its parent; its anchor
        // is kept where it places the child.
        const char* placed = child ? "placed from the anchor and the parent" : nullptr;
        dbl(e + " rect left", [get](CGraph& g) -> double& { return get(g).m_Rect.left; }, placed);
        dbl(e + " rect top", [get](CGraph& g) -> double& { return get(g).m_Rect.top; }, placed);
        dbl(e + " rect right", [get](CGraph& g) -> double& { return get(g).m_Rect.right; }, placed);
        dbl(e + " rect bottom", [get](CGraph& g) -> double& { return get(g).m_Rect.bottom; }, placed);
        for (int i = 0; i < 4; ++i)
            dbl(e + " anchor " + std::to_string(i),
                [get, i](CGraph& g) -> double& {
                    DRect& a = get(g).m_Anchor;
                    // All branches are double lvalues of the same object, so the expression yields
                    // a reference to the chosen edge and the marker lands in the graph, not in a
                    // temporary.
                    return i == 0 ? a.left : i == 1 ? a.top : i == 2 ? a.right : a.bottom;
                },
                child ? "the anchor's other edges follow the placement" : nullptr);
    };
    const auto axis = [&](const std::string& e, std::function<CAxis&(CGraph&)> get) {
        i32(e + " show label", [get](CGraph& g) -> int& { return get(g).m_ShowLabel; });
        dbl(e + " label size", [get](CGraph& g) -> double& { return get(g).m_LabelFontSpec.size; },
            "raised to one point");
        color(e + " label color", [get](CGraph& g) -> COLORREF& { return get(g).m_LabelFontSpec.color; });
        i32(e + " label bold", [get](CGraph& g) -> int& { return get(g).m_LabelFontSpec.bold; });
        i32(e + " label italic", [get](CGraph& g) -> int& { return get(g).m_LabelFontSpec.italic; });
        i32(e + " label underline", [get](CGraph& g) -> int& { return get(g).m_LabelFontSpec.underline; });
        dbl(e + " label distance", [get](CGraph& g) -> double& { return get(g).m_LabelDistance; });
        i32(e + " major auto", [get](CGraph& g) -> int& { return get(g).m_MajorAuto; });
        // Automatic steps and the first major tick are chosen from the range
        // as the axis is laid out; fixed steps are kept.
        const char* chosen = "chosen from the range";
        dbl(e + " major step", [get](CGraph& g) -> double& { return get(g).m_MajorStep; }, chosen);
        i32(e + " minor auto", [get](CGraph& g) -> int& { return get(g).m_MinorAuto; });
        dbl(e + " minor step", [get](CGraph& g) -> double& { return get(g).m_MinorStep; }, chosen);
        // Turns off both automatic steps, so that the two entries below test the steps as fixed
        // values. The plain step entries above leave the flags at their defaults.
        const auto fixed = [get](CGraph& g) {
            get(g).m_MajorAuto = 0;
            get(g).m_MinorAuto = 0;
        };
        // A fixed step that cannot be drawn (not above zero, too many ticks,
        // a minor step above the major one) is replaced as well.
        const char* unusable = "an unusable fixed step is replaced by a chosen one";
        // The same stream position is tested a second time with different surroundings. It is
        // still marked as derived, because most extremes, such as zero or infinity, are no step
        // that can be drawn.
        fields.push_back({e + " fixed major step", [get](CGraph& g) { get(g).m_MajorStep = kDoubleMarker; }, 8,
                          unusable, fixed});
        fields.push_back({e + " fixed minor step", [get](CGraph& g) { get(g).m_MinorStep = kDoubleMarker; }, 8,
                          unusable, fixed});
        i32(e + " show numerics", [get](CGraph& g) -> int& { return get(g).m_ShowNumerics; });
        dbl(e + " numerics distance", [get](CGraph& g) -> double& { return get(g).m_NumericsDistance; });
        dbl(e + " first major tick", [get](CGraph& g) -> double& { return get(g).m_FirstMajorTick; }, chosen);
        i32(e + " reserved int 1", [get](CGraph& g) -> int& { return get(g).m_AxisReservedInt1; });
        dbl(e + " multiply by", [get](CGraph& g) -> double& { return get(g).m_MultiplyBy; });
        i32(e + " reserved int 2", [get](CGraph& g) -> int& { return get(g).m_AxisReservedInt2; });
        dbl(e + " numerics size", [get](CGraph& g) -> double& { return get(g).m_NumFontSpec.size; },
            "raised to one point");
        color(e + " numerics color", [get](CGraph& g) -> COLORREF& { return get(g).m_NumFontSpec.color; });
        i32(e + " numerics italic", [get](CGraph& g) -> int& { return get(g).m_NumFontSpec.italic; });
        i32(e + " numerics bold", [get](CGraph& g) -> int& { return get(g).m_NumFontSpec.bold; });
        i32(e + " numerics underline", [get](CGraph& g) -> int& { return get(g).m_NumFontSpec.underline; });
        i32(e + " show line", [get](CGraph& g) -> int& { return get(g).m_ShowLine; });
        color(e + " line color", [get](CGraph& g) -> COLORREF& { return get(g).m_Line.color; });
        dbl(e + " line thickness", [get](CGraph& g) -> double& { return get(g).m_Line.thickness; });
        dbl(e + " tick size", [get](CGraph& g) -> double& { return get(g).m_TickSize; });
        i32(e + " ticks style", [get](CGraph& g) -> int& { return get(g).m_TicksStyle; });
        for (int i = 0; i < 4; ++i)
            dbl(e + " reserved double " + std::to_string(i),
                [get, i](CGraph& g) -> double& { return get(g).m_AxisReservedDoubles[i]; });
    };

    element("graph", [](CGraph& g) -> CElement& { return g; }, false);
    dbl("graph data left", [](CGraph& g) -> double& { return g.m_DataRect.left; });
    dbl("graph data top", [](CGraph& g) -> double& { return g.m_DataRect.top; });
    dbl("graph data right", [](CGraph& g) -> double& { return g.m_DataRect.right; });
    dbl("graph data bottom", [](CGraph& g) -> double& { return g.m_DataRect.bottom; });

    // Looks the axis up in the graph it is given, so one accessor works for any graph. The
    // returned reference converts to both the element and the axis type that the two helpers ask
    // for.
    const auto x = [](CGraph& g) -> CXAxis& { return *g.GetXAxis(); };
    element("x axis", x, true);
    axis("x axis", x);
    i32("x axis numbered ticks", [x](CGraph& g) -> int& { return x(g).m_TicksNumerics; });
    for (int i = 0; i < 3; ++i)
        i32("x axis reserved " + std::to_string(i), [x, i](CGraph& g) -> int& { return x(g).m_XReservedInts[i]; });

    const auto y = [](CGraph& g) -> CYAxis& { return *g.GetYAxis(); };
    element("y axis", y, true);
    axis("y axis", y);
    i32("y axis minimum type", [y](CGraph& g) -> int& { return y(g).m_MinType; }, 2);
    dbl("y axis fixed minimum", [y](CGraph& g) -> double& { return y(g).m_FixedMin; });
    i32("y axis maximum type", [y](CGraph& g) -> int& { return y(g).m_MaxType; }, 2);
    dbl("y axis fixed maximum", [y](CGraph& g) -> double& { return y(g).m_FixedMax; });
    for (int i = 0; i < 4; ++i)
        i32("y axis reserved " + std::to_string(i), [y, i](CGraph& g) -> int& { return y(g).m_YReservedInts[i]; });

    // Relies on the child order of a default graph, where the title follows the two axes. The
    // markers are set on freshly made graphs, so the index holds.
    const auto t = [](CGraph& g) -> CText& { return dynamic_cast<CText&>(*g.GetChild(2)); };
    element("title", t, true);
    dbl("title size", [t](CGraph& g) -> double& { return t(g).m_FontSpec.size; }, "raised to one point");
    i32("title bold", [t](CGraph& g) -> int& { return t(g).m_FontSpec.bold; });
    i32("title italic", [t](CGraph& g) -> int& { return t(g).m_FontSpec.italic; });
    i32("title underline", [t](CGraph& g) -> int& { return t(g).m_FontSpec.underline; });
    i32("title orientation", [t](CGraph& g) -> int& { return t(g).m_Orientation; });
    color("title color", [t](CGraph& g) -> COLORREF& { return t(g).m_FontSpec.color; });
    i32("title location locked", [t](CGraph& g) -> int& { return t(g).m_LocationLocked; });
    for (int i = 0; i < 3; ++i)
        i32("title reserved int " + std::to_string(i), [t, i](CGraph& g) -> int& { return t(g).m_TextReservedInts[i]; });
    for (int i = 0; i < 4; ++i)
        dbl("title reserved double " + std::to_string(i),
            [t, i](CGraph& g) -> double& { return t(g).m_TextReservedDoubles[i]; });

    color("grid color", [](CGraph& g) -> COLORREF& { return g.m_Grid.color; });
    i32("grid style", [](CGraph& g) -> int& { return g.m_Grid.style; });
    dbl("grid thickness", [](CGraph& g) -> double& { return g.m_Grid.thickness; });
    i32("horizontal grid", [](CGraph& g) -> int& { return g.m_HorizGrid; });
    i32("vertical grid", [](CGraph& g) -> int& { return g.m_VertGrid; });
    dbl("line thickness", [](CGraph& g) -> double& { return g.m_Line.thickness; });
    color("line color", [](CGraph& g) -> COLORREF& { return g.m_Line.color; });
    color("fill color", [](CGraph& g) -> COLORREF& { return g.m_FillColor; });
    i32("graph style", [](CGraph& g) -> int& { return g.m_GraphStyle; }, 2);
    i32("fill under", [](CGraph& g) -> int& { return g.m_FillUnder; });
    i32("raster custom tick", [](CGraph& g) -> int& { return g.m_RasterCustomTick; });
    i32("raster limit rows", [](CGraph& g) -> int& { return g.m_RasterLimitRows; });
    i32("raster max rows", [](CGraph& g) -> int& { return g.m_RasterMaxRows; });
    color("raster color", [](CGraph& g) -> COLORREF& { return g.m_Raster.color; });
    dbl("raster tick height", [](CGraph& g) -> double& { return g.m_RasterTickHeight; });
    dbl("raster thickness", [](CGraph& g) -> double& { return g.m_Raster.thickness; });
    dbl("reserved 1", [](CGraph& g) -> double& { return g.m_Reserved1; });
    dbl("reserved 2", [](CGraph& g) -> double& { return g.m_Reserved2; });
    return fields;
}

// The extreme values of a field of the given width, as stream bytes.
std::vector<std::vector<unsigned char>> ExtremeValues(int width)
{
    std::vector<std::vector<unsigned char>> values;
    // The size comes from the type of the argument, so the loop variables below must stay double,
    // int32_t and uint16_t. The raw copy keeps patterns that a comparison by value would lose,
    // such as -0.0 and NaN. It uses the machine's byte order, which has to be that of the stream.
    const auto add = [&](auto v) {
        std::vector<unsigned char> bytes(sizeof v);
        std::memcpy(bytes.data(), &v, sizeof v);
        values.push_back(bytes);
    };
    if (width == 8)
        for (double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                         -std::numeric_limits<double>::denorm_min(), 0.0, -0.0, 1e300, -1e300,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
            add(v);
    else if (width == 4)
        for (int32_t v : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1, 0, 1, 2, 3, 64})
            add(v);
    else
        for (uint16_t v : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4), uint16_t(0x8000),
                           uint16_t(0xFFFF)})
            add(v);
    return values;
}

} // namespace

// Every field of a graph record (the graph, its axes, its title) at each of
// its extreme values: the record is refused or reads back as written, and
// what a load writes, it reads back to the same bytes. A field a load sets
// from others (a child's place) or raises (a font size) is only asked the
// latter.
TEST(GraphArchive, EveryFieldAtItsExtremesReadsBackAsWritten)
{
    for (const GraphField& field : GraphFields()) {
        SCOPED_TRACE(field.name);
        CGraph model;
        if (field.setup) field.setup(model);
        const auto stream = Store(model);
        CGraph marked;
        if (field.setup) field.setup(marked);
        field.mark(marked);
        const auto withMarker = Store(marked);
        // With equal lengths, an offset means the same field in both streams.
        ASSERT_EQ(withMarker.size(), stream.size());
        const size_t at = FirstDifference(withMarker, stream);
        ASSERT_LT(at, stream.size()) << "the field is not in the stream";
        // Walks back from the end to the last differing byte. With an empty name the graph's
        // border thickness starts behind 1 + 8 bytes: at is 9, last stops at 17, and 17 - 9 gives
        // the expected width of 8.
        size_t last = stream.size();
        while (last > at && withMarker[last - 1] == stream[last - 1]) --last;
        // A larger span means the marker also changed some other field; a smaller one means that
        // an outer byte matched the value already there. In both cases patching at this offset
        // would test the wrong bytes.
        ASSERT_EQ(last - at, size_t(field.width)) << "the field is " << field.width << " bytes at " << at;
        for (const auto& value : ExtremeValues(field.width)) {
            // A new copy for each value, so that one extreme does not stay in the record while the
            // next is tried.
            auto bytes = stream;
            std::copy(value.begin(), value.end(), bytes.begin() + std::ptrdiff_t(at));
            // The setup is not run on this graph: its flags must arrive through the stream like
            // the rest.
            CGraph first;
            try {
                CArchive ar(bytes.data(), bytes.size());
                first.Serialize(ar);
            } catch (const CArchiveException&) {
                // A refusal counts as a pass for this value. Other exception types are not caught
                // here and fail the test.
                continue; // refused
            }
            const auto written = Store(first);
            ASSERT_EQ(written.size(), bytes.size());
            if (!field.derived) {
                // Compares bytes, not numbers: NaN is unequal to itself, and -0.0 equals 0.0
                // although their bytes differ.
                EXPECT_TRUE(std::equal(value.begin(), value.end(), written.begin() + std::ptrdiff_t(at)))
                    << "value " << ::testing::PrintToString(value) << " was not kept";
            }
            CGraph second;
            // No refusal is accepted here. These bytes were written by the graph itself, so an
            // archive error escapes and fails the test.
            Load(second, written);
            const auto again = Store(second);
            EXPECT_EQ(FirstDifference(again, written), written.size())
                << "value " << ::testing::PrintToString(value) << ": written again, the stream differs at byte "
                << FirstDifference(again, written);
        }
    }
}

// Fixed steps that can be drawn read back as written.
TEST(GraphArchive, UsableFixedStepsReadBackAsWritten)
{
    CGraph graph;
    // The casts give both list elements the same type; with two different pointer types the list's
    // type could not be deduced.
    for (CAxis* axis : {static_cast<CAxis*>(graph.GetXAxis()), static_cast<CAxis*>(graph.GetYAxis())}) {
        axis->m_MajorAuto = 0;
        axis->m_MinorAuto = 0;
        // Both steps are powers of two and so exact in binary, which allows comparing with
        // equality. The minor step is below the major one, as a usable pair requires.
        axis->m_MajorStep = 0.25;
        axis->m_MinorStep = 0.125;
    }
    CGraph back;
    Load(back, Store(graph));
    EXPECT_EQ(back.GetXAxis()->m_MajorStep, 0.25);
    EXPECT_EQ(back.GetXAxis()->m_MinorStep, 0.125);
    EXPECT_EQ(back.GetYAxis()->m_MajorStep, 0.25);
    EXPECT_EQ(back.GetYAxis()->m_MinorStep, 0.125);
}

// A graph whose record has no Y axis gets a new one, which must not move the
// range read under the children placed in data units before it: an X axis
// placed in the graph's data units keeps its anchor, and the graph writes
// back as it was read.
TEST(GraphArchive, AMadeYAxisKeepsTheRangeReadAndTheAxisPlacedInIt)
{
    CGraph model;
    // The range runs from 0.5 at the top to 0.0 at the bottom, so a made Y axis that brought its
    // own range would change the top and be noticed.
    model.m_DataRect.SetRect(0.0, 0.5, 100.0, 0.0);
    CXAxis& x = *model.GetXAxis();
    x.SetYPlacement(UNITS_GRAPH_DATA, ALIGN_NEAR, 0.0);
    ByteBuilder b;
    ElementPart(b, model);
    Rect(b, model.m_DataRect);
    // The count is one and only the X axis follows, although the model also has a Y axis and a
    // title.
    b.Count(1).NewClass("CXAxis", 256);
    XAxisRecord(b, x);
    b.I32(-2);
    GraphTail(b, model);

    CGraph first;
    Load(first, b.v);
    EXPECT_EQ(first.m_DataRect.top, 0.5);
    // The new axis takes its maximum from the range that was read, 0.5, instead of imposing its
    // own on the graph.
    EXPECT_EQ(first.GetYAxis()->m_Maximum, 0.5);
    const auto written = Store(first);
    CGraph second;
    Load(second, written);
    EXPECT_EQ(second.GetXAxis()->m_Anchor.bottom, first.GetXAxis()->m_Anchor.bottom);
    const auto again = Store(second);
    // Compared with the graph's own first output and not with the handmade record, which lacks the
    // Y axis that the load has added.
    EXPECT_EQ(FirstDifference(again, written), written.size());
    EXPECT_EQ(again.size(), written.size());
}
