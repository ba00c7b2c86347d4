// The 1D viewer's model headless: settings element, layout, scroll and zoom,
// drawing on the recording context, readout, clicks with undo and redo, and
// the page texts of a print.
#include "graphics/oned/OneDViewModel.h"

#include "analyses/ParameterList.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeDocViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// One object stands in for the host, the document view and the frame, so GetDocView and GetFrame
// both return this. Calls are recorded in public fields, which the tests read and, for m_Valid,
// m_Client and m_TimerWorks, also set to steer the model.
class FakeHost : public I1DViewHost, public IDocView, public IDocFrame {
public:
    bool IsHostValid() override { return m_Valid; }
    CRect GetClientRect() override { return m_Client; }
    // Whole and partial invalidations share one counter, so tests compare it before and after a
    // step and don't expect an exact number.
    void InvalidateAll() override { ++m_Invalidations; }
    void InvalidateRect(const CRect&) override { ++m_Invalidations; }
    // Distances add up over calls. One jump from 0 to position p therefore leaves m_ScrolledX at
    // -p, as the End step in ScrollStaysWithinBothEnds shows.
    void ScrollPixels(int dx, int dy, const CRect&) override
    {
        m_ScrolledX += dx;
        m_ScrolledY += dy;
    }
    // The third member gets 0 because the call carries no value for it; a test that needs the line
    // step reads the model's own m_HScroll instead.
    void SetScrollInfo(bool horizontal, int max, int page, int pos) override
    {
        (horizontal ? m_HBar : m_VBar) = C1DScroll{max, page, 0, pos};
    }
    // m_Period doubles as the running flag: 0 means stopped or refused, any other value is the
    // period the model asked for.
    bool StartTimer(int period) override
    {
        m_Period = m_TimerWorks ? period : 0;
        return m_TimerWorks;
    }
    void StopTimer() override { m_Period = 0; }
    void ShowParameters() override { ++m_ParameterShows; }
    // Just the new point is kept; the model reports x as -1 when the mouse leaves the plot.
    void CrosshairMoved(CPoint, CPoint to) override { m_Crosshair = to; }
    IDocView* GetDocView() override { return this; }
    void SetAnimationPixelsOption(int pixels) override { m_AnimationPixels = pixels; }
    void ShowStatusText(const std::string& text) override { m_Status.push_back(text); }
    // IDocView, IDocFrame
    DocViewKind GetViewKind() const override { return DocViewKind::Viewer1D; }
    IDocFrame* GetFrame() override { return this; }
    void OnDocumentUpdate(int hint) override { m_Hints.push_back(hint); }
    void Activate() override {}
    void Close() override {}

    bool m_Valid = true;
    bool m_TimerWorks = true;
    // With the 53 pixel label column of an empty viewer this width gives a plot of 800 pixels. The
    // expected scales and scroll ranges are worked out from that 800, so changing the width
    // changes them too.
    CRect m_Client{0, 0, 863, 400};
    int m_Invalidations = 0;
    int m_ScrolledX = 0;
    int m_ScrolledY = 0;
    C1DScroll m_HBar, m_VBar;
    int m_Period = 0;
    int m_ParameterShows = 0;
    int m_AnimationPixels = 0;
    CPoint m_Crosshair{-1, -1};
    std::vector<int> m_Hints;
    std::vector<std::string> m_Status;
};

// Takes the tick frequency from the document, so call it after SetUp has set that. The document's
// list holds the raw pointer and the tests don't delete it.
CPar* AddNeuron(CQelDoc& doc, const char* name, std::vector<int32_t> ticks)
{
    auto* var = new CPar(name, doc.m_TimestampFrequency, 0);
    var->m_Timestamps = std::move(ticks);
    var->m_IsNeuron = 1;
    doc.m_Neurons.push_back(var);
    return var;
}

// Differs from AddNeuron in the list it goes to and in leaving m_IsNeuron as the constructor set
// it.
CPar* AddEvent(CQelDoc& doc, const char* name, std::vector<int32_t> ticks)
{
    auto* var = new CPar(name, doc.m_TimestampFrequency, 0);
    var->m_Timestamps = std::move(ticks);
    doc.m_Events.push_back(var);
    return var;
}

// Starts and ends are stored as given, without a check that they pair up; BadDataNeverCrashes
// relies on this to pass three starts and one end.
CPar* AddIntervals(CQelDoc& doc, const char* name, std::vector<int32_t> starts, std::vector<int32_t> ends)
{
    auto* var = new CPar(name, PAR_INTERVALS);
    var->m_Value = doc.m_TimestampFrequency;
    var->m_Timestamps = std::move(starts);
    var->m_Ends = std::move(ends);
    doc.m_Intervals.push_back(var);
    return var;
}

// Ends are sample positions, not ticks, and number one more than the starts: {0} with {0, 4} is
// one fragment of four samples, and {100, 200, 300} with {0, 1, 2, 3} is three fragments of one
// sample each. The sampling rate goes to m_Y, the tick frequency to m_Value.
CPar* AddContinuous(CQelDoc& doc, const char* name, double rate, std::vector<int32_t> starts, std::vector<int32_t> ends,
                    std::vector<int16_t> samples)
{
    auto* var = new CPar(name, PAR_CONTINUOUS);
    var->m_Value = doc.m_TimestampFrequency;
    var->m_Y = rate;
    var->m_Timestamps = std::move(starts);
    var->m_Ends = std::move(ends);
    var->m_Samples = std::move(samples);
    doc.m_Continuous.push_back(var);
    return var;
}

