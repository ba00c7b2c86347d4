#pragma once
// The document's variables by name, read once and asked for every line of
// the lists the Parameters pane shows: a walk of all the variables a line
// costs the square of their count. It holds the names as the variables
// have them: made for one load, while nothing renames them.

#include <string>
#include <string_view>
#include <unordered_map>

class CPar;
class IDocData;

class CVariablesByName {
public:
    explicit CVariablesByName(IDocData& doc);
    IDocData& Document() const { return *m_Doc; }
    // The variable FindVariableByName finds (the first of the name in the
    // document's order); null when there is none.
    CPar* Find(std::string_view name) const;

private:
    IDocData* m_Doc;
    // False where the document cannot list its variables: each name is
    // then looked for in the document.
    bool m_Listed = false;
    // The keys are the variables' own names: the index is read while no
    // variable is renamed (a load of the pane).
    std::unordered_map<std::string_view, CPar*> m_ByName;
};
