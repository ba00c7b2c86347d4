/*
 * Checks the binary records that page elements write and read through an archive. Store turns an
 * object into bytes and Load reads them into a fresh object, so most tests compare sizes, single
 * bytes at known offsets, and the bytes of a second store. A derived record begins with the
 * 158-byte element part, which the size sums build on. Pages also carry their children, whose
 * parent links and positions are set up again on load. The last tests feed in cut or foreign
 * records, and a page whose old children go away during the load.
 */
#include "document/Par.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "platform/Archive.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The archive writes into the local vector and is closed before the vector is returned, so
// buffered data cannot be missed.
std::vector<unsigned char> Store(CObject& object)
{
    std::vector<unsigned char> bytes;
    CArchive ar(CArchive::store, bytes);
    object.Serialize(ar);
    ar.Close();
    return bytes;
}

// The check for bytes left over catches a reader that takes fewer fields than the writer stored,
// which would shift whatever follows in a larger record.
void Load(CObject& object, const std::vector<unsigned char>& bytes)
{
    CArchive ar(bytes.data(), bytes.size());
    object.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

} // namespace

TEST(ElementArchive, DefaultElementRecordIs158Bytes)
{
    // Distinct values go into fields spread over the record, so that a swapped or dropped field
    // shows up.
    CElement e;
    e.m_XUnits = 3;
    e.m_YAlign = 1;
    e.m_Border.color = 0x00112233;
    e.m_ReservedInts[2] = 7;
    e.m_ReservedDoubles[3] = 2.5;
    e.m_Rect.SetRect(1.0, 2.0, 3.0, 4.0);
    const auto bytes = Store(e);
    ASSERT_EQ(bytes.size(), 158u);
    EXPECT_EQ(bytes[0], 0u);                      // empty name
    EXPECT_EQ(bytes[1], 3u);                      // X units, 16 bits
    EXPECT_EQ(bytes[2], 0u);
    EXPECT_EQ(bytes[7], 1u);                      // Y alignment
    EXPECT_EQ(bytes[17], 0x33u);                  // border colour, red first
    // Offset 94 is not a multiple of 8, so the double is copied out rather than read through a
    // cast pointer.
    const double left = [&] { double d; std::memcpy(&d, &bytes[94], 8); return d; }();
    EXPECT_EQ(left, 1.0);                         // rect after the reserved string

    CElement back;
    // A scale unlike the default shows that loading leaves the receiver's own resolution alone.
    back.SetScale(600.0);
    Load(back, bytes);
    EXPECT_EQ(back.m_XUnits, 3);
    EXPECT_EQ(back.m_YAlign, 1);
    EXPECT_EQ(back.m_Border.color, 0x00112233u);
    EXPECT_EQ(back.m_ReservedInts[2], 7);
    EXPECT_EQ(back.m_ReservedDoubles[3], 2.5);
    EXPECT_EQ(back.m_Rect.bottom, 4.0);
    EXPECT_EQ(back.m_Rect.m_PixelsPerInch, 600.0); // the scale is not stored
    EXPECT_EQ(Store(back), bytes);
}

TEST(ElementArchive, SixteenBitCodesReadBackUnsigned)
{
    CElement e;
    // Stored as the 16 bits FFFF and widened without a sign, -1 comes back as 65535. Negative
    // codes do not survive a round trip.
    e.m_XUnits = -1;
    const auto bytes = Store(e);
    CElement back;
    Load(back, bytes);
    EXPECT_EQ(back.m_XUnits, 0xFFFF);
}