// A document of the given length with a viewer over the chosen variables.
class OneDViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 400000 ticks at 40000 per second make a file of 10 s. A test that wants another length
        // sets m_EndTick before Open.
        m_Doc.m_TimestampFrequency = 40000.0;
        m_Doc.m_StartTick = 0;
        m_Doc.m_EndTick = 400000;
    }
    // Shows every variable the test added, in the order given.
    C1DViewModel& Open(std::vector<CPar*> shown = {})
    {
        // The end tick is put back after the list update, so the length a test chose stands
        // whatever the update makes of it, even with timestamps beyond that end.
        const int end = m_Doc.m_EndTick;
        m_Doc.UpdateVariableLists(SELECT_KEEP);
        m_Doc.m_EndTick = end;
        // Assigned after the list update so that the selection is exactly what the caller passed.
        // Open() without arguments gives a viewer with no rows even if the document has variables.
        m_Doc.m_SelectedVars = std::move(shown);
        m_View = std::make_unique<C1DViewModel>(&m_Doc, &m_Host);
        m_Doc.AddView(&m_Host);
        m_View->OnInitialUpdate(1 << 20);
        return *m_View;
    }
    void TearDown() override
    {
        // The model holds pointers to the document and the host, so it goes first, while both
        // still exist.
        m_View.reset();
        m_Doc.RemoveView(&m_Host);
    }
    // Draws the whole window.
    CRecordingDrawingContext DrawAll(int colors = 1000)
    {
        CRecordingDrawingContext dc(96.0, false, m_Host.m_Client);
        // Set just before drawing because the colour count decides whether timestamp lines are
        // coloured: 1000 gives colours, 2 gives black.
        m_View->m_DeviceColors = colors;
        m_View->Draw(dc);
        return dc;
    }
    // Lines of one pen colour drawn inside the rows.
    static std::vector<CDrawOp> RowLines(const CRecordingDrawingContext& dc, int top)
    {
        // The first point alone decides: lines that start above the given row top drop out, and
        // pen colours are left for the caller to check.
        std::vector<CDrawOp> out;
        for (const CDrawOp& op : dc.Lines())
            if (op.points[0].y >= top)
                out.push_back(op);
        return out;
    }

    FakeAppServices m_App;
    CMemoryProfile m_Profile;
    // Runs as a member initializer, so the memory profile is in place before the document and the
    // view model are built. It must stay declared after m_Profile, whose address it passes on.
    IProfileStore* m_OldProfile = SetProfileStore(&m_Profile);
    CQelDoc m_Doc;
    FakeHost m_Host;
    // Declared last so that it is destroyed before the host and the document it points to, even if
    // TearDown did not reset it.
    std::unique_ptr<C1DViewModel> m_View;

public:
    // A destructor body runs before the members are destroyed, so the old store is back while
    // m_Profile still exists and the global pointer never dangles.
    ~OneDViewTest() override { SetProfileStore(m_OldProfile); }
};

// ---- Number texts and colours

