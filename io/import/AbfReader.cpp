/*
 * Imports ABF 1.x and 2.x recordings as continuous variables. ImportAbf talks to an IAbfLibrary:
 * it opens the file, asks for the scale of each channel, then fetches count, start times and
 * samples episode by episode. CAbfFileLibrary implements that interface by parsing the headers
 * once into a Layout, from which it answers the later calls. Samples are multiplexed, one per
 * channel in turn, and ImportAbf separates them. The library in use, its file number and the read
 * buffer are globals that ReleaseAbfFile resets.
 */
#include "io/import/AbfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"

// ---------------------------------------------------------------------------
// Header record

int16_t AbfHeaderRecord::Int16(size_t offset) const
{
    // Copied with memcpy because a field may lie at an odd offset, where a direct read would be
    // misaligned. The offset is not checked against the record's size; callers must stay inside
    // it.
    int16_t v = 0;
    std::memcpy(&v, m_Bytes.data() + offset, sizeof v);
    return v;
}

float AbfHeaderRecord::Float(size_t offset) const
{
    float v = 0;
    std::memcpy(&v, m_Bytes.data() + offset, sizeof v);
    return v;
}

void AbfHeaderRecord::SetInt16(size_t offset, int16_t value) { std::memcpy(m_Bytes.data() + offset, &value, sizeof value); }
void AbfHeaderRecord::SetFloat(size_t offset, float value) { std::memcpy(m_Bytes.data() + offset, &value, sizeof value); }
void AbfHeaderRecord::SetInt32(size_t offset, int32_t value) { std::memcpy(m_Bytes.data() + offset, &value, sizeof value); }

std::string AbfErrorName(int code)
{
    static const char* const kNames[] = {
        "ABF_EUNKNOWNFILETYPE", "ABF_EBADFILEINDEX", "ABF_TOOMANYFILESOPEN", "ABF_EOPENFILE",
        "ABF_EBADPARAMETERS", "ABF_EREADDATA", "Unknown Error", "ABF_OUTOFMEMORY", "ABF_EREADSYNCH",
        "ABF_EBADSYNCH", "ABF_EEPISODERANGE", "ABF_EINVALIDCHANNEL", "ABF_EEPISODESIZE", "ABF_EREADONLYFILE",
        "ABF_EDISKFULL", "ABF_ENOTAGS", "ABF_EREADTAG", "ABF_ENOSYNCHPRESENT", "ABF_EREADDACEPISODE",
        "ABF_ENOWAVEFORM", "ABF_EBADWAVEFORM", "ABF_BADMATHCHANNEL", "ABF_BADTEMPFILE", "Unknown Error",
        "ABF_NODOSFILEHANDLES", "ABF_ENOSCOPESPRESENT", "ABF_EREADSCOPECONFIG", "ABF_EBADCRC",
        "ABF_ENOCOMPRESSION", "ABF_EREADDELTA", "ABF_ENODELTAS", "ABF_EBADDELTAID", "ABF_EWRITEONLYFILE",
        "ABF_ENOSTATISTICSCONFIG", "ABF_EREADSTATISTICSCONFIG", "ABF_EWRITERAWDATAFILE", "ABF_EWRITEMATHCHANNEL"};
    // The table has 37 entries for the codes 1001 to 1037, so code 1004 reads index 3,
    // ABF_EOPENFILE. Entries may not be dropped or moved, which is why gaps in the numbering hold
    // "Unknown Error".
    if (code < 1001 || code > 1037)
        return "Unknown Error";
    return kNames[code - 1001];
}

// ---------------------------------------------------------------------------
// Our library: the ABF 1.x and 2.x layouts

namespace {

constexpr int kMaxAbfChannels = 16;

// ABF 1.x header fields.
namespace abf1 {
constexpr int64_t kMode = 8, kActualAcqLength = 10, kActualEpisodes = 16, kDataSectionPtr = 40,
                  kSynchArrayPtr = 92, kSynchArraySize = 96, kDataFormat = 100, kNumChannels = 120,
                  kSampleInterval = 122, kSynchTimeUnit = 130, kSamplesPerEpisode = 138,
                  kEpisodeStartToStart = 178, kADCRange = 244, kADCResolution = 252, kPtoLMap = 378,
                  kSamplingSeq = 410, kProgrammableGain = 730, kInstrumentScale = 922, kInstrumentOffset = 986,
                  kSignalGain = 1050, kSignalOffset = 1114, kTelegraphEnable = 4512, kTelegraphGain = 4576,
                  kFileVersion = 4;
// The last field needed is the array of 16 four-byte signal offsets at 1114, and 1114 + 64 = 1178.
constexpr int64_t kHeaderSize = 1178; // through the signal offsets
// The end of the telegraph gains, 4640: as far as ReadAbf1 ever reads into the header.
constexpr int64_t kExtendedHeaderSize = 4576 + 64;
// Files before version 1.6 have a 2048-byte header, their samples often at
// block 4; the telegraph fields exist only in the 6144-byte header of 1.6 on.
constexpr float kFirstExtendedVersion = 1.6f;
constexpr int64_t kFullHeaderSize = 6144;
} // namespace abf1

// ABF 2.x: the file header, its section map, and fields of the sections.
namespace abf2 {
constexpr int64_t kActualEpisodes = 12, kDataFormat = 30, kProtocolSection = 76, kADCSection = 92,
                  kDataSection = 236, kSynchSection = 316, kHeaderSize = 332;
constexpr int64_t kMode = 0, kSequenceInterval = 2, kSynchTimeUnit = 14, kSamplesPerEpisode = 22,
                  kEpisodeStartToStart = 62, kADCRange = 110, kADCResolution = 118, kProtocolSize = 122;
constexpr int64_t kADCNum = 0, kTelegraphEnable = 2, kTelegraphGain = 6, kPtoL = 24, kProgrammableGain = 28,
                  kInstrumentScale = 40, kInstrumentOffset = 44, kSignalGain = 48, kSignalOffset = 52,
                  kADCEntrySize = 56;
} // namespace abf2

constexpr int64_t kBlock = 512;

// The defaults are neutral, gains of 1 and offsets of 0, so a field that is not read leaves the
// product in Factors unchanged.
struct AbfChannelScale {
    float m_ProgrammableGain = 1.0f;
    float m_InstrumentScale = 1.0f;
    float m_InstrumentOffset = 0.0f;
    float m_SignalGain = 1.0f;
    float m_SignalOffset = 0.0f;
    float m_TelegraphGain = 1.0f;
};

// Positions and lengths count the samples of all channels together. Dividing by the channel count
// gives samples per channel.
struct Episode {
    int64_t m_First = 0;   // first multiplexed sample
    int64_t m_Length = 0;  // multiplexed samples
    double m_StartMs = 0.0;
};

// Not owned: it points at the library of the running ImportAbf call and must be cleared before
// that object goes away.
IAbfLibrary* g_OpenLibrary = nullptr;
int g_OpenFile = -1;
std::vector<int16_t> g_ReadBuffer;

} // namespace

