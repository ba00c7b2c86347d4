// The block's model: construction, the document binding of the parameters
// that name variables, the titles, the type change and the undo lists.
#include "block/Block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "analyses/AnalysisTypes.h"
#include "analyses/DefaultParameters.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "platform/Helpers.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "platform/AppServices.h"
#include "platform/Archive.h"
#include "platform/Options.h"
#include "platform/Reporting.h"

// Builds a block, ties its parameters to a document and keeps both in step when the analysis type
// or the document's variables change. A new block takes its parameters from the default template
// or, failing that, from generated defaults; ResolveVariableParameters then rebinds every stored
// variable choice to the document's lists. Type changes go through a temporary block made the same
// way, which the view applies to the real one. The order matters: document, view and type are set
// before the template loads, and variables are bound before ranges are adjusted. The parameter
// lists hold raw pointers that the block owns.
QEL_IMPLEMENT_SERIAL(CBlock, CParent, 0x100);

namespace {

// Used to start the global Z range inverted, with the minimum above the maximum, a state no real
// data gives.
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Parameters that a default template does not keep unless asked to.
const ParameterName kNotKeptInDefaults[] = {ParamName::kIntervalFilter, ParamName::kSendToMatlab,
                                            ParamName::kSendToExcel, ParamName::kIntFilterType,
                                            ParamName::kShiftPredictor};

} // namespace

CBlock::CBlock() : CParent(DRect(1.0, 1.0, 7.5, 9.0), nullptr, 96.0)
{
    Init(0);
}

CBlock::CBlock(const DRect& rect, int type, double pixelsPerInch) : CParent(rect, nullptr, pixelsPerInch)
{
    Init(type);
}

// Shared by both constructors. It relies on m_Rect and m_PixelsPerInch, which the base constructor
// has to set first.
void CBlock::Init(int type)
{
    m_Type = type;
    // NaN marks that no minimum is saved. It compares unequal even to itself, so a test for it
    // needs isnan rather than ==.
    m_SavedGraphMinimum = std::numeric_limits<double>::quiet_NaN();
    m_GlobalZMin = kMaxDouble;
    m_GlobalZMax = -kMaxDouble;
    m_CreationTick = GetAppServices().TickCount();
    m_CellMargins.m_PixelsPerInch = m_PixelsPerInch;

    // The two labels have this block as parent but are never passed to AddChild, so FindTextChild
    // does not find them and the destructor deletes them itself.
    m_pColLabel = new CText(DRect(0.0, 0.0, 1.0, 1.0), this, "<ColVarName>", 0, 8.0, m_PixelsPerInch);
    m_pRowLabel = new CText(DRect(0.0, 0.0, 1.0, 1.0), this, "<RowVarName>", 1, 8.0, m_PixelsPerInch);
    m_pColLabel->m_LocationLocked = 1;
    m_pRowLabel->m_LocationLocked = 1;

    auto* title = new CText(m_Rect, this, "Title", 0, 12.0, m_PixelsPerInch);
    // The name is the key by which SetTitleText finds this text again, so the two must stay equal.
    title->m_Name = "Title";
    title->SetXPlacement(UNITS_GRAPH_SIZE, ALIGN_CENTER, 0.5);
    title->SetYPlacement(UNITS_GRAPH_SIZE, ALIGN_FAR, 1.02);
    title->UpdateFont(0);
    AddChild(title, 0);
    // Placed as a loaded template places it, so both store the same rect.
    title->UpdatePosition(0);
    MakeYAxisTitle();

    m_BorderLeft = m_BorderRight = m_BorderTop = m_BorderBottom = 0;
    m_DataRect.SetRect(0.0, 1.0, 1.0, 0.0);

    // Like the labels, the model graph is held by its member pointer, not in the child list, and
    // is deleted in the destructor.
    m_pModelGraph = new CGraph(DRect(1.0, 1.0, 3.0, 2.5), m_PixelsPerInch);
    m_pModelGraph->m_pBlock = this;
    m_pModelGraph->SetParent(this);
}

