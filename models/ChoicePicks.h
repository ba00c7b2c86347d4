#pragma once
// The Parameters pane's picks and the rows the user changed, without the
// grid. A pick is a line of a list of the document's variables bound to
// the variable it names: when the lists change (a rename, a variable
// added, deleted or written anew) it goes with that variable, not with its
// place. The user's rows of an element wait, per element and view, while
// the pane shows another.

#include "analyses/ParameterList.h"
#include "models/GridCells.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CElement;
class CVariablesByName;
class IGridView;

// ---- A pick and its binding

// The parameters whose choice lines name the document's variables.
bool NamesAVariable(const std::string& parameter);

// The variable each line of the parameter's `choices` names, as object ids
// (0: a line that names none, such as the interval filter's leading "no
// filter", whatever its text). A line names the variable of its text up to
// the first blank (the count after it is not the name).
std::vector<std::int32_t> BindChoiceLines(const std::string& parameter, const std::string& choices,
                                          const CVariablesByName& names);

// The text a list shows on a line: a line's variable, while it is there,
// shows its name and count as they are now (a variable a script or a paste
// wrote in place has another count than when the list was made); a line of
// no variable, or of one gone, its own text.
std::string ShownChoiceLine(const std::string& choices, const std::vector<std::int32_t>& lineVariables, int line);
// Every line so.
std::string ShownChoices(const std::string& choices, const std::vector<std::int32_t>& lineVariables);

// A line picked in a list: the lines as they were shown and the variables
// they named.
struct ChoicePick {
    std::string m_Choices;
    std::vector<std::int32_t> m_LineVariables;
    int m_Line = -1;
    // The variable of the line (0: none).
    std::int32_t Variable() const;
    // The line's text ("" outside the list).
    std::string Shown() const;
};

// The pick a choice cell holds.
ChoicePick PickOfCell(const GridValueCell& cell);

// The line of `now` that a pick of `line` in `was` goes to when the list
// changes (-1: none). A line of a variable goes with the variable (a
// renamed one by its id); where that variable is no longer listed, a
// variable listed under the picked name (one written anew) takes the pick.
// A line of no variable goes to a line of no variable of the same text.
// Where several lines fit, the line picked is kept.
int FollowChoiceLine(const ChoicePick& was, const std::string& nowChoices,
                     const std::vector<std::int32_t>& nowVariables);
int FollowChoiceLine(const std::string& wasChoices, const std::vector<std::int32_t>& wasVariables, int line,
                     const std::string& nowChoices, const std::vector<std::int32_t>& nowVariables);

// What the status says of a pick whose variable is gone.
std::string DroppedPickText(const std::string& parameter, const std::string& shown);

// A row whose lines are bound to variables.
bool FollowsVariable(const GridRow& row);

// Brings a row and its parameter copy into the lists of `freshRow` (a load
// of the element as it is now). The user's pick goes where
// FollowChoiceLine says, the copy's choice with it; false, and the row and
// copy are the fresh ones, when it goes nowhere. A row that is not the
// user's is the fresh one (true).
bool FollowRow(GridRow& row, CPar*& param, bool usersRow, const GridRow& freshRow, const CPar& freshParam);

// ---- The elements the rows belong to

// The element's id, which finds nothing once the element is gone.
std::int32_t ElementId(const CElement* element);
bool ElementAlive(std::int32_t id, const CElement* element);

// ---- Kept rows

// The user's rows of an element the pane no longer shows: the parameter
// copies and rows as the user left them, and as they were read from the
// element.
struct KeptRows {
    KeptRows() = default;
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;
    ~KeptRows();
    CElement* m_Element = nullptr;
    std::int32_t m_ElementId = 0;
    IGridView* m_View = nullptr;
    int m_FunctionChanged = 0;
    ParList m_Params;
    ParList m_ShownParams;
    std::vector<GridRow> m_Rows;
    std::vector<GridRow> m_ShownRows;
};

// The kept rows of every element and view, one set each.
class CKeptRows {
public:
    // Replaces the rows kept for the same element and view; rows of
    // elements that are gone go.
    void Keep(std::unique_ptr<KeptRows> rows);
    // The rows kept for the element and view, no longer kept; null when
    // none (or the element is gone).
    std::unique_ptr<KeptRows> Take(const CElement* element, const IGridView* view);
    bool Has(const CElement* element, const IGridView* view) const;
    // Those of a view that closes, and of elements that are gone.
    void Forget(const IGridView* view);

private:
    std::vector<std::unique_ptr<KeptRows>> m_Kept;
};