// What both header formats are reduced to, so the code after parsing need not know the version.
// m_Sequence is indexed by position in the sampling order and yields a physical channel; m_PtoL,
// m_Scale and m_Largest are indexed by that physical channel.
struct CAbfFileLibrary::Layout {
    int m_Channels = 0;
    double m_SequenceIntervalUs = 0.0; // one channel's sample interval
    bool m_Floats = false;
    int64_t m_DataOffset = 0;
    // Counts the samples of all channels together, not of one.
    int64_t m_TotalSamples = 0;
    float m_ADCRange = 10.0f;
    int32_t m_Resolution = 32768;
    int16_t m_Sequence[kMaxAbfChannels] = {};
    int16_t m_PtoL[kMaxAbfChannels] = {};
    AbfChannelScale m_Scale[kMaxAbfChannels];
    // Files of float samples: the largest magnitude of each physical channel,
    // which becomes 32767 in the 16-bit samples.
    float m_Largest[kMaxAbfChannels] = {};
    std::vector<Episode> m_Episodes;

    // Gives the factors for value = sample x factor + shift. A channel number out of range gets
    // the neutral scale instead of reading past the arrays.
    void Factors(int channel, float& factor, float& shift) const
    {
        if (m_Floats) {
            const float largest = channel >= 0 && channel < kMaxAbfChannels ? m_Largest[channel] : 0.0f;
            // With a largest magnitude of 50 the factor is 50 / 32767, about 0.0015, so the peak
            // lands on 32767. A channel of zeros keeps 1, which avoids a later division by zero.
            factor = largest > 0.0f && std::isfinite(largest) ? largest / 32767.0f : 1.0f;
            shift = 0.0f;
            return;
        }
        const AbfChannelScale s = channel >= 0 && channel < kMaxAbfChannels ? m_Scale[channel] : AbfChannelScale();
        double gain = double(s.m_InstrumentScale) * s.m_SignalGain * s.m_ProgrammableGain * s.m_TelegraphGain;
        // A gain of zero, infinity or NaN is replaced by 1, because the range is divided by it. A
        // negative gain is kept and makes the factor negative, which ImportAbf handles.
        if (!(gain != 0.0) || !std::isfinite(gain))
            gain = 1.0;
        const double range = m_Resolution > 0 && std::isfinite(m_ADCRange) ? double(m_ADCRange) / m_Resolution : 1.0;
        // For a range of 10, a resolution of 32768 and an instrument scale of 0.01 with the other
        // gains at 1, the factor is 10 / 32768 / 0.01, about 0.0305.
        factor = static_cast<float>(range / gain);
        shift = s.m_InstrumentOffset - s.m_SignalOffset;
    }
};

