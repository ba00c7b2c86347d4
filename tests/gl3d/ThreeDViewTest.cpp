// The 3D viewer on a real OpenGL context (Xvfb, Mesa llvmpipe): every graph
// type in the window and in the framebuffer, AVI frames read back by a RIFF
// parser (and ffprobe when installed), bitmap files, the clipboard, the
// property sheet, templates and mouse rotation.
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/SceneData.h"
#include "io/PrivateProfile.h"
#include "platform/MemoryStatus.h"
#include "platform/Options.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/gui/GuiAppEnv.h"
#include "tests/support/EventWait.h"
#include "viewers/threed/GLPages.h"
#include "viewers/threed/ThreeDView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Makes one histogram result: a list whose sub-values are the bin data followed by the limits XMin
// and XMax. It is created with new, and BumpData deletes it.
CPar* Histogram(const std::string& name, std::vector<double> values)
{
    auto* r = new CPar(name.c_str(), PAR_LIST);
    r->m_Name = name;
    auto* data = new CPar("data", PAR_VECTOR);
    data->m_Values = std::move(values);
    r->m_SubValues = {data, new CPar("XMin", -1.0), new CPar("XMax", 1.0)};
    return r;
}

// A bump over 24 x 24 cells: results of a stack of histograms.
SceneHistogramData BumpData()
{
    std::vector<CPar*> results;
    // The height is 10 at k = j = 12 and falls to about 0.0007 in the corner at 0, 0. The picture
    // therefore runs through low and high colours, which the warm-pixel counts rely on.
    for (int k = 0; k < 24; ++k) {
        std::vector<double> v(24);
        for (int j = 0; j < 24; ++j)
            v[static_cast<size_t>(j)] = std::exp(-((k - 12) * (k - 12) + (j - 12) * (j - 12)) / 30.0) * 10.0;
        results.push_back(Histogram("Neuron" + std::to_string(k), v));
    }
    int clicked = -1;
    SceneHistogramData d = BuildSceneHistogramData(0, results, 0, clicked, 0);
    // The results are deleted before the scene data is used, so that data must hold its own copy
    // of the numbers.
    for (CPar* p : results)
        delete p;
    return d;
}

// Pixels that differ from the background (black).
int ColoredPixels(const QImage& image)
{
    // Looks at every second pixel in both directions, about a quarter of the image: at most 65,536
    // for 512 x 512. The thresholds in the tests refer to this reduced count. The mask leaves out
    // alpha, so opaque black counts as background.
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                ++n;
    return n;
}

// Pixels near a colour-map entry with more red than blue (high values).
int WarmPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            // The limit on blue rules out white and grey lines, and the limit on green rules out
            // bright yellow, so box lines and labels in those colours are not taken for data.
            if (qRed(p) > 100 && qBlue(p) < 40 && qGreen(p) < 200)
                ++n;
        }
    return n;
}

std::string OutDir() { return GuiTestOutputDir(); }

// Gives each test a fresh document and an empty template folder. The view is made on the first
// call of View(), so a test can fill the document, or change the memory source, before a window
// exists.
class ThreeDViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestRoot();
        // Empty for each test: a default animation template an earlier test
        // saved (3 shifts, say) would be this test's start.
        m_TemplateDir = GuiTestRoot() + "/templates3d/";
        QDir(QString::fromStdString(m_TemplateDir)).removeRecursively();
        // Creates missing parents as well, so the template folder removed above comes back
        // together with its Default subfolder.
        QDir().mkpath(QString::fromStdString(m_TemplateDir + "Default"));
        // The options are shared by the whole process, so the old folder is kept and put back in
        // TearDown.
        m_SavedTemplateDir = GetCoreOptions().m_TemplateDir;
        GetCoreOptions().m_TemplateDir = m_TemplateDir;
        m_Doc = std::make_unique<CQelDoc>();
        // At 1000 ticks per second the end tick 200000 stands for 200 s of data, longer than the
        // animations in these tests.
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_EndTick = 200000;
        m_Doc->SetTitle("spikes.qel");
    }
    void TearDown() override
    {
        // The view was built with a plain pointer to the document, so it has to go before the
        // document does.
        m_View.reset();
        m_Doc.reset();
        GetCoreOptions().m_TemplateDir = m_SavedTemplateDir;
    }
    // Later calls return the same window. The first one waits until it is on screen, since
    // pictures are taken from it.
    C3DView& View()
    {
        if (!m_View) {
            m_View = std::make_unique<C3DView>(m_Doc.get(), nullptr);
            m_View->resize(400, 400);
            m_View->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_View.get(), kEventWaitMs));
        }
        return *m_View;
    }
    QImage Window()
    {
        // update() merely posts a paint request; processing the events lets pending paints run
        // before the framebuffer is read.
        View().update();
        QApplication::processEvents();
        return View().grabFramebuffer();
    }
    std::unique_ptr<CQelDoc> m_Doc;
    std::unique_ptr<C3DView> m_View;
    std::string m_TemplateDir;
    std::string m_SavedTemplateDir;
};

