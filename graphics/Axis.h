#pragma once
#include <initializer_list>
// What the X and Y axes of a graph share: the label with its tokens, the
// numbers, the line and ticks, the tick steps and the density rules that
// thin them out when the axis is short. Distances and sizes are in points.

#include "graphics/Element.h"

#include <string>
#include <vector>

class CGraph;

// Show modes of the label, the numbers and the line.
enum : int { SHOW_NEVER = 0, SHOW_ALWAYS = 1, SHOW_EDGE_ONLY = 2 };

// More ticks than this on one axis are never drawn: a fixed step that would
// need them gives way to the automatic step.
inline constexpr double kMaxAxisTicks = 1e4;

// The lengths of the numbers of an axis's ticks (CAxis::MeasureTickNumbers).
struct AxisTickLengths {
    // Each tick's, in order.
    std::vector<int> each;
    // For each length among them, its first and its last tick.
    struct Extremes {
        int chars = 0;
        double first = 0.0;
        double last = 0.0;
    };
    std::vector<Extremes> extremes;
};

class CAxis : public CElement {
    QEL_DECLARE_DYNAMIC(CAxis);

public:
    CAxis(const DRect& rect, CParent* parent, double pixelsPerInch);

    void SetPixelRect(const CRect& rect) override;
    void SetScale(double pixelsPerInch) override;
    void ScaleFonts(double factor) override;

    // Rebuilds both fonts and the layout; with the flag the anchor follows.
    void CreateFonts(int withAnchor);
    // Margins, overhangs, label estimates and the axis's own size.
    virtual void UpdateLayout() = 0;
    // Steps, tick format and first major tick for the current range.
    virtual void ComputeTicks() = 0;
    // The label with the first occurrence of each token filled in by the
    // parent graph; a token without a value stays as written.
    void ExpandLabel();
    // Tick length times the factor, at least one point.
    void ScaleTickSize(double factor);
    void UpdatePen();

    const std::string& GetExpandedLabel() const { return m_ExpandedLabel; }
    const CFont& GetLabelFont() const { return m_LabelFont; }
    const CFont& GetNumericsFont() const { return m_NumFont; }
    CGraph* GetGraph() const;

    std::string m_Label;
    std::string m_ExpandedLabel;
    double m_MultiplyBy = 1.0;
    FontSpec m_LabelFontSpec;
    CFont m_LabelFont;
    CPen m_LinePen;
    int m_ShowLabel = SHOW_ALWAYS;
    int m_AxisReservedInt1 = 0;
    int m_ShowNumerics = SHOW_ALWAYS;
    int m_MajorAuto = 1;
    int m_MinorAuto = 1;
    double m_MajorStep = 5.0;
    double m_MinorStep = 1.0;
    double m_NumericsDistance = 0.5;
    double m_LabelDistance = 0.5;
    double m_FirstMajorTick = 0.0;
    FontSpec m_NumFontSpec;
    CFont m_NumFont;
    std::string m_TickFormat;
    int m_AxisReservedInt2 = 0;
    LineSpec m_Line; // drawn solid
    double m_TickSize = 4.0;
    int m_TicksStyle = 0;
    int m_ShowLine = SHOW_ALWAYS;
    int m_LabelLineHeight = 0; // pixels
    double m_Minimum = 0.0;    // data units
    double m_Maximum = 1.0;
    double m_AxisReservedDoubles[4] = {0.0, 0.0, 0.0, 0.0};
    std::string m_AxisReservedStrings[2];

protected:
    // Inches the axis takes across its line (an X axis' height, a Y axis'
    // width) from its last layout. Placing keeps this size, never the
    // difference of two placed edges, whose lowest bits depend on where the
    // axis lay before (a template read back must place it where it was).
    // Negative before the first layout.
    double m_Across = -1.0;
    double AcrossOr(double fallback) const { return m_Across >= 0.0 ? m_Across : fallback; }
    // Escapement of the label font in tenths of a degree.
    virtual int LabelEscapement() const { return 0; }
    // Whether the cell being drawn shows the parts set to "edge only".
    virtual bool InEdgeCell() const = 0;

    // Show mode as drawn: "edge only" counts as never outside the edge cell.
    int Effective(int show) const;
    // Calls f(v, i) for v = first, first + step, ... (i counting from 0)
    // while v <= last, or v < last when strict; never more than the tick
    // limit, and no further once the step vanishes against v.
    template <class F> static void ForEachTick(double first, double step, double last, bool strict, F f)
    {
        if (!(step > 0.0)) return;
        double v = first;
        for (int i = 0; (strict ? v < last : v <= last) && i <= static_cast<int>(kMaxAxisTicks); ++i) {
            f(v, i);
            const double next = v + step;
            if (next == v) break;
            v = next;
        }
    }
    // Share of the width (or height) that lies before the anchored point;
    // an unknown alignment counts as near, as the anchor is computed.
    static double AlignFraction(int align);
    // Points to pixels at the axis's scale.
    int Px(double points) const { return InchesToPixels(points / 72.0); }
    // Layout sums of pixel sizes, which stored sizes of any magnitude push
    // beyond the int range: added wide, then limited to it.
    static int SumPixels(std::initializer_list<long long> terms);
    // The width of chars characters of charPixels each, at percent of it.
    static int TextPixels(int chars, int charPixels, int percent);
    // The tick format applied to v, trailing zeros cut.
    std::string TickText(double v) const;
    // The lengths (in characters) of the numbers of the ticks
    // ForEachTick(first, step, last, false) gives: each tick's, in order,
    // and for each length among them its first and its last tick. Each
    // change of the fonts measures the same numbers again (fonts that shrink
    // to fit a page do it up to 50 times a drawing, for up to kMaxAxisTicks
    // ticks), and each axis read from a stream measures the ticks its copy
    // measured: the lengths of the last few sets of ticks measured on the
    // thread are kept. Valid until the next call.
    const AxisTickLengths& MeasureTickNumbers(double first, double step, double last) const;
    // The steps for the range lo..hi in shown units; fixed steps that are not
    // positive, that would give too many ticks, or a minor step above the
    // major one, give way to the automatic steps.
    void ChooseSteps(double lo, double hi);
    // The stored steps grow while ticks lie closer than a few pixels.
    void ApplyDensityRules(double pixelsPerUnit);
    // The label entries and the step, number, line and tick entries of the
    // parameter lists (9 and 16 entries), in the order both axes use.
    void FillLabelParameters(CParList& list, const char* showChoices) const;
    void ApplyLabelParameters(const CParList& list, size_t first);
    void FillScaleParameters(CParList& list, const char* numericsChoices, const char* lineChoices,
                             const char* ticksChoices) const;
    void ApplyScaleParameters(const CParList& list, size_t first);
    // The same groups of the record, and its reserved tail.
    void SerializeLabelPart(CArchive& ar);
    void SerializeScalePart(CArchive& ar);
    void SerializeReservedTail(CArchive& ar);
    // Field sets of the sheets.
    CAxisLabelData GetLabelData() const;
    void SetLabelData(const CAxisLabelData& d);
    CAxisLineData GetLineData() const;
    void SetLineData(const CAxisLineData& d);
    CAxisNumericsData GetNumericsData() const;
    void SetNumericsData(const CAxisNumericsData& d);
    // The location page: the placement with the absolute anchor size; on
    // the way back the anchor's size is taken as given.
    CCoordData GetAxisCoordData();
    void SetAxisCoordData(const CCoordData& d);
    // A step left zero or negative by the sheet becomes automatic again,
    // with a message.
    void CheckStepsAfterEdit();
};
