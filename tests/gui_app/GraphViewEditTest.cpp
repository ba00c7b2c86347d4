// Editing a graph window's page by mouse and keys, exporting its picture,
// the data tip and the numerical results window.
#include "tests/gui_app/GraphViewFixture.h"

#include "analyses/ParameterList.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/PictureFrame.h"
#include "graphics/Text.h"
#include "platform/Options.h"
#include "tests/support/FakeCgroup.h"
#include "tests/support/FifoGuard.h"
#include "widgets/sheets/SheetModel.h"
#include "widgets/DataTip.h"
#include "views/results/DataResChildFrame.h"
#include "views/data/DataChildFrame.h"
#include "views/results/DataResView.h"
#include "views/results/ResultTables.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>

#include <unistd.h>

namespace {

// Opened in binary so that the line ends and bytes are counted as written. A file that cannot be
// opened gives an empty string, so a missing file shows up as a failed count or prefix check in
// the caller.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture for the tests below. It opens a page of rate histograms in a visible window, has it
// painted, and replaces the dialogs an edit would raise with lambdas that answer at once, so that
// no modal window stops a test.
class GraphEditTest : public GraphViewTest {
protected:
  // The order matters. The document and view must exist before the window is sized, the zoom is
  // set once the window is shown and its events are handled, and the two paints come last because
  // they work at that zoom.
  void SetUp() override {
    GraphViewTest::SetUp();
    OpenRateHistograms(m_Doc, m_View);
    // A fatal assertion in the helper returns only from the helper. Without this check the lines
    // below would go on with m_View possibly still null.
    if (HasFatalFailure())
      return;
    m_App->MainFrame()->resize(1400, 1200);
    m_App->MainFrame()->show();
    QApplication::processEvents();
    // The whole page in the window, so that the block can be selected.
    m_View->ZoomToRect(m_View->Page()->m_Rect, 0.02);
    // The first paint computes, the second draws and leaves the records.
    m_View->viewport()->grab();
    m_View->viewport()->grab();
    // Stands in for the property sheet of a new or edited element: a text gets the string "label",
    // which the tests look for. The answer is read from m_SheetAnswer at the time of the call, so
    // a test may change it after SetUp.
    m_View->m_RunElementSheet = [this](CElement& element) {
      if (auto* text = dynamic_cast<CText*>(&element))
        text->SetText("label");
      return m_SheetAnswer;
    };
    // Both notices answer false without showing anything. A test that counts notices puts its own
    // lambda in their place.
    m_View->m_RunFontAutoScaleNotice = [] { return false; };
    m_View->m_RunSwitchNotice = [] { return false; };
  }

  QWidget* Viewport() const { return m_View->viewport(); }
  // Turns page inches into a viewport point: inches times the scale gives drawing pixels, and the
  // view maps those to the viewport. At a scale of 100, At(2.0, 3.0) starts from drawing pixel
  // (200, 300). Rounding can move the point by half a pixel, so positions are compared with a
  // tolerance.
  QPoint At(double xInches, double yInches) const {
    const double ppi = m_View->GetScale();
    return m_View->DrawingToViewport(
        QPoint(static_cast<int>(std::lround(xInches * ppi)), static_cast<int>(std::lround(yInches * ppi))));
  }
  // Inside the block near its bottom-right corner, where no label lies.
  QPoint BlockCorner() const {
    // Normalized puts the larger coordinates in right and bottom, so subtracting 4 moves the point
    // inwards.
    const CRect r = m_View->Block()->GetPixelRect().Normalized();
    return m_View->DrawingToViewport(QPoint(r.right - 4, r.bottom - 4));
  }
  // Number of undo snapshots the block holds. Tests compare it before and after an action, since
  // inserting an element may already have added some.
  size_t Undos() const { return m_View->Block()->m_UndoFiles.size(); }
  // A text inserted through the Insert Text command at a point of the block.
  CText* InsertText(double x, double y) {
    // The command only arms the insert mode; the click places the text, ends the mode and leaves
    // the new text selected. The result is null when the selection is not a text, so callers
    // assert on it. The checks here are EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    m_View->OnCommand(CQelView::kInsertTextCommand);
    EXPECT_EQ(m_View->InsertMode(), 1);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(x, y));
    EXPECT_EQ(m_View->InsertMode(), 0);
    return dynamic_cast<CText*>(m_View->Selected());
  }

