/*
 * Holds the editable state behind an analysis properties sheet and moves it between a parameter
 * list, a graph and the sheet's own copies. The constructor takes the pages of the analysis type,
 * clones the parameter objects they edit, reads field values in table order and then runs the page
 * rules once. After that a caller changes a value and calls OnFieldChanged, which reruns the rules
 * tied to that field and so updates dependent values, enabled states and object types. Nothing
 * reaches the caller's list or graph until WriteBack, which copies objects first, then fields,
 * then graph styles.
 */
#include "block/AnalysisSheet.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "platform/DataExchange.h"
#include "platform/Helpers.h"

namespace {

// A null on either side counts as no match, even against another null, so unnamed fields are not
// found by a search with an empty name.
bool Same(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// Toward zero, NaN as 0, clamped to the int range.
int TruncateToInt(double x)
{
    if (std::isnan(x))
        return 0;
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined in C++. Within them 2.9 gives 2 and -2.9 gives -2.
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

// The fields that ShiftPredictorRule switches on and off as one set.
const std::vector<ParameterName>& PredictorFields()
{
    static const std::vector<ParameterName> names{ParamName::kShiftPredictor, ParamName::kShiftTimes,
                                                ParamName::kSubtractPredictor, ParamName::kPredictorLineStyle};
    return names;
}

} // namespace

// The document's list whose lines a page offers for the variable source,
// in the same order (the lines the block binds its choices to).
static const std::string* DocumentList(const CQelDoc& doc, VariableSource source)
{
    switch (source) {
    case VariableSource::References: return &doc.m_ReferenceVarList;
    case VariableSource::Timestamps: return &doc.m_TimestampVarList;
    case VariableSource::TimestampsThenContinuous: return &doc.m_TimestampAndContList;
    case VariableSource::IntervalFilters: return &doc.m_IntervalFilterList;
    case VariableSource::Continuous:
    // Both sources offer the same variables in the same order and differ just in the text shown,
    // so one document list fits the indexes of both.
    case VariableSource::ContinuousNames: return &doc.m_ContinuousVarList;
    case VariableSource::None: break;
    }
    return nullptr;
}

// Makes a deep copy of the contents and leaves the target's m_Name alone. The target keeps its
// identity and address, so pointers to it held by the list stay valid.
void CopyParameterObject(CPar& to, const CPar& from)
{
    // Without this test a self-copy would delete the sub-values below and then have nothing left
    // to clone.
    if (&to == &from)
        return;
    to.m_Type = from.m_Type;
    to.m_Text = from.m_Text;
    to.m_IntValue = from.m_IntValue;
    to.m_Value = from.m_Value;
    to.m_Choices = from.m_Choices;
    to.m_X = from.m_X;
    to.m_Y = from.m_Y;
    to.m_Low = from.m_Low;
    to.m_High = from.m_High;
    // The target owns its sub-values, so the old ones are freed before clones take their place.
    // This also means that sub-values must be created with new.
    for (CPar* sub : to.m_SubValues)
        delete sub;
    to.m_SubValues.clear();
    for (const CPar* sub : from.m_SubValues)
        if (sub)
            to.m_SubValues.push_back(sub->Clone());
}

// An unknown type or a refused list returns early and leaves the sheet without pages, so loops
// over the pages simply do nothing. The document and graph may be null; the list is read and not
// changed.
CAnalysisSheet::CAnalysisSheet(int type, const ParList& params, CQelDoc* doc, const CGraph* graph,
                               bool alwaysSaveDefaults, bool newWindowAllowed)
    : m_Type(type), m_Desc(GetAnalysisSheetDesc(type)), m_pDoc(doc)
{
    if (!m_Desc)
        return;
    // For analyses that refuse old spectrum lists, the first parameter tells the layouts apart: an
    // empty list, a null first entry or a first name other than kMaxFreqHz is refused.
    if (m_Desc->refuseOutdatedSpectrum && (params.empty() || !params.front() ||
                                           params.front()->m_Name != ParamName::kMaxFreqHz)) {
        m_Refusal = kVersion1SpectrumMessage;
        return;
    }
    m_ExcelDiagonals = m_Desc->excelDiagonals;
    // When defaults are saved regardless, the box starts checked and is locked so the user cannot
    // clear it.
    m_SaveDefault = alwaysSaveDefaults ? 1 : 0;
    m_SaveDefaultEnabled = !alwaysSaveDefaults;
    m_NewWindowEnabled = newWindowAllowed;
    for (const char* className : m_Desc->pages) {
        const AnalysisPageDesc* desc = FindAnalysisPage(className);
        // A skipped class gets no slot in m_Pages, so page indexes count the pages actually built
        // and can differ from positions in m_Desc->pages.
        if (!desc)
            continue;
        // Objects are keyed by name and shared by the pages: when two pages list the same one, the
        // first clones it and both edit that clone. A name absent from the list gets no entry, so
        // GetObject returns null for it.
        for (ParameterName name : desc->objects)
            if (!m_Objects.count(name.Text()))
                if (const CPar* par = FindParameter(params, name))
                    m_Objects[name.Text()] = par->Clone();
        if (desc->rules & kRuleGraph) {
            m_HasGraph = true;
            m_RasterGraph = (desc->rules & kRuleRasterGraph) != 0;
        }
        Page page;
        page.desc = desc;
        page.values.resize(desc->fields.size());
        // The page must be in m_Pages before its fields are read, because ReadField works out the
        // page index from the element's address there.
        m_Pages.push_back(std::move(page));
        for (size_t f = 0; f < desc->fields.size(); ++f)
            ReadField(params, m_Pages.back(), static_cast<int>(f));
    }
    // Without a graph, m_Graph keeps its initial values and WriteBack has nowhere to store them.
    if (m_HasGraph && graph) {
        m_Graph.editAsRaster = m_RasterGraph ? 1 : 0;
        m_Graph.line = graph->m_Line;
        m_Graph.fillColor = graph->m_FillColor;
        m_Graph.graphStyle = graph->m_GraphStyle;
        m_Graph.fillUnder = graph->m_FillUnder;
        m_Graph.rasterCustomTick = graph->m_RasterCustomTick;
        m_Graph.rasterLimitRows = graph->m_RasterLimitRows;
        m_Graph.rasterMaxRows = graph->m_RasterMaxRows;
        m_Graph.raster = graph->m_Raster;
        m_Graph.rasterTickHeight = graph->m_RasterTickHeight;
    }
    // Rules wait until the pages are filled, since they compare several fields and may overwrite
    // values just read. The empty name marks this as the initial pass.
    for (int p = 0; p < PageCount(); ++p)
        ApplyRules(p, {});
}

// The sheet owns the clones in m_Objects; pointers handed out by GetObject end with it.
CAnalysisSheet::~CAnalysisSheet()
{
    for (auto& [name, par] : m_Objects)
        delete par;
}

std::vector<std::string> CAnalysisSheet::Captions() const
{
    std::vector<std::string> captions;
    for (const Page& page : m_Pages)
        captions.push_back(page.desc->caption);
    return captions;
}

const PageField& CAnalysisSheet::Field(int page, int field) const
{
    return GetPage(page).desc->fields[static_cast<size_t>(field)];
}

SheetFieldValue& CAnalysisSheet::Value(int page, int field)
{
    return GetPage(page).values[static_cast<size_t>(field)];
}

// On a page with the smoothing rule, the table's kSmooth stands for the name the sheet chose.
// Reading, searching and writing all go through here, so they agree on which parameter the field
// means.
ParameterName CAnalysisSheet::FieldName(int page, int field) const
{
    const Page& p = GetPage(page);
    const PageField& f = Field(page, field);
    if ((p.desc->rules & kRuleSmoothing) && Same(f.name, ParamName::kSmooth))
        return m_Desc->smoothName;
    return f.name;
}

// Compares against the names FieldName gives, so a smoothing field is found under the sheet's own
// name for it. Returns -1 for a bad page or a name not on the page, which the rules take as "not
// applicable".
int CAnalysisSheet::FindField(int page, ParameterName name) const
{
    if (page < 0 || page >= PageCount())
        return -1;
    const auto& fields = GetPage(page).desc->fields;
    for (size_t f = 0; f < fields.size(); ++f)
        if (Same(FieldName(page, static_cast<int>(f)), name))
            return static_cast<int>(f);
    return -1;
}

int CAnalysisSheet::FindPage(const char* className) const
{
    for (int p = 0; p < PageCount(); ++p)
        if (Same(GetPage(p).desc->className, className))
            return p;
    return -1;
}

// Searches in tab order and returns the first match, so a name present on two pages yields the
// earlier page's value.
SheetFieldValue* CAnalysisSheet::FindValue(ParameterName name)
{
    for (int p = 0; p < PageCount(); ++p) {
        const int f = FindField(p, name);
        if (f >= 0)
            return &Value(p, f);
    }
    return nullptr;
}

// Returns the sheet's working copy, still owned by the sheet. Changes to it show up in the
// parameter list after WriteBack.
CPar* CAnalysisSheet::GetObject(ParameterName name)
{
    const auto it = name.Text() ? m_Objects.find(name.Text()) : m_Objects.end();
    return it == m_Objects.end() ? nullptr : it->second;
}

double CAnalysisSheet::EndTime() const
{
    return m_pDoc ? m_pDoc->TicksToSeconds(m_pDoc->GetEndTick()) : 0.0;
}

double CAnalysisSheet::OneTick() const
{
    return m_pDoc ? m_pDoc->TicksToSeconds(1) : 0.0;
}

// Fills one field from the list, working out the fallback first in case the parameter is absent.
// Fields without a name or kind are left as they are; this includes the bin flags, which need a
// name in the table although their values are fetched by position.
void CAnalysisSheet::ReadField(const ParList& params, Page& page, int field)
{
    // Valid just for an element of m_Pages, not for a copy of a page.
    const int pageIndex = static_cast<int>(&page - m_Pages.data());
    const PageField& f = page.desc->fields[static_cast<size_t>(field)];
    const ParameterName name = FieldName(pageIndex, field);
    if (!name || f.kind == ValueKind::None)
        return;
    double fallback = f.number;
    switch (f.fallback) {
    case FallbackKind::Value: break;
    case FallbackKind::EndTime: fallback = EndTime(); break;
    case FallbackKind::EndTimeTimes: fallback = EndTime() * f.number; break;
    case FallbackKind::EndTimeTimesRound: fallback = RoundHalfUp(EndTime() * f.number); break;
    // With number 0.001, a tick of 0.00002 gives 0.001 and a tick of 0.005 gives 0.005. Without a
    // document the tick counts as 0.
    case FallbackKind::OneTickAtLeast: fallback = OneTick() > f.number ? OneTick() : f.number; break;
    case FallbackKind::CurrentReference: fallback = m_pDoc ? m_pDoc->GetDefaultReferenceIndex() : 0; break;
    case FallbackKind::CurrentTimestamp: fallback = m_pDoc ? m_pDoc->GetDefaultTimestampVarIndex() : 0; break;
    // The base field must stand earlier in the page's table and be of kind D, as its d member is
    // used here. With number 0.5 and a base already read as 200, the fallback is 100.
    case FallbackKind::TimesField: {
        const int base = FindField(pageIndex, f.base);
        fallback = base >= 0 ? f.number * page.values[static_cast<size_t>(base)].d : 0.0;
        break;
    }
    }
    SheetFieldValue& v = page.values[static_cast<size_t>(field)];
    switch (f.kind) {
    case ValueKind::None: break;
    case ValueKind::I:
        v.i = GetParameterInt(params, name, TruncateToInt(fallback));
        // The limit changes the held value and not just the display: a stored 3 becomes 1 here and
        // is written back as 1.
        if ((page.desc->rules & kRuleNormalizationMax1) && Same(name, ParamName::kNormalization) && v.i > 1)
            v.i = 1;
        break;
    case ValueKind::D: v.d = GetParameterDouble(params, name, fallback); break;
    case ValueKind::S: v.s = GetParameterString(params, name, f.text); break;
    // The fraction is dropped on reading, so a stored 2.7 is held as 2 and WriteBack stores 2.0
    // even if the user never touched the field.
    case ValueKind::N: v.i = TruncateToInt(GetParameterDouble(params, name, fallback)); break;
    case ValueKind::R: v.i = RoundToNearest(GetParameterDouble(params, name, fallback)); break;
    case ValueKind::F:
        for (int w = 0; w < 3; ++w)
            v.flags[w] = m_Desc->freqBins ? GetAddFreqToResultsFlag(params, w, 0) : GetAddToResultsFlag(params, w, 0);
        break;
    }
}

// An entry's position is the value the field stores, so the order here has to match the list
// DocumentList returns for the same source. Without a document a variable list is empty.
std::vector<std::string> CAnalysisSheet::Choices(int page, int field) const
{
    const PageField& f = Field(page, field);
    switch (f.control) {
    case PageControl::LineStyle: return LineStyleNames();
    case PageControl::RegularityLine: return RegularityLineNames();
    case PageControl::Variables: break;
    default: return SplitChoiceLines(f.choices);
    }
    std::vector<std::string> names;
    if (!m_pDoc)
        return names;
    CQelDoc& doc = *m_pDoc;
    auto continuous = [&](bool display) {
        for (CPar* var : doc.m_Continuous)
            if (var)
                names.push_back(display ? var->GetDisplayName() : var->m_Name);
    };
    switch (f.vars) {
    case VariableSource::None: break;
    case VariableSource::References:
        for (int i = 0; i < doc.GetReferenceVarCount(); ++i)
            if (CPar* var = doc.GetReferenceVar(i))
                names.push_back(var->GetDisplayName());
        break;
    case VariableSource::Timestamps:
    case VariableSource::TimestampsThenContinuous:
        for (int i = 0; i < doc.GetTimestampVarCount(); ++i)
            if (CPar* var = doc.GetTimestampVar(i))
                names.push_back(var->GetDisplayName());
        // Continuous variables follow the timestamps in one numbering: after five timestamp
        // entries, index 5 is the first continuous variable.
        if (f.vars == VariableSource::TimestampsThenContinuous)
            continuous(true);
        break;
    case VariableSource::IntervalFilters:
        // "None" takes index 0, which moves the first interval variable to index 1.
        // ShiftPredictorRule relies on 0 meaning no filter.
        names.push_back("None");
        for (int i = 0; i < doc.GetIntervalCount(); ++i)
            if (CPar* var = doc.GetInterval(i))
                names.push_back(var->GetDisplayName());
        break;
    case VariableSource::Continuous: continuous(true); break;
    case VariableSource::ContinuousNames: continuous(false); break;
    }
    return names;
}

std::string CAnalysisSheet::Text(int page, int field) const
{
    const SheetFieldValue& v = GetPage(page).values[static_cast<size_t>(field)];
    switch (Field(page, field).kind) {
    case ValueKind::D: return FormatDdxNumber(v.d);
    case ValueKind::S: return v.s;
    case ValueKind::I:
    case ValueKind::N:
    case ValueKind::R: return FormatDdxInteger(v.i);
    default: return {};
    }
}

// Runs the same parsing and range test as SetText but into scratch variables, so text can be
// checked while the field keeps its value. Kinds that are not numeric give an empty message.
std::string CAnalysisSheet::CheckText(int page, int field, const std::string& text) const
{
    const PageField& f = Field(page, field);
    const CDdxRange range = f.ranged ? DdxRange(f.lo, f.hi) : CDdxRange{};
    std::string message;
    if (f.kind == ValueKind::D) {
        double x = 0.0;
        ReadDdxNumber(text, range, x, message);
    } else if (f.IsIntegerEdit()) {
        int n = 0;
        ReadDdxInteger(text, range, n, message);
    }
    return message;
}

// Stores the text without running any rules; dependent fields follow once OnFieldChanged is
// called.
std::string CAnalysisSheet::SetText(int page, int field, const std::string& text)
{
    const PageField& f = Field(page, field);
    const CDdxRange range = f.ranged ? DdxRange(f.lo, f.hi) : CDdxRange{};
    SheetFieldValue& v = Value(page, field);
    std::string message;
    if (f.kind == ValueKind::D)
        ReadDdxNumber(text, range, v.d, message);
    else if (f.IsIntegerEdit())
        ReadDdxInteger(text, range, v.i, message);
    else if (f.kind == ValueKind::S)
        v.s = text;
    return message;
}

// To be called after the new value is stored, because the rules read it from the page.
void CAnalysisSheet::OnFieldChanged(int page, int field)
{
    if (page < 0 || page >= PageCount())
        return;
    ApplyRules(page, FieldName(page, field));
}

void CAnalysisSheet::SetEnabled(int page, ParameterName name, bool enabled)
{
    const int f = FindField(page, name);
    if (f >= 0)
        Value(page, f).enabled = enabled;
}

void CAnalysisSheet::SetButtonEnabled(int page, const char* dialog, bool enabled)
{
    const auto& fields = GetPage(page).desc->fields;
    for (size_t f = 0; f < fields.size(); ++f)
        if (fields[f].control == PageControl::Button && Same(fields[f].dialog, dialog))
            GetPage(page).values[f].enabled = enabled;
}

// Compares the controlling field's integer value, so that field must be of a kind held in i. If it
// is not on this page, the dependent field keeps its present state.
void CAnalysisSheet::ApplyEnableWhen(int page)
{
    const auto& fields = GetPage(page).desc->fields;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (!fields[f].enableWhen)
            continue;
        const int control = FindField(page, fields[f].enableWhen);
        if (control >= 0)
            GetPage(page).values[f].enabled = Value(page, control).i == fields[f].enableValue;
    }
}

// An empty name runs the initial pass. Otherwise a rule runs when the field that drives it
// changed, apart from the perievent reference and the enableWhen conditions, which are applied on
// every call.
void CAnalysisSheet::ApplyRules(int page, ParameterName changed)
{
    const unsigned rules = GetPage(page).desc->rules;
    const bool initial = changed.Text() == nullptr;
    if ((rules & kRuleFilterType) && (initial || Same(changed, ParamName::kIntFilterType)))
        FilterTypeRule(page, initial);
    // On the initial pass this test fails, since an empty name matches nothing; the predictor
    // fields are then set through FilterTypeRule instead.
    if ((rules & kRuleShiftPredictor) && Same(changed, ParamName::kIntervalFilter))
        ShiftPredictorRule(page, false, false);
    if ((rules & kRuleReferenceType) && (initial || Same(changed, ParamName::kRefType)))
        ReferenceTypeRule(page);
    if ((rules & kRuleXRangeType) && (initial || Same(changed, ParamName::kXMinXMaxType)))
        XRangeTypeRule(page);
    if ((rules & kRuleAutoBin) && (initial || Same(changed, ParamName::kReference)))
        AutoBinRule(page);
    if (rules & kRulePerieventReference) {
        const int f = FindField(page, ParamName::kReference);
        if (f >= 0) {
            const bool shown = m_Desc->firstPageMode == 1 && m_pDoc;
            Value(page, f).visible = shown;
            Value(page, f).enabled = shown;
        }
    }
    // Comes last so that it sees values the rules have just changed; for a field with an
    // enableWhen condition, its result replaces the enabled state set above.
    ApplyEnableWhen(page);
}

// Type 0 means one filter from the drop-down, other types a list edited in the dialog. The working
// copy's m_Type follows, and so do the drop-down and the button, of which one is enabled at a
// time.
void CAnalysisSheet::FilterTypeRule(int page, bool initial)
{
    const int typeField = FindField(page, ParamName::kIntFilterType);
    if (typeField < 0)
        return;
    const int filterType = Value(page, typeField).i;
    CPar* filter = GetObject(ParamName::kIntervalFilter);
    if (filterType == 0) {
        if (filter) {
            filter->m_Type = PAR_CHOICE;
            if (m_pDoc)
                filter->m_Choices = m_pDoc->GetIntervalFilterList();
        }
    } else if (filter) {
        filter->m_Type = PAR_LIST;
        // A new list starts with the document's first interval variable. Entries already there are
        // kept, also while the type is 0, so switching back and forth does not lose them.
        if (filter->m_SubValues.empty() && m_pDoc && m_pDoc->GetIntervalCount() > 0)
            if (CPar* first = m_pDoc->GetInterval(0))
                filter->m_SubValues.push_back(new CPar(ParamName::kEntryInt0, first->m_Name.c_str()));
    }
    SetEnabled(page, ParamName::kIntervalFilter, filterType == 0);
    SetButtonEnabled(page, "CFilterSelDlg", filterType != 0);
    if (GetPage(page).desc->rules & kRuleShiftPredictor)
        ShiftPredictorRule(page, true, initial);
}

// Works from either trigger, a changed filter type or a changed filter index. It needs all four
// fields on the page and otherwise does nothing.
void CAnalysisSheet::ShiftPredictorRule(int page, bool filterTypeChanged, bool initial)
{
    const int typeField = FindField(page, ParamName::kIntFilterType);
    const int indexField = FindField(page, ParamName::kIntervalFilter);
    const int shiftField = FindField(page, ParamName::kShiftPredictor);
    const int countField = FindField(page, ParamName::kCountBinsInFilter);
    if (typeField < 0 || indexField < 0 || shiftField < 0 || countField < 0)
        return;
    const bool single = Value(page, typeField).i == 0;
    const bool none = Value(page, indexField).i == 0;
    auto predictors = [&](bool enabled) {
        for (ParameterName name : PredictorFields())
            SetEnabled(page, name, enabled);
    };
    if (filterTypeChanged) {
        // A shift predictor needs one real filter, so it is reset to 0 before its fields are
        // disabled; a disabled field is still written back.
        if (!single || none) {
            Value(page, shiftField).i = 0;
            predictors(false);
        } else {
            predictors(true);
            Value(page, countField).enabled = true;
        }
        if (initial && none) {
            Value(page, countField).i = 0;
            Value(page, countField).enabled = false;
        }
        return;
    }
    // Choosing "None" also clears the count-in-filter flag, as there is no filter left to count
    // in. Picking a filter enables the fields again but leaves both values at 0.
    if (none) {
        Value(page, shiftField).i = 0;
        Value(page, countField).i = 0;
    }
    predictors(!none);
    Value(page, countField).enabled = !none;
}

// Same scheme as FilterTypeRule, for the reference: type 0 is a single choice, other types a list.
// An empty list starts with the document's default reference if there is one.
void CAnalysisSheet::ReferenceTypeRule(int page)
{
    const int typeField = FindField(page, ParamName::kRefType);
    if (typeField < 0)
        return;
    const int refType = Value(page, typeField).i;
    CPar* ref = GetObject(ParamName::kReference);
    if (refType == 0) {
        if (ref) {
            ref->m_Type = PAR_CHOICE;
            if (m_pDoc)
                ref->m_Choices = m_pDoc->GetReferenceVarList();
        }
    } else if (ref) {
        ref->m_Type = PAR_LIST;
        if (ref->m_SubValues.empty() && m_pDoc) {
            const int index = m_pDoc->GetDefaultReferenceIndex();
            if (CPar* var = index >= 0 ? m_pDoc->GetReferenceVar(index) : nullptr)
                ref->m_SubValues.push_back(new CPar(ParamName::kEntryRef0, var->m_Name.c_str()));
        }
    }
    SetEnabled(page, ParamName::kReference, refType == 0);
    SetButtonEnabled(page, "CRefSelDlg", refType != 0);
}

// Type 0 fixes the range to 0 through the document's end, type 1 leaves it to the user, and type 2
// takes ranges from a list edited in the dialog. It also runs on the initial pass, so for types 0
// and 2 stored limits are replaced as soon as the sheet opens.
void CAnalysisSheet::XRangeTypeRule(int page)
{
    const int typeField = FindField(page, ParamName::kXMinXMaxType);
    const int xmin = FindField(page, ParamName::kXMinSec);
    const int xmax = FindField(page, ParamName::kXMaxSec);
    if (typeField < 0 || xmin < 0 || xmax < 0)
        return;
    const int rangeType = Value(page, typeField).i;
    CPar* range = GetObject(ParamName::kXMinSec);
    if (rangeType == 0) {
        Value(page, xmin).d = 0.0;
        Value(page, xmax).d = EndTime();
    } else if (rangeType == 2) {
        Value(page, xmin).d = 0.0;
        Value(page, xmax).d = 1.0;
    }
    if (range) {
        // The kXMinSec parameter doubles as the holder of the range list, so its type has to
        // follow the choice. An empty list starts with the one entry "0 100".
        range->m_Type = rangeType == 2 ? PAR_LIST : PAR_NUMBER;
        if (rangeType == 2 && range->m_SubValues.empty())
            range->m_SubValues.push_back(new CPar(ParamName::kEntryXMinXMax0, "0 100"));
    }
    Value(page, xmin).enabled = rangeType == 1;
    Value(page, xmax).enabled = rangeType == 1;
    SetButtonEnabled(page, "CRowParDlg", rangeType == 2);
}

// Applies while the bin type is 0: a reference sampled at 1000 per second gives a bin of 0.001 s.
// With another bin type, or an index outside the document's continuous variables, the bin stays as
// it is.
void CAnalysisSheet::AutoBinRule(int page)
{
    const int typeField = FindField(page, ParamName::kBinType);
    const int refField = FindField(page, ParamName::kReference);
    const int binField = FindField(page, ParamName::kBinSec);
    if (typeField < 0 || refField < 0 || binField < 0 || !m_pDoc || Value(page, typeField).i != 0)
        return;
    const int index = Value(page, refField).i;
    if (index < 0 || index >= static_cast<int>(m_pDoc->m_Continuous.size()))
        return;
    const CPar* var = m_pDoc->m_Continuous[static_cast<size_t>(index)];
    // A rate of zero or less would give no usable bin, so the current one is kept.
    if (var && var->m_Value > 0.0)
        Value(page, binField).d = 1.0 / var->m_Value;
}

// Disabled and hidden fields are written too, so the rules must leave sensible values in them.
void CAnalysisSheet::WriteBack(ParList& params, CGraph* graph, int& saveDefaultTemplate, int& showInNewWindow)
{
    // Objects go first because a copied object still carries the integer and number from when the
    // sheet was opened; the field loop then puts the edited values on top. The copied m_Type also
    // decides below whether a parameter is treated as a choice.
    for (auto& [name, copy] : m_Objects)
        if (CPar* target = FindParameter(params, ParameterName::FromText(name.c_str())))
            CopyParameterObject(*target, *copy);
    for (int p = 0; p < PageCount(); ++p) {
        const Page& page = GetPage(p);
        for (size_t f = 0; f < page.values.size(); ++f) {
            const ParameterName name = FieldName(p, static_cast<int>(f));
            const SheetFieldValue& v = page.values[f];
            if (!name)
                continue;
            switch (page.desc->fields[f].kind) {
            case ValueKind::None: break;
            case ValueKind::I:
                if (CPar* par = FindParameter(params, name)) {
                    bool changed = par->m_IntValue != v.i;
                    // A variable was chosen among the lines the page offered
                    // (the document's variables of now): the choice keeps
                    // those lines, so its line names that variable.
                    if (par->m_Type == PAR_CHOICE && page.desc->fields[f].control == PageControl::Variables &&
                        m_pDoc) {
                        if (const std::string* lines = DocumentList(*m_pDoc, page.desc->fields[f].vars)) {
                            // The same index can name another variable once the lines differ. If
                            // index 1 was "B" in "None, B" and the document now lists "None, A,
                            // B", index 1 means "A", so the text needs refreshing although the
                            // number is unchanged.
                            changed = changed || par->m_Choices != *lines;
                            par->m_Choices = *lines;
                        }
                    }
                    par->m_IntValue = v.i;
                    // A choice's text follows the new line, so templates
                    // bind the chosen variable by name.
                    if (changed && par->m_Type == PAR_CHOICE && v.i >= 0 &&
                        v.i < static_cast<int>(SplitChoiceLines(par->m_Choices.c_str()).size()))
                        par->SelectChoice(v.i);
                }
                break;
            case ValueKind::D: SetParameterDouble(params, name, v.d); break;
            case ValueKind::S: SetParameterString(params, name, v.s.c_str()); break;
            case ValueKind::N:
            case ValueKind::R: SetParameterDouble(params, name, static_cast<double>(v.i)); break;
            case ValueKind::F:
                for (int w = 0; w < 3; ++w) {
                    if (m_Desc->freqBins)
                        SetAddFreqToResultsFlag(params, w, v.flags[w]);
                    else
                        SetAddToResultsFlag(params, w, v.flags[w]);
                }
                break;
            }
        }
    }
    saveDefaultTemplate = m_SaveDefault;
    showInNewWindow = m_ShowInNewWindow;
    if (m_HasGraph && graph) {
        graph->m_Line = m_Graph.line;
        graph->m_FillColor = m_Graph.fillColor;
        graph->m_GraphStyle = m_Graph.graphStyle;
        graph->m_FillUnder = m_Graph.fillUnder;
        if (m_RasterGraph) {
            graph->m_RasterCustomTick = m_Graph.rasterCustomTick;
            graph->m_RasterLimitRows = m_Graph.rasterLimitRows;
            graph->m_RasterMaxRows = m_Graph.rasterMaxRows;
            graph->m_Raster = m_Graph.raster;
            graph->m_RasterTickHeight = m_Graph.rasterTickHeight;
        }
        // Runs after the new line and colour settings are in the graph, so the pens are made from
        // them.
        graph->UpdatePens();
    }
}
