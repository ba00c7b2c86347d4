/*
 * Writes an uncompressed AVI in one pass and patches its header at the end. Open puts placeholder
 * headers into a CSafeFile, WriteFrame appends one chunk per position through WriteChunk, and
 * Close adds the index, rewrites the headers with the real sizes and commits. The entries in
 * m_Index serve both as the index to be written and as the count of positions so far. A failed
 * write goes through Abandon, after which the writer has to be opened again. ToRgb555BottomUp
 * stands apart and turns 32-bit pixels into the frame layout that WriteFrame expects.
 */
#include "io/AviWriter.h"

#include "platform/Format.h"
#include "platform/SafeFile.h"

#include <cstring>

#include <unistd.h>

namespace {

// Goes into an index entry, while kHasIndex goes into the main header's flags; the equal values
// are a coincidence of the format.
constexpr std::uint32_t kKeyFrame = 0x10;
constexpr std::uint32_t kHasIndex = 0x10;
// RIFF + hdrl list (avih, strl with strh and strf) + movi list header.
constexpr std::uint32_t kAvihBytes = 56;
constexpr std::uint32_t kStrhBytes = 56;
constexpr std::uint32_t kStrfBytes = 40;
// Each chunk adds 8 bytes for its code and size, and each list 4 more for its type: 4 + 64 + 48 =
// 116 here, then 192 for kHdrlBytes and 224 for kHeaderBytes. Headers must emit exactly these
// amounts, so a field added there has to be counted here too.
constexpr std::uint32_t kStrlBytes = 4 + (8 + kStrhBytes) + (8 + kStrfBytes);
constexpr std::uint32_t kHdrlBytes = 4 + (8 + kAvihBytes) + (8 + kStrlBytes);
constexpr std::uint32_t kHeaderBytes = 12 + (8 + kHdrlBytes) + 12;

// Lowest byte first, as RIFF wants, whatever the byte order of the machine.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void Put16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Takes exactly four characters and no terminator, so shorter codes need their trailing space, as
// in "AVI ".
void PutCode(std::vector<std::uint8_t>& b, const char* code)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(code[k]));
}

// Everything before the first movie chunk; sizes that depend on the frames
// written are filled in by Close.
std::vector<std::uint8_t> Headers(int side, int rate, std::uint32_t frameBytes, std::uint32_t positions,
                                  std::uint32_t riffSize, std::uint32_t moviSize)
{
    // The length is the same for all arguments, which lets Close write the final headers exactly
    // over the first ones.
    std::vector<std::uint8_t> b;
    PutCode(b, "RIFF");
    Put32(b, riffSize);
    PutCode(b, "AVI ");
    PutCode(b, "LIST");
    Put32(b, kHdrlBytes);
    PutCode(b, "hdrl");
    PutCode(b, "avih");
    Put32(b, kAvihBytes);
    // Integer division: 30 frames per second give 33333. The stream header below keeps the exact
    // rate.
    Put32(b, static_cast<std::uint32_t>(1000000 / rate)); // microseconds per frame
    Put32(b, frameBytes * static_cast<std::uint32_t>(rate)); // bytes per second
    Put32(b, 0);                                             // padding granularity
    Put32(b, kHasIndex);
    Put32(b, positions); // total frames
    Put32(b, 0);         // initial frames
    Put32(b, 1);         // streams
    Put32(b, frameBytes); // suggested buffer
    Put32(b, static_cast<std::uint32_t>(side));
    Put32(b, static_cast<std::uint32_t>(side));
    for (int k = 0; k < 4; ++k)
        Put32(b, 0);
    PutCode(b, "LIST");
    Put32(b, kStrlBytes);
    PutCode(b, "strl");
    PutCode(b, "strh");
    Put32(b, kStrhBytes);
    PutCode(b, "vids");
    Put32(b, 0); // handler
    Put32(b, 0); // flags
    Put16(b, 0); // priority
    Put16(b, 0); // language
    Put32(b, 0); // initial frames
    // Players divide rate by scale, so a scale of 1 makes the rate plain frames per second.
    Put32(b, 1); // scale
    Put32(b, static_cast<std::uint32_t>(rate));
    Put32(b, 0); // start
    Put32(b, positions); // length
    Put32(b, frameBytes);
    Put32(b, 0); // quality
    Put32(b, 0); // sample size
    Put16(b, 0);
    Put16(b, 0);
    // The frame rectangle has 16-bit fields, hence the limit of 0xFFFF on the side in Open.
    Put16(b, static_cast<std::uint16_t>(side));
    Put16(b, static_cast<std::uint16_t>(side));
    PutCode(b, "strf");
    Put32(b, kStrfBytes);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(side));
    Put32(b, static_cast<std::uint32_t>(side)); // positive: rows bottom-up
    Put16(b, 1);
    Put16(b, 16);
    Put32(b, 0); // BI_RGB
    Put32(b, frameBytes);
    for (int k = 0; k < 4; ++k)
        Put32(b, 0);
    PutCode(b, "LIST");
    Put32(b, moviSize);
    PutCode(b, "movi");
    return b;
}

} // namespace

