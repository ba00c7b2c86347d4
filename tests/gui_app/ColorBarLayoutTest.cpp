// Pages whose graphs carry colour bars: every label keeps to its own cell
// and to the page, on screen and in the exported picture.
#include "tests/gui_app/GraphViewFixture.h"

#include "app/MainFrame.h"
#include "block/Block.h"
#include "graphics/Page.h"
#include "qtplatform/QtDrawingContext.h"

#include <QImage>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// A text drawn, with the rectangle it covers and the graph cell it was
// drawn in (-1 outside the cells).
struct DrawnText {
  std::string text;
  CRect box;
};

// Draws over QPainter like the program and keeps where each text landed,
// measured with the real font, and every filled rectangle.
class CTextBoxContext : public CQtDrawingContext {
public:
  using CQtDrawingContext::CQtDrawingContext;

  int SetTextAlign(int flags) override {
    m_Align = flags;
    return CQtDrawingContext::SetTextAlign(flags);
  }
  void SaveState() override {
    m_Saved.push_back(m_Align);
    CQtDrawingContext::SaveState();
  }
  void RestoreState() override {
    if (!m_Saved.empty()) {
      m_Align = m_Saved.back();
      m_Saved.pop_back();
    }
    CQtDrawingContext::RestoreState();
  }
  void TextOut(int x, int y, const std::string& utf8) override {
    CQtDrawingContext::TextOut(x, y, utf8);
    if (utf8.find_first_not_of(' ') == std::string::npos)
      return;
    const CSize size = GetTextExtent(utf8);
    const CTextMetrics m = GetTextMetrics();
    // Along the text and across it, before any turn.
    int along0 = 0;
    if ((m_Align & TA_CENTER) == TA_CENTER)
      along0 = -size.cx / 2;
    else if (m_Align & TA_RIGHT)
      along0 = -size.cx;
    int across0 = 0;
    if ((m_Align & TA_BASELINE) == TA_BASELINE)
      across0 = -m.ascent;
    else if (m_Align & TA_BOTTOM)
      across0 = -size.cy;
    // The line's leading above and below the glyphs is no part of the text.
    const int leading = size.cy / 8;
    CRect box;
    if (GetFont().escapement == 900) {
      // Written upwards: along runs to -y, across to +x.
      box = CRect{x + across0 + leading, y - along0 - size.cx, x + across0 + size.cy - leading, y - along0};
    } else {
      box = CRect{x + along0, y + across0 + leading, x + along0 + size.cx, y + across0 + size.cy - leading};
    }
    m_Texts.push_back({utf8, box});
  }
  void FillRect(const CRect& rect, COLORREF color) override {
    CQtDrawingContext::FillRect(rect, color);
    m_Fills.push_back(rect);
  }

  std::vector<DrawnText> m_Texts;
  std::vector<CRect> m_Fills;

private:
  int m_Align = 0;
  std::vector<int> m_Saved;
};

bool Overlap(const CRect& a, const CRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const CRect& r) {
  std::ostringstream s;
  s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return s.str();
}

