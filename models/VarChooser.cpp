/*
 * Keeps two lists of variables, moves items between them and hands the result to the document or
 * to one view. Fill builds both lists from a source list and the current filter. The add and
 * remove calls then act on highlight flags, which this code clears but does not set, and
 * WriteTarget copies out the outcome. The items hold plain pointers, so ApplyChooserSelection
 * checks each one against the document before using it.
 */
#include "models/VarChooser.h"

#include <algorithm>
#include <cctype>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

namespace {

// The order of a sorted list box: letter case ignored, then as stored.
bool TextBefore(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is defined for unsigned char values and EOF, so the cast keeps bytes above 127
        // valid.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // When one text is the start of the other, the shorter comes first: "Unit" before "unit1".
    if (a.size() != b.size())
        return a.size() < b.size();
    // Texts that differ in case alone still get a fixed order by byte value: "A" before "a".
    return a < b;
}

ChooserItem MakeItem(CPar* var)
{
    return {var, var->GetDisplayName(), false};
}

} // namespace

// The result points at the document's own list, not a copy, so it must not outlive the document.
const std::vector<CPar*>* ChooserKindList(CQelDoc& doc, int filter)
{
    switch (filter) {
    case 0: return &doc.m_DisplayVars;
    case 1: return &doc.m_Neurons;
    case 2: return &doc.m_Events;
    case 3: return &doc.m_Intervals;
    case 4: return &doc.m_PopVectors;
    case 5: return &doc.m_Waveforms;
    case 6: return &doc.m_Continuous;
    case 7: return &doc.m_Markers;
    default: return nullptr;
    }
}

ChooserSource ChooserSourceFor(bool hasView, DocViewKind kind)
{
    if (!hasView)
        return {false, 1, false};
    switch (kind) {
    case DocViewKind::Graph:
    case DocViewKind::Viewer1D:
        return {true, 0, true};
    case DocViewKind::FileSummary:
        // The summary works on the document's selection although its target starts as the active
        // view; ApplyChooserSelection has a case for exactly this.
        return {false, 0, true};
    default:
        return {false, 1, false};
    }
}

bool CVarChooser::AnyHighlighted(const std::vector<ChooserItem>& list)
{
    return std::any_of(list.begin(), list.end(), [](const ChooserItem& item) { return item.m_Highlighted; });
}

void CVarChooser::InsertAvailable(ChooserItem item)
{
    item.m_Highlighted = false;
    // The binary search relies on the list already being sorted by TextBefore. Items with
    // identical text stay in order of arrival.
    auto at = std::upper_bound(m_Available.begin(), m_Available.end(), item,
                               [](const ChooserItem& a, const ChooserItem& b) { return TextBefore(a.m_Text, b.m_Text); });
    m_Available.insert(at, std::move(item));
}

void CVarChooser::Fill(CQelDoc* doc, const std::vector<CPar*>& source)
{
    m_pDoc = doc;
    m_Available.clear();
    m_Selected.clear();
    if (!doc)
        return;
    // Source variables enter Selected whatever their kind; the filter limits Available alone.
    for (CPar* var : source)
        if (var)
            m_Selected.push_back(MakeItem(var));
    // An unknown filter gives null and leaves Available empty. Variables already in the source are
    // skipped, so none shows up in both lists.
    if (const std::vector<CPar*>* offered = ChooserKindList(*doc, m_KindFilter))
        for (CPar* var : *offered)
            if (std::find(source.begin(), source.end(), var) == source.end())
                InsertAvailable(MakeItem(var));
}

