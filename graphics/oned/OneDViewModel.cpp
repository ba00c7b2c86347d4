// C1DViewModel: layout, time window, animation, mouse and page texts. The
// drawing is in OneDViewDraw.cpp.
#include "graphics/oned/OneDViewModel.h"

#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/GraphicsHost.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A null pointer counts as no trace. Trace rows are the tall ones: PrepareView gives them
// m_TraceRowHeight, two scale labels and a color index, and BuildEnvelopes works on them alone.
bool IsTrace(const CPar* var) { return var && (var->m_Type == PAR_WAVEFORMS || var->m_Type == PAR_CONTINUOUS); }

// Saturates instead of wrapping, so a tick or pixel sum worked out in 64 bits ends at the int
// limit and not at a value of the wrong sign.
int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Largest ticks per pixel: a window of a few thousand pixels stays in 64 bits.
constexpr int kMaxTicksPerPixel = 1 << 30;

} // namespace

// The magnitude, not the value, picks the number of decimals, so the two scale labels of one trace
// get the same precision. A magnitude of 0.05 gives three decimals, 20 gives one, and 50 or more
// gives none.
std::string FormatNumberByMagnitude(double value, double magnitude)
{
    const char* format = "%.0f";
    if (magnitude < 0.00001)
        format = "%.7f";
    else if (magnitude < 0.0001)
        format = "%.6f";
    else if (magnitude < 0.001)
        format = "%.5f";
    else if (magnitude < 0.01)
        format = "%.4f";
    else if (magnitude < 0.1)
        format = "%.3f";
    else if (magnitude < 1)
        format = "%.2f";
    else if (magnitude < 50)
        format = "%.1f";
    return FormatString(format, value);
}

COLORREF TimestampCountColor(int n)
{
    // Red rises by 32 per timestamp: 3 gives 96 and 7 gives 224. A negative count is taken as zero
    // and gives black.
    if (n <= 7)
        return MakeColor(32 * std::max(n, 0), 0, 0);
    if (n == 8)
        return MakeColor(192, 224, 0);
    // From 9 to 14 the red stays at 192 and green climbs from 0 to 160; larger counts share one
    // color.
    if (n <= 14)
        return MakeColor(192, 32 * (n - 9), 0);
    return MakeColor(232, 232, 0);
}

// Doubles the block from 512 until the estimated size of all envelopes fits the limit. With 10
// traces, 1,000,000,000 ticks and 100 MB, the need is 8e10 against a limit of 26,214,400, so the
// block goes 512, 1024, 2048 and stops at 4096 (about 19.5 million). With no memory available and
// something to store, it ends at kMaxTicksPerPixel.
int ChooseEnvelopeBlock(int traceVariables, int64_t endTick, int64_t availableMB)
{
    int block = 512;
    // Computed in double because traces times ticks times 8 could overflow an integer for long
    // recordings.
    const double need = static_cast<double>(std::max(traceVariables, 0)) * static_cast<double>(std::max<int64_t>(endTick, 0)) * 8.0;
    const double limit = static_cast<double>(availableMB) * 262144.0;
    while (block < kMaxTicksPerPixel && need / block > limit)
        block *= 2;
    return block;
}

// Each level stands for one doubling of the block. At 4096 ticks per pixel and a block of 512
// there are three halvings, so level 3; a scale at or below the block gives level 0. The test for
// v > 0 ends the loop even if the block is negative.
int EnvelopeLevel(int ticksPerPixel, int envelopeBlock)
{
    int level = 0;
    for (int v = ticksPerPixel; v > envelopeBlock && v > 0; v /= 2)
        ++level;
    return level;
}

// Finds the largest whole-number scale that leaves half an inch on each side, then centers the
// picture. A 5100 x 6600 page at 600 dpi and a 1000 x 700 picture give min(4500 / 1000, 6000 /
// 700) = 4, left 550 and top 1900. The scale is at least 1, so a picture wider than the page gets
// a negative left.
C1DPrintPlacement ComputePrintPlacement(int pageWidth, int pageHeight, int dpi, int width, int height)
{
    C1DPrintPlacement p;
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    const int sx = std::max((pageWidth - dpi) / w, 1);
    const int sy = std::max((pageHeight - dpi) / h, 1);
    p.m_Scale = std::min(sx, sy);
    p.m_Left = (pageWidth - width * p.m_Scale) / 2;
    p.m_Top = (pageHeight - height * p.m_Scale) / 2;
    return p;
}

// ---- Life cycle

C1DViewModel::C1DViewModel(CQelDoc* doc, I1DViewHost* host) : m_Doc(doc), m_Host(host)
{
    m_Pars.m_pView = this;
    UpdateMicroseconds();
}

// Clears the back pointer set by the constructor, so that m_Pars does not keep the address of a
// destroyed view.
C1DViewModel::~C1DViewModel() { m_Pars.m_pView = nullptr; }

bool C1DViewModel::IsHostValid() { return m_Host && m_Host->IsHostValid(); }