  // Both are filled in by OpenRateHistograms during SetUp and are null before it.
  CQelDoc* m_Doc = nullptr;
  CQelView* m_View = nullptr;
  // What the replaced property sheet returns; 1 lets the insert go through.
  int m_SheetAnswer = 1;
};

TEST_F(GraphEditTest, ClickSelectsAndADragMovesWithOneSnapshot) {
  CText* text = InsertText(2.0, 3.0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_Text, "label");
  EXPECT_EQ(text->GetParent(), m_View->Block());
  // grab() renders at once, so the new text has been painted before its hit rectangle is read
  // below.
  m_View->viewport()->grab();

  // A click on empty block area selects the block; inside the selected
  // block's tracker a click only tracks; off the block nothing is selected;
  // then a click on the text selects the text.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, BlockCorner());
  EXPECT_EQ(m_View->Selected(), m_View->Block());
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(0.5, 0.5));
  EXPECT_EQ(m_View->Selected(), nullptr);
  // The hit rectangle is in drawing pixels, so its centre has to be mapped to the viewport before
  // it can be clicked.
  const CRect hit = text->GetHitRect().Normalized();
  const QPoint centre = m_View->DrawingToViewport(QPoint((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  ASSERT_EQ(m_View->Selected(), text);

  // Counted after the text is selected, so that only the drag itself can add to it.
  const size_t before = Undos();
  const DRect start = text->m_Rect;
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  // Two moves within one press and release: the snapshot belongs to the drag and not to each move,
  // hence exactly one more below.
  QTest::mouseMove(Viewport(), centre + QPoint(20, 10));
  QTest::mouseMove(Viewport(), centre + QPoint(40, 20));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 20));
  EXPECT_EQ(Undos(), before + 1);
  // The pointer moved 40 by 20 pixels while m_Rect is in inches, so the distance is divided by the
  // scale. At a scale of 100 the text must move 0.40 inches to the right, give or take 0.015,
  // which is one and a half pixels.
  EXPECT_NEAR(text->m_Rect.left - start.left, 40 / m_View->GetScale(), 1.5 / m_View->GetScale());
  EXPECT_NEAR(text->m_Rect.top - start.top, 20 / m_View->GetScale(), 1.5 / m_View->GetScale());
  EXPECT_EQ(m_View->Selected(), text);

  // A press and release without a move changes nothing.
  const CRect moved = text->GetHitRect().Normalized();
  const QPoint c2 = m_View->DrawingToViewport(QPoint((moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2));
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, c2);
  EXPECT_EQ(Undos(), before + 1);

  const std::string out = GuiTestOutputDir();
  // Checks only that the picture can be saved; its content is not compared with anything.
  EXPECT_TRUE(m_View->viewport()->grab().save(QString::fromStdString(out + "/graph_selected_tracker.png")));
}

TEST_F(GraphEditTest, ThreePastesAreOffsetAndCutTextsLeaveThePage) {
  CText* text = InsertText(2.0, 3.0);
  ASSERT_NE(text, nullptr);
  const DRect original = text->m_Rect;
  const int children = m_View->Block()->GetChildCount();
  // Nothing has been copied yet, so Paste must be disabled at this point.
  EXPECT_FALSE(m_View->IsCommandEnabled(CQelView::kPasteCommand));
  m_View->OnCommand(CQelView::kCopyCommand);
  ASSERT_TRUE(m_View->HasClipboardElement());
  for (int n = 1; n <= 3; ++n) {
    m_View->OnCommand(CQelView::kPasteCommand);
    auto* pasted = dynamic_cast<CText*>(m_View->Selected());
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, text);
    EXPECT_EQ(pasted->m_Text, "label");
    // The offset is measured from the copied text and not from the previous paste: the three
    // copies lie 0.2, 0.4 and 0.6 inches away from it, both across and down.
    EXPECT_NEAR(pasted->m_Rect.left - original.left, 0.2 * n, 1e-6);
    EXPECT_NEAR(pasted->m_Rect.top - original.top, 0.2 * n, 1e-6);
  }
  EXPECT_EQ(m_View->Block()->GetChildCount(), children + 3);
  // Delete cuts the selected text.
  QTest::keyClick(m_View, Qt::Key_Delete);
  // Three pastes added three children and the key took away the last one, which was still
  // selected. The original and the first two copies stay.
  EXPECT_EQ(m_View->Block()->GetChildCount(), children + 2);
  EXPECT_EQ(m_View->Selected(), nullptr);
}