// Runs at construction and again from SetYAxisTitle when the title has been removed. The new text
// becomes a child under the name that SetYAxisTitle looks up.
CText* CBlock::MakeYAxisTitle()
{
    auto* text = new CText(m_Rect, this, "Counts/Bin", 1, 11.0, m_PixelsPerInch);
    text->m_Name = "Y Axis Title";
    text->SetXPlacement(UNITS_GRAPH_SIZE, ALIGN_FAR, -0.01);
    text->SetYPlacement(UNITS_GRAPH_SIZE, ALIGN_CENTER, 0.5);
    text->UpdateFont(0);
    AddChild(text, 0);
    text->UpdatePosition(0);
    return text;
}

CBlock::~CBlock()
{
    // The graph is detached from its result and deleted while the result and parameter lists still
    // exist.
    if (m_pModelGraph)
        m_pModelGraph->DetachResult();
    delete m_pModelGraph;
    delete m_pColLabel;
    delete m_pRowLabel;
    DeleteParameters(m_Results);
    DeleteParameters(m_ComputedParams);
    DeleteParameters(m_Params);
    DeleteUndoFiles();
}

// Returns a block the caller owns. Binding runs with quiet off, so variables that a template names
// and the document lacks are reported. With no template and no document the parameter list stays
// empty.
CBlock* CBlock::CreateForType(const DRect& rect, int type, CQelDoc* doc, IBlockView* view)
{
    auto* block = new CBlock(rect, type, rect.m_PixelsPerInch);
    block->m_pDoc = doc;
    block->m_pView = view;
    if (!block->LoadDefaultTemplate()) {
        block->SetFunction(type, doc);
        block->SetDefaultAxisTitles();
    }
    if (GetCoreOptions().m_UseDefAxisLabels) {
        block->SetXAxisTitle("<DefXLabel>", 1.0);
        block->SetYAxisTitle("<DefYLabel>", 1);
    }
    block->ResolveVariableParameters(doc, 1, 0);
    block->AdjustRangesToDocument();
    return block;
}

// ---------------------------------------------------------------------------
// Default templates. The stream itself is in BlockTemplate.cpp.

std::string CBlock::GetDefaultTemplatePath() const
{
    // A folder of "Templates" or "Templates/" gives "Templates/Default/" plus the short name and
    // ".qtp"; an empty folder gives a path relative to the working directory.
    std::string folder = GetCoreOptions().m_TemplateDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Default/" + GetAnalysisShortName(m_Type) + ".qtp";
}

// Replaces the parameter list with the defaults of the type. Without a document there is nothing
// to derive them from, so the list is emptied and 0 is returned.
int CBlock::SetFunction(int type, CQelDoc* doc)
{
    m_pDoc = doc;
    m_Type = type;
    if (!doc) {
        DeleteParameters(m_Params);
        return 0;
    }
    CreateDefaultParameters(*doc, type, m_Params);
    return 1;
}