// Must run after each change of m_TicksPerPixel or the two values disagree. At 40000 Hz, 4 ticks
// per pixel are 100 microseconds; without a document or a positive frequency the result is 0.
void C1DViewModel::UpdateMicroseconds()
{
    const double f = m_Doc ? m_Doc->m_TimestampFrequency : 0.0;
    m_MicrosecondsPerPixel = f > 0 ? m_TicksPerPixel * 1000000.0 / f : 0.0;
}

void C1DViewModel::OnInitialUpdate(int64_t availableMB)
{
    UpdateMicroseconds();
    const int traces = m_Doc ? static_cast<int>(m_Doc->m_Waveforms.size() + m_Doc->m_Continuous.size()) : 0;
    // The block has to be known before PrepareView, which builds the envelopes with it.
    m_EnvelopeBlock = ChooseEnvelopeBlock(traces, m_Doc ? m_Doc->m_EndTick : 0, availableMB);
    m_Shown.clear();
    if (m_Doc)
        m_Shown = m_Doc->m_SelectedVars;
    // State 0 makes PrepareView return at once, so 1 is set first. PrepareView then raises it to
    // 2, the state that scrolling, zooming and the mouse handlers wait for.
    m_State = 1;
    PrepareView(1);
}

CPar* C1DViewModel::GetShownVar(int index) const
{
    if (index < 0 || index >= GetShownCount())
        return nullptr;
    return m_Shown[static_cast<size_t>(index)];
}

// Mode 0 keeps the time scale but puts both scroll bars back to the start.
void C1DViewModel::SetShownVariables(const std::vector<CPar*>& vars)
{
    m_Shown = vars;
    PrepareView(0);
}

// Gives the value range that the scale labels show, and the magnitude that sets their decimals.
void C1DViewModel::TraceScale(CPar& var, double& max, double& min, double& magnitude)
{
    min = var.GetMinValue();
    max = var.GetMaxValue();
    magnitude = max - min;
    // When both ends round to the same raw unit, the range is too flat to draw. The maximum then
    // moves up by one raw step, and the magnitude comes from the minimum: 0.5 stays 0.5 and gives
    // two decimals, while 3 gives 1.0.
    const double rawMin = std::round(var.MVToRaw(min));
    if (std::round(var.MVToRaw(max)) == rawMin) {
        max = var.RawToMV(rawMin + 1);
        magnitude = (std::fabs(min) > 1 || std::fabs(min) < 0.0001) ? 1.0 : std::fabs(min);
    }
}

// Rebuilds everything that depends on m_Shown: label width, row positions, trace colors, envelopes
// and scroll ranges. Mode 1 also fits the time scale to the recording, 0 keeps the scale and
// scrolls to the start, and -1 leaves the scroll positions alone. Call it after each change of
// m_Shown, because the row arrays run parallel to that list.
void C1DViewModel::PrepareView(int mode)
{
    if (m_State == 0)
        return;
    m_NeedsPreparing = 0;

    // The label column fits the names and the scale labels of trace rows.
    IDrawingContext& dc = GetGraphicsHost().GetScreenContext();
    const CFont oldFont = dc.SelectFont(m_NameFont);
    m_LabelWidth = 50;
    int textHeight = 0;
    // Widens the label column for each text, but only names pass true and so count toward the row
    // height.
    auto measure = [&](const std::string& text, bool height) {
        const CSize size = dc.GetTextExtent(text);
        if (size.cx > 0)
            m_LabelWidth = std::max(m_LabelWidth, size.cx + 10);
        if (height)
            textHeight = std::max(textHeight, size.cy);
    };
    for (CPar* var : m_Shown) {
        measure(var->m_Name, true);
        if (IsTrace(var)) {
            double max = 0, min = 0, magnitude = 1;
            TraceScale(*var, max, min, magnitude);
            measure(FormatNumberByMagnitude(max, magnitude), false);
            measure(FormatNumberByMagnitude(min, magnitude), false);
        }
    }
    dc.SelectFont(oldFont);
    m_LabelWidth += 3;

    m_RowHeight = textHeight + 4;
    m_TraceRowHeight = m_RowHeight * m_ContinuousHeight;
    m_RowUnits = 0;
    m_RowTops.assign(m_Shown.size(), 0);
    m_RowBottoms.assign(m_Shown.size(), 0);
    m_TraceColorIndex.assign(m_Shown.size(), 0);
    // Offsets are in pixels from the first row's top, without scrolling; RowTop and RowBottom add
    // the plot position and take off the scroll. m_RowUnits counts the same rows in units of
    // m_RowHeight, the unit of the vertical scroll bar, so a trace adds m_ContinuousHeight units.
    int offset = 0;
    int traces = 0;
    for (size_t i = 0; i < m_Shown.size(); ++i) {
        m_RowTops[i] = offset;
        if (IsTrace(m_Shown[i])) {
            offset += m_TraceRowHeight;
            m_RowUnits += m_ContinuousHeight;
            // Six indexes are used in turn, so the seventh trace gets index 0 again. Other rows do
            // not use up an index.
            m_TraceColorIndex[i] = traces++ % 6;
        } else {
            offset += m_RowHeight;
            m_RowUnits += 1;
        }
        m_RowBottoms[i] = offset;
    }

    // Needs the label width and row height found above, and must come before PlotWidth is read
    // below.
    LayoutWindow();

    if (mode == 1 && m_Doc) {
        const int64_t width = PlotWidth();
        // Halves the scale until the window ends within the recording, then doubles it once below
        // so that the whole recording shows. With 1024 ticks per pixel, 1000 pixels and an end at
        // 300000, it goes to 512, then 256 (256000 fits), and back to 512. The limit of 100 passes
        // ends the loop when the scale is already 1 and the recording is still shorter than the
        // window.
        for (int i = 0; i < 100 && m_Doc->m_StartTick + static_cast<int64_t>(m_TicksPerPixel) * width > m_Doc->m_EndTick; ++i)
            m_TicksPerPixel = std::max(1, m_TicksPerPixel / 2);
        m_TicksPerPixel = std::min(m_TicksPerPixel * 2, kMaxTicksPerPixel);
        UpdateMicroseconds();
    }

    BuildEnvelopes();

    m_State = 2;
    if (mode != -1) {
        // -100 is no tick but the mark that makes SetHorzScroll go to position 0.
        SetHorzScroll(-100);
        m_VScroll.m_Pos = 0;
        SetVertScroll();
    }
    if (m_Host)
        m_Host->InvalidateAll();
}