TEST_F(GraphEditTest, DeleteOnTheBlockRemovesNothing) {
  const int children = m_View->Block()->GetChildCount();
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, BlockCorner());
  ASSERT_EQ(m_View->Selected(), m_View->Block());
  // Cut is disabled for the block, yet the key below still clears the selection. The block must
  // keep its children and its place on the page.
  EXPECT_FALSE(m_View->IsCommandEnabled(CQelView::kCutCommand));
  QTest::keyClick(m_View, Qt::Key_Delete);
  EXPECT_EQ(m_View->Block()->GetChildCount(), children);
  EXPECT_EQ(m_View->Selected(), nullptr);
  EXPECT_EQ(m_View->Block()->GetParent(), m_View->Page());
}

TEST_F(GraphEditTest, ALineDrawnUpLeftKeepsItsDirectionAndEscCancelsAnInsert) {
  m_View->OnCommand(CQelView::kInsertLineCommand);
  EXPECT_EQ(m_View->InsertMode(), 2);
  // The drag runs from the lower right to the upper left, so the start has the larger coordinate
  // on both axes.
  const QPoint from = At(5.0, 6.0), to = At(3.0, 4.5);
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Viewport(), to);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, to);
  auto* line = dynamic_cast<CLine*>(m_View->Selected());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(m_View->InsertMode(), 0);
  // The line's m_Rect holds start and end, not a sorted rectangle: left is 5.0 and right is 3.0.
  // Code that needs a width or a containment test must normalize a copy, because sorting m_Rect
  // itself would lose the direction.
  EXPECT_NEAR(line->m_Rect.left, 5.0, 0.02);
  EXPECT_NEAR(line->m_Rect.top, 6.0, 0.02);
  EXPECT_NEAR(line->m_Rect.right, 3.0, 0.02);
  EXPECT_NEAR(line->m_Rect.bottom, 4.5, 0.02);

  m_View->OnCommand(CQelView::kInsertRectangleCommand);
  EXPECT_EQ(m_View->InsertMode(), 3);
  // Escape before any press leaves the insert mode, so a later click would not draw a rectangle.
  QTest::keyClick(m_View, Qt::Key_Escape);
  EXPECT_EQ(m_View->InsertMode(), 0);
}

TEST_F(GraphEditTest, PicturesGoToSvgPngAndPdfAndTheWindowKeepsItsScale) {
  const double scale = m_View->GetScale();
  const DRect blockRect = m_View->Block()->m_Rect;
  // Computed before the export, as the size the writer must report through width and height.
  const PictureFrame frame = ComputePictureFrame(*m_View->Block());
  int width = 0, height = 0;
  const std::string svg = (m_Dir / "page.svg").string();
  ASSERT_TRUE(m_View->WritePicture(svg, width, height));
  EXPECT_EQ(width, frame.m_Width);
  EXPECT_EQ(height, frame.m_Height);
  const std::string text = ReadAll(svg);
  EXPECT_NE(text.find("viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\""),
            std::string::npos);
  // Exact equality is meant: the scale and block rectangle must come back as the same values, not
  // as values recalculated through rounding.
  EXPECT_EQ(m_View->GetScale(), scale);
  EXPECT_EQ(m_View->Block()->m_Rect.left, blockRect.left);
  EXPECT_EQ(m_View->Block()->m_Rect.bottom, blockRect.bottom);

  const std::string png = GuiTestOutputDir() + "/graph_export.png";
  ASSERT_TRUE(m_View->WritePicture(png, width, height));
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // The PNG is made at 300 dots per inch, so a frame 6.5 inches wide gives 1950 pixels.
  EXPECT_EQ(image.width(), static_cast<int>(std::lround(frame.WidthInches() * 300)));
  // PNG keeps its resolution as whole dots per metre. 300 dpi is 11811.02, stored as 11811, which
  // reads back as 299.9994, hence the tolerance.
  EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 300.0, 0.5);

  const std::string pdf = (m_Dir / "page.pdf").string();
  ASSERT_TRUE(m_View->WritePicture(pdf, width, height));
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");

  m_Shown.clear();
  // The folder "none" does not exist, so the file cannot be opened. The call must return false and
  // show one message.
  EXPECT_FALSE(m_View->WritePicture((m_Dir / "none" / "page.svg").string(), width, height));
  ASSERT_EQ(m_Shown.size(), 1u);
  // rfind with position 0 can match only at the very start, so a result of 0 means the message
  // begins with this text. The same test for a prefix is used further down.
  EXPECT_EQ(m_Shown.back().rfind("Unable to open SVG file: ", 0), 0u);
}

