/*
 * Checks how a page expands the tokens in its header and footer, draws them with an outline, and
 * hands a new scale to the element it shows. A fake host supplies the page defaults and decides
 * whether a view still counts, and a fake view fills in tokens. The fixture installs the host
 * before a test body builds a page, because the page takes its defaults from it. Drawing goes into
 * a recording context, whose stored calls are compared with pixel values at 96 per inch.
 */
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

namespace {

class CFakeView : public IPageView {
public:
    std::string ExpandFileToken(const std::string& token) override
    {
        // An empty answer means the view has no value for the token; the page then leaves the
        // token in the text as written.
        return token == "<FileName>" ? "rat.qel" : "";
    }
};

class CPageHost : public IGraphicsHost {
public:
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override
    {
        CPageSetupDefaults d;
        d.headerLeft = "<FileName>";
        d.headerCenter = "Head";
        d.headerRight = "<Time>";
        d.footerRight = "Page <PageNum> of <NumPages>";
        d.headerLocation = 0.25;
        d.footerLocation = 0.5;
        return d;
    }
    // Views are compared by address, so a test can make the view count as closed by clearing
    // valid, without destroying it.
    bool IsValidView(const IPageView* v) const override { return v && v == valid; }
    IDrawingContext& GetScreenContext() override { return screen; }
    IElementDialogs* GetElementDialogs() override { return nullptr; }
    const IPageView* valid = nullptr;
    CRecordingDrawingContext screen;
};

class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGraphicsHost(&host);
        host.valid = &view;
    }
    void TearDown() override { SetGraphicsHost(nullptr); }
    CPageHost host;
    CFakeView view;
};

} // namespace

TEST_F(PageTest, ExpandsPageTokensOnceAndAsksTheView)
{
    CPage page;
    EXPECT_EQ(page.m_FooterRight, "Page <PageNum> of <NumPages>");
    EXPECT_EQ(page.ExpandPageText("Page <PageNum>"), "Page <PageNum>"); // no view: raw
    page.m_pView = &view;
    page.m_PageNumber = 2;
    page.m_NumberOfPages = 3;
    EXPECT_EQ(page.ExpandPageText("Page <PageNum> of <NumPages>"), "Page 2 of 3");
    // One pass replaces the first occurrence of a token; a repeat stays raw.
    EXPECT_EQ(page.ExpandPageText("<PageNum>/<PageNum>"), "2/<PageNum>");
    EXPECT_EQ(page.ExpandPageText("<FileName> <Date>"), "rat.qel <Date>"); // empty value stays
    host.valid = nullptr; // the view's document closed
    EXPECT_EQ(page.ExpandPageText("<FileName>"), "<FileName>");
    EXPECT_EQ(page.m_pView, nullptr);
}

TEST_F(PageTest, DrawsHeaderFooterAndOutlineOnScreen)
{
    CPage page;
    page.m_pView = &view;
    CRecordingDrawingContext dc;
    page.Draw(dc);
    const auto texts = dc.OpsOf(DrawOpKind::TextOut);
    // Header and footer calls are interleaved: left header at 0, centre header at 2, right footer
    // at 5.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].text, "rat.qel");
    EXPECT_EQ(texts[0].points[0], (CPoint{48, 24})); // margins.left, header location
    EXPECT_EQ(texts[0].color, 0xC0C0C0u);
    EXPECT_EQ(texts[0].font.height, -12);
    EXPECT_EQ(texts[2].text, "Head");
    EXPECT_EQ(texts[2].textAlign, TA_CENTER | TA_TOP);
    EXPECT_EQ(texts[2].points[0].x, 48 + (768 - 48) / 2);
    EXPECT_EQ(texts[5].text, "Page 1 of 1");
    EXPECT_EQ(texts[5].textAlign, TA_RIGHT | TA_TOP);
    // The page is 11 inches high, 1056 pixels; the footer location of 0.5 inch takes 48 and the
    // font height 12, so y is 996.
    EXPECT_EQ(texts[5].points[0], (CPoint{768, 1056 - 48 - 12}));
    const auto outline = dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].pen.color, 0xC0C0C0u);
    EXPECT_EQ(outline[1].pen, CPen{});
    // SetTextColor returns the colour it replaces, so 0 shows that the grey did not outlast Draw.
    EXPECT_EQ(dc.SetTextColor(0), 0u); // restored
}

TEST_F(PageTest, PrintingKeepsTextColourAndDrawsNoOutline)
{
    CPage page;
    CRecordingDrawingContext dc(96.0, true);
    dc.SetTextColor(0x0000FF);
    page.Draw(dc);
    EXPECT_TRUE(dc.OpsOf(DrawOpKind::Polyline).empty());
    EXPECT_EQ(dc.OpsOf(DrawOpKind::TextOut)[0].color, 0x0000FFu);
}

TEST_F(PageTest, ShowSingleDrawsOnlyTheShownElement)
{
    CPage page;
    page.SetShowSingle(1);
    CRecordingDrawingContext dc;
    page.Draw(dc);
    // With no shown element set, even the header and footer are left out.
    EXPECT_TRUE(dc.Ops().empty());
    auto* text = new CText(DRect(1.0, 1.0, 2.0, 2.0), &page, "only", 0, 9.0, 96.0);
    page.AddChild(text, 0);
    page.m_pShownElement = text;
    page.Draw(dc);
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"only"});
}

TEST_F(PageTest, ScaleRebuildsTheFontAndScalesTheShownElement)
{
    CPage page;
    auto* text = new CText(DRect(1.0, 1.0, 2.0, 2.0), &page, "t", 0, 9.0, 96.0);
    auto* other = new CText(DRect(1.0, 1.0, 2.0, 2.0), &page, "u", 0, 9.0, 96.0);
    page.AddChild(text, 0);
    page.AddChild(other, 0);
    page.m_pShownElement = text;
    page.SetScale(600.0);
    // A 9 point font gives 9 * 600 / 72 = 75 pixels; the sibling that is not shown keeps 9 * 96 /
    // 72 = 12.
    EXPECT_EQ(page.m_Font.height, -75);
    EXPECT_EQ(text->GetFont().height, -75);
    EXPECT_EQ(other->GetFont().height, -12);
}