void C1DViewModel::LayoutWindow()
{
    const CRect client = m_Host ? m_Host->GetClientRect() : CRect{0, 0, 0, 0};
    // Counts whole rows only, and the plot's bottom follows from that count. With a client height
    // of 500, a time band of 30 and rows of 20, (500 - 30 - 20) / 20 gives 22 rows and a bottom at
    // 480. The lower bound of 1 avoids dividing by zero before a row height is known.
    m_VisibleRowUnits = std::max(0, (client.bottom - m_TimeBand - client.top - 20) / std::max(m_RowHeight, 1));
    m_PlotRect.left = client.left + m_LabelWidth;
    m_PlotRect.top = client.top + 10;
    m_PlotRect.right = client.right - 10;
    m_PlotRect.bottom = client.top + 10 + m_TimeBand + m_VisibleRowUnits * m_RowHeight;
}

void C1DViewModel::BuildEnvelopes()
{
    if (!m_GeneratePixelData || m_Shown.empty() || !m_Doc || m_Doc->m_PlexonOnline)
        return;
    IAppServices& app = GetAppServices();
    bool begun = false;
    for (size_t i = 0; i < m_Shown.size(); ++i) {
        CPar* var = m_Shown[i];
        // An empty level count marks a trace without an envelope. Finished ones are kept, so later
        // calls cost little and the progress display opens only when there is work to do.
        if (IsTrace(var) && var->m_EnvLevelCount.empty()) {
            if (!begun) {
                app.BeginProgress(0, static_cast<int>(m_Shown.size()), "Preparing 1D view...");
                begun = true;
            }
            // A failed build must not leave half-filled arrays. Clearing all four also keeps the
            // level count empty, so the next PrepareView tries again.
            try {
                var->BuildMinMaxEnvelope(m_EnvelopeBlock);
            } catch (const std::exception&) {
                // Without an envelope the row draws its samples.
                var->m_EnvMin.clear();
                var->m_EnvMax.clear();
                var->m_EnvLevelStart.clear();
                var->m_EnvLevelCount.clear();
            }
        }
        if (begun)
            app.SetProgress(static_cast<int>(i + 1));
    }
    if (begun)
        app.EndProgress();
}

int C1DViewModel::PlotWidth() const { return std::max(0, m_PlotRect.right - m_PlotRect.left); }

// One scroll position is one pixel column, that is m_TicksPerPixel ticks. The product is taken in
// 64 bits because position times scale can exceed an int.
int64_t C1DViewModel::WindowStartTick() const
{
    return (m_Doc ? m_Doc->m_StartTick : 0) + static_cast<int64_t>(m_HScroll.m_Pos) * m_TicksPerPixel;
}

int C1DViewModel::CentreTick() const
{
    return ClampToInt(WindowStartTick() + static_cast<int64_t>(PlotWidth() / 2) * m_TicksPerPixel);
}

// The division truncates toward zero, so a tick less than one pixel left of the window also gives
// column 0. With a window start of 1000 and 100 ticks per pixel, 950 gives 0 and 850 gives -1.
int64_t C1DViewModel::ColumnOf(int64_t tick) const { return (tick - WindowStartTick()) / m_TicksPerPixel; }

bool C1DViewModel::IsRowVisible(int index) const
{
    if (index < 0 || index >= GetShownCount())
        return true;
    const int top = RowTop(index);
    const int bottom = RowBottom(index);
    // A row that is partly inside the plot counts as visible. Rows without height and a plot
    // without width do not.
    return m_PlotRect.right > m_PlotRect.left && top < m_PlotRect.bottom && bottom > m_PlotRect.top && bottom > top;
}

