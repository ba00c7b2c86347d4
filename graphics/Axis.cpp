#include "graphics/Axis.h"

#include "platform/Helpers.h"
#include "analyses/numeric/AxisTicks.h"
#include "document/Par.h"
#include "graphics/Graph.h"
#include "platform/Archive.h"

#include <algorithm>
#include <climits>
#include <cmath>

QEL_IMPLEMENT_DYNAMIC(CAxis, CElement);

CAxis::CAxis(const DRect& rect, CParent* parent, double pixelsPerInch) : CElement(rect, parent, pixelsPerInch) {}

CGraph* CAxis::GetGraph() const
{
    return dynamic_cast<CGraph*>(m_pParent);
}

void CAxis::CreateFonts(int withAnchor)
{
    m_LabelFont = MakeElementFont(m_LabelFace, m_LabelSize, m_PixelsPerInch, m_LabelBold, m_LabelItalic,
                                  m_LabelUnderline, LabelEscapement());
    m_NumFont = MakeElementFont(m_NumFace, m_NumSize, m_PixelsPerInch, m_NumBold, m_NumItalic, m_NumUnderline);
    UpdateLayout();
    if (withAnchor) UpdateAnchor();
}

void CAxis::UpdatePen()
{
    m_LinePen = MakePointsPen(m_LineThickness, m_PixelsPerInch, m_LineColor);
}

void CAxis::SetPixelRect(const CRect& rect)
{
    DRect r;
    r.m_PixelsPerInch = m_PixelsPerInch;
    r.SetPixelRect(rect);
    SetRect(r);
}

void CAxis::SetScale(double pixelsPerInch)
{
    CElement::SetScale(pixelsPerInch);
    CreateFonts(0);
    UpdatePen();
}

void CAxis::ScaleFonts(double factor)
{
    m_LabelSize = AtLeastOnePoint(m_LabelSize * factor);
    m_NumSize = AtLeastOnePoint(m_NumSize * factor);
    CreateFonts(0);
    UpdatePosition(0);
}

void CAxis::ScaleTickSize(double factor)
{
    m_TickSize = m_TickSize * factor;
    if (!(m_TickSize >= 1.0)) m_TickSize = 1.0;
    UpdateLayout();
}

void CAxis::ExpandLabel()
{
    m_ExpandedLabel = m_Label;
    if (!m_pParent) return;
    for (const std::string& token : GetGraphicsHost().GetTokenNames()) {
        if (token.empty()) continue;
        const size_t pos = m_ExpandedLabel.find(token);
        if (pos == std::string::npos) continue;
        std::string value;
        m_pParent->ExpandToken(token, value);
        if (!value.empty()) m_ExpandedLabel.replace(pos, token.size(), value);
    }
}

int CAxis::Effective(int show) const
{
    if (show == SHOW_EDGE_ONLY && GetGraph() && !InEdgeCell()) return SHOW_NEVER;
    return show;
}

std::string CAxis::TickText(double v) const
{
    return FormatTickLabel(m_TickFormat, v);
}

void CAxis::ChooseSteps(double lo, double hi)
{
    double step = 1.0;
    int minor = 1;
    int decimals = 0;
    NiceTickStep(lo, hi, step, minor, decimals, 4);
    if (minor < 1) minor = 1;
    const double range = hi - lo;
    const auto unusable = [range](double s) { return !(s > 0.0) || range / s > kMaxAxisTicks; };
    if (m_MajorAuto || unusable(m_MajorStep)) m_MajorStep = step;
    MakeTickLabelFormat(m_MajorStep, m_TickFormat);
    if (m_MinorAuto || unusable(m_MinorStep) || m_MinorStep > m_MajorStep) m_MinorStep = m_MajorStep / minor;
    if (unusable(m_MinorStep)) m_MinorStep = m_MajorStep;
    m_FirstMajorTick = std::ceil(lo / m_MajorStep) * m_MajorStep;
}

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
    list.push_back(new CPar("Label font", m_LabelFace.c_str()));
    list.push_back(new CPar("Label font size", m_LabelSize));
    list.push_back(new CPar("Label font color", static_cast<int>(m_LabelColor)));
    list.push_back(new CPar("Label Bold", static_cast<short>(m_LabelBold), nullptr));
    list.push_back(new CPar("Label Italic", static_cast<short>(m_LabelItalic), nullptr));
    list.push_back(new CPar("Label Underline", static_cast<short>(m_LabelUnderline), nullptr));
    list.push_back(new CPar("Label from num.", m_LabelDistance));
}

void CAxis::ApplyLabelParameters(const CParList& list, size_t i)
{
    m_ShowLabel = list[i]->GetInt();
    m_Label = list[i + 1]->GetValueText();
    m_LabelFace = list[i + 2]->GetValueText();
    m_LabelSize = AtLeastOnePoint(list[i + 3]->GetDouble());
    m_LabelColor = static_cast<COLORREF>(list[i + 4]->GetInt());
    m_LabelBold = list[i + 5]->GetInt();
    m_LabelItalic = list[i + 6]->GetInt();
    m_LabelUnderline = list[i + 7]->GetInt();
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
    list.push_back(new CPar("Num. font", m_NumFace.c_str()));
    list.push_back(new CPar("Num. font Size", m_NumSize));
    list.push_back(new CPar("Num. font color", static_cast<int>(m_NumColor)));
    list.push_back(new CPar("Num. Bold", static_cast<short>(m_NumBold), nullptr));
    list.push_back(new CPar("Num. Italic", static_cast<short>(m_NumItalic), nullptr));
    list.push_back(new CPar("Show Line", m_ShowLine, lineChoices));
    list.push_back(new CPar("Line thickness", m_LineThickness));
    list.push_back(new CPar("Line Color", static_cast<int>(m_LineColor)));
    list.push_back(new CPar("Tick size (pts)", m_TickSize));
    list.push_back(new CPar("Ticks style", m_TicksStyle, ticksChoices));
}

