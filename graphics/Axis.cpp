/*
 * Holds the state and arithmetic that both axes of a graph share, while the derived axes supply
 * the layout, the tick computation and the edge-cell test. Fonts, pen, expanded label and tick
 * steps are derived from stored specs, so a change to a spec shows only after the matching
 * rebuild: CreateFonts, UpdatePen, ExpandLabel or ComputeTicks. Tick steps go through ChooseSteps
 * for the range and ApplyDensityRules for the pixel scale. The parameter lists, the archive record
 * and the sheet structures are three separate routes to the same fields, and the first two depend
 * on a fixed order.
 */
#include "graphics/Axis.h"

#include "platform/Helpers.h"
#include "document/Par.h"
#include "graphics/AxisTicks.h"
#include "graphics/Graph.h"
#include "platform/Archive.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

QEL_IMPLEMENT_DYNAMIC(CAxis, CElement);

// Fonts and pen are not built here: CreateFonts calls UpdateLayout, which is pure virtual until
// the derived class is constructed.
CAxis::CAxis(const DRect& rect, CParent* parent, double pixelsPerInch) : CElement(rect, parent, pixelsPerInch) {}

// Null when the parent is missing or is not a CGraph, so callers must test the result.
CGraph* CAxis::GetGraph() const
{
    return dynamic_cast<CGraph*>(m_pParent);
}

// The fonts come before UpdateLayout so that a layout measuring them sees the new ones. SetScale
// and ScaleFonts pass 0 and leave the anchor alone.
void CAxis::CreateFonts(int withAnchor)
{
    m_LabelFont = MakeElementFont(m_LabelFontSpec, m_PixelsPerInch, LabelEscapement());
    m_NumFont = MakeElementFont(m_NumFontSpec, m_PixelsPerInch);
    UpdateLayout();
    if (withAnchor) UpdateAnchor();
}

// The pen is a copy of m_Line at the current scale. SetLineData, ApplyScaleParameters and
// SerializeScalePart change m_Line without coming here, so the pen has to be rebuilt after them.
void CAxis::UpdatePen()
{
    m_LinePen = MakePointsPen(m_Line, m_PixelsPerInch);
}

void CAxis::SetPixelRect(const CRect& rect)
{
    DRect r;
    // The scale must be in place before SetPixelRect, which needs it to turn pixels into the
    // rectangle's own units.
    r.m_PixelsPerInch = m_PixelsPerInch;
    r.SetPixelRect(rect);
    SetRect(r);
}

void CAxis::SetScale(double pixelsPerInch)
{
    // The base class takes the new scale first, because the fonts and the pen below are sized from
    // m_PixelsPerInch.
    CElement::SetScale(pixelsPerInch);
    CreateFonts(0);
    UpdatePen();
}

void CAxis::ScaleFonts(double factor)
{
    m_LabelFontSpec.size = AtLeastOnePoint(m_LabelFontSpec.size * factor);
    m_NumFontSpec.size = AtLeastOnePoint(m_NumFontSpec.size * factor);
    CreateFonts(0);
    UpdatePosition(0);
}

void CAxis::ScaleTickSize(double factor)
{
    m_TickSize = m_TickSize * factor;
    // Written as a negated comparison so that a NaN also becomes 1. A size of 4 scaled by 0.2
    // gives 0.8 and is raised to 1.
    if (!(m_TickSize >= 1.0)) m_TickSize = 1.0;
    UpdateLayout();
}

// Starts again from m_Label each time, so repeated calls do not pile up. Tokens are looked for in
// the text already expanded, which means a value put in for one token can itself contain a later
// token and be expanded in turn.
void CAxis::ExpandLabel()
{
    m_ExpandedLabel = m_Label;
    if (!m_pParent) return;
    for (const std::string& token : GetGraphicsHost().GetTokenNames()) {
        // An empty token would be found at position 0 and its value inserted before the label.
        if (token.empty()) continue;
        const size_t pos = m_ExpandedLabel.find(token);
        if (pos == std::string::npos) continue;
        std::string value;
        m_pParent->ExpandToken(token, value);
        if (!value.empty()) m_ExpandedLabel.replace(pos, token.size(), value);
    }
}

