// The block's parameter list for the parameter grid, its text tokens and
// its property sheets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <iterator>
#include <utility>
#include <vector>

#include "analyses/AnalysisDescriptors.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/DefaultParameters.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/TimestampedVariables.h"
#include "platform/Helpers.h"
#include "block/Block.h"
#include "block/BlockHost.h"
#include "block/AnalysisSheet.h"
#include "block/BlockView.h"
#include "block/DefaultAxisTitles.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "platform/Format.h"
#include "platform/Options.h"

namespace {

// The block's own entries behind "Block Parameters", in order.
constexpr size_t kBlockEntryCount = 24;
const char* const kDrawModeChoices = "All\nAxes Only\nNothing";
const char* const kNumColumnsChoices = "Auto\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16";
// The block sits on a page, so its units name the page.
const char* const kBlockXUnitsChoices = "Page Size\nPage Data\nInches From Left\nInches From Right\n";
const char* const kBlockYUnitsChoices = "Page Size\nPage Data\nInches From Top\nInches From Bottom\n";

// References joined this long or longer are summed up.
constexpr size_t kMaxJoinedReferences = 32;

std::string TrimmedFixed(const char* format, double value)
{
    std::string text = FormatString(format, value);
    TrimTrailingZeros(text);
    return text;
}

// Line n of a fixed list; empty outside it.
template <size_t N>
std::string Line(const char* const (&lines)[N], int n)
{
    return n >= 0 && static_cast<size_t>(n) < N ? lines[n] : std::string();
}

// The position of "Block Parameters", or the list's size when missing.
size_t BlockEntryIndex(const CParList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->m_Name == ParamName::kBlockParameters)
            return i;
    return list.size();
}

} // namespace

// ---------------------------------------------------------------------------
// Parameter list

void CBlock::FillParameterList(CParList& list)
{
    // The choice shows lines; the block keeps its stored number.
    list.push_back(NewAnalysisFunctionChoice(m_Type));
    for (const CPar* par : m_Params)
        if (par)
            list.push_back(par->Clone());
    list.push_back(new CPar("Draw Mode", m_DrawMode, kDrawModeChoices));
    list.push_back(new CPar(ParamName::kNumColumns, m_NumColumns, kNumColumnsChoices));
    list.push_back(new CPar(ParamName::kDrawGrid, static_cast<short>(m_DrawGrid), nullptr));
    list.push_back(new CPar("Left margin", m_CellMargins.left));
    list.push_back(new CPar("Top margin", m_CellMargins.top));
    list.push_back(new CPar("Right margin", m_CellMargins.right));
    list.push_back(new CPar("Bottom margin", m_CellMargins.bottom));
    list.push_back(new CPar("W/H ratio", m_WHRatio));
    const size_t element = list.size();
    // The element's border, area and placement entries, in the same order.
    CElement::FillParameterList(list);
    for (auto [k, choices] : {std::pair<size_t, const char*>{8, kBlockXUnitsChoices}, {12, kBlockYUnitsChoices}}) {
        CPar* units = list[element + k];
        units->m_Choices = choices;
        units->SelectChoice(units->m_IntValue);
    }
}

bool CBlock::ChangesMoreThanParameters(const CParList& list, size_t blockEntry)
{
    const CPar* title = nullptr;
    for (size_t i = 1; i <= blockEntry; ++i)
        if (list[i] && list[i]->m_Name == ParamName::kTitle)
            title = list[i];
    if ((title ? title->m_Text : std::string()) != m_TitleText)
        return true;
    CParList now;
    FillParameterList(now);
    const size_t nowEntry = BlockEntryIndex(now);
    bool differs = nowEntry + kBlockEntryCount >= now.size();
    for (size_t k = 1; !differs && k <= kBlockEntryCount; ++k) {
        const CPar* a = list[blockEntry + k];
        const CPar* b = now[nowEntry + k];
        differs = !b || a->m_IntValue != b->m_IntValue || a->m_Value != b->m_Value || a->m_Text != b->m_Text;
    }
    DeleteParameters(now);
    return differs;
}