TEST_F(ThreeDViewTest, EveryGraphTypeDrawsInTheWindowAndTheFramebuffer)
{
    C3DView& view = View();
    view.ShowHistogramData(BumpData());
    const char* names[] = {"lines", "walls", "stripes", "surface"};
    // Each type is drawn along two paths, the visible window and an off-screen image of 512
    // pixels. The coloured count shows that something was drawn, and the warm count shows that the
    // high values of the bump got their colours.
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(names[type]);
        view.Cube().m_GraphType = type;
        view.RefreshData();
        const QImage window = Window();
        ASSERT_FALSE(window.isNull());
        EXPECT_GT(ColoredPixels(window), 500);
        EXPECT_GT(WarmPixels(window), 3);
        // The pictures are written for looking at; the test does not read them back, so the counts
        // alone decide whether it passes.
        window.save(QString::fromStdString(OutDir() + "/gl3d_window_" + names[type] + ".png"));
        std::string error;
        const QImage fbo = view.RenderImage(512, GL_TARGET_PRINT, error);
        ASSERT_FALSE(fbo.isNull()) << error;
        EXPECT_EQ(fbo.width(), 512);
        EXPECT_GT(ColoredPixels(fbo), 1000);
        EXPECT_GT(WarmPixels(fbo), 10);
        fbo.save(QString::fromStdString(OutDir() + "/gl3d_fbo_" + names[type] + ".png"));
    }
    // A type outside 0 to 3 draws the box but no data (nor, here, the colour bar).
    view.Cube().m_GraphType = -1;
    // The colour bar has warm colours of its own and must be off for a count of 0. No RefreshData
    // follows, so RenderImage has to take up both fields directly.
    view.Cube().m_ColScale = 0;
    std::string error;
    EXPECT_EQ(WarmPixels(view.RenderImage(512, GL_TARGET_PRINT, error)), 0);
}

TEST_F(ThreeDViewTest, EmptyResultsLeaveThePictureAsItWas)
{
    C3DView& view = View();
    view.ShowHistogramData(BumpData());
    // Kept to show that empty results change neither the displayed matrix, still 24 wide, nor the
    // value range.
    const double zmax = view.Cube().m_ZMax;
    std::vector<CPar*> empty;
    int clicked = -1;
    view.ShowHistogramData(BuildSceneHistogramData(0, empty, 0, clicked, 0));
    EXPECT_EQ(view.DisplayMatrix().NX(), 24);
    EXPECT_EQ(view.Cube().m_ZMax, zmax);
}