CAviWriter::~CAviWriter() { Abandon(); }

// Rows are rounded up to whole 32-bit words: side 3 needs 48 bits, which become 8 bytes, so the
// frame takes 24.
std::uint32_t CAviWriter::FrameBytes(int side)
{
    return static_cast<std::uint32_t>((16 * side + 31) / 32 * 4) * static_cast<std::uint32_t>(side);
}

// Counts each position as a full frame with its 8-byte chunk header and 16-byte index entry, plus
// 8 for the index header. Side 2 with 3 positions gives 224 + 3 * 16 + 8 + 48 = 328. A skipped
// position has no pixels, so a stream with gaps comes out smaller.
std::uint64_t CAviWriter::FileBytes(int side, int positions)
{
    const std::uint64_t frames = static_cast<std::uint64_t>(positions);
    return kHeaderBytes + frames * (8 + FrameBytes(side)) + 8 + 16 * frames;
}

// Does nothing when no stream is open, so the destructor may call it after Close. The stream is
// closed before the safe file is dropped.
void CAviWriter::Abandon()
{
    if (!m_File)
        return;
    std::fclose(m_File);
    m_File = nullptr;
    m_Safe.reset(); // the new file goes; an old one stays
}

bool CAviWriter::Open(const std::string& path, int side, int framesPerSecond, int maxPositions, std::string& error)
{
    Abandon();
    m_Index.clear();
    // Must come before FileBytes, where a negative maxPositions would turn into a huge unsigned
    // count.
    if (side <= 0 || side > 0xFFFF || framesPerSecond <= 0 || maxPositions < 0) {
        error = "Unable to Open AVI Stream.";
        return false;
    }
    // The RIFF size field counts everything after its first 8 bytes.
    if (FileBytes(side, maxPositions) - 8 > 0xFFFFFFFFull) {
        error = "Unable to save the animation: the AVI file would be larger than 4 GB.\n"
                "Please choose a smaller frame size or fewer frames.";
        return false;
    }
    m_Safe = std::make_unique<CSafeFile>(path);
    if (!m_Safe->Open() || m_Safe->Descriptor() < 0) {
        // A folder that takes no new file: an animation is not gathered in
        // memory to be written over the old one in place.
        error = m_Safe->WritesInPlace()
                    ? FormatString("Unable to save the animation %s: new files cannot be made in its folder. "
                                   "The file was not changed.",
                                   path.c_str())
                    : "Unable to Open AVI Stream.\n\n" + m_Safe->Error();
        m_Safe.reset();
        return false;
    }
    // The stream gets its own descriptor, so fclose in Close leaves the one held by m_Safe open
    // for Commit.
    const int fd = ::dup(m_Safe->Descriptor());
    m_File = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!m_File) {
        if (fd >= 0)
            ::close(fd);
        m_Safe.reset();
        error = "Unable to Open AVI Stream.";
        return false;
    }
    m_Path = path;
    m_Side = side;
    m_Rate = framesPerSecond;
    m_FrameBytes = FrameBytes(side);
    // Zero positions and an empty movi list, whose size of 4 is just its type code; Close replaces
    // these values.
    const std::vector<std::uint8_t> headers = Headers(side, m_Rate, m_FrameBytes, 0, 0, 4);
    if (std::fwrite(headers.data(), 1, headers.size(), m_File) != headers.size()) {
        Abandon();
        error = FormatString("Unable to write file %s", path.c_str());
        return false;
    }
    // 224 - 4 = 220. Index offsets count from the type code, so the first chunk, at 224, gets
    // offset 4.
    m_MoviStart = static_cast<long>(headers.size()) - 4;
    return true;
}