// Without a graph there is no edge cell to ask about, so the mode comes back unchanged and "edge
// only" still counts as shown, being non-zero.
int CAxis::Effective(int show) const
{
    if (show == SHOW_EDGE_ONLY && GetGraph() && !InEdgeCell()) return SHOW_NEVER;
    return show;
}

std::string CAxis::TickText(double v) const
{
    return FormatTickLabel(m_TickFormat, v);
}

const AxisTickLengths& CAxis::MeasureTickNumbers(double first, double step, double last) const
{
    struct Kept {
        std::string format;
        double first = 0.0;
        double step = 0.0;
        double last = 0.0;
        bool known = false;
        AxisTickLengths lengths;
    };
    // Four slots per thread, refilled in turn. The returned reference points into a slot, so later
    // measurements can overwrite what it shows. The format is part of the key because the same
    // tick has another length under another format.
    thread_local std::array<Kept, 4> kept;
    thread_local size_t next = 0;
    // Compared as bits: a NaN bound is the same bound again.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Kept& k : kept)
        if (k.known && k.format == m_TickFormat && same(k.first, first) && same(k.step, step) && same(k.last, last))
            return k.lengths;
    Kept& k = kept[next];
    next = (next + 1) % kept.size();
    // The slot stays unknown until its key is complete, so if filling it throws, half-built
    // lengths are never matched.
    k.known = false;
    AxisTickLengths& lengths = k.lengths;
    lengths.each.clear();
    lengths.extremes.clear();
    ForEachTick(first, step, last, false, [&](double v, int) {
        const int chars = static_cast<int>(CountUtf8Characters(TickText(v)));
        lengths.each.push_back(chars);
        // Ticks 0, 5 and 10 have lengths 1, 1 and 2, giving the extremes {1, 0, 5} and {2, 10,
        // 10}. Few distinct lengths occur, so a linear search is enough.
        const auto found = std::find_if(lengths.extremes.begin(), lengths.extremes.end(),
                                        [chars](const AxisTickLengths::Extremes& l) { return l.chars == chars; });
        if (found == lengths.extremes.end())
            lengths.extremes.push_back({chars, v, v});
        else
            found->last = v;
    });
    k.format = m_TickFormat;
    k.first = first;
    k.step = step;
    k.last = last;
    k.known = true;
    return lengths;
}

// For 0..100 the automatic choice is a major step of 20 split in 2, so a minor step of 10. The
// results overwrite the members, which therefore hold the last computed steps while the automatic
// flags are on.
void CAxis::ChooseSteps(double lo, double hi)
{
    double step = 1.0;
    int minor = 1;
    int decimals = 0;
    NiceTickStep(lo, hi, step, minor, decimals, 4);
    if (minor < 1) minor = 1;
    const double range = hi - lo;
    // Catches zero, negative and NaN steps as well as crowded ones: a step of 0.005 over a range
    // of 100 needs 20000 ticks, above the limit of 10000.
    const auto unusable = [range](double s) { return !(s > 0.0) || range / s > kMaxAxisTicks; };
    if (m_MajorAuto || unusable(m_MajorStep)) m_MajorStep = step;
    // The format follows the major step finally chosen, so this must come after a fixed step has
    // been accepted or replaced.
    MakeTickLabelFormat(m_MajorStep, m_TickFormat);
    if (m_MinorAuto || unusable(m_MinorStep) || m_MinorStep > m_MajorStep) m_MinorStep = m_MajorStep / minor;
    // Dividing can itself pass the limit: a fixed major step of 0.015 over 100 is accepted, but
    // half of it gives about 13333 ticks, so the minor step falls back to the major one.
    if (unusable(m_MinorStep)) m_MinorStep = m_MajorStep;
    // The first multiple of the step at or above lo: with lo = -30 and a step of 20, ceil(-1.5) =
    // -1 gives -20.
    m_FirstMajorTick = std::ceil(lo / m_MajorStep) * m_MajorStep;
}

