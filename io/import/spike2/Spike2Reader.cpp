/*
 * Imports a 32-bit Spike2 file: the file header and channel headers are read first, then each
 * channel in use is sent by its kind to a method that follows its chain of data blocks. All block
 * access goes through one walker, which checks offsets, item counts and loops before a visitor
 * sees any data, and throws when the file is damaged. Waveforms become continuous variables, spike
 * shapes become neurons with one for each code, and events and markers become event variables.
 * Events, markers and waveforms wait in local lists until all channels are read, so a refusal can
 * discard them. Tick length, end tick and messages are state of one import object, so the header
 * must be read before any channel.
 */
#include "io/import/spike2/Spike2Reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_set>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/DocReaders.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Options.h"
#include "platform/TextCodec.h"

namespace {

// The channel headers follow the file header directly, one after another. A block's own 20-byte
// header counts as part of the channel's block size.
constexpr int64_t kFileHeaderBytes = 512;
constexpr int64_t kChannelHeaderBytes = 140;
constexpr int64_t kBlockHeaderBytes = 20;

// The values are those of the kind byte in a channel header. Kind 3 has no name here but is
// covered wherever the range from KIND_EVENT_FALL to KIND_EVENT_BOTH is tested; 0 marks a channel
// that Run skips.
enum ChannelKind : int {
    KIND_ADC = 1,
    KIND_EVENT_FALL = 2,
    KIND_EVENT_BOTH = 4,
    KIND_MARKER = 5,
    KIND_ADC_MARK = 6,
    KIND_REAL_MARK = 7,
    KIND_TEXT_MARK = 8,
    KIND_REAL_WAVE = 9,
};

// Refusal of a damaged file: the reader shows the text and returns 0.
struct CSmrDamaged {
    std::string m_Text;
};

// One channel header in decoded form. The block fields drive Walk, while title, position and
// physical number make up the name that variables and messages use.
struct SmrChannel {
    int m_Position = 0; // from 1
    int m_Kind = 0;
    // Byte offset of the first block in the file; Run skips the channel when it is 0 or negative.
    int32_t m_FirstBlock = 0;
    int m_Blocks = 0;
    // Bytes that follow the 8 bytes of time and code in an item of the kinds with attached data.
    int m_Extra = 0;
    int m_BlockSize = 0;
    int64_t m_Divider = 0;
    int m_Physical = 0;
    std::string m_Title;
    float m_Scale = 1.0f;
    std::string m_Units; // of a waveform channel: "V", "mV", "uV"...
    std::string m_Name;

    // Bytes of one item of the channel's kind.
    int ItemSize() const
    {
        // A waveform item is a bare 16-bit sample, an event a 32-bit tick, and a marker a tick
        // with a 4-byte code. With 64 extra bytes, a spike shape item takes 72.
        if (m_Kind == KIND_ADC)
            return 2;
        if (m_Kind >= KIND_EVENT_FALL && m_Kind <= KIND_EVENT_BOTH)
            return 4;
        if (m_Kind == KIND_MARKER)
            return 8;
        return 8 + m_Extra;
    }
};

// A counted text of the file (a length byte, then up to max characters) as
// valid text: it ends at a zero byte, 8-bit characters are read as
// Windows-1252, and control bytes of a damaged field become blanks.
std::string PrintableText(const CBinaryRecord& r, int64_t at, int max)
{
    const int length = std::min<int>(r.UInt8At(at), max);
    std::string bytes;
    for (int k = 0; k < length; ++k)
        bytes += static_cast<char>(r.UInt8At(at + 1 + k));
    bytes.resize(strnlen(bytes.c_str(), bytes.size()));
    // Only control bytes are blanked here. Bytes from 128 up must reach the decoder unchanged, or
    // a micro sign in the units would be lost.
    for (char& ch : bytes)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127)
            ch = ' ';
    return DecodeLegacyText(std::move(bytes));
}