TEST_F(GraphEditTest, TheClipboardHoldsTheImageAndSvg) {
  ASSERT_TRUE(m_View->CopyGraphicsToClipboard());
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(mime->data(QStringLiteral("image/svg+xml")).startsWith("<?xml"));
  // Copy without a selection copies the picture too.
  QApplication::clipboard()->clear();
  // The clipboard was cleared just before, so an image found now was put there by the command.
  m_View->OnCommand(CQelView::kCopyGraphicsCommand);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasImage());
}

TEST_F(GraphEditTest, SmoothedPlaceMapsRefuseSaveGraphics) {
  // A second view on the same document, made directly with analysis 20, so the fixture's own
  // window is not touched.
  CQelView view(m_Doc, &m_App->Shell(), 20);
  ASSERT_EQ(view.Block()->m_Type, 20);
  ASSERT_EQ(SetParameterInt(view.Block()->GetParameters(), ParameterName::FromText("Smooth Colors"), 1), 1);
  m_Shown.clear();
  const std::string path = (m_Dir / "map.svg").string();
  EXPECT_FALSE(view.SaveGraphics(path));
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.back().rfind("Please set 'Smooth Colors' parameter to 'None'.", 0), 0u);
  EXPECT_FALSE(fs::exists(path));
  // The refusal covers only saving to a file; with the same smooth colors the copy to the
  // clipboard still succeeds.
  EXPECT_TRUE(view.CopyGraphicsToClipboard());
}