TEST(OneDFormat, NumberByMagnitude)
{
    // The magnitude, not the value, sets the number of decimals: none at 50, one from 1 up to
    // below 50, two just below 1, then one more for each factor of ten. So 123.456 is "123" at 50
    // but "123.5" at 49.9.
    const struct {
        double value, magnitude;
        const char* text;
    } cases[] = {{0.5, 1, "0.5"},       {0.5, 0.99, "0.50"},    {123.456, 50, "123"},   {123.456, 49.9, "123.5"},
                 {1.0, 0.000001, "1.0000000"}, {1.0, 0.00005, "1.000000"}, {1.0, 0.0005, "1.00000"}, {1.0, 0.005, "1.0000"},
                 {1.0, 0.05, "1.000"},  {-2.25, 0.5, "-2.25"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumberByMagnitude(c.value, c.magnitude), c.text) << c.value << " at " << c.magnitude;
}

// Counts 2 and 7 give a red of 32 per timestamp. From 8 on red is 192 and green follows 32 *
// (count - 9) modulo 256: 8 gives 224, 9 gives 0, 14 gives 160. Count 15 has a colour of its own.
TEST(OneDFormat, TimestampCountColours)
{
    EXPECT_EQ(TimestampCountColor(2), MakeColor(64, 0, 0));
    EXPECT_EQ(TimestampCountColor(7), MakeColor(224, 0, 0));
    EXPECT_EQ(TimestampCountColor(8), MakeColor(192, 224, 0));
    EXPECT_EQ(TimestampCountColor(9), MakeColor(192, 0, 0));
    EXPECT_EQ(TimestampCountColor(14), MakeColor(192, 160, 0));
    EXPECT_EQ(TimestampCountColor(15), MakeColor(232, 232, 0));
}

TEST(OneDFormat, EnvelopeBlockAndLevel)
{
    // Two signals of 10^8 ticks: 1.6e9 / block bytes against a quarter of 1000 MB.
    EXPECT_EQ(ChooseEnvelopeBlock(2, 100000000, 1000), 512);
    // Without signals nothing needs memory, so the smallest block stays.
    EXPECT_EQ(ChooseEnvelopeBlock(0, 100000000, 1000), 512);
    // A quarter of 1 MB is about 250000 bytes. Block 4096 needs 1.6e9 / 4096 = 390625 and is too
    // big; 8192 needs 195312 and fits.
    EXPECT_EQ(ChooseEnvelopeBlock(2, 100000000, 1), 8192);
    EXPECT_EQ(ChooseEnvelopeBlock(2, 100000000, 0), 1 << 30); // no memory: bounded, never endless
    EXPECT_EQ(EnvelopeLevel(512, 512), 0);
    EXPECT_EQ(EnvelopeLevel(1024, 512), 1);
    // The level is the number of doublings from the base block: 65536 / 512 = 128 = 2^7, so 7.
    // Scales finer than the block, such as 1, stay at level 0.
    EXPECT_EQ(EnvelopeLevel(65536, 512), 7);
    EXPECT_EQ(EnvelopeLevel(1, 512), 0);
}

TEST(OneDFormat, PrintPlacement)
{
    // The view is 600 by 400. Scale 8 would take the full page width of 4800, so 7 is expected:
    // 4200 by 2800, centred with 300 left over on each side and 1900 above and below.
    const C1DPrintPlacement p = ComputePrintPlacement(4800, 6600, 600, 600, 400);
    EXPECT_EQ(p.m_Scale, 7);
    EXPECT_EQ(p.m_Left, (4800 - 4200) / 2);
    EXPECT_EQ(p.m_Top, (6600 - 2800) / 2);
    // A view larger than the page still prints at scale 1.
    EXPECT_EQ(ComputePrintPlacement(500, 500, 600, 800, 600).m_Scale, 1);
    // A view of no size must not lead to a division by zero; it also gets scale 1.
    EXPECT_EQ(ComputePrintPlacement(500, 500, 600, 0, 0).m_Scale, 1);
}

// ---- Layout

TEST_F(OneDViewTest, EmptyViewerLayout)
{
    C1DViewModel& v = Open();
    EXPECT_EQ(v.m_RowHeight, 4);
    EXPECT_EQ(v.m_LabelWidth, 53);
    EXPECT_EQ(v.PlotWidth(), 800);
    EXPECT_EQ(v.m_State, 2);
    // Nothing but the time band: texts are the axis labels only.
    CRecordingDrawingContext dc = DrawAll();
    for (const std::string& t : dc.Texts())
        EXPECT_TRUE(t == "Time" || t == "(sec)" || t.find_first_not_of("0123456789.") == std::string::npos) << t;
    EXPECT_EQ(dc.Texts()[2], "0"); // the first tick of a file starting at 0
}

TEST_F(OneDViewTest, InitialScaleFitsTheFile)
{
    // The scale is the power of two that fits the file into 800 pixels, held between 2 and 2048.
    // 400000 / 800 = 500 rounds up to 512 and 1000 / 800 to 2, but 4000000 / 800 = 5000 is cut to
    // 2048, so a long file opens showing just its first part.
    const struct {
        int endTick;
        int ticksPerPixel;
    } cases[] = {{400000, 512}, {4000000, 2048}, {1000, 2}, {0, 2}};
    for (const auto& c : cases) {
        // Open registers the host with the document again, so the previous model and registration
        // have to go first.
        m_View.reset();
        m_Doc.RemoveView(&m_Host);
        m_Doc.m_EndTick = c.endTick;
        C1DViewModel& v = Open();
        EXPECT_EQ(v.m_TicksPerPixel, c.ticksPerPixel) << c.endTick;
        EXPECT_DOUBLE_EQ(v.m_MicrosecondsPerPixel, c.ticksPerPixel * 1e6 / 40000.0);
    }
}

TEST_F(OneDViewTest, RowsAndTraceHeights)
{
    CPar* a = AddNeuron(m_Doc, "Neuron01", {100, 200});
    CPar* c = AddContinuous(m_Doc, "AD01", 1000.0, {0}, {0, 4}, {1, 2, 3, 4});
    CPar* b = AddEvent(m_Doc, "Ev", {5});
    C1DViewModel& v = Open({a, c, b});
    const int h = v.m_RowHeight;
    EXPECT_GT(h, 4);
    // Rows follow the order of the selection, not the kinds of variable. The trace takes three
    // units by default, which puts the event at 1 + 3 = 4 units.
    EXPECT_EQ(v.m_RowTops, (std::vector<int>{0, h, 4 * h}));
    EXPECT_EQ(v.m_RowBottoms, (std::vector<int>{h, 4 * h, 5 * h}));
    EXPECT_EQ(v.m_RowUnits, 5);
    // "Contin. Window Height" 100% makes the trace one row unit.
    CParList list;
    v.Pars().FillParameterList(list);
    // The choice index is one less than the height in row units: index 0 gives one unit, and index
    // 4 gives five in the Start test.
    list[2]->m_IntValue = 0;
    v.Pars().ApplyParameterList(list);
    EXPECT_EQ(v.m_RowUnits, 3);
    EXPECT_EQ(v.m_TraceRowHeight, h);
    // FillParameterList hands the caller newly made parameters, so each test that fills a list
    // deletes them.
    for (CPar* p : list)
        delete p;
}

TEST_F(OneDViewTest, FlatContinuousScale)
{
    // A flat signal has no range to scale by, so the maximum is taken one raw step above the
    // minimum. Raw 1 with factor 0.5 gives 0.5 to 1.0 and magnitude 0.5, which keeps the range
    // from being zero.
    const struct {
        int16_t raw;
        double factor;
        double magnitude;
    } cases[] = {{5, 1.0, 1.0}, {1, 0.5, 0.5}, {0, 1.0, 1.0}};
    for (const auto& c : cases) {
        CPar var("flat", PAR_CONTINUOUS);
        var.m_ADFactor = c.factor;
        var.m_Samples = {c.raw, c.raw, c.raw};
        double max = 0, min = 0, magnitude = 0;
        C1DViewModel::TraceScale(var, max, min, magnitude);
        EXPECT_DOUBLE_EQ(min, c.raw * c.factor);
        EXPECT_DOUBLE_EQ(max, (c.raw + 1) * c.factor);
        EXPECT_DOUBLE_EQ(magnitude, c.magnitude);
    }
}

TEST_F(OneDViewTest, DeletedVariableLeavesAtNextPreparing)
{
    CPar* a = AddNeuron(m_Doc, "A", {1});
    CPar* b = AddNeuron(m_Doc, "B", {2});
    C1DViewModel& v = Open({a, b});
    // The mark -1 is what DeleteMarkedVariables acts on. The pointer a must not be used after that
    // call.
    a->m_Selected = -1;
    m_Doc.DeleteMarkedVariables(&m_Host);
    // The update drops the variable from the shown list at once, but the row layout waits for the
    // next draw. Until then m_RowTops can still describe the old rows, so it is checked after
    // DrawAll.
    v.OnDocumentUpdate(HINT_VARIABLES_DELETED);
    EXPECT_EQ(v.m_NeedsPreparing, 1);
    EXPECT_EQ(v.GetShownCount(), 1);
    DrawAll();
    EXPECT_EQ(v.m_NeedsPreparing, 0);
    EXPECT_EQ(v.m_RowTops.size(), 1u);
}

// ---- Settings element

TEST_F(OneDViewTest, ParameterListOfOpenAndClosedViewer)
{
    AddEvent(m_Doc, "Ev1", {10});
    AddNeuron(m_Doc, "N1", {20});
    C1DViewModel& v = Open();
    CParList list;
    v.Pars().FillParameterList(list);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_EQ(list[0]->m_Name, "Time Range");
    EXPECT_EQ(list[3]->m_Name, "On mouse click, add to");
    EXPECT_EQ(list[3]->m_Choices.substr(0, 18), "None\nNew Event...\n");
    EXPECT_EQ(list[3]->GetInt(), 0);
    EXPECT_EQ(list[4]->m_Choices, "Not Available");
    EXPECT_EQ(list[12]->m_Choices, "Horizontal");
    // Choosing a candidate shows it as the current line.
    v.Pars().SetClickTarget(2);
    EXPECT_EQ(v.Pars().m_ClickTarget, m_Doc.m_ReferenceVars[0]->m_Name);
    v.Pars().SetClickTarget(1);
    EXPECT_EQ(v.Pars().m_ClickTarget, "");
    v.Pars().SetClickTarget(99);
    EXPECT_EQ(v.Pars().m_ClickTarget, "None");
    for (CPar* p : list)
        delete p;
    // The loop above deleted the parameters; clearing drops the dangling pointers before the list
    // is filled and deleted a second time.
    list.clear();

    // With the window gone, filling the list gives the 3 remaining entries and detaches the
    // settings from the view. The start command then finds no view, and no timer is started.
    m_Host.m_Valid = false;
    v.Pars().FillParameterList(list);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(v.Pars().m_pView, nullptr);
    v.Pars().OnParameterCommand(ONED_CMD_START);
    EXPECT_EQ(m_Host.m_Period, 0);
    for (CPar* p : list)
        delete p;
}

TEST_F(OneDViewTest, AnimationSettingsAreBounded)
{
    C1DViewModel& v = Open();
    // Fractions are cut off, then the period is at least 10 and the shift runs from 1 to
    // 1000000000: 10.9 gives 10 and 2.7 gives 2. The 1e300 case matters because converting a
    // double outside the range of int is undefined in C++, so the limit has to come before the
    // conversion.
    const struct {
        double timer, shift;
        int period, pixels;
    } cases[] = {{0, 0, 10, 1}, {5, -3, 10, 1}, {10, 1, 10, 1}, {10.9, 2.7, 10, 2}, {11, 5, 11, 5}, {-1e300, 1e300, 10, 1000000000}};
    for (const auto& c : cases) {
        CParList list;
        v.Pars().FillParameterList(list);
        FindParameter(list, ParameterName::FromText("Animation Timer (ms)"))->m_Value = c.timer;
        FindParameter(list, ParameterName::FromText("Animation Shift (pix)"))->m_Value = c.shift;
        v.Pars().ApplyParameterList(list);
        EXPECT_EQ(v.Pars().m_AnimationPeriod, c.period) << c.timer;
        EXPECT_EQ(v.Pars().m_AnimationShift, c.pixels) << c.shift;
        // The bounded value, not the one typed in, is passed on to the host.
        EXPECT_EQ(m_Host.m_AnimationPixels, c.pixels);
        for (CPar* p : list)
            delete p;
    }
}

TEST_F(OneDViewTest, StartAppliesFlagsWithoutPreparingUnlessHeightChanged)
{
    C1DViewModel& v = Open();
    CParList list;
    v.Pars().FillParameterList(list);
    FindParameterWithText(list, ParameterName::FromText("Show Crosshair"), "Vertical")->m_IntValue = 1;
    // Cleared by hand so that the apply below starts from a view that is already prepared.
    v.m_NeedsPreparing = 0;
    const int before = m_Host.m_Invalidations;
    // While the flag is set, applying the list stores the settings without redrawing, so a start
    // doesn't disturb the picture. It must be cleared afterwards, or later applies would keep the
    // old view too.
    v.Pars().SetKeepViewFlag(1);
    v.Pars().ApplyParameterList(list);
    v.Pars().SetKeepViewFlag(0);
    EXPECT_EQ(m_Host.m_Invalidations, before);
    EXPECT_EQ(v.Pars().m_VertCrosshair, 1);
    EXPECT_EQ(m_Profile.GetProfileInt("1DView", "ShowVertCrosshair", 0), 1);
    // A new trace height moves the rows, so the view is invalidated even with the flag set.
    list[2]->m_IntValue = 4;
    v.Pars().SetKeepViewFlag(1);
    v.Pars().ApplyParameterList(list);
    v.Pars().SetKeepViewFlag(0);
    EXPECT_GT(m_Host.m_Invalidations, before);
    EXPECT_EQ(v.m_ContinuousHeight, 5);
    v.Pars().OnParameterCommand(ONED_CMD_START);
    EXPECT_EQ(m_Host.m_Period, 10);
    EXPECT_EQ(v.Pars().m_AnimationRunning, 1);
    v.Pars().OnParameterCommand(ONED_CMD_STOP);
    EXPECT_EQ(m_Host.m_Period, 0);
    EXPECT_EQ(v.Pars().m_AnimationRunning, 0);
    // A refused timer says so and leaves the flag clear.
    m_Host.m_TimerWorks = false;
    v.Pars().OnParameterCommand(ONED_CMD_START);
    EXPECT_EQ(v.Pars().m_AnimationRunning, 0);
    ASSERT_FALSE(m_App.m_Messages.empty());
    EXPECT_EQ(m_App.m_Messages.back().text, "Unable to start animation timer");
    for (CPar* p : list)
        delete p;
}

// ---- Time window

TEST_F(OneDViewTest, ScrollStaysWithinBothEnds)
{
    m_Doc.m_EndTick = 4000000; // 100 s at 2048 ticks per pixel: 1953 pixels
    C1DViewModel& v = Open();
    // 4000000 / 2048 = 1953 whole pixels, plus 400, half the plot width, so that the end of the
    // file can be scrolled to the middle.
    EXPECT_EQ(v.m_HScroll.m_Max, 1953 + 400);
    EXPECT_EQ(v.m_HScroll.m_Page, 800);
    EXPECT_EQ(v.m_HScroll.m_Line, 32);
    // The last position is 2353 - 800 + 1 = 1554. Positions outside 0 to 1554 are pulled back to
    // the nearer end, as the steps below try with -50 and 1 << 30.
    const int last = v.m_HScroll.m_Max - v.m_HScroll.m_Page + 1;
    v.OnHScroll(C1DScrollCode::End, 0);
    EXPECT_EQ(v.m_HScroll.m_Pos, last);
    EXPECT_EQ(m_Host.m_ScrolledX, -last);
    v.OnHScroll(C1DScrollCode::LineForward, 0);
    EXPECT_EQ(v.m_HScroll.m_Pos, last);
    v.OnHScroll(C1DScrollCode::ThumbTrack, -50);
    EXPECT_EQ(v.m_HScroll.m_Pos, 0);
    v.OnHScroll(C1DScrollCode::PageBack, 0);
    EXPECT_EQ(v.m_HScroll.m_Pos, 0);
    v.OnHScroll(C1DScrollCode::ThumbTrack, 1 << 30);
    EXPECT_EQ(v.m_HScroll.m_Pos, last);
    EXPECT_EQ(m_Host.m_HBar.m_Pos, last);
}

TEST_F(OneDViewTest, ShortFileScrollsOnlyToItsPage)
{
    m_Doc.m_EndTick = 1000;
    C1DViewModel& v = Open();
    // 1000 ticks at 2 per pixel are 500 pixels, less than a page, so the 800 of the page is used
    // instead. The last position is then 1200 - 800 + 1 = 401.
    EXPECT_EQ(v.m_HScroll.m_Max, 800 + 400);
    v.OnHScroll(C1DScrollCode::End, 0);
    EXPECT_EQ(v.m_HScroll.m_Pos, 401);
}

TEST_F(OneDViewTest, ZoomKeepsStartOrCentre)
{
    m_Doc.m_EndTick = 40000000;
    C1DViewModel& v = Open();
    ASSERT_EQ(v.m_TicksPerPixel, 2048);
    v.DecreaseXRange();
    EXPECT_EQ(v.m_TicksPerPixel, 1024);
    EXPECT_EQ(v.m_HScroll.m_Pos, 0); // the start of the file stays at the left edge
    // Away from the start it is the centre that stays in place. Positions are whole pixels, so the
    // centre may shift by up to one pixel of the new scale, hence the tolerances of 512 and 1024
    // ticks.
    v.OnHScroll(C1DScrollCode::ThumbTrack, 5000);
    const int centre = v.CentreTick();
    v.DecreaseXRange();
    EXPECT_EQ(v.m_TicksPerPixel, 512);
    EXPECT_NEAR(v.CentreTick(), centre, 512);
    v.IncreaseXRange();
    EXPECT_EQ(v.m_TicksPerPixel, 1024);
    EXPECT_NEAR(v.CentreTick(), centre, 1024);
    // At one tick per pixel zooming in keeps one tick per pixel.
    for (int i = 0; i < 20; ++i)
        v.DecreaseXRange();
    EXPECT_EQ(v.m_TicksPerPixel, 1);
    v.DecreaseXRange();
    EXPECT_EQ(v.m_TicksPerPixel, 1);
    // Zooming out stops once the window spans more than the file.
    for (int i = 0; i < 40; ++i)
        v.IncreaseXRange();
    // 32768 * 800 is about 26 million ticks, less than the 40 million of the file, so one more
    // doubling is allowed. 65536 * 800 is about 52 million, and zooming stops there.
    EXPECT_EQ(v.m_TicksPerPixel, 65536);
    v.IncreaseXRange();
    EXPECT_EQ(v.m_TicksPerPixel, 65536);
}

TEST_F(OneDViewTest, AnimationStopsAtTheEnd)
{
    m_Doc.m_EndTick = 4000000;
    C1DViewModel& v = Open();
    v.Pars().m_AnimationShift = 500;
    v.Pars().m_AnimationRunning = 1;
    int steps = 0;
    // The bound of 100 steps makes a run that never stops fail the test instead of hanging it.
    while (v.Pars().m_AnimationRunning && steps < 100) {
        v.AnimationStep();
        ++steps;
    }
    EXPECT_EQ(v.Pars().m_AnimationRunning, 0);
    // The last position is 1554. Steps of 500 reach 1500, and the next would pass the end, so the
    // run stops there without moving on to 1554.
    EXPECT_EQ(v.m_HScroll.m_Pos, 1500);
    // Later ticks of the timer only reset the line step.
    v.AnimationStep();
    EXPECT_EQ(v.m_HScroll.m_Line, 32);
    EXPECT_GT(m_Host.m_ParameterShows, 0);
    // Reverse from the start stops at the first step.
    v.OnHScroll(C1DScrollCode::Start, 0);
    v.Pars().m_AnimationDirection = 1;
    v.Pars().m_AnimationRunning = 1;
    v.AnimationStep();
    EXPECT_EQ(v.Pars().m_AnimationRunning, 0);
    EXPECT_EQ(v.m_HScroll.m_Pos, 0);
}

// ---- Drawing

TEST_F(OneDViewTest, TimestampColumnsAreColouredByCount)
{
    std::vector<int32_t> ticks;
    for (int i = 0; i < 2; ++i)
        ticks.push_back(512 * 10 + i); // column 10
    // These 20 ticks span 95 ticks, less than the 512 of a column, so they share one column and
    // reach the colour for 15 or more.
    for (int i = 0; i < 20; ++i)
        ticks.push_back(512 * 20 + i * 5); // column 20
    ticks.push_back(512 * 30); // column 30
    // Tick 1536000 lies past the end tick, which Open keeps at 400000, so the scale stays 512 and
    // this timestamp adds no line.
    ticks.push_back(512 * 3000); // beyond the counted columns
    CPar* n = AddNeuron(m_Doc, "N", ticks);
    C1DViewModel& v = Open({n});
    const int left = v.m_PlotRect.left;
    const int top = v.RowTop(0);
    // A device with 2 colours gets the same three lines in black; only the pens differ.
    for (int colors : {1000, 2}) {
        CRecordingDrawingContext dc = DrawAll(colors);
        std::vector<CDrawOp> lines = RowLines(dc, top);
        ASSERT_EQ(lines.size(), 3u) << colors;
        EXPECT_EQ(lines[0].points[0].x, left + 10);
        EXPECT_EQ(lines[0].pen.color, colors > 3 ? MakeColor(64, 0, 0) : 0u);
        EXPECT_EQ(lines[1].points[0].x, left + 20);
        EXPECT_EQ(lines[1].pen.color, colors > 3 ? MakeColor(232, 232, 0) : 0u);
        EXPECT_EQ(lines[2].pen.color, 0u);
    }
}

TEST_F(OneDViewTest, BurstsOverlayTheirNeuron)
{
    CPar* n = AddNeuron(m_Doc, "Unit", {512 * 5, 512 * 100});
    // The overlay is found by name: the neuron's name with "_bursts" added, and it has to be an
    // interval variable. Of the three neurons just "Unit" qualifies, as "Third_bursts" has no
    // intervals, so one line is expected, from column 4 to 50 at half the row height.
    AddIntervals(m_Doc, "Unit_bursts", {512 * 4}, {512 * 50});
    CPar* other = AddNeuron(m_Doc, "Other", {512 * 5});
    AddEvent(m_Doc, "Other_bursts", {512 * 4}); // not an interval variable
    CPar* empty = AddNeuron(m_Doc, "Third", {512 * 5});
    AddIntervals(m_Doc, "Third_bursts", {}, {});
    C1DViewModel& v = Open({n, other, empty});
    CRecordingDrawingContext dc = DrawAll();
    int blue = 0;
    for (const CDrawOp& op : dc.Lines())
        if (op.pen.color == C1DViewModel::kBurstColor) {
            ++blue;
            EXPECT_EQ(op.points[0].y, op.points[1].y);
            EXPECT_EQ(op.points[0].x, v.m_PlotRect.left + 4);
            EXPECT_EQ(op.points[1].x, v.m_PlotRect.left + 50);
            EXPECT_EQ(op.points[0].y, v.RowTop(0) + v.m_RowHeight / 2);
        }
    EXPECT_EQ(blue, 1);
}

TEST_F(OneDViewTest, IntervalsHaveEndBars)
{
    CPar* iv = AddIntervals(m_Doc, "Iv", {512 * 10, 512 * 700}, {512 * 20, 512 * 2000});
    C1DViewModel& v = Open({iv});
    CRecordingDrawingContext dc = DrawAll();
    std::vector<CDrawOp> lines = RowLines(dc, v.RowTop(0));
    // Bars at 10 and 20, the line; a bar at 700 and the line to the right edge.
    ASSERT_EQ(lines.size(), 5u);
    // The second interval ends at column 2000, outside the plot, so its line is cut at column 801
    // and has no end bar.
    EXPECT_EQ(lines[4].points[1].x, v.m_PlotRect.left + 801);
}

TEST_F(OneDViewTest, ContinuousEnvelopeColumnsTouch)
{
    m_Doc.m_EndTick = 800000;
    std::vector<int16_t> samples(800000);
    // At 40000 samples per second there is one sample per tick. The level changes every 512
    // samples, so each column of 1024 ticks holds both -1000 and 1000.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i / 512) % 2 ? 1000 : -1000);
    CPar* c = AddContinuous(m_Doc, "Sig", 40000.0, {0}, {0, 800000}, samples);
    C1DViewModel& v = Open({c});
    ASSERT_FALSE(c->m_EnvLevelCount.empty());
    ASSERT_EQ(v.m_TicksPerPixel, 1024); // envelope level 1
    CRecordingDrawingContext dc = DrawAll();
    const std::vector<CDrawOp> fills = dc.OpsOf(DrawOpKind::FillRect);
    ASSERT_GE(fills.size(), 390u);
    for (size_t i = 1; i < fills.size(); ++i) {
        // Each fill must lie one pixel right of the one before, so a gap, a repeated column or a
        // fill for anything but the trace fails here.
        EXPECT_EQ(fills[i].rect.left, fills[i - 1].rect.left + 1);
        EXPECT_EQ(fills[i].color, C1DViewModel::kTraceColors[0]);
    }
}

TEST_F(OneDViewTest, FlatContinuousDrawsAtTheBottom)
{
    CPar* c = AddContinuous(m_Doc, "Flat", 1000.0, {0}, {0, 100}, std::vector<int16_t>(100, 7));
    C1DViewModel& v = Open({c});
    v.m_TicksPerPixel = 64;
    // The scroll range was computed for the old scale, so a direct write to m_TicksPerPixel is
    // followed by SetHorzScroll, here and in the other tests that do this.
    v.SetHorzScroll(-100);
    CRecordingDrawingContext dc = DrawAll();
    // The last polyline is the trace (the first is the scale bracket).
    const std::vector<CDrawOp> lines = dc.OpsOf(DrawOpKind::Polyline);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LT(lines.front().points[0].x, v.m_PlotRect.left);
    for (const CPoint& p : lines.back().points)
        EXPECT_EQ(p.y, v.RowBottom(0) - 8);
    EXPECT_EQ(lines.back().points.front().x, v.m_PlotRect.left);
}

TEST_F(OneDViewTest, BadDataNeverCrashes)
{
    // The variables break different rules: no samples at all, fragments of a single sample, a rate
    // of 0 with sample positions past the data and below zero, ticks that are negative or the
    // largest int32_t, and more starts than ends. The test passes by getting through the calls;
    // few results are checked.
    CPar* noData = AddContinuous(m_Doc, "Empty", 1000.0, {}, {}, {});
    CPar* single = AddContinuous(m_Doc, "One", 1000.0, {100, 200, 300}, {0, 1, 2, 3}, {5, 6, 7});
    CPar* wild = AddContinuous(m_Doc, "Wild", 0.0, {50}, {9, -4}, {1, 2});
    CPar* wave = new CPar("Wave", PAR_WAVEFORMS);
    wave->m_Value = 40000.0;
    wave->m_Y = 40000.0;
    wave->m_PointsPerWave = 32;
    wave->m_Timestamps = {100, 2000000000};
    wave->m_Samples = {1, 2, 3}; // fewer samples than the waves need
    m_Doc.m_Waveforms.push_back(wave);
    CPar* ts = AddNeuron(m_Doc, "Ticks", {-5, 2147483647});
    CPar* iv = AddIntervals(m_Doc, "Iv", {10, 20, 30}, {15});
    C1DViewModel& v = Open({noData, single, wild, wave, ts, iv});
    // One tick per pixel, a middle scale and a very coarse one, so that the broken data meets the
    // drawing at different levels of detail.
    for (int tpp : {1, 1024, 1 << 20}) {
        v.m_TicksPerPixel = tpp;
        v.SetHorzScroll(-100);
        DrawAll();
        v.OnMouseMove(v.m_PlotRect.left + 5, v.RowTop(4) + 1);
        v.OnHScroll(C1DScrollCode::End, 0);
        DrawAll();
    }
    // A zero frequency and a window smaller than the label column.
    m_Doc.m_TimestampFrequency = 0;
    m_Host.m_Client = CRect{0, 0, 20, 15};
    v.OnSize();
    v.PrepareView(0);
    DrawAll();
    v.IncreaseXRange();
    v.DecreaseXRange();
    v.OnMouseMove(3, 3);
    EXPECT_GE(v.m_VisibleRowUnits, 0);
    EXPECT_EQ(v.PlotWidth(), 0);
}

// ---- Readout

TEST_F(OneDViewTest, ReadoutTexts)
{
    CPar* n = AddNeuron(m_Doc, "N", {4000, 8000});
    CPar* iv = AddIntervals(m_Doc, "Iv", {2000}, {9000});
    CPar* mk = AddEvent(m_Doc, "Mk", {4000, 40000});
    auto* field = new CPar("Code", PAR_VECTOR);
    // The strings run parallel to the marker's timestamps: "A7" belongs to tick 4000 and "B9" to
    // tick 40000.
    field->m_Strings = {"A7", "B9"};
    mk->m_SubValues.push_back(field);
    C1DViewModel& v = Open({n, iv, mk});
    v.m_TicksPerPixel = 16;
    v.SetHorzScroll(-100);
    // 375 * 16 = 6000, and 6000 / 40000 = 0.15 s. The interval around it gives (8000 - 4000) /
    // 40000 = 0.1 s for N, (9000 - 2000) / 40000 = 0.175 s for Iv and (40000 - 4000) / 40000 = 0.9
    // s for Mk.
    const int x = v.m_PlotRect.left + 375; // tick 6000
    C1DReadout r = v.OnMouseMove(x, v.RowTop(0) + 2);
    EXPECT_EQ(r.m_XText, "Time=0.150000s");
    EXPECT_EQ(r.m_YText, "ISI=0.100000s");
    EXPECT_EQ(r.m_Name, "N");
    r = v.OnMouseMove(x, v.RowTop(1) + 2);
    EXPECT_EQ(r.m_YText, "Int.=0.175000s");
    r = v.OnMouseMove(x, v.RowTop(2) + 2);
    EXPECT_EQ(r.m_YText, "ISI=0.900000s");
    // Column 252 is tick 4032, two pixels from the marker, so its field is shown in place of the
    // ISI.
    r = v.OnMouseMove(v.m_PlotRect.left + 252, v.RowTop(2) + 2); // 32 ticks after the marker
    EXPECT_EQ(r.m_YText, "Code=A7");
    // Before the first timestamp only the time shows.
    r = v.OnMouseMove(v.m_PlotRect.left + 10, v.RowTop(0) + 2);
    EXPECT_EQ(r.m_YText, "");
    EXPECT_EQ(r.m_Y, C1DReadout::kNone);
    EXPECT_EQ(m_Host.m_Crosshair.x, v.m_PlotRect.left + 10);
    // Outside the plot the crosshair goes and the row still names itself.
    r = v.OnMouseMove(5, v.RowTop(0) + 2);
    EXPECT_FALSE(r.m_InPlot);
    EXPECT_EQ(r.m_Name, "N");
    EXPECT_EQ(m_Host.m_Crosshair.x, -1);
    EXPECT_EQ(r.m_X, C1DReadout::kNone);
}

// ---- Clicks, undo and redo

TEST_F(OneDViewTest, ManualEventClickUndoRedo)
{
    AddNeuron(m_Doc, "N", {5});
    C1DViewModel& v = Open();
    v.m_TicksPerPixel = 100;
    v.SetHorzScroll(-100);
    // With the target "None" a click changes nothing.
    EXPECT_TRUE(v.OnLButtonDown(v.m_PlotRect.left + 10, v.m_PlotRect.top + 40));
    EXPECT_TRUE(v.Pars().m_Undo.empty());
    v.Pars().SetClickTarget(1); // "New Event..."
    // Column 10 at 100 ticks per pixel is tick 1000.
    EXPECT_TRUE(v.OnLButtonDown(v.m_PlotRect.left + 10, v.m_PlotRect.top + 40));
    CPar* made = m_Doc.FindVariable("ManualEvent");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Timestamps, (std::vector<int32_t>{1000}));
    // The new variable becomes the click target, so the next click adds to it and doesn't make
    // another one.
    EXPECT_EQ(v.Pars().m_ClickTarget, "ManualEvent");
    ASSERT_EQ(v.Pars().m_Undo.size(), 1u);
    EXPECT_EQ(v.GetShownCount(), 1);
    // A click on the tick it holds already records nothing.
    v.OnLButtonDown(v.m_PlotRect.left + 10, v.m_PlotRect.top + 40);
    EXPECT_EQ(v.Pars().m_Undo.size(), 1u);
    // The click had made the variable, so undoing it removes the whole variable and its row, not
    // just the timestamp.
    v.UndoAddTimestamp();
    EXPECT_EQ(m_Doc.FindVariable("ManualEvent"), nullptr);
    EXPECT_EQ(v.GetShownCount(), 0);
    EXPECT_EQ(v.Pars().m_Redo.size(), 1u);
    v.RedoAddTimestamp();
    // Undo removed the first variable and redo made a new one, so the old pointer is dead and has
    // to be looked up again.
    made = m_Doc.FindVariable("ManualEvent");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Timestamps, (std::vector<int32_t>{1000}));
    EXPECT_EQ(v.Pars().m_Undo.size(), 1u);
    EXPECT_TRUE(v.Pars().m_Redo.empty());
    // A later click past the end raises the document's end tick.
    v.OnHScroll(C1DScrollCode::End, 0);
    // The scroll range runs half a plot width past the end of the file, so the right edge of the
    // plot stands for a tick beyond 400000.
    v.OnLButtonDown(v.m_PlotRect.right - 1, v.m_PlotRect.top + 40);
    EXPECT_GT(m_Doc.m_EndTick, 400000);
    EXPECT_EQ(made->m_Timestamps.back(), m_Doc.m_EndTick);
}