// Millivolts per unit of a waveform channel's units: the scale gives units.
// Units are typed by hand in Spike2, so the prefix (k, m, u or the micro
// sign, n) before "V", "Volt" or "Volts" counts in any letter case and with
// any blanks ("mv", "UV", "m Volt"; no recording is kept in megavolts). An
// empty text is taken as volts; false for a text that is none of these,
// which is then also read as volts.
bool MillivoltsPerUnit(std::string units, double& millivolts)
{
    // Set before any test, so that a return of false also leaves the caller with the factor for
    // volts.
    millivolts = 1000.0;
    std::erase(units, ' ');
    for (char& c : units)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (units.empty())
        return true;
    for (const char* volt : {"volts", "volt", "v"}) {
        if (!units.ends_with(volt))
            continue;
        // "m Volt" has become "mvolt" by now; without "volt" the prefix is "m", which gives 1
        // millivolt per unit. An unknown prefix ends the search with false.
        const std::string prefix = units.substr(0, units.size() - std::strlen(volt));
        struct Prefix {
            const char* text;
            double millivolts;
        };
        // The micro sign as Windows-1252 decodes it, and the Greek letter mu.
        for (const Prefix& p : {Prefix{"", 1000.0}, Prefix{"k", 1.0e6}, Prefix{"m", 1.0}, Prefix{"u", 1.0e-3},
                                Prefix{"\xC2\xB5", 1.0e-3}, Prefix{"\xCE\xBC", 1.0e-3}, Prefix{"n", 1.0e-6}}) {
            if (prefix == p.text) {
                millivolts = p.millivolts;
                return true;
            }
        }
        return false;
    }
    return false;
}

// The parts of a block header that visitors need. m_Next is the file offset of the following
// block, and 0 or less ends the chain; m_Time is in ticks.
struct SmrBlock {
    int64_t m_Offset = 0;
    int32_t m_Next = 0;
    int32_t m_Time = 0;
    int m_Items = 0;
};

// Holds the state of one import and is meant to run once. The document and the byte source are
// kept by reference and must outlive it, while path and options are copies.
class CSmrImport {
public:
    CSmrImport(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CSpike2Options& o)
        : m_Doc(doc), m_File(file), m_Path(path), m_Options(o)
    {
    }
    int Run();

private:
    bool ReadHeader(std::vector<SmrChannel>& channels);
    // Calls visit(block, items) along the channel's chain; items is null when
    // only the block headers are wanted.
    template <class Visit>
    void Walk(const SmrChannel& c, bool withItems, Visit&& visit);
    void ReadWaveform(const SmrChannel& c, ParList& continuous);
    void ReadSpikeShapes(const SmrChannel& c);
    void ReadEvents(const SmrChannel& c, ParList& events);
    void ReadMarkers(const SmrChannel& c, ParList& markerEvents, std::map<std::string, CPar*>& byName);
    std::string CodeName(const SmrChannel& c, int32_t code, bool marker) const;
    // Readers report the ticks they meet here, so the document's end is never earlier than the
    // header's value or the latest time reported.
    void Raise(int64_t tick) { m_EndTick = std::max(m_EndTick, tick); }
    void Progress(int64_t bytes)
    {
        // Spike shape channels are walked twice with their items, so the sum can pass the file
        // size; the percentage is therefore capped at 100.
        m_BytesRead += bytes;
        if (m_Progress && m_File.Size() > 0)
            m_Progress->Update(static_cast<int>(std::min<int64_t>(100, m_BytesRead * 100 / m_File.Size())));
    }

    CQelDoc& m_Doc;
    IQelByteSource& m_File;
    std::string m_Path;
    CSpike2Options m_Options;
    int m_Version = 0;
    int m_U = 1;
    int m_A = 1;
    // Seconds per base unit. One timestamp tick lasts m_BaseUnit * m_U seconds.
    double m_BaseUnit = 0.000001;
    int64_t m_EndTick = 1;
    int64_t m_BytesRead = 0;
    CImportProgress* m_Progress = nullptr;
    // Buffer shared by all walks and overwritten with every block: a visitor must copy what it
    // wants to keep and must not start another walk.
    std::vector<uint8_t> m_Block;
    std::string m_Problems;
    // What is worth knowing about the file, not a problem of its data.
    std::string m_Notes;
};