namespace {

using Layout = CAbfFileLibrary::Layout;

// Episodes from the synch array (start in its time unit, length in
// multiplexed samples), or of the fixed length one after another.
void MakeEpisodes(Layout& l, int mode, uint32_t declared, int64_t perEpisode, double synchUnitUs,
                  double startToStartS, const std::vector<std::pair<int32_t, int32_t>>& synch)
{
    // The time between neighbouring multiplexed samples. It needs a channel count above zero,
    // which both header readers check before they get here.
    const double sampleUs = l.m_SequenceIntervalUs / l.m_Channels;
    // In this mode all samples form one episode that starts at 0, and any synch array is ignored.
    if (mode == 3) {
        l.m_Episodes.push_back({0, l.m_TotalSamples, 0.0});
        return;
    }
    int64_t next = 0;
    if (!synch.empty()) {
        for (const auto& [start, length] : synch) {
            // A length is cut to the samples that remain, and a negative one becomes 0. With 1000
            // samples and two lengths of 600, the episodes get 600 and 400. Since next never
            // passes the total, the upper bound of the clamp cannot fall below 0.
            const int64_t n = std::clamp<int64_t>(length, 0, l.m_TotalSamples - next);
            // Without a time unit, starts are taken as counts of multiplexed samples.
            const double unit = synchUnitUs > 0.0 ? synchUnitUs : sampleUs;
            l.m_Episodes.push_back({next, n, start * unit / 1000.0});
            next += n;
        }
        return;
    }
    // Without a usable episode length, everything goes into one episode, provided the header
    // declares at least one.
    if (perEpisode <= 0)
        perEpisode = l.m_TotalSamples;
    // Stops when the samples run out, so a header that declares too many episodes adds no empty
    // ones.
    for (uint32_t e = 0; e < declared && next < l.m_TotalSamples; ++e) {
        const int64_t n = std::min(perEpisode, l.m_TotalSamples - next);
        const double ms = startToStartS > 0.0 ? e * startToStartS * 1000.0 : (next / l.m_Channels) * sampleUs / 1000.0;
        l.m_Episodes.push_back({next, n, ms});
        next += n;
    }
}

// The detail of a file that ends before what its header describes.
// needed: the length the header asks for, 0 when not known.
// The end of count items of width bytes from offset; 0 (unknown) when it
// passes what 64 bits hold.
int64_t EndOf(int64_t offset, int64_t count, int64_t width)
{
    // Divides instead of multiplying, so the test itself cannot overflow. An offset of 512 with
    // 100 items of 4 bytes gives 912.
    if (offset < 0 || count < 0 || count > (std::numeric_limits<int64_t>::max() - offset) / width)
        return 0;
    return offset + count * width;
}

std::string ShorterThanHeader(int64_t size, int64_t needed)
{
    const std::string what =
        needed > 0 ? FormatString("its header describes %lld bytes, the file has only %lld.",
                                  static_cast<long long>(needed), static_cast<long long>(size))
                   : FormatString("it ends at byte %lld, before the data its header describes.",
                                  static_cast<long long>(size));
    return "The file is shorter than its header says: " + what +
           "\nIt may have been cut short while it was copied or recorded.";
}

std::vector<std::pair<int32_t, int32_t>> ReadSynch(CBinaryReader& r, int64_t offset, int64_t count, int* error,
                                                   std::string& detail)
{
    std::vector<std::pair<int32_t, int32_t>> synch;
    // A missing array is no error: the empty result makes MakeEpisodes fall back to episodes of
    // fixed length.
    if (count <= 0 || offset <= 0)
        return synch;
    // The count is tested first, so that 8 * count cannot overflow in the second test. Both come
    // before any reading, so a false count never sizes the list.
    if (count > r.Size() / 8 || offset > r.Size() - 8 * count) {
        *error = ABF_EREADDATA;
        detail = ShorterThanHeader(r.Size(), EndOf(offset, count, 8));
        return synch;
    }
    r.Seek(offset);
    for (int64_t i = 0; i < count; ++i) {
        const int32_t start = r.ReadInt32();
        const int32_t length = r.ReadInt32();
        synch.emplace_back(start, length);
    }
    return synch;
}

// The layout of an ABF 1.x file; error set and null on a bad header.
// Whether the samples the layout claims lie inside the file; if not, the
// error and its detail. Checked before the episodes are laid out, so a
// header that claims more samples than the file holds never sizes them.
bool SamplesFit(const Layout& l, int64_t size, int* error, std::string& detail)
{
    // Comparing against the quotient avoids multiplying a count taken from the file. With 4096
    // bytes behind the data offset, 2048 samples of 16 bits fit, or 1024 floats.
    const int64_t width = l.m_Floats ? 4 : 2;
    if (l.m_TotalSamples <= (size - l.m_DataOffset) / width)
        return true;
    *error = ABF_EREADDATA;
    detail = ShorterThanHeader(size, EndOf(l.m_DataOffset, l.m_TotalSamples, width));
    return false;
}

std::unique_ptr<Layout> ReadAbf1(CBinaryReader& r, int* error, std::string& detail)
{
    const int64_t size = r.Size();
    // Takes less when the file is shorter, because a small file with the older header is still
    // valid. Fields past the record's end may only be read after a check of h.Size().
    const CBinaryRecord h = r.ReadRecord(std::min<int64_t>(size, abf1::kExtendedHeaderSize));
    if (h.Size() < abf1::kHeaderSize) {
        *error = ABF_EREADDATA;
        detail = ShorterThanHeader(size, abf1::kHeaderSize);
        return nullptr;
    }
    auto l = std::make_unique<Layout>();
    l->m_Channels = h.Int16At(abf1::kNumChannels);
    // Checked before anything else uses it: the count is a divisor later on and bounds the walk
    // through the 16-entry sequence.
    if (l->m_Channels < 1 || l->m_Channels > kMaxAbfChannels) {
        *error = ABF_EINVALIDCHANNEL;
        return nullptr;
    }
    // The file keeps the interval between two samples of the sequence.
    l->m_SequenceIntervalUs = double(h.FloatAt(abf1::kSampleInterval)) * l->m_Channels;
    auto floatAt = [&](int64_t offset) { return h.FloatAt(offset); };
    l->m_Floats = h.Int16At(abf1::kDataFormat) == 1;
    // The header gives a block number, so 4 means byte 2048 and 12 means byte 6144. It is widened
    // before the multiplication so that a large number cannot overflow 32 bits.
    l->m_DataOffset = int64_t{h.Int32At(abf1::kDataSectionPtr)} * kBlock;
    l->m_TotalSamples = h.Int32At(abf1::kActualAcqLength);
    l->m_ADCRange = floatAt(abf1::kADCRange);
    l->m_Resolution = h.Int32At(abf1::kADCResolution);
    // The header's version and where the samples begin tell its size, not the
    // file's length: in a 2048-byte header those offsets hold samples.
    const float version = h.FloatAt(abf1::kFileVersion);
    // The small tolerance accepts a version stored slightly below 1.6. A file of version 1.5 with
    // data at byte 2048 fails the test, and its telegraph gains stay at 1.
    const bool extended = version >= abf1::kFirstExtendedVersion - 0.001f &&
                          l->m_DataOffset >= abf1::kFullHeaderSize && h.Size() >= abf1::kExtendedHeaderSize;
    // Fills the entries of all 16 physical channels, recorded or not, since the sequence may name
    // any of them.
    for (int p = 0; p < kMaxAbfChannels; ++p) {
        l->m_PtoL[p] = h.Int16At(abf1::kPtoLMap + 2 * p);
        l->m_Sequence[p] = h.Int16At(abf1::kSamplingSeq + 2 * p);
        AbfChannelScale& s = l->m_Scale[p];
        s.m_ProgrammableGain = floatAt(abf1::kProgrammableGain + 4 * p);
        s.m_InstrumentScale = floatAt(abf1::kInstrumentScale + 4 * p);
        s.m_InstrumentOffset = floatAt(abf1::kInstrumentOffset + 4 * p);
        s.m_SignalGain = floatAt(abf1::kSignalGain + 4 * p);
        s.m_SignalOffset = floatAt(abf1::kSignalOffset + 4 * p);
        if (extended && h.Int16At(abf1::kTelegraphEnable + 2 * p) != 0)
            s.m_TelegraphGain = floatAt(abf1::kTelegraphGain + 4 * p);
    }
    const auto synch = ReadSynch(r, int64_t{h.Int32At(abf1::kSynchArrayPtr)} * kBlock,
                                 h.Int32At(abf1::kSynchArraySize), error, detail);
    if (*error != 0)
        return nullptr;
    // Must come before SamplesFit, which relies on a count that is not negative and on a real data
    // offset.
    if (l->m_TotalSamples < 0 || l->m_DataOffset <= 0) {
        *error = ABF_EREADDATA;
        return nullptr;
    }
    if (!SamplesFit(*l, r.Size(), error, detail))
        return nullptr;
    // A negative count becomes 0; cast directly to unsigned it would turn into billions.
    const uint32_t declared = static_cast<uint32_t>(std::max(h.Int32At(abf1::kActualEpisodes), 0));
    l->m_Episodes.clear();
    // With an interval of zero, below zero or NaN no episodes are made, but the layout is still
    // returned. ImportAbf then sees the interval in the header record and refuses the file with
    // its own message.
    if (l->m_SequenceIntervalUs > 0.0)
        MakeEpisodes(*l, h.Int16At(abf1::kMode), declared, h.Int32At(abf1::kSamplesPerEpisode),
                     floatAt(abf1::kSynchTimeUnit), floatAt(abf1::kEpisodeStartToStart), synch);
    return l;
}

std::unique_ptr<Layout> ReadAbf2(CBinaryReader& r, int* error, std::string& detail)
{
    const CBinaryRecord h = r.ReadRecord(abf2::kHeaderSize);
    // Decodes one 16-byte entry of the section map: start block, bytes per item, and a 64-bit item
    // count held in two halves. The three results are shared variables that each call overwrites,
    // so they must be used before the next call.
    auto section = [&](int64_t at, int64_t& offset, int64_t& bytes, int64_t& entries) {
        offset = int64_t{h.UInt32At(at)} * kBlock;
        bytes = h.UInt32At(at + 4);
        entries = static_cast<int64_t>(h.UInt32At(at + 8)) | (static_cast<int64_t>(h.Int32At(at + 12)) << 32);
    };
    int64_t offset = 0, bytes = 0, entries = 0;
    section(abf2::kProtocolSection, offset, bytes, entries);
    // Block 0 means the section is absent, and without the protocol there is neither an interval
    // nor a range.
    if (offset <= 0) {
        *error = ABF_EUNKNOWNFILETYPE;
        return nullptr;
    }
    r.Seek(offset);
    const CBinaryRecord p = r.ReadRecord(abf2::kProtocolSize);
    auto floatOf = [](const CBinaryRecord& rec, int64_t at) { return rec.FloatAt(at); };
    auto l = std::make_unique<Layout>();
    l->m_SequenceIntervalUs = floatOf(p, abf2::kSequenceInterval);
    l->m_ADCRange = floatOf(p, abf2::kADCRange);
    l->m_Resolution = p.Int32At(abf2::kADCResolution);
    l->m_Floats = h.Int16At(abf2::kDataFormat) == 1;

    section(abf2::kADCSection, offset, bytes, entries);
    // An entry may be longer than the 56 bytes read here, since the loop steps by the size the
    // file gives. A shorter one would run into its neighbour.
    if (entries < 1 || entries > kMaxAbfChannels || bytes < abf2::kADCEntrySize) {
        *error = ABF_EINVALIDCHANNEL;
        return nullptr;
    }
    l->m_Channels = static_cast<int>(entries);
    // Unused places get -1 because 0 is a valid physical channel.
    std::fill(std::begin(l->m_Sequence), std::end(l->m_Sequence), int16_t{-1});
    for (int i = 0; i < l->m_Channels; ++i) {
        r.Seek(offset + i * bytes);
        const CBinaryRecord a = r.ReadRecord(abf2::kADCEntrySize);
        const int16_t physical = a.Int16At(abf2::kADCNum);
        // The number comes from the file and indexes the 16-entry arrays below, so it is checked
        // first.
        if (physical < 0 || physical >= kMaxAbfChannels) {
            *error = ABF_EINVALIDCHANNEL;
            return nullptr;
        }
        l->m_Sequence[i] = physical;
        l->m_PtoL[physical] = a.Int16At(abf2::kPtoL);
        AbfChannelScale& s = l->m_Scale[physical];
        s.m_ProgrammableGain = floatOf(a, abf2::kProgrammableGain);
        s.m_InstrumentScale = floatOf(a, abf2::kInstrumentScale);
        s.m_InstrumentOffset = floatOf(a, abf2::kInstrumentOffset);
        s.m_SignalGain = floatOf(a, abf2::kSignalGain);
        s.m_SignalOffset = floatOf(a, abf2::kSignalOffset);
        if (a.Int16At(abf2::kTelegraphEnable) != 0)
            s.m_TelegraphGain = floatOf(a, abf2::kTelegraphGain);
    }

    section(abf2::kDataSection, offset, bytes, entries);
    l->m_DataOffset = offset;
    l->m_TotalSamples = entries;
    if (offset <= 0 || entries < 0 || (bytes != 2 && bytes != 4)) {
        *error = ABF_EREADDATA;
        return nullptr;
    }
    // The size of a stored sample decides and replaces the value taken from the format field
    // above, so the width used for reading always matches the data section.
    l->m_Floats = bytes == 4;
    section(abf2::kSynchSection, offset, bytes, entries);
    // Only items of 8 bytes are start and length pairs. With another size the array is passed over
    // and the episodes get a fixed length.
    const auto synch =
        bytes == 8 ? ReadSynch(r, offset, entries, error, detail) : std::vector<std::pair<int32_t, int32_t>>();
    // The samples are checked only when the synch array gave no error, so the first failure keeps
    // its own detail.
    if (*error != 0 || !SamplesFit(*l, r.Size(), error, detail))
        return nullptr;
    if (l->m_SequenceIntervalUs > 0.0)
        MakeEpisodes(*l, p.Int16At(abf2::kMode), h.UInt32At(abf2::kActualEpisodes), p.Int32At(abf2::kSamplesPerEpisode),
                     floatOf(p, abf2::kSynchTimeUnit), floatOf(p, abf2::kEpisodeStartToStart), synch);
    return l;
}

} // namespace

