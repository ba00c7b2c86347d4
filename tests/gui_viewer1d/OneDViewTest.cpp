// The 1D viewer window offscreen on a small recording: opening it from the
// View menu, scrolling, zooming, animating, adding timestamps by clicking,
// renaming, and the output commands (PNG of the window and of the printed
// page, a PDF, the bitmap file read back).
#include "tests/support/gui/GuiAppEnv.h"
#include "tests/support/EventWait.h"

#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/oned/OneDViewModel.h"
#include "qtplatform/MessageBox.h"
#include "viewers/oned/OneDView.h"
#include "qtplatform/QtDrawingContext.h"
#include "widgets/DataTip.h"

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kFrequency = 40000.0;

class OneDViewWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    ResetGuiTestFolders();
    SetMessageBoxHook([this](int, const std::string& text) {
      m_Shown.push_back(text);
      return kAnswerOk;
    });
    m_App = std::make_unique<CQelApp>();
    ASSERT_TRUE(m_App->InitInstance({"-nologo"}));
    m_App->MainFrame()->resize(1200, 800);
    m_Dir = fs::path(GuiTestRoot()) / "viewer1d";
    fs::create_directories(m_Dir);
    m_Path = (m_Dir / "rec.qel").string();
    WriteRecording(m_Path);
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    m_Doc = m_App->GetActiveDoc();
    ASSERT_NE(m_Doc, nullptr);
  }
  void TearDown() override {
    m_App->ExitInstance();
    m_App.reset();
    SetMessageBoxHook({});
  }

  // 10 s at 40 kHz: a neuron firing every 0.1 s and a 1 kHz sine-like signal.
  static void WriteRecording(const std::string& path) {
    CQelDoc doc;
    doc.m_TimestampFrequency = kFrequency;
    auto* neuron = new CPar("Unit1", kFrequency, 0);
    for (int32_t t = 4000; t < 400000; t += 4000)
      neuron->m_Timestamps.push_back(t);
    doc.m_Neurons.push_back(neuron);
    auto* signal = new CPar("AD1", PAR_CONTINUOUS);
    signal->m_Value = kFrequency;
    signal->m_Y = 1000.0;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0, 10000};
    for (int i = 0; i < 10000; ++i)
      signal->m_Samples.push_back(static_cast<int16_t>((i % 20) * 100 - 1000));
    doc.m_Continuous.push_back(signal);
    doc.m_EndTick = 400000;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }

  QAction* ViewerAction() const {
    for (QAction* menu : m_App->MainFrame()->menuBar()->actions())
      if (menu->menu() && menu->text() == QStringLiteral("&View"))
        for (QAction* a : menu->menu()->actions())
          if (a->text() == QStringLiteral("1D Data Viewer Window"))
            return a;
    return nullptr;
  }

  C1DView3* OpenViewer() {
    QAction* action = ViewerAction();
    if (!action)
      return nullptr;
    // The frame enables the command while a document's window is active.
    m_App->MainFrame()->UpdateCommands();
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    QCoreApplication::processEvents();
    auto* view = dynamic_cast<C1DView3*>(m_App->GetActiveView());
    if (view) {
      view->show();
      QCoreApplication::processEvents();
    }
    return view;
  }

  // The cached frame against a fresh drawing of the same window.
  static void ExpectFrameIsFresh(C1DView3& view) {
    const QImage frame = view.UpdateFrame().copy();
    const CPoint keep = view.Model().m_Crosshair;
    view.Model().m_Crosshair = {-1, -1};
    const QImage fresh = view.RenderBitmap();
    view.Model().m_Crosshair = keep;
    ASSERT_EQ(frame.size(), fresh.size());
    EXPECT_TRUE(frame == fresh);
  }

  static std::string Out(const std::string& name) { return (fs::path(GuiTestOutputDir()) / name).string(); }

  std::unique_ptr<CQelApp> m_App;
  std::vector<std::string> m_Shown;
  fs::path m_Dir;
  std::string m_Path;
  CQelDoc* m_Doc = nullptr;
};