bool CSmrImport::ReadHeader(std::vector<SmrChannel>& channels)
{
    IAppServices& app = GetAppServices();
    // The 64-bit format (.smrx) is another layout altogether, whatever the
    // file's extension.
    char magic[sizeof kSpike2x64Mark] = {};
    // The byte count is held at 0 or above before the cast, since a negative one would turn into a
    // huge size.
    if (HasSpike2x64Mark(magic, static_cast<size_t>(std::max<int64_t>(0, m_File.ReadAt(0, magic, sizeof magic))))) {
        app.ShowMessage("Unable to load file %s:\n\nThis is a 64-bit Spike2 file (.smrx format), which Velmora "
                        "does not read: only 32-bit Spike2 files (.smr) can be imported.",
                        m_Path.c_str());
        return false;
    }
    if (m_File.Size() < kFileHeaderBytes) {
        app.ShowMessage("File is too short to be a valid Spike-2 file.");
        return false;
    }
    std::vector<uint8_t> bytes(kFileHeaderBytes);
    if (m_File.ReadAt(0, bytes.data(), kFileHeaderBytes) != kFileHeaderBytes) {
        app.ShowMessage("Unable to read read file header.");
        return false;
    }
    const CBinaryRecord h(std::move(bytes));
    m_Version = h.Int16At(0);
    m_U = h.UInt16At(20);
    m_A = h.UInt16At(22);
    const int count = h.Int16At(30);
    const int headerBytes = h.UInt16At(32);
    const int32_t length = h.Int32At(40);
    // Both factors are divisors later on, so zero is refused here. The product is formed in 64
    // bits because 65535 * 65535 does not fit an int.
    if (int64_t{m_U} * m_A <= 0 || count < 0) {
        app.ShowMessage("Invalid timing information in SMR file.");
        return false;
    }
    std::string comment;
    // The comment is five counted texts, 80 bytes apart. Each is cut at its first zero byte, and
    // those that are not empty are joined with blanks.
    for (int i = 0; i < 5; ++i) {
        const int64_t at = 112 + 80 * i;
        // The length byte may claim more than the 79 characters of its field.
        const int n = std::min<int>(h.UInt8At(at), 79);
        std::string line;
        for (int k = 0; k < n; ++k)
            line += static_cast<char>(h.UInt8At(at + 1 + k));
        line.resize(strnlen(line.c_str(), line.size()));
        if (line.empty())
            continue;
        if (i > 0)
            comment += ' ';
        comment += line;
    }
    for (char& ch : comment) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // std::isprint needs a value in the range of unsigned char, hence the cast above. Anything
        // beyond ASCII becomes a blank.
        if (u > 127 || !std::isprint(u))
            ch = ' ';
    }
    m_Doc.m_Comment = comment;
    m_Doc.m_StartTick = 0;
    // At least 1 even where the header gives no length; the channel readers raise it further.
    m_EndTick = length > 0 ? length : 1;
    if (m_Version >= 6) {
        m_BaseUnit = h.DoubleAt(44);
        // With a base unit of 0.000001 s and m_U = 10, a tick is 10 microseconds and the frequency
        // 100000 Hz. The test below is written as a negation so that a NaN base unit fails it too.
        // Older versions have a fixed base unit of one microsecond.
        const double frequency = 1.0 / (m_BaseUnit * m_U);
        if (!(m_BaseUnit > 0.0) || !std::isfinite(frequency)) {
            app.ShowMessage("Invalid frequency information in the file");
            return false;
        }
        m_Doc.m_TimestampFrequency = frequency;
    } else {
        m_BaseUnit = 0.000001;
        m_Doc.m_TimestampFrequency = 1000000.0 / m_U;
    }
    if (count < 1 || count > 1000) {
        app.ShowMessage("Invalid channel number information in the file");
        return false;
    }
    if (headerBytes == 0) {
        app.ShowMessage("Invalid channel size information in the file.");
        return false;
    }
    // The header area may hold fewer channel headers than the count claims, and only whole ones
    // are read: 4480 bytes hold 32. An area shorter than one header leaves no channels, and the
    // import goes on without them.
    const int n = std::min<int>(count, headerBytes / static_cast<int>(kChannelHeaderBytes));
    std::vector<uint8_t> all(static_cast<size_t>(n) * kChannelHeaderBytes);
    const int64_t want = static_cast<int64_t>(all.size());
    if (want > 0 && m_File.ReadAt(kFileHeaderBytes, all.data(), want) != want) {
        app.ShowMessage("Unable to read channel headers.");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // Each header is cut out into a record of its own, so the offsets below count from the
        // start of that header.
        const CBinaryRecord r(std::vector<uint8_t>(all.begin() + i * kChannelHeaderBytes,
                                                   all.begin() + (i + 1) * kChannelHeaderBytes));
        SmrChannel c;
        c.m_Position = i + 1;
        c.m_Kind = r.UInt8At(122);
        c.m_FirstBlock = r.Int32At(6);
        c.m_Blocks = r.UInt16At(14);
        c.m_Extra = r.UInt16At(16);
        c.m_BlockSize = r.UInt16At(22);
        // The divider moved and widened from 16 to 32 bits with version 6. As a signed value it
        // can be negative, which ReadWaveform refuses.
        c.m_Divider = m_Version >= 6 ? r.Int32At(102) : r.UInt16At(138);
        c.m_Physical = r.Int16At(106);
        c.m_Title = PrintableText(r, 108, 9);
        c.m_Scale = r.FloatAt(124);
        c.m_Units = PrintableText(r, 132, 5);
        // Title "Spk" at position 3 with physical number 2 becomes "Spk_03_02". The position keeps
        // channels with equal titles apart.
        c.m_Name = c.m_Title.empty() ? FormatString("ch_%02d_%02d", c.m_Position, c.m_Physical)
                                     : FormatString("%s_%02d_%02d", c.m_Title.c_str(), c.m_Position, c.m_Physical);
        channels.push_back(std::move(c));
    }
    return true;
}