// A picture that keeps every shape until it is done (the print preview,
// the SVG of Copy Graphics, a saved SVG or PDF) asks for that room before it
// starts, for what its device is given: a histogram of 800,000 bins drawn
// over a few thousand device pixels keeps a few points a pixel, and is made
// in a room far smaller than every bin's corners would take. A room smaller
// than the picture itself refuses it: "Not enough memory.", no file and no
// stray new file beside it, the clipboard as it was, no preview.
TEST_F(GraphEditTest, APictureOfAHugePageAsksForItsRoomFirst) {
  // 10 s at 40 kHz, two neurons.
  const std::string fast = (m_Dir / "fast.qel").string();
  {
    // 400,000 ticks at 40,000 per second make 10 seconds. The steps of 97 and 131 ticks give 4,124
    // and 3,054 spikes, and the end tick lies past the last of them. The inner scope destroys this
    // document before the application opens the saved file.
    CQelDoc doc;
    doc.m_TimestampFrequency = 40000.0;
    std::vector<int32_t> a, b;
    for (int32_t t = 0; t < 400000; t += 97)
      a.push_back(t);
    for (int32_t t = 0; t < 400000; t += 131)
      b.push_back(t);
    doc.m_Neurons.push_back(Neuron("a", a));
    doc.m_Neurons.push_back(Neuron("b", b));
    doc.m_EndTick = 400001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(fast), 1);
  }
  ASSERT_TRUE(m_App->OpenDocumentFile(fast));
  CQelDoc* fastDoc = m_App->GetActiveDoc();
  m_App->SelectAnalysis(fastDoc, 0);
  CQelView* view = ActiveGraph();
  ASSERT_NE(view, nullptr);
  // Makes sure the measurements below are taken on the new document's graph and not on the
  // fixture's.
  ASSERT_NE(view, m_View);
  AssumeRoomForSnapshots(*view->Block());
  // One way of making a picture. The name labels failures and is the key into written, run returns
  // true when the picture was made, and file is empty for a command that leaves no file.
  struct Command {
    const char* name;
    std::function<bool()> run;
    std::string file;
  };
  bool previewed = false;
  // Closes the preview once it shows; true when it did.
  auto preview = [view, &previewed] {
    previewed = false;
    // The timer repeats, so it keeps looking until the preview is the active modal widget, then
    // rejects it, which lets PrintPreview return. When the preview is refused there is nothing to
    // close and previewed stays false. The timer is local and stops when the lambda returns.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&previewed] {
      if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
        previewed = true;
        dialog->reject();
      }
    });
    closer.start(0);
    view->PrintPreview();
    return previewed;
  };
  const std::string svg = (m_Dir / "page.svg").string();
  const std::string pdf = (m_Dir / "page.pdf").string();
  const std::vector<Command> commands = {
      {"Print Preview", preview, ""},
      {"Copy Graphics", [view] { return view->CopyGraphicsToClipboard(); }, ""},
      {"Save Graphics .svg", [view, svg] { return view->SaveGraphics(svg); }, svg},
      {"Save Graphics .pdf", [view, pdf] { return view->SaveGraphics(pdf); }, pdf},
  };
  // Lists files ending in ".saving" directly inside the test folder; both a finished and a refused
  // save must leave none.
  auto strays = [this] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_Dir))
      if (entry.path().extension() == ".saving")
        found.push_back(entry.path().filename().string());
    return found;
  };
  // The room above the gate's margin. 8 MB holds what either page draws;
  // every corner of the huge page's 800,000 bins would take 50 MB.
  struct Case {
    const char* page;
    double bin; // 0: the template's own
    // Bytes available beyond kRoomMarginBytes, which the loop takes off separately.
    int64_t room;
    bool done;
  };
  // The rooms are 8,388,608 bytes twice and then 32,768. The last two cases share a bin width, so
  // the third draws the page already calculated for the second.
  const std::vector<Case> cases = {
      {"the small page", 0.0, int64_t{8} << 20, true},
      {"the huge page", 0.000025, int64_t{8} << 20, true},
      {"the huge page in a room smaller than its picture", 0.000025, int64_t{32} << 10, false},
  };
  const int64_t limit = int64_t{1} << 30;
  // The size of each file last written.
  std::map<std::string, int64_t> written;
  double bin = 0.0;
  for (const Case& c : cases) {
    // Recalculates only when the bin width changes. The first case has 0.0, equal to the starting
    // value, so the template's bins stay. This runs outside the simulated memory limit, so only
    // the picture is measured against the room.
    if (c.bin != bin) {
      // 10 s in bins of 25 us: 400,000 bins in each of the two graphs.
      bin = c.bin;
      ASSERT_EQ(SetParameterDouble(view->Block()->GetParameters(), ParameterName::FromText("Bin (sec)"), bin), 1);
      m_Shown.clear();
      ASSERT_EQ(view->Block()->Recalculate(), 1) << (m_Shown.empty() ? "" : m_Shown.front());
    }
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(command.name) + " of " + c.page);
      // Removes the file of the case before, so that one found afterwards was written by this run.
      if (!command.file.empty())
        fs::remove(command.file);
      // A known text on the clipboard shows whether a refused command has touched it.
      QApplication::clipboard()->setText(QStringLiteral("before"));
      m_Shown.clear();
      bool done = false;
      {
        // Limit minus margin minus room is given as the memory in use, so exactly the margin plus
        // the room is left under the 1 GiB limit. The scope ends the simulation right after the
        // command, before the checks do their own work.
        const CFakeCgroup cgroup(m_Dir / "cgroup", limit, limit - kRoomMarginBytes - c.room);
        done = command.run();
      }
      EXPECT_EQ(done, c.done);
      if (!c.done) {
        EXPECT_EQ(m_Shown, std::vector<std::string>{"Not enough memory."});
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
        if (!command.file.empty()) {
          EXPECT_FALSE(fs::exists(command.file));
        }
        // Smaller than the same picture made before.
        if (written.count(command.name)) {
          // Confirms that the refusal was due: the room is smaller than the file the same command
          // wrote for the huge page. Preview and Copy Graphics write no file, so they have no
          // entry and skip this.
          EXPECT_LT(c.room, written[command.name]);
        }
      } else {
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list. The check on left below relies on the same.
        EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
        if (!command.file.empty()) {
          ASSERT_TRUE(fs::exists(command.file));
          EXPECT_GT(fs::file_size(command.file), 0u);
          written[command.name] = static_cast<int64_t>(fs::file_size(command.file));
        }
      }
      const std::vector<std::string> left = strays();
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