TEST_F(ThreeDViewTest, ASevenPixelDragTurnsThreeDegrees)
{
    C3DView& view = View();
    const double z = view.m_RotZ;
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The event is built by hand so that it carries the held button. In a move event the button
    // that caused it is NoButton, while the buttons held down are passed separately.
    QMouseEvent move(QEvent::MouseMove, QPointF(107, 100), view.mapToGlobal(QPointF(107, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(107, 100));
    EXPECT_EQ(view.m_RotZ, z + 3);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QMouseEvent back(QEvent::MouseMove, QPointF(93, 100), view.mapToGlobal(QPointF(93, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &back);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(93, 100));
    // Seven pixels to the left have to undo seven to the right exactly; rounding that favoured one
    // direction would leave the angle off its start.
    EXPECT_EQ(view.m_RotZ, z);
}

TEST_F(ThreeDViewTest, ThePrintedSquareIsCentredAtThreeQuarters)
{
    // The side is three quarters of the shorter edge: 4800 x 3 / 4 = 3600. The margins are (4800 -
    // 3600) / 2 = 600 and (6600 - 3600) / 2 = 1500.
    EXPECT_EQ(C3DView::PrintSquare(4800, 6600), QRect(600, 1500, 3600, 3600));
}

TEST_F(ThreeDViewTest, PrintingPutsTheSquareOnThePage)
{
    C3DView& view = View();
    view.ShowHistogramData(BumpData());
    const std::string path = OutDir() + "/gl3d_print.pdf";
    // A PDF left by an earlier run would otherwise satisfy the checks below without anything being
    // printed.
    std::remove(path.c_str());
    // Takes the place of the print dialog: it sends the output to a file, and true means the user
    // accepted.
    view.m_RunPrintDialog = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        return true;
    };
    view.OnCommand(C3DView::kPrintDirectCommand);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 4), "%PDF");
}

TEST_F(ThreeDViewTest, ContextMenuFollowsTheMode)
{
    C3DView& view = View();
    auto texts = [&] {
        // The caller owns the menu it gets, so it is deleted as soon as the texts are copied.
        std::unique_ptr<QMenu> menu(view.CreateContextMenu());
        QStringList list;
        for (QAction* a : menu->actions())
            list << a->text();
        return list;
    };
    EXPECT_EQ(texts(), (QStringList{"Graphics Parameters...", "Apply 3D Template...", "Save As New 3D Template...",
                                    "Save Current 3D Template"}));
    // Switches the view to animation mode. The document has no neurons here, and the menu must
    // change all the same.
    view.SetupAnimation(m_Doc.get());
    EXPECT_EQ(texts(), (QStringList{"Graphics Parameters...", "Save Animation in an AVI File...",
                                    "Save As New Animation Template...", "Save Current Animation Template"}));
}

TEST_F(ThreeDViewTest, SaveGraphicsWritesABitmapOfThePrintSize)
{
    C3DView& view = View();
    view.ShowHistogramData(BumpData());
    const std::string path = OutDir() + "/gl3d_saved.bmp";
    std::remove(path.c_str());
    // Replaces the file dialog, checks what the view asks it for and answers with a fixed path, so
    // the save runs through without a user.
    view.m_RunFileDialog = [&](const std::string&, const std::string&, const std::string& filter,
                               const std::string& ext, bool save) {
        EXPECT_TRUE(save);
        EXPECT_EQ(ext, "bmp");
        EXPECT_NE(filter.find("*.bmp"), std::string::npos);
        return path;
    };
    view.OnSaveGraphics();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A bitmap starts with a 14-byte file header and a 40-byte info header, so a file with pixels
    // is longer than 54 bytes.
    ASSERT_GT(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    // Byte 10 is the low byte of the offset to the pixels, and byte 28 holds the bits per pixel.
    EXPECT_EQ(b[10], 54); // no colour table
    EXPECT_EQ(b[28], 32);
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The window is 400 x 400, so a width of 1024 shows that the picture was drawn anew at its own
    // size and not grabbed from the screen.
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 1024);
    EXPECT_GT(WarmPixels(image), 10);
}

TEST_F(ThreeDViewTest, CopyPutsThePictureOnTheClipboard)
{
    C3DView& view = View();
    view.ShowHistogramData(BumpData());
    view.OnEditCopy();
    // The clipboard picture is 1024 wide as well, the same size as a saved bitmap and independent
    // of the window.
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1024);
    EXPECT_GT(WarmPixels(image), 10);
}