int C1DViewModel::RowTop(int index) const
{
    // The vertical position counts row units, not variables, so scrolling can stop in the middle
    // of a tall trace row.
    return m_PlotRect.top + m_TimeBand + m_RowTops[static_cast<size_t>(index)] - m_VScroll.m_Pos * m_RowHeight;
}

int C1DViewModel::RowBottom(int index) const
{
    return m_PlotRect.top + m_TimeBand + m_RowBottoms[static_cast<size_t>(index)] - m_VScroll.m_Pos * m_RowHeight;
}

int C1DViewModel::RowAt(int y) const
{
    // m_Shown can change in OnDocumentUpdate before PrepareView has rebuilt the row arrays, so the
    // shorter of the two lengths limits the loop. Neighboring rows share an edge pixel, and there
    // the upper row wins.
    const int n = std::min<int>(GetShownCount(), static_cast<int>(m_RowTops.size()));
    for (int i = 0; i < n; ++i)
        if (IsRowVisible(i) && RowTop(i) <= y && y <= RowBottom(i))
            return i;
    return -1;
}

void C1DViewModel::OnSize()
{
    if (m_State == 0)
        return;
    const CRect client = m_Host ? m_Host->GetClientRect() : CRect{};
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // Taken before LayoutWindow changes the plot width, so that the tick in the middle of the old
    // window stays in the middle of the new one.
    const int centre = CentreTick();
    LayoutWindow();
    SetHorzScroll(centre);
    SetVertScroll();
}

void C1DViewModel::OnDocumentUpdate(int hint)
{
    switch (hint) {
    case HINT_SELECTION_CHANGED:
        m_Shown = m_Doc->m_SelectedVars;
        // Only marks the layout as out of date; PrepareView clears the mark when it rebuilds the
        // rows.
        m_NeedsPreparing = 1;
        break;
    case HINT_VARIABLES_DELETED:
        std::erase_if(m_Shown, [this](CPar* v) { return !m_Doc->HasVariable(v); });
        m_NeedsPreparing = 1;
        break;
    case HINT_VALUES_CHANGED:
        // The recording's end may have moved, so the scroll range is worked out again around the
        // same center.
        SetHorzScroll(CentreTick());
        if (m_Host)
            m_Host->InvalidateAll();
        break;
    default:
        break;
    }
}

// ---- Time window

void C1DViewModel::SetHorzScroll(int centreTick)
{
    if (m_State == 0 || !m_Doc)
        return;
    // The file's length in pixels at this scale.
    const int64_t length = (static_cast<int64_t>(m_Doc->m_EndTick) - m_Doc->m_StartTick) / m_TicksPerPixel;
    int64_t l = std::max<int64_t>(length, 0);
    const int page = PlotWidth();
    if (l <= page)
        l = page;
    // Half a page is added to the range so that the end of the recording can be scrolled to the
    // middle. For 1,000,000 ticks at 100 per pixel and a page of 800, the length is 10000 and the
    // maximum 10400; a center at tick 500000 gives position 5000 - 400 = 4600.
    const int half = page / 2;
    m_HScroll.m_Max = ClampToInt(std::min<int64_t>(l + half, std::numeric_limits<int>::max() / 2));
    m_HScroll.m_Page = page;
    int pos = 0;
    // A view that stands at the start stays there, whatever center is asked for, so zooming or
    // resizing at position 0 keeps the left edge.
    if (centreTick != -100 && m_HScroll.m_Pos > 0 && centreTick > 0) {
        const int64_t p = (static_cast<int64_t>(centreTick) - m_Doc->m_StartTick) / m_TicksPerPixel - half;
        pos = ClampToInt(std::clamp<int64_t>(p, 0, m_HScroll.m_Max));
    }
    m_HScroll.m_Pos = pos;
    m_HScroll.m_Line = page / 25;
    if (m_Host)
        m_Host->SetScrollInfo(true, m_HScroll.m_Max, m_HScroll.m_Page, m_HScroll.m_Pos);
}

void C1DViewModel::SetVertScroll()
{
    if (m_State == 0)
        return;
    m_VScroll.m_Page = m_VisibleRowUnits;
    m_VScroll.m_Max = m_RowUnits;
    m_VScroll.m_Line = 1;
    // The list may have become shorter since the last call, so the old position is held within the
    // new range.
    m_VScroll.m_Pos = std::min(m_VScroll.m_Pos, m_VScroll.m_Max);
    if (m_Host)
        m_Host->SetScrollInfo(false, m_VScroll.m_Max, m_VScroll.m_Page, m_VScroll.m_Pos);
}

namespace {

// The new position a scroll code asks for; false when nothing is to happen.
bool ScrollTarget(const C1DScroll& s, C1DScrollCode code, int thumb, int& pos)
{
    switch (code) {
    case C1DScrollCode::LineBack:
        pos = s.m_Pos - s.m_Line;
        return true;
    case C1DScrollCode::LineForward:
        pos = s.m_Pos + s.m_Line;
        return true;
    case C1DScrollCode::PageBack:
        pos = s.m_Pos - s.m_Page;
        return true;
    case C1DScrollCode::PageForward:
        pos = s.m_Pos + s.m_Page;
        return true;
    case C1DScrollCode::ThumbPosition:
        // Tracking has already moved the view, so releasing the thumb asks for the current
        // position again.
        pos = s.m_Pos;
        return true;
    case C1DScrollCode::ThumbTrack:
        pos = thumb;
        return true;
    case C1DScrollCode::Start:
        pos = 0;
        return true;
    case C1DScrollCode::End:
        pos = s.m_Max;
        return true;
    default:
        return false;
    }
}

} // namespace