TEST(ElementArchive, TextAndLineRecordsRoundTripByteForByte)
{
    CText text(DRect(1.0, 1.0, 2.0, 2.0), nullptr, "Rate <VarName>", 1, 11.5, 96.0);
    text.m_FontSpec.face = "Times New Roman";
    text.m_FontSpec.bold = 1;
    text.m_FontSpec.color = 0x0000FF;
    text.m_LocationLocked = 1;
    const auto tb = Store(text);
    // 158 + size 8 + face + 5 ints + text + locked + 3 ints + 4 doubles + empty string
    EXPECT_EQ(tb.size(), 158u + 8 + 1 + 15 + 20 + 1 + 14 + 4 + 12 + 32 + 1);
    CText tback;
    Load(tback, tb);
    EXPECT_EQ(tback.m_Text, "Rate <VarName>");
    EXPECT_EQ(tback.m_Orientation, 1);
    EXPECT_EQ(tback.GetFont().face, "Times New Roman");
    // The weight is derived from the stored bold flag of 1, so the font has to be rebuilt from the
    // loaded spec.
    EXPECT_EQ(tback.GetFont().weight, 700);
    EXPECT_EQ(Store(tback), tb);

    // Runs from the upper right to the lower left. The start corner 2 and end corner 8 combine to
    // the handle mask 10, and the end point is (1 * 96, 3 * 96). These are checked on the loaded
    // line, since they must agree with its rectangle.
    CLine line(DRect(3.0, 1.0, 1.0, 3.0), nullptr, 96.0);
    line.m_Border.style = 2;
    line.m_Arrow = 3;
    line.m_ArrowSize = 12.0;
    const auto lb = Store(line);
    EXPECT_EQ(lb.size(), 158u + 16 + 8 + 16 + 8 + 8 + 16 + 32 + 1);
    CLine lback;
    Load(lback, lb);
    EXPECT_EQ(lback.m_StartCorner, 2);
    EXPECT_EQ(lback.m_EndCorner, 8);
    EXPECT_EQ(lback.m_Tracker.GetHandleMask(), 10);
    EXPECT_EQ(lback.m_EndPoint, (CPoint{96, 288}));
    EXPECT_EQ(Store(lback), lb);
}

TEST(ElementArchive, TextFontBelowOnePointIsRaisedOnLoad)
{
    // The small size is accepted in the record, and the reading side lifts it to one point.
    CText text(DRect(1.0, 1.0, 2.0, 2.0), nullptr, "x", 0, 0.25, 96.0);
    CText back;
    Load(back, Store(text));
    EXPECT_EQ(back.m_FontSpec.size, 1.0);
}

TEST(ElementArchive, PageWithChildrenRoundTripsAndReplacesChildren)
{
    CPage page;
    auto* text = new CText(DRect(1.0, 1.0, 2.0, 2.0), &page, "Title", 0, 12.0, 96.0);
    page.AddChild(text, 0);
    // Created without a parent so that its units can be chosen first: SetParent works out the
    // anchor in the units set at that time.
    auto* line = new CLine(DRect(2.0, 3.0, 4.0, 5.0), nullptr, 96.0);
    line->m_XUnits = UNITS_INCHES_LEFT;
    page.AddChild(line, 1);
    line->SetParent(&page);
    page.m_HeaderLeft = "H";
    page.m_FooterRight = "Page <PageNum>";
    page.m_Margins.SetRect(0.25, 0.5, 0.75, 1.0);
    page.m_HeaderLocation = 0.2;
    const auto bytes = Store(page);

    CPage back;
    // This child must be gone after the load. If children were appended instead of replaced, the
    // count below would be 3.
    auto* stale = new CText();
    back.AddChild(stale, 0);
    Load(back, bytes);
    ASSERT_EQ(back.GetChildCount(), 2);
    EXPECT_EQ(back.m_SelectedChild, 1);
    // The casts show that each child is created again as its own class, not as a plain element.
    auto* t = dynamic_cast<CText*>(back.GetChild(0));
    auto* l = dynamic_cast<CLine*>(back.GetChild(1));
    ASSERT_TRUE(t && l);
    EXPECT_EQ(t->GetParent(), &back);
    EXPECT_EQ(l->GetParent(), &back);
    EXPECT_NEAR(l->m_Rect.right, 4.0, 1e-12);
    EXPECT_EQ(back.m_FooterRight, "Page <PageNum>");
    EXPECT_EQ(back.m_Margins.right, 0.75);
    EXPECT_EQ(back.m_HeaderLocation, 0.2);
    // Loaded children are re-placed from their anchors, so their rectangles
    // may differ in the last bits; the sizes of the records do not.
    EXPECT_NEAR(t->m_Rect.top, 1.0, 1e-12);
    EXPECT_EQ(Store(back).size(), bytes.size());

    CPage lone;
    lone.m_FooterCenter = "F";
    const auto loneBytes = Store(lone);
    // Element 158, data rectangle 32, no children 2, selection 4, margins 32,
    // six texts (the defaults' lengths), two locations.
    EXPECT_EQ(loneBytes.size(), 158u + 32 + 2 + 4 + 32 + (7 + 1 + 7 + 17 + 2 + 9) + 16);
    CPage loneBack;
    Load(loneBack, loneBytes);
    // With no children to re-place, nothing is recomputed and the bytes must match exactly.
    EXPECT_EQ(Store(loneBack), loneBytes);
}

