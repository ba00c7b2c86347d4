/*
 * Draws pages, text and lines through the Qt drawing context into images and a PDF, then checks
 * fonts, sizes and single pixels. The fixture installs a graphics host with a fresh screen context
 * for each test and removes it afterwards. MakePage builds the sample page in inches at 96 dpi and
 * keeps pointers to three of its elements, so that tests can ask for their rectangles or restyle
 * them. The last two tests draw on a small image without a page.
 */
#include "graphics/GraphicsHost.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "qtplatform/QtDrawingContext.h"

#include <QFile>
#include <QFontInfo>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CQtTestHost : public IGraphicsHost {
public:
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override
    {
        CPageSetupDefaults d;
        d.headerLeft = "Velmora test page";
        d.headerRight = "";
        d.footerLeft = "";
        d.footerRight = "Page <PageNum> of <NumPages>";
        return d;
    }
    bool IsValidView(const IPageView* v) const override { return v != nullptr; }
    // Dereferences screen, so the context must be created before anything measures text through
    // this host.
    IDrawingContext& GetScreenContext() override { return *screen; }
    IElementDialogs* GetElementDialogs() override { return nullptr; }
    std::unique_ptr<CQtScreenContext> screen;
};

// Replaces each file token with empty text, so the page can be drawn without a document behind the
// view.
class CNoTokensView : public IPageView {
public:
    std::string ExpandFileToken(const std::string&) override { return {}; }
};

class QtPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_gui_graphics";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process; another suite in the same program may
        // already have created it.
        if (!QCoreApplication::instance()) app = new QApplication(argc, argv);
    }
    void SetUp() override
    {
        host.screen = std::make_unique<CQtScreenContext>();
        SetGraphicsHost(&host);
    }
    // The host is a member of the fixture and dies with it, so the global pointer must be cleared
    // before then.
    void TearDown() override { SetGraphicsHost(nullptr); }

    // A page with a header, a red title and a blue arrow.
    std::unique_ptr<CPage> MakePage()
    {
        auto page = std::make_unique<CPage>();
        page->m_pView = &view;
        auto* body = new CParent(DRect(1.0, 1.5, 7.5, 9.0), page.get(), 96.0);
        body->m_Border.thickness = 1.0;
        page->AddChild(body, 0);
        page->m_pShownElement = body;
        title = new CText(DRect(1.5, 2.0, 3.0, 2.5), body, "Hello graphics", 0, 24.0, 96.0);
        title->m_FontSpec.color = MakeColor(255, 0, 0);
        title->m_FontSpec.bold = 1;
        // UpdateFont follows the changes to m_FontSpec, so that it works from the final colour and
        // weight.
        title->UpdateFont(1);
        body->AddChild(title, 0);
        // The first point is lower than the second: the line rises from (2, 6) to (6, 4) inches,
        // which is (192, 576) to (576, 384) in pixels at 96 dpi.
        arrow = new CLine(DRect(2.0, 6.0, 6.0, 4.0), body, 96.0);
        arrow->m_Border.color = MakeColor(0, 0, 255);
        arrow->m_Border.thickness = 3.0;
        arrow->m_Arrow = CLine::ARROW_TRIANGLE;
        arrow->m_ArrowSize = 20.0;
        body->AddChild(arrow, 0);
        side = new CText(DRect(1.25, 7.0, 1.5, 8.0), body, "Vertical", 1, 14.0, 96.0);
        side->m_FontSpec.color = MakeColor(255, 0, 0);
        side->UpdateFont(1);
        body->AddChild(side, 0);
        return page;
    }

    static QApplication* app;
    CQtTestHost host;
    CNoTokensView view;
    // These three point into the page made last by MakePage; use them only while that page is
    // alive.
    CText* title = nullptr;
    CLine* arrow = nullptr;
    CText* side = nullptr;
};

QApplication* QtPageTest::app = nullptr;

bool IsReddish(QRgb c)
{
    // The limits leave room for smoothed glyph edges: a slightly mixed red still counts, while
    // black, white and the greys of the page do not.
    return qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120;
}

} // namespace

TEST_F(QtPageTest, ArialMapsToLiberationSansAtPixelHeights)
{
    CFont f;
    f.height = PointsToFontHeight(9.0, 96.0);
    const QFont q = MakeQFont(f);
    // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(q.pixelSize(), 12);
    // QFontInfo reports the font actually found, not the one asked for, so the Liberation fonts
    // have to be installed for these checks to pass.
    EXPECT_EQ(QFontInfo(q).family(), QStringLiteral("Liberation Sans"));
    f.face = "Times New Roman";
    EXPECT_EQ(QFontInfo(MakeQFont(f)).family(), QStringLiteral("Liberation Serif"));
    f.face = "Courier New";
    EXPECT_EQ(QFontInfo(MakeQFont(f)).family(), QStringLiteral("Liberation Mono"));

    CQtScreenContext& screen = *host.screen;
    EXPECT_DOUBLE_EQ(screen.GetDpiX(), 96.0);
    EXPECT_FALSE(screen.IsPrinting());
    // The face was left at Courier New, where equal widths are a matter of course; Arial makes the
    // measurement below meaningful.
    f.face = "Arial";
    screen.SelectFont(f);
    const CSize one = screen.GetTextExtent("M");
    const CSize two = screen.GetTextExtent("MM");
    EXPECT_GT(one.cx, 5);
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_GE(one.cy, 12);
}

