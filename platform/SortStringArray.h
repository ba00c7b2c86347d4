#pragma once
// A list of texts that sorts itself ignoring letter case, keeping texts that
// compare equal in the order they came (folder and file names in the trees).

#include <string>
#include <vector>

class CSortStringArray : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;
    void Sort();
    // Swaps the texts at index and index + 1 when the first compares greater
    // (letter case ignored); true when they were swapped.
    bool SwapIfGreater(size_t index);
};

// <0, 0, >0 as the C library's comparison of the lower-cased bytes.
int CompareNoCase(const std::string& a, const std::string& b);
