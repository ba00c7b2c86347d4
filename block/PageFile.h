#pragma once
// The arrays of a page written out to a file of the run's held folder
// while the memory is wanted elsewhere, and read back into the very results
// they came from. The results themselves (their numbers, names, texts and
// lists of sub-values) stay where they are, so what comes back is the page
// byte for byte, by pointer: only the memory of its arrays was lent.
//
// The file has no name (it goes with its descriptor, also when the program
// is killed), and its pages are handed to the disk as they go out, so that
// the page cache of a memory group never holds more than two slices of it
// that the disk has not taken.
#include <cstdint>
#include <string>

#include "analyses/ParameterList.h"

class CPageFile {
public:
    CPageFile() = default;
    ~CPageFile();
    CPageFile(const CPageFile&) = delete;
    CPageFile& operator=(const CPageFile&) = delete;

    // Writes the arrays of `results` (and of their sub-values) to a new file
    // in `folder`, then frees them. False where the folder cannot take them
    // (none, no room on its disk, a folder kept in memory, a failed write):
    // nothing is freed then, and no file is held.
    bool WriteOut(const ParList& results, const std::string& folder);
    // Reads the arrays back into `results`, which must be those written out
    // and unchanged since. False where the memory or the file refuses: the
    // arrays not read are left empty. The file is closed either way.
    bool ReadBack(const ParList& results);
    bool Holds() const { return m_Fd >= 0; }
    void Close();
    // Bytes of arrays written out.
    int64_t Bytes() const { return m_Bytes; }

private:
    int m_Fd = -1;
    int64_t m_Bytes = 0;
};
