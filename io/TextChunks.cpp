/*
 * Hands a byte source to its caller in blocks that end just after a boundary character, except
 * that the last one may end anywhere. All calls share one buffer: Next first drops what the
 * previous call handed out, then reads on until it finds a boundary or the source ends. The
 * pointers from one call therefore hold only until the next call.
 */
#include "io/TextChunks.h"

#include <algorithm>
#include <cstring>

#include "io/BinaryReader.h"

// A block size below 16 is raised to 16. With 0, Next would ask for no bytes and its loop would
// never end.
CTextChunks::CTextChunks(IQelByteSource& source, Boundary boundary, size_t blockBytes)
    : m_Source(source), m_Boundary(boundary), m_BlockBytes(std::max<size_t>(blockBytes, 16))
{
}

bool CTextChunks::IsBoundary(char c) const
{
    // A carriage return is no line end of its own: one split from its line
    // feed would make an extra empty row.
    if (m_Boundary == kLineEnd)
        return c == '\n';
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool CTextChunks::Next(const char*& begin, const char*& end)
{
    // Keep what the last block left over.
    if (m_Handed > 0) {
        std::memmove(m_Buffer.data(), m_Buffer.data() + m_Handed, m_Filled - m_Handed);
        m_Filled -= m_Handed;
        m_Handed = 0;
    }
    const int64_t size = m_Source.Size();
    size_t scanned = 0;
    for (;;) {
        const int64_t left = size - m_Position;
        if (left <= 0) {
            if (m_Filled == 0)
                return false;
            m_Handed = m_Filled;
            break;
        }
        const int64_t want = std::min<int64_t>(left, static_cast<int64_t>(m_BlockBytes));
        if (m_Buffer.size() < m_Filled + static_cast<size_t>(want))
            m_Buffer.resize(m_Filled + static_cast<size_t>(want));
        const int64_t got = m_Source.ReadAt(m_Position, m_Buffer.data() + m_Filled, want);
        if (got != want)
            throw CBinaryReadError("The file could not be read to its end", m_Position + std::max<int64_t>(got, 0));
        m_Position += got;
        m_Filled += static_cast<size_t>(got);
        if (m_Position >= size) {
            m_Handed = m_Filled;
            break;
        }
        // The last boundary of what was read so far.
        size_t cut = m_Filled;
        // Searches backwards, and only down to scanned, because earlier passes found no boundary
        // before it. With kBlank and "ab cd" in the buffer, cut stops at 3: "ab " is handed out
        // and "cd" waits for the next call.
        while (cut > scanned && !IsBoundary(m_Buffer[cut - 1]))
            --cut;
        if (cut > scanned) {
            m_Handed = cut;
            break;
        }
        scanned = m_Filled;
    }
    begin = m_Buffer.data();
    end = m_Buffer.data() + m_Handed;
    if (!m_Started) {
        m_Started = true;
        if (m_Handed >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
            begin += 3;
    }
    // A skipped byte-order mark is counted too, so the total ends at the file size.
    m_Consumed += static_cast<int64_t>(m_Handed);
    return true;
}