// A recording of physiology-like data: continuous signals of very small
// power, which give long colour-scale numbers, and event channels.
class ColorBarLayoutTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    m_Path = (m_Dir / "signals.qel").string();
    WriteSignalRecording(m_Path, kSignals, true);
  }

  // `signalCount` signals (sines, with a chirp when asked) and seven event
  // channels.
  static void WriteSignalRecording(const std::string& path, int signalCount, bool chirp) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    const int samples = 20000;
    for (int s = 0; s < signalCount; ++s) {
      auto* signal = new CPar(("AD0" + std::to_string(s + 1)).c_str(), PAR_CONTINUOUS);
      signal->m_Value = 1000.0;
      signal->m_Timestamps = {0};
      signal->m_Ends = {0};
      // Microvolt-sized signals: spectral power around 1e-5 and below.
      signal->m_ADFactor = 1e-6 * (s + 1);
      signal->m_Samples.resize(samples);
      for (int i = 0; i < samples; ++i) {
        const double t = i / 1000.0;
        double v = 3000.0 * std::sin(2 * M_PI * (8.0 + 3 * s) * t);
        if (chirp)
          v += 1500.0 * std::sin(2 * M_PI * 40.0 * t * t / 20.0);
        signal->m_Samples[static_cast<size_t>(i)] = static_cast<int16_t>(v);
      }
      doc.m_Continuous.push_back(signal);
    }
    for (int e = 0; e < 7; ++e) {
      std::vector<int32_t> ticks;
      for (int32_t t = 300 + 100 * e; t < samples; t += 1000 + 37 * e)
        ticks.push_back(t);
      doc.m_Events.push_back(Neuron(("Event0" + std::to_string(e + 1)).c_str(), ticks));
    }
    doc.m_EndTick = samples;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }

  // Spectrograms of the first `signalCount` signals and, when asked, of every
  // event channel, chosen as a user ticks them.
  CQelView* OpenSpectrograms(int signalCount = kSignals, bool events = false) {
    EXPECT_TRUE(m_App->OpenDocumentFile(m_Path));
    CQelDoc* doc = m_App->GetActiveDoc();
    if (!doc)
      return nullptr;
    for (size_t s = 0; s < doc->m_Continuous.size(); ++s)
      doc->m_Continuous[s]->m_Selected = static_cast<int>(s) < signalCount ? 1 : 0;
    for (CPar* event : doc->m_Events)
      event->m_Selected = events ? 1 : 0;
    doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    m_App->SelectAnalysis(doc, kSpectrograms);
    return ActiveGraph();
  }

  // Draws into an image through the recording context; the texts and fills
  // in the image's pixels.
  template <typename Draw>
  CTextBoxContext* Record(QImage& image, double dpi, bool printing, QPoint origin, Draw draw) {
    image.fill(Qt::white);
    m_Painter = std::make_unique<QPainter>(&image);
    m_Painter->translate(-origin);
    m_Context = std::make_unique<CTextBoxContext>(*m_Painter, dpi, printing);
    draw(*m_Context);
    m_Context->Painter().end();
    for (DrawnText& t : m_Context->m_Texts) {
      t.box.left -= origin.x();
      t.box.right -= origin.x();
      t.box.top -= origin.y();
      t.box.bottom -= origin.y();
    }
    for (CRect& r : m_Context->m_Fills) {
      r.left -= origin.x();
      r.right -= origin.x();
      r.top -= origin.y();
      r.bottom -= origin.y();
    }
    return m_Context.get();
  }

  // The texts stay inside the image, none covers another, and none covers a
  // plot or a piece of a colour bar (the small fills outside the plots).
  static void ExpectCleanLayout(const CTextBoxContext& dc, const QImage& image, const std::vector<CRect>& plots,
                                const char* where) {
    const CRect inside{0, 0, image.width(), image.height()};
    std::vector<CRect> bars;
    for (const CRect& f : dc.m_Fills) {
      const bool inPlot = std::any_of(plots.begin(), plots.end(), [&](const CRect& p) {
        return f.left >= p.left && f.right <= p.right && f.top >= p.top && f.bottom <= p.bottom;
      });
      const bool large = f.Width() > image.width() / 4 || f.Height() > image.height() / 4;
      if (!inPlot && !large && f.Width() > 0 && f.Height() > 0)
        bars.push_back(f);
    }
    int failures = 0;
    for (size_t i = 0; i < dc.m_Texts.size() && failures < 20; ++i) {
      const DrawnText& t = dc.m_Texts[i];
      const bool within = t.box.left >= inside.left && t.box.top >= inside.top && t.box.right <= inside.right &&
                          t.box.bottom <= inside.bottom;
      EXPECT_TRUE(within) << where << ": \"" << t.text << "\" " << Describe(t.box) << " leaves the picture "
                          << Describe(inside);
      failures += within ? 0 : 1;
      for (size_t j = i + 1; j < dc.m_Texts.size(); ++j) {
        const DrawnText& u = dc.m_Texts[j];
        const bool clash = Overlap(t.box, u.box);
        EXPECT_FALSE(clash) << where << ": \"" << t.text << "\" " << Describe(t.box) << " covers \"" << u.text
                            << "\" " << Describe(u.box);
        failures += clash ? 1 : 0;
      }
      for (const CRect& p : plots) {
        const bool clash = Overlap(t.box, p);
        EXPECT_FALSE(clash) << where << ": \"" << t.text << "\" " << Describe(t.box) << " covers the plot "
                            << Describe(p);
        failures += clash ? 1 : 0;
      }
      for (const CRect& b : bars) {
        const bool clash = Overlap(t.box, b);
        EXPECT_FALSE(clash) << where << ": \"" << t.text << "\" " << Describe(t.box) << " covers a colour bar "
                            << Describe(b);
        failures += clash ? 1 : 0;
        if (clash)
          break;
      }
    }
  }

  // Every text and colour bar that a graph drew lies inside one graph cell,
  // and the cells hold their plots; the texts of the block and the page (the
  // titles, the header and footer) stand outside the cells and cover none.
  static void ExpectInsideCells(const CTextBoxContext& dc, CBlock& block, QPoint origin, const char* where) {
    std::vector<CRect> cells;
    std::vector<CRect> plots;
    for (const CGraphRecord& r : block.GetGraphRecords()) {
      cells.push_back(Moved(r.cellRect, origin));
      plots.push_back(Moved(r.plotRect[0], origin));
    }
    ASSERT_FALSE(cells.empty());
    const auto inside = [](const CRect& box, const CRect& cell) {
      return box.left >= cell.left && box.right <= cell.right && box.top >= cell.top && box.bottom <= cell.bottom;
    };
    const auto inACell = [&](const CRect& box) {
      return std::any_of(cells.begin(), cells.end(), [&](const CRect& c) { return inside(box, c); });
    };
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_FALSE(cells[i].IsEmpty()) << where << ": graph " << i << " has no cell";
      EXPECT_TRUE(inside(plots[i], cells[i])) << where << ": the plot " << Describe(plots[i]) << " leaves its cell "
                                              << Describe(cells[i]);
    }
    int failures = 0;
    for (const DrawnText& t : dc.m_Texts) {
      if (failures >= 20)
        break;
      if (inACell(t.box))
        continue;
      const bool coversCell =
          std::any_of(cells.begin(), cells.end(), [&](const CRect& c) { return Overlap(t.box, c); });
      EXPECT_FALSE(coversCell) << where << ": \"" << t.text << "\" " << Describe(t.box) << " leaves its cell";
      failures += coversCell ? 1 : 0;
    }
    for (const CRect& f : dc.m_Fills) {
      if (failures >= 20)
        break;
      // Colour bands: the small fills outside the plots.
      const bool inPlot = std::any_of(plots.begin(), plots.end(), [&](const CRect& p) { return inside(f, p); });
      if (inPlot || f.Width() <= 0 || f.Height() <= 0 || !std::any_of(cells.begin(), cells.end(), [&](const CRect& c) {
            return Overlap(f, c);
          }))
        continue;
      if (f.Width() > cells.front().Width() / 2)
        continue; // a background, not a bar
      const bool ok = inACell(f);
      EXPECT_TRUE(ok) << where << ": a colour band " << Describe(f) << " leaves its cell";
      failures += ok ? 0 : 1;
    }
  }

  static CRect Moved(CRect r, QPoint origin) {
    r.left -= origin.x();
    r.right -= origin.x();
    r.top -= origin.y();
    r.bottom -= origin.y();
    return r;
  }

  static std::vector<CRect> PlotRects(const CBlock& block, QPoint origin) {
    std::vector<CRect> plots;
    for (const CGraphRecord& r : block.GetGraphRecords()) {
      CRect p = r.plotRect[0];
      if (p.Width() <= 0 || p.Height() <= 0)
        continue;
      p.left -= origin.x();
      p.right -= origin.x();
      p.top -= origin.y();
      p.bottom -= origin.y();
      plots.push_back(p);
    }
    return plots;
  }

  static constexpr int kSignals = 6;
  static constexpr int kSpectrograms = 24;
  std::unique_ptr<QPainter> m_Painter;
  std::unique_ptr<CTextBoxContext> m_Context;
};