TEST_F(OneDViewTest, UndoAndRedoOnlyTouchTimestampVariables)
{
    CPar* ev = AddEvent(m_Doc, "Ev", {});
    C1DViewModel& v = Open();
    v.Pars().m_ClickTarget = "Ev";
    v.OnLButtonDown(v.m_PlotRect.left + 3, v.m_PlotRect.top + 40);
    ASSERT_EQ(ev->m_Timestamps.size(), 1u);
    const int tick = ev->m_Timestamps[0];
    // The variable is renamed and an interval variable takes its old name.
    v.RenameVariable(ev, "Renamed");
    // Undo entries hold a name and a tick, not a pointer. This interval matches both, so removing
    // the tick by name alone would take away a start and leave its end behind.
    CPar* iv = AddIntervals(m_Doc, "Ev", {tick}, {tick + 10});
    m_Doc.UpdateVariableLists(SELECT_KEEP);
    v.UndoAddTimestamp();
    EXPECT_EQ(iv->m_Timestamps.size(), 1u);
    EXPECT_EQ(iv->m_Ends.size(), 1u);
    // The entry that could not be applied stays on the undo list, and the renamed event keeps its
    // timestamp.
    EXPECT_EQ(v.Pars().m_Undo.size(), 1u);
    EXPECT_EQ(ev->m_Timestamps.size(), 1u);
    // Redo with an interval variable of the name leaves it alone too.
    v.Pars().m_Redo.push_front({"Ev", tick + 5});
    v.RedoAddTimestamp();
    EXPECT_EQ(iv->m_Timestamps, (std::vector<int32_t>{tick}));
    // Unlike the undo entry, the click target follows the rename.
    EXPECT_EQ(v.Pars().m_ClickTarget, "Renamed");
}

