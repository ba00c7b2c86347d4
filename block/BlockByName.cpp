// Changing a block by name and text (scripts' ModifyTemplate), and the small
// helpers other parts call by name: titles, ranges fitted to a document,
// default axis titles and styles, outdated default templates.
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <memory>

#include "analyses/ParameterNames.h"
#include "analyses/DefaultParameters.h"
#include "platform/Helpers.h"
#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"
#include "platform/Options.h"
#include "platform/Reporting.h"

namespace {

// Used with its negative to start a colour range inverted (minimum at the largest double, maximum
// at the smallest), so that no real data range can be mistaken for it.
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Each of these formats takes the parameter name first and the refused text second, the order in
// which ReportRefusal passes them.
const char* const kNotValid = "Unable to modify parameter '%s': '%s' is not a valid parameter value.";
const char* const kNotValidColumns = "Unable to modify parameter '%s': '%s' in not a valid parameter value.";
const char* const kNotNumber = "Parameter '%s': Unable to convert '%s' to number.";

// Leading digits as the C library's atoi reads them, without its overflow.
long LeadingInteger(const std::string& text)
{
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would be taken for this one's.
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // Text without leading digits gives 0, and "12 columns" gives 12; a number too big for a long
    // is held at the nearest limit, so a caller's range check still refuses it.
    return errno == ERANGE ? (v > 0 ? LONG_MAX : LONG_MIN) : v;
}

// Index of text in the choices (ending at the first null), -1 when absent.
int IndexOf(const std::string& text, const std::array<const char*, 4>& choices)
{
    // Shorter lists leave the rest of the four places null, and comparing a string with a null
    // pointer is undefined, so the null test has to end the loop first. The match is exact, case
    // included.
    for (size_t i = 0; i < choices.size() && choices[i]; ++i)
        if (text == choices[i])
            return static_cast<int>(i);
    return -1;
}

// The colour of a list index given as text; false for anything else.
bool ColorFromIndex(const std::string& text, COLORREF& color)
{
    int index = 0;
    const std::vector<std::uint32_t>& table = GetCoreOptions().m_ColorTable;
    // The range test comes before the table is read, and color is written after every test has
    // passed, so a refusal leaves the caller's colour alone. With 16 entries "15" is taken and
    // "16" is not.
    if (text.empty() || !ParseIntStrict(text, index) || index < 0 || index >= static_cast<int>(table.size()))
        return false;
    color = table[static_cast<size_t>(index)];
    return true;
}

} // namespace

// Returns 0 so that a caller can report and refuse in one return statement.
int CBlock::ReportRefusal(const char* format, const std::string& name, const std::string& text)
{
    ShowMessage(format, name.c_str(), text.c_str());
    return 0;
}

// ---------------------------------------------------------------------------
// By name

int CBlock::ModifyParameter(const std::string& name, const std::string& text)
{
    // The analysis parameters are searched first; a name that is not among them goes on to
    // SetParameterByName, which knows the block's own fields and the "element|parameter" names of
    // the graph.
    CPar* par = FindParameter(ParameterName::FromText(name.c_str()));
    if (!par)
        return SetParameterByName(name, text);

    struct Table {
        ParameterName list;
        ParameterName type;
        const char* message;
        const char* advice;
    };
    // Pairs each parameter that can hold several entries with the one whose value decides whether
    // it may.
    static const Table kTables[] = {
        {ParamName::kReference, ParamName::kRefType,
         "The 'Ref. type' value is 'Fixed' and does not support multiple references.",
         "Please change 'Ref. type' to 'Table (row)' or 'Table (col)."},
        {ParamName::kIntervalFilter, ParamName::kIntFilterType,
         "The 'Int. filter type' value is 'Fixed' and does not support multiple filters.",
         "Please change 'Int. filter type' to 'Table (row)' or 'Table (col)."},
    };
    for (const Table& t : kTables) {
        const CPar* typePar = FindParameter(t.type);
        // Without the type parameter in the list there is nothing to decide by, and the text is
        // then set as an ordinary value below.
        if (name != t.list || !typePar)
            continue;
        // Above 0 the parameter is a table and the text becomes its entries: "A+B" gives two. The
        // old entries are deleted first, so the text replaces the list instead of adding to it,
        // and an empty text leaves no entries.
        if (typePar->GetInt() > 0) {
            // The whole text, however long, split at "+"; empty pieces are skipped.
            std::vector<std::string> pieces;
            SplitText(text, "+", pieces);
            DeleteParameters(par->m_SubValues);
            for (const std::string& piece : pieces)
                par->m_SubValues.push_back(new CPar(ParamName::kEntryRef, piece.c_str()));
            return 1;
        }
        // With a fixed type several names are refused before anything is changed; a single one
        // falls through to the ordinary value below.
        if (text.find('+') != std::string::npos) {
            ShowMessage("%s", t.message);
            ShowMessage("%s", t.advice);
            return 0;
        }
    }

    // A refused text leaves the parameter as it was.
    const double value = par->m_Value;
    // These copies are taken before SetValueFromText, which may have written some of the fields by
    // the time it refuses.
    const int intValue = par->m_IntValue;
    const std::string oldText = par->m_Text;
    CErrorReporting errors;
    if (par->SetValueFromText(text, &errors)) {
        // The page's title shows the new Title at once, an empty one too:
        // a block written next holds one title, the one it reads back.
        if (par->m_Name == ParamName::kTitle) {
            m_TitleText = par->m_Text;
            SetTitleText(m_TitleText);
        }
        return 1;
    }
    par->m_Value = value;
    par->m_IntValue = intValue;
    par->m_Text = oldText;
    return 0;
}