TEST_F(ThreeDViewTest, TemplatesSavedAndAppliedFromTheMenu)
{
    C3DView& view = View();
    const std::string path = m_TemplateDir + "3D Templates/walls.3dt";
    QDir().mkpath(QString::fromStdString(m_TemplateDir + "3D Templates"));
    // One hook serves both saving and applying, so the flag that tells them apart is ignored and
    // both get the same path.
    view.m_RunFileDialog = [&](const std::string&, const std::string& folder, const std::string& filter,
                               const std::string& ext, bool) {
        EXPECT_EQ(folder, m_TemplateDir + "3D Templates/");
        EXPECT_EQ(ext, "3dt");
        EXPECT_NE(filter.find("Velmora 3D Template Files (*.3dt)"), std::string::npos);
        return path;
    };
    view.Cube().m_GraphType = 1;
    view.OnCommand(C3DView::kSaveAsNew3DTemplateCommand);
    // Reads the written file directly, which shows that the value reached the disk and not just
    // the view.
    EXPECT_EQ(GetPrivateProfileInteger(kCubeSection, "m_GraphType", -1, path), 1);
    EXPECT_EQ(view.GetTemplateName(), "walls");
    // Moving to type 3 first makes the next check meaningful: the 1 can then come only from the
    // template file.
    view.Cube().m_GraphType = 3;
    view.OnCommand(C3DView::kApply3DTemplateCommand);
    EXPECT_EQ(view.Cube().m_GraphType, 1);
    // SetupAnimation has not been called, so the animation commands stay disabled.
    EXPECT_FALSE(view.IsCommandEnabled(C3DView::kSaveCurrentAnimationTemplateCommand));
}

TEST_F(ThreeDViewTest, PropertySheetKeepsAnUnknownGraphTypeUnselected)
{
    CGLPropertySheet sheet;
    GLSheetData d;
    // 7 is outside the graph types 0 to 3, so the list shows no selection. Accepting the sheet
    // then stores -1, not the 7 that was loaded.
    d.m_GraphType = 7;
    d.m_ZMin = 1.5;
    d.m_Colors[0] = 0x0000FF;
    sheet.Load(d);
    EXPECT_EQ(sheet.m_General->m_GraphType->currentIndex(), -1);
    // The handler is called directly with a control index and a colour. Colour 0, which is not
    // touched, must survive the trip through the sheet.
    sheet.m_ColorsPage->OnColorChanged(2, 0x00FF00);
    sheet.m_ColorsPage->OnColorChanged(9, 0x123456); // not a colour control
    sheet.accept();
    EXPECT_EQ(sheet.Data().m_GraphType, -1);
    EXPECT_EQ(sheet.Data().m_ZMin, 1.5);
    EXPECT_EQ(sheet.Data().m_Colors[2], 0x00FF00u);
    EXPECT_EQ(sheet.Data().m_Colors[0], 0x0000FFu);
}

TEST_F(ThreeDViewTest, SheetChangesReachTheCubeAndItsTemplate)
{
    C3DView& view = View();
    // Takes the place of the sheet and edits its data by reference; returning true stands for OK.
    view.m_RunGraphicsSheet = [](GLSheetData& d) {
        d.m_ZMin = -4.0;
        d.m_ZMax = 9.0;
        d.m_Colors[0] = 0x202020;
        return true;
    };
    view.OnGraphicsParameters();
    EXPECT_EQ(view.Cube().m_ZMin, -4.0);
    EXPECT_EQ(view.Cube().m_Backcolor, 0x202020u);
    // Accepting the sheet also writes the template file, without a separate save command. Colour 0
    // of the sheet is the background.
    EXPECT_EQ(GetPrivateProfileInteger(kCubeSection, "m_Backcolor", 0, view.Cube().m_TemplatePath), 0x202020);
}

TEST_F(ThreeDViewTest, AviDialogRefusesSizesAndRatesOutOfRange)
{
    // Both ranges include their ends: 20 to 10000 for the size and 1 to 100 for the rate. An empty
    // message means that both numbers were accepted and stored in size and fps.
    int size = 0, fps = 0;
    EXPECT_EQ(CheckAviDialogValues("19", "20", size, fps), "Please enter an integer between 20 and 10000.");
    EXPECT_EQ(CheckAviDialogValues("10001", "20", size, fps), "Please enter an integer between 20 and 10000.");
    EXPECT_EQ(CheckAviDialogValues("800", "0", size, fps), "Please enter an integer between 1 and 100.");
    EXPECT_EQ(CheckAviDialogValues("800", "101", size, fps), "Please enter an integer between 1 and 100.");
    EXPECT_EQ(CheckAviDialogValues("800", "25", size, fps), "");
    EXPECT_EQ(size, 800);
    EXPECT_EQ(fps, 25);
}