// Finds the scale of float samples, and so must run before Factors is asked for it. It reads the
// whole data section once, in pieces, to keep memory use small.
void CAbfFileLibrary::FindLargestValues(IQelByteSource& source)
{
    Layout& l = *m_Layout;
    std::vector<float> piece(65536);
    for (int64_t done = 0; done < l.m_TotalSamples;) {
        const int64_t k = std::min<int64_t>(static_cast<int64_t>(piece.size()), l.m_TotalSamples - done);
        if (source.ReadAt(l.m_DataOffset + done * 4, piece.data(), k * 4) != k * 4)
            throw CBinaryReadError("The samples could not be read", l.m_DataOffset + done * 4);
        for (int64_t i = 0; i < k; ++i) {
            // The position is counted from the start of the data, not of the piece. With 3
            // channels the second piece begins at sample 65536, which belongs to the second place
            // in the sequence.
            const int16_t p = l.m_Sequence[(done + i) % l.m_Channels];
            const float v = std::fabs(piece[static_cast<size_t>(i)]);
            // Infinite and NaN samples are left out, or one of them would spoil the scale of the
            // whole channel.
            if (p >= 0 && p < kMaxAbfChannels && std::isfinite(v))
                l.m_Largest[p] = std::max(l.m_Largest[p], v);
        }
        done += k;
    }
}