// With 0.5 pixels per unit, a major step of 6 and a minor step of 1, the major ticks lie 3 pixels
// apart, so the steps double to 12 and 2. Minor ticks 1 pixel apart are still too close, so the
// minor step becomes 6, which is 3 pixels and stays. When even half the major step is under 2
// pixels, the minor step equals the major one.
void CAxis::ApplyDensityRules(double s)
{
    if (s * m_MajorStep < 4.0) {
        m_MajorStep *= 2.0;
        m_MinorStep *= 2.0;
    }
    if (s * m_MinorStep < 3.0) {
        m_MinorStep = m_MajorStep * 0.5;
        if (m_MinorStep * s < 2.0) m_MinorStep = m_MajorStep;
    }
}

void CAxis::FillLabelParameters(CParList& list, const char* showChoices) const
{
    list.push_back(new CPar("Show Label", m_ShowLabel, showChoices));
    list.push_back(new CPar("Label", m_Label.c_str()));
    list.push_back(new CPar("Label font", m_LabelFontSpec.face.c_str()));
    list.push_back(new CPar("Label font size", m_LabelFontSpec.size));
    list.push_back(new CPar("Label font color", static_cast<int>(m_LabelFontSpec.color)));
    list.push_back(new CPar("Label Bold", static_cast<short>(m_LabelFontSpec.bold), nullptr));
    list.push_back(new CPar("Label Italic", static_cast<short>(m_LabelFontSpec.italic), nullptr));
    list.push_back(new CPar("Label Underline", static_cast<short>(m_LabelFontSpec.underline), nullptr));
    list.push_back(new CPar("Label from num.", m_LabelDistance));
}

// Entries are read by position, i being the index of "Show Label". An entry added, removed or
// moved in FillLabelParameters must change here too, and so must the offsets of whatever follows
// the group.
void CAxis::ApplyLabelParameters(const CParList& list, size_t i)
{
    m_ShowLabel = list[i]->GetInt();
    m_Label = list[i + 1]->GetValueText();
    m_LabelFontSpec.face = list[i + 2]->GetValueText();
    m_LabelFontSpec.size = AtLeastOnePoint(list[i + 3]->GetDouble());
    m_LabelFontSpec.color = static_cast<COLORREF>(list[i + 4]->GetInt());
    m_LabelFontSpec.bold = list[i + 5]->GetInt();
    m_LabelFontSpec.italic = list[i + 6]->GetInt();
    m_LabelFontSpec.underline = list[i + 7]->GetInt();
    m_LabelDistance = list[i + 8]->GetDouble();
}

void CAxis::FillScaleParameters(CParList& list, const char* numericsChoices, const char* lineChoices,
                                const char* ticksChoices) const
{
    list.push_back(new CPar("Major unit", static_cast<short>(m_MajorAuto), "Auto"));
    list.push_back(new CPar("Major unit value", m_MajorStep));
    list.push_back(new CPar("Minor unit", static_cast<short>(m_MinorAuto), "Auto"));
    list.push_back(new CPar("Minor unit value", m_MinorStep));
    list.push_back(new CPar("Multiply by", m_MultiplyBy));
    list.push_back(new CPar("Show numerics", m_ShowNumerics, numericsChoices));
    list.push_back(new CPar("Num. font", m_NumFontSpec.face.c_str()));
    list.push_back(new CPar("Num. font Size", m_NumFontSpec.size));
    list.push_back(new CPar("Num. font color", static_cast<int>(m_NumFontSpec.color)));
    list.push_back(new CPar("Num. Bold", static_cast<short>(m_NumFontSpec.bold), nullptr));
    list.push_back(new CPar("Num. Italic", static_cast<short>(m_NumFontSpec.italic), nullptr));
    list.push_back(new CPar("Show Line", m_ShowLine, lineChoices));
    list.push_back(new CPar("Line thickness", m_Line.thickness));
    list.push_back(new CPar("Line Color", static_cast<int>(m_Line.color)));
    list.push_back(new CPar("Tick size (pts)", m_TickSize));
    list.push_back(new CPar("Ticks style", m_TicksStyle, ticksChoices));
}

