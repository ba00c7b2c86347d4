#pragma once
// The 1D viewer without its window: the rows of the shown variables against
// one time axis, the time scale, scrolling and zoom, the drawing through
// IDrawingContext, the cursor readout, timestamps added by clicks with undo
// and redo, the animation steps and the page texts of a print. The window
// (viewers/oned/OneDView) forwards its events here and does what the model
// asks of it through I1DViewHost; tests drive it headless.

#include "graphics/oned/OneDPars.h"
#include "platform/DrawingContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPar;
class CQelDoc;
class IDocView;

// What the model asks of its window.
class I1DViewHost {
public:
    virtual ~I1DViewHost() = default;
    // False once the window is closed or its document is gone.
    virtual bool IsHostValid() = 0;
    virtual CRect GetClientRect() = 0;
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const CRect& rect) = 0;
    // Moves the pixels inside rect by dx, dy; what is uncovered is redrawn.
    virtual void ScrollPixels(int dx, int dy, const CRect& rect) = 0;
    // Range 0..max with a page of page; the last position is max - page + 1.
    virtual void SetScrollInfo(bool horizontal, int max, int page, int pos) = 0;
    virtual bool StartTimer(int periodMs) = 0;
    virtual void StopTimer() = 0;
    // Reloads the parameter grid with the viewer's settings.
    virtual void ShowParameters() = 0;
    // The crosshair lines moved (either point may be (-1, -1)).
    virtual void CrosshairMoved(CPoint from, CPoint to) = 0;
    // The window as the document knows it (kept open, sender of hints).
    virtual IDocView* GetDocView() = 0;
    virtual void RefreshVarSelBar() {}
    // The status bar's message (why a rename closed windows).
    virtual void ShowStatusText(const std::string& text) { (void)text; }
    // "AnimationPixels" of the application, so later viewers start with it.
    virtual void SetAnimationPixelsOption(int pixels) { (void)pixels; }
};

// Scroll bar state: positions in pixels (horizontal) or row units (vertical).
struct C1DScroll {
    int m_Max = 0;
    int m_Page = 0;
    int m_Line = 1;
    int m_Pos = 0;
};

// Scroll codes of the scroll handlers.
enum class C1DScrollCode { LineBack, LineForward, PageBack, PageForward, ThumbPosition, ThumbTrack, Start, End, EndScroll };

// The status-bar readout of a mouse position.
struct C1DReadout {
    static constexpr double kNone = -1e100;
    double m_X = kNone;
    double m_Y = kNone;
    std::string m_XText;
    std::string m_YText;
    std::string m_Name;
    // The row under the mouse, -1 for none.
    int m_Row = -1;
    bool m_InPlot = false;
};

// The value printed with the precision the magnitude asks for.
std::string FormatNumberByMagnitude(double value, double magnitude);
// Colour of a timestamp column holding n >= 2 timestamps.
COLORREF TimestampCountColor(int n);
// Ticks of the first block size from 512 up (doubling) at which the
// envelopes of traceVariables variables over endTick ticks (8 bytes a block)
// take at most a quarter of availableMB.
int ChooseEnvelopeBlock(int traceVariables, int64_t endTick, int64_t availableMB);
// Level of the envelope pyramid that gives one block per pixel column.
int EnvelopeLevel(int ticksPerPixel, int envelopeBlock);

// Printing: the integer scale of a view of width x height on a page of
// pageWidth x pageHeight pixels at dpi, and where its top-left lands.
struct C1DPrintPlacement {
    int m_Scale = 1;
    int m_Left = 0;
    int m_Top = 0;
};
C1DPrintPlacement ComputePrintPlacement(int pageWidth, int pageHeight, int dpi, int width, int height);

class C1DViewModel {
public:
    static constexpr int kTimeBand = 34;
    static constexpr int kCountedColumns = 2000;
    static constexpr COLORREF kTraceColors[6] = {MakeColor(0, 0, 0),   MakeColor(0, 0, 255),   MakeColor(0, 128, 0),
                                                 MakeColor(191, 0, 191), MakeColor(255, 0, 0), MakeColor(0, 191, 191)};
    static constexpr COLORREF kBurstColor = MakeColor(0, 0, 255);
    static constexpr COLORREF kCrosshairColor = MakeColor(128, 128, 128);

    C1DViewModel(CQelDoc* doc, I1DViewHost* host);
    ~C1DViewModel();
    C1DViewModel(const C1DViewModel&) = delete;
    C1DViewModel& operator=(const C1DViewModel&) = delete;

    CQelDoc* Document() const { return m_Doc; }
    C1DPars3& Pars() { return m_Pars; }
    bool IsHostValid();
    I1DViewHost& Host() { return *m_Host; }