namespace {

// Did the user change (the rows `changed` marks, one a list entry) more
// than the parameters?
bool UserChangedMoreThanParameters(const CParList& list, const std::vector<bool>& changed)
{
    const size_t blockEntry = BlockEntryIndex(list);
    for (size_t i = 0; i < changed.size() && i < list.size(); ++i) {
        if (!changed[i])
            continue;
        // The type, the title, or an entry of the block's own.
        if (i == 0 || i > blockEntry || (list[i] && list[i]->m_Name == ParamName::kTitle))
            return true;
    }
    return false;
}

} // namespace

void CBlock::ApplyParameterList(CParList& list)
{
    ApplyList(list, nullptr);
}

void CBlock::ApplyEditedParameterList(ParList& list, const std::vector<bool>& changed)
{
    // The block's own entries the user did not change keep the block's
    // values, not the grid's reading of them (a width to the digits shown).
    const size_t blockEntry = BlockEntryIndex(list);
    if (blockEntry + kBlockEntryCount < list.size()) {
        CParList now;
        FillParameterList(now);
        const size_t nowEntry = BlockEntryIndex(now);
        for (size_t k = 1; nowEntry + kBlockEntryCount < now.size() && k <= kBlockEntryCount; ++k) {
            const size_t i = blockEntry + k;
            CPar* par = list[i];
            const CPar* own = now[nowEntry + k];
            if ((i >= changed.size() || !changed[i]) && par && own && par->m_Name == own->m_Name) {
                par->m_IntValue = own->m_IntValue;
                par->m_Value = own->m_Value;
                par->m_Text = own->m_Text;
            }
        }
        DeleteParameters(now);
    }
    ApplyList(list, &changed);
}

bool CBlock::ChecksRefuse(int type, const CParList& params)
{
    if (!m_pDoc)
        return false;
    ParList copy;
    for (const CPar* par : params)
        if (par)
            copy.push_back(par->Clone());
    TakeAutoXRange(*m_pDoc, type, copy);
    m_pDoc->m_LastError.clear();
    const bool refused = !CheckAnalysis(*m_pDoc, type, copy, GetValidView());
    DeleteParameters(copy);
    return refused;
}

