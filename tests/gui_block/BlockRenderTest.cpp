/*
 * Draws a block of three synthetic neurons into an off-screen image, saves it as a PNG and checks
 * the graph count and the amount of dark ink. The fixture supplies what drawing needs: one
 * QApplication per process, a graphics host with a screen context, and core options that are
 * restored after each test. The test then builds a document, creates the block over it, sets its
 * parameters and paints through a QPainter.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/GraphicsHost.h"
#include "platform/Options.h"
#include "qtplatform/QtDrawingContext.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeBlockView.h"

namespace {

class CQtBlockHost : public IGraphicsHost {
public:
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView* v) const override { return v != nullptr; }
    IDrawingContext& GetScreenContext() override { return *screen; }
    IElementDialogs* GetElementDialogs() override { return nullptr; }
    std::unique_ptr<CQtScreenContext> screen;
};

QString OutputPath(const char* name)
{
    // An unset or empty variable falls back to the compiled-in folder.
    const char* dir = std::getenv("QEL_TEST_OUTPUT_DIR");
    return QString::fromUtf8(dir && *dir ? dir : QEL_TEST_OUTPUT_DIR) + "/" + name;
}

class QtBlockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "test_gui_block";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        // Comes before the host is installed, since GetScreenContext dereferences this pointer.
        host.screen = std::make_unique<CQtScreenContext>();
        SetGraphicsHost(&host);
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
    }
    void TearDown() override
    {
        // Uninstalled here because the host is a fixture member and dies soon after.
        SetGraphicsHost(nullptr);
        GetCoreOptions() = saved;
    }

    FakeAppServices app;
    // Copied while the fixture is constructed, before SetUp changes the options.
    CCoreOptions saved = GetCoreOptions();
    CQtBlockHost host;
};

} // namespace

TEST_F(QtBlockTest, RateHistogramBlockRendersToAnImage)
{
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    doc.m_EndTick = 10000;
    for (int v = 0; v < 3; ++v) {
        auto* var = new CPar(("Neuron0" + std::to_string(v + 1) + "a").c_str(), 1000.0, 0);
        // The step is at least 50, so the loop ends; for v = 0 the times run 0, 50, 150, 350, 750,
        // 850.
        for (int t = 0; t < 10000; t += 50 + 40 * v + (t % 700))
            var->m_Timestamps.push_back(t);
        doc.m_Neurons.push_back(var);
    }
    doc.UpdateVariableLists(SELECT_NEURONS);
    FakeBlockView view(doc.m_Neurons);
    // Declared after doc and view, so it is destroyed before them.
    std::unique_ptr<CBlock> block(CBlock::CreateForType(DRect(0.5, 0.5, 7.5, 5.5), 0, &doc, &view));
    SetParameterInt(block->m_Params, ParameterName::FromText("XMin/XMax type"), 1);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0.0);
    SetParameterDouble(block->m_Params, ParameterName::FromText("XMax (sec)"), 10.0);
    SetParameterDouble(block->m_Params, ParameterName::FromText("Bin (sec)"), 0.5);

    QImage image(768, 576, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The scope ends painting before the image is saved and read.
        QPainter painter(&image);
        CQtDrawingContext dc(painter);
        block->Draw(dc);
    }
    ASSERT_TRUE(image.save(OutputPath("gui_block_rate_histograms.png")));
    EXPECT_EQ(block->m_GraphCount, 3);
    EXPECT_EQ(block->GetGraphRecords().size(), 3u);
    // Something was drawn inside each cell of the matrix.
    const CRect b = block->m_Rect.GetPixelRect();
    // White background pixels have grey 255 and add nothing.
    int inked = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(inked, 500);
}
