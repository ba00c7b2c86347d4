#pragma once
// The arrays of a page written out to a file of the run's held folder
// while the memory is wanted elsewhere, and read back into the very results
// they came from. A page of a few big results keeps the results themselves
// (their numbers, names, texts and lists of sub-values) where they are, so
// what comes back is the page byte for byte, by pointer: only the memory of
// its arrays was lent. A page of many small results (a spectrogram's
// shifts, the trials of bin counts), whose results hold more memory than
// their arrays, lends them too, every field of them: they come back as new
// results equal to those that went, the pointers between them pointing at
// the new ones.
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
    // in `folder`, then frees them; where the results are many small ones,
    // writes and deletes the results too, leaving `results` empty. False
    // where the folder cannot take them (none, no room on its disk, a folder
    // kept in memory, a failed write): nothing is freed then, and no file is
    // held.
    bool WriteOut(ParList& results, const std::string& folder);
    // Reads the arrays back into `results`, which must be those written out
    // and unchanged since (or, where the results went too, empty: they are
    // read back into it). False where the memory or the file refuses: the
    // arrays not read are left empty, results not read are not there. The
    // file is closed either way.
    bool ReadBack(ParList& results);
    // True while the results themselves wait in the file.
    bool HoldsResults() const { return m_Fd >= 0 && m_ObjectsLent; }
    bool Holds() const { return m_Fd >= 0; }
    void Close();
    // Bytes of arrays written out.
    int64_t Bytes() const { return m_Bytes; }

private:
    int m_Fd = -1;
    int64_t m_Bytes = 0;
    bool m_ObjectsLent = false;
};