TEST_F(QtPageTest, RendersHeaderTextAndArrowToAnImage)
{
    auto page = MakePage();
    // Letter paper at 96 dpi: 8.5 * 96 = 816 by 11 * 96 = 1056 pixels.
    QImage image(816, 1056, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQtDrawingContext dc(painter);
        EXPECT_DOUBLE_EQ(dc.GetDpiX(), 96.0);
        page->Draw(dc);
    }
    const QString out = QStringLiteral(QEL_TEST_OUTPUT_DIR) + QStringLiteral("/gui_graphics_page.png");
    ASSERT_TRUE(image.save(out));

    // The page outline: light grey on the left edge.
    EXPECT_EQ(image.pixel(0, 500), qRgb(192, 192, 192));
    // The header text: grey somewhere in the header box.
    bool headerInk = false;
    for (int y = 33; y < 48 && !headerInk; ++y)
        for (int x = 48; x < 200 && !headerInk; ++x) headerInk = qGray(image.pixel(x, y)) < 250;
    EXPECT_TRUE(headerInk);
    // The title: red ink inside its measured rectangle and nowhere left of it.
    const CRect t = title->GetPixelRect();
    int red = 0;
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x) red += IsReddish(image.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(red, 100);
    for (int y = t.top; y < t.bottom; ++y) EXPECT_FALSE(IsReddish(image.pixel(t.left - 3, y)));
    // The vertical text: red ink only inside its tall, narrow rectangle.
    const CRect v = side->GetPixelRect();
    EXPECT_GT(v.Height(), 2 * v.Width());
    int inside = 0, outside = 0;
    // The search reaches 20 pixels beyond the rectangle on each side, so text drawn out of place
    // is counted as outside. The title is red as well but stands far above this area.
    for (int y = v.top - 20; y < v.bottom + 20; ++y)
        for (int x = v.left - 20; x < v.right + 20; ++x) {
            if (!IsReddish(image.pixel(x, y))) continue;
            const bool in = x >= v.left && x < v.right && y >= v.top && y < v.bottom;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // The arrow: blue at the middle of the shaft and inside the head near its tip.
    EXPECT_EQ(image.pixel(384, 480), qRgb(0, 0, 255));
    // The tip is at (576, 384). Eight pixels back from it the centre line is 4 pixels lower, at y
    // = 388, so this point lies one pixel below that line.
    EXPECT_EQ(image.pixel(576 - 8, 384 + 5), qRgb(0, 0, 255));
    // The body's frame, black, 1 pixel at x = 96.
    EXPECT_EQ(image.pixel(96, 500), qRgb(0, 0, 0));
}

TEST_F(QtPageTest, PrintsToPdfAtTheWritersResolution)
{
    const QString path = QStringLiteral(QEL_TEST_OUTPUT_DIR) + QStringLiteral("/gui_graphics_page.pdf");
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // With no margins, the painter's origin is the corner of the paper, as in the image test.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    auto page = MakePage();
    {
        QPainter painter(&writer);
        CQtDrawingContext dc(painter);
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_DOUBLE_EQ(dc.GetDpiX(), 600.0);
        // MakePage lays the page out at 96 dpi, so it must be rescaled before drawing at 600. A
        // 9-point font then becomes 9 * 600 / 72 = 75 units high, stored as a negative height.
        page->SetScale(dc.GetDpiX());
        EXPECT_EQ(page->m_Font.height, -75);
        arrow->m_Border.style = CLine::STYLE_DASH;
        page->Draw(dc);
        page->SetScale(96.0);
    }
    // The painter's scope has ended by now, which finishes the PDF; before that the file would be
    // incomplete.
    EXPECT_GT(QFile(path).size(), 1000);
}

TEST_F(QtPageTest, XorLinesDrawnTwiceLeaveNoTrace)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQtDrawingContext dc(painter);
        CMyTracker tracker;
        tracker.SetLineCorners(1, 4);
        tracker.DrawTrackerRect({5, 5, 30, 30}, dc);
        // Shows that the first pass did leave a mark; otherwise a tracker that draws nothing would
        // pass the final check.
        EXPECT_NE(image.pixel(17, 17), qRgb(255, 255, 255));
        tracker.DrawTrackerRect({5, 5, 30, 30}, dc, true);
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(image.pixel(i, i), qRgb(255, 255, 255)) << i;
}

TEST_F(QtPageTest, ThinLinesLeaveOutTheirEndPoint)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQtDrawingContext dc(painter);
        // Widths 0 and 1 must cover the same pixels. Width 0 draws at y = 10 and from 5 to 10 down
        // column 30; width 1 draws at y = 20 and from 20 to 25.
        for (int width : {0, 1}) {
            dc.SelectPen({PenStyle::Solid, width, 0});
            const int y = 10 + 10 * width;
            dc.DrawLine(5, y, 15, y);
            dc.DrawLine(30, 5 + width * 15, 30, 10 + width * 15);
        }
    }
    for (int y : {10, 20}) {
        EXPECT_EQ(image.pixel(5, y), qRgb(0, 0, 0)) << y;
        EXPECT_EQ(image.pixel(14, y), qRgb(0, 0, 0)) << y;
        // A line from 5 to 15 fills pixels 5 to 14, leaving 15 white.
        EXPECT_EQ(image.pixel(15, y), qRgb(255, 255, 255)) << y;
    }
    EXPECT_EQ(image.pixel(30, 9), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(30, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(30, 24), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(30, 25), qRgb(255, 255, 255));
}
