/*
 * Checks how a basic element draws itself, exposes its settings as a parameter list, and is edited
 * through a property sheet. Drawing goes to a recording context, so pixel rectangles and pen
 * widths can be compared directly. The list and the sheet both show a positive height, although
 * the anchor's own height is negative, and the sign has to be put back on the way in. The sheet is
 * reached through the global graphics host, which a test must register first and clear before its
 * host goes away.
 */
#include "document/Par.h"
#include "graphics/Element.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// FillParameterList adds heap-allocated entries that the caller must delete. Doing that in a
// destructor also covers a test that leaves early through an ASSERT.
struct OwnedParList {
    CParList items;
    ~OwnedParList()
    {
        for (CPar* p : items) delete p;
    }
};

// Stands in for the sheets: it records what it was handed, then changes the data whether or not it
// accepts. A cancelled edit therefore proves that the element worked on copies.
class CFakeDialogs : public IElementDialogs {
public:
    bool accept = true;
    CRectPropData seenBorder;
    CCoordData seenLocation;
    bool EditRectangle(CRectPropData& border, CCoordData& location) override
    {
        seenBorder = border;
        seenLocation = location;
        border.border.thickness = 2.0;
        location.x = 0.5;
        return accept;
    }
    bool EditText(CTextPropData&, CCoordData*) override { return accept; }
    bool EditLine(CLinePropData&, CCoordData&) override { return accept; }
};

class CDialogHost : public IGraphicsHost {
public:
    CFakeDialogs dialogs;
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView*) const override { return true; }
    IDrawingContext& GetScreenContext() override { return screen; }
    IElementDialogs* GetElementDialogs() override { return &dialogs; }
    CRecordingDrawingContext screen;
};

} // namespace

TEST(ElementDraw, ThickBorderShrinksTheFrameByHalfThePen)
{
    // In pixels the frame is 96..192 by 96..144. A 3-point pen is 3 * 96 / 72 = 4 pixels wide, so
    // each side moves in by 2, giving 98..190 by 98..142. This keeps the thick border inside the
    // element's rectangle.
    CElement e(DRect(1.0, 1.0, 2.0, 1.5), nullptr, 96.0);
    e.m_Border.thickness = 3.0; // 4 pixels
    CRecordingDrawingContext dc;
    e.Draw(dc);
    const auto fills = dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, (CRect{98, 98, 191, 143})); // one wider and taller than the shrunk frame
    const auto lines = dc.OpsOf(DrawOpKind::LineTo);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].pen.width, 4);
    EXPECT_EQ(lines[0].points[0], (CPoint{98, 142})); // left side, bottom to top
    EXPECT_EQ(lines[3].points[1], (CPoint{98, 142})); // bottom side ends at left-bottom
    // The context's pen must be back to the default afterwards, so later drawing does not inherit
    // the border.
    EXPECT_EQ(dc.GetPen(), CPen{});
}

TEST(ElementDraw, AreaOnlyAndThinPen)
{
    CElement e(DRect(1.0, 1.0, 2.0, 1.5), nullptr, 96.0);
    // With all four sides off, the area is still filled.
    e.m_BorderLeft = e.m_BorderRight = e.m_BorderTop = e.m_BorderBottom = 0;
    CRecordingDrawingContext dc;
    e.Draw(dc);
    EXPECT_TRUE(dc.OpsOf(DrawOpKind::LineTo).empty());
    const auto fills = dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, (CRect{96, 96, 193, 145})); // 0.5 point: 1-pixel pen, no shrink
}

