// Graph data drawn by QPainter into images: long traces keep their pixels
// when a pixel column is reduced to four points, and one image per kind of
// drawing is saved for a look.

#include "QtGraphFixture.h"
#include "graphics/MarkerPolygon.h"
#include "tests/graphics/GraphDrawFixture.h"

#include "platform/DrawnPoints.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QPicture>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// A noisy signal: slow waves plus a repeatable pseudo-random part.
std::vector<int16_t> Noise(size_t n, uint32_t seed)
{
    std::vector<int16_t> v(n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        const double wave = 600.0 * std::sin(static_cast<double>(i) * 0.0007) + 200.0 * std::sin(i * 0.013);
        v[i] = static_cast<int16_t>(wave + static_cast<int>(s >> 22) - 512);
    }
    return v;
}

// Pixels that differ between two images of one size.
int Differences(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

int Inked(const QImage& image, const QRect& area, QRgb background = qRgb(255, 255, 255))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) != background ? 1 : 0;
    return n;
}

// Pixels close to a colour.
int Coloured(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                             std::abs(qBlue(p) - qBlue(colour)) <
                         40
                     ? 1
                     : 0;
        }
    return n;
}

// A graph of 3.5 x 2.25 inches with its axes shown, in a 480 x 320 image.
struct ShownGraph {
    ShownGraph() : graph(DRect(0.75, 0.5, 4.25, 2.75), 96.0)
    {
        block.Adopt(graph);
        graph.m_InLastRow = 1;
        graph.m_InFirstColumn = 1;
        graph.m_BorderLeft = graph.m_BorderBottom = 1;
        graph.m_pDoc = &dd.doc;
        UseLocalRange(graph);
    }
    void Bind(int type, CPar* result)
    {
        CParList results{result};
        graph.SetAxesForType(results, 0, type);
        graph.SetResult(type, &params.list, result, result->m_Low, result->m_High, 0);
    }
    DrawDoc dd;
    Params params;
    CFakeGraphBlock block;
    CGraph graph;
};

} // namespace

TEST_F(QtGraphTest, LongTracesDrawTheSamePixelsThroughFourPointsAColumn)
{
    struct Case {
        uint32_t seed;
        double xMax;  // seconds in view
        double yHalf; // half the value range; small ranges leave much outside
    };
    // Hundreds of samples a pixel column, a few, and mostly clipped.
    for (const Case& c : {Case{11, 10.5, 1200.0}, Case{12, 0.05, 1500.0}, Case{13, 10.5, 300.0},
                          Case{14, 0.8, 900.0}}) {
        ShownGraph s;
        // 10^5 samples at 10 kHz in two fragments with a gap between them.
        const std::vector<int16_t> samples = Noise(100000, c.seed);
        CPar* signal = s.dd.Continuous("trace", 10000.0, {0, 6000},
                                       {std::vector<int16_t>(samples.begin(), samples.begin() + 50000),
                                        std::vector<int16_t>(samples.begin() + 50000, samples.end())});
        auto trace = ReferenceResult(signal, 0.0, c.xMax, -c.yHalf, c.yHalf);
        s.Bind(0, trace.get());
        s.graph.m_ReducePixelColumns = true;
        const QImage reduced = Render(s.graph, 480, 320);
        s.graph.m_ReducePixelColumns = false;
        const QImage full = Render(s.graph, 480, 320);
        EXPECT_GT(Inked(full, QRect(73, 49, 334, 214)), 1000) << c.seed;
        EXPECT_EQ(Differences(reduced, full), 0) << c.seed;
        if (c.seed == 11) {
            ASSERT_TRUE(SaveArtifact(reduced, "gui_graphics_trace.png"));
        }

        // The same values as the Polyline style of a histogram.
        std::vector<double> values(samples.begin(), samples.end());
        auto column = VectorResult("bins", values, 0.0, 0.0001, -c.yHalf, c.yHalf);
        column->m_SubValues[2]->m_Value = c.xMax;
        s.graph.m_GraphStyle = GRAPH_POLYLINE;
        s.Bind(1, column.get());
        s.graph.m_ReducePixelColumns = true;
        const QImage reducedBins = Render(s.graph, 480, 320);
        s.graph.m_ReducePixelColumns = false;
        const QImage fullBins = Render(s.graph, 480, 320);
        EXPECT_GT(Inked(fullBins, QRect(73, 49, 334, 214)), 1000) << c.seed;
        EXPECT_EQ(Differences(reducedBins, fullBins), 0) << c.seed;
    }
}