TEST_F(GraphEditTest, TipOverABinOpensBelowThePoint) {
  const auto& records = m_View->Block()->GetGraphRecords();
  ASSERT_FALSE(records.empty());
  const CRect& plot = records[0].plotRect[0];
  ASSERT_GT(plot.right - plot.left, 20);
  // A quarter of the way across the plot and halfway down. With edges at 100 and 500 this is (300
  // + 500) / 4 = 200.
  const QPoint drawing((plot.left * 3 + plot.right) / 4, (plot.top + plot.bottom) / 2);
  const std::vector<std::string> lines = m_View->DataTipLinesAt(drawing);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Variable=", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Bin Number = ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Bin Limits = [ ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("Bin Value = ", 0), 0u);

  const QPoint point = m_View->DrawingToViewport(drawing);
  const QPoint global = Viewport()->mapToGlobal(point);
  // Static so that the lambda below can read it without a capture.
  static QPoint s_Cursor;
  s_Cursor = global;
  TFXDataTip::s_CursorPos = [] { return s_Cursor; };
  // The pointer comes from elsewhere: Qt sends no move to where the pointer
  // already is, and the view starts no tip at the point of the last one;
  // both outlive a test, and this test may have run before.
  // A double-click of an earlier test leaves QTest's button state pressed,
  // which makes the next moves a drag: the button comes up first.
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(1, 1));
  QTest::mouseMove(Viewport(), QPoint(1, 1));
  QTest::mouseMove(Viewport(), point);
  TFXDataTip* tip = m_View->DataTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->IsShowPending());
  EXPECT_EQ(tip->Lines().size(), 4);
  // Calls the timer's handler directly instead of waiting for the delay to pass.
  tip->OnShowTimer();
  EXPECT_TRUE(tip->isVisible());
  // 4 pixels left of and 14 below the point, unless that passes the screen's edge.
  const int screenRight = tip->screen()->geometry().right();
  // Tests the tip's last pixel column. On a screen whose right edge is 1279, a tip 200 wide at x =
  // 1000 ends at 1195 and opens below the point; at x = 1200 it would end at 1395 and goes to the
  // left instead.
  if (global.x() - 4 + tip->width() - 1 <= screenRight) {
    EXPECT_EQ(tip->geometry().topLeft(), global + QPoint(-4, 14));
  } else {
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge. For x
    // = 1200 the tip ends at column 1195, with its top 2 pixels above the point.
    EXPECT_EQ(tip->geometry().right() + 1, global.x() - 4);
    EXPECT_EQ(tip->geometry().top(), global.y() - 2);
  }
  const std::string out = GuiTestOutputDir();
  EXPECT_TRUE(tip->grab().save(QString::fromStdString(out + "/graph_data_tip.png")));
  // Any key hides it.
  QTest::keyClick(m_View, Qt::Key_Shift);
  EXPECT_FALSE(tip->isVisible());
  // The cursor source is static and outlives the test, so the real one is put back for later
  // tests.
  TFXDataTip::s_CursorPos = [] { return QCursor::pos(); };
}