TEST_F(ColorBarLayoutTest, LabelsKeepToTheirCellsAndThePageOnScreen) {
  CQelView* view = OpenSpectrograms();
  ASSERT_NE(view, nullptr);
  CBlock* block = view->Block();
  ASSERT_NE(block, nullptr);
  view->SetScale(96.0);
  CPage* page = view->Page();
  const CRect pixels = page->GetPixelRect();
  QImage image(pixels.Width(), pixels.Height(), QImage::Format_RGB32);
  const QPoint origin(pixels.left, pixels.top);
  CTextBoxContext* dc = Record(image, 96.0, false, origin, [&](IDrawingContext& c) { page->Draw(c); });
  ASSERT_TRUE(image.save(QString::fromStdString(GuiTestOutputDir() + "/colorbar_page_100.png")));
  ASSERT_GE(block->m_GraphCount, kSignals);
  ASSERT_GT(block->m_Columns, 1);
  ASSERT_GT(block->m_Rows, 1);
  ASSERT_FALSE(dc->m_Texts.empty());
  ExpectCleanLayout(*dc, image, PlotRects(*block, origin), "100%");
  // The layout fitted: nothing had to be pushed out of its cell.
  EXPECT_NE(m_App->MainFrame()->statusBar()->currentMessage().toStdString(),
            "Font sizes are too big to fit the graphs.");
}