namespace {

// Draws into an image and counts the points its lines and shapes reach the
// device with; a device that keeps shapes when told so.
class CPointCountingContext : public CQtDrawingContext {
public:
    CPointCountingContext(QPainter& painter, bool keepsShapes) : CQtDrawingContext(painter), m_KeepsShapes(keepsShapes) {}
    bool DrawsPixels() const override { return !m_KeepsShapes && CQtDrawingContext::DrawsPixels(); }
    void Polyline(const CPoint* points, int count) override
    {
        m_Points += ForEachDrawnPoint(points, count, [](CPoint) {});
        CQtDrawingContext::Polyline(points, count);
    }
    void Polygon(const CPoint* points, int count) override
    {
        m_Points += ForEachDrawnPoint(points, count, [](CPoint) {});
        CQtDrawingContext::Polygon(points, count);
    }
    using IDrawingContext::Polygon;
    using IDrawingContext::Polyline;
    int64_t m_Points = 0;

private:
    bool m_KeepsShapes;
};

// Bin counts that change from bin to bin, a few bins not numbers.
std::vector<double> DenseCounts(size_t n, uint32_t seed)
{
    std::vector<double> v(n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        v[i] = 20.0 + 12.0 * std::sin(static_cast<double>(i) * 6.0 / static_cast<double>(n)) + (s >> 28);
        if (i % 997 == 500) v[i] = std::nan("");
    }
    return v;
}

} // namespace

// A histogram drawn as steps on a device of pixels paints exactly the pixels
// its every step paints, at every number of bins a pixel column, filled or
// not, with the X range cut inside a bin or past the bins at either end.
// The plot is 336 pixel columns wide, its X range 0..10.
TEST_F(QtGraphTest, HistogramStepsDrawTheSamePixelsAtEveryDensity)
{
    constexpr double kColumns = 336.0;
    constexpr double kPixel = 10.0 / kColumns; // seconds a pixel column
    struct Cut {
        const char* name;
        double before; // bins before the X range begins; < 0: pixels left empty
        double after;  // bins past the X range's end; < 0: pixels left empty
    };
    const Cut cuts[] = {{"mid-bin at both ends", 2.37, 3.41},
                        {"bins inside the range", -3.3, -5.6},
                        {"starts mid-bin, ends inside", 0.52, -2.2},
                        {"starts inside, ends mid-bin", -1.7, 0.29}};
    const double densities[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.6, 1.75, 2.0, 2.5, 3.0, 3.3, 4.0, 5.7, 7.25, 10.0, 300.0};
    for (const double density : densities) {
        for (const Cut& cut : cuts) {
            for (const bool fill : {false, true}) {
                const std::string name = std::to_string(density).substr(0, 5) + " bins a column, " + cut.name +
                                         (fill ? ", filled" : "");
                SCOPED_TRACE(name);
                const double step = kPixel / density;
                const double origin = cut.before >= 0.0 ? -cut.before * step : -cut.before * kPixel;
                const double end = cut.after >= 0.0 ? 10.0 + cut.after * step : 10.0 + cut.after * kPixel;
                const auto bins = static_cast<size_t>(std::llround((end - origin) / step));
                // Half the cuts see few counts a bin, 0 to 3, repeating often.
                const bool few = (&cut - cuts) % 2 == 1;
                std::vector<double> values = DenseCounts(bins, static_cast<uint32_t>(bins));
                if (few)
                    for (double& v : values) v = std::isnan(v) ? v : static_cast<double>(static_cast<int>(v * 7.0) % 4);
                ShownGraph s;
                auto column = VectorResult("bins", std::move(values), origin, step, 0.0, few ? 4.0 : 40.0);
                column->m_SubValues[1]->m_Value = 0.0;
                column->m_SubValues[2]->m_Value = 10.0;
                s.graph.m_GraphStyle = GRAPH_HISTOGRAM;
                s.graph.m_FillUnder = fill ? 1 : 0;
                s.graph.m_FillColor = MakeColor(160, 160, 160);
                s.graph.m_Line.color = MakeColor(0, 0, 255);
                s.graph.UpdatePens();
                s.Bind(1, column.get());
                s.graph.m_ReducePixelColumns = true;
                const QImage reduced = Render(s.graph, 480, 320);
                s.graph.m_ReducePixelColumns = false;
                const QImage full = Render(s.graph, 480, 320);
                EXPECT_GT(Inked(full, QRect(73, 49, 334, 214)), 300);
                EXPECT_EQ(Differences(reduced, full), 0);
                if (density == 1.6 && fill && cut.before > 0.0 && cut.after > 0.0) {
                    ASSERT_TRUE(SaveArtifact(reduced, "gui_graphics_dense_histogram.png"));
                }
            }
        }
    }
}