void CVarChooser::AddSelected()
{
    if (!CanAdd())
        return;
    size_t at = m_Selected.size();
    // Searches from the end for the insertion point. With Selected A, B, C and B highlighted, at
    // becomes 2, and adding X and Y gives A, B, X, Y, C. With nothing highlighted the new items go
    // to the end.
    for (size_t i = m_Selected.size(); i-- > 0;)
        if (m_Selected[i].m_Highlighted) {
            at = i + 1;
            break;
        }
    std::vector<ChooserItem> kept;
    for (ChooserItem& item : m_Available) {
        if (item.m_Highlighted) {
            ChooserItem moved = item;
            moved.m_Highlighted = false;
            m_Selected.insert(m_Selected.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
            // Stepping past the inserted item keeps the moved ones in their Available order.
            ++at;
        } else {
            kept.push_back(std::move(item));
        }
    }
    m_Available = std::move(kept);
}

void CVarChooser::AddAll()
{
    for (ChooserItem& item : m_Available) {
        item.m_Highlighted = false;
        m_Selected.push_back(std::move(item));
    }
    m_Available.clear();
}

bool CVarChooser::ReturnsToAvailable(const CPar* var) const
{
    if (m_KindFilter == 0)
        return true;
    // An item of another kind leaves both lists: with filter 1, removing a variable of kind 2 does
    // not show it in Available, though the document still has it.
    return m_pDoc && m_pDoc->GetVariableKind(var) == m_KindFilter;
}

void CVarChooser::RemoveSelected()
{
    std::vector<ChooserItem> kept;
    for (ChooserItem& item : m_Selected) {
        if (!item.m_Highlighted) {
            kept.push_back(std::move(item));
            continue;
        }
        if (item.m_pVar && ReturnsToAvailable(item.m_pVar))
            InsertAvailable(std::move(item));
    }
    m_Selected = std::move(kept);
}

void CVarChooser::RemoveAll()
{
    for (ChooserItem& item : m_Selected)
        if (item.m_pVar && ReturnsToAvailable(item.m_pVar))
            InsertAvailable(std::move(item));
    m_Selected.clear();
}

std::vector<CPar*> CVarChooser::SelectedVariables() const
{
    std::vector<CPar*> vars;
    for (const ChooserItem& item : m_Selected)
        vars.push_back(item.m_pVar);
    return vars;
}

std::vector<CPar*> CVarChooser::HighlightedAvailable() const
{
    std::vector<CPar*> vars;
    for (const ChooserItem& item : m_Available)
        if (item.m_Highlighted)
            vars.push_back(item.m_pVar);
    return vars;
}

void CVarChooser::WriteTarget(std::vector<CPar*>& target) const
{
    // Assigned before the question, so any answer but yes leaves the target with the Selected list
    // alone.
    target = SelectedVariables();
    std::vector<CPar*> extra = HighlightedAvailable();
    if (extra.empty())
        return;
    std::string question = FormatString("You have selected %d variable(s) in the 'Available' list.\nDo you want to "
                                        "analyze those variable(s)?",
                                        static_cast<int>(extra.size()));
    if (GetAppServices().AskYesNo(question) == kAnswerYes)
        target.insert(target.end(), extra.begin(), extra.end());
}

void ApplyChooserSelection(CQelDoc& doc, const std::vector<CPar*>& vars, bool allViews, IDocView* view)
{
    // Order and duplicates are kept. An empty result is still applied, which clears the selection.
    std::vector<CPar*> kept;
    for (CPar* var : vars)
        if (var && doc.HasVariable(var))
            kept.push_back(var);
    if (allViews) {
        doc.m_SelectedVars = kept;
        // The list is set first, then the flags, then the views are told, so they redraw from the
        // new state.
        doc.UpdateSelectionFlags();
        doc.UpdateAllViews(nullptr, HINT_SELECTION_CHANGED);
        return;
    }
    // Must stay ahead of the first call through view, so a pointer the document does not know is
    // not dereferenced.
    if (!doc.HasView(view))
        return;
    switch (view->GetViewKind()) {
    case DocViewKind::Graph:
    case DocViewKind::Viewer1D:
        if (auto* listView = dynamic_cast<IVarListView*>(view))
            listView->SetVariableList(kept);
        break;
    case DocViewKind::FileSummary:
        doc.m_SelectedVars = kept;
        doc.UpdateSelectionFlags();
        // Its check boxes follow the flags; no other view is told.
        view->OnDocumentUpdate(HINT_NONE);
        break;
    default:
        break;
    }
}
