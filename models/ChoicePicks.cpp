/*
 * Splits newline-separated choice lists into lines, binds lines to variables by object id, and
 * carries a picked line from an old list into a new one. Text and ids run in parallel, read by the
 * same line index, with id 0 for a line of no variable. FollowRow uses this to move a grid row and
 * its parameter copy together. CKeptRows stores sets of unapplied rows and checks an element's id
 * before handing a set out, since its raw pointers can outlive their elements.
 */
#include "models/ChoicePicks.h"

#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "graphics/Element.h"
#include "models/VariablesByName.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/ObjectIds.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// The lines a variable choice begins with that name no variable, whatever
// their text: the interval filter's first line is "no filter" (filters
// count from 1), which an interval variable may share its name with.
int LinesOfNoVariable(const std::string& parameter)
{
    return parameter == ParamName::kIntervalFilter.Text() ? 1 : 0;
}

// Empty pieces are kept, so "a\n\nb" gives three lines and an empty string one empty line.
// BindChoiceLines steps through the text the same way, which keeps line numbers and ids aligned.
std::vector<std::string> ChoiceLines(const std::string& choices)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (true) {
        const size_t end = choices.find('\n', from);
        lines.push_back(choices.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    return lines;
}

std::string ChoiceLine(const std::string& choices, int line)
{
    const std::vector<std::string> lines = ChoiceLines(choices);
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(line)] : std::string();
}

// A line outside the ids, such as -1, reads as 0, so an unbound list acts like one whose lines
// name no variable.
std::int32_t VariableOfLine(const std::vector<std::int32_t>& variables, int line)
{
    return line >= 0 && line < static_cast<int>(variables.size()) ? variables[static_cast<size_t>(line)] : 0;
}

// Text without leading digits gives 0, so an empty cell text counts as the first line, not as no
// line.
int LineOfText(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// A choice keeps its text in step with its index.
void SetChoiceValue(CPar& p, int value)
{
    p.m_IntValue = value;
    if (p.m_Type == PAR_CHOICE)
        p.SelectChoice(value);
}

} // namespace

bool NamesAVariable(const std::string& parameter)
{
    using namespace ParamName;
    for (ParameterName n : {kReference, kIntervalFilter, kSortRef, kBottomNeuron, kXPosition, kYPosition})
        if (parameter == n.Text())
            return true;
    return false;
}