// Reads a little-endian number: bytes 00 88 13 00 give 0x138800 = 1,280,000. The top byte is
// widened to unsigned before the shift, because a value of 128 or more shifted by 24 does not fit
// an int.
std::uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The four-character code that opens a RIFF chunk or names its type.
std::string Code(const std::vector<unsigned char>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// A neuron at a given place that fires at a fixed spacing for 150 s, so activity lasts through all
// 100 shifts of one second. A spacing of 97 ticks is about ten spikes a second.
CPar* PlacedNeuron(const char* name, double x, double y, int spacing)
{
    auto* p = new CPar(name, PAR_TIMESTAMPS);
    p->m_Name = name;
    p->m_IsNeuron = 1;
    p->m_X = x;
    p->m_Y = y;
    for (int t = 0; t < 150000; t += spacing)
        p->m_Timestamps.push_back(t);
    return p;
}

TEST_F(ThreeDViewTest, AnAviOfAHundredFramesHoldsNinetyNineKeyFrames)
{
    m_Doc->m_Neurons = {PlacedNeuron("a", 25, 25, 97), PlacedNeuron("b", 70, 60, 41)};
    C3DView& view = View();
    view.SetupAnimation(m_Doc.get());
    EXPECT_EQ(view.Cube().m_Title, "Neuronal Activity, spikes.qel");
    // Fatal on failure, because the index size and the counts below assume 100 frames.
    ASSERT_EQ(view.Cube().m_NShifts, 100);
    const std::string path = OutDir() + "/gl3d_animation.avi";
    view.m_RunAviDialog = [&](AviDialogData& d) {
        d.m_FileName = path;
        d.m_FrameSize = 800;
        d.m_FramesPerSecond = 20;
        return true;
    };
    // The recording has finished when the call returns, so the file can be read at once and both
    // state flags are back at 0.
    view.OnSaveAnimationAvi();
    EXPECT_EQ(view.m_Recording, 0);
    EXPECT_EQ(view.m_Running, 0);
    EXPECT_EQ(view.m_TimeText, "99 sec"); // whole seconds from a 1 s shift

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A frame takes 800 x 800 x 2 bytes = 1,280,000, and 99 of them are stored. The fatal check
    // also keeps the fixed offsets below inside the buffer.
    ASSERT_GT(b.size(), 1280000u * 99);
    EXPECT_EQ(Code(b, 0), "RIFF");
    // The RIFF size does not count its own 8-byte header.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    // The stream header's data starts at 108: 12 bytes of RIFF header, 12 of list header, 8 + 56
    // for the main header, 12 for the stream list and 8 for the chunk header. Another 56 + 8 bytes
    // lead to the bitmap header at 172.
    EXPECT_EQ(Code(b, 108), "vids");
    EXPECT_EQ(U32(b, 108 + 24), 20u);  // rate
    EXPECT_EQ(U32(b, 108 + 32), 100u); // length
    EXPECT_EQ(U32(b, 172 + 4), 800u);
    EXPECT_EQ(b[172 + 14], 16);
    EXPECT_EQ(U32(b, 172 + 20), 1280000u);
    // The index closes the file: an 8-byte chunk header and 100 entries of 16 bytes.
    const size_t idx = b.size() - 8 - 1600;
    ASSERT_EQ(Code(b, idx), "idx1");
    int keys = 0;
    for (size_t k = 0; k < 100; ++k) {
        const size_t e = idx + 8 + 16 * k;
        // An entry holds a code, flags, an offset and a size; flag 0x10 marks a key frame. Entry 0
        // is an empty chunk without that flag, which is why 100 entries yield 99 key frames.
        const bool key = U32(b, e + 4) == 0x10;
        keys += key ? 1 : 0;
        EXPECT_EQ(key, k >= 1) << k;
        EXPECT_EQ(U32(b, e + 12), k >= 1 ? 1280000u : 0u) << k;
    }
    EXPECT_EQ(keys, 99);
    // A middle frame is not blank: RGB555 pixels other than the background.
    const size_t frame = 220 + U32(b, idx + 8 + 16 * 50 + 8) + 8;
    // Index offsets count from the movi code at byte 220, and 8 more bytes skip the chunk header.
    // The loop looks at every 97th pixel; as 800 is not a multiple of 97, the samples wander
    // across the columns.
    int lit = 0;
    for (size_t p = 0; p < 1280000; p += 2 * 97)
        lit += (b[frame + p] | b[frame + p + 1]) != 0 ? 1 : 0;
    EXPECT_GT(lit, 50);

    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    // The outside check is optional: without the program the test ends here, with the checks above
    // already done.
    if (ffprobe.isEmpty()) {
        std::cout << "ffprobe is not installed: its check of the AVI file is skipped" << std::endl;
        return;
    }
    QProcess probe;
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                          QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=width,height,pix_fmt,nb_read_frames"), QStringLiteral("-of"),
                          QStringLiteral("default=noprint_wrappers=1"), QString::fromStdString(path)});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("width=800"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("height=800"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("pix_fmt=rgb555le"))) << out.toStdString();
    // The empty chunk at position 0 is no frame.
    EXPECT_TRUE(out.contains(QStringLiteral("nb_read_frames=99"))) << out.toStdString();
}