// Reads the 16 entries of FillScaleParameters by position. The underline and distance of the
// numbers are not in the list and keep their values.
void CAxis::ApplyScaleParameters(const CParList& list, size_t i)
{
    m_MajorAuto = list[i]->GetInt();
    m_MajorStep = list[i + 1]->GetDouble();
    m_MinorAuto = list[i + 2]->GetInt();
    m_MinorStep = list[i + 3]->GetDouble();
    m_MultiplyBy = list[i + 4]->GetDouble();
    // Zero stands for no scaling; other factors, negative ones included, are taken as given.
    if (m_MultiplyBy == 0.0) m_MultiplyBy = 1.0;
    m_ShowNumerics = list[i + 5]->GetInt();
    m_NumFontSpec.face = list[i + 6]->GetValueText();
    m_NumFontSpec.size = AtLeastOnePoint(list[i + 7]->GetDouble());
    m_NumFontSpec.color = static_cast<COLORREF>(list[i + 8]->GetInt());
    m_NumFontSpec.bold = list[i + 9]->GetInt();
    m_NumFontSpec.italic = list[i + 10]->GetInt();
    m_ShowLine = list[i + 11]->GetInt();
    m_Line.thickness = list[i + 12]->GetDouble();
    m_Line.color = static_cast<COLORREF>(list[i + 13]->GetInt());
    m_TickSize = list[i + 14]->GetDouble();
    m_TicksStyle = list[i + 15]->GetInt();
}