std::vector<std::int32_t> BindChoiceLines(const std::string& parameter, const std::string& choices,
                                          const CVariablesByName& names)
{
    std::vector<std::int32_t> variables;
    const int none = LinesOfNoVariable(parameter);
    const std::string_view lines = choices;
    for (size_t from = 0;;) {
        const size_t end = lines.find('\n', from);
        std::string_view name = lines.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        // The name as CutNameAtBlank leaves it.
        size_t cut = name.find(' ');
        // A blank goes before a bracket: "A1 [20]" is cut at the blank, and "A1[20]", having none,
        // at the bracket.
        if (cut == std::string_view::npos)
            cut = name.find('[');
        name = name.substr(0, cut);
        const bool namesOne = static_cast<int>(variables.size()) >= none && !name.empty();
        const CPar* var = namesOne ? names.Find(name) : nullptr;
        // A line that finds nothing still pushes 0; skipping it would shift the ids of the lines
        // below against the text.
        variables.push_back(var ? CObjectIds::Register(static_cast<const CObject*>(var)) : 0);
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    return variables;
}

namespace {

// The variable of a line's id, null when none or gone.
CPar* LineVariable(std::int32_t id)
{
    // Retraces the cast of BindChoiceLines: the address registered is that of the CObject base, so
    // it is read as CObject before going down to CPar.
    return id ? static_cast<CPar*>(static_cast<CObject*>(CObjectIds::Lookup(id))) : nullptr;
}

} // namespace

std::string ShownChoiceLine(const std::string& choices, const std::vector<std::int32_t>& lineVariables, int line)
{
    if (CPar* var = LineVariable(VariableOfLine(lineVariables, line)))
        return var->GetDisplayName();
    return ChoiceLine(choices, line);
}

std::string ShownChoices(const std::string& choices, const std::vector<std::int32_t>& lineVariables)
{
    if (lineVariables.empty())
        return choices;
    std::string shown;
    shown.reserve(choices.size() + 16);
    const std::string_view lines = choices;
    size_t line = 0;
    for (size_t from = 0;; ++line) {
        const size_t end = lines.find('\n', from);
        CPar* var = line < lineVariables.size() ? LineVariable(lineVariables[line]) : nullptr;
        if (var)
            shown += var->GetDisplayName();
        else
            shown += lines.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        if (end == std::string_view::npos)
            break;
        shown += '\n';
        from = end + 1;
    }
    return shown;
}

std::int32_t ChoicePick::Variable() const { return VariableOfLine(m_LineVariables, m_Line); }

// Reads the stored text, not the live variable, so it still names a variable that has since been
// deleted.
std::string ChoicePick::Shown() const { return ChoiceLine(m_Choices, m_Line); }

ChoicePick PickOfCell(const GridValueCell& cell)
{
    // The text of a choice cell is a line number, not what the user sees: "2" picks the third
    // line.
    return {cell.m_Choices, cell.m_LineVariables, LineOfText(cell.m_Text)};
}

int FollowChoiceLine(const ChoicePick& was, const std::string& nowChoices,
                     const std::vector<std::int32_t>& nowVariables)
{
    const std::vector<std::string> nowLines = ChoiceLines(nowChoices);
    const std::vector<std::string> wasLines = ChoiceLines(was.m_Choices);
    const int line = was.m_Line;
    if (line < 0 || line >= static_cast<int>(wasLines.size()) || wasLines[static_cast<size_t>(line)].empty())
        return -1;
    const std::string& seen = wasLines[static_cast<size_t>(line)];
    const std::int32_t var = was.Variable();
    auto first = [&](auto fits) {
        if (line < static_cast<int>(nowLines.size()) && fits(line))
            return line;
        for (int i = 0; i < static_cast<int>(nowLines.size()); ++i)
            if (fits(i))
                return i;
        return -1;
    };
    // The new line must be unbound too, or the filter's first line could land on a variable of the
    // same text.
    if (!var)
        return first(
            [&](int i) { return !VariableOfLine(nowVariables, i) && nowLines[static_cast<size_t>(i)] == seen; });
    // The id goes before the name: if A was renamed to B and another A was added, the pick goes to
    // B.
    const int byId = first([&](int i) { return VariableOfLine(nowVariables, i) == var; });
    if (byId >= 0)
        return byId;
    std::string name = seen;
    CutNameAtBlank(name);
    // Both names are cut, so a changed count, "A 120" against "A 95", does not hinder the match.
    return first([&](int i) {
        std::string now = nowLines[static_cast<size_t>(i)];
        CutNameAtBlank(now);
        return VariableOfLine(nowVariables, i) && !name.empty() && now == name;
    });
}

int FollowChoiceLine(const std::string& wasChoices, const std::vector<std::int32_t>& wasVariables, int line,
                     const std::string& nowChoices, const std::vector<std::int32_t>& nowVariables)
{
    return FollowChoiceLine(ChoicePick{wasChoices, wasVariables, line}, nowChoices, nowVariables);
}

std::string DroppedPickText(const std::string& parameter, const std::string& shown)
{
    std::string name = shown;
    CutNameAtBlank(name);
    return FormatString("%s, picked for '%s', is no longer in the document: the pick is dropped.", name.c_str(),
                        parameter.c_str());
}

bool FollowsVariable(const GridRow& row)
{
    return row.m_Value.m_Kind == GridCellKind::Choice && !row.m_Value.m_LineVariables.empty();
}

bool FollowRow(GridRow& row, CPar*& param, bool usersRow, const GridRow& freshRow, const CPar& freshParam)
{
    const GridValueCell& now = freshRow.m_Value;
    const int to = usersRow ? FollowChoiceLine(PickOfCell(row.m_Value), now.m_Choices, now.m_LineVariables) : -1;
    if (to < 0) {
        row = freshRow;
        // The old copy is deleted before the clone is made, so freshParam must not be the object
        // param points to. The caller owns the clone.
        delete param;
        param = freshParam.Clone();
        return !usersRow;
    }
    GridValueCell& cell = row.m_Value;
    cell.m_Choices = now.m_Choices;
    cell.m_LineVariables = now.m_LineVariables;
    cell.m_Text = FormatString("%ld", static_cast<long>(to));
    // The new list goes in before the index, so that the line chosen is one of the new list.
    param->m_Choices = freshParam.m_Choices;
    SetChoiceValue(*param, to);
    return true;
}

std::int32_t ElementId(const CElement* element)
{
    return element ? CObjectIds::Register(static_cast<const CObject*>(element)) : 0;
}

// The pointer is compared, not read through, so a stale one may be passed. Id 0 counts as gone.
bool ElementAlive(std::int32_t id, const CElement* element)
{
    return id && CObjectIds::Lookup(id) == static_cast<const void*>(static_cast<const CObject*>(element));
}

KeptRows::~KeptRows()
{
    // The set owns both lists; whoever wants the copies must swap them out before it is destroyed.
    DeleteParameters(m_Params);
    DeleteParameters(m_ShownParams);
}

void CKeptRows::Keep(std::unique_ptr<KeptRows> rows)
{
    // Dropping the older set first leaves at most one per element and view, so Take can stop at
    // its first match.
    std::erase_if(m_Kept, [&](const std::unique_ptr<KeptRows>& k) {
        return !ElementAlive(k->m_ElementId, k->m_Element) ||
               (k->m_Element == rows->m_Element && k->m_View == rows->m_View);
    });
    m_Kept.push_back(std::move(rows));
}

std::unique_ptr<KeptRows> CKeptRows::Take(const CElement* element, const IGridView* view)
{
    // Sets of gone elements go first, since a new element may have been allocated at an old one's
    // address and would match by pointer.
    std::erase_if(m_Kept,
                  [](const std::unique_ptr<KeptRows>& k) { return !ElementAlive(k->m_ElementId, k->m_Element); });
    const auto it = std::find_if(m_Kept.begin(), m_Kept.end(), [&](const std::unique_ptr<KeptRows>& k) {
        return k->m_Element == element && k->m_View == view;
    });
    if (it == m_Kept.end())
        return nullptr;
    std::unique_ptr<KeptRows> kept = std::move(*it);
    m_Kept.erase(it);
    return kept;
}

bool CKeptRows::Has(const CElement* element, const IGridView* view) const
{
    return std::any_of(m_Kept.begin(), m_Kept.end(), [&](const std::unique_ptr<KeptRows>& k) {
        return k->m_Element == element && k->m_View == view && ElementAlive(k->m_ElementId, k->m_Element);
    });
}

void CKeptRows::Forget(const IGridView* view)
{
    std::erase_if(m_Kept, [&](const std::unique_ptr<KeptRows>& k) {
        return k->m_View == view || !ElementAlive(k->m_ElementId, k->m_Element);
    });
}