void C1DViewModel::OnHScroll(C1DScrollCode code, int thumb)
{
    int pos = 0;
    if (m_State != 2 || !ScrollTarget(m_HScroll, code, thumb, pos))
        return;
    // The last position at which a full page still fits, for example 10400 - 800 + 1 = 9601.
    const int last = std::max(0, m_HScroll.m_Max - m_HScroll.m_Page + 1);
    // While the animation runs, a scroll that reaches either end stops it and leaves the position
    // unchanged. This also ends a run whose last step would overshoot.
    if ((pos <= 0 || pos >= last) && m_Pars.m_AnimationRunning) {
        m_Pars.m_AnimationRunning = 0;
        if (m_Host)
            m_Host->ShowParameters();
        return;
    }
    ScrollTo(std::clamp(pos, 0, last), true);
}

void C1DViewModel::OnVScroll(C1DScrollCode code, int thumb)
{
    int pos = 0;
    if (m_State != 2 || !ScrollTarget(m_VScroll, code, thumb, pos))
        return;
    const int last = std::max(0, m_VScroll.m_Max - m_VScroll.m_Page + 1);
    ScrollTo(std::clamp(pos, 0, last), false);
}

void C1DViewModel::ScrollTo(int newPos, bool horizontal)
{
    C1DScroll& s = horizontal ? m_HScroll : m_VScroll;
    const int old = s.m_Pos;
    if (newPos == old)
        return;
    s.m_Pos = newPos;
    // The crosshair is given up before the pixels shift, since its stored point belongs to the
    // picture before the scroll.
    EraseCrosshair();
    if (m_Host) {
        if (horizontal) {
            // Moving forward shifts the picture left: from 100 to 140 gives -40 pixels. Only the
            // plot moves, while the vertical case below also takes the label column but leaves the
            // time band in place.
            m_Host->ScrollPixels(old - newPos, 0, m_PlotRect);
        } else {
            const CRect rows{0, m_PlotRect.top + m_TimeBand, m_PlotRect.right, m_PlotRect.bottom};
            const int64_t dy = static_cast<int64_t>(old - newPos) * m_RowHeight;
            m_Host->ScrollPixels(0, ClampToInt(dy), rows);
        }
        m_Host->SetScrollInfo(horizontal, s.m_Max, s.m_Page, s.m_Pos);
    }
}

void C1DViewModel::IncreaseXRange()
{
    if (m_State != 2 || !m_Doc)
        return;
    const int64_t width = PlotWidth();
    if (static_cast<int64_t>(m_TicksPerPixel) * width > m_Doc->m_EndTick || m_TicksPerPixel >= kMaxTicksPerPixel)
        return;
    // The center is worked out with the old scale and must be read before the scale doubles.
    const int64_t first = WindowStartTick();
    const int64_t last = m_Doc->m_StartTick + (m_HScroll.m_Pos + width) * m_TicksPerPixel;
    const int64_t centre = (first + last) / 2;
    m_TicksPerPixel = std::max(1, m_TicksPerPixel * 2);
    UpdateMicroseconds();
    SetHorzScroll(ClampToInt(centre));
    if (m_Host)
        m_Host->InvalidateAll();
}

void C1DViewModel::DecreaseXRange()
{
    if (m_State != 2 || !m_Doc)
        return;
    // Twice the center is summed first and halved once at the end, which keeps the half pixel of
    // an odd width. With position 100, width 800, 10 ticks per pixel and start 0 the center is
    // tick 5000; at 5 ticks per pixel SetHorzScroll then gives 1000 - 400 = 600.
    const int64_t centre =
        ((PlotWidth() + 2 * static_cast<int64_t>(m_HScroll.m_Pos)) * m_TicksPerPixel + 2 * static_cast<int64_t>(m_Doc->m_StartTick)) / 2;
    if (m_TicksPerPixel > 1)
        m_TicksPerPixel = std::max(1, m_TicksPerPixel / 2);
    UpdateMicroseconds();
    SetHorzScroll(ClampToInt(centre));
    if (m_Host)
        m_Host->InvalidateAll();
}

// ---- Animation

int C1DViewModel::StartAnimationTimer(int periodMs)
{
    // Stops a running timer first, so a new period replaces the old one. Periods under 10 ms are
    // raised to 10; the result is 1 on success and 0 after the message.
    StopAnimationTimer();
    if (!m_Host || !m_Host->StartTimer(std::max(periodMs, 10))) {
        ShowMessage("Unable to start animation timer");
        return 0;
    }
    EraseCrosshair();
    return 1;
}

void C1DViewModel::StopAnimationTimer()
{
    if (m_Host)
        m_Host->StopTimer();
}