// Constructor and destructor are defined here, after Layout is complete, because destroying
// m_Layout needs the full type.
CAbfFileLibrary::CAbfFileLibrary() = default;
CAbfFileLibrary::~CAbfFileLibrary() = default;

// Parses the file and fills the header record. Returns 1, or 0 with an error code and, for some
// failures, a longer text in m_Detail. A source already set in m_Source is used in place of the
// path.
int CAbfFileLibrary::ReadOpen(const std::string& path, int* file, AbfHeaderRecord& header, uint32_t* maxEpisodeSize,
                              uint32_t* episodes, int* error)
{
    *error = 0;
    m_Detail.clear();
    IQelByteSource* source = m_Source;
    if (!source) {
        auto owned = std::make_unique<CQelFileSource>();
        if (!owned->Open(path)) {
            *error = 1004; // ABF_EOPENFILE
            return 0;
        }
        m_Owned = std::move(owned);
        source = m_Owned.get();
    }
    try {
        CBinaryReader r(*source);
        if (r.Size() < 8) {
            *error = ABF_EUNKNOWNFILETYPE;
            return 0;
        }
        const CBinaryRecord magic = r.ReadRecord(4);
        // The layout readers expect to start at byte 0, signature included.
        r.Seek(0);
        if (magic.BytesEqual(0, "ABF ", 4))
            m_Layout = ReadAbf1(r, error, m_Detail);
        else if (magic.BytesEqual(0, "ABF2", 4))
            m_Layout = ReadAbf2(r, error, m_Detail);
        else
            *error = ABF_EUNKNOWNFILETYPE;
        if (!m_Layout)
            return 0;
        if (m_Layout->m_Floats)
            FindLargestValues(*source);
    } catch (const CBinaryReadError&) {
        // A part of the header, or a section it points to, past the end.
        m_Layout.reset();
        *error = ABF_EREADDATA;
        m_Detail = ShorterThanHeader(source->Size(), 0);
        return 0;
    } catch (const std::exception&) {
        m_Layout.reset();
        *error = ABF_EUNKNOWNFILETYPE;
        return 0;
    }
    const Layout& l = *m_Layout;
    header.SetInt16(AbfHeaderRecord::kNumChannels, static_cast<int16_t>(l.m_Channels));
    // The interval stored is that of one channel, also for ABF 1.x, where the file itself keeps
    // the one between neighbouring samples. ImportAbf can therefore turn it into a sampling rate
    // without regard to the version.
    header.SetFloat(AbfHeaderRecord::kSampleInterval, static_cast<float>(l.m_SequenceIntervalUs));
    for (int p = 0; p < kMaxAbfChannels; ++p) {
        header.SetInt16(AbfHeaderRecord::kPtoLMap + 2 * static_cast<size_t>(p), l.m_PtoL[p]);
        header.SetInt16(AbfHeaderRecord::kSamplingSeq + 2 * static_cast<size_t>(p), l.m_Sequence[p]);
    }
    int64_t largest = 0;
    for (const Episode& e : l.m_Episodes)
        largest = std::max(largest, e.m_Length);
    *maxEpisodeSize = static_cast<uint32_t>(std::min<int64_t>(largest, UINT32_MAX));
    *episodes = static_cast<uint32_t>(l.m_Episodes.size());
    *file = 0;
    return 1;
}

