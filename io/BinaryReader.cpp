/*
 * Reads binary data through a window over a byte source and refuses any request that passes the
 * end. The file position is m_BufStart + m_BufPos, so a change to either moves the cursor. Small
 * reads are served from the buffer, which Fill reloads at the current position, while large ones
 * bypass it. ReadRecord hands out a block whose fields are then checked against the block's own
 * size.
 */
#include "io/BinaryReader.h"

#include "platform/Format.h"

namespace {

[[noreturn]] void ThrowShort(int64_t position, int64_t wanted)
{
    throw CBinaryReadError(FormatString("The file ends at position %lld, %lld bytes short of what it announces",
                                        static_cast<long long>(position), static_cast<long long>(wanted)),
                           position);
}

} // namespace

// A field without a zero byte is taken at full width, so the text needs no terminator.
std::string binary::TextOfField(const uint8_t* bytes, size_t width)
{
    if (width == 0)
        return {};
    const void* zero = std::memchr(bytes, 0, width);
    const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : width;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// ---------------------------------------------------------------------------
// CBinaryRecord

void CBinaryRecord::Check(int64_t offset, int64_t n) const
{
    // Subtracting n avoids overflow with a huge offset. In a record of 10 bytes a 4-byte field
    // fits at offset 6 but not at 7; an n above the size makes the right side negative and always
    // throws.
    if (offset < 0 || n < 0 || offset > Size() - n)
        throw CBinaryReadError(FormatString("A field at offset %lld lies outside a record of %lld bytes",
                                            static_cast<long long>(offset), static_cast<long long>(Size())),
                               m_FilePosition + offset);
}

std::string CBinaryRecord::TextAt(int64_t offset, int64_t width) const
{
    Check(offset, width);
    return binary::TextOfField(m_Bytes.data() + offset, static_cast<size_t>(width));
}

bool CBinaryRecord::BytesEqual(int64_t offset, const char* text, int64_t width) const
{
    Check(offset, width);
    return std::memcmp(m_Bytes.data() + offset, text, static_cast<size_t>(width)) == 0;
}

// ---------------------------------------------------------------------------
// CBinaryReader

CBinaryReader::CBinaryReader(IQelByteSource& source, int64_t bufferBytes)
    : m_Source(source), m_Size(std::max<int64_t>(source.Size(), 0)), m_BufferBytes(std::max<int64_t>(bufferBytes, 64))
{
}

// Returns n so that callers can check a size inside the expression that uses it.
int64_t CBinaryReader::Need(int64_t n) const
{
    if (!Has(n))
        ThrowShort(Position(), n);
    return n;
}

void CBinaryReader::Seek(int64_t position)
{
    if (position < 0 || position > m_Size)
        throw CBinaryReadError(FormatString("Position %lld lies outside the file of %lld bytes",
                                            static_cast<long long>(position), static_cast<long long>(m_Size)),
                               position);
    // The end of the buffer counts as inside; the next read then refills. Any other target just
    // empties the buffer, and nothing is read until bytes are wanted.
    if (position >= m_BufStart && position <= m_BufStart + m_BufLen) {
        m_BufPos = position - m_BufStart;
        return;
    }
    m_BufStart = position;
    m_BufLen = 0;
    m_BufPos = 0;
}

void CBinaryReader::Fill()
{
    // Must be taken first, as Position() depends on the fields changed below.
    const int64_t start = Position();
    const int64_t want = std::min(m_BufferBytes, m_Size - start);
    if (static_cast<int64_t>(m_Buffer.size()) < want)
        m_Buffer.resize(static_cast<size_t>(want));
    m_BufStart = start;
    m_BufPos = 0;
    m_BufLen = want > 0 ? m_Source.ReadAt(start, m_Buffer.data(), want) : 0;
    if (m_BufLen < want) {
        // The file shrank under us or the system failed: what is gone is gone.
        const int64_t got = std::max<int64_t>(m_BufLen, 0);
        // Keeps the count of valid bytes true before throwing, also when the source returned a
        // negative number.
        m_BufLen = got;
        ThrowShort(start + got, want - got);
    }
}

void CBinaryReader::ReadBytes(void* dst, int64_t n)
{
    // The whole request is checked before anything is copied, which also ensures that Fill has at
    // least one byte to fetch.
    Need(n);
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        int64_t inBuffer = m_BufLen - m_BufPos;
        if (inBuffer <= 0) {
            // With a buffer size of 100, 30 bytes left and n = 250, the loop copies 30 and reads
            // the other 220 directly. With n = 50 it copies 30, refills and copies 20.
            if (n >= m_BufferBytes) {
                // Large reads go straight to their destination.
                const int64_t start = Position();
                const int64_t got = m_Source.ReadAt(start, out, n);
                if (got != n)
                    ThrowShort(start + std::max<int64_t>(got, 0), n - std::max<int64_t>(got, 0));
                // The buffer does not hold these bytes, so it is marked empty at the new position.
                m_BufStart = start + n;
                m_BufLen = 0;
                m_BufPos = 0;
                return;
            }
            Fill();
            inBuffer = m_BufLen;
        }
        const int64_t k = std::min(n, inBuffer);
        std::memcpy(out, m_Buffer.data() + m_BufPos, static_cast<size_t>(k));
        m_BufPos += k;
        out += k;
        n -= k;
    }
}

void CBinaryReader::ReadInt16s(int16_t* dst, int64_t n)
{
    // Only whole values count: 9 remaining bytes allow n = 4 but not 5.
    if (n < 0 || n > Remaining() / 2)
        ThrowShort(Position(), n < 0 ? n : n * 2);
    ReadBytes(dst, n * 2);
    if constexpr (std::endian::native == std::endian::big) {
        for (int64_t i = 0; i < n; ++i)
            dst[i] = binary::FromLittleEndian(dst[i]);
    }
}

void CBinaryReader::ReadInt32s(int32_t* dst, int64_t n)
{
    if (n < 0 || n > Remaining() / 4)
        ThrowShort(Position(), n < 0 ? n : n * 4);
    ReadBytes(dst, n * 4);
    if constexpr (std::endian::native == std::endian::big) {
        for (int64_t i = 0; i < n; ++i)
            dst[i] = binary::FromLittleEndian(dst[i]);
    }
}

std::string CBinaryReader::ReadText(int64_t width)
{
    // Need throws before the allocation, so a false width cannot ask for more memory than the file
    // has bytes left.
    std::vector<uint8_t> bytes(static_cast<size_t>(Need(width)));
    ReadBytes(bytes.data(), width);
    return binary::TextOfField(bytes.data(), bytes.size());
}

CBinaryRecord CBinaryReader::ReadRecord(int64_t n)
{
    // Saved before the read moves the cursor, so errors in the record's fields can name their
    // place in the file.
    const int64_t position = Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(Need(n)));
    ReadBytes(bytes.data(), n);
    return CBinaryRecord(std::move(bytes), position);
}