// Moves the window by one shift per call through the normal scroll path. The shift is put into
// m_Line, which the scroll bar's line commands use too, so m_Line goes back to a 25th of a page
// once the animation has stopped.
void C1DViewModel::AnimationStep()
{
    if (!m_Pars.m_AnimationRunning) {
        m_HScroll.m_Line = m_HScroll.m_Page / 25;
        return;
    }
    const bool forward = m_Pars.m_AnimationDirection == 0;
    const bool room = forward ? m_HScroll.m_Pos < m_HScroll.m_Max - m_HScroll.m_Page : m_HScroll.m_Pos > 0;
    if (room) {
        m_HScroll.m_Line = m_Pars.m_AnimationShift;
        OnHScroll(forward ? C1DScrollCode::LineForward : C1DScrollCode::LineBack, 0);
    } else {
        m_Pars.m_AnimationRunning = 0;
        m_HScroll.m_Line = m_HScroll.m_Page / 25;
        if (m_Host)
            m_Host->ShowParameters();
    }
}

// ---- Mouse

void C1DViewModel::EraseCrosshair()
{
    const CPoint old = m_Crosshair;
    // An x of -1 means that no crosshair is shown. The member is reset before the host is told,
    // and a second call does nothing more.
    m_Crosshair = {-1, -1};
    if (m_Host && old.x >= 0)
        m_Host->CrosshairMoved(old, m_Crosshair);
}

void C1DViewModel::OnMouseLeave()
{
    if (!m_Pars.m_AnimationRunning)
        EraseCrosshair();
}

C1DReadout C1DViewModel::OnMouseMove(int x, int y)
{
    C1DReadout r;
    if (m_State != 2 || !m_Doc)
        return r;
    const CPoint p{x, y};
    r.m_InPlot = m_PlotRect.Contains(p);
    // During an animation the crosshair stays as it is, but the readout below is still filled in.
    if (!m_Pars.m_AnimationRunning) {
        if (r.m_InPlot && !(p == m_Crosshair)) {
            const CPoint old = m_Crosshair;
            m_Crosshair = p;
            if (m_Host)
                m_Host->CrosshairMoved(old, p);
        } else if (!r.m_InPlot) {
            EraseCrosshair();
        }
    }
    const double f = m_Doc->m_TimestampFrequency;
    const int n = std::min<int>(GetShownCount(), static_cast<int>(m_RowTops.size()));
    // Outside the plot, as over the label column, only the row and its name are reported.
    if (!r.m_InPlot) {
        r.m_Row = RowAt(y);
        if (r.m_Row >= 0)
            r.m_Name = m_Shown[static_cast<size_t>(r.m_Row)]->m_Name;
        return r;
    }
    const int64_t t = m_Doc->m_StartTick + static_cast<int64_t>(m_HScroll.m_Pos) * m_TicksPerPixel +
                      static_cast<int64_t>(x - m_PlotRect.left) * m_TicksPerPixel;
    r.m_X = f > 0 ? t / f : 0.0;
    r.m_XText = FormatString("Time=%.6fs", r.m_X);
    const int ti = ClampToInt(t);
    // A row that has nothing to show is passed over with continue, so at a shared edge pixel the
    // next row can still fill the readout.
    for (int i = 0; i < n; ++i) {
        if (!IsRowVisible(i) || RowTop(i) > y || y > RowBottom(i))
            continue;
        CPar& var = *m_Shown[static_cast<size_t>(i)];
        r.m_Row = i;
        r.m_Name = var.m_Name;
        if (IsTrace(&var)) {
            const double min = var.GetMinValue();
            double max = var.GetMaxValue();
            if (max == min)
                max = min + 1;
            // The trace keeps 8 pixels free at the top and bottom. With a row height of 116,
            // usable is 100; for a range of -1 to 1, a mouse 50 pixels above the lower margin
            // reads -1 + 50 * 2 / 100 = 0.
            const int usable = m_TraceRowHeight - 16;
            if (usable != 0)
                r.m_Y = min + (RowBottom(i) - 8 - y) * (max - min) / usable;
            break;
        }
        if (var.m_Type == PAR_TIMESTAMPS && !var.m_Timestamps.empty()) {
            const std::vector<int32_t>& ts = var.m_Timestamps;
            const int count = static_cast<int>(ts.size());
            const int j = FindFirstAtOrAfter(ts.data(), count, ti, 0);
            // An interval between timestamps needs one on each side of the mouse, so before the
            // first and after the last there is none.
            if (j <= 0 || j >= count)
                continue;
            std::string text = FormatString("ISI=%.6fs", f > 0 ? (ts[j] - static_cast<double>(ts[j - 1])) / f : 0.0);
            if (var.CheckMarkerFields()) {
                // Within 4 pixels of the nearer marker, its first field's text replaces the
                // interval. At 10 ticks per pixel a distance of 39 still counts and 40 does not;
                // when both are equally far, the later marker is taken.
                const int64_t before = t - ts[static_cast<size_t>(j - 1)];
                const int64_t after = ts[static_cast<size_t>(j)] - t;
                const int k = before < after ? j - 1 : j;
                const int64_t distance = std::min(before, after);
                const CPar* field = var.m_SubValues.front();
                if (distance / m_TicksPerPixel < 4 && field)
                    text = field->m_Name + "=" + field->m_Strings[static_cast<size_t>(k)];
            }
            r.m_Y = 0;
            r.m_YText = text;
            break;
        }
        if (var.m_Type == PAR_INTERVALS && !var.m_Timestamps.empty()) {
            const int count = static_cast<int>(std::min(var.m_Timestamps.size(), var.m_Ends.size()));
            const int j = FindFirstAtOrAfter(var.m_Timestamps.data(), count, ti, 0);
            // The interval before index j is the candidate, and the mouse lies in it only if its
            // end has not passed yet.
            if (j > 0 && var.m_Ends[static_cast<size_t>(j - 1)] >= t) {
                const double length = var.m_Ends[static_cast<size_t>(j - 1)] - static_cast<double>(var.m_Timestamps[static_cast<size_t>(j - 1)]);
                r.m_Y = 0;
                r.m_YText = FormatString("Int.=%.6fs", f > 0 ? length / f : 0.0);
                break;
            }
            continue;
        }
        if (var.m_Type == PAR_TIMESTAMPS || var.m_Type == PAR_INTERVALS)
            continue;
        break;
    }
    return r;
}