TEST(ElementParameters, SixteenEntriesRoundTripWithTheHeightSign)
{
    CParent parent(DRect(1.0, 1.0, 5.0, 4.0), nullptr, 96.0);
    CElement e(DRect(2.0, 2.0, 3.0, 3.0), nullptr, 96.0);
    // Turns the rectangle into an anchor relative to the parent. The copy taken next is what
    // applying an unchanged list must reproduce.
    e.SetParent(&parent);
    const DRect anchor = e.m_Anchor;
    OwnedParList list;
    e.FillParameterList(list.items);
    ASSERT_EQ(list.items.size(), 16u);
    const char* names[] = {"Border thickness", "Border color", "Border left", "Border right", "Border top",
                           "Border bottom", "Fill area", "Area color", "X Units", "X", "X Corresp. to", "Width",
                           "Y Units", "Y", "Y Corresp. to", "Height"};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(list.items[i]->m_Name, names[i]);
    EXPECT_EQ(list.items[2]->m_Type, PAR_FLAG);
    EXPECT_EQ(list.items[8]->GetChoiceList(), kXUnitsChoices);
    EXPECT_EQ(list.items[14]->GetChoiceList(), kYAlignChoices);
    // The anchor measures Y upwards from the parent's bottom, so its height is negative, while the
    // user sees a positive number.
    EXPECT_GT(list.items[15]->GetDouble(), 0.0);
    e.ApplyParameterList(list.items);
    EXPECT_NEAR(e.m_Anchor.bottom, anchor.bottom, 1e-12);
    EXPECT_NEAR(e.m_Rect.top, 2.0, 1e-12);

    list.items[11]->SetNumber(-0.25); // a negative width lays out leftwards
    e.ApplyParameterList(list.items);
    EXPECT_LT(e.m_Anchor.right, e.m_Anchor.left);
    EXPECT_LT(e.m_Rect.Width(), 0.0);

    // Borrows the first three pointers; the full list still owns and deletes them.
    CParList tooShort(list.items.begin(), list.items.begin() + 3);
    EXPECT_THROW(e.ApplyParameterList(tooShort), std::invalid_argument);
}

TEST(ElementEdit, SheetResultIsCopiedBackOnlyAfterOk)
{
    CDialogHost host;
    SetGraphicsHost(&host);
    CParent parent(DRect(1.0, 1.0, 5.0, 4.0), nullptr, 96.0);
    CElement e(DRect(2.0, 2.0, 3.0, 3.0), nullptr, 96.0);
    e.SetParent(&parent);
    const double height = e.m_Anchor.Height();
    host.dialogs.accept = false;
    // The fake has already set a thickness of 2 in its data, but after a cancel the element must
    // still have 0.5.
    EXPECT_EQ(e.EditProperties(), 0);
    EXPECT_EQ(e.m_Border.thickness, 0.5);
    EXPECT_GT(host.dialogs.seenLocation.height, 0.0);
    // The sign travels beside the positive height, so that the sheet's result can be turned back
    // into the anchor's direction.
    EXPECT_EQ(host.dialogs.seenLocation.ySign, -1.0);
    host.dialogs.accept = true;
    EXPECT_EQ(e.EditProperties(), 1);
    EXPECT_EQ(e.m_Border.thickness, 2.0);
    // The sheet's x of 0.5 is a fraction of the parent's width of 4 inches, counted from its left
    // edge at 1: the element moves to 3.
    EXPECT_NEAR(e.m_Rect.left, 1.0 + 0.5 * 4.0, 1e-12);
    EXPECT_NEAR(e.m_Anchor.Height(), height, 1e-12);
    // The host is a local object, so the global pointer must be cleared before it is destroyed.
    SetGraphicsHost(nullptr);
    EXPECT_EQ(e.EditProperties(), 0); // no sheets without a host
}

TEST(ElementKind, CodesByClass)
{
    CElement e;
    CParent p;
    // A bare element and a bare parent share the same code, so KIND_OTHER does not tell them
    // apart.
    EXPECT_EQ(e.GetKind(), KIND_OTHER);
    EXPECT_EQ(p.GetKind(), KIND_OTHER);
    EXPECT_EQ(CPage().GetKind(), KIND_PAGE);
    EXPECT_EQ(CText().GetKind(), KIND_TEXT);
    EXPECT_EQ(CLine().GetKind(), KIND_LINE);
}