TEST_F(GraphEditTest, ResultsWindowShowsTheBlockAndCopiesWholeColumnsWithTitles) {
  m_View->OnCommand(CQelView::kResultsWindowCommand);
  CDataResChildFrame* frame = m_View->ResultsFrame();
  ASSERT_NE(frame, nullptr);
  // Asking for the results again must reuse the open window, not make a second one.
  m_View->ShowNumericalResults();
  EXPECT_EQ(m_View->ResultsFrame(), frame);
  CDataResView* results = frame->ResultsView();
  CBlock* block = m_View->Block();
  EXPECT_EQ(results->windowTitle(), QStringLiteral("rec.qel: Results1"));
  EXPECT_EQ(results->Model()->columnCount(), block->GetResultColumnCount());
  // The extra row holds the column titles. Model indices start at 0 while the block's columns
  // start at 1, so model cell (r, c) shows block cell (r, c + 1), with titles in row 0.
  EXPECT_EQ(results->Model()->rowCount(), block->GetResultRowCount() + 1);
  std::string title;
  block->GetResultCell(0, 1, title);
  EXPECT_EQ(results->Model()->index(0, 0).data().toString().toStdString(), title);
  EXPECT_EQ(frame->SummaryView()->Model()->columnCount(), block->GetSummaryColumnCount() + 1);

  results->Table()->selectColumn(0);
  const QString copied = results->ResultsCopyText();
  const QStringList rows = copied.split(QStringLiteral("\r\n"));
  ASSERT_EQ(rows.size(), block->GetResultRowCount() + 1);
  std::string expected = title;
  // A title may hold line breaks, which would split it over several rows when pasted. The copy
  // turns each into an underscore, so "a\nb" becomes "a_b".
  std::replace(expected.begin(), expected.end(), '\n', '_');
  EXPECT_EQ(rows.front().toStdString(), expected);
  std::string first;
  block->GetResultCell(1, 1, first);
  EXPECT_EQ(rows[1].toStdString(), first);
  results->OnCommand(ID_SHEET_COPY);
  EXPECT_EQ(QApplication::clipboard()->text(), copied);

  // A recalculation refreshes the sheets: wider bins, fewer rows.
  const int rowsBefore = results->Model()->rowCount();
  ASSERT_EQ(SetParameterDouble(block->GetParameters(), ParameterName::FromText("Bin (sec)"), 0.5), 1);
  block->Recalculate();
  // The sheet follows the block by itself: nothing here asks the window to refresh.
  EXPECT_EQ(results->Model()->rowCount(), block->GetResultRowCount() + 1);
  EXPECT_LT(results->Model()->rowCount(), rowsBefore);

  frame->resize(700, 500);
  const std::string out = GuiTestOutputDir();
  EXPECT_TRUE(frame->grab().save(QString::fromStdString(out + "/results_window.png")));

  // The Summary sheet keeps its row names in view while it scrolls sideways.
  CDataSumView* summary = frame->SummaryView();
  frame->TabWindow()->setCurrentWidget(summary);
  summary->Table()->setColumnWidth(0, 90);
  // Columns of 400 pixels in a window 700 wide make the sheet wider than its view, so there is
  // something to scroll.
  for (int c = 1; c < summary->Model()->columnCount(); ++c)
    summary->Table()->setColumnWidth(c, 400);
  QApplication::processEvents();
  CSheetTable* frozen = summary->FrozenColumnTable();
  ASSERT_TRUE(frozen->isVisible());
  summary->Table()->horizontalScrollBar()->setValue(summary->Table()->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_GT(summary->Table()->horizontalScrollBar()->value(), 0);
  // The frozen table lies over the first column and must not follow the main table's scroll bar.
  // Only column 0 is shown in it, and its width is the row header plus the 90 pixels set above.
  EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0);
  EXPECT_FALSE(frozen->isColumnHidden(0));
  EXPECT_TRUE(summary->Model()->columnCount() < 2 || frozen->isColumnHidden(1));
  EXPECT_EQ(frozen->width(), summary->Table()->verticalHeader()->width() + 90);
  EXPECT_TRUE(frame->grab().save(QString::fromStdString(out + "/results_summary_scrolled.png")));

  // The results window closes with its graph window.
  QPointer<CDataResChildFrame> watch(frame);
  m_View->Close();
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    // processEvents does not carry out deferred deletions, so they are sent explicitly. The loop
    // repeats because deleting one object can post further events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(watch.isNull());
}

TEST_F(GraphEditTest, NoResultsShowSixEmptyColumnsAndOneRow) {
  CBlock empty;
  CResultSheet sheet(m_Doc, false);
  // The block must be set before Initialize, which works out the sheet's size from it.
  sheet.m_pBlock = &empty;
  sheet.Initialize();
  EXPECT_EQ(sheet.m_nCols, 6);
  // Sheet rows count from 1 and the first is the title row, so two rows mean one row of data. That
  // is why the header of row 2 reads "1".
  EXPECT_EQ(sheet.m_nRows, 2);
  SheetCell cell;
  ASSERT_TRUE(sheet.GetCell(2, 3, cell));
  EXPECT_EQ(cell.m_Text, "");
  ASSERT_TRUE(sheet.GetCell(1, 1, cell));
  EXPECT_EQ(cell.m_Text, "");
  EXPECT_EQ(cell.m_Align, kAlignCenter);
  EXPECT_EQ(sheet.GetRowHeader(2), "1");
}