// Tries the kinds of name in turn: graph names with a bar, choices and flags, the column count,
// colours, then numbers. The first kind that knows the name finishes the call, and a name that
// none knows is reported. The numeric fields alone go on to UpdatePosition.
int CBlock::SetParameterByName(const std::string& name, const std::string& text)
{
    if (name.find('|') != std::string::npos)
        return SetGraphParameterByName(name, text);

    // Choice texts and 0/1 flags.
    struct Named {
        const char* name;
        // A pointer to member lets one loop write any of these fields, which must all be int.
        int CBlock::*field;
        std::array<const char*, 4> texts;
    };
    // The place of a text in its list is the value stored, so "Center" stores 1 and reordering a
    // list would change what the names mean. For the flags, "0" and "1" stand at the places that
    // equal their numbers.
    static const Named kNamed[] = {
        {"Draw Mode", &CBlock::m_DrawMode, {"All", "Axes Only", "Nothing"}},
        {"Draw Grid", &CBlock::m_DrawGrid, {"0", "1"}},
        {"Border left", &CBlock::m_BorderLeft, {"0", "1"}},
        {"Border right", &CBlock::m_BorderRight, {"0", "1"}},
        {"Border top", &CBlock::m_BorderTop, {"0", "1"}},
        {"Border bottom", &CBlock::m_BorderBottom, {"0", "1"}},
        {"Fill area", &CBlock::m_FillArea, {"0", "1"}},
        {"X Units", &CBlock::m_XUnits, {"Page Size", "Page Data", "Inches From Left", "Inches From Right"}},
        {"X Corresp. to", &CBlock::m_XAlign, {"Left", "Center", "Right"}},
        {"Y Units", &CBlock::m_YUnits, {"Page Size", "Page Data", "Inches From Top", "Inches From Bottom"}},
        {"Y Corresp. to", &CBlock::m_YAlign, {"Top", "Center", "Bottom"}},
    };
    for (const Named& n : kNamed) {
        if (name != n.name)
            continue;
        const int index = IndexOf(text, n.texts);
        if (index < 0)
            return ReportRefusal(kNotValid, name, text);
        this->*n.field = index;
        return 1;
    }

    // "Auto" is stored as 0, which a typed number cannot produce because the accepted range starts
    // at 1.
    if (name == ParamName::kNumColumns) {
        if (text == "Auto") {
            m_NumColumns = 0;
            return 1;
        }
        const long columns = LeadingInteger(text);
        // Checked while still a long: a huge number is refused here instead of being cut down by
        // the cast to int.
        if (columns < 1 || columns > 100)
            return ReportRefusal(kNotValidColumns, name, text);
        m_NumColumns = static_cast<int>(columns);
        return 1;
    }

    if (name == "Border color" || name == "Area color") {
        // A bad index is reported, but the change still counts as done.
        if (!ColorFromIndex(text, name == "Border color" ? m_Border.color : m_AreaColor))
            ReportRefusal(kNotValid, name, text);
        return 1;
    }

    // Numbers; each of them moves or resizes the block.
    double* target = nullptr;
    if (name == "Left margin")
        target = &m_CellMargins.left;
    else if (name == "Top margin")
        target = &m_CellMargins.top;
    else if (name == "Right margin")
        target = &m_CellMargins.right;
    else if (name == "Bottom margin")
        target = &m_CellMargins.bottom;
    else if (name == "W/H ratio")
        target = &m_WHRatio;
    else if (name == "Border thickness")
        target = &m_Border.thickness;
    else if (name == "X")
        target = &m_Anchor.left;
    else if (name == "Y")
        target = &m_Anchor.top;
    // Width and height have no field of their own; they are worked out from the edges of m_Anchor,
    // so they cannot go through target.
    const bool sized = name == "Width" || name == "Height";
    if (!target && !sized) {
        ShowMessage("Unable to find parameter '%s'. Please check parameter name.", name.c_str());
        return 0;
    }
    double value = 0.0;
    // Parsed into a local first, so a refused text leaves the field and the block's position as
    // they were.
    if (!ParseDoubleStrict(text, value))
        return ReportRefusal(kNotNumber, name, text);
    if (target) {
        *target = value;
    } else if (name == "Width") {
        // The left edge stays and the right one moves: left 1 and width 5 put the right edge at 6.
        m_Anchor.right = m_Anchor.left + value;
    } else {
        // The block keeps the direction in which it runs from top to bottom. With top 9 and bottom
        // 2 the sign is -1, and a height of 5 puts the bottom at 4; equal edges count as positive.
        m_HeightSign = m_Anchor.bottom - m_Anchor.top < 0.0 ? -1.0 : 1.0;
        m_Anchor.bottom = m_Anchor.top + m_HeightSign * value;
    }
    UpdatePosition(0);
    return 1;
}