TEST_F(ThreeDViewTest, StepAndLoopMoveThroughTheFrames)
{
    m_Doc->m_Neurons = {PlacedNeuron("a", 50, 50, 13)};
    C3DView& view = View();
    view.SetupAnimation(m_Doc.get());
    // Set after SetupAnimation, which puts its own values into the cube, such as the 100 shifts
    // seen in the AVI test.
    view.Cube().m_NShifts = 3;
    view.Cube().m_Shift = 0.25;
    view.RefreshData();
    view.StepAnimation();
    // The first step also makes the frames, and it shows frame 1 directly. The time is the frame
    // number times the shift, 1 x 0.25 s, and takes two decimals because the shift is not whole.
    EXPECT_EQ(view.m_Frames, 3);
    EXPECT_EQ(view.m_Frame, 1);
    EXPECT_EQ(view.m_TimeText, "0.25 sec");
    view.StepAnimation();
    EXPECT_EQ(view.m_TimeText, "0.50 sec");
    view.StepAnimation(); // past the last frame without Loop: stays
    EXPECT_EQ(view.m_Frame, 3);
    view.StepAnimation(); // starts over
    EXPECT_EQ(view.m_Frame, 1);
    view.StartAnimation();
    EXPECT_TRUE(view.IsTimerActive());
    EXPECT_EQ(view.m_Running, 1);
    // Copying is blocked while the animation runs and comes back once it is stopped.
    EXPECT_FALSE(view.IsCommandEnabled(C3DView::kCopyCommand));
    // Waits on the event loop, without which the timer could not fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.m_Frame >= 1; }, kEventWaitMs))
        << "waited for the timer to show a frame";
    view.StopAnimation();
    EXPECT_FALSE(view.IsTimerActive());
    EXPECT_TRUE(view.IsCommandEnabled(C3DView::kCopyCommand));
    std::string error;
    // Stopping must leave a frame that can still be rendered.
    EXPECT_GT(ColoredPixels(view.RenderImage(256, GL_TARGET_PRINT, error)), 100);
}