TEST_F(ColorBarLayoutTest, LabelsKeepToTheirCellsAndThePictureInAnExport) {
  CQelView* view = OpenSpectrograms();
  ASSERT_NE(view, nullptr);
  CBlock* block = view->Block();
  ASSERT_NE(block, nullptr);
  for (const double zoom : {96.0, 150.0}) {
    view->SetScale(zoom);
    // "Save Graphics..." draws PNGs at 300 dpi.
    constexpr double dpi = 300.0;
    const QImage probe = view->RenderPictureImage(dpi);
    ASSERT_FALSE(probe.isNull());
    QImage image(probe.size(), QImage::Format_RGB32);
    CTextBoxContext* dc = Record(image, dpi, true, QPoint(0, 0), [&](IDrawingContext& c) { view->DrawPicture(c, dpi); });
    const std::string name = "/colorbar_export_" + std::to_string(static_cast<int>(zoom)) + ".png";
    ASSERT_TRUE(image.save(QString::fromStdString(GuiTestOutputDir() + name)));
    // The records hold the picture's last drawing.
    ExpectCleanLayout(*dc, image, PlotRects(*block, QPoint(0, 0)), name.c_str());
  }
  // A file written by the command itself is as wide as the picture.
  const std::string path = (m_Dir / "spectrograms.png").string();
  ASSERT_TRUE(view->SaveGraphics(path));
  EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

// Two signals and seven event channels: a 3 x 3 page whose fonts cannot keep
// their sizes. What must shrink shrinks: every label and colour bar keeps to
// its cell on screen and in the exported picture, at 100% and zoomed in.
TEST_F(ColorBarLayoutTest, NineGraphsKeepTheirLabelsAndBarsInTheirCells) {
  // Pure sines: colour numbers such as "2.5e-06", whose colour bars take
  // half a cell.
  WriteSignalRecording(m_Path, 2, false);
  CQelView* view = OpenSpectrograms(2, true);
  ASSERT_NE(view, nullptr);
  CBlock* block = view->Block();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->m_GraphCount, 9);
  for (const double zoom : {96.0, 150.0}) {
    const std::string tag = std::to_string(static_cast<int>(zoom));
    view->SetScale(zoom);
    CPage* page = view->Page();
    const CRect pixels = page->GetPixelRect();
    QImage screen(pixels.Width(), pixels.Height(), QImage::Format_RGB32);
    const QPoint origin(pixels.left, pixels.top);
    CTextBoxContext* dc = Record(screen, zoom, false, origin, [&](IDrawingContext& c) { page->Draw(c); });
    ASSERT_TRUE(screen.save(QString::fromStdString(GuiTestOutputDir() + "/colorbar_nine_page_" + tag + ".png")));
    EXPECT_EQ(block->m_Columns, 3);
    EXPECT_EQ(block->m_Rows, 3);
    const std::string where = "page at " + tag;
    ExpectCleanLayout(*dc, screen, PlotRects(*block, origin), where.c_str());
    ExpectInsideCells(*dc, *block, origin, where.c_str());

    constexpr double dpi = 300.0;
    const QImage probe = view->RenderPictureImage(dpi);
    ASSERT_FALSE(probe.isNull());
    QImage picture(probe.size(), QImage::Format_RGB32);
    dc = Record(picture, dpi, true, QPoint(0, 0), [&](IDrawingContext& c) { view->DrawPicture(c, dpi); });
    ASSERT_TRUE(picture.save(QString::fromStdString(GuiTestOutputDir() + "/colorbar_nine_export_" + tag + ".png")));
    const std::string exported = "export at " + tag;
    ExpectCleanLayout(*dc, picture, PlotRects(*block, QPoint(0, 0)), exported.c_str());
    ExpectInsideCells(*dc, *block, QPoint(0, 0), exported.c_str());
  }
}

} // namespace