TEST(ElementArchive, TruncatedRecordsFailWithAnArchiveError)
{
    CPage page;
    auto* text = new CText(DRect(1.0, 1.0, 2.0, 2.0), nullptr, "t", 0, 12.0, 96.0);
    page.AddChild(text, 0);
    text->SetParent(&page);
    auto bytes = Store(page);
    // The cuts fall inside the element part (10 of 158 bytes), inside the data rectangle that
    // follows it (bytes 158 to 189), and one byte before the end.
    for (size_t cut : {size_t(10), size_t(170), bytes.size() - 1}) {
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        CPage back;
        CArchive ar(part.data(), part.size());
        EXPECT_THROW(back.Serialize(ar), CArchiveException) << cut;
    }
}

TEST(ElementArchive, ChildThatIsNotAnElementIsRefused)
{
    // Builds a parent record by hand in the order the reader expects: element part, data
    // rectangle, children, selection. Only the child's class is wrong.
    std::vector<unsigned char> bytes;
    {
        CArchive ar(CArchive::store, bytes);
        CElement head;
        head.CElement::Serialize(ar); // the parent's element part
        DRect data(0.0, 1.0, 100.0, 0.0);
        data.Serialize(ar);
        // An object the archive can store and create again, but not a CElement, so the refusal
        // must come from the parent's own type check.
        CPar stranger("not an element", 1.0);
        std::vector<CObject*> children{&stranger};
        ar.WriteObjectArray(children);
        ar << int32_t(0);
        ar.Close();
    }
    CParent parent;
    CArchive ar(bytes.data(), bytes.size());
    EXPECT_THROW(parent.Serialize(ar), CArchiveException);
    // The failed load must not leave the foreign object in the child list.
    EXPECT_EQ(parent.GetChildCount(), 0);
}

TEST(ElementArchive, LoadingAPageForgetsAShownChildItReplaces)
{
    CPage stored;
    const auto bytes = Store(stored);

    CPage page;
    auto* block = new CParent(DRect(1.0, 1.0, 7.5, 9.0), nullptr, 96.0);
    page.AddChild(block, 0);
    // A plain pointer to a child that the page's child list owns. Loading deletes that child, so
    // the pointer has to be cleared as well, or the scaling and drawing below would use freed
    // memory.
    page.m_pShownElement = block;
    Load(page, bytes); // deletes the old child
    EXPECT_EQ(page.m_pShownElement, nullptr);
    page.SetScale(600.0);
    CRecordingDrawingContext dc;
    // Single-element mode with nothing to show draws nothing, rather than falling back to the
    // whole page.
    page.SetShowSingle(1);
    page.Draw(dc);
    EXPECT_TRUE(dc.Ops().empty());
}