CPar* C1DViewModel::FindClickTarget() const
{
    for (CPar* var : m_Doc->m_ReferenceVars)
        if (var->m_Name == m_Pars.m_ClickTarget)
            return var;
    return nullptr;
}

// Adds a timestamp at the clicked column to the target variable. The result is false when the view
// does not take the click, and true also for clicks that change nothing, such as those during an
// animation or with the target "None".
bool C1DViewModel::OnLButtonDown(int x, int y)
{
    if (m_State != 2 || !m_Doc || !m_PlotRect.Contains({x, y}))
        return false;
    if (m_Pars.m_AnimationRunning || m_Pars.m_ClickTarget == "None")
        return true;
    const int64_t tick64 = m_Doc->m_StartTick + static_cast<int64_t>(m_HScroll.m_Pos) * m_TicksPerPixel +
                           static_cast<int64_t>(x - m_PlotRect.left) * m_TicksPerPixel;
    CPar* target = nullptr;
    if (!m_Pars.m_ClickTarget.empty()) {
        target = FindClickTarget();
        if (!target)
            return false;
    } else {
        // Without a target the first click creates a variable and makes it the target, so later
        // clicks add to the same one. PrepareView(-1) gives it a row without moving the view.
        const std::string name = m_Doc->MakeUniqueName("ManualEvent");
        target = new CPar(name.c_str(), m_Doc->m_TimestampFrequency, 0);
        m_Doc->AddEventVariable(target, m_Host ? m_Host->GetDocView() : nullptr);
        m_Shown.push_back(target);
        m_Pars.m_ClickTarget = name;
        PrepareView(-1);
        if (m_Host)
            m_Host->ShowParameters();
    }
    // Timestamps are stored as 32-bit ticks, so a column outside that range adds nothing.
    if (tick64 < 0 || tick64 > std::numeric_limits<int32_t>::max())
        return true;
    const int tick = static_cast<int>(tick64);
    // A tick the variable holds already changes nothing, so there is nothing to undo.
    if (std::binary_search(target->m_Timestamps.begin(), target->m_Timestamps.end(), tick))
        return true;
    target->AddTimestamp(tick);
    if (tick > m_Doc->m_EndTick)
        m_Doc->m_EndTick = tick;
    // The newest entry is at the front, where UndoAddTimestamp takes it.
    m_Pars.m_Undo.push_front({m_Pars.m_ClickTarget, tick});
    AfterTimestampChange(true);
    return true;
}

// The name list is rebuilt before the views are told, so they find it up to date.
void C1DViewModel::AfterTimestampChange(bool rebuildNames)
{
    if (m_Host)
        m_Host->ShowParameters();
    if (rebuildNames)
        m_Doc->BuildTimestampNameList();
    m_Doc->UpdateAllViews(m_Host ? m_Host->GetDocView() : nullptr, HINT_VALUES_CHANGED);
    if (m_Host)
        m_Host->InvalidateAll();
}

void C1DViewModel::UndoAddTimestamp()
{
    if (m_Pars.m_Undo.empty() || !m_Doc)
        return;
    // A copy, because the entry is still needed for Redo after it leaves the list.
    const C1DPars3::Entry entry = m_Pars.m_Undo.front();
    // Only timestamp variables: an interval variable of that name would lose
    // a start without its end.
    CPar* var = m_Doc->FindVariable(entry.m_Name);
    if (!var || var->m_Type != PAR_TIMESTAMPS)
        return;
    auto it = std::find(var->m_Timestamps.begin(), var->m_Timestamps.end(), entry.m_Tick);
    if (it == var->m_Timestamps.end())
        return;
    var->m_Timestamps.erase(it);
    if (var->m_Timestamps.empty() && var->m_Name.starts_with("ManualEvent")) {
        // The pointer leaves m_Shown before the document deletes the variable; otherwise
        // PrepareView would read a deleted object. From here on var must not be used, and the
        // saved entry supplies the name.
        std::erase(m_Shown, var);
        var->m_Selected = -1;
        m_Doc->DeleteMarkedVariables(m_Host ? m_Host->GetDocView() : nullptr);
        PrepareView(0);
    }
    m_Pars.m_Undo.pop_front();
    m_Pars.m_Redo.push_front(entry);
    AfterTimestampChange(false);
}