int CAbfFileLibrary::HasOverlappedData(int, int* overlapped, int* error)
{
    *overlapped = 0;
    *error = 0;
    return 1;
}

void CAbfFileLibrary::GetADCtoUUFactors(const AbfHeaderRecord&, int channel, float* factor, float* shift)
{
    *factor = 1.0f;
    *shift = 0.0f;
    if (m_Layout)
        m_Layout->Factors(channel, *factor, *shift);
}

// Episodes are numbered from 1, so number 1 reads index 0. The result is per channel and rounded
// down: 3001 multiplexed samples of 2 channels give 1500.
int CAbfFileLibrary::GetNumSamples(int, const AbfHeaderRecord&, uint32_t episode, uint32_t* samples, int* error)
{
    if (!m_Layout || episode < 1 || episode > m_Layout->m_Episodes.size()) {
        *error = ABF_EEPISODERANGE;
        return 0;
    }
    *samples = static_cast<uint32_t>(m_Layout->m_Episodes[episode - 1].m_Length / m_Layout->m_Channels);
    return 1;
}

int CAbfFileLibrary::GetStartTime(int, const AbfHeaderRecord&, int channel, uint32_t episode, double* ms, int* error)
{
    if (!m_Layout || episode < 1 || episode > m_Layout->m_Episodes.size()) {
        *error = ABF_EEPISODERANGE;
        return 0;
    }
    if (channel < 0 || channel >= kMaxAbfChannels) {
        *error = ABF_EINVALIDCHANNEL;
        return 0;
    }
    const Layout& l = *m_Layout;
    // Channels of one sweep are sampled one after another.
    int position = 0;
    // Finds the channel's place in the sampling order. With 4 channels and an interval of 100
    // microseconds, the third one starts 2 x 25 microseconds, or 0.05 ms, after the episode.
    while (position < l.m_Channels && l.m_Sequence[position] != channel)
        ++position;
    *ms = l.m_Episodes[episode - 1].m_StartMs + position * (l.m_SequenceIntervalUs / l.m_Channels) / 1000.0;
    return 1;
}

// Fills the buffer with the samples of one episode, still multiplexed. samplesRead counts all
// channels together, unlike GetNumSamples.
int CAbfFileLibrary::MultiplexRead(int, const AbfHeaderRecord&, uint32_t episode, int16_t* buffer,
                                   uint32_t* samplesRead, int* error)
{
    if (!m_Layout || episode < 1 || episode > m_Layout->m_Episodes.size()) {
        *error = ABF_EEPISODERANGE;
        return 0;
    }
    const Layout& l = *m_Layout;
    const Episode& e = l.m_Episodes[episode - 1];
    // Whole sequences only: the caller's buffer holds GetNumSamples x channels.
    const int64_t n = e.m_Length / l.m_Channels * l.m_Channels;
    IQelByteSource* source = m_Source ? m_Source : m_Owned.get();
    const int64_t width = l.m_Floats ? 4 : 2;
    // Episode positions count samples, so they are scaled by the stored width: 4 bytes for floats,
    // 2 otherwise.
    const int64_t at = l.m_DataOffset + e.m_First * width;
    if (!l.m_Floats) {
        if (source->ReadAt(at, buffer, n * 2) != n * 2) {
            *error = ABF_EREADDATA;
            return 0;
        }
        if constexpr (std::endian::native != std::endian::little)
            for (int64_t i = 0; i < n; ++i)
                buffer[i] = binary::FromLittleEndian(buffer[i]);
    } else {
        // Values in user units back to 16-bit samples of the channel's scale.
        std::vector<float> values(static_cast<size_t>(n));
        if (source->ReadAt(at, values.data(), n * 4) != n * 4) {
            *error = ABF_EREADDATA;
            return 0;
        }
        for (int64_t i = 0; i < n; ++i) {
            float factor = 1.0f;
            float shift = 0.0f;
            // Uses the same sample-to-channel rule as FindLargestValues, so each value is divided
            // by the scale that was found for its own channel.
            l.Factors(l.m_Sequence[(e.m_First + i) % l.m_Channels], factor, shift);
            const double raw = (double(values[static_cast<size_t>(i)]) - shift) / factor;
            // NaN and infinity become 0. Rounding comes before the clamp, and the clamp before the
            // cast, because converting a value outside 16 bits would be undefined.
            buffer[i] = static_cast<int16_t>(std::isfinite(raw) ? std::clamp(std::round(raw), -32768.0, 32767.0) : 0.0);
        }
    }
    *samplesRead = static_cast<uint32_t>(n);
    return 1;
}

// After this the calls that take an episode number fail with ABF_EEPISODERANGE, and
// GetADCtoUUFactors gives a factor of 1 and a shift of 0. A source passed in through m_Source is
// left alone.
void CAbfFileLibrary::Close(int, int* error)
{
    *error = 0;
    m_Layout.reset();
    m_Owned.reset();
}

// ---------------------------------------------------------------------------
// The reader

