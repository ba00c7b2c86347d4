/*
 * Reads the document's variable list once into a hash map keyed by name and answers lookups from
 * it, or passes each lookup to the document when the constructor got no list.
 */
#include "models/VariablesByName.h"

#include "document/DocData.h"
#include "document/Par.h"

#include <vector>

CVariablesByName::CVariablesByName(IDocData& doc) : m_Doc(&doc)
{
    const std::vector<CPar*>* all = doc.GetAllVariables();
    if (!all)
        return;
    m_Listed = true;
    m_ByName.reserve(all->size());
    // try_emplace leaves an existing key alone, so the first variable of a repeated name stays.
    for (CPar* var : *all)
        if (var)
            m_ByName.try_emplace(var->m_Name, var);
}

CPar* CVariablesByName::Find(std::string_view name) const
{
    if (!m_Listed)
        return m_Doc->FindVariableByName(std::string(name));
    const auto it = m_ByName.find(name);
    return it == m_ByName.end() ? nullptr : it->second;
}