TEST_F(OneDViewTest, RenameClosesOnlyTheWindowsThatShowTheVariableAndSaysSo)
{
    CPar* ev = AddEvent(m_Doc, "Ev", {100});
    CPar* other = AddEvent(m_Doc, "Other", {200});
    C1DViewModel& v = Open({ev, other});
    FakeDocWindows windows(m_Doc);
    windows.OpenVarList(DocViewKind::Graph, "rec: Graphs1").m_Vars = {ev};
    FakeVarListView& stays = windows.OpenVarList(DocViewKind::Graph, "rec: Graphs2");
    stays.m_Vars = {other};
    v.RenameVariable(ev, "Stim");
    EXPECT_EQ(ev->m_Name, "Stim");
    EXPECT_EQ(windows.m_Log, std::vector<std::string>{"close rec: Graphs1"});
    EXPECT_EQ(m_Host.m_Status, std::vector<std::string>{"Rename closed \"rec: Graphs1\", which showed Ev (now Stim)."});
    // A window that doesn't show the variable stays open and is told of the rename by a hint.
    EXPECT_EQ(stays.m_Hints.back(), HINT_VARIABLE_RENAMED);
    // The name it has already: nothing closes, nothing is said.
    windows.OpenVarList(DocViewKind::Graph, "rec: Graphs3").m_Vars = {ev};
    v.RenameVariable(ev, "Stim");
    EXPECT_EQ(windows.m_Log.size(), 1u) << ::testing::PrintToString(windows.m_Log);
    EXPECT_EQ(m_Host.m_Status.size(), 1u);
    // The fake views are registered with m_Doc, which outlives the local windows object, so they
    // are taken out before it is destroyed.
    for (const auto& frame : windows.m_Frames)
        for (FakeDocView* view : frame->m_Views)
            m_Doc.RemoveView(view);
}

