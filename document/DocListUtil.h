#pragma once

// Small helpers over the document's pointer lists.

#include <algorithm>
#include <vector>

class CPar;

// The entry at the index, or null outside the list.
template <class T> T* AtOrNull(const std::vector<T*>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

inline bool Contains(const std::vector<CPar*>& list, const CPar* var)
{
    return std::find(list.begin(), list.end(), var) != list.end();
}

inline void AppendAll(std::vector<CPar*>& to, const std::vector<CPar*>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}