// A dense histogram on a window: every pixel column of the plot shows its
// line, also where all its bins hold one value (a line of no length in the
// column), and a filled one its fill below it.
TEST_F(QtGraphTest, ADenseHistogramShowsItsLineInEveryColumn)
{
    for (const bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "filled" : "line");
        ShownGraph s;
        auto column = VectorResult("bins", std::vector<double>(100000, 20.0), 0.0, 1e-4, 0.0, 40.0);
        s.graph.m_GraphStyle = GRAPH_HISTOGRAM;
        s.graph.m_FillUnder = fill ? 1 : 0;
        s.graph.m_FillColor = MakeColor(160, 160, 160);
        s.graph.m_Line.color = MakeColor(0, 0, 255);
        s.graph.UpdatePens();
        s.Bind(1, column.get());
        s.graph.m_ReducePixelColumns = true;
        const QImage image = Render(s.graph, 480, 320);
        int lined = 0;
        int filled = 0;
        int columns = 0;
        for (int x = 80; x < 400; ++x) {
            bool line = false;
            bool grey = false;
            for (int y = 50; y < 262; ++y) {
                const QRgb p = image.pixel(x, y);
                line = line || (qBlue(p) > 200 && qRed(p) < 60);
                grey = grey || (qRed(p) == 160 && qGreen(p) == 160 && qBlue(p) == 160);
            }
            ++columns;
            lined += line ? 1 : 0;
            filled += grey ? 1 : 0;
        }
        EXPECT_EQ(lined, columns) << "columns without their line";
        EXPECT_EQ(filled, fill ? columns : 0);
    }
}