void CBlock::ApplyList(CParList& list, const std::vector<bool>* changed)
{
    const size_t blockEntry = BlockEntryIndex(list);
    if (list.empty() || !list.front() || blockEntry + kBlockEntryCount >= list.size())
        throw std::invalid_argument("The parameter list does not match the analysis block.");
    for (size_t i = blockEntry + 1; i <= blockEntry + kBlockEntryCount; ++i)
        if (!list[i])
            throw std::invalid_argument("The parameter list does not match the analysis block.");

    // A change that its own checks refuse (a Bin the analysis does not
    // take) takes nothing, not even an undo step of the page it would
    // replace: it is refused with their reason, the page as it was.
    // They see the X range the computation will use.
    const int type = GetAnalysisFunctionChoiceNumber(*list.front());
    CChangeStep change;
    if (m_ApplyRecalculates)
        change.refusedByChecks = ChecksRefuse(type, CParList(list.begin() + 1, list.begin() + blockEntry + 1));
    // What a refused or stopped computation gives back is the page's
    // parameters and results: a change of anything else (the type, the
    // title, the layout) keeps its step, the way back to the page before.
    // Told by what the user changed where the caller knows it (the grid's
    // rows): the grid's copy of a window just made may differ from the
    // block's own where the user changed nothing (a number as the grid
    // shows it, a title the template kept apart from its parameter).
    change.moreThanParameters = type != m_Type || (changed ? UserChangedMoreThanParameters(list, *changed)
                                                           : ChangesMoreThanParameters(list, blockEntry));
    if (!m_ApplyRecalculates)
        SaveUndoSnapshot(0);
    else if (!change.refusedByChecks || change.moreThanParameters)
        change.step = SaveChangeSnapshot();
    m_Type = type;
    DeleteParameters(m_Params);
    const std::string titleBefore = std::exchange(m_TitleText, {});
    for (size_t i = 1; i <= blockEntry; ++i) {
        if (!list[i])
            continue;
        m_Params.push_back(list[i]->Clone());
        if (list[i]->m_Name == ParamName::kTitle)
            m_TitleText = list[i]->m_Text;
    }
    if (!m_TitleText.empty())
        SetTitleText(m_TitleText);

    auto at = [&](size_t k) -> const CPar& { return *list[blockEntry + k]; };
    m_DrawMode = at(1).m_IntValue;
    m_NumColumns = at(2).m_IntValue;
    m_DrawGrid = at(3).m_IntValue;
    m_CellMargins.left = at(4).m_Value;
    m_CellMargins.top = at(5).m_Value;
    m_CellMargins.right = at(6).m_Value;
    m_CellMargins.bottom = at(7).m_Value;
    m_WHRatio = at(8).m_Value;
    m_Border.thickness = at(9).m_Value;
    m_Border.color = static_cast<COLORREF>(at(10).m_IntValue);
    m_BorderLeft = at(11).m_IntValue;
    m_BorderRight = at(12).m_IntValue;
    m_BorderTop = at(13).m_IntValue;
    m_BorderBottom = at(14).m_IntValue;
    m_FillArea = at(15).m_IntValue;
    m_AreaColor = static_cast<COLORREF>(at(16).m_IntValue);
    m_XUnits = at(17).m_IntValue;
    m_Anchor.left = at(18).m_Value;
    m_XAlign = at(19).m_IntValue;
    m_Anchor.right = m_Anchor.left + at(20).m_Value;
    m_YUnits = at(21).m_IntValue;
    m_Anchor.top = at(22).m_Value;
    m_YAlign = at(23).m_IntValue;
    m_HeightSign = m_Anchor.bottom - m_Anchor.top < 0.0 ? -1.0 : 1.0;
    m_Anchor.bottom = m_Anchor.top + m_HeightSign * at(24).m_Value;

    if (m_ApplyRecalculates) {
        UpdatePosition(0);
        // Parameters that do not compute are not the defaults either.
        const int saveDefault = m_SaveDefaultTemplate;
        if (GetCoreOptions().m_AlwaysSaveDefPars)
            m_SaveDefaultTemplate = 1;
        if (!RecalculateChange(change)) {
            m_SaveDefaultTemplate = saveDefault;
            // The title the user did not change is the page's as it was
            // (the grid's copy may hold another of a window just made).
            if (!change.moreThanParameters && !titleBefore.empty() && m_TitleText != titleBefore) {
                m_TitleText = titleBefore;
                SetTitleText(m_TitleText);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Tokens

void CBlock::ExpandToken(const std::string& token, std::string& text)
{
    auto choice = [this](ParameterName name) -> const CPar* {
        const CPar* par = FindParameter(name);
        return par && par->m_Type == PAR_CHOICE ? par : nullptr;
    };

    if (token == "<DefXLabel>") {
        double multiplier = 1.0;
        if (m_pModelGraph && m_pModelGraph->GetXAxis())
            multiplier = m_pModelGraph->GetXAxis()->m_MultiplyBy;
        text = DefaultXAxisTitle(m_Type, m_Params, multiplier);
    } else if (token == "<DefYLabel>") {
        bool spikes = false, signals = false;
        if (IBlockView* view = GetValidView()) {
            // The variables the analysis computes: a signal that an analysis
            // of spike trains leaves out adds no unit to the title.
            const CAnalysisVariables computed(m_Type, view);
            for (int i = 0; i < computed.GetVarCount(); ++i) {
                const CPar* var = computed.GetVarAt(i);
                if (!var)
                    continue;
                const bool signal = var->m_Type == PAR_WAVEFORMS || var->m_Type == PAR_CONTINUOUS;
                (signal ? signals : spikes) = true;
            }
        }
        text = DefaultYAxisTitle(m_Type, m_Params, spikes, signals);
    } else if (token == "<ColVarName>") {
        text = m_ColLabelText;
    } else if (token == "<RowVarName>") {
        text = m_RowLabelText;
    } else if (token == "<FileName>") {
        text = m_pDoc ? m_pDoc->GetTitle() : std::string();
    } else if (token == "<FilePath>") {
        text = !m_pDoc ? std::string() : m_pDoc->GetPathName().empty() ? m_pDoc->GetTitle() : m_pDoc->GetPathName();
    } else if (token == "<SelectFrom>" || token == "<SelectTo>") {
        if (CPar* par = FindParameter(token == "<SelectFrom>" ? ParamName::kSelectDataFromSec : ParamName::kSelectDataToSec))
            text = par->GetValueText();
    } else if (token == "<Bin>" || token == "<BinMS>") {
        CPar* bin = FindParameter(ParamName::kBinSec);
        if (!bin)
            bin = FindParameter(ParamName::kBinPsthSec);
        if (bin)
            text = token == "<Bin>" ? bin->GetValueText() : TrimmedFixed("%.3f", bin->m_Value * 1000.0);
    } else if (token == "<RefName>") {
        text.clear();
        const CPar* ref = FindParameter(ParamName::kReference);
        if (ref && ref->m_Type == PAR_CHOICE) {
            text = ref->m_Text;
            CutNameAtBlank(text);
        } else if (ref && ref->m_Type == PAR_LIST) {
            for (const CPar* sub : ref->m_SubValues) {
                if (!sub)
                    continue;
                if (!text.empty())
                    text += "+";
                text += sub->m_Text;
            }
            if (text.size() >= kMaxJoinedReferences)
                text = "multiple events";
        }
    } else if (token == "<NumRef>") {
        const CPar* ref = FindParameter(ParamName::kReference);
        if (ref && ref->m_Type != PAR_CHOICE) {
            text.clear();
        } else {
            for (int i = 0; i < GraphResultCount(); ++i) {
                const CPar* result = GraphResult(i);
                const CPar* count = result ? ::FindParameter(result->m_SubValues, ResultName::kNumRefEvents) : nullptr;
                if (count) {
                    text = FormatString("%.0f", count->m_Value);
                    break;
                }
            }
        }
    } else if (token == "<IntFilter>") {
        text.clear();
        if (const CPar* filter = choice(ParamName::kIntervalFilter)) {
            const int k = filter->m_IntValue;
            if (k == 0)
                text = "None";
            else if (m_pDoc && k > 0 && k <= static_cast<int>(m_pDoc->m_Intervals.size()) && m_pDoc->m_Intervals[k - 1])
                text = m_pDoc->m_Intervals[static_cast<size_t>(k - 1)]->m_Name;
        }
    } else if (token == "<FirstInt>") {
        if (m_pDoc) {
            int32_t from = m_pDoc->m_StartTick;
            int32_t to = m_pDoc->m_EndTick;
            const CPar* filter = choice(ParamName::kIntervalFilter);
            const int k = filter ? filter->m_IntValue : 0;
            if (k > 0 && k <= static_cast<int>(m_pDoc->m_Intervals.size())) {
                const CPar* var = m_pDoc->m_Intervals[static_cast<size_t>(k - 1)];
                if (var && !var->m_Timestamps.empty() && !var->m_Ends.empty()) {
                    from = var->m_Timestamps.front();
                    to = var->m_Ends.front();
                }
            }
            text = FormatString("(%.3f, %.3f)", m_pDoc->TicksToSeconds(from), m_pDoc->TicksToSeconds(to));
        }
    } else if (token == "<PlaceDisplay>") {
        static const char* const kLines[] = {"Path",         "Firing Positions", "Time Spent (sec)",
                                             "Number of visits", "Spike Counts", "Firing Rates (spikes/sec)"};
        const CPar* display = choice(ParamName::kDisplay);
        text = display ? Line(kLines, display->m_IntValue) : std::string();
    } else if (token == "<RevCorDisplay>") {
        static const char* const kLines[] = {"X vs. Y", "X vs. Time", "Y vs. Time"};
        const CPar* display = choice(ParamName::kDisplay);
        text = display ? Line(kLines, display->m_IntValue) : std::string();
    } else if (token == "<Smooth>") {
        static const char* const kLines[] = {"None", "Boxcar", "Gauss"};
        const CPar* smooth = choice(ParamName::kSmooth);
        text = smooth ? Line(kLines, smooth->m_IntValue) : std::string();
    } else if (token == "<SmoothWidth>") {
        const CPar* width = FindParameter(ParamName::kSmWidth);
        text = width && width->m_Type == PAR_NUMBER ? TrimmedFixed("%.1f", width->m_Value) : std::string();
    } else if (token == "<VarName>") {
        IBlockView* view = GetValidView();
        if (m_pDoc && view) {
            text.clear();
            for (int i = 0; i < view->GetVarCount(); ++i) {
                const CPar* var = view->GetVarAt(i);
                if (!var)
                    continue;
                if (!text.empty())
                    text += ", ";
                text += var->m_Name;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sheets

int CBlock::EditProperties()
{
    SaveUndoSnapshot(0);
    IBlockHost* host = GetBlockHost();
    CBlockPropData d;
    d.drawMode = m_DrawMode;
    d.numColumns = m_NumColumns;
    d.drawGrid = m_DrawGrid;
    d.leftMargin = m_CellMargins.left;
    d.topMargin = m_CellMargins.top;
    d.rightMargin = m_CellMargins.right;
    d.bottomMargin = m_CellMargins.bottom;
    d.whRatio = m_WHRatio;
    d.multiPage = m_MultiPage;
    d.columnsPerPage = m_ColumnsPerPage;
    d.rowsPerPage = m_RowsPerPage;
    d.border = GetRectPropData();
    d.location = GetCoordData();
    d.location.width = std::fabs(m_Anchor.Width());
    d.location.height = std::fabs(m_Anchor.Height());
    d.location.ySign = m_Anchor.Height() < 0.0 ? -1.0 : 1.0;
    d.labelFontSize = m_pColLabel ? m_pColLabel->m_FontSpec.size : 8.0;
    d.hasLabels = m_pColLabel && m_pRowLabel ? 1 : 0;
    if (!host || !host->EditBlockProperties(d)) {
        DiscardLastUndoSnapshot();
        return 0;
    }
    m_DrawMode = d.drawMode;
    m_NumColumns = d.numColumns;
    m_DrawGrid = d.drawGrid;
    m_CellMargins.left = d.leftMargin;
    m_CellMargins.top = d.topMargin;
    m_CellMargins.right = d.rightMargin;
    m_CellMargins.bottom = d.bottomMargin;
    m_WHRatio = d.whRatio;
    m_MultiPage = d.multiPage;
    m_ColumnsPerPage = d.columnsPerPage;
    m_RowsPerPage = d.rowsPerPage;
    SetRectPropData(d.border);
    SetCoordData(d.location);
    m_HeightSign = d.location.ySign;
    m_Anchor.right = m_Anchor.left + d.location.width;
    m_Anchor.bottom = m_Anchor.top + d.location.ySign * d.location.height;
    if (m_MultiPage && host->GetPageFooterRight().find("<PageNum>") == std::string::npos)
        host->SetPageFooterRight("Page <PageNum> of <NumPages>");
    for (CText* label : {m_pColLabel, m_pRowLabel})
        if (label)
            label->SetFontSize(d.labelFontSize);
    UpdatePosition(0);
    if (GetCoreOptions().m_AlwaysSaveDefPars)
        SaveDefaultTemplate();
    return 1;
}

int CBlock::EditXAxisProperties()
{
    if (!m_pModelGraph)
        return 0;
    SaveUndoSnapshot(0);
    if (!m_pModelGraph->EditXAxisProperties()) {
        DiscardLastUndoSnapshot();
        return 0;
    }
    if (GetCoreOptions().m_AlwaysSaveDefPars)
        SaveDefaultTemplate();
    return 1;
}

int CBlock::EditYAxisProperties()
{
    if (!m_pModelGraph)
        return 0;
    SaveUndoSnapshot(0);
    if (!m_pModelGraph->EditYAxisProperties()) {
        DiscardLastUndoSnapshot();
        return 0;
    }
    if (GetCoreOptions().m_AlwaysSaveDefPars)
        SaveDefaultTemplate();
    return 1;
}

int CBlock::EditGraphProperties()
{
    if (!m_pModelGraph)
        return 0;
    m_pModelGraph->m_EditAsRaster = Analysis() == AnalysisType::PerieventRaster ? 1 : 0;
    SaveUndoSnapshot(0);
    const int result = m_pModelGraph->EditProperties();
    if (!result) {
        DiscardLastUndoSnapshot();
        return 0;
    }
    if (GetCoreOptions().m_AlwaysSaveDefPars)
        SaveDefaultTemplate();
    return result;
}

namespace {

// What the analysis sheet's graph page sets in the model graph.
struct GraphPageValues {
    explicit GraphPageValues(const CGraph* graph)
    {
        if (!graph)
            return;
        line = graph->m_Line;
        fillColor = graph->m_FillColor;
        style = graph->m_GraphStyle;
        fillUnder = graph->m_FillUnder;
        rasterCustomTick = graph->m_RasterCustomTick;
        rasterLimitRows = graph->m_RasterLimitRows;
        rasterMaxRows = graph->m_RasterMaxRows;
        raster = graph->m_Raster;
        rasterTickHeight = graph->m_RasterTickHeight;
    }
    bool operator==(const GraphPageValues&) const = default;

    LineSpec line;
    COLORREF fillColor = 0;
    int style = 0;
    int fillUnder = 0;
    int rasterCustomTick = 0;
    int rasterLimitRows = 0;
    int rasterMaxRows = 0;
    LineSpec raster;
    double rasterTickHeight = 0.0;
};

} // namespace

int CBlock::EditAnalysisProperties(CChangeStep* change)
{
    // The snapshot comes before the sheet; a sheet that is cancelled or
    // refused drops it again, and so does the computation of a change that
    // is refused or stopped, unless the change also edited the graph page
    // (RecalculateChange, as the grid's). A sheet closed with OK keeps it,
    // also where nothing was changed.
    const size_t step = SaveChangeSnapshot();
    IBlockHost* host = GetBlockHost();
    CAnalysisSheet sheet(m_Type, m_Params, m_pDoc, m_pModelGraph, GetCoreOptions().m_AlwaysSaveDefPars != 0,
                         host && host->IsNewWindowAllowed());
    if (!sheet.IsValid() || !host) {
        DropChangeStep(step);
        return 0;
    }
    if (!sheet.Refusal().empty()) {
        ShowMessage("%s", sheet.Refusal().c_str());
        DropChangeStep(step);
        return 0;
    }
    sheet.m_ShowInNewWindow = m_ShowInNewWindow;
    if (!host->RunAnalysisSheet(sheet)) {
        DropChangeStep(step);
        return 0;
    }
    // The graph page's values are the model graph's: a change of them is
    // more than the parameters, which a refused or stopped computation
    // gives back.
    const GraphPageValues graphBefore(m_pModelGraph);
    sheet.WriteBack(m_Params, m_pModelGraph, m_SaveDefaultTemplate, m_ShowInNewWindow);
    if (change) {
        change->step = step;
        change->refusedByChecks = ChecksRefuse(m_Type, m_Params);
        change->moreThanParameters = !(GraphPageValues(m_pModelGraph) == graphBefore);
    }
    return 1;
}

std::string CBlock::GetSlideParametersText()
{
    using namespace ParamName;
    static const char* const kSkipped[] = {kAddToResults, kSendToMatlab, kMatrixName, kMatlabCommand,
                                           kSendToExcel,  kSheetName,    kTopLeft,    kTitle};
    std::string text;
    for (CPar* par : m_Params) {
        if (!par)
            continue;
        if (par->m_Name == ParamName::kBlockParameters)
            break;
        if (std::find(std::begin(kSkipped), std::end(kSkipped), par->m_Name) != std::end(kSkipped))
            continue;
        std::string value;
        if (par->m_Type == PAR_CHOICE) {
            par->SelectChoice(par->GetInt());
            value = par->GetText();
        } else {
            value = par->GetValueText();
        }
        text += par->m_Name + " = " + value + "\r\n";
    }
    return text;
}