// A 3D window and an animation's frames ask the memory gate before they
// are made: where the room cannot hold them, "Not enough memory." and the
// program goes on.
TEST_F(ThreeDViewTest, AnimationTheRoomCannotHoldIsRefused)
{
    FakeAppServices app;
    // The memory source is shared by the process. The destructor resets it even when a failed
    // ASSERT leaves the test early, so later tests are not refused for lack of memory.
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    m_Doc->m_Neurons = {PlacedNeuron("a", 50, 50, 13)};
    // No window (and no graphics context) where the room is 16 MB.
    SetMemoryStatusSource([] { return MemoryStatus{4096, 16, 0}; });
    OpenActivityAnimation(m_Doc.get(), std::string(), nullptr);
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text, "Not enough memory.");
    // The refusal has to come before the window is made, so none can be found for the document.
    EXPECT_EQ(Find3DView(m_Doc.get()), nullptr);

    // An open window: 50,000,000 frames would take over a gigabyte.
    SetMemoryStatusSource({});
    // The window is opened with the real memory source, so the refusal that follows concerns the
    // frames and not the window.
    C3DView& view = View();
    view.SetupAnimation(m_Doc.get());
    view.Cube().m_NShifts = 50000000;
    view.RefreshData();
    SetMemoryStatusSource([] { return MemoryStatus{4096, 256, 0}; });
    // Messages add up, so the list is emptied for the next count of one.
    app.m_Messages.clear();
    view.StepAnimation();
    ASSERT_EQ(app.m_Messages.size(), 1u);
    EXPECT_EQ(app.m_Messages[0].text, "Not enough memory.");
    // A refused step must not leave a frame count behind, as later calls would take the frames for
    // ready.
    EXPECT_EQ(view.m_Frames, 0);
    view.StartAnimation();
    EXPECT_FALSE(view.IsTimerActive());
    // A number of frames that fits animates as before.
    SetMemoryStatusSource({});
    view.Cube().m_NShifts = 3;
    view.RefreshData();
    // The view that was refused before is used again, which shows that the refusal left it in
    // working order.
    view.StepAnimation();
    EXPECT_EQ(view.m_Frames, 3);
}

// Drawing a frame of a large grid takes the software renderer's own room
// beside the matrices: an animation whose matrices alone would fit is
// refused, and one with room for both animates.
TEST_F(ThreeDViewTest, AnimationAsksForTheRoomItsFramesAreDrawnIn)
{
    FakeAppServices app;
    struct Restore {
        ~Restore() { SetMemoryStatusSource({}); }
    } restore;
    m_Doc->m_Neurons = {PlacedNeuron("a", 50, 50, 13)};
    C3DView& view = View();
    view.SetupAnimation(m_Doc.get());
    view.Cube().m_NXAnim = 3000;
    view.Cube().m_NYAnim = 3000;
    view.RefreshData();
    // The six matrices of 2049 x 2049 cells with the gate's margin and
    // 16 MB to spare.
    const int64_t matricesMB = (int64_t{6} * 2049 * 2049 * 8) >> 20;
    // 6 x 2049 x 2049 x 8 bytes are 201,523,248, which the shift turns into 192 whole megabytes.
    const int64_t marginMB = kRoomMarginBytes >> 20;
    // Apart from the margin, the two rooms are 208 and 288 MB, and the frames need 192 + 80 = 272
    // MB. The refused case comes first, while the view has no frames yet, so a count of 0 can be
    // checked.
    for (const int64_t roomMB : {matricesMB + marginMB + 16, matricesMB + 80 + marginMB + 16}) {
        const bool fits = roomMB > matricesMB + 80 + marginMB;
        SCOPED_TRACE(fits ? "room for the drawing" : "room for the matrices alone");
        // The room is captured by value, so the source does not depend on the loop variable.
        SetMemoryStatusSource([roomMB] { return MemoryStatus{4096, roomMB, 0}; });
        app.m_Messages.clear();
        view.StartAnimation();
        if (fits) {
            // The streamed text is evaluated only if the check fails, so front() is not called on
            // an empty list.
            EXPECT_TRUE(app.m_Messages.empty()) << app.m_Messages.front().text;
            EXPECT_EQ(view.m_Frames, 100);
            EXPECT_TRUE(view.IsTimerActive());
        } else {
            ASSERT_EQ(app.m_Messages.size(), 1u);
            EXPECT_EQ(app.m_Messages[0].text, "Not enough memory.");
            EXPECT_EQ(view.m_Frames, 0);
            EXPECT_FALSE(view.IsTimerActive());
        }
        // Ends the timer, if one was started, before the next round or the end of the test.
        view.StopAnimation();
    }
}

} // namespace