// Follows the chain for at most m_Blocks blocks, or until an offset of 0 or less, and calls the
// visitor once for each block that passed the checks. Throws CSmrDamaged at the first block that
// fails, so visitors may already have stored the items of earlier blocks.
template <class Visit>
void CSmrImport::Walk(const SmrChannel& c, bool withItems, Visit&& visit)
{
    const int itemSize = c.ItemSize();
    if (c.m_BlockSize < kBlockHeaderBytes)
        throw CSmrDamaged{FormatString("Unable to load file %s:\n\nChannel %s has a data block size of %d bytes, "
                                       "too small for a block.",
                                       m_Path.c_str(), c.m_Name.c_str(), c.m_BlockSize)};
    m_Block.resize(static_cast<size_t>(c.m_BlockSize));
    // A chain that comes back to a block would repeat its items up to the
    // block count: a small damaged file could ask for gigabytes.
    std::unordered_set<int64_t> visited;
    int64_t offset = c.m_FirstBlock;
    for (int b = 0; b < c.m_Blocks && offset > 0; ++b) {
        if (!visited.insert(offset).second)
            throw CSmrDamaged{FormatString("Unable to load file %s:\n\nThe chain of data blocks of channel %s "
                                           "comes back to the block at offset %lld.",
                                           m_Path.c_str(), c.m_Name.c_str(), static_cast<long long>(offset))};
        // A pass for counting reads just the 20 header bytes of each block, which makes it much
        // cheaper than a pass over the items.
        const int64_t want = withItems ? c.m_BlockSize : kBlockHeaderBytes;
        // The wanted size is subtracted from the file size rather than added to the offset; this
        // also refuses a file smaller than one block.
        if (offset > m_File.Size() - want || m_File.ReadAt(offset, m_Block.data(), want) != want)
            throw CSmrDamaged{FormatString("Unable to load file %s:\n\nA data block of channel %s lies outside "
                                           "the file (offset %lld).",
                                           m_Path.c_str(), c.m_Name.c_str(), static_cast<long long>(offset))};
        SmrBlock block;
        block.m_Offset = offset;
        std::memcpy(&block.m_Next, m_Block.data() + 4, 4);
        std::memcpy(&block.m_Time, m_Block.data() + 8, 4);
        int16_t items = 0;
        std::memcpy(&items, m_Block.data() + 18, 2);
        block.m_Items = items;
        // Visitors index the items without checks of their own and rely on this test. A block of
        // 32000 bytes holds at most (32000 - 20) / 2 = 15990 waveform samples.
        if (items < 0 || kBlockHeaderBytes + int64_t{items} * itemSize > c.m_BlockSize)
            throw CSmrDamaged{FormatString("Unable to load file %s:\n\nA data block of channel %s claims %d items "
                                           "of %d bytes, more than its %d bytes hold.",
                                           m_Path.c_str(), c.m_Name.c_str(), int{items}, itemSize, c.m_BlockSize)};
        if (withItems)
            Progress(want);
        visit(block, withItems ? m_Block.data() + kBlockHeaderBytes : nullptr);
        offset = block.m_Next;
    }
}