TEST_F(OneDViewWindowTest, OpensFromTheViewMenuOnce) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->windowTitle().toStdString(), m_Doc->GetTitle() + ": 1D Viewer");
  C1DViewModel& model = view->Model();
  EXPECT_EQ(model.m_State, 2);
  EXPECT_EQ(model.GetShownCount(), static_cast<int>(m_Doc->m_SelectedVars.size()));
  // The command again brings the same window to the front.
  EXPECT_EQ(OpenViewer(), view);
  int viewers = 0;
  for (IDocView* v : m_Doc->GetViews())
    viewers += v->GetViewKind() == DocViewKind::Viewer1D ? 1 : 0;
  EXPECT_EQ(viewers, 1);
}

TEST_F(OneDViewWindowTest, ScrollZoomAnimateAndPixels) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  C1DViewModel& model = view->Model();
  // Show the neuron and the signal.
  std::vector<CPar*> rows = {m_Doc->FindVariable("Unit1"), m_Doc->FindVariable("AD1")};
  ASSERT_NE(rows[0], nullptr);
  ASSERT_NE(rows[1], nullptr);
  view->SetVariableList(rows);
  QCoreApplication::processEvents();
  const int tpp = model.m_TicksPerPixel;
  const CRect plot = model.m_PlotRect;
  const int mid = model.RowTop(0) + (model.RowBottom(0) - model.RowTop(0)) / 2;
  QImage frame = view->UpdateFrame().copy();
  // The first spike at tick 4000 is black in its column.
  EXPECT_EQ(frame.pixel(plot.left + 4000 / tpp, mid), qRgb(0, 0, 0));
  EXPECT_EQ(frame.pixel(plot.left + 4000 / tpp + 2, mid), qRgb(255, 255, 255));

  // Scrolling moves the cached picture; it equals a fresh drawing.
  view->horizontalScrollBar()->setValue(3);
  EXPECT_EQ(model.m_HScroll.m_Pos, 3);
  frame = view->UpdateFrame().copy();
  EXPECT_EQ(frame.pixel(plot.left + 4000 / tpp - 3, mid), qRgb(0, 0, 0));
  ExpectFrameIsFresh(*view);

  view->OnCommand(C1DView3::kDecreaseXRangeCommand);
  EXPECT_EQ(model.m_TicksPerPixel, tpp / 2);
  ExpectFrameIsFresh(*view);
  view->OnCommand(C1DView3::kIncreaseXRangeCommand);
  EXPECT_EQ(model.m_TicksPerPixel, tpp);

  // The animation runs on the window's timer, a few pixels a tick.
  model.Pars().m_AnimationShift = 4;
  model.Pars().OnParameterCommand(ONED_CMD_START);
  EXPECT_TRUE(view->IsTimerRunning());
  EXPECT_EQ(view->TimerInterval(), 10);
  const int before = model.m_HScroll.m_Pos;
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.m_HScroll.m_Pos >= before + 12; }, kEventWaitMs))
      << "waited for three ticks of the animation";
  EXPECT_EQ((model.m_HScroll.m_Pos - before) % 4, 0);
  model.Pars().OnParameterCommand(ONED_CMD_STOP);
  EXPECT_FALSE(view->IsTimerRunning());
  ExpectFrameIsFresh(*view);
  view->grab().save(QString::fromStdString(Out("oned_window.png")));
}

TEST_F(OneDViewWindowTest, ClickAddsUndoRemovesAndRenameByDoubleClick) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  C1DViewModel& model = view->Model();
  model.Pars().SetClickTarget(1); // "New Event..."
  const CRect plot = model.m_PlotRect;
  const QPoint at(plot.left + 50, plot.top + 40);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  CPar* made = m_Doc->FindVariable("ManualEvent");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->m_Timestamps.size(), 1u);
  EXPECT_EQ(made->m_Timestamps[0], 50 * model.m_TicksPerPixel);
  const int row = model.GetShownCount() - 1;
  EXPECT_EQ(model.GetShownVar(row), made);
  // The new tick shows in its row.
  const int mid = model.RowTop(row) + (model.RowBottom(row) - model.RowTop(row)) / 2;
  // The label column widened for the new name, so the plot moved right.
  EXPECT_GT(model.m_PlotRect.left, plot.left);
  EXPECT_EQ(view->UpdateFrame().pixel(model.m_PlotRect.left + 50, mid), qRgb(0, 0, 0));
  QCoreApplication::processEvents();

  // Double-clicking the label renames the variable; the click target follows.
  view->m_RunRenameDialog = [](CPar&, std::string& name) {
    name = "Clicked";
    return true;
  };
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, mid));
  EXPECT_EQ(made->m_Name, "Clicked");
  EXPECT_EQ(model.Pars().m_ClickTarget, "Clicked");
  // A name the rules refuse changes nothing.
  view->m_RunRenameDialog = [](CPar&, std::string& name) {
    name = "9bad";
    return true;
  };
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, mid));
  EXPECT_EQ(made->m_Name, "Clicked");
  EXPECT_FALSE(m_Shown.empty());

  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at + QPoint(10, 0));
  EXPECT_EQ(made->m_Timestamps.size(), 2u);
  model.Pars().OnParameterCommand(ONED_CMD_UNDO);
  EXPECT_EQ(made->m_Timestamps.size(), 1u);
  model.Pars().OnParameterCommand(ONED_CMD_REDO);
  EXPECT_EQ(made->m_Timestamps.size(), 2u);
  QCoreApplication::processEvents();
}