// Changes one entry through the element's own parameter list: fill the list, alter the entry,
// apply the whole list back. The name is split at its first bar, so a later bar belongs to the
// parameter name.
int CBlock::SetGraphParameterByName(const std::string& name, const std::string& text)
{
    const size_t bar = name.find('|');
    // A name without an element part returns 0 without a message, as do a missing graph and an
    // unknown element below.
    if (bar == std::string::npos || bar == 0)
        return 0;
    const std::string element = name.substr(0, bar);
    const std::string parameter = name.substr(bar + 1);
    CGraph* graph = PrepareModelGraph();
    if (!graph)
        return 0;
    CElement* target = nullptr;
    if (element == "YAxis")
        target = graph->GetYAxis();
    else if (element == "XAxis")
        target = graph->GetXAxis();
    else if (element == "Graph")
        target = graph;
    if (!target)
        return 0;

    // FillParameterList hands over entries that must be deleted. Owner does so on every return
    // below, and being declared after the list it is destroyed while the list still exists.
    CParList list;
    struct Owner {
        CParList& list;
        ~Owner() { DeleteParameters(list); }
    } owner{list};
    target->FillParameterList(list);
    // The :: is needed because the member FindParameter hides the free function and searches the
    // block's own parameters. The entry found still belongs to the list.
    CPar* entry = ::FindParameter(list, ParameterName::FromText(parameter.c_str()));
    if (!entry) {
        ShowMessage("Unable to find parameter'%s'.", parameter.c_str());
        return 0;
    }
    // Any name containing "color", in whatever case, takes an index into the colour table. The
    // entry receives the colour itself: "3" stores the table's entry 3, not the number 3.
    const std::string upper = UpperCase(parameter);
    if (upper.find("COLOR") != std::string::npos) {
        COLORREF color = 0;
        if (!ColorFromIndex(text, color))
            return ReportRefusal(kNotValid, upper, text);
        entry->m_IntValue = static_cast<int>(color);
    } else {
        CErrorReporting errors;
        if (!entry->SetValueFromText(text, &errors)) {
            ShowMessage("Unable to modify parameter'%s': incorrect parameter value.", parameter.c_str());
            return 0;
        }
    }
    // Reached after a successful conversion only; a refusal returns earlier, and the half-changed
    // list is dropped without touching the element.
    target->ApplyParameterList(list);
    return 1;
}