std::string CSmrImport::CodeName(const SmrChannel& c, int32_t code, bool marker) const
{
    // A marker with code 0 takes the plain channel name, whereas a spike shape with code 0 still
    // gets "_0".
    if (marker && code == 0)
        return c.m_Name;
    // The code is all four marker bytes as one number, so a letter is recognised only when the
    // other three are zero: 65 ends in "_A", but 321 (65 with 1 in the second byte) ends in
    // "_321".
    if (c.m_Title == "Keyboard" && ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')))
        return FormatString("%s_%c", c.m_Name.c_str(), static_cast<char>(code));
    return FormatString("%s_%d", c.m_Name.c_str(), code);
}

// Walks the chain twice: the headers alone to count blocks and samples, then the data, so that the
// arrays are made to size once. Each block becomes one fragment that starts at the block's time.
void CSmrImport::ReadWaveform(const SmrChannel& c, ParList& continuous)
{
    if (c.m_Divider <= 0)
        throw CSmrDamaged{FormatString("Unable to load file %s:\n\nWaveform channel %s has a sample divider of "
                                       "%lld; a positive divider is needed.",
                                       m_Path.c_str(), c.m_Name.c_str(), static_cast<long long>(c.m_Divider))};
    const double base = m_Version >= 6 ? 1.0 / m_BaseUnit : 1000000.0;
    // With a base of 1000000 per second, m_U = 10, m_A = 1 and a divider of 100, the rate is 1000
    // Hz. Ticks then run at 100000 Hz, which makes 100 ticks per sample.
    const double rate = base / (static_cast<double>(m_U) * m_A * static_cast<double>(c.m_Divider));
    int64_t blocks = 0;
    int64_t items = 0;
    Walk(c, false, [&](const SmrBlock& b, const uint8_t*) {
        ++blocks;
        items += b.m_Items;
    });
    // Fragment starts are kept as 32-bit sample indices, so the total has to fit one.
    if (items > std::numeric_limits<int32_t>::max())
        throw CSmrDamaged{FormatString("Unable to load file %s:\n\nChannel %s holds more samples than Velmora can "
                                       "keep (2147483647).",
                                       m_Path.c_str(), c.m_Name.c_str())};
    // Owned here until the end, because the second walk can still throw.
    auto var = std::make_unique<CPar>(c.m_Name.c_str(), PAR_CONTINUOUS);
    var->m_Value = m_Doc.m_TimestampFrequency;
    var->SetSamplingRate(rate);
    // A sample is scale / 6553.6 of the channel's units.
    double millivolts = 1000.0;
    // Force, flow, heart rate and angle channels are ordinary: their unit
    // is a note on the file, nothing to repair.
    if (!MillivoltsPerUnit(c.m_Units, millivolts))
        AddProblemLine(m_Notes, FormatString("\nWaveform channel %s has the unit \"%s\", which is not a unit of "
                                             "volts that Velmora knows; its samples are read as volts.",
                                             c.m_Name.c_str(), c.m_Units.c_str()));
    // 0.152587890625 is 1000 / 6553.6, the millivolts of one sample step at scale 1 in volts. A
    // channel in "mV" has millivolts = 1, which makes the factor a thousand times smaller.
    var->m_ADFactor = c.m_Scale * 0.152587890625 * millivolts / 1000.0;
    var->m_Timestamps.reserve(static_cast<size_t>(blocks));
    var->m_Ends.reserve(static_cast<size_t>(blocks) + 1);
    var->m_Samples.resize(static_cast<size_t>(items));
    const double ticksPerSample = m_Doc.m_TimestampFrequency / rate;
    int64_t stored = 0;
    int64_t walked = 0;
    Walk(c, true, [&](const SmrBlock& b, const uint8_t* data) {
        // The second walk may meet other blocks than the first only when the
        // file changed meanwhile: nothing goes past the counted sizes.
        if (walked++ >= blocks || stored + b.m_Items > items)
            return;
        var->m_Timestamps.push_back(b.m_Time);
        var->m_Ends.push_back(static_cast<int32_t>(stored));
        if (b.m_Items > 0)
            std::memcpy(var->m_Samples.data() + stored, data, static_cast<size_t>(b.m_Items) * 2);
        // Advanced after the copy, so m_Ends received the index of the block's first sample. The
        // total added after the walk closes the last fragment.
        stored += b.m_Items;
        // In doubles: a tiny sampling rate makes the end far beyond 64 bits.
        const double end = std::ceil(b.m_Time + b.m_Items * ticksPerSample);
        // A block at tick 500 with 50 samples of 100 ticks ends at 5500. The value is capped
        // before the cast, as converting a double beyond the range of int64_t is undefined.
        Raise(end < 2147483647.0 ? static_cast<int64_t>(end) : int64_t{2147483647});
    });
    var->m_Samples.resize(static_cast<size_t>(stored));
    var->m_Ends.push_back(static_cast<int32_t>(stored));
    continuous.push_back(var.release());
}

// Sorts the spikes of a channel by code into one neuron each. The first walk counts the spikes of
// each code, and the second fills arrays made to that size; the waveform bytes behind time and
// code are passed over.
void CSmrImport::ReadSpikeShapes(const SmrChannel& c)
{
    std::vector<std::pair<int32_t, int64_t>> codes; // in order of first appearance
    std::map<int32_t, size_t> index;
    Walk(c, true, [&](const SmrBlock& b, const uint8_t* data) {
        for (int i = 0; i < b.m_Items; ++i) {
            int32_t code = 0;
            std::memcpy(&code, data + static_cast<size_t>(i) * c.ItemSize() + 4, 4);
            // emplace leaves an existing entry alone, so a code keeps the index of its first
            // appearance. Codes 3, 0, 3 give index 0 to code 3 with two spikes and index 1 to code
            // 0 with one.
            const auto [it, added] = index.emplace(code, codes.size());
            if (added)
                codes.push_back({code, 0});
            ++codes[it->second].second;
        }
    });
    std::vector<CPar*> neurons;
    std::vector<size_t> next(codes.size(), 0);
    for (const auto& [code, count] : codes) {
        auto* n = new CPar(CodeName(c, code, false).c_str(), m_Doc.m_TimestampFrequency, 0);
        // Neurons belong to the document at once, unlike events and waveforms, so the cleanup
        // lists in Run do not hold them.
        m_Doc.m_Neurons.push_back(n);
        n->m_Timestamps.resize(static_cast<size_t>(count));
        neurons.push_back(n);
    }
    Walk(c, true, [&](const SmrBlock& b, const uint8_t* data) {
        for (int i = 0; i < b.m_Items; ++i) {
            const uint8_t* item = data + static_cast<size_t>(i) * c.ItemSize();
            int32_t time = 0;
            int32_t code = 0;
            std::memcpy(&time, item, 4);
            std::memcpy(&code, item + 4, 4);
            const auto it = index.find(code);
            if (it == index.end() || next[it->second] >= neurons[it->second]->m_Timestamps.size())
                continue; // the file changed between the walks
            // next holds, for each neuron, the slot for its coming spike, so times stay in file
            // order.
            neurons[it->second]->m_Timestamps[next[it->second]++] = time;
            Raise(time);
        }
    });
}

// The variable joins the list before anything is read, so the list frees it if the walk throws.
// Kinds above KIND_EVENT_BOTH are not walked and leave an event variable without timestamps.
void CSmrImport::ReadEvents(const SmrChannel& c, ParList& events)
{
    auto* var = new CPar(c.m_Name.c_str(), m_Doc.m_TimestampFrequency, 0);
    events.push_back(var);
    if (c.m_Kind == KIND_REAL_WAVE)
        AddProblemLine(m_Problems, FormatString("Channel %s holds floating-point waveform data, which is not "
                                                "imported.\r\n",
                                                c.m_Name.c_str()));
    if (c.m_Kind > KIND_EVENT_BOTH)
        return;
    Walk(c, true, [&](const SmrBlock& b, const uint8_t* data) {
        // An empty block has no maximum: std::max_element would return the end, which must not be
        // dereferenced.
        if (b.m_Items == 0)
            return;
        const size_t at = var->m_Timestamps.size();
        var->m_Timestamps.resize(at + static_cast<size_t>(b.m_Items));
        // Event items are bare 32-bit ticks, so a whole block is copied in one piece.
        std::memcpy(var->m_Timestamps.data() + at, data, static_cast<size_t>(b.m_Items) * 4);
        Raise(*std::max_element(var->m_Timestamps.begin() + static_cast<std::ptrdiff_t>(at),
                                    var->m_Timestamps.end()));
    });
}

void CSmrImport::ReadMarkers(const SmrChannel& c, ParList& markerEvents, std::map<std::string, CPar*>& byName)
{
    Walk(c, true, [&](const SmrBlock& b, const uint8_t* data) {
        for (int i = 0; i < b.m_Items; ++i) {
            const uint8_t* item = data + static_cast<size_t>(i) * c.ItemSize();
            int32_t time = 0;
            int32_t code = 0;
            std::memcpy(&time, item, 4);
            std::memcpy(&code, item + 4, 4);
            const std::string name = CodeName(c, code, true);
            // A new name gives a null entry, and the variable is made on first use. The map only
            // finds variables; markerEvents owns them.
            CPar*& var = byName[name];
            if (!var) {
                var = new CPar(name.c_str(), m_Doc.m_TimestampFrequency, 0);
                markerEvents.push_back(var);
            }
            var->m_Timestamps.push_back(time);
            Raise(time);
        }
    });
}

// Returns 1 after a complete import and 0 when the header or a block is refused. Variables from
// the lists join the document only after every channel has been read.
int CSmrImport::Run()
{
    std::vector<SmrChannel> channels;
    if (!ReadHeader(channels))
        return 0;
    // Until they join the document the lists own their variables.
    ParList events, markerEvents, continuous;
    auto release = [](ParList& list) {
        for (CPar* v : list)
            delete v;
        list.clear();
    };
    try {
        CImportProgress progress;
        m_Progress = &progress;
        std::map<std::string, CPar*> byName;
        for (const SmrChannel& c : channels) {
            // Channels that are unused or have no data are passed over here, before Walk would
            // refuse their block size.
            if (c.m_Kind == 0 || c.m_FirstBlock <= 0 || c.m_BlockSize == 0)
                continue;
            if (c.m_Kind == KIND_ADC) {
                if (m_Options.m_ImpAdc == 1)
                    ReadWaveform(c, continuous);
                else
                    m_Doc.NoteLeftOutByOption(kSpike2ImpAdc.label, kSpike2OptionsPage);
            } else if (c.m_Kind == KIND_ADC_MARK) {
                ReadSpikeShapes(c);
            } else if (c.m_Kind == KIND_MARKER || c.m_Kind == KIND_REAL_MARK || c.m_Kind == KIND_TEXT_MARK) {
                ReadMarkers(c, markerEvents, byName);
            } else {
                ReadEvents(c, events);
            }
        }
        // The progress object ends with this block, so the pointer to it is cleared first.
        m_Progress = nullptr;
    } catch (const CSmrDamaged& d) {
        // CSmrDamaged is not a std::exception and needs its own handler. The lists hold plain
        // pointers, so they are released by hand on both failure paths.
        release(events);
        release(markerEvents);
        release(continuous);
        GetAppServices().ShowMessage("%s", d.m_Text.c_str());
        return 0;
    } catch (const std::exception& e) {
        release(events);
        release(markerEvents);
        release(continuous);
        return ReportImportException(e, FormatString("Unable to load file %s", m_Path.c_str()), m_Path);
    }
    // Event channels come before marker events, whatever their order in the file. Clearing a list
    // after the transfer leaves the document as the only owner.
    for (ParList* list : {&events, &markerEvents}) {
        m_Doc.m_Events.insert(m_Doc.m_Events.end(), list->begin(), list->end());
        list->clear();
    }
    for (CPar* v : continuous) {
        v->UpdateSampleStats();
        v->JoinAdjacentFragments();
        m_Doc.m_Continuous.push_back(v);
    }
    continuous.clear();
    // The end tick is gathered in 64 bits and capped at 2147483647, as the document keeps 32 bits.
    m_Doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(m_EndTick, std::numeric_limits<int32_t>::max()));
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    m_Doc.FinishImport();
    // Fragments that lie over one another (the clock went back) stay as
    // read, and a note says so: of the variables the document kept, under
    // their names there.
    AddOverlappingFragmentNotes(m_Doc.m_Continuous, m_Notes);
    if (!m_Notes.empty())
        GetAppServices().ShowNote("Notes on file %s:\n%s", m_Path.c_str(), m_Notes.c_str());
    if (m_Options.m_SelectEvents == 1)
        m_Doc.UpdateVariableLists(SELECT_NEURONS_EVENTS);
    return 1;
}

} // namespace

int ImportSpike2(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CSpike2Options& options)
{
    return CSmrImport(doc, file, path, options).Run();
}

int ImportSpike2(CQelDoc& doc, const std::string& path, const CSpike2Options& options)
{
    // Stays open in this scope for the whole import, since the importer holds only a reference to
    // it.
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return ImportSpike2(doc, file, path, options);
}