TEST_F(OneDViewWindowTest, ReadoutAndDataTip) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  C1DViewModel& model = view->Model();
  ASSERT_GT(model.GetShownCount(), 0);
  const CRect plot = model.m_PlotRect;
  const int y = model.RowTop(0) + 2;
  QTest::mouseMove(view->viewport(), QPoint(plot.left + 20, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(plot.left + 20, y), QPointF(view->viewport()->mapToGlobal(QPoint(plot.left + 20, y))),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &move);
  EXPECT_EQ(m_App->m_StatusXText, "Time=" + std::string(QString::number(20.0 * model.m_TicksPerPixel / kFrequency, 'f', 6).toLatin1()) + "s");
  EXPECT_EQ(model.m_Crosshair.x, plot.left + 20);
  // The pointer comes onto the label from another of its points: the
  // viewers start no tip at the point of the last one, which outlives a
  // test, and this test may have run before.
  ASSERT_GT(plot.left, 11);
  QMouseEvent nearLabel(QEvent::MouseMove, QPointF(11, y), QPointF(view->viewport()->mapToGlobal(QPoint(11, y))),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &nearLabel);
  QMouseEvent overLabel(QEvent::MouseMove, QPointF(10, y), QPointF(view->viewport()->mapToGlobal(QPoint(10, y))),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view->viewport(), &overLabel);
  ASSERT_NE(view->DataTip(), nullptr);
  EXPECT_TRUE(view->DataTip()->IsEnabled());
  EXPECT_EQ(view->DataTip()->Lines(), QStringList{QStringLiteral("Double-click to edit variable name")});
  EXPECT_EQ(model.m_Crosshair.x, -1);
}

TEST_F(OneDViewWindowTest, BitmapPrintAndSlideOutput) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  // The bitmap file reads back as the window's picture.
  const std::string bmp = (m_Dir / "view.bmp").string();
  ASSERT_EQ(view->SaveBitmapFile(bmp), 1);
  QImage read(QString::fromStdString(bmp));
  ASSERT_FALSE(read.isNull());
  const QImage shown = view->RenderBitmap();
  EXPECT_EQ(read.size(), shown.size());
  EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB32) == shown);
  read.save(QString::fromStdString(Out("oned_bitmap_readback.png")));
  // A file that cannot be written says so.
  m_Shown.clear();
  EXPECT_EQ(view->SaveBitmapFile("/nonexistent-folder/view.bmp"), 0);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0], "Unable to save file /nonexistent-folder/view.bmp: No such file or directory.");
  view->m_RunBitmapDialog = [] { return std::string(); };
  EXPECT_FALSE(view->SaveGraphics());

  // The printed page: six texts and the picture at an integer scale.
  QImage page(2550, 3300, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    view->RenderPrintPage(painter, page.width(), page.height(), 300, 1000);
  }
  page.save(QString::fromStdString(Out("oned_print_page.png")));
  const C1DPrintPlacement place = ComputePrintPlacement(2550, 3300, 300, shown.width(), shown.height());
  ASSERT_GE(place.m_Left, 0);
  const int s = place.m_Scale;
  int checked = 0;
  for (int y = 0; y < shown.height(); y += 7)
    for (int x = 0; x < shown.width(); x += 5) {
      if (shown.pixel(x, y) == qRgb(255, 255, 255) && (x + y) % 3)
        continue;
      EXPECT_EQ(page.pixel(place.m_Left + s * x + s / 2, place.m_Top + s * y + s / 2), shown.pixel(x, y)) << x << "," << y;
      if (++checked > 200)
        break;
    }
  // A monochrome printer gets black traces only.
  QImage mono(2550, 3300, QImage::Format_RGB32);
  mono.fill(Qt::white);
  {
    QPainter painter(&mono);
    view->RenderPrintPage(painter, mono.width(), mono.height(), 300, 2);
  }
  EXPECT_EQ(view->Model().m_DeviceColors, 1000);
  const std::string pdf = Out("oned_print.pdf");
  EXPECT_TRUE(view->PrintToPdf(pdf));
  EXPECT_GT(fs::file_size(pdf), 1000u);

  // Send to Power Point without a presentation: the message, no file.
  m_Shown.clear();
  view->m_RunSlideDialog = [](C1DSlideFields& fields) {
    EXPECT_EQ(fields.m_Title, "rec.qel: 1D View");
    fields.m_Presentation.clear();
    return true;
  };
  EXPECT_EQ(view->OnSendToPowerPoint(), 0);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0], "Please provide a valid presentation name");
  EXPECT_TRUE(view->CopyGraphicsToClipboard());
}