int CAxis::SumPixels(std::initializer_list<long long> terms)
{
    long long sum = 0;
    for (long long t : terms)
        sum += t; // each term is an int: a few of them never overflow
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// 5 characters of 7 pixels at 90 percent give 3150 / 100 = 31, the fraction being dropped. A
// negative count is treated as 0.
int CAxis::TextPixels(int chars, int charPixels, int percent)
{
    // A million characters is beyond any label; the bound keeps the product
    // inside 64 bits.
    const long long n = std::clamp(chars, 0, 1 << 20);
    return SumPixels({n * charPixels * percent / 100});
}

// The order and types of these calls are the stored layout, for reading and writing alike; moving
// or dropping one makes existing records read wrongly.
void CAxis::SerializeLabelPart(CArchive& ar)
{
    ExchangeField(ar, m_ShowLabel);
    ExchangeField(ar, m_Label);
    ExchangeField(ar, m_LabelFontSpec.face);
    ExchangeField(ar, m_LabelFontSpec.size);
    ExchangeField(ar, m_LabelFontSpec.color);
    ExchangeField(ar, m_LabelFontSpec.bold);
    ExchangeField(ar, m_LabelFontSpec.italic);
    ExchangeField(ar, m_LabelFontSpec.underline);
    int unused = 0; // written as 0, dropped when read
    ExchangeField(ar, unused);
    ExchangeField(ar, m_LabelDistance);
    // Only a loaded size needs the limit here, since the other setters apply it themselves.
    if (ar.IsLoading()) m_LabelFontSpec.size = AtLeastOnePoint(m_LabelFontSpec.size);
}

// Italic comes before bold here, unlike in the label part, and colour before thickness. Both are
// part of the stored layout and must not be tidied. The reserved integers are kept in members, so
// a value read is written back unchanged.
void CAxis::SerializeScalePart(CArchive& ar)
{
    ExchangeField(ar, m_MajorAuto);
    ExchangeField(ar, m_MajorStep);
    ExchangeField(ar, m_MinorAuto);
    ExchangeField(ar, m_MinorStep);
    ExchangeField(ar, m_ShowNumerics);
    ExchangeField(ar, m_NumericsDistance);
    ExchangeField(ar, m_FirstMajorTick);
    ExchangeField(ar, m_AxisReservedInt1);
    ExchangeField(ar, m_MultiplyBy);
    ExchangeField(ar, m_AxisReservedInt2);
    ExchangeField(ar, m_NumFontSpec.face);
    ExchangeField(ar, m_NumFontSpec.size);
    ExchangeField(ar, m_NumFontSpec.color);
    ExchangeField(ar, m_NumFontSpec.italic);
    ExchangeField(ar, m_NumFontSpec.bold);
    ExchangeField(ar, m_NumFontSpec.underline);
    ExchangeField(ar, m_ShowLine);
    ExchangeField(ar, m_Line.color);
    ExchangeField(ar, m_Line.thickness);
    ExchangeField(ar, m_TickSize);
    ExchangeField(ar, m_TicksStyle);
    if (ar.IsLoading()) m_NumFontSpec.size = AtLeastOnePoint(m_NumFontSpec.size);
}

void CAxis::SerializeReservedTail(CArchive& ar)
{
    for (double& v : m_AxisReservedDoubles) ExchangeField(ar, v);
    for (std::string& s : m_AxisReservedStrings) ExchangeField(ar, s);
}

CAxisLabelData CAxis::GetLabelData() const
{
    CAxisLabelData d;
    d.text = m_Label;
    d.font = m_LabelFontSpec;
    d.showLabel = m_ShowLabel;
    d.distance = m_LabelDistance;
    return d;
}

// m_ExpandedLabel and the label font still show the old data until ExpandLabel and CreateFonts are
// called.
void CAxis::SetLabelData(const CAxisLabelData& d)
{
    m_Label = d.text;
    m_LabelFontSpec = d.font;
    m_LabelFontSpec.size = AtLeastOnePoint(m_LabelFontSpec.size);
    m_ShowLabel = d.showLabel;
    m_LabelDistance = d.distance;
}

CAxisLineData CAxis::GetLineData() const
{
    return {m_Line, m_TickSize, m_TicksStyle, m_ShowLine};
}

void CAxis::SetLineData(const CAxisLineData& d)
{
    m_Line = d.line;
    m_TickSize = d.tickSize;
    m_TicksStyle = d.ticksStyle;
    m_ShowLine = d.showLine;
}

CAxisNumericsData CAxis::GetNumericsData() const
{
    CAxisNumericsData d;
    d.font = m_NumFontSpec;
    d.showNumerics = m_ShowNumerics;
    d.multiplyBy = m_MultiplyBy;
    d.majorAuto = m_MajorAuto;
    d.majorStep = m_MajorStep;
    d.minorAuto = m_MinorAuto;
    d.minorStep = m_MinorStep;
    d.distance = m_NumericsDistance;
    return d;
}

void CAxis::SetNumericsData(const CAxisNumericsData& d)
{
    m_NumFontSpec = d.font;
    m_NumFontSpec.size = AtLeastOnePoint(m_NumFontSpec.size);
    m_ShowNumerics = d.showNumerics;
    m_MultiplyBy = d.multiplyBy;
    m_MajorAuto = d.majorAuto;
    m_MajorStep = d.majorStep;
    m_MinorAuto = d.minorAuto;
    m_MinorStep = d.minorStep;
    m_NumericsDistance = d.distance;
}

CCoordData CAxis::GetAxisCoordData()
{
    CCoordData d = GetCoordData();
    // The anchor's corners may lie in either order, so its extents can be negative; the page gets
    // plain sizes.
    d.width = std::fabs(m_Anchor.Width());
    d.height = std::fabs(m_Anchor.Height());
    return d;
}

void CAxis::SetAxisCoordData(const CCoordData& d)
{
    // The base placement goes first, so that the far edges set below are the ones that remain: x =
    // 1 with width 3 puts the right edge at 4.
    SetCoordData(d);
    m_Anchor.right = d.x + d.width;
    m_Anchor.bottom = d.y + d.height;
}

double CAxis::AlignFraction(int align)
{
    if (align == ALIGN_CENTER) return 0.5;
    if (align == ALIGN_FAR) return 1.0;
    return 0.0;
}

// Has to run before ChooseSteps sees the edited steps, as that replaces a bad step silently and
// nothing would be left to report. Setting the flag keeps the step automatic for later ranges too.
// The negated tests also catch NaN.
void CAxis::CheckStepsAfterEdit()
{
    if (!(m_MajorStep > 0.0)) {
        ShowMessage("%s", "Major Numeric step cannot be zero or negative.\nMajor step will be computed by Velmora");
        m_MajorAuto = 1;
        ComputeTicks();
    }
    if (!(m_MinorStep > 0.0)) {
        ShowMessage("%s", "Minor Numeric step cannot be zero or negative.\nMinor step will be computed by Velmora");
        m_MinorAuto = 1;
        ComputeTicks();
    }
}