void CAxis::ApplyScaleParameters(const CParList& list, size_t i)
{
    m_MajorAuto = list[i]->GetInt();
    m_MajorStep = list[i + 1]->GetDouble();
    m_MinorAuto = list[i + 2]->GetInt();
    m_MinorStep = list[i + 3]->GetDouble();
    m_MultiplyBy = list[i + 4]->GetDouble();
    if (m_MultiplyBy == 0.0) m_MultiplyBy = 1.0;
    m_ShowNumerics = list[i + 5]->GetInt();
    m_NumFace = list[i + 6]->GetValueText();
    m_NumSize = AtLeastOnePoint(list[i + 7]->GetDouble());
    m_NumColor = static_cast<COLORREF>(list[i + 8]->GetInt());
    m_NumBold = list[i + 9]->GetInt();
    m_NumItalic = list[i + 10]->GetInt();
    m_ShowLine = list[i + 11]->GetInt();
    m_LineThickness = list[i + 12]->GetDouble();
    m_LineColor = static_cast<COLORREF>(list[i + 13]->GetInt());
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

int CAxis::TextPixels(int chars, int charPixels, int percent)
{
    // A million characters is beyond any label; the bound keeps the product
    // inside 64 bits.
    const long long n = std::clamp(chars, 0, 1 << 20);
    return SumPixels({n * charPixels * percent / 100});
}

void CAxis::SerializeLabelPart(CArchive& ar)
{
    ExchangeField(ar, m_ShowLabel);
    ExchangeField(ar, m_Label);
    ExchangeField(ar, m_LabelFace);
    ExchangeField(ar, m_LabelSize);
    ExchangeField(ar, m_LabelColor);
    ExchangeField(ar, m_LabelBold);
    ExchangeField(ar, m_LabelItalic);
    ExchangeField(ar, m_LabelUnderline);
    int unused = 0; // written as 0, dropped when read
    ExchangeField(ar, unused);
    ExchangeField(ar, m_LabelDistance);
    if (ar.IsLoading()) m_LabelSize = AtLeastOnePoint(m_LabelSize);
}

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
    ExchangeField(ar, m_NumFace);
    ExchangeField(ar, m_NumSize);
    ExchangeField(ar, m_NumColor);
    ExchangeField(ar, m_NumItalic);
    ExchangeField(ar, m_NumBold);
    ExchangeField(ar, m_NumUnderline);
    ExchangeField(ar, m_ShowLine);
    ExchangeField(ar, m_LineColor);
    ExchangeField(ar, m_LineThickness);
    ExchangeField(ar, m_TickSize);
    ExchangeField(ar, m_TicksStyle);
    if (ar.IsLoading()) m_NumSize = AtLeastOnePoint(m_NumSize);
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
    d.face = m_LabelFace;
    d.fontSize = m_LabelSize;
    d.color = m_LabelColor;
    d.bold = m_LabelBold;
    d.italic = m_LabelItalic;
    d.underline = m_LabelUnderline;
    d.showLabel = m_ShowLabel;
    d.distance = m_LabelDistance;
    return d;
}

void CAxis::SetLabelData(const CAxisLabelData& d)
{
    m_Label = d.text;
    m_LabelFace = d.face;
    m_LabelSize = AtLeastOnePoint(d.fontSize);
    m_LabelColor = d.color;
    m_LabelBold = d.bold;
    m_LabelItalic = d.italic;
    m_LabelUnderline = d.underline;
    m_ShowLabel = d.showLabel;
    m_LabelDistance = d.distance;
}

CAxisLineData CAxis::GetLineData() const
{
    return {m_LineThickness, m_TickSize, m_TicksStyle, m_LineColor, m_ShowLine};
}

void CAxis::SetLineData(const CAxisLineData& d)
{
    m_LineThickness = d.thickness;
    m_TickSize = d.tickSize;
    m_TicksStyle = d.ticksStyle;
    m_LineColor = d.color;
    m_ShowLine = d.showLine;
}

CAxisNumericsData CAxis::GetNumericsData() const
{
    CAxisNumericsData d;
    d.face = m_NumFace;
    d.fontSize = m_NumSize;
    d.color = m_NumColor;
    d.bold = m_NumBold;
    d.italic = m_NumItalic;
    d.underline = m_NumUnderline;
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
    m_NumFace = d.face;
    m_NumSize = AtLeastOnePoint(d.fontSize);
    m_NumColor = d.color;
    m_NumBold = d.bold;
    m_NumItalic = d.italic;
    m_NumUnderline = d.underline;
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
    d.width = std::fabs(m_Anchor.Width());
    d.height = std::fabs(m_Anchor.Height());
    return d;
}

void CAxis::SetAxisCoordData(const CCoordData& d)
{
    SetCoordData(d);
    m_Anchor.right = d.x + d.width;
    m_Anchor.bottom = d.y + d.height;
}

void CAxis::KeepIfClose(double& stored, double computed)
{
    const double scale = std::max({1.0, std::fabs(stored), std::fabs(computed)});
    if (!(std::fabs(stored - computed) <= 1e-9 * scale)) stored = computed;
}

double CAxis::AlignFraction(int align)
{
    if (align == ALIGN_CENTER) return 0.5;
    if (align == ALIGN_FAR) return 1.0;
    return 0.0;
}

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