// ---------------------------------------------------------------------------
// Titles

void CBlock::UpdateTitleTemplate()
{
    // Takes the title's m_Text, not the shown text that GetTitleText returns. Without a "Title"
    // child, the last m_TitleText goes into the parameter.
    if (const CText* title = FindTextChild("Title"))
        m_TitleText = title->m_Text;
    if (CPar* par = FindParameter(ParamName::kTitle))
        par->m_Text = m_TitleText;
}

// The argument is ignored, since the title is read from the block's own "Title" child.
void CBlock::UpdateTitleTemplate(const std::string&)
{
    UpdateTitleTemplate();
}

std::string CBlock::GetTitleText()
{
    CText* title = FindTextChild("Title");
    if (!title)
        return std::string();
    // Tokens are expanded anew before the shown text is read, so the result follows the block's
    // present state.
    title->ExpandTokens();
    return title->GetShownText();
}

// ---------------------------------------------------------------------------
// Ranges, axis titles, outdated templates

void CBlock::AdjustRangesToDocument()
{
    using T = AnalysisType;
    // The raster's settings do not depend on the document, so they are reset before the test for
    // one.
    const std::optional<AnalysisType> type = Analysis();
    if (type == T::PerieventRaster) {
        if (m_pModelGraph)
            m_pModelGraph->m_RasterLimitRows = 0;
        m_GlobalZMin = kMaxDouble;
        m_GlobalZMax = -kMaxDouble;
        m_ColorScaleFixedMin = 0.0;
        m_ColorScaleFixedMax = 100.0;
        m_ColorScaleMinType = m_ColorScaleMaxType = 0;
    }
    if (!m_pDoc)
        return;
    const double start = m_pDoc->TicksToSeconds(m_pDoc->m_StartTick);
    const double end = m_pDoc->TicksToSeconds(m_pDoc->m_EndTick);
    // The length of one tick in seconds, the smallest bin allowed below.
    const double tick = m_pDoc->TicksToSeconds(1);
    // Writes back the stored bin, or the fallback where there is none, raised to one tick if it is
    // smaller. The negated comparison also catches a NaN, which would pass a plain "bin < tick"
    // test.
    auto raiseBin = [&](double fallback) {
        double bin = GetParameterDouble(m_Params, ParamName::kBinSec, fallback);
        if (!(bin > tick))
            bin = tick;
        SetParameterDouble(m_Params, ParamName::kBinSec, bin);
    };
    switch (Describe().m_DocumentBin) {
    case DocumentBinRule::None: break;
    case DocumentBinRule::RateHistogram: {
        // One 400th of the document's length, rounded to a tick: 1000 s give 2.5 s. It serves as
        // the fallback for a missing bin and does not replace a stored one.
        const double defaultBin = m_pDoc->RoundToTick((end - start) * 0.0025);
        const int rangeType = GetParameterInt(m_Params, ParamName::kXMinXMaxType, 1);
        // 0 is "Auto", where the range is the document's whole time; 1 keeps the stored range and
        // repairs it if needed.
        if (rangeType == 0) {
            SetParameterDouble(m_Params, ParamName::kXMinSec, start);
            SetParameterDouble(m_Params, ParamName::kXMaxSec, end);
        } else if (rangeType == 1) {
            const double xmin = GetParameterDouble(m_Params, ParamName::kXMinSec, start);
            const double xmax = GetParameterDouble(m_Params, ParamName::kXMaxSec, end);
            // An empty or reversed range, or one with a NaN end, becomes one second long from its
            // minimum: 20 to 5 turns into 20 to 21.
            if (!(xmax > xmin))
                SetParameterDouble(m_Params, ParamName::kXMaxSec, xmin + 1.0);
        }
        raiseBin(defaultBin);
        break;
    }
    case DocumentBinRule::AtLeastOneTick: raiseBin(0.001); break;
    }
}

