/*
 * Writes a document's neurons, events and intervals as one binary file: a header block built in
 * memory, then the ticks of each variable. Entries fixes which variables are written, in which
 * order and with what counts; the size check, the headers and the data loop all depend on that one
 * list. ExportStrangerFile refuses what the format cannot hold before it opens the path, then runs
 * WriteStrangerFile once, or twice when the sink writes in place.
 */
#include "io/export/StrangerWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/StrangerLayout.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/TextCodec.h"

namespace {

// One variable to write. m_Count is the number of items, so an interval counts once although it
// takes two ticks.
struct Entry {
    const CPar* m_Var;
    int32_t m_Kind;
    int64_t m_Count;
};

void PutInt32(std::vector<uint8_t>& bytes, int64_t offset, int32_t value)
{
    const int32_t le = binary::FromLittleEndian(value); // the swap is its own inverse
    std::memcpy(bytes.data() + offset, &le, sizeof le);
}

void PutText(std::vector<uint8_t>& bytes, int64_t offset, const std::string& text, size_t maxBytes)
{
    const std::string stored = EncodeLegacyText(text, maxBytes);
    // Copies no terminator. The rest of the field stays zero because the header block was zeroed
    // when it was made.
    std::memcpy(bytes.data() + offset, stored.data(), std::min(stored.size(), maxBytes));
}

std::vector<Entry> Entries(CQelDoc& doc)
{
    using namespace stranger;
    std::vector<Entry> entries;
    for (const CPar* v : doc.m_Neurons)
        entries.push_back({v, kNeuron, static_cast<int64_t>(v->m_Timestamps.size())});
    for (const CPar* v : doc.m_Events)
        entries.push_back({v, kEvent, static_cast<int64_t>(v->m_Timestamps.size())});
    // Only the first interval variable named "AllFile" is left out; a second one of that name is
    // exported like the others.
    const CPar* allFile = nullptr;
    for (const CPar* v : doc.m_Intervals) {
        if (v->m_Name == "AllFile") {
            allFile = v;
            break;
        }
    }
    for (const CPar* v : doc.m_Intervals) {
        if (v == allFile)
            continue;
        // The start and end lists may differ in length, and only complete pairs are counted. With
        // 5 starts and 4 ends, 4 intervals are written.
        const size_t n = std::min(v->m_Timestamps.size(), v->m_Ends.size());
        entries.push_back({v, kInterval, static_cast<int64_t>(n)});
    }
    return entries;
}

// Bytes of the whole file, or -1 when it needs offsets past 2^31 - 1.
int64_t FileSize(const std::vector<Entry>& entries)
{
    int64_t size = stranger::kFileHeaderSize + stranger::kVarHeaderSize * static_cast<int64_t>(entries.size());
    for (const Entry& e : entries) {
        // Tested before the entry's own bytes are added, so the limit applies to where each
        // variable's data begins, which is what the header stores in 32 bits.
        if (size > std::numeric_limits<int32_t>::max())
            return -1;
        size += e.m_Count * (e.m_Kind == stranger::kInterval ? 8 : 4);
    }
    return size;
}

} // namespace

// At 40000 Hz the tick is 25; at 30000 Hz it is 33.33 and becomes 33. Frequencies must be above 0
// and at most 1 MHz, which ExportStrangerFile checks first, so the result is at least 1.
int StrangerTickMicroseconds(double frequency) { return RoundToNearest(1000000.0 / frequency); }