// ---- Page texts

TEST_F(OneDViewTest, PageTexts)
{
    m_Doc.SetTitle("Rec1");
    C1DViewModel& v = Open();
    // An empty answer means the token is unknown here, and the text then keeps it as written, as
    // "<Time>" shows.
    auto dateTime = [](const std::string& token) { return token == "<Date>" ? std::string("D") : std::string(); };
    // Without a path the title stands in for <FilePath>.
    EXPECT_EQ(v.ExpandPageText("File: <FilePath>", dateTime), "File: Rec1");
    EXPECT_EQ(v.ExpandPageText("Page <PageNum>/<NumPages>", dateTime), "Page 1/1");
    // Just the first occurrence of a token is replaced.
    EXPECT_EQ(v.ExpandPageText("<Date> <Date>", dateTime), "D <Date>");
    EXPECT_EQ(v.ExpandPageText("<Time>", dateTime), "<Time>");
    m_Doc.SetPathName("/data/rec1.qel", false);
    EXPECT_EQ(v.ExpandPageText("<FilePath> <FileName>", dateTime), "/data/rec1.qel " + m_Doc.GetTitle());
    // The range is that of the window, not of the 10 s file: 800 pixels * 512 ticks / 40000 =
    // 10.24 s.
    EXPECT_EQ(v.TimeRangeText(), "Time Minimum = 0.000 s\r\nTime Maximum = 10.240 s");
}

} // namespace
