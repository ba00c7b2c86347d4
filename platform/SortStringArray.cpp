/*
 * Orders texts by their bytes, with A to Z taken as a to z, through one comparison that the sort
 * and the neighbour swap share.
 */
#include "platform/SortStringArray.h"

#include <algorithm>
#include <utility>

namespace {

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

} // namespace

int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Taken as unsigned, so bytes from 0x80 up sort after ASCII.
        const int d = Lower(static_cast<unsigned char>(a[i])) - Lower(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    // Equal so far: the shorter text goes first, "ab" before "ABC".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void CSortStringArray::Sort()
{
    // Equal texts keep their order, as neighbour swaps of only greater pairs would.
    std::stable_sort(begin(), end(), [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

bool CSortStringArray::SwapIfGreater(size_t index)
{
    // The bound is tested first, as the last index has no neighbour to read.
    if (index + 1 >= size() || CompareNoCase((*this)[index], (*this)[index + 1]) <= 0)
        return false;
    std::swap((*this)[index], (*this)[index + 1]);
    return true;
}