TEST_F(OneDViewWindowTest, SelectionHintReplacesTheRows) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  m_Doc->m_SelectedVars = {m_Doc->FindVariable("AD1")};
  m_Doc->UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
  view->UpdateFrame();
  ASSERT_EQ(view->Model().GetShownCount(), 1);
  EXPECT_EQ(view->Model().GetShownVar(0)->m_Name, "AD1");
  EXPECT_GT(view->Model().m_RowUnits, 1);
}

} // namespace

namespace {

TEST_F(OneDViewWindowTest, ParameterGridRunsTheViewerButtons) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();
  ASSERT_NE(m_App->m_pParGrid, nullptr);
  CControlGridModel& grid = m_App->m_pParGrid->Core();
  ASSERT_EQ(grid.Element(), &view->Model().Pars());
  ASSERT_EQ(grid.RowCount(), 13);
  EXPECT_EQ(grid.Row(5).m_Value.m_Kind, GridCellKind::Static); // "Not Available"
  grid.OnButton(8); // "Animation" "Start"
  EXPECT_TRUE(view->IsTimerRunning());
  EXPECT_EQ(view->Model().Pars().m_AnimationRunning, 1);
  grid.OnButton(9); // "Stop"
  EXPECT_FALSE(view->IsTimerRunning());
  const int tpp = view->Model().m_TicksPerPixel;
  grid.OnButton(2); // "Time Range" "Decrease"
  EXPECT_EQ(view->Model().m_TicksPerPixel, tpp / 2);
  // After a click the grid offers Undo.
  view->Model().Pars().SetClickTarget(1);
  const CRect plot = view->Model().m_PlotRect;
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(plot.left + 30, plot.top + 40));
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.Row(5).m_Value.m_Kind, GridCellKind::ListButton);
  EXPECT_EQ(grid.Row(5).m_Value.m_Text, "Undo");
}


// Time Range Increase and Decrease in the grid with the view at the end of
// the recording keep the end in view instead of going back to 0 s.
TEST_F(OneDViewWindowTest, TimeRangeButtonsAtTheEndKeepTheEndInView) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();
  ASSERT_NE(m_App->m_pParGrid, nullptr);
  CControlGridModel& grid = m_App->m_pParGrid->Core();
  C1DViewModel& model = view->Model();
  const int64_t end = m_Doc->m_EndTick;
  auto endInView = [&] {
    const int64_t first = model.WindowStartTick();
    return first > 0 && first <= end &&
           end <= first + static_cast<int64_t>(model.PlotWidth()) * model.m_TicksPerPixel;
  };
  grid.OnButton(2); // "Time Range" "Decrease"
  grid.OnButton(2);
  grid.OnButton(2);
  QScrollBar* bar = view->horizontalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  ASSERT_TRUE(endInView()) << model.WindowStartTick();
  for (int button : {1, 2, 1}) { // Increase, Decrease, Increase
    SCOPED_TRACE(button);
    const int tpp = model.m_TicksPerPixel;
    grid.OnButton(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.m_TicksPerPixel, button == 1 ? tpp * 2 : tpp / 2);
    EXPECT_TRUE(endInView()) << model.WindowStartTick();
  }
  view->grab().save(QString::fromStdString(Out("oned_increase_at_end.png")));
}

} // namespace

