#include "io/import/plexon/PlxReader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/GrowingArray.h"
#include "io/import/ImportHelpers.h"
#include "io/import/plexon/PlexonOptions.h"
#include "io/import/plexon/StrobedValues.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/TextCodec.h"

namespace {

// The file header.
constexpr int64_t kFileHeaderSize = 7504;
constexpr int64_t kFhMagic = 0;
constexpr int64_t kFhVersion = 4;
constexpr int64_t kFhComment = 8;
constexpr int64_t kFhCommentSize = 128;
constexpr int64_t kFhFrequency = 136;
constexpr int64_t kFhDspCount = 140;
constexpr int64_t kFhEventCount = 144;
constexpr int64_t kFhSlowCount = 148;
constexpr int64_t kFhPointsPerWave = 152;
constexpr int64_t kFhPointsPreThreshold = 156;
constexpr int64_t kFhBitsPerSpikeSample = 202; // version 103 and later
constexpr int64_t kFhBitsPerSlowSample = 203;
constexpr int64_t kFhSpikeMaxMV = 204;
constexpr int64_t kFhSlowMaxMV = 206;
constexpr int64_t kFhSpikePreampGain = 208; // version 105 and later
// What the writer counted: timestamps and waveforms per spike channel and
// unit, events per event channel below 300, and from index 300 on the
// samples of continuous channels 0 to 211.
constexpr int64_t kFhTsCounts = 256;  // int32[130][5]
constexpr int64_t kFhWfCounts = 2856; // int32[130][5]
constexpr int64_t kFhEvCounts = 5456; // int32[512]
constexpr int kCountedSpikeChannels = 130;
constexpr int kCountedUnits = 5;
constexpr int kCountedEventChannels = 300;
constexpr int kCountedSlowChannels = 512 - 300;
constexpr const char kMagic[] = "PLEX";

// The channel headers.
constexpr int64_t kDspHeaderSize = 1020;
constexpr int64_t kDspName = 0;
constexpr int64_t kDspChannel = 64;
constexpr int64_t kDspGain = 80;
constexpr int64_t kEventHeaderSize = 296;
constexpr int64_t kEventName = 0;
constexpr int64_t kEventChannel = 32;
constexpr int64_t kSlowHeaderSize = 296;
constexpr int64_t kSlowName = 0;
constexpr int64_t kSlowChannel = 32;
constexpr int64_t kSlowFrequency = 36;
constexpr int64_t kSlowGain = 40;
constexpr int64_t kSlowPreampGain = 48;
constexpr int64_t kNameSize = 32;

// The data blocks: a 16-byte header and its 16-bit samples.
constexpr int64_t kBlockHeaderSize = 16;
constexpr int kMaxBlockWords = 512;
constexpr int kBlockSpike = 1;
constexpr int kBlockEvent = 4;
constexpr int kBlockContinuous = 5;
constexpr int kStrobedChannel = 257;
constexpr int kMaxChannel = 10000;
constexpr int kMaxPointsPerWave = 1'000'000;
// A waveform variable keeps at most this many points of each spike.
constexpr int kMaxWaveformPoints = kMaxBlockWords;
constexpr int kMaxFrequency = 1'000'000;
constexpr int64_t kMaxValues = std::numeric_limits<int32_t>::max();

struct BlockHeader {
    int16_t m_Type = 0;
    uint16_t m_UpperByte = 0;
    int32_t m_Timestamp = 0;
    int16_t m_Channel = 0;
    int16_t m_Unit = 0;
    int64_t m_WordCount = 0;
};

// The raw minimum, maximum and sum of the samples a variable receives,
// taken while each block's samples are still in cache.
struct SampleStats {
    int16_t m_Min = std::numeric_limits<int16_t>::max();
    int16_t m_Max = std::numeric_limits<int16_t>::min();
    int64_t m_Sum = 0;

    void Add(const int16_t* p, int64_t n)
    {
        int16_t mn = m_Min;
        int16_t mx = m_Max;
        int32_t sum = 0; // at most kMaxBlockWords values
        for (int64_t i = 0; i < n; ++i) {
            mn = std::min(mn, p[i]);
            mx = std::max(mx, p[i]);
            sum += p[i];
        }
        m_Min = mn;
        m_Max = mx;
        m_Sum += sum;
    }
    void AddZeros()
    {
        m_Min = std::min<int16_t>(m_Min, 0);
        m_Max = std::max<int16_t>(m_Max, 0);
    }
    void ApplyTo(CPar& var) const { var.SetSampleStats(m_Min, m_Max, m_Sum); }
};

// Where the blocks of one (type, channel, unit) go.
struct Slot {
    int m_Type = 0;
    int m_Channel = 0;
    CPar* m_Var = nullptr;  // neuron, event or continuous; owned by the document
    CPar* m_Wave = nullptr; // owned by the reader's waveform list
    bool m_NoHeader = false; // a continuous channel without its slow header
    bool m_Overflow = false; // a second pass met more than the first counted
    // One pass: the variable's own arrays were reserved from the file
    // header's counts and take the blocks directly; otherwise the buffers
    // below take them and hand them over at the end.
    bool m_Sized = false;
    SampleStats m_Stats; // of the waveform or continuous samples
    // One-pass buffers.
    CGrowingArray<int32_t> m_Ts;
    CGrowingArray<int32_t> m_WaveTs;
    CGrowingArray<int16_t> m_Samples;     // waveform points or continuous samples
    CGrowingArray<int32_t> m_FragmentStarts;
    // Two-pass counts and fill positions.
    int64_t m_TsCount = 0;
    int64_t m_WaveCount = 0;
    int64_t m_SampleCount = 0;
    int64_t m_TsFill = 0;
    int64_t m_WaveFill = 0;
    int64_t m_SampleFill = 0;
};

enum class Pass { Single, Count, Store };

// The file header's counts, and what the first pass met of the same.
struct PlxCounts {
    int32_t m_Ts[kCountedSpikeChannels][kCountedUnits] = {};
    int32_t m_Wf[kCountedSpikeChannels][kCountedUnits] = {};
    int32_t m_Ev[kCountedEventChannels] = {};
    int32_t m_Ad[kCountedSlowChannels] = {};
};
struct PlxSeen {
    int64_t m_Ts[kCountedSpikeChannels][kCountedUnits] = {};
    int64_t m_Wf[kCountedSpikeChannels][kCountedUnits] = {};
    int64_t m_Ev[kCountedEventChannels] = {};
    int64_t m_Ad[kCountedSlowChannels] = {};