bool CAviWriter::WriteChunk(const std::uint8_t* data, std::uint32_t size, bool key)
{
    // Taken before the header is written, because the index points at the chunk's header and not
    // at its pixels.
    const long at = std::ftell(m_File);
    std::uint8_t head[8] = {'0', '0', 'd', 'b', 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        head[4 + k] = static_cast<std::uint8_t>(size >> (8 * k));
    if (std::fwrite(head, 1, 8, m_File) != 8)
        return false;
    // An empty chunk passes null data, which is not touched when size is 0.
    if (size > 0 && std::fwrite(data, 1, size, m_File) != size)
        return false;
    // RIFF chunks start at even offsets; the pad byte is not part of the recorded size.
    if (size % 2 == 1 && std::fputc(0, m_File) == EOF)
        return false;
    m_Index.push_back({key ? kKeyFrame : 0u, static_cast<std::uint32_t>(at - m_MoviStart), size});
    return true;
}

bool CAviWriter::WriteFrame(int position, const std::uint8_t* pixels, std::string& error)
{
    // Positions must rise from call to call, as chunks are only appended. Gaps are allowed.
    if (!m_File || position < static_cast<int>(m_Index.size())) {
        error = "Unable to write the AVI frame.";
        return false;
    }
    bool ok = true;
    // With 2 chunks written and position 5, this adds empty chunks 2, 3 and 4, and the frame
    // becomes chunk 5.
    while (ok && static_cast<int>(m_Index.size()) < position)
        ok = WriteChunk(nullptr, 0, false);
    if (ok)
        ok = WriteChunk(pixels, m_FrameBytes, true);
    if (!ok) {
        error = FormatString("Unable to write file %s", m_Path.c_str());
        Abandon();
    }
    return ok;
}

bool CAviWriter::Close(std::string& error)
{
    // Also reached after a failed WriteFrame, whose message in error is left as it is.
    if (!m_File)
        return false;
    std::vector<std::uint8_t> index;
    PutCode(index, "idx1");
    Put32(index, static_cast<std::uint32_t>(16 * m_Index.size()));
    for (const IndexEntry& e : m_Index) {
        PutCode(index, "00db");
        Put32(index, e.m_Flags);
        Put32(index, e.m_Offset);
        Put32(index, e.m_Size);
    }
    // Measured before the index goes out, since the index lies outside the movi list. One frame of
    // side 2 gives moviEnd 240 and a list size of 20, then end 264 and a RIFF size of 256.
    const long moviEnd = std::ftell(m_File);
    bool ok = std::fwrite(index.data(), 1, index.size(), m_File) == index.size();
    const long end = std::ftell(m_File);
    const std::uint32_t positions = static_cast<std::uint32_t>(m_Index.size());
    const std::vector<std::uint8_t> headers =
        Headers(m_Side, m_Rate, m_FrameBytes, positions, static_cast<std::uint32_t>(end - 8),
                static_cast<std::uint32_t>(moviEnd - m_MoviStart));
    ok = ok && std::fseek(m_File, 0, SEEK_SET) == 0 &&
         std::fwrite(headers.data(), 1, headers.size(), m_File) == headers.size();
    // Closes even after an earlier failure, and before Commit, because fclose flushes what the
    // stream still buffers.
    ok = std::fclose(m_File) == 0 && ok;
    m_File = nullptr;
    // Synced and put in place of the old file only when whole.
    ok = ok && m_Safe->Commit();
    if (!ok)
        error = FormatString("Unable to write file %s", m_Path.c_str());
    m_Safe.reset();
    return ok;
}

void ToRgb555BottomUp(const std::uint32_t* pixels, int width, int height, std::vector<std::uint8_t>& out)
{
    const int rowBytes = (16 * width + 31) / 32 * 4;
    out.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = pixels + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
        std::uint8_t* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            // Keeps the top five bits of each channel and drops alpha: 0xFFFF8040 gives 31, 16 and
            // 8, packed as 0x7E08 and stored as 08 7E.
            const std::uint16_t v = static_cast<std::uint16_t>((((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) |
                                                               ((p >> 3) & 0x1F));
            row[2 * x] = static_cast<std::uint8_t>(v);
            row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
}
