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
// is killed). Where its file system takes that, it is written and read past
// the page cache (O_DIRECT), a few megabytes at a time from a buffer of its
// own mapping in huge pages: the page is lent because the memory is short,
// and through the cache each of its pages was first taken from that memory
// (in a memory group at its limit, by taking another back) and dropped
// again, which cost more CPU than the computation it made room for. Nothing
// is then on its way when the writing returns. Elsewhere (and from the
// point where the file system refuses such a write or read) its pages are
// handed to the disk as they go out and dropped
// from the page cache once the disk has them: the cache holds no more of
// it that the disk has not taken than the memory's room leaves beside the
// margin of every ask (two slices at least), and the writing waits for the
// disk only beyond that. What is still on its way when the last slice is
// written goes on to the disk while the computation runs; an ask that does
// not fit waits for it first (Settle), and a read back waits for all of it.
// (No thread waits for it meanwhile: a thread's own pages would be taken
// from the very room the page gave way for.) Each result writes only the
// arrays that hold memory. The file is closed in a thread of its own once
// the computation is over: giving its blocks back to the file system is not
// the computation's wait.
//
// The page is walked once, to be written: each result is written whole
// (its fields, then its arrays) and let go as soon as it is written, while
// its memory is still in the processor's cache. A walk over some 40,000
// results of 744 bytes each misses the cache on every one, and sizing,
// writing and deleting them in walks of their own cost as much as copying
// their arrays. So the page is not sized first: the disk's room is looked
// at as the file grows, and whether the results go too is seen from as
// many of them as that takes. The fixed fields of a result are written as
// far as they differ from the one before (a spectrogram's shifts differ in
// their names and little else).
#include <cstdint>
#include <string>

#include "analyses/ParameterList.h"

// The one rule of room on a disk for what the run keeps there (a page lent
// to it, an undo snapshot of a page): `bytes` more fit where the room left
// to the user keeps free beside them 5 % of the disk, at most 64 MB. The
// page file and the snapshots ask by the same rule: neither takes the room
// the other would keep free, and a snapshot that holds a page spares the
// page file from holding it again (CBlock::Recalculate reads it back).
bool DiskHoldsMore(uint64_t available, uint64_t total, uint64_t bytes);

class CPageFile {
public:
    CPageFile() = default;
    ~CPageFile();
    CPageFile(const CPageFile&) = delete;
    CPageFile& operator=(const CPageFile&) = delete;

    // Writes the arrays of `results` (and of their sub-values) to a new file
    // in `folder`, freeing each as it is written; where the results are many
    // small ones, writes and deletes the results too, leaving `results`
    // empty. False where the folder cannot take them (none, a folder kept in
    // memory, a disk without room beside the margin it keeps free): nothing
    // is freed then, and no file is held. False too where a write fails part
    // way (a disk that reaches its margin as the file grows, a failed
    // write): what was written is freed already, `results` holds what is
    // left of them (for the caller to let go), and no file is held. A write
    // the disk fails once they are all freed makes ReadBack false.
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
    // Waits until the disk has what is still on its way to it (and the
    // page cache let go of it); true where anything was.
    bool Settle();
    void Close();
    // Bytes written out.
    int64_t Bytes() const { return m_Bytes; }

private:
    int m_Fd = -1;
    int64_t m_Bytes = 0;
    bool m_ObjectsLent = false;
    // The last slices on their way to the disk as the computation goes on,
    // and whether the disk failed any of them.
    uint64_t m_SettleFrom = 0;
    uint64_t m_SettleTo = 0;
    bool m_SettleFailed = false;
};