int CheckAbfFileSize(const std::string& path)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        // errno is read straight after the failed open, before another call can change it.
        GetAppServices().ShowMessage("Unable to open file '%s':\n%s", path.c_str(), std::strerror(errno));
        return 0;
    }
    // Refuses a file that exceeds the available memory by more than 100 MB, counted in whole
    // megabytes. With 900 MB available, a file of 1000 MB passes and one of 1001 MB does not.
    if (QueryMemoryStatus().m_AvailableMB + 100 < file.Size() / 1048576) {
        GetAppServices().ShowMessage("Unable to load file. File is too big to fit into RAM");
        return 0;
    }
    return 1;
}

// CAbfFileLibrary is compiled in, so there is nothing to load and the test in ImportAbf always
// passes.
int LoadAbfLibrary() { return 1; }

void ReleaseAbfFile()
{
    // May be called repeatedly: the first call resets the globals, so a later one closes nothing.
    // fail, the normal end and CloseOnExit all rely on this.
    if (g_OpenLibrary && g_OpenFile >= 0) {
        int error = 0;
        g_OpenLibrary->Close(g_OpenFile, &error);
    }
    g_OpenLibrary = nullptr;
    g_OpenFile = -1;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<int16_t>().swap(g_ReadBuffer);
}

int ImportAbf(CQelDoc& doc, const std::string& path)
{
    if (!CheckAbfFileSize(path) || !LoadAbfLibrary())
        return 0;
    // Lives on the stack while g_OpenLibrary points to it. The overload below resets that pointer
    // before it returns, so it never outlasts the object.
    CAbfFileLibrary library;
    return ImportAbf(doc, path, library);
}

