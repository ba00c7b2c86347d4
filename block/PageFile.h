#pragma once
// The arrays of a page written out to a file of the run's held folder
// while the memory is wanted elsewhere, and read back into the very results
// they came from. The results themselves (their numbers, names, texts and
// lists of sub-values) stay where they are, so what comes back is the page
// byte for byte, by pointer: only the memory of its arrays was lent.
//
// The file has no name (it goes with its descriptor, also when the program
// is killed). Its pages are handed to the disk as they go out and dropped
// from the page cache once the disk has them: the cache holds no more of
// it that the disk has not taken than the memory's room leaves beside the
// margin of every ask (two slices at least), and the writing waits for the
// disk only beyond that. What is still on its way when the last slice is
// written goes on to the disk in a thread of its own while the computation
// runs; an ask that does not fit waits for it first (Settle), and a read
// back waits for all of it. Each result writes only the arrays that hold
// memory. The file is closed in a thread of its own: giving its blocks back
// to the file system is not the computation's wait.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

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
    // nothing is freed then, and no file is held. A write the disk fails
    // once they are freed makes ReadBack false.
    bool WriteOut(const ParList& results, const std::string& folder);
    // Reads the arrays back into `results`, which must be those written out
    // and unchanged since. False where the memory or the file refuses: the
    // arrays not read are left empty. The file is closed either way.
    bool ReadBack(const ParList& results);
    bool Holds() const { return m_Fd >= 0; }
    // Waits until the disk has what is still on its way to it (and the
    // page cache let go of it); true where anything was.
    bool Settle();
    void Close();
    // Bytes of arrays written out.
    int64_t Bytes() const { return m_Bytes; }

private:
    int m_Fd = -1;
    int64_t m_Bytes = 0;
    // The last slices on their way to the disk as the computation goes on,
    // and whether the disk failed any of them.
    std::thread m_Settling;
    std::shared_ptr<std::atomic<bool>> m_SettleFailed;
};