void WriteStrangerFile(CQelDoc& doc, IQelByteSink& sink)
{
    using namespace stranger;
    const std::vector<Entry> entries = Entries(doc);
    std::vector<uint8_t> head(static_cast<size_t>(kFileHeaderSize + kVarHeaderSize * entries.size()), 0);
    PutInt32(head, kMagic, kWrittenMagic);
    // One byte less than the field, so the comment is always followed by a zero. A name may fill
    // all its 32 bytes and then has none.
    PutText(head, kComment, doc.m_Comment, kCommentSize - 1);
    PutInt32(head, kTickMicroseconds, StrangerTickMicroseconds(doc.m_TimestampFrequency));
    PutInt32(head, kStartTick, doc.m_StartTick);
    PutInt32(head, kEndTick, doc.m_EndTick);
    PutInt32(head, kVarCount, static_cast<int32_t>(entries.size()));
    // Data starts right behind the headers. With two variables that is 156 + 2 x 56 = 268; if the
    // first is a neuron with 10 ticks, the second starts at 308.
    int64_t offset = static_cast<int64_t>(head.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int64_t at = kFileHeaderSize + kVarHeaderSize * static_cast<int64_t>(i);
        PutText(head, at + kName, e.m_Var->m_Name, kNameSize);
        PutInt32(head, at + kKind, e.m_Kind);
        PutInt32(head, at + kCount, static_cast<int32_t>(e.m_Count));
        PutInt32(head, at + kDataOffset, static_cast<int32_t>(offset));
        PutInt32(head, at + kItemBytes, e.m_Kind == kInterval ? 8 : 4);
        offset += e.m_Count * (e.m_Kind == kInterval ? 8 : 4);
    }
    sink.Write(head.data(), static_cast<int64_t>(head.size()));
    std::vector<int32_t> le;
    // Writes the first n ticks, not the whole list, so that the data matches the count in the
    // header when starts and ends differ in length.
    auto writeTicks = [&](const std::vector<int32_t>& ticks, int64_t n) {
        if constexpr (std::endian::native == std::endian::little) {
            sink.Write(ticks.data(), n * 4);
        } else {
            le.resize(static_cast<size_t>(n));
            for (int64_t k = 0; k < n; ++k)
                le[static_cast<size_t>(k)] = binary::FromLittleEndian(ticks[static_cast<size_t>(k)]);
            sink.Write(le.data(), n * 4);
        }
    };
    // Must go through the entries in the same order as the header loop, since the offsets stored
    // there assume it.
    for (const Entry& e : entries) {
        writeTicks(e.m_Var->m_Timestamps, e.m_Count);
        if (e.m_Kind == kInterval)
            writeTicks(e.m_Var->m_Ends, e.m_Count);
    }
}

int ExportStrangerFile(CQelDoc& doc, const std::string& path)
{
    IAppServices& app = GetAppServices();
    const double f = doc.m_TimestampFrequency;
    // The negated comparison also turns away a NaN frequency, which a plain f <= 0.0 would let
    // through.
    if (!(f > 0.0) || !std::isfinite(f) || f > 1000000.0) {
        app.ShowMessage("Unable to save the data as a Stranger file: the file keeps the tick in whole microseconds, "
                        "so the timestamp frequency (%.2f Hz) must be positive and at most 1 MHz.",
                        f);
        return 0;
    }
    if (FileSize(Entries(doc)) < 0) {
        app.ShowMessage("Unable to save the data as a Stranger file: the file would be larger than 2 GB.");
        return 0;
    }
    CQelSafeFileSink sink(path);
    if (!sink.Open()) {
        app.ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    try {
        if (sink.WritesInPlace()) {
            // Over the file itself: its new contents are recorded first.
            CQelHashingSink whole;
            // The first pass only measures and hashes the bytes. The second must produce exactly
            // the same ones, so the document may not change between them.
            WriteStrangerFile(doc, whole);
            sink.RecordNewContents(whole.Size(), whole.Checksum());
        }
        WriteStrangerFile(doc, sink);
        sink.Commit();
    } catch (const std::exception& e) {
        sink.Discard();
        app.ShowMessage("Unable to write file %s\n%s", path.c_str(), e.what());
        return 0;
    }
    const int tick = StrangerTickMicroseconds(f);
    // At 30000 Hz the stored tick of 33 reads back as 30303.03 Hz, so the user is told; at 40000
    // Hz the division is exact and nothing is shown.
    if (1000000.0 / f != static_cast<double>(tick)) {
        app.ShowMessage("The Stranger file keeps the tick in whole microseconds: the timestamps were saved with a "
                        "tick of %d microseconds and will be read back at %.2f Hz instead of %.2f Hz.",
                        tick, 1000000.0 / tick, f);
    }
    return 1;
}