int ImportAbf(CQelDoc& doc, const std::string& path, IAbfLibrary& library)
{
    IAppServices& app = GetAppServices();
    // However the reader ends (a message to an automation caller included),
    // the file is closed and the library forgotten.
    struct CloseOnExit {
        ~CloseOnExit() { ReleaseAbfFile(); }
    } closeOnExit;
    // Owns the new variables until the import has succeeded. They reach the document only after
    // the last episode, so a failure adds no half-filled channels.
    std::vector<std::unique_ptr<CPar>> channels;
    std::string failure;
    std::string problems;
    // Closes the file and drops the channels before it shows the message. An empty failure text
    // means that this lambda shows none.
    auto fail = [&] {
        ReleaseAbfFile();
        channels.clear();
        if (!failure.empty())
            app.ShowMessage("%s", failure.c_str());
        return 0;
    };
    try {
        AbfHeaderRecord header;
        // The record goes to ReadOpen with these fields already set. CAbfFileLibrary does not read
        // them; another IAbfLibrary may.
        header.SetFloat(0, 2.0f);
        header.SetFloat(28, 2.0f);
        header.SetInt32(5659, static_cast<int32_t>(AbfHeaderRecord::kSize));
        uint32_t maxEpisode = UINT32_MAX;
        uint32_t episodes = 0;
        int error = 0;
        int file = -1;
        if (!library.ReadOpen(path, &file, header, &maxEpisode, &episodes, &error)) {
            failure = FormatString("Unable to open ABF file:\n\nABF_ReadOpen function reported error\ncode = %d, "
                                   "error = %s",
                                   error, AbfErrorName(error).c_str());
            const std::string detail = library.ErrorDetail();
            if (!detail.empty())
                failure += "\n\n" + detail;
            return fail();
        }
        // Recorded only after a successful open, so a failed one leaves nothing for ReleaseAbfFile
        // to close.
        g_OpenLibrary = &library;
        g_OpenFile = file;
        int overlapped = 0;
        library.HasOverlappedData(file, &overlapped, &error);
        const int count = header.Int16(AbfHeaderRecord::kNumChannels);
        const float interval = header.Float(AbfHeaderRecord::kSampleInterval);
        if (overlapped == 1)
            failure = "This version of Velmora  does not support ABF files with overlapped data";
        else if (count < 1 || count > kMaxAbfChannels)
            failure = "Unable to open ABF file: invalid ADCNumChannels";
        else if (!(interval > 0.0f))
            failure = "Unable to open ABF file: invalid ADCSampleInterval";
        if (!failure.empty())
            return fail();
        std::vector<int> physical(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            physical[static_cast<size_t>(i)] = header.Int16(AbfHeaderRecord::kSamplingSeq + 2 * static_cast<size_t>(i));
            // Each number is used below as an offset into the header record, so a bad one must
            // stop the import here.
            if (physical[static_cast<size_t>(i)] < 0 || physical[static_cast<size_t>(i)] >= kMaxAbfChannels) {
                failure = "Unable to open ABF file: invalid channel in the sampling sequence";
                return fail();
            }
        }

        doc.m_StartTick = 0;
        doc.m_EndTick = 0;
        // One tick per sample of a channel: an interval of 100 microseconds gives 10000 Hz. It has
        // to be set before SecondsToTicks is called for the episode starts.
        doc.m_TimestampFrequency = 1000000.0 / interval;
        doc.m_Comment.clear();
        std::vector<bool> negate(static_cast<size_t>(count));
        std::vector<int64_t> totals(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            const int p = physical[static_cast<size_t>(i)];
            const int logical = header.Int16(AbfHeaderRecord::kPtoLMap + 2 * static_cast<size_t>(p));
            // Named after the logical channel, while scale and start time are looked up by the
            // physical one.
            auto var = std::make_unique<CPar>(FormatString("Channel_%02d", logical).c_str(), PAR_CONTINUOUS);
            var->m_Value = doc.m_TimestampFrequency;
            var->SetSamplingRate(doc.m_TimestampFrequency);
            float factor = 1.0f;
            float shift = 0.0f;
            library.GetADCtoUUFactors(header, p, &factor, &shift);
            var->m_ADFactor = factor;
            var->m_MVOffset = shift;
            // Remembers channels with a negative factor. Their samples are negated and the factor
            // is made positive at the end, which leaves the values as they were: 10 x -0.5 equals
            // -10 x 0.5.
            negate[static_cast<size_t>(i)] = factor < 0.0f;
            channels.push_back(std::move(var));
        }
        app.PumpMessages();

        int64_t endTick = 0;
        for (uint32_t e = 1; e <= episodes; ++e) {
            uint32_t samples = 0;
            if (!library.GetNumSamples(file, header, e, &samples, &error)) {
                failure = FormatString("Unable to open ABF file: ABF_GetNumSamples function reported error:\n\ncode "
                                       "= %d, error = %s",
                                       error, AbfErrorName(error).c_str());
                return fail();
            }
            // An episode without samples adds neither a timestamp nor a start index, so the two
            // lists stay in step.
            if (samples == 0)
                continue;
            std::vector<int32_t> times(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                double ms = 0.0;
                CPar& var = *channels[static_cast<size_t>(i)];
                int32_t t = 0;
                if (library.GetStartTime(file, header, physical[static_cast<size_t>(i)], e, &ms, &error)) {
                    t = doc.SecondsToTicks(ms * 0.001);
                } else {
                    AddProblemLine(problems, FormatString("Unable to retrieve episode start time for variable %s "
                                                          "(error = %s)\r\n   timestamps for this variable may be "
                                                          "incorrect",
                                                          var.m_Name.c_str(), AbfErrorName(error).c_str()));
                    // Without a start time the channel is placed one tick after the one before it,
                    // the first at 0. The import goes on and the problem is listed at the end.
                    t = i == 0 ? 0 : times[static_cast<size_t>(i) - 1] + 1;
                }
                times[static_cast<size_t>(i)] = t;
                var.m_Timestamps.push_back(t);
            }
            app.PumpMessages();
            // Room for the whole episode, samples per channel times channels, which is the most
            // CAbfFileLibrary writes in MultiplexRead.
            g_ReadBuffer.resize(static_cast<size_t>(samples) * static_cast<size_t>(count));
            uint32_t read = 0;
            if (!library.MultiplexRead(file, header, e, g_ReadBuffer.data(), &read, &error)) {
                failure = FormatString("Unable to open ABF file: ABF_MultiplexRead function reported error:\n\ncode "
                                       "= %d, error = %s",
                                       error, AbfErrorName(error).c_str());
                return fail();
            }
            app.PumpMessages();
            // A library that reports more than the buffer holds must not make the loops below read
            // past its end.
            read = std::min<uint32_t>(read, static_cast<uint32_t>(g_ReadBuffer.size()));
            const uint32_t k = read / static_cast<uint32_t>(count);
            for (int i = 0; i < count; ++i) {
                CPar& var = *channels[static_cast<size_t>(i)];
                int64_t& total = totals[static_cast<size_t>(i)];
                // Indexes into a channel are stored in 32 bits, so the sum is tested in 64 bits
                // before any of them is cast.
                if (total + k > std::numeric_limits<int32_t>::max()) {
                    failure = "Unable to open ABF file: a channel holds more samples than Velmora can keep "
                              "(2147483647).";
                    return fail();
                }
                // For a continuous variable m_Ends holds the index of each episode's first sample.
                // Episodes of 500 and 300 samples store 0 and 500; the closing 800 is added after
                // the loop.
                var.m_Ends.push_back(static_cast<int32_t>(total));
                total += k;
                const bool flip = negate[static_cast<size_t>(i)];
                for (uint32_t j = 0; j < k; ++j) {
                    // Sample j of channel i sits at j x count + i. With 3 channels, sample 2 of
                    // the second one is at index 7.
                    const int16_t s = g_ReadBuffer[static_cast<size_t>(j) * static_cast<size_t>(count) + static_cast<size_t>(i)];
                    // -(-32768) does not fit 16 bits: it saturates.
                    var.m_SampleBuffer.push_back(flip ? (s == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-s)) : s);
                }
                // With one tick per sample, an episode of 500 samples from tick 0 gives 501. The
                // sum is kept in 64 bits and limited to 32 only when it is stored in the document.
                endTick = std::max<int64_t>(endTick, int64_t{times[static_cast<size_t>(i)]} + k + 1);
            }
            std::vector<int16_t>().swap(g_ReadBuffer);
        }
        // Closed as soon as the last episode is read. The two globals are reset right after, so
        // ReleaseAbfFile does not close the file a second time.
        library.Close(file, &error);
        g_OpenFile = -1;
        g_OpenLibrary = nullptr;
        doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(endTick, std::numeric_limits<int32_t>::max()));
        for (size_t i = 0; i < channels.size(); ++i) {
            CPar& var = *channels[i];
            // The samples were collected in m_SampleBuffer, so it is flushed before the statistics
            // are updated.
            var.FlushSampleBuffer();
            var.m_ADFactor = std::fabs(var.m_ADFactor);
            // The closing index makes m_Ends one longer than m_Timestamps, so the last episode's
            // length is also a difference of neighbours.
            var.m_Ends.push_back(static_cast<int32_t>(totals[i]));
            var.UpdateSampleStats();
        }
    } catch (const CBinaryReadError& e) {
        ReportImportException(e, "Unable to load file using Axon Instruments ABF library", path);
        failure.clear();
        return fail();
    } catch (const std::exception& e) {
        ReportImportException(e, "Velmora encountered and exception while\nopening Axon data file using Axon "
                                 "Instruments ABF library.\n\nPlease save all your work and restart Velmora.\n\n",
                              path);
        failure.clear();
        return fail();
    }
    // release() hands the pointers to the document. From here on the local list owns nothing.
    for (auto& var : channels)
        doc.m_Continuous.push_back(var.release());
    if (!problems.empty())
        CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    ReleaseAbfFile();
    return 1;
}