TEST_F(GraphEditTest, NumericalResultsGoToTextFiles) {
  CBlock* block = m_View->Block();
  const std::string path = (m_Dir / "numbers.txt").string();
  EXPECT_EQ(m_App->SaveDocNumResults(m_Doc, path), 1);
  const std::string text = ReadAll(path);
  const int R = block->GetResultRowCount(), C = block->GetResultColumnCount();
  // There are R + 1 rows with the titles, and line breaks only between them, so R in all. With R =
  // 10 and C = 3 the file has 10 line breaks and 11 * 2 = 22 tabs.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), R);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), (R + 1) * (C - 1));

  const std::string summary = (m_Dir / "summary.txt").string();
  EXPECT_EQ(m_App->SaveDocNumSummary(m_Doc, summary), 1);
  const std::string sumText = ReadAll(summary);
  EXPECT_EQ(sumText.rfind("Variable\t", 0), 0u);

  m_Shown.clear();
  const std::string bad = (m_Dir / "none" / "s.txt").string();
  EXPECT_EQ(m_View->SaveNumResultsSummary(bad), 0);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.back().rfind("Unable to open file for saving summary of numerical results.\nfile name = '" + bad +
                                     "', error = ",
                                 0),
            0u);
  // The results say why they were not written: a missing folder, a FIFO
  // nobody reads (refused at once, never waited on).
  m_Shown.clear();
  EXPECT_EQ(m_View->SaveNumResults(bad), 0);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.back(), "Unable to save file " + bad + ": No such file or directory.");
  {
    CFifoGuard fifo((m_Dir / "g.txt").string());
    ASSERT_TRUE(fifo.Made());
    m_Shown.clear();
    EXPECT_EQ(m_View->SaveNumResults(fifo.Path()), 0);
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown.back(), "Unable to save file " + fifo.Path() + ": it is a pipe that nothing reads.");
    EXPECT_FALSE(fifo.Fired());
  }
  // A device that takes no data: the saver's whole message.
  if (::access("/dev/full", W_OK) == 0) {
    m_Shown.clear();
    EXPECT_EQ(m_View->SaveNumResults("/dev/full"), 0);
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown.back(), "Unable to write file /dev/full: No space left on device.");
  }

  // The interactive command with the title option off leaves the titles out.
  m_App->m_Options.m_TextExportInclNames = 0;
  const std::string plain = (m_Dir / "plain.txt").string();
  m_View->m_RunTextFileDialog = [&plain] { return plain; };
  m_View->OnCommand(CQelView::kSaveResultsTextCommand);
  const std::string plainText = ReadAll(plain);
  // Without the title row R rows remain, which have R - 1 line breaks between them.
  EXPECT_EQ(std::count(plainText.begin(), plainText.end(), '\n'), R - 1);
}

TEST_F(GraphEditTest, FontsScaleBackAndLayoutNoticeFollowsItsOption) {
  CText* text = InsertText(2.0, 3.0);
  ASSERT_NE(text, nullptr);
  const double size = text->m_FontSpec.size;
  int notices = 0;
  m_View->m_RunFontAutoScaleNotice = [&notices] {
    ++notices;
    return true;
  };
  // Autoscaling is on at the start, so the first manual font change has to raise the notice and
  // turn the option off.
  GetCoreOptions().m_FontAutoScale = 1;
  m_View->OnCommand(CQelView::kIncreaseFontCommand);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(GetCoreOptions().m_FontAutoScale, 0);
  // One step up multiplies by 1.2 and one step down divides by it: a size of 10 goes to 12 and
  // back to 10. The tolerance leaves space for rounding of the size.
  EXPECT_NEAR(text->m_FontSpec.size, size * 1.2, 0.05);
  m_View->OnCommand(CQelView::kDecreaseFontCommand);
  EXPECT_NEAR(text->m_FontSpec.size, size, 0.05);
  // The menu text names what the command would do next, so with the option now off it offers to
  // enable it.
  EXPECT_EQ(m_View->EditCommandText(CQelView::kFontAutoScaleCommand), QStringLiteral("Enable Font AutoScale"));

  int switches = 0;
  m_View->m_RunSwitchNotice = [&switches] {
    ++switches;
    return true;
  };
  m_App->m_Options.m_SwitchHint = 1;
  m_View->OnCommand(CQelView::kGraphLayoutCommand);
  EXPECT_TRUE(m_View->IsGraphLayoutMode());
  EXPECT_EQ(m_App->m_Options.m_SwitchHint, 0);
  m_View->OnCommand(CQelView::kPageLayoutCommand);
  m_View->OnCommand(CQelView::kGraphLayoutCommand);
  // The notice answered true on the first switch, which cleared m_SwitchHint, so entering graph
  // layout a second time must not raise it again.
  EXPECT_EQ(switches, 1);
}

} // namespace
