/*
 * Gives graph tests a QApplication, created once and left alive until the process ends, and a
 * graphics host that is installed before each test and withdrawn after it. A test builds its
 * element, passes it to Render for an image, examines the pixels and stores the picture with
 * SaveArtifact.
 */
#pragma once
// Offscreen Qt set-up for drawing graphs into images: the application, a
// graphics host measuring on a 96-dpi screen context, and a renderer.

#include "graphics/Element.h"
#include "graphics/GraphicsHost.h"
#include "qtplatform/QtDrawingContext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class CQtGraphHost : public IGraphicsHost {
public:
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView* v) const override { return v != nullptr; }
    // Valid only once screen is set, which SetUp does before installing the host.
    IDrawingContext& GetScreenContext() override { return *screen; }
    IElementDialogs* GetElementDialogs() override { return nullptr; }
    std::unique_ptr<CQtScreenContext> screen;
};

class QtGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_gui_graphics";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override
    {
        host.screen = std::make_unique<CQtScreenContext>();
        SetGraphicsHost(&host);
    }
    void TearDown() override { SetGraphicsHost(nullptr); }

    // The element drawn on white at 96 dpi.
    static QImage Render(CElement& element, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so the fill is what makes ink and colour counts
        // repeatable.
        image.fill(Qt::white);
        QPainter painter(&image);
        CQtDrawingContext dc(painter);
        element.Draw(dc);
        return image;
    }
    // Saved beside the other test artifacts.
    static bool SaveArtifact(const QImage& image, const char* name)
    {
        // Qt picks the format from the name's suffix, so the name must carry one such as .png. The
        // result is false if the file cannot be written.
        return image.save(QStringLiteral(QEL_TEST_OUTPUT_DIR) + QStringLiteral("/") + QString::fromUtf8(name));
    }

    CQtGraphHost host;
};
