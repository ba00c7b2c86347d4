#pragma once

// A text file read in large blocks that end on a boundary: after a line end
// (whole rows) or after a blank (whole words). A row or word longer than a
// block makes the block grow, so nothing is ever cut. The last block ends at
// the end of the file. A UTF-8 byte-order mark at the start of the file is
// passed over.

#include <cstdint>
#include <string>
#include <vector>

#include "document/DataFile.h"

class CTextChunks {
public:
    enum Boundary { kLineEnd, kBlank };
    CTextChunks(IQelByteSource& source, Boundary boundary, size_t blockBytes = size_t{4} << 20);

    // The next block [begin, end); false at the end of the file. Throws
    // CBinaryReadError when the file cannot be read.
    bool Next(const char*& begin, const char*& end);
    // Bytes handed out so far.
    int64_t Consumed() const { return m_Consumed; }

private:
    bool IsBoundary(char c) const;

    IQelByteSource& m_Source;
    Boundary m_Boundary;
    size_t m_BlockBytes;
    std::vector<char> m_Buffer;
    size_t m_Filled = 0;  // bytes in the buffer
    size_t m_Handed = 0;  // of which handed out by the last call
    int64_t m_Position = 0;
    int64_t m_Consumed = 0;
    bool m_Started = false;
};