void C1DViewModel::RedoAddTimestamp()
{
    if (m_Pars.m_Redo.empty() || !m_Doc)
        return;
    const C1DPars3::Entry entry = m_Pars.m_Redo.front();
    m_Pars.m_Redo.pop_front();
    m_Pars.m_Undo.push_front(entry);
    CPar* var = m_Doc->FindVariable(entry.m_Name);
    // Undo deletes a "ManualEvent" variable together with its last timestamp, so Redo may have to
    // create it again and give it a row.
    if (!var) {
        const std::string name = m_Doc->MakeUniqueName(entry.m_Name);
        var = new CPar(name.c_str(), m_Doc->m_TimestampFrequency, 0);
        var->m_Timestamps.push_back(entry.m_Tick);
        m_Doc->AddEventVariable(var, m_Host ? m_Host->GetDocView() : nullptr);
        m_Shown.push_back(var);
        PrepareView(-1);
        AfterTimestampChange(false);
        return;
    }
    // Only timestamp variables, as for Undo.
    if (var->m_Type != PAR_TIMESTAMPS)
        return;
    if (std::binary_search(var->m_Timestamps.begin(), var->m_Timestamps.end(), entry.m_Tick))
        return;
    var->AddTimestamp(entry.m_Tick);
    if (entry.m_Tick > m_Doc->m_EndTick)
        m_Doc->m_EndTick = entry.m_Tick;
    AfterTimestampChange(false);
}

void C1DViewModel::RenameVariable(CPar* var, const std::string& name)
{
    if (!var || !m_Doc || !m_Doc->HasVariable(var))
        return;
    // Compared while the variable still has its old name; after the assignment below the click
    // target would no longer match.
    if (m_Pars.m_ClickTarget == var->m_Name)
        m_Pars.m_ClickTarget = name;
    // The windows whose results carry the old name close; the others stay
    // and follow the new name (the renamed hint).
    const std::string oldName = var->m_Name;
    const std::vector<std::string> closed = m_Doc->CloseWindowsShowing(var, name);
    var->m_Name = name;
    IDocView* self = m_Host ? m_Host->GetDocView() : nullptr;
    m_Doc->BuildTimestampNameList();
    m_Doc->UpdateAllViews(self, HINT_VARIABLE_RENAMED);
    if (!closed.empty() && m_Host)
        m_Host->ShowStatusText(CQelDoc::RenameClosedWindowsText(closed, oldName, name));
    m_Doc->SetModified(1);
    if (m_Host)
        m_Host->RefreshVarSelBar();
    // The label column depends on the names, so the layout is redone at the same scroll position.
    PrepareView(-1);
    if (m_Host)
        m_Host->InvalidateAll();
}

// ---- Output

std::string C1DViewModel::ExpandPageText(const std::string& text,
                                         const std::function<std::string(const std::string&)>& dateTime) const
{
    std::string result = text;
    for (const std::string& token : GetGraphicsHost().GetTokenNames()) {
        // Replaces the first occurrence of each token, so "Page <PageNum>" becomes "Page 1".
        // Tokens not handled here go to the dateTime callback, if there is one, and a token with
        // an empty value stays in the text.
        const size_t at = result.find(token);
        if (at == std::string::npos)
            continue;
        std::string value;
        if (token == "<PageNum>" || token == "<NumPages>")
            value = "1";
        else if (token == "<FileName>")
            value = m_Doc ? m_Doc->GetTitle() : std::string();
        else if (token == "<FilePath>")
            value = m_Doc ? (m_Doc->GetPathName().empty() ? m_Doc->GetTitle() : m_Doc->GetPathName()) : std::string();
        else if (dateTime)
            value = dateTime(token);
        if (!value.empty())
            result = result.substr(0, at) + value + result.substr(at + token.size());
    }
    return result;
}

std::string C1DViewModel::TimeRangeText() const
{
    // Without a usable frequency the divisor is 1, so the numbers are plain ticks. At 40000 Hz,
    // position 200, width 800, 40 ticks per pixel and start 0, the range is 0.200 to 1.000 s.
    const double f = m_Doc && m_Doc->m_TimestampFrequency > 0 ? m_Doc->m_TimestampFrequency : 1.0;
    const int64_t first = WindowStartTick();
    const int64_t last = (m_Doc ? m_Doc->m_StartTick : 0) + (static_cast<int64_t>(m_HScroll.m_Pos) + PlotWidth()) * m_TicksPerPixel;
    return FormatString("Time Minimum = %.3f s\r\nTime Maximum = %.3f s", first / f, last / f);
}