namespace {

// Pixels of two pictures that differ inside a rectangle.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

TEST_F(OneDViewWindowTest, AnAreaUncoveredByAMenuIsDrawnFromTheData) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  C1DViewModel& model = view->Model();
  CPar* signal = m_Doc->FindVariable("AD1");
  view->SetVariableList({m_Doc->FindVariable("Unit1"), signal});
  // A finer scale draws the signal from its samples.
  for (int i = 0; i < 3; ++i)
    view->OnCommand(C1DView3::kDecreaseXRangeCommand);
  view->viewport()->grab();
  view->viewport()->repaint();
  // The samples change under the window (no notice yet), then menus close
  // over parts of it: what they uncover shows the data as it is now.
  for (int16_t& sample : signal->m_Samples)
    sample = static_cast<int16_t>(-sample);
  const CRect plot = model.m_PlotRect;
  const int traceTop = model.RowTop(1);
  const QRect menus[] = {{plot.left + 40, traceTop - 10, 180, 120}, {plot.left + 3, traceTop + 5, 7, 60},
                         {plot.left + 200, plot.top, 300, model.RowBottom(1) - plot.top}};
  int n = 0;
  for (const QRect& menu : menus) {
    view->viewport()->repaint(menu);
    const QImage shown = view->UpdateFrame().copy();
    const QImage fresh = view->RenderBitmap();
    shown.save(QString::fromStdString(Out("oned_after_menu_" + std::to_string(n++) + ".png")));
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_EQ(DifferingPixels(shown, fresh, menu), 0) << menu.x() << "," << menu.y();
    EXPECT_GT(DifferingPixels(shown, fresh, QRect(0, 0, shown.width(), shown.height())), 0)
        << "the rest still shows the earlier picture";
  }
}

TEST_F(OneDViewWindowTest, TimeAxisShowsItsFirstLabelWholeAndEndsWithTheRecording) {
  C1DView3* view = OpenViewer();
  ASSERT_NE(view, nullptr);
  C1DViewModel& model = view->Model();
  const QImage image = view->RenderBitmap();
  image.save(QString::fromStdString(Out("oned_time_axis.png")));
  const CRect plot = model.m_PlotRect;
  const int y0 = plot.top + 2;
  auto dark = [&image](const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        n += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    return n;
  };
  // "0" as the axis writes it, drawn alone.
  QImage alone(40, 20, QImage::Format_RGB32);
  alone.fill(Qt::white);
  {
    QPainter painter(&alone);
    CQtDrawingContext dc(painter, 96.0, false);
    dc.SelectFont(model.m_NameFont);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetBkOpaque(false);
    dc.TextOut(10, 2, "0");
  }
  int whole = 0;
  for (int y = 0; y < alone.height(); ++y)
    for (int x = 0; x < alone.width(); ++x)
      whole += qGray(alone.pixel(x, y)) < 160 ? 1 : 0;
  ASSERT_GT(whole, 10);
  // Right of "(sec)", the first label shows all of its glyph.
  EXPECT_EQ(dark(QRect(plot.left - 4, y0 + 12, 24, 18)), whole);

  // The window spans more than the 10 s file; past its end no tick is drawn.
  const int64_t shownTicks = static_cast<int64_t>(model.m_TicksPerPixel) * (plot.right - plot.left);
  ASSERT_GT(shownTicks, m_Doc->m_EndTick - m_Doc->m_StartTick);
  const int endColumn = plot.left + static_cast<int>((m_Doc->m_EndTick - m_Doc->m_StartTick) / model.m_TicksPerPixel);
  EXPECT_GT(dark(QRect(plot.left, y0, endColumn - plot.left, 10)), 0);
  EXPECT_EQ(dark(QRect(endColumn + 1, y0, plot.right - endColumn - 1, 10)), 0);
  EXPECT_EQ(dark(QRect(endColumn + 20, y0 + 12, plot.right - endColumn - 20, 16)), 0);
}

} // namespace