    void Add(int type, int channel, int unit, int64_t words)
    {
        if (IsPlexonSpikeType(type) && channel < kCountedSpikeChannels && unit >= 0 && unit < kCountedUnits) {
            ++m_Ts[channel][unit];
            if (words > 0)
                ++m_Wf[channel][unit];
        } else if (type == kBlockEvent && channel < kCountedEventChannels) {
            ++m_Ev[channel];
        } else if (type == kBlockContinuous && channel < kCountedSlowChannels) {
            m_Ad[channel] += words;
        }
    }
};

// Distinct for every (type, channel, unit): type and channel are checked
// (1 to 5, 0 to 10,000) before a key is made.
uint64_t SlotKey(int type, int channel, int unit)
{
    return (static_cast<uint64_t>(type) << 32) | (static_cast<uint64_t>(channel) << 16) |
           static_cast<uint16_t>(unit);
}

// Appending alike to a variable's own array and to a growing buffer.
template <class T>
void AppendTo(std::vector<T>& v, T value)
{
    v.push_back(value);
}
template <class T>
void AppendTo(std::vector<T>& v, const T* values, int64_t n)
{
    v.insert(v.end(), values, values + n);
}
template <class T>
void AppendZerosTo(std::vector<T>& v, int64_t n)
{
    v.resize(v.size() + static_cast<size_t>(n));
}
template <class T>
int64_t SizeOf(const std::vector<T>& v)
{
    return static_cast<int64_t>(v.size());
}
template <class T>
void AppendTo(CGrowingArray<T>& a, T value)
{
    a.Append(value);
}
template <class T>
void AppendTo(CGrowingArray<T>& a, const T* values, int64_t n)
{
    a.Append(values, n);
}
template <class T>
void AppendZerosTo(CGrowingArray<T>& a, int64_t n)
{
    a.AppendZeros(n);
}
template <class T>
int64_t SizeOf(const CGrowingArray<T>& a)
{
    return a.Size();
}

template <class T>
void ReserveArray(std::vector<T>& v, int64_t n)
{
    v.reserve(static_cast<size_t>(n));
    // The pages are mapped before the blocks scatter their values over
    // hundreds of arrays: a first touch of each page in block order costs
    // several times as much. In the heap prepared for the arrays they are
    // mapped already and this costs next to nothing.
    PopulatePages(v.data(), static_cast<size_t>(n) * sizeof(T));
}

// A count the header put too high (a file cut short) leaves unused room:
// give it back when it is more than a quarter.
template <class T>
void ReleaseSlack(std::vector<T>& v)
{
    if (v.capacity() - v.size() > v.capacity() / 4)
        v.shrink_to_fit();
}

class CPlxImport {
public:
    CPlxImport(CQelDoc& doc, const std::string& path, const CPlexonImportOptions& options)
        : m_Doc(doc), m_Path(path), m_Options(options)
    {
    }
    int Run(IQelByteSource& file);

private:
    int ReadHeader(CBinaryReader& reader);
    // 1 read, 0 refused (the message is shown), -1 cancelled.
    int ReadBlocks(CBinaryReader& reader, Pass pass, CImportProgress& progress);
    Slot* FindOrCreateSlot(const BlockHeader& b);
    Slot* FindSlot(const BlockHeader& b);
    void ReserveFromHeader(Slot& slot, const BlockHeader& b);
    bool HeaderCountsFit() const;
    int64_t HeaderArrayBytes(bool heapOnly) const;
    void PrepareArrays(int64_t bytes);
    bool Store(Slot& slot, const BlockHeader& b, const int16_t* words);
    template <class TsArray, class SampleArray>
    bool StoreInto(Slot& slot, const BlockHeader& b, const int16_t* words, TsArray& ts, TsArray& starts,
                   TsArray& waveTs, SampleArray& samples);
    void Count(Slot& slot, const BlockHeader& b);
    void StoreCounted(Slot& slot, const BlockHeader& b, const int16_t* words);
    bool SizeCountedArrays();
    bool MoveBuffers();
    void TrimCountedArrays();
    void Finish();
    // One problem line for a file cut inside a block and one per channel that
    // came out shorter than the header's counts.
    void ReportShortChannels();
    void Refuse(const std::string& text) { GetAppServices().ShowMessage("%s", text.c_str()); }
    bool TooManyValues(const Slot& slot, int64_t values);

    CQelDoc& m_Doc;
    std::string m_Path;
    CPlexonImportOptions m_Options;
    int64_t m_Length = 0;
    int64_t m_FirstBlock = 0;

    int32_t m_Version = 0;
    int m_PointsPerWave = 0;
    int m_WavePoints = 0; // points kept per spike
    int m_BitsSpike = 12;
    int m_BitsSlow = 12;
    int m_SpikeMaxMV = 3000;
    int m_SlowMaxMV = 5000;
    int m_SpikePreampGain = 1000;
    std::vector<PlxDspHeader> m_Dsp;
    std::vector<PlxEventHeader> m_EventHeaders;
    std::vector<PlxSlowHeader> m_Slow;

    bool m_Unsorted = true;
    // Blocks that the options "Import Unsorted Units" and "Import
    // Continuously Recorded Channels" left out.
    bool m_UnsortedLeftOut = false;
    bool m_SlowLeftOut = false;
    bool m_Slowchannels = true;
    bool m_Waveforms = true;
    bool m_TwoPass = false;
    bool m_HeaderSizes = false; // the header's counts size the arrays of a one-pass read

    std::vector<std::unique_ptr<Slot>> m_Slots;
    std::unordered_map<uint64_t, Slot*> m_SlotByKey;
    std::vector<std::unique_ptr<CPar>> m_WaveVars;
    std::vector<int32_t> m_StrobedTimes;
    std::vector<int32_t> m_StrobedValues;
    std::string m_Problems;
    std::string m_Notes; // said once after the import, never a failure