bool CBlock::TakeAutoXRange(CQelDoc& doc, int type, CParList& params)
{
    // A missing range type counts as 1, so such a list is not on "Auto". Both limits must exist,
    // which also means that the fallbacks in the comparison below are not used.
    if (!DescribeAnalysis(type).m_RangeTypeChoice || GetParameterInt(params, ParamName::kXMinXMaxType, 1) != 0 ||
        !::FindParameter(params, ParamName::kXMinSec) || !::FindParameter(params, ParamName::kXMaxSec))
        return false;
    const double start = doc.TicksToSeconds(doc.m_StartTick);
    const double end = doc.TicksToSeconds(doc.m_EndTick);
    // Exact comparison is enough, because an unchanged document gives the same two doubles that
    // were stored last time.
    if (GetParameterDouble(params, ParamName::kXMinSec, start) == start &&
        GetParameterDouble(params, ParamName::kXMaxSec, end) == end)
        return false;
    SetParameterDouble(params, ParamName::kXMinSec, start);
    SetParameterDouble(params, ParamName::kXMaxSec, end);
    return true;
}

bool CBlock::FollowAutoXRange()
{
    // The test of m_pDoc has to come first, as it guards the dereference.
    return m_pDoc && TakeAutoXRange(*m_pDoc, m_Type, m_Params);
}

// Sets the titles even without a model graph, then the general axis and graph style, and last what
// single analyses want different. Those exceptions overwrite earlier settings, so they must stay
// at the end.
void CBlock::SetDefaultAxisTitles()
{
    SetXAxisTitle("<DefXLabel>", 1.0);
    SetYAxisTitle("<DefYLabel>", 1);
    CGraph* graph = m_pModelGraph;
    if (!graph)
        return;
    CYAxis* yAxis = graph->GetYAxis();
    if (yAxis) {
        yAxis->m_MinType = 2;
        yAxis->m_MaxType = 0;
    }
    auto style = [graph](int graphStyle, int fill) {
        graph->m_GraphStyle = graphStyle;
        graph->m_FillUnder = fill;
    };
    switch (Describe().m_GraphStyle) { // no analysis: the filled histogram
    case NewGraphStyle::FilledHistogram: style(GRAPH_HISTOGRAM, 1); break;
    case NewGraphStyle::Histogram: style(GRAPH_HISTOGRAM, 0); break;
    case NewGraphStyle::Polyline: style(GRAPH_POLYLINE, 0); break;
    case NewGraphStyle::VerticalLines: style(GRAPH_VERTICAL_LINES, 0); break;
    case NewGraphStyle::FilledBars: style(GRAPH_BARS, 1); break;
    // Besides the style this case sets the fill colour; the others leave the graph's colour as it
    // is.
    case NewGraphStyle::WhiteFilledBars:
        style(GRAPH_BARS, 1);
        graph->m_FillColor = 0xFFFFFF;
        break;
    case NewGraphStyle::Unchanged: break;
    }
    using T = AnalysisType;
    const std::optional<AnalysisType> type = Analysis();
    // Overrides the minimum type of 2 set for all analyses above.
    if (type == T::PsthVsTime && yAxis)
        yAxis->m_MinType = yAxis->m_MaxType = 0;
    // Sets the same title again, for its multiplier of 1000 in place of the 1.0 given at the top.
    if (type == T::Regularity)
        SetXAxisTitle("<DefXLabel>", 1000.0);
    // The colour range starts inverted as for the raster in AdjustRangesToDocument, but with a
    // fixed maximum of 10 instead of 100 and a minimum type of 2.
    if (type == T::PlaceCells) {
        m_GlobalZMin = kMaxDouble;
        m_GlobalZMax = -kMaxDouble;
        m_ColorScaleFixedMin = 0.0;
        m_ColorScaleFixedMax = 10.0;
        m_ColorScaleMinType = 2;
        m_ColorScaleMaxType = 0;
    }
    if (type == T::PerieventRaster)
        graph->m_RasterLimitRows = 0;
}

bool CBlock::IsOutdatedSpectrumTemplate() const
{
    // Goes by the first entry alone, so placing another parameter ahead of it in the defaults
    // would make new templates count as outdated too. The empty and null tests must precede the
    // access. m_Type is not looked at; the caller has to know that this is a spectrum.
    return m_Params.empty() || !m_Params.front() || m_Params.front()->m_Name != ParamName::kMaxFreqHz;
}

bool CBlock::IsOutdatedBurstTemplate() const
{
    // The fallback marks absence: it comes back when the list lacks the parameter, and comparing
    // with the same literal is exact.
    return GetParameterDouble(m_Params, ParamName::kMaxEndInt, -1e37) == -1e37;
}