// Returns 0 when the template cannot be loaded, and callers then build the defaults themselves.
// m_Type must already be set because the path is derived from it.
int CBlock::LoadDefaultTemplate()
{
    if (!LoadTemplateFile(GetDefaultTemplatePath()))
        return 0;
    if (!GetCoreOptions().m_SaveAllParsInDefaultTemplate) {
        // Only the number is reset; text and table entries stay as loaded. A zero filter type also
        // makes KeepKnownNames leave the interval table alone.
        for (ParameterName name : kNotKeptInDefaults)
            if (CPar* par = FindParameter(name))
                par->m_IntValue = 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Binding to a document

void CBlock::BindVariableChoice(CPar* par, const std::string& list, int fallback, const char* message, int quiet,
                                bool keepLine)
{
    std::string name;
    int line = par->m_IntValue;
    if (line >= 0 && par->SelectChoice(line) > 0)
        name = par->m_Text;
    CutNameAtBlank(name);
    // The old name has to be read before this line; afterwards the same line number would select
    // from the new list.
    par->m_Choices = list;
    // The variable of that very name first; a line that differs only in
    // case ("Key_G" beside "Key_g") only when there is none.
    int index = name.empty() ? -1 : par->FindChoiceByShortName(name);
    if (index < 0 && !name.empty())
        index = par->FindChoiceNoCase(name);
    // SelectChoice now tests the new list, so a line beyond its end is not kept and the fallback
    // is used instead.
    if (index < 0 && keepLine && line >= 0 && par->SelectChoice(line) > 0) {
        // A renamed variable stays where it was.
        index = line;
    } else if (index < 0) {
        // A choice that was never made (a default template's, made without
        // a recording) names nothing that could be missing.
        if (message && !quiet && !name.empty())
            SayNote(message);
        index = fallback;
    }
    // The line is selected again so that the parameter's text matches its new number, since the
    // searches above may have selected another.
    par->m_IntValue = index;
    par->SelectChoice(index);
}

void CBlock::KeepKnownNames(ParameterName listName, ParameterName typeName, bool intervals, int quiet)
{
    // A type of zero or less means the table is not in use, so its entries are left untouched,
    // known or not. Past this point m_pDoc must not be null.
    if (GetParameterInt(m_Params, typeName, 0) <= 0)
        return;
    CPar* list = FindParameter(listName);
    if (!list)
        return;
    // Taken before filtering, because afterwards a table that lost all its names looks the same as
    // one that never had any, and only the first deserves a note.
    const bool named = !list->m_SubValues.empty();
    std::vector<CPar*> kept;
    for (CPar* sub : list->m_SubValues) {
        const bool known =
            sub && (intervals ? m_pDoc->FindIntervalVariable(sub->m_Text) : m_pDoc->FindTimestampVariable(sub->m_Text));
        if (known)
            kept.push_back(sub);
        else
            delete sub;
    }
    // Kept entries keep their order and ownership returns to the list; unknown ones are already
    // deleted. A table of A, B and C in a document that has only B becomes just B, without a note.
    list->m_SubValues.swap(kept);
    if (!list->m_SubValues.empty())
        return;
    if (intervals) {
        // An emptied interval table falls back to the document's first interval variable without a
        // note. If the document has none, the table stays empty.
        if (!m_pDoc->m_Intervals.empty() && m_pDoc->m_Intervals.front())
            list->m_SubValues.push_back(new CPar(ParamName::kEntryInt, m_pDoc->m_Intervals.front()->m_Name.c_str()));
        return;
    }
    const CPar* fallback = m_pDoc->GetReferenceVar(m_pDoc->GetDefaultReferenceIndex());
    if (!fallback)
        return;
    if (!quiet && named)
        SayNote("Unable to find variable specified in 'Reference Array' parameter.");
    list->m_SubValues.push_back(new CPar(ParamName::kEntryRef, fallback->m_Name.c_str()));
}

void CBlock::CompleteOldParameterList()
{
    auto insertBeforeTitle = [this](std::vector<CPar*> entries) {
        auto at = m_Params.end();
        for (auto it = m_Params.begin(); it != m_Params.end(); ++it)
            if (*it && (*it)->m_Name == ParamName::kTitle) {
                at = it;
                break;
            }
        m_Params.insert(at, entries.begin(), entries.end());
    };
    // The matrix scale entry marks a list as complete, so a second call adds nothing.
    if (FindParameter(ParamName::kMatrixScale))
        return;
    const char* scales = "Color\nGray (white max)\nGray (black max)";
    // Lists with a bottom neuron get the spreadsheet entries as well as the scale. New entries go
    // before the title, or at the end when there is no title.
    if (FindParameter(ParamName::kBottomNeuron)) {
        insertBeforeTitle({new CPar(ParamName::kSendToExcel, 0, "None\nResults\nSummary"),
                           new CPar(ParamName::kSheetName, "Qel"), new CPar(ParamName::kTopLeft, "A1"),
                           new CPar(ParamName::kMatrixScale, 0, scales)});
    } else if (Analysis() == AnalysisType::PsthVsTime) {
        insertBeforeTitle({new CPar(ParamName::kMatrixScale, 0, scales)});
    }
}

void CBlock::SayNote(const char* text)
{
    if (!m_HoldingNotes) {
        ShowMessage("%s", text);
        return;
    }
    // Each note once, whatever roads found it missing.
    if (std::find(m_HeldNotes.begin(), m_HeldNotes.end(), text) == m_HeldNotes.end())
        m_HeldNotes.emplace_back(text);
}

void CBlock::HoldNotes(bool hold) { m_HoldingNotes = hold; }

// Returns the held notes one per line, with no trailing line break, and empties the list. Holding
// itself stays on until HoldNotes(false), which does not show what was held.
std::string CBlock::TakeHeldNotes()
{
    std::string joined;
    for (const std::string& note : m_HeldNotes)
        joined += (joined.empty() ? "" : "\n") + note;
    m_HeldNotes.clear();
    return joined;
}

// With keepParameters at 0 the list is rebuilt from defaults; otherwise the stored values are
// fitted to the document. A null document leaves the parameters as they are but still clears the
// binding.
void CBlock::ResolveVariableParameters(CQelDoc* doc, int keepParameters, int quiet)
{
    m_pDoc = doc;
    if (!keepParameters) {
        if (doc)
            CreateDefaultParameters(*doc, m_Type, m_Params);
    } else if (doc) {
        // Binding must come before the upgrade. UpgradeParameterList copies line numbers and texts
        // but keeps the fresh choice lists, so the numbers have to refer to this document's
        // variables by then.
        BindVariableChoices(*doc, quiet, false);
        KeepKnownNames(ParamName::kIntervalFilter, ParamName::kIntFilterType, true, quiet);
        KeepKnownNames(ParamName::kReference, ParamName::kRefType, false, quiet);
        CompleteOldParameterList();
        UpgradeParameterList();
        // Unless the user chose a time range, the range is reset to the whole recording, so an end
        // tick worth 600 seconds gives 0 to 600 rather than another document's limits.
        if (GetParameterInt(m_Params, ParamName::kSelectData, 0) != 1) {
            SetParameterDouble(m_Params, ParamName::kSelectDataFromSec, 0.0);
            SetParameterDouble(m_Params, ParamName::kSelectDataToSec, doc->TicksToSeconds(doc->m_EndTick));
        }
    }

    // The view's own variable count wins over the document's selection. With neither, the old
    // count stays.
    IBlockView* view = GetValidView();
    if (view)
        m_GraphCount = view->GetVarCount();
    else if (doc)
        m_GraphCount = doc->GetSelectedVarCount();
    if (m_pModelGraph)
        m_pModelGraph->m_pDoc = doc;
    // An empty or absent title parameter leaves the text on the page unchanged.
    const CPar* title = FindParameter(ParamName::kTitle);
    m_TitleText = title ? title->m_Text : std::string();
    if (!m_TitleText.empty())
        SetTitleText(m_TitleText);
}

void CBlock::BindVariableChoices(CQelDoc& doc, int quiet, bool keepLine)
{
    // Only a choice names a variable by its line; a table names them itself.
    auto bind = [&](ParameterName name, const std::string& list, int fallback, const char* message) {
        CPar* p = FindParameter(name);
        if (p && (!keepLine || p->m_Type == PAR_CHOICE))
            BindVariableChoice(p, list, fallback, message, quiet, keepLine);
    };
    bind(ParamName::kIntervalFilter, doc.m_IntervalFilterList, 0,
         "Unable to find variable specified in 'Interval filter' parameter.");
    bind(ParamName::kSortRef, doc.m_ReferenceVarList, doc.GetDefaultReferenceIndex(), nullptr);
    const bool continuous = Analysis() == AnalysisType::CorrWithContinuous;
    const bool mixed = Analysis() == AnalysisType::Coherence;
    const std::string& references = continuous ? doc.m_ContinuousVarList
                                    : mixed    ? doc.m_TimestampAndContList
                                               : doc.m_ReferenceVarList;
    bind(ParamName::kReference, references, continuous || mixed ? 0 : doc.GetDefaultReferenceIndex(),
         "Unable to find variable specified in 'Reference' parameter.");
    bind(ParamName::kBottomNeuron, doc.m_TimestampVarList, doc.GetDefaultTimestampVarIndex(),
         "Unable to find variable specified in 'Bottom Neuron' parameter.");
    if (Analysis() == AnalysisType::PlaceCells) {
        bind(ParamName::kXPosition, doc.m_ContinuousVarList, 0,
             "Unable to find variable specified in 'X Position' parameter.");
        bind(ParamName::kYPosition, doc.m_ContinuousVarList, 0,
             "Unable to find variable specified in 'Y Position' parameter.");
    }
}

// For changes within the bound document: a variable that is gone by name keeps its line, so a
// renamed one stays selected, and no notes are given. The tables of names are not touched here.
void CBlock::FollowDocumentVariables()
{
    if (m_pDoc)
        BindVariableChoices(*m_pDoc, 1, true);
}

// Tells whether a parameter that can hold a variable currently uses this exact name. Names in a
// table count only while its type is above zero; a selected choice counts either way.
bool CBlock::NamesVariable(const std::string& name) const
{
    auto names = [&](ParameterName paramName, const ParameterName* tableType) {
        const CPar* par = nullptr;
        for (const CPar* p : m_Params)
            if (p && p->m_Name == paramName) {
                par = p;
                break;
            }
        if (!par)
            return false;
        if (par->m_Type == PAR_CHOICE) {
            std::string chosen = par->m_Text;
            CutNameAtBlank(chosen);
            if (chosen == name)
                return true;
        }
        if (!tableType || GetParameterInt(m_Params, *tableType, 0) <= 0)
            return false;
        for (const CPar* sub : par->m_SubValues)
            if (sub && sub->m_Text == name)
                return true;
        return false;
    };
    const ParameterName intervalTable = ParamName::kIntFilterType;
    const ParameterName referenceTable = ParamName::kRefType;
    return names(ParamName::kIntervalFilter, &intervalTable) || names(ParamName::kReference, &referenceTable)
           || names(ParamName::kSortRef, nullptr) || names(ParamName::kBottomNeuron, nullptr)
           || names(ParamName::kXPosition, nullptr) || names(ParamName::kYPosition, nullptr);
}

// Rebuilds the part of the list before kBlockParameters from the current defaults and moves the
// old values into it. Entries the type no longer has are dropped and new ones keep their defaults.
// With no kBlockParameters entry the whole list is rebuilt.
void CBlock::UpgradeParameterList()
{
    if (!m_pDoc)
        return;
    ParList fresh;
    CreateDefaultParameters(*m_pDoc, m_Type, fresh);
    if (!fresh.empty()) {
        // The last default entry is removed because the old list's tail, from kBlockParameters on,
        // follows the fresh entries in its place.
        delete fresh.back();
        fresh.pop_back();
    }
    auto blockEntry = m_Params.begin();
    while (blockEntry != m_Params.end() && !(*blockEntry && (*blockEntry)->m_Name == ParamName::kBlockParameters))
        ++blockEntry;
    for (auto it = m_Params.begin(); it != blockEntry; ++it) {
        CPar* old = *it;
        if (!old)
            continue;
        // The old name is changed before the search, or the stored setting would find no match and
        // be lost.
        if (old->m_Name == ParamName::kDraw99PercentConf)
            old->m_Name = ParamName::kDrawConfidenceLimits;
        CPar* target = FindMatchingParameter(fresh, old);
        if (!target)
            continue;
        // m_Choices is deliberately not among the copied fields: the fresh list already offers the
        // current choices.
        target->m_Type = old->m_Type;
        target->m_IntValue = old->m_IntValue;
        target->m_Value = old->m_Value;
        target->m_Text = old->m_Text;
        if (old->m_Name == ParamName::kMarkers) {
            target->m_X = old->m_X;
            target->m_Y = old->m_Y;
        }
        // The swap hands the table entries to the fresh parameter, so deleting the old parameters
        // below does not take them along.
        DeleteParameters(target->m_SubValues);
        target->m_SubValues.swap(old->m_SubValues);
    }
    for (auto it = m_Params.begin(); it != blockEntry; ++it)
        delete *it;
    // The iterator from erase points at the first kept entry, so the fresh ones land before it.
    // Old A, B, Block, X with fresh A, C becomes A, C, Block, X, where A has its old value.
    const auto tail = m_Params.erase(m_Params.begin(), blockEntry);
    m_Params.insert(tail, fresh.begin(), fresh.end());
}

// ---------------------------------------------------------------------------
// Titles and texts

CText* CBlock::FindTextChild(const char* name) const
{
    // Returns the first text with this name. The kind is checked first because the static_cast
    // does no check of its own.
    for (CElement* child : m_Children)
        if (child && child->GetKind() == KIND_TEXT && child->m_Name == name)
            return static_cast<CText*>(child);
    return nullptr;
}

void CBlock::SetTitleText(const std::string& text)
{
    // A title removed from the page is not made again. The font update must precede the placement,
    // which depends on the measured size.
    if (CText* title = FindTextChild("Title")) {
        title->SetText(text);
        title->UpdateFont(0); // measures the new text
        title->UpdatePosition(0);
    }
}

void CBlock::SetXAxisTitle(const std::string& text, double multiplier)
{
    if (!m_pModelGraph || !m_pModelGraph->GetXAxis())
        return;
    CXAxis* axis = m_pModelGraph->GetXAxis();
    axis->m_Label = text;
    axis->m_MultiplyBy = multiplier;
    axis->ComputeTicks(); // the steps are chosen in the multiplied units

}

void CBlock::SetYAxisTitle(const std::string& text, int create)
{
    CText* title = FindTextChild("Y Axis Title");
    // With create at 0 a title that was removed stays removed.
    if (!title && create)
        title = MakeYAxisTitle();
    if (title) {
        title->SetText(text);
        title->UpdateFont(0); // measures the new text
        title->UpdatePosition(0);
    }
}

// ---------------------------------------------------------------------------
// Type change

std::unique_ptr<CBlock> CBlock::MakeFunctionBlock(int type, CQelDoc* doc, IBlockView* view, int useDefAxisLabels)
{
    // Follows the steps of CreateForType but binds quietly, since this block only serves as a
    // source of settings and is freed by its holder. Its rectangle is fixed and it sits on no
    // page.
    auto fresh = std::make_unique<CBlock>(DRect(1.25, 2.0, 7.25, 7.0), type, 96.0);
    fresh->m_pView = view;
    fresh->m_pDoc = doc;
    if (!fresh->LoadDefaultTemplate()) {
        fresh->SetFunction(type, doc);
        fresh->SetDefaultAxisTitles();
    }
    fresh->m_Name = "None";
    if (useDefAxisLabels) {
        fresh->SetXAxisTitle("<DefXLabel>", 1.0);
        fresh->SetYAxisTitle("<DefYLabel>", 1);
    }
    fresh->ResolveVariableParameters(doc, 1, 1);
    fresh->AdjustRangesToDocument();
    return fresh;
}

void CBlock::FillFunctionParameters(int type, IDocData* doc, int useDefAxisLabels, ParList& list)
{
    // Works on a temporary block, so this block's own parameters do not change. A document of
    // another class becomes null in the cast.
    auto fresh = MakeFunctionBlock(type, dynamic_cast<CQelDoc*>(doc), GetValidView(), useDefAxisLabels);
    fresh->FillParameterList(list);
}

// Returns the block to go on with: this one when nothing was applied or it has no page, otherwise
// the first block on the page, or null if the page has none left. The first list entry selects the
// type.
CElement* CBlock::ChangeFunction(ParList& list)
{
    if (list.empty() || !list.front())
        return this;
    const int type = GetAnalysisFunctionChoiceNumber(*list.front());
    auto fresh = MakeFunctionBlock(type, m_pDoc, GetValidView(), GetCoreOptions().m_UseDefAxisLabels);
    // Recalculation is off while the temporary block takes the values, and on again before the
    // view receives it.
    fresh->m_ApplyRecalculates = 0;
    fresh->ApplyParameterList(list);
    fresh->m_ApplyRecalculates = 1;
    IBlockView* view = GetValidView();
    if (!view)
        return this;
    // The view may replace this block: nothing of it is touched after this.
    // The page it sat on tells which block is shown now.
    CParent* page = GetParent();
    view->ApplyBlock(*fresh);
    if (!page)
        return this;
    for (CElement* child : page->m_Children)
        if (child && child->GetKind() == KIND_BLOCK)
            return child;
    return nullptr;
}

IDocData* CBlock::GetBlockDocument()
{
    return m_pDoc;
}

IGridView* CBlock::GetBlockView()
{
    return dynamic_cast<IGridView*>(GetValidView());
}

// ---------------------------------------------------------------------------
// Small accessors

CPar* CBlock::FindParameter(ParameterName name) const
{
    return ::FindParameter(m_Params, name);
}

void CBlock::SetLayoutMode(int mode)
{
    m_LayoutMode = mode;
    if (m_pModelGraph)
        m_pModelGraph->SetLayoutMode(mode);
}

IBlockView* CBlock::GetValidView()
{
    // A view that reports itself invalid is forgotten, so later calls return null without asking
    // it again.
    if (m_pView && !m_pView->IsValidView())
        m_pView = nullptr;
    return m_pView;
}

int CBlock::GetSelectedVariableCount() const
{
    // Being const, this cannot drop an invalid view as GetValidView does, so it repeats the test
    // and counts zero.
    return m_pView && m_pView->IsValidView() ? m_pView->GetVarCount() : 0;
}

CColorScaleSettings CBlock::GetColorScaleSettings() const
{
    CColorScaleSettings s;
    s.globalZMin = m_GlobalZMin;
    s.globalZMax = m_GlobalZMax;
    s.minType = m_ColorScaleMinType;
    s.maxType = m_ColorScaleMaxType;
    s.fixedMin = m_ColorScaleFixedMin;
    s.fixedMax = m_ColorScaleFixedMax;
    return s;
}

void CBlock::SetMetafileMode(int mode)
{
    m_MetafileMode = mode;
    if (m_pModelGraph)
        m_pModelGraph->SetMetafileMode(mode);
}

// ---------------------------------------------------------------------------
// Undo lists. Snapshots are written and read in BlockTemplate.cpp.

void CBlock::DiscardLastUndoSnapshot()
{
    if (m_UndoFiles.empty())
        return;
    // The front entry is the latest snapshot. Its name is copied first because the erase destroys
    // the string in the list.
    const std::string name = m_UndoFiles.front();
    m_UndoFiles.erase(m_UndoFiles.begin());
    RemoveSnapshotFile(name);
}

void CBlock::DeleteUndoFiles()
{
    // Redo files are removed along with undo files; clearing the lists alone would leave them on
    // disk.
    for (auto* list : {&m_UndoFiles, &m_RedoFiles}) {
        for (const std::string& file : *list)
            RemoveSnapshotFile(file);
        list->clear();
    }
    m_SnapshotBytes.clear();
}
