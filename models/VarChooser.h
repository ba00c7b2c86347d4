#pragma once
// The variable chooser shared by the selection bar and the Select Variables
// dialog: an alphabetical "Available" list, a "Selected" list in analysis
// order, the moves between them and where the result goes. No toolkit here;
// the GUI mirrors the two lists in its list boxes.

#include <string>
#include <vector>

#include "document/DocViews.h"

class CPar;
class CQelDoc;

struct ChooserItem {
    CPar* m_pVar = nullptr;
    std::string m_Text; // the variable's display name
    bool m_Highlighted = false;
};

// The document list a kind filter offers: 0 every variable in display order,
// 1 neurons, 2 events, 3 intervals, 4 population vectors, 5 waveforms,
// 6 continuous variables, 7 markers; null for any other filter.
const std::vector<CPar*>* ChooserKindList(CQelDoc& doc, int filter);

// Where the chooser's Selected list comes from and what the target box shows
// for the view it serves.
struct ChooserSource {
    bool m_UseViewList = false; // the view's own list, else the document's selection
    int m_Target = 1;           // 0 the active view, 1 all views
    bool m_TargetEnabled = false;
};
ChooserSource ChooserSourceFor(bool hasView, DocViewKind kind);

class CVarChooser {
public:
    // Both lists from the source list and the filter's document list; moves
    // not yet applied are dropped. With no document both lists stay empty.
    void Fill(CQelDoc* doc, const std::vector<CPar*>& source);

    void AddSelected();    // ">": after the last highlighted Selected item
    void AddAll();         // ">>"
    void RemoveSelected(); // "<"
    void RemoveAll();      // "<<"

    bool CanAdd() const { return AnyHighlighted(m_Available); }
    bool CanRemove() const { return AnyHighlighted(m_Selected); }
    std::vector<CPar*> SelectedVariables() const;
    std::vector<CPar*> HighlightedAvailable() const;

    // The dialog's OK: the target becomes the Selected list; variables still
    // highlighted in Available are added after the user says yes.
    void WriteTarget(std::vector<CPar*>& target) const;

    CQelDoc* m_pDoc = nullptr;
    int m_KindFilter = 0;
    std::vector<ChooserItem> m_Available; // sorted by text
    std::vector<ChooserItem> m_Selected;  // in the order they were put there

private:
    static bool AnyHighlighted(const std::vector<ChooserItem>& list);
    void InsertAvailable(ChooserItem item);
    // Whether a removed variable goes back to Available under the filter.
    bool ReturnsToAvailable(const CPar* var) const;
};

// Writes a chooser's result: to all views (the document's selection, hint 8
// to every view) or to the view alone (its own list, or the document's
// selection flags for the variable summary). Variables the document no longer
// has are left out. Nothing happens for a view that is not the document's.
void ApplyChooserSelection(CQelDoc& doc, const std::vector<CPar*>& vars, bool allViews, IDocView* view);