// The paint of a dense histogram is bound by the width of its plot: a
// device of pixels gets a few points a pixel column; a device that keeps
// shapes (a printer, an SVG or PDF file) gets every step, as before.
TEST_F(QtGraphTest, ADenseHistogramReachesAPixelDeviceWithAFewPointsAColumn)
{
    ShownGraph s;
    auto column = VectorResult("bins", DenseCounts(400000, 7), 0.0, 10.0 / 400000.0, 0.0, 40.0);
    s.graph.m_GraphStyle = GRAPH_HISTOGRAM;
    s.Bind(1, column.get());
    const auto drawn = [&](bool keepsShapes) {
        QImage image(480, 320, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        CPointCountingContext dc(painter, keepsShapes);
        s.graph.Draw(dc);
        return dc.m_Points;
    };
    const int64_t pixels = drawn(false);
    const int64_t shapes = drawn(true);
    s.graph.m_ReducePixelColumns = false;
    const int64_t every = drawn(false);
    EXPECT_LT(pixels, 6 * 480) << "points given a device of pixels";
    EXPECT_EQ(shapes, every) << "a device that keeps shapes lost points";
    EXPECT_GT(every, 100000);

    // Which devices keep pixels.
    QImage image(8, 8, QImage::Format_RGB32);
    QPainter onImage(&image);
    EXPECT_TRUE(CQtDrawingContext(onImage).DrawsPixels());
    QPicture picture;
    QPainter onPicture(&picture);
    EXPECT_FALSE(CQtDrawingContext(onPicture).DrawsPixels());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    QPainter onPdf(&pdf);
    EXPECT_FALSE(CQtDrawingContext(onPdf).DrawsPixels());
}

TEST_F(QtGraphTest, HistogramWithReferenceLinesAndCusum)
{
    ShownGraph s;
    std::vector<double> bins;
    for (int i = 0; i < 80; ++i) {
        const double t = (i - 40) / 8.0;
        bins.push_back(10.0 + (i >= 40 ? 14.0 * std::exp(-t) : 0.0) + ((i * 37) % 5));
    }
    auto result = VectorResult("sig002a", bins, -0.4, 0.01, 0.0, 30.0);
    result->m_SubValues.push_back(new CPar("Conf. High", 17.0));
    result->m_SubValues.push_back(new CPar("Conf. Low", 6.0));
    result->m_SubValues.push_back(new CPar("Mean", 12.0));
    result->m_SubValues.push_back(new CPar("Norm. Factor", 1.0));
    s.params.Int("Draw confidence limits", 1).Int("Draw mean freq.", 1).Int("Conf. line style", 6).Int(
        "Mean line style", 0).Int("Draw Cusum", 1);
    s.graph.m_FillColor = MakeColor(160, 160, 160);
    s.graph.m_HorizGrid = 1;
    s.graph.UpdatePens();
    s.Bind(3, result.get());
    const QImage image = Render(s.graph, 480, 320);
    ASSERT_TRUE(SaveArtifact(image, "gui_graphics_cusum.png"));
    // Red confidence lines; grey bars in the lower part, the cusum above.
    EXPECT_GT(Coloured(image, qRgb(255, 0, 0)), 300);
    const int split = 48 + (264 - 48) * 45 / 100;
    EXPECT_GT(Coloured(image.copy(0, split, 480, 320 - split), qRgb(160, 160, 160)), 3000);
    EXPECT_GT(Inked(image, QRect(73, 49, 334, (264 - 48) * 35 / 100 - 2)), 200);
    EXPECT_EQ(StoresOf(s.block, "plot").size(), 2u);
}

TEST_F(QtGraphTest, PerieventRasterWithMarkersAndBackground)
{
    ShownGraph s;
    std::vector<int32_t> trials;
    std::vector<int32_t> spikes;
    std::vector<int32_t> cues;
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
    uint32_t r = 5;
    for (int k = 0; k < 30; ++k) {
        const int32_t t = 5000 + 3000 * k;
        trials.push_back(t);
        const int32_t cue = t + 100 + (k * 53) % 300;
        cues.push_back(cue);
        starts.push_back(t - 400 + (k * 17) % 100);
        ends.push_back(t - 150);
        for (int j = 0; j < 25; ++j) {
            r = r * 1103515245u + 12345u;
            spikes.push_back(t - 500 + static_cast<int32_t>((r >> 8) % 1000));
        }
        for (int j = 0; j < 6; ++j) spikes.push_back(cue + 20 + 15 * j);
    }
    std::sort(spikes.begin(), spikes.end());
    spikes.erase(std::unique(spikes.begin(), spikes.end()), spikes.end());
    CPar* ref = s.dd.Timestamps("trial", trials);
    CPar* neuron = s.dd.Timestamps("sig001a", spikes);
    s.dd.Timestamps("cue", cues);
    s.dd.Intervals("baseline", starts, ends);
    s.params.Int("Sort trials", 1).Int("Sort event", 0).Int("Sort ref.", 2);
    CPar* markers = s.params.List("Markers");
    markers->m_Value = 6.0;
    markers->m_X = kMarkersWithColors;
    auto* marker = new CPar("marker", "cue [30]");
    marker->m_IntValue = MARKER_TRIANGLE_DOWN;
    marker->m_X = MakeColor(0, 0, 160);
    marker->m_Y = MakeColor(0, 160, 255);
    markers->m_SubValues.push_back(marker);
    auto* background = new CPar("background", "baseline");
    background->m_IntValue = static_cast<int>(MakeColor(255, 220, 150));
    s.params.List("Background Intervals")->m_SubValues.push_back(background);
    s.graph.m_Raster.color = MakeColor(0, 0, 0);
    s.graph.m_Raster.thickness = 0.75;
    s.graph.UpdatePens();

    auto result = ReferenceResult(neuron, -0.5, 0.5, 0.0, 30.0);
    result->m_pRefVar = ref;
    s.Bind(6, result.get());
    const QImage image = Render(s.graph, 480, 320);
    ASSERT_TRUE(SaveArtifact(image, "gui_graphics_raster.png"));
    EXPECT_GT(Coloured(image, qRgb(255, 220, 150)), 500);
    EXPECT_GT(Coloured(image, qRgb(0, 160, 255)), 100);
    EXPECT_GT(Inked(image, QRect(73, 49, 334, 214)), 1500);
    EXPECT_EQ(StoresOf(s.block, "plot").at(0)->data.bottom, 30.0);
}

TEST_F(QtGraphTest, WaveformsPoincareAndRegularity)
{
    {
        ShownGraph s;
        std::vector<int32_t> ticks;
        std::vector<int16_t> samples;
        for (int w = 0; w < 8; ++w) {
            ticks.push_back(40000 + 48 * w);
            for (int i = 0; i < 32; ++i) {
                const double x = (i - 8) / 3.0;
                samples.push_back(static_cast<int16_t>(-900.0 * std::exp(-x * x) +
                                                       400.0 * std::exp(-(x - 2) * (x - 2) / 4) + ((w * 31 + i * 7) % 60)));
            }
        }
        // 32 samples at 40 kHz every 1.2 ms, timestamps at 40 kHz.
        CPar* waves = s.dd.Waveforms("wf", 40000.0, 32, ticks, samples);
        waves->m_Value = 40000.0;
        auto result = ReferenceResult(waves, 0.9995, 1.0100, -1000.0, 500.0);
        s.graph.m_Line.color = MakeColor(0, 90, 200);
        s.graph.UpdatePens();
        s.Bind(0, result.get());
        const QImage image = Render(s.graph, 480, 320);
        ASSERT_TRUE(SaveArtifact(image, "gui_graphics_waveforms.png"));
        EXPECT_GT(Coloured(image, qRgb(0, 90, 200)), 500);
    }
    {
        ShownGraph s;
        std::vector<int32_t> ticks;
        uint32_t r = 9;
        int32_t t = 0;
        for (int i = 0; i < 3000; ++i) {
            r = r * 1664525u + 1013904223u;
            t += 20 + static_cast<int32_t>((r >> 16) % 200) + (i % 2 ? 0 : 60);
            ticks.push_back(t);
        }
        CPar* n = s.dd.Timestamps("sig003a", ticks);
        auto result = ReferenceResult(n, 0.0, 0.3, 0.0, 0.3);
        s.graph.m_Line.color = MakeColor(200, 0, 0);
        s.graph.m_Line.thickness = 2.25;
        s.graph.UpdatePens();
        s.Bind(11, result.get());
        const QImage image = Render(s.graph, 480, 320);
        ASSERT_TRUE(SaveArtifact(image, "gui_graphics_poincare.png"));
        EXPECT_GT(Coloured(image, qRgb(200, 0, 0)), 1000);
    }
    {
        ShownGraph s;
        std::vector<double> isi;
        auto* sd = new CPar("Stdev ISI", PAR_VECTOR);
        auto* cv = new CPar("CV", PAR_VECTOR);
        for (int i = 0; i < 120; ++i) {
            isi.push_back(0.08 + 0.04 * std::sin(i / 12.0));
            sd->m_Values.push_back(0.03 + 0.01 * std::cos(i / 9.0));
            cv->m_Values.push_back(sd->m_Values.back() / isi.back() * 10.0);
        }
        auto result = VectorResult("sig004a", isi, 0.0, 1.0, 0.0, 0.15);
        result->m_pVar = s.dd.Timestamps("sig004a", {1000, 2000});
        result->m_SubValues.push_back(sd);
        result->m_SubValues.push_back(cv);
        s.params.Int("ISI Graph", 3).Int("SD Graph", 1).Int("CV Graph", 5).Num("CV Graph Max", 10.0);
        s.graph.m_Line.color = MakeColor(120, 120, 120);
        s.graph.UpdatePens();
        s.Bind(19, result.get());
        const QImage image = Render(s.graph, 480, 320);
        ASSERT_TRUE(SaveArtifact(image, "gui_graphics_regularity.png"));
        EXPECT_GT(Coloured(image, qRgb(0, 0, 255)), 300); // mean ISI, blue
        EXPECT_GT(Coloured(image, qRgb(255, 0, 0)), 150); // CV, red
    }
}