    PlxCounts m_Counted;
    PlxSeen m_Seen;
    bool m_ReadToEnd = false;   // the first pass met the end of the file, not a bad timestamp
    int64_t m_CutBlock = -1;    // where the block begins that the end of the file cuts
};

int CPlxImport::ReadHeader(CBinaryReader& reader)
{
    m_Length = reader.Size();
    if (m_Length < kFileHeaderSize) {
        Refuse("File is too short to be a valid Plexon data file");
        return 0;
    }
    CBinaryRecord h;
    try {
        h = reader.ReadRecord(kFileHeaderSize);
    } catch (const CBinaryReadError&) {
        Refuse("Unable to import file: unable to read Plexon file header");
        return 0;
    }
    if (!h.BytesEqual(kFhMagic, kMagic, 4)) {
        Refuse("Unable to import file: invalid Plexon data file");
        return 0;
    }
    m_Version = h.Int32At(kFhVersion);
    if (m_Version < 101) {
        Refuse("Unable to import file: unsupported old version (1.00) of Plexon data file");
        return 0;
    }
    const int32_t frequency = h.Int32At(kFhFrequency);
    // A frequency of 0 would give a document without a time base.
    if (frequency <= 0 || frequency > kMaxFrequency) {
        Refuse(FormatString("Unable to import file: A/D frequency is invalid (%d)", frequency));
        return 0;
    }
    const int32_t dspCount = h.Int32At(kFhDspCount);
    const int32_t eventCount = h.Int32At(kFhEventCount);
    const int32_t slowCount = h.Int32At(kFhSlowCount);
    if (dspCount < 0 || eventCount < 0 || slowCount < 0) {
        Refuse("Unable to import file: invalid (negative) number of channels in the file header");
        return 0;
    }
    m_PointsPerWave = h.Int32At(kFhPointsPerWave);
    if (m_PointsPerWave < 0 || m_PointsPerWave > kMaxPointsPerWave) {
        Refuse("Unable to import file: invalid number of points in the waveform in file header");
        return 0;
    }
    // A header asking for more points than a block can carry would only pad
    // every spike with zeros.
    m_WavePoints = std::min(m_PointsPerWave, kMaxWaveformPoints);

    if (m_Version >= 103) {
        m_BitsSpike = h.UInt8At(kFhBitsPerSpikeSample);
        m_BitsSlow = h.UInt8At(kFhBitsPerSlowSample);
        m_SpikeMaxMV = h.UInt16At(kFhSpikeMaxMV);
        m_SlowMaxMV = h.UInt16At(kFhSlowMaxMV);
    }
    m_SpikePreampGain = m_Options.m_Plx_PreamplifierGain;
    if (m_Version >= 105 && h.UInt16At(kFhSpikePreampGain) != 0)
        m_SpikePreampGain = h.UInt16At(kFhSpikePreampGain);
    m_Doc.m_PointsBeforeThreshold = h.Int32At(kFhPointsPreThreshold);
    for (int ch = 0; ch < kCountedSpikeChannels; ++ch) {
        for (int u = 0; u < kCountedUnits; ++u) {
            const int64_t at = 4 * (ch * kCountedUnits + u);
            m_Counted.m_Ts[ch][u] = h.Int32At(kFhTsCounts + at);
            m_Counted.m_Wf[ch][u] = h.Int32At(kFhWfCounts + at);
        }
    }
    for (int ch = 0; ch < kCountedEventChannels; ++ch)
        m_Counted.m_Ev[ch] = h.Int32At(kFhEvCounts + 4 * ch);
    for (int ch = 0; ch < kCountedSlowChannels; ++ch)
        m_Counted.m_Ad[ch] = h.Int32At(kFhEvCounts + 4 * (kCountedEventChannels + ch));

    // What fits in memory decides what is read and how.
    m_Unsorted = m_Options.m_Unsorted != 0;
    m_Slowchannels = m_Options.m_ImpSlow != 0;
    m_Waveforms = m_Options.m_ImpWf != 0;
    const int64_t sizeMB = m_Length / 1048576;
    // The room the arrays may fill: the gate keeps its margin free.
    const int64_t freeMB = QueryMemoryStatus().m_AvailableMB - (kRoomMarginBytes >> 20);
    if (sizeMB > freeMB + 40) {
        const bool hadSpikeExtras = m_Waveforms || m_Unsorted;
        m_Waveforms = false;
        m_Unsorted = false;
        // The read goes on with less: a note on what is left out, never a
        // failure of the open (an automation caller gets the document).
        if (m_Slowchannels && m_Options.m_ImpADBig) {
            if (hadSpikeExtras)
                GetAppServices().ShowNote("File is too big to fit into RAM.\nVelmora will try to import sorted "
                                          "timestamps, events and A/D data only.");
        } else {
            const bool hadAny = hadSpikeExtras || m_Slowchannels;
            m_Slowchannels = false;
            if (hadAny)
                GetAppServices().ShowNote(
                    "File is too big to fit into RAM.\nVelmora will try to import sorted timestamps and events only.");
        }
    }
    m_TwoPass = sizeMB > freeMB / 3 && (m_Slowchannels || m_Waveforms);

    m_Doc.m_StartTick = 0;
    m_Doc.m_EndTick = 0;
    m_Doc.m_TimestampFrequency = frequency;
    m_Doc.m_Comment = DecodeLegacyText(h.TextAt(kFhComment, kFhCommentSize));

    const int64_t headersEnd =
        kFileHeaderSize + kDspHeaderSize * dspCount + kEventHeaderSize * eventCount + kSlowHeaderSize * slowCount;
    if (m_Length < headersEnd) {
        Refuse("Unable to import file: file is too short to contain all the channel headers.");
        return 0;
    }
    for (int32_t i = 0; i < dspCount; ++i) {
        CBinaryRecord r = reader.ReadRecord(kDspHeaderSize);
        m_Dsp.push_back({DecodeLegacyText(r.TextAt(kDspName, kNameSize)), r.Int32At(kDspChannel), r.Int32At(kDspGain)});
    }
    for (int32_t i = 0; i < eventCount; ++i) {
        CBinaryRecord r = reader.ReadRecord(kEventHeaderSize);
        m_EventHeaders.push_back({DecodeLegacyText(r.TextAt(kEventName, kNameSize)), r.Int32At(kEventChannel)});
    }
    for (int32_t i = 0; i < slowCount; ++i) {
        CBinaryRecord r = reader.ReadRecord(kSlowHeaderSize);
        m_Slow.push_back({DecodeLegacyText(r.TextAt(kSlowName, kNameSize)), r.Int32At(kSlowChannel),
                          r.Int32At(kSlowFrequency), r.Int32At(kSlowGain), r.Int32At(kSlowPreampGain)});
    }
    m_FirstBlock = reader.Position();
    m_HeaderSizes = !m_TwoPass && HeaderCountsFit();
    if (m_HeaderSizes) {
        // The arrays are reserved one by one as their variables appear,
        // most of them under the size a single allocation asks at: the
        // whole is asked for first, as for the arrays a first pass counts.
        AskForRoom(HeaderArrayBytes(false));
        PrepareArrays(HeaderArrayBytes(true));
    }
    return 1;
}

// The variables' arrays are hundreds of blocks of a few MB, most under the
// size that gets a mapping of its own: taken one by one from the heap, each
// of their 4 kB pages would cost a fault when first written, and no array
// is big enough for huge pages of its own. So the heap brings in their
// whole size at once, on huge pages, and the arrays are carved from it,
// one after another. Kept by the memory policy within its share; what the
// share leaves out is brought in array by array.
void CPlxImport::PrepareArrays(int64_t bytes)
{
    if (bytes <= 0)
        return;
    // Room for the variables themselves and the allocator's own words.
    PrepareHeap(static_cast<size_t>(bytes) + static_cast<size_t>(bytes / 32) + (size_t{1} << 20));
}

// Bytes that an array of `bytes` takes from the heap: one of its own
// mapping takes none.
int64_t HeapBytes(int64_t bytes) { return bytes < static_cast<int64_t>(kOwnMappingBytes) ? bytes : 0; }

// The bytes of the arrays that the header's counts size, as
// ReserveFromHeader reserves them; with heapOnly, those the heap gives.
int64_t CPlxImport::HeaderArrayBytes(bool heapOnly) const
{
    auto taken = [heapOnly](int64_t n) { return heapOnly ? HeapBytes(n) : n; };
    int64_t bytes = 0;
    for (int ch = 0; ch < kCountedSpikeChannels; ++ch) {
        for (int u = m_Unsorted ? 0 : 1; u < kCountedUnits; ++u) {
            if (m_Counted.m_Ts[ch][u] <= 0)
                continue;
            bytes += taken(4 * int64_t{m_Counted.m_Ts[ch][u]});
            if (m_Waveforms) {
                bytes += taken(4 * int64_t{m_Counted.m_Wf[ch][u]});
                bytes += taken(2 * int64_t{m_Counted.m_Wf[ch][u]} * m_WavePoints);
            }
        }
    }
    for (int ch = 0; ch < kCountedEventChannels; ++ch)
        if (ch != kStrobedChannel && m_Counted.m_Ev[ch] > 0)
            bytes += taken(4 * int64_t{m_Counted.m_Ev[ch]});
    if (m_Slowchannels)
        for (int ch = 0; ch < kCountedSlowChannels; ++ch)
            if (m_Counted.m_Ad[ch] > 0)
                bytes += taken(2 * int64_t{m_Counted.m_Ad[ch]});
    return bytes;
}

bool CPlxImport::HeaderCountsFit() const
{
    // Believable counts: none negative, the blocks they count fit in the
    // file, and the arrays they ask for are no bigger than the file. Others
    // (a damaged header) are not used.
    int64_t least = 0;   // bytes the counted blocks take at least
    int64_t reserve = 0; // bytes of the arrays they ask for
    for (int ch = 0; ch < kCountedSpikeChannels; ++ch) {
        for (int u = 0; u < kCountedUnits; ++u) {
            const int64_t ts = m_Counted.m_Ts[ch][u];
            const int64_t wf = m_Counted.m_Wf[ch][u];
            if (ts < 0 || wf < 0)
                return false;
            least += kBlockHeaderSize * ts + 2 * wf;
            reserve += 4 * ts + wf * (4 + 2 * int64_t{m_WavePoints});
        }
    }
    for (int ch = 0; ch < kCountedEventChannels; ++ch) {
        if (m_Counted.m_Ev[ch] < 0)
            return false;
        least += kBlockHeaderSize * m_Counted.m_Ev[ch];
        reserve += 4 * int64_t{m_Counted.m_Ev[ch]};
    }
    for (int ch = 0; ch < kCountedSlowChannels; ++ch) {
        if (m_Counted.m_Ad[ch] < 0)
            return false;
        least += 2 * int64_t{m_Counted.m_Ad[ch]};
        reserve += 2 * int64_t{m_Counted.m_Ad[ch]};
    }
    return least <= m_Length - m_FirstBlock && reserve <= m_Length;
}

// ---------------------------------------------------------------------------
// Blocks

bool CPlxImport::TooManyValues(const Slot& slot, int64_t values)
{
    if (values <= kMaxValues)
        return false;
    const CPar* var = slot.m_Var ? slot.m_Var : slot.m_Wave;
    Refuse(FormatString("Unable to import file: variable %s holds more than %lld values.",
                        var ? var->m_Name.c_str() : "", static_cast<long long>(kMaxValues)));
    return true;
}

Slot* CPlxImport::FindSlot(const BlockHeader& b)
{
    auto it = m_SlotByKey.find(SlotKey(b.m_Type, b.m_Channel, b.m_Unit));
    return it == m_SlotByKey.end() ? nullptr : it->second;
}

Slot* CPlxImport::FindOrCreateSlot(const BlockHeader& b)
{
    const uint64_t key = SlotKey(b.m_Type, b.m_Channel, b.m_Unit);
    auto it = m_SlotByKey.find(key);
    if (it != m_SlotByKey.end())
        return it->second;

    auto slot = std::make_unique<Slot>();
    slot->m_Type = b.m_Type;
    slot->m_Channel = b.m_Channel;
    const double frequency = m_Doc.m_TimestampFrequency;
    if (IsPlexonSpikeType(b.m_Type)) {
        std::string name;
        int gain = 1;
        MakePlexonSpikeName(m_Dsp, b.m_Channel, b.m_Unit, name, gain);
        auto* neuron = new CPar(name.c_str(), frequency, 0);
        neuron->SetChannelNumber(b.m_Channel);
        neuron->SetUnitNumber(b.m_Unit);
        m_Doc.m_Neurons.push_back(neuron);
        slot->m_Var = neuron;
        if (m_Waveforms) {
            auto wave = std::make_unique<CPar>((name + "_wf").c_str(), PAR_WAVEFORMS);
            wave->SetChannelNumber(b.m_Channel);
            wave->SetUnitNumber(b.m_Unit);
            wave->m_Value = frequency;
            wave->m_Y = frequency;
            wave->m_PointsPerWave = m_WavePoints;
            const double divisor = gain * std::ldexp(1.0, m_BitsSpike - 1) * m_SpikePreampGain;
            wave->m_ADFactor = divisor > 0.0 && std::isfinite(divisor) ? m_SpikeMaxMV / divisor : 1.0;
            slot->m_Wave = wave.get();
            m_WaveVars.push_back(std::move(wave));
        }
    } else if (b.m_Type == kBlockEvent) {
        std::string name;
        MakePlexonEventName(m_EventHeaders, b.m_Channel, b.m_Unit, name);
        auto* event = new CPar(name.c_str(), frequency, 0);
        event->SetChannelNumber(b.m_Channel);
        event->SetUnitNumber(b.m_Unit);
        m_Doc.m_Events.push_back(event);
        slot->m_Var = event;
    } else {
        const PlxSlowHeader* header = nullptr;
        for (const PlxSlowHeader& h : m_Slow) {
            if (h.m_Channel == b.m_Channel) {
                header = &h;
                break;
            }
        }
        if (!header) {
            // One line per channel, not one per block.
            slot->m_NoHeader = true;
            AddProblemLine(m_Problems, FormatString("Unable to import continuous variable with channel number %d.\n"
                                                    "Did not find variable header\r\n",
                                                    b.m_Channel));
        } else {
            auto* cont = new CPar(header->m_Name.c_str(), PAR_CONTINUOUS);
            cont->SetChannelNumber(b.m_Channel);
            cont->m_Value = frequency;
            cont->SetSamplingRate(header->m_Frequency);
            const double gain = header->m_Gain > 0 ? header->m_Gain : 1.0;
            const double preamp =
                header->m_PreampGain > 1 ? header->m_PreampGain : m_Options.m_Plx_PreamplifierGain_NIDAQ;
            const double divisor = std::ldexp(1.0, m_BitsSlow - 1) * preamp * gain;
            cont->m_ADFactor = divisor > 0.0 && std::isfinite(divisor) ? m_SlowMaxMV / divisor : 1.0;
            m_Doc.m_Continuous.push_back(cont);
            slot->m_Var = cont;
        }
    }
    if (m_HeaderSizes)
        ReserveFromHeader(*slot, b);
    Slot* result = slot.get();
    m_SlotByKey.emplace(key, result);
    m_Slots.push_back(std::move(slot));
    return result;
}

void CPlxImport::ReserveFromHeader(Slot& slot, const BlockHeader& b)
{
    // Only where one count belongs to one variable: spikes of the first
    // type (the others share the counts), events of unit 0, and continuous
    // channels.
    if (!slot.m_Var)
        return;
    CPar& var = *slot.m_Var;
    const int ch = b.m_Channel;
    if (b.m_Type == kBlockSpike && ch < kCountedSpikeChannels && b.m_Unit >= 0 && b.m_Unit < kCountedUnits) {
        const int64_t ts = m_Counted.m_Ts[ch][b.m_Unit];
        const int64_t wf = m_Counted.m_Wf[ch][b.m_Unit];
        if (ts <= 0)
            return;
        ReserveArray(var.m_Timestamps, ts);
        if (slot.m_Wave) {
            ReserveArray(slot.m_Wave->m_Timestamps, wf);
            ReserveArray(slot.m_Wave->m_Samples, wf * m_WavePoints);
        }
        slot.m_Sized = true;
    } else if (b.m_Type == kBlockEvent && b.m_Unit == 0 && ch < kCountedEventChannels) {
        if (m_Counted.m_Ev[ch] <= 0)
            return;
        ReserveArray(var.m_Timestamps, m_Counted.m_Ev[ch]);
        slot.m_Sized = true;
    } else if (b.m_Type == kBlockContinuous && ch < kCountedSlowChannels) {
        const int64_t samples = m_Counted.m_Ad[ch];
        if (samples <= 0)
            return;
        // The blocks of a channel are mostly of one size: the first tells
        // how many there are.
        const int64_t blocks = samples / std::max<int64_t>(b.m_WordCount, 1) + 1;
        ReserveArray(var.m_Samples, samples);
        // The fragments' arrays are not in the prepared size: small, and
        // their count only guessed here.
        ReserveArray(var.m_Timestamps, blocks);
        ReserveArray(var.m_Ends, blocks + 1);
        slot.m_Sized = true;
    }
}

bool CPlxImport::Store(Slot& slot, const BlockHeader& b, const int16_t* words)
{
    if (!slot.m_Sized)
        return StoreInto(slot, b, words, slot.m_Ts, slot.m_FragmentStarts, slot.m_WaveTs, slot.m_Samples);
    CPar& var = *slot.m_Var;
    // Continuous samples go to the variable itself, waveform points to the
    // waveform variable.
    CPar& holder = slot.m_Wave ? *slot.m_Wave : var;
    return StoreInto(slot, b, words, var.m_Timestamps, var.m_Ends, holder.m_Timestamps, holder.m_Samples);
}

template <class TsArray, class SampleArray>
bool CPlxImport::StoreInto(Slot& slot, const BlockHeader& b, const int16_t* words, TsArray& ts, TsArray& starts,
                           TsArray& waveTs, SampleArray& samples)
{
    if (slot.m_Type == kBlockContinuous) {
        if (TooManyValues(slot, SizeOf(samples) + b.m_WordCount) || TooManyValues(slot, SizeOf(ts) + 1))
            return false;
        AppendTo(ts, b.m_Timestamp);
        AppendTo(starts, static_cast<int32_t>(SizeOf(samples)));
        AppendTo(samples, words, b.m_WordCount);
        slot.m_Stats.Add(words, b.m_WordCount);
        return true;
    }
    if (TooManyValues(slot, SizeOf(ts) + 1))
        return false;
    AppendTo(ts, b.m_Timestamp);
    if (slot.m_Wave && b.m_WordCount > 0) {
        if (TooManyValues(slot, SizeOf(samples) + m_WavePoints))
            return false;
        AppendTo(waveTs, b.m_Timestamp);
        const int64_t kept = std::min<int64_t>(b.m_WordCount, m_WavePoints);
        AppendTo(samples, words, kept);
        slot.m_Stats.Add(words, kept);
        if (kept < m_WavePoints) {
            AppendZerosTo(samples, m_WavePoints - kept);
            slot.m_Stats.AddZeros();
        }
    }
    return true;
}

void CPlxImport::Count(Slot& slot, const BlockHeader& b)
{
    ++slot.m_TsCount;
    if (slot.m_Type == kBlockContinuous)
        slot.m_SampleCount += b.m_WordCount;
    else if (slot.m_Wave && b.m_WordCount > 0) {
        ++slot.m_WaveCount;
        slot.m_SampleCount += m_WavePoints;
    }
}

void CPlxImport::StoreCounted(Slot& slot, const BlockHeader& b, const int16_t* words)
{
    // Every store is checked against what the first pass counted.
    auto overflow = [&] {
        if (!slot.m_Overflow)
            AddProblemLine(m_Problems, FormatString("Variable %s: the file changed while it was read; the data "
                                                    "added meanwhile were not imported\r\n",
                                                    slot.m_Var->m_Name.c_str()));
        slot.m_Overflow = true;
    };
    if (slot.m_Overflow)
        return;
    CPar& var = *slot.m_Var;
    if (slot.m_TsFill >= static_cast<int64_t>(var.m_Timestamps.size()))
        return overflow();
    if (slot.m_Type == kBlockContinuous) {
        if (slot.m_SampleFill + b.m_WordCount > static_cast<int64_t>(var.m_Samples.size()) ||
            slot.m_TsFill >= static_cast<int64_t>(var.m_Ends.size()))
            return overflow();
        var.m_Timestamps[static_cast<size_t>(slot.m_TsFill)] = b.m_Timestamp;
        var.m_Ends[static_cast<size_t>(slot.m_TsFill)] = static_cast<int32_t>(slot.m_SampleFill);
        std::copy(words, words + b.m_WordCount, var.m_Samples.begin() + slot.m_SampleFill);
        slot.m_Stats.Add(words, b.m_WordCount);
        ++slot.m_TsFill;
        slot.m_SampleFill += b.m_WordCount;
        return;
    }
    if (slot.m_Wave && b.m_WordCount > 0) {
        CPar& wave = *slot.m_Wave;
        if (slot.m_WaveFill >= static_cast<int64_t>(wave.m_Timestamps.size()) ||
            slot.m_SampleFill + m_WavePoints > static_cast<int64_t>(wave.m_Samples.size()))
            return overflow();
        wave.m_Timestamps[static_cast<size_t>(slot.m_WaveFill++)] = b.m_Timestamp;
        const int64_t kept = std::min<int64_t>(b.m_WordCount, m_WavePoints);
        auto out = wave.m_Samples.begin() + slot.m_SampleFill;
        std::copy(words, words + kept, out);
        std::fill(out + kept, out + m_WavePoints, int16_t{0});
        slot.m_Stats.Add(words, kept);
        if (kept < m_WavePoints)
            slot.m_Stats.AddZeros();
        slot.m_SampleFill += m_WavePoints;
    }
    var.m_Timestamps[static_cast<size_t>(slot.m_TsFill++)] = b.m_Timestamp;
}

int CPlxImport::ReadBlocks(CBinaryReader& reader, Pass pass, CImportProgress& progress)
{
    reader.Seek(m_FirstBlock);
    const int scale = pass == Pass::Single ? 100 : 50;
    const int base = pass == Pass::Store ? 50 : 0;
    const bool first = pass != Pass::Store;
    const double length = static_cast<double>(m_Length);
    int16_t words[kMaxBlockWords];
    int64_t blocks = 0;
    for (;;) {
        if (reader.Remaining() < kBlockHeaderSize) {
            // A file cut inside a block header: what came before stays.
            if (first) {
                m_ReadToEnd = true;
                if (reader.Remaining() > 0)
                    m_CutBlock = reader.Position();
            }
            break;
        }
        const int64_t blockStart = reader.Position();
        BlockHeader b;
        b.m_Type = reader.ReadInt16();
        b.m_UpperByte = reader.ReadUInt16();
        b.m_Timestamp = reader.ReadInt32();
        b.m_Channel = reader.ReadInt16();
        b.m_Unit = reader.ReadInt16();
        const int16_t waveforms = reader.ReadInt16();
        const int16_t wordsPerWave = reader.ReadInt16();
        b.m_WordCount = waveforms >= 1 ? int64_t{waveforms} * wordsPerWave : 0;
        const double after = static_cast<double>(reader.Position() + 2 * b.m_WordCount);
        if (b.m_WordCount >= 0 && b.m_WordCount <= kMaxBlockWords && 2 * b.m_WordCount > reader.Remaining()) {
            // A file cut inside a block's samples: the same.
            if (first) {
                m_ReadToEnd = true;
                m_CutBlock = blockStart;
            }
            break;
        }
        if (b.m_WordCount < 0 || b.m_WordCount > kMaxBlockWords) {
            Refuse(FormatString("Unable to import file: invalid buffer size %lld at file position %.0f",
                                static_cast<long long>(b.m_WordCount), after));
            return 0;
        }
        reader.ReadInt16s(words, b.m_WordCount);
        ++blocks;

        if (b.m_Timestamp < 0) {
            if (first)
                GetAppServices().ShowWarning("Negative timestamp (or timestamp exceeding 32-bit number maximum)\n%d "
                                             "at file position %.0f.\n\nSkipping the rest of the file.",
                                             b.m_Timestamp, after);
            break;
        }
        if (b.m_UpperByte != 0) {
            if (first)
                GetAppServices().ShowWarning("Timestamp at file position %.0f exceeds maximum timestamp supported by "
                                             "Velmora.\n\nSkipping the rest of the file.",
                                             after);
            break;
        }
        if (b.m_Type < 1 || b.m_Type > kBlockContinuous) {
            Refuse(FormatString("Unable to import file: invalid record type %d at file position %.0f.", b.m_Type,
                                after));
            return 0;
        }
        if (b.m_Channel < 0 || b.m_Channel > kMaxChannel) {
            Refuse(FormatString("Unable to import file: invalid channel number %d at file position %.0f",
                                b.m_Channel, after));
            return 0;
        }
        if (blocks % 100 == 0 &&
            !progress.Update(base + static_cast<int>(static_cast<double>(reader.Position()) * scale / length)))
            return -1;

        if (first) {
            if (b.m_Timestamp > m_Doc.m_EndTick)
                m_Doc.m_EndTick = b.m_Timestamp;
            m_Seen.Add(b.m_Type, b.m_Channel, b.m_Unit, b.m_WordCount);
        }
        if ((IsPlexonSpikeType(b.m_Type) && b.m_Unit == 0 && !m_Unsorted) ||
            (b.m_Type == kBlockContinuous && !m_Slowchannels)) {
            // Left out by the option, not for want of memory (a note says that).
            m_UnsortedLeftOut = m_UnsortedLeftOut || (b.m_Type != kBlockContinuous && m_Options.m_Unsorted == 0);
            m_SlowLeftOut = m_SlowLeftOut || (b.m_Type == kBlockContinuous && m_Options.m_ImpSlow == 0);
            continue;
        }
        if (b.m_Type == kBlockEvent && b.m_Channel == kStrobedChannel) {
            if (first) {
                m_StrobedTimes.push_back(b.m_Timestamp);
                m_StrobedValues.push_back(static_cast<uint16_t>(b.m_Unit));
            }
            continue;
        }
        Slot* slot = first ? FindOrCreateSlot(b) : FindSlot(b);
        if (!slot || !slot->m_Var)
            continue;
        if (pass == Pass::Single) {
            if (!Store(*slot, b, words))
                return 0;
        } else if (pass == Pass::Count) {
            Count(*slot, b);
        } else {
            StoreCounted(*slot, b, words);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Arrays

bool CPlxImport::SizeCountedArrays()
{
    int64_t bytes = 0; // from the heap
    int64_t all = 0;   // with the arrays of mappings of their own
    for (const auto& slot : m_Slots) {
        if (!slot->m_Var)
            continue;
        const int64_t ts = 4 * slot->m_TsCount;
        const int64_t samples = 2 * slot->m_SampleCount;
        const int64_t fragments = slot->m_Type == kBlockContinuous ? 4 * slot->m_TsCount + 4 : 0;
        const int64_t waves = slot->m_Wave ? 4 * slot->m_WaveCount : 0;
        bytes += HeapBytes(ts) + HeapBytes(samples) + HeapBytes(fragments) + HeapBytes(waves);
        all += ts + samples + fragments + waves;
    }
    // What the strobed words become once the blocks are read is part of the
    // peak: their markers stand beside the arrays.
    all += StrobedValuesBytes(m_StrobedTimes, m_Options);
    // Hundreds of arrays, most under the size a single allocation asks at,
    // filled at once: the whole is asked for before any of them is made.
    AskForRoom(all);
    PrepareArrays(bytes);
    for (auto& slot : m_Slots) {
        if (!slot->m_Var)
            continue;
        if (TooManyValues(*slot, slot->m_TsCount) || TooManyValues(*slot, slot->m_SampleCount))
            return false;
        CPar& var = *slot->m_Var;
        var.m_OnlineTsCapacity = static_cast<int32_t>(slot->m_TsCount);
        var.m_OnlineSampleCapacity = slot->m_Type == kBlockContinuous ? static_cast<int32_t>(slot->m_SampleCount) : 0;
        var.ResetOnlineBuffers();
        if (slot->m_Wave) {
            slot->m_Wave->m_OnlineTsCapacity = static_cast<int32_t>(slot->m_WaveCount);
            slot->m_Wave->m_OnlineSampleCapacity = static_cast<int32_t>(slot->m_SampleCount);
            slot->m_Wave->ResetOnlineBuffers();
        }
    }
    return true;
}

void CPlxImport::TrimCountedArrays()
{
    // Only a file that shrank between the passes leaves arrays part-filled.
    for (auto& slot : m_Slots) {
        if (!slot->m_Var)
            continue;
        CPar& var = *slot->m_Var;
        const auto fragments = static_cast<size_t>(slot->m_TsFill);
        var.m_Timestamps.resize(fragments);
        if (slot->m_Type == kBlockContinuous) {
            var.m_Samples.resize(static_cast<size_t>(slot->m_SampleFill));
            var.m_Ends.resize(fragments + 1);
            var.m_Ends[fragments] = static_cast<int32_t>(slot->m_SampleFill);
            slot->m_Stats.ApplyTo(var);
        } else if (slot->m_Wave) {
            slot->m_Wave->m_Timestamps.resize(static_cast<size_t>(slot->m_WaveFill));
            slot->m_Wave->m_Samples.resize(static_cast<size_t>(slot->m_SampleFill));
            slot->m_Stats.ApplyTo(*slot->m_Wave);
        }
    }
}

bool CPlxImport::MoveBuffers()
{
    for (auto& slot : m_Slots) {
        if (!slot->m_Var)
            continue;
        CPar& var = *slot->m_Var;
        CPar* holder = slot->m_Type == kBlockContinuous ? &var : slot->m_Wave;
        if (slot->m_Sized) {
            ReleaseSlack(var.m_Timestamps);
            if (holder) {
                ReleaseSlack(holder->m_Samples);
                if (holder != &var)
                    ReleaseSlack(holder->m_Timestamps);
            }
        } else {
            slot->m_Ts.MoveTo(var.m_Timestamps);
            if (slot->m_Type == kBlockContinuous) {
                slot->m_FragmentStarts.MoveTo(var.m_Ends);
                slot->m_Samples.MoveTo(var.m_Samples);
            } else if (slot->m_Wave) {
                slot->m_WaveTs.MoveTo(slot->m_Wave->m_Timestamps);
                slot->m_Samples.MoveTo(slot->m_Wave->m_Samples);
            }
        }
        if (slot->m_Type == kBlockContinuous) {
            var.m_Ends.push_back(static_cast<int32_t>(var.m_Samples.size()));
            if (slot->m_Sized)
                ReleaseSlack(var.m_Ends);
        }
        if (holder)
            slot->m_Stats.ApplyTo(*holder);
    }
    return true;
}

void CPlxImport::Finish()
{
    for (auto& wave : m_WaveVars) {
        if (wave->m_Timestamps.empty())
            continue;
        wave->UpdateSampleStats();
        m_Doc.m_Waveforms.push_back(wave.release());
    }
    m_WaveVars.clear();
    for (CPar* var : m_Doc.m_Continuous) {
        var->UpdateSampleStats();
        var->JoinAdjacentFragments();
    }
}

void CPlxImport::ReportShortChannels()
{
    if (!m_ReadToEnd)
        return; // a bad timestamp ended the reading and said so
    if (m_CutBlock >= 0)
        AddProblemLine(m_Problems, FormatString("The file ends inside the data block at file position %lld: the file is "
                                                "cut short, and only the blocks before it were imported.\r\n",
                                                static_cast<long long>(m_CutBlock)));
    // "read 40 of the 100 timestamps (60 missing)"
    auto part = [](int64_t read, int32_t counted, const char* what) {
        return FormatString("read %lld of the %d %s (%lld missing)", static_cast<long long>(read), counted, what,
                            static_cast<long long>(counted - read));
    };
    for (int ch = 0; ch < kCountedSpikeChannels; ++ch) {
        for (int u = 0; u < kCountedUnits; ++u) {
            const bool tsShort = m_Seen.m_Ts[ch][u] < m_Counted.m_Ts[ch][u];
            const bool wfShort = m_Seen.m_Wf[ch][u] < m_Counted.m_Wf[ch][u];
            if (!tsShort && !wfShort)
                continue;
            std::string name;
            int gain = 1;
            MakePlexonSpikeName(m_Dsp, ch, u, name, gain);
            std::string line = FormatString("Spike channel %d unit %d (%s): ", ch, u, name.c_str());
            if (tsShort)
                line += part(m_Seen.m_Ts[ch][u], m_Counted.m_Ts[ch][u], "timestamps");
            if (tsShort && wfShort)
                line += " and ";
            if (wfShort)
                line += part(m_Seen.m_Wf[ch][u], m_Counted.m_Wf[ch][u], "waveforms");
            AddProblemLine(m_Problems, line + " that the file header counts\r\n");
        }
    }
    for (int ch = 0; ch < kCountedEventChannels; ++ch) {
        if (m_Seen.m_Ev[ch] >= m_Counted.m_Ev[ch])
            continue;
        std::string name = "Strobed";
        if (ch != kStrobedChannel)
            MakePlexonEventName(m_EventHeaders, ch, 0, name);
        AddProblemLine(m_Problems, FormatString("Event channel %d (%s): ", ch, name.c_str()) +
                                       part(m_Seen.m_Ev[ch], m_Counted.m_Ev[ch], "events") +
                                       " that the file header counts\r\n");
    }
    for (int ch = 0; ch < kCountedSlowChannels; ++ch) {
        if (m_Seen.m_Ad[ch] >= m_Counted.m_Ad[ch])
            continue;
        std::string name = FormatString("AD%02d", ch);
        for (const PlxSlowHeader& h : m_Slow) {
            if (h.m_Channel == ch) {
                name = h.m_Name;
                break;
            }
        }
        AddProblemLine(m_Problems, FormatString("Continuous channel %d (%s): ", ch, name.c_str()) +
                                       part(m_Seen.m_Ad[ch], m_Counted.m_Ad[ch], "samples") +
                                       " that the file header counts\r\n");
    }
}

int CPlxImport::Run(IQelByteSource& file)
{
    CWaitCursor wait;
    CBinaryReader reader(file);
    try {
        if (!ReadHeader(reader))
            return 0;
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", m_Path);
    }

    CImportProgress progress("Reading file... ");
    try {
        int read = ReadBlocks(reader, m_TwoPass ? Pass::Count : Pass::Single, progress);
        if (read > 0)
            ReportShortChannels();
        if (read > 0 && m_TwoPass) {
            if (!SizeCountedArrays())
                return 0;
            read = ReadBlocks(reader, Pass::Store, progress);
            if (read > 0)
                TrimCountedArrays();
        } else if (read > 0) {
            MoveBuffers();
        }
        if (read <= 0)
            return 0;
        m_Slots.clear();
        m_SlotByKey.clear();
        Finish();
        // The strobed words show a progress of their own.
        progress.End();
        // Millions of words make markers of small pieces that no single
        // allocation asks for: their whole is asked for first (a read in two
        // passes asked for it with the arrays already).
        AskForRoom(StrobedValuesBytes(m_StrobedTimes, m_Options));
        ProcessStrobedValues(m_Doc, m_StrobedTimes, m_StrobedValues, 0, m_Options);
        // The words are in the markers now; their room goes to the document's
        // check, which may sort the markers.
        std::vector<int32_t>().swap(m_StrobedTimes);
        std::vector<int32_t>().swap(m_StrobedValues);
    } catch (const std::exception& e) {
        progress.End();
        return ReportImportException(e, "Unable to load file", m_Path);
    }
    CQelDoc::ShowDataReport(m_Problems);
    progress.End();
    if (m_UnsortedLeftOut)
        m_Doc.NoteLeftOutByOption(kPlxUnsorted.label, kPlexonOptionsPage);
    if (m_SlowLeftOut)
        m_Doc.NoteLeftOutByOption(kPlxImpSlow.label, kPlexonOptionsPage);
    m_Doc.FinishImport();
    // Fragments that lie over one another (the clock went back) stay as
    // read, and a note says so: of the variables the document kept, under
    // their names there.
    AddOverlappingFragmentNotes(m_Doc.m_Continuous, m_Notes);
    if (!m_Notes.empty())
        GetAppServices().ShowNote("Notes on file %s:\n%s", m_Path.c_str(), m_Notes.c_str());
    return 1;
}

} // namespace

int IsPlexonSpikeType(int type) { return type >= 1 && type <= 3 ? 1 : 0; }

std::string PlexonUnitSuffix(int unit)
{
    if (unit == 0)
        return "i";
    if (unit >= 1 && unit <= 26)
        return std::string(1, static_cast<char>('a' + unit - 1));
    return "_" + std::to_string(static_cast<uint16_t>(unit));
}

void MakePlexonSpikeName(const std::vector<PlxDspHeader>& headers, int channel, int unit, std::string& name,
                         int& gain)
{
    name = FormatString("sig%03d", channel);
    gain = 1;
    for (const PlxDspHeader& h : headers) {
        if (h.m_Channel == channel) {
            name = h.m_Name;
            gain = h.m_Gain > 0 ? h.m_Gain : 1;
            break;
        }
    }
    name += PlexonUnitSuffix(unit);
}

void MakePlexonEventName(const std::vector<PlxEventHeader>& headers, int channel, int unit, std::string& name)
{
    name = FormatString("Event%03d", channel);
    for (const PlxEventHeader& h : headers) {
        if (h.m_Channel == channel) {
            name = h.m_Name;
            break;
        }
    }
    if (unit != 0)
        name += FormatString("_%d", unit);
}

int ImportPlx(CQelDoc& doc, const std::string& path, const CPlexonImportOptions& options)
{
    CQelFileSource file;
    errno = 0;
    if (!file.Open(path)) {
        const int error = errno;
        GetAppServices().ShowMessage("Unable to open file '%s':\n%s", path.c_str(),
                                     error ? std::strerror(error) : "The path does not name a regular file.");
        return 0;
    }
    return ImportPlx(doc, file, path, options);
}

int ImportPlx(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CPlexonImportOptions& options)
{
    CPlxImport import(doc, path, options);
    return import.Run(file);
}