    // ---- Life cycle and layout
    // Block size from the memory, the document's selection as the rows, the
    // first layout with the time scale fitted to the file.
    void OnInitialUpdate(int64_t availableMB);
    // mode 1 initial (fits the time scale), 0 normal, -1 keeps the positions.
    void PrepareView(int mode);
    void OnSize();
    // Document hints 1, 3 and 8; other hints change nothing.
    void OnDocumentUpdate(int hint);
    int GetShownCount() const { return static_cast<int>(m_Shown.size()); }
    CPar* GetShownVar(int index) const;
    const std::vector<CPar*>& ShownVariables() const { return m_Shown; }
    // Replaces the rows (the selection bar or the Select Variables dialog).
    void SetShownVariables(const std::vector<CPar*>& vars);
    void SetContinuousHeight(int height) { m_ContinuousHeight = height; }
    bool IsRowVisible(int index) const;
    int RowTop(int index) const;
    int RowBottom(int index) const;
    // The first visible row whose span holds y, -1 for none.
    int RowAt(int y) const;
    // The scale of a trace row: its largest and smallest value in mV and
    // the magnitude their labels are printed at.
    static void TraceScale(CPar& var, double& max, double& min, double& magnitude);

    // ---- Drawing (the update rectangle is the context's clip box)
    void Draw(IDrawingContext& dc, bool withCrosshair = true);

    // ---- Time window
    void SetHorzScroll(int centreTick);
    void SetVertScroll();
    void OnHScroll(C1DScrollCode code, int thumb);
    void OnVScroll(C1DScrollCode code, int thumb);
    void IncreaseXRange();
    void DecreaseXRange();
    // The tick at the middle of the plot.
    int CentreTick() const;
    int64_t WindowStartTick() const;
    int PlotWidth() const;

    // ---- Animation
    int StartAnimationTimer(int periodMs);
    void StopAnimationTimer();
    void AnimationStep();
    bool IsAnimating() const { return m_Pars.m_AnimationRunning != 0; }

    // ---- Mouse
    C1DReadout OnMouseMove(int x, int y);
    void OnMouseLeave();
    void EraseCrosshair();
    // Adds a timestamp at x for the click target; true when the click was
    // taken (the host then does no default handling).
    bool OnLButtonDown(int x, int y);
    void UndoAddTimestamp();
    void RedoAddTimestamp();
    // The new name of a shown variable, already checked by the caller.
    void RenameVariable(CPar* var, const std::string& name);

    // ---- Output
    // Page header and footer tokens; dateTime answers "<Date>" and "<Time>"
    // (and leaves other tokens empty).
    std::string ExpandPageText(const std::string& text,
                               const std::function<std::string(const std::string&)>& dateTime) const;
    // "Time Minimum = ... s\r\nTime Maximum = ... s" of the plot's edges.
    std::string TimeRangeText() const;

    // ---- State other parts read
    int m_State = 0; // 0 not initialised, 1 initialised, 2 prepared
    int m_NeedsPreparing = 0;
    int m_DeviceColors = 1000;
    int m_ParameterPane = 2;
    int m_RowUnits = 0;
    int m_VisibleRowUnits = 0;
    int m_ContinuousHeight = 3;
    int m_RowHeight = 4;
    int m_TraceRowHeight = 12;
    std::vector<int> m_RowTops, m_RowBottoms, m_TraceColorIndex;
    int m_EnvelopeBlock = 512;
    CRect m_PlotRect;
    int m_TicksPerPixel = 1024;
    double m_MicrosecondsPerPixel = 0.0;
    C1DScroll m_HScroll;
    C1DScroll m_VScroll;
    CFont m_NameFont{"Arial", 13, 400};
    CFont m_ValueFont{"Arial", 11, 400};
    int m_LabelWidth = 85;
    int m_TimeBand = kTimeBand;
    CPoint m_Crosshair{-1, -1};
    int m_Active = 0;
    // "GeneratePixelDataFor1DView".
    int m_GeneratePixelData = 1;
    std::string m_SlideComment;

private:
    void UpdateMicroseconds();
    void LayoutWindow();
    void BuildEnvelopes();
    void ScrollTo(int newPos, bool horizontal);
    CPar* FindClickTarget() const;
    // The grid, the other views and the window after a change of timestamps.
    void AfterTimestampChange(bool rebuildNames);
    int64_t ColumnOf(int64_t tick) const;

    // Drawing by row kind (OneDViewDraw.cpp).
    struct RowSpan;
    void DrawLabels(IDrawingContext& dc);
    void DrawTimeAxis(IDrawingContext& dc);
    void DrawRows(IDrawingContext& dc, const CRect& update);
    void DrawEnvelope(IDrawingContext& dc, CPar& var, const RowSpan& row);
    void DrawWaveSamples(IDrawingContext& dc, CPar& var, const RowSpan& row);
    void DrawContSamples(IDrawingContext& dc, CPar& var, const RowSpan& row);
    void DrawIntervals(IDrawingContext& dc, CPar& var, const RowSpan& row, bool bars);
    void DrawTimestamps(IDrawingContext& dc, CPar& var, const RowSpan& row);
    COLORREF DeviceColor(COLORREF color) const { return m_DeviceColors > 3 ? color : 0; }

    CQelDoc* m_Doc;
    I1DViewHost* m_Host;
    C1DPars3 m_Pars;
    std::vector<CPar*> m_Shown;
    std::vector<int> m_Counts;
};
