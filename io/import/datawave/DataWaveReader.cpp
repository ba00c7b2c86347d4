/*
 * Imports recordings made of a header, a table of record lengths and a run of typed records, in
 * two layouts with a reader each. A reader checks the header, loads the lengths, then walks the
 * records twice through one shared loop: the first walk counts, variables are sized from the
 * counts, and the second walk fills them. Both walks must take and skip the same records, or
 * counts and contents drift apart. Variables stay with the reader until both walks are done, so a
 * stopped import adds none. A reader that meets the other layout's header hands the file over.
 */
#include "io/import/datawave/DataWaveReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

namespace {

// Size of the header and of each descriptor after it, so three descriptors put the first data
// record at 4 * 2050 = 8200.
constexpr int64_t kRecordBytes = 2050;
// The two bytes in front of a body count towards this limit, which leaves 32766 bytes for a
// Discovery body.
constexpr int64_t kChunkBytes = 32768;
constexpr int64_t kMaxWorkBenchBody = 131072;
constexpr int kMaxTriples = 4096;
// A probe number read from a single byte fits these slots without a check; a channel read as a
// 16-bit integer has to be tested against this bound first.
constexpr int kProbes = 256;
constexpr int kClusters = 64;
// Ticks are stored in 32 bits, while sums and the largest tick are kept in 64 bits and cut to this
// limit when stored.
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();
constexpr double kFrequency = 10000.0;

using Owned = std::unique_ptr<CPar>;


// A record body whose fields are read by offset; a field outside the body
// reads as zero, and Has says whether it is there.
struct Body {
    // Points into the buffer of the record walk, which the next record overwrites, so a Body must
    // not be kept after the call that received it.
    const uint8_t* m_Bytes = nullptr;
    int64_t m_Length = 0;
    // Here n counts bytes: a 16-bit field at offset 4 needs a body of at least 6.
    bool Has(int64_t offset, int64_t n) const { return offset >= 0 && offset + n <= m_Length; }
    template <class T>
    T At(int64_t offset) const
    {
        return Has(offset, sizeof(T)) ? binary::LoadLittleEndian<T>(m_Bytes + offset) : T{};
    }
    // Text of at most width bytes, ending at the first zero or the body's end.
    std::string Text(int64_t offset, int64_t width) const
    {
        // Without this test an offset past the end would make the remaining length negative, and
        // the cast to size_t below would turn it into a huge limit.
        if (offset >= m_Length)
            return std::string();
        const auto* p = reinterpret_cast<const char*>(m_Bytes + offset);
        // The bounded search lets a text fill its whole width without a closing zero.
        return std::string(p, strnlen(p, static_cast<size_t>(std::min(width, m_Length - offset))));
    }
};

struct Container {
    CBinaryRecord m_Header;
    // Body length by record type, not counting the two bytes in front of the body. Zero means that
    // the type has no descriptor, which is how both readers recognise unknown bytes.
    std::array<int32_t, 256> m_Lengths{};
    int64_t m_DataStart = 0;
};

// False when the first two bytes are not 1, 0 (the header record).
bool ReadHeader(IQelByteSource& file, Container& c)
{
    // Zero-filled at full size, so a shorter file still gives a complete header record to look at;
    // the size test at the end refuses it.
    std::vector<uint8_t> bytes(static_cast<size_t>(kRecordBytes), 0);
    file.ReadAt(0, bytes.data(), std::min(file.Size(), kRecordBytes));
    c.m_Header = CBinaryRecord(std::move(bytes));
    return file.Size() >= kRecordBytes && c.m_Header.UInt8At(0) == 1 && c.m_Header.UInt8At(1) == 0;
}

// The descriptors after the header; a descriptor that the end of the file
// cuts short is reported, and no data records are looked for after it.
void ReadDescriptors(IQelByteSource& file, Container& c, std::string& problems)
{
    int64_t pos = kRecordBytes;
    int count = 0;
    for (;;) {
        uint8_t d[8] = {};
        const int64_t left = file.Size() - pos;
        if (left <= 0)
            break;
        const int64_t got = file.ReadAt(pos, d, std::min<int64_t>(left, 8));
        // A lone last byte of 2 also counts as the start of a descriptor, since there is no second
        // byte to contradict it.
        const bool descriptor = d[0] == 2 && (got < 2 || d[1] == 0);
        if (left >= kRecordBytes && got == 8 && descriptor) {
            // Byte 2 holds the type described and bytes 4 to 7 its body length. A negative length
            // becomes 0, the same as no descriptor, and a repeated type takes the later length.
            c.m_Lengths[d[2]] = std::max<int32_t>(0, binary::LoadLittleEndian<int32_t>(d + 4));
            pos += kRecordBytes;
            ++count;
            continue;
        }
        // Data records of type 2 would look alike; without a descriptor for
        // them these bytes can only be a descriptor.
        if (left < kRecordBytes && descriptor && c.m_Lengths[2] == 0) {
            AddProblemLine(problems,
                           FormatString("The file ends early, inside the record descriptor at file position %lld (%lld "
                                        "of its %lld bytes): the %d descriptors before it were read, no data records "
                                        "follow\r\n",
                                        static_cast<long long>(pos), static_cast<long long>(left),
                                        static_cast<long long>(kRecordBytes), count));
            // Puts the data start at the end of the file, which leaves both walks nothing to read.
            pos = file.Size();
        }
        break;
    }
    c.m_DataStart = pos;
}

// An empty text passes too, so a header with nothing at this place is taken for Discovery.
bool IsDiscoveryText(const std::string& text) { return text.empty() || text.compare(0, 9, "Discovery") == 0; }
bool IsWorkBenchHeader(const CBinaryRecord& h) { return (h.UInt8At(402) == 2 || h.UInt8At(402) == 3) && h.UInt8At(403) == 0; }

// Needed before a 64-bit tick is narrowed to 32 bits, where a larger value would otherwise wrap
// round.
int64_t ClampTick(int64_t t) { return std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), kMaxTick); }

// Makes one text field per name, in the given order, which callers rely on when they address
// fields by index. The fields are raw pointers that belong to the marker.
Owned MakeMarker(const char* name, const std::vector<std::string>& fields)
{
    auto m = std::make_unique<CPar>(name, kFrequency, 0);
    for (const std::string& f : fields)
        m->m_SubValues.push_back(new CPar(f.c_str(), 0, 0.0, 1.0, 0));
    return m;
}

// Removes the fields that hold only empty texts.
void DropEmptyFields(CPar& marker)
{
    auto& fields = marker.m_SubValues;
    // Runs backwards so that erasing a field does not move those still to be tested. A field
    // without any texts counts as empty as well.
    for (size_t k = fields.size(); k-- > 0;) {
        const auto& s = fields[k]->m_Strings;
        if (std::all_of(s.begin(), s.end(), [](const std::string& t) { return t.empty(); })) {
            // The list holds raw pointers, so erasing an entry alone would leak the field.
            delete fields[k];
            fields.erase(fields.begin() + static_cast<ptrdiff_t>(k));
        }
    }
}

// The body of a record at the reader's position; false (with a problem
// line when asked) when the file ends inside it.
bool ReadBody(CBinaryReader& r, int64_t length, int64_t pos, bool report, std::vector<uint8_t>& body,
              std::string& problems)
{
    // Tested before the resize, so a length that runs past the end of the file allocates nothing.
    if (!r.Has(length)) {
        if (report)
            AddProblemLine(problems, FormatString("The file ends inside a record at file position %lld\r\n",
                                                  static_cast<long long>(pos)));
        return false;
    }
    body.resize(static_cast<size_t>(length));
    r.ReadBytes(body.data(), length);
    return true;
}

// Each pass is half of the progress; false when the user stops.
bool PassProgress(CImportProgress& progress, int& percent, int base, int64_t position, int64_t size)
{
    // With base 50, position 500 of 1000 gives 50 + 25 = 75. The lower bound of 1 avoids a
    // division by zero.
    const int now = base + static_cast<int>(position * 50 / std::max<int64_t>(1, size));
    if (now == percent)
        return true;
    // Update is called when the whole percent changes, not for each record.
    percent = now;
    return progress.Update(percent);
}

// What both readers share: the file, its container, the problems met and
// the record loop of the two passes.
class CUffReader {
public:
    CUffReader(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& o)
        : m_Doc(doc), m_File(file), m_Path(path), m_Options(o)
    {
    }

protected:
    // Count sizes the variables and collects problem lines; Fill meets the same records again and
    // stores their values.
    enum class Pass { Count, Fill };

    // `head` reads a record's two header bytes and gives its type, moving
    // `pos` to the record it settles on (false ends the walk); `take`
    // handles the body (false ends the walk). False when the import must
    // stop.
    template <class Head, class Take>
    bool WalkRecords(Pass pass, int64_t maxBody, CImportProgress& progress, Head head, Take take)
    {
        const bool counting = pass == Pass::Count;
        const int64_t size = m_File.Size();
        CBinaryReader r(m_File);
        r.Seek(m_C.m_DataStart);
        // One buffer serves all records of a pass, and each Body given to `take` points into it.
        std::vector<uint8_t> body;
        // No real percentage equals -1, so the first record is sure to report progress.
        int percent = -1;
        const int base = counting ? 0 : 50;
        // Fewer than two bytes left cannot hold the start of a record.
        while (r.Remaining() >= 2) {
            int64_t pos = r.Position();
            int type = 0;
            if (!head(r, pos, type))
                break;
            const int64_t length = m_C.m_Lengths[static_cast<size_t>(type)];
            // The length comes from the file, so it is checked before memory is sized by it. This
            // ends the import, unlike the breaks in this loop, which keep the records met so far.
            if (length > maxBody) {
                ShowMessage(
                    "Unable to import file %s:\n\nRecords of type %d are %lld bytes long; at most %lld can be read.",
                    m_Path.c_str(), type, static_cast<long long>(length), static_cast<long long>(maxBody));
                return false;
            }
            // Problem lines are asked for in the counting pass alone, otherwise a cut record would
            // be listed twice.
            if (!ReadBody(r, length, pos, counting, body, m_Problems) || !take(type, Body{body.data(), length}, pos))
                break;
            if (!PassProgress(progress, percent, base, r.Position(), size))
                return false;
        }
        return true;
    }

    // Records of the kind the option leaves out were met.
    void LeftOut(const IntOption& option)
    {
        // Called for each skipped record in both passes, so the option is added once. Options are
        // compared by address and the address is kept, so the option must outlive the reader.
        if (std::find(m_LeftOut.begin(), m_LeftOut.end(), &option) == m_LeftOut.end())
            m_LeftOut.push_back(&option);
    }
    // Tells the document, before its check after loading.
    void NoteLeftOut()
    {
        for (const IntOption* option : m_LeftOut)
            m_Doc.NoteLeftOutByOption(option->label, kDataWaveOptionsPage);
    }

    CQelDoc& m_Doc;
    IQelByteSource& m_File;
    std::string m_Path;
    CDataWaveOptions m_Options;
    Container m_C;
    std::string m_Problems;
    std::vector<const IntOption*> m_LeftOut;
};

// A continuous channel filled in two passes.
struct ContChannel {
    // The two totals from the counting pass, from which Make sizes the variable.
    int64_t m_Fragments = 0;
    int64_t m_Samples = 0;
    double m_Rate = 0.0;
    double m_Factor = 1.0;
    Owned m_Var;
    // Index of the next free sample in the fill pass, and at the end the number of samples really
    // stored.
    int64_t m_NextSample = 0;

    // Has to run between the passes, once the totals are complete; without it AddFragment refuses
    // each fragment.
    void Make(const std::string& name)
    {
        m_Var = std::make_unique<CPar>(name.c_str(), PAR_CONTINUOUS);
        m_Var->m_Value = kFrequency;
        m_Var->m_Timestamps.reserve(static_cast<size_t>(m_Fragments));
        // One entry more than there are fragments, for the closing end that Finish adds.
        m_Var->m_Ends.reserve(static_cast<size_t>(m_Fragments) + 1);
        // Resized rather than reserved, because AddFragment hands out pointers into this storage
        // for the caller to write through.
        m_Var->m_Samples.resize(static_cast<size_t>(m_Samples));
    }
    // Room for n more samples after a new fragment at tick; false when the
    // second pass meets more than the first counted.
    int16_t* AddFragment(int32_t tick, int64_t n, double rate, double factor)
    {
        // Checked against the counted total, so the pointer returned has room for n samples.
        if (!m_Var || m_NextSample + n > m_Samples)
            return nullptr;
        m_Var->m_Timestamps.push_back(tick);
        // Stores where the fragment starts in the sample list. Fragments of 100 and 50 samples
        // store 0 and 100, and Finish closes the list with 150.
        m_Var->m_Ends.push_back(static_cast<int32_t>(m_NextSample));
        m_Var->SetSamplingRate(rate);
        m_Var->m_ADFactor = factor;
        int16_t* out = m_Var->m_Samples.data() + m_NextSample;
        m_NextSample += n;
        return out;
    }
    // Finished variable, or null when it received nothing.
    Owned Finish()
    {
        if (!m_Var || m_Var->m_Timestamps.empty())
            return nullptr;
        // Cuts off room that was counted but not filled, before the statistics are taken over the
        // samples.
        m_Var->m_Samples.resize(static_cast<size_t>(m_NextSample));
        m_Var->m_Ends.push_back(static_cast<int32_t>(m_NextSample));
        m_Var->UpdateSampleStats();
        m_Var->JoinAdjacentFragments();
        // Moves the variable out, so a second call returns null.
        return std::move(m_Var);
    }
};

// ---------------------------------------------------------------------------
// Discovery

class CDiscoveryReader : public CUffReader {
public:
    using CUffReader::CUffReader;
    int Run();

private:
    // False when the import must stop.
    bool Walk(Pass pass, CImportProgress& progress);
    // Handles one record in either pass. A false return ends the walk but not the import; records
    // that are merely unusable return true and are passed over.
    bool Record(Pass pass, int type, int probe, const Body& b, int64_t pos);

    // The spike tables share one index, probe * 64 + cluster: probe 3, cluster 2 is slot 194. A
    // slot holds a count from the first pass, a variable made between the passes and the next
    // position to fill.
    std::vector<int64_t> m_SpikeCounts = std::vector<int64_t>(kProbes * kClusters, 0);
    std::vector<Owned> m_Neurons = std::vector<Owned>(kProbes * kClusters);
    std::vector<size_t> m_SpikeNext = std::vector<size_t>(kProbes * kClusters, 0);
    std::array<ContChannel, kProbes> m_Cont;
    // Number of position records, and so the number of samples each of the four position variables
    // can take.
    int64_t m_Positions = 0;
    std::array<Owned, 4> m_Pos;
    Owned m_EvMarker = MakeMarker("Ev_Marker", {"Code"});
    Owned m_TrMarker;
    // Stays at -1 until the fill pass stores a spike or a marker time; Run tests for that when it
    // sets the end tick.
    int64_t m_Largest = -1;
};

bool CDiscoveryReader::Record(Pass pass, int type, int probe, const Body& b, int64_t pos)
{
    const bool count = pass == Pass::Count;
    // Reports in the counting pass alone, so that each short record gives one line.
    const auto shortRecord = [&] {
        if (count)
            AddProblemLine(m_Problems, FormatString("Record of type %d at file position %lld is too short and is left "
                                                    "out\r\n",
                                                    type, static_cast<long long>(pos)));
    };
    // May stand before the length checks, because a field outside the body reads as zero.
    const int32_t time = b.At<int32_t>(0);
    switch (type) {
    case 'S':
    case 'E':
    case 'U': {
        if (!b.Has(0, 6)) {
            shortRecord();
            return true;
        }
        const int cluster = b.At<int16_t>(4);
        if (cluster < 0 || cluster >= kClusters) {
            if (count)
                ShowWarning("Invalid cluster %d at position %lld.\nSkipping the rest of the file (%lld bytes)", cluster,
                            static_cast<long long>(pos), static_cast<long long>(m_File.Size() - pos));
            // Returned in both passes, so the fill ends at the same record where counting ended.
            return false;
        }
        // Cluster 0 holds the unsorted spikes, which come in when the option is 1. The test runs
        // in both passes, which keeps count and fill equal.
        if (cluster == 0 && m_Options.m_Unsorted != 1) {
            LeftOut(kDwUnsorted);
            return true;
        }
        const size_t slot = static_cast<size_t>(probe * kClusters + cluster);
        if (count) {
            ++m_SpikeCounts[slot];
        } else if (m_Neurons[slot] && m_SpikeNext[slot] < m_Neurons[slot]->m_Timestamps.size()) {
            // The timestamps already have their counted size and are overwritten in file order;
            // Run later cuts the list to the position reached.
            m_Neurons[slot]->m_Timestamps[m_SpikeNext[slot]++] = time;
            m_Largest = std::max<int64_t>(m_Largest, time);
        }
        return true;
    }
    case 'R': {
        if (m_Options.m_ImpCont != 1) {
            LeftOut(kDwImpCont);
            return true;
        }
        const int n = b.At<int16_t>(6);
        // Samples start at byte 66 with two bytes each, so 512 samples need a body of 66 + 1024 =
        // 1090 bytes. The lower bound of 0 keeps a negative count from shrinking the sum; such a
        // record is dropped by the next test.
        if (!b.Has(0, 66) || 66 + 2 * static_cast<int64_t>(std::max(n, 0)) > b.m_Length) {
            shortRecord();
            return true;
        }
        if (n <= 0)
            return true;
        ContChannel& c = m_Cont[static_cast<size_t>(probe)];
        const double rate = b.At<int32_t>(8);
        const double factor = b.At<float>(12) * 1000.0;
        if (count) {
            // One record becomes one fragment here; fragments that adjoin are joined when the
            // channel is finished.
            ++c.m_Fragments;
            c.m_Samples += n;
            c.m_Rate = rate;
            c.m_Factor = factor;
        } else if (int16_t* out = c.AddFragment(time, n, rate, factor)) {
            for (int i = 0; i < n; ++i)
                out[i] = b.At<int16_t>(66 + 2 * i);
        }
        return true;
    }
    case 'P': {
        if (m_Options.m_ImpPos != 1) {
            LeftOut(kDwImpPos);
            return true;
        }
        if (!b.Has(0, 8)) {
            shortRecord();
            return true;
        }
        if (count) {
            ++m_Positions;
        } else if (m_Pos[0] && static_cast<int64_t>(m_Pos[0]->m_Samples.size()) < m_Positions) {
            // The four variables grow in step, so testing the size of the first covers them all.
            // Each gets one of the four bytes that follow the time.
            for (int k = 0; k < 4; ++k) {
                CPar& v = *m_Pos[static_cast<size_t>(k)];
                v.m_Timestamps.push_back(time);
                // Each position is a fragment of a single sample, so its start index is the number
                // of samples stored before it.
                v.m_Ends.push_back(static_cast<int32_t>(v.m_Samples.size()));
                v.m_Samples.push_back(b.At<uint8_t>(4 + k));
            }
        }
        return true;
    }
    case 'B':
        if (!b.Has(0, 6)) {
            shortRecord();
            return true;
        }
        // Marker lists grow as needed and require no count, so this record type is handled in the
        // fill pass alone.
        if (!count) {
            m_EvMarker->m_Timestamps.push_back(time);
            m_EvMarker->m_SubValues[0]->m_Strings.push_back(b.Text(4, 2));
            m_Largest = std::max<int64_t>(m_Largest, time);
        }
        return true;
    case 'T': {
        if (count)
            return true;
        std::array<std::string, 30> texts;
        bool any = false;
        for (int k = 0; k < 30; ++k) {
            // Thirty texts of 30 bytes follow the time, so text 2 starts at byte 64. Texts past
            // the end of a short body come back empty.
            texts[static_cast<size_t>(k)] = b.Text(4 + 30 * k, 30);
            any = any || !texts[static_cast<size_t>(k)].empty();
        }
        if (!any)
            return true;
        m_TrMarker->m_Timestamps.push_back(time);
        // Field 0 is the probe, which moves text k to field k + 1.
        m_TrMarker->m_SubValues[0]->m_Strings.push_back(FormatString("%02d", probe));
        // Every field keeps one text per timestamp; fields left empty
        // throughout go at the end.
        for (int k = 0; k < 30; ++k)
            m_TrMarker->m_SubValues[static_cast<size_t>(k + 1)]->m_Strings.push_back(texts[static_cast<size_t>(k)]);
        m_Largest = std::max<int64_t>(m_Largest, time);
        return true;
    }
    // A type that has a descriptor but no use here. Its body has already been read, so the walk
    // goes on at the next record.
    default: return true;
    }
}

bool CDiscoveryReader::Walk(Pass pass, CImportProgress& progress)
{
    // Shared by the two callbacks: `head` sets it from the second byte of a record and `take`
    // passes it on with the body of that record.
    int probe = 0;
    auto head = [&](CBinaryReader& r, int64_t&, int& type) {
        type = r.ReadUInt8();
        probe = r.ReadUInt8();
        // A length of zero gives no way to find the next record, so the walk has to end here.
        if (m_C.m_Lengths[static_cast<size_t>(type)] != 0)
            return true;
        if (pass == Pass::Count && m_Options.m_NoWarning != 1)
            ShowWarning("Warning: unknown UFF type %d at position %lld.\nSkipping the rest of the file (%lld bytes)",
                        type, static_cast<long long>(r.Position()), static_cast<long long>(r.Remaining()));
        return false;
    };
    return WalkRecords(pass, kChunkBytes - 2, progress, head,
                       [&](int type, const Body& b, int64_t pos) { return Record(pass, type, probe, b, pos); });
}

int CDiscoveryReader::Run()
{
    m_Doc.m_TimestampFrequency = kFrequency;
    m_Doc.m_StartTick = 0;
    std::vector<std::string> fields = {"Probe"};
    for (int k = 0; k < 30; ++k)
        fields.push_back(FormatString("Field%d", k));
    m_TrMarker = MakeMarker("Tr_Marker", fields);
    CImportProgress progress;
    if (!ReadHeader(m_File, m_C)) {
        ShowMessage("%s is not a binary .CUT file", m_Path.c_str());
        return 0;
    }
    const std::string app = m_C.m_Header.TextAt(402, 46);
    if (!IsDiscoveryText(app)) {
        // The other reader accepts exactly the headers that pass this test, so a file changes
        // hands at most once.
        if (IsWorkBenchHeader(m_C.m_Header)) {
            // Ended first because the other reader opens a progress display of its own.
            progress.End();
            return ImportWorkBenchAct(m_Doc, m_File, m_Path, m_Options);
        }
        ShowMessage("%s is not a Discovery Cut file.", m_Path.c_str());
        return 0;
    }
    ReadDescriptors(m_File, m_C, m_Problems);
    // False means that the user stopped or a record was too long. The variables are still owned by
    // the reader and go with it.
    if (!Walk(Pass::Count, progress))
        return 0;
    for (int probe = 0; probe < kProbes; ++probe) {
        for (int cluster = 0; cluster < kClusters; ++cluster) {
            const size_t slot = static_cast<size_t>(probe * kClusters + cluster);
            if (m_SpikeCounts[slot] == 0)
                continue;
            m_Neurons[slot] =
                std::make_unique<CPar>(FormatString("nr_%02d_%d", probe, cluster).c_str(), kFrequency, 0);
            // Full size from the count, since the fill pass writes by index.
            m_Neurons[slot]->m_Timestamps.resize(static_cast<size_t>(m_SpikeCounts[slot]));
            m_Neurons[slot]->SetChannelNumber(probe);
            m_Neurons[slot]->SetUnitNumber(cluster);
        }
        ContChannel& c = m_Cont[static_cast<size_t>(probe)];
        if (c.m_Fragments > 0)
            c.Make(FormatString("ad_%02d", probe));
    }
    if (m_Positions > 0) {
        const char* names[4] = {"x1_pos", "y1_pos", "x2_pos", "y2_pos"};
        for (int k = 0; k < 4; ++k) {
            auto v = std::make_unique<CPar>(names[k], PAR_CONTINUOUS);
            v->m_Value = kFrequency;
            // Positions carry their own timestamps as fragments of one sample, and the rate is set
            // to the tick frequency.
            v->SetSamplingRate(kFrequency);
            v->m_Samples.reserve(static_cast<size_t>(m_Positions));
            m_Pos[static_cast<size_t>(k)] = std::move(v);
        }
    }
    if (!Walk(Pass::Fill, progress))
        return 0;
    progress.End();

    for (Owned& v : m_Pos) {
        if (!v || v->m_Timestamps.empty())
            continue;
        // Closes the list of fragment starts with the total number of samples.
        v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
        v->UpdateSampleStats();
        m_Doc.m_Continuous.push_back(v.release());
    }
    // One tick past the last time stored, computed in 64 bits so that adding 1 cannot overflow.
    m_Doc.m_EndTick = static_cast<int32_t>(std::min(m_Largest + 1, kMaxTick));
    if (m_Largest < 0)
        m_Doc.m_EndTick = 1;
    // Going through probes and then clusters puts the neurons into the document in order of probe
    // and cluster, not in file order.
    for (int probe = 0; probe < kProbes; ++probe) {
        if (Owned v = m_Cont[static_cast<size_t>(probe)].Finish())
            m_Doc.m_Continuous.push_back(v.release());
        for (int cluster = 0; cluster < kClusters; ++cluster) {
            Owned& n = m_Neurons[static_cast<size_t>(probe * kClusters + cluster)];
            if (n) {
                // What the second pass did not meet again (the file changed).
                n->m_Timestamps.resize(m_SpikeNext[static_cast<size_t>(probe * kClusters + cluster)]);
                m_Doc.m_Neurons.push_back(n.release());
            }
        }
    }
    if (!m_EvMarker->m_Timestamps.empty())
        m_Doc.m_Markers.push_back(m_EvMarker.release());
    if (!m_TrMarker->m_Timestamps.empty()) {
        // Has to wait until all records are read, because a field empty so far may still get a
        // text from a later one.
        DropEmptyFields(*m_TrMarker);
        m_TrMarker->PadMarkerNumbers(0);
        m_Doc.m_Markers.push_back(m_TrMarker.release());
    }
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    NoteLeftOut();
    m_Doc.FinishImport();
    return 1;
}

// ---------------------------------------------------------------------------
// WorkBench

class CWorkBenchReader : public CUffReader {
public:
    using CUffReader::CUffReader;
    int Run();

private:
    bool Walk(Pass pass, CImportProgress& progress);
    // False ends the pass.
    bool Record(Pass pass, int type, const Body& b, int64_t pos);
    bool Sampled(Pass pass, int type, const Body& b, int64_t pos, bool kind4);
    // Moves a time into the joined timeline of the file: offset 60000 turns 250 into 60250. The
    // largest tick is taken before clamping, so the offset of a later recording does not build on
    // a cut value.
    int32_t Shifted(int32_t time)
    {
        const int64_t t = int64_t{time} + m_Offset;
        m_Largest = std::max(m_Largest, t);
        return static_cast<int32_t>(ClampTick(t));
    }

    // One event train for each type, channel and cluster met, in order of first appearance.
    struct Triple {
        int m_Type;
        int m_Channel;
        int m_Cluster;
        int64_t m_Count = 0;
        Owned m_Var;
        size_t m_Next = 0;
    };
    // A unit whose records carry two times. The counting pass notes for both how often they fail
    // to rise, and the fill pass chooses one of them for the whole unit.
    struct AutocutUnit {
        int64_t m_Count = 0;
        int64_t m_FirstFails = 0;
        int64_t m_SecondFails = 0;
        bool m_Seen = false;
        int32_t m_LastFirst = 0;
        int32_t m_LastSecond = 0;
        Owned m_Var;
        size_t m_Next = 0;
    };

    // Not reset between the passes: the fill pass starts with the largest tick that counting
    // found.
    int64_t m_Largest = -1;
    // Stays 0 until the fill pass crosses bytes without a descriptor.
    int64_t m_Offset = 0;
    std::vector<Triple> m_Triples;
    // Maps the combined key to a position in m_Triples. Positions stay valid while that vector
    // grows, which pointers would not.
    std::map<int, size_t> m_TripleIndex;
    // Indexed by type * 16 + unit. Types that get this far are below 128 and units lie between 0
    // and 15.
    std::array<AutocutUnit, 128 * 16> m_Units;
    std::array<int64_t, 128> m_FlagCounts{};
    std::array<Owned, 128> m_Flags;
    std::array<ContChannel, kProbes> m_Cont;
    Owned m_Marker;
    Owned m_Keys = MakeMarker("Keystrokes", {"KeyPressed"});
    Owned m_Messages = MakeMarker("Messages", {"KeyPressed"});
};

// Splits a record of interleaved samples into one fragment per listed channel. Both passes apply
// the same tests, so the room counted matches the samples written.
bool CWorkBenchReader::Sampled(Pass pass, int type, const Body& b, int64_t pos, bool kind4)
{
    if (m_Options.m_ImpCont != 1) {
        LeftOut(kDwImpCont);
        return true;
    }
    // The two layouts hold the same fields at different places.
    const int64_t o = kind4 ? 10 : 0;
    const int64_t rateAt = kind4 ? 18 : 8;
    const int64_t countAt = kind4 ? 28 : 18;
    const int64_t listAt = kind4 ? 30 : 20;
    const int64_t gainAt = kind4 ? 62 : 52;
    const int64_t totalAt = kind4 ? 94 : 84;
    const int64_t scaleAt = kind4 ? 108 : 98;
    const int64_t dataAt = kind4 ? 150 : 118;
    const int n = b.At<int16_t>(countAt);
    const int64_t total = b.At<int32_t>(totalAt);
    // The channel and gain lists have 16 places of two bytes each, hence the limit on n. The total
    // covers all channels and is checked against the body before any sample is read.
    if (n < 1 || n > 16 || total < 0 || !b.Has(0, dataAt) || dataAt + 2 * total > b.m_Length) {
        if (pass == Pass::Count)
            AddProblemLine(m_Problems, FormatString("Sampled-data record of type %c at file position %lld cannot be "
                                                    "read (%d channels, %lld samples) and is left out\r\n",
                                                    type, static_cast<long long>(pos), n, static_cast<long long>(total)));
        return true;
    }
    // The total is shared out evenly: 1000 samples over 4 channels give 250 each, and a remainder
    // is dropped.
    const int64_t each = total / n;
    // The stored rate covers all channels together, so 40000 over 4 channels becomes 10000 for
    // each.
    const double rate = b.At<float>(rateAt) / n;
    const double scale = b.At<float>(scaleAt);
    for (int k = 0; k < n; ++k) {
        const int channel = b.At<int16_t>(listAt + 2 * k);
        // Skipped in both passes, while the other channels keep their places in the interleaving
        // because k still advances.
        if (channel < 0 || channel >= kProbes)
            continue;
        ContChannel& c = m_Cont[static_cast<size_t>(channel)];
        if (pass == Pass::Count) {
            ++c.m_Fragments;
            c.m_Samples += each;
            continue;
        }
        int gain = b.At<int16_t>(gainAt + 2 * k);
        // The gain is a divisor below, so zero and negative values are replaced by 1.
        if (gain <= 0)
            gain = 1;
        if (int16_t* out = c.AddFragment(Shifted(b.At<int32_t>(o)), each, rate, scale * 0.001 / gain)) {
            // Sample i of the channel in place k is item i * n + k: with 4 channels, sample 2 of
            // place 1 is item 9, which lies 18 bytes after the start of the data.
            for (int64_t i = 0; i < each; ++i)
                out[i] = b.At<int16_t>(dataAt + 2 * (i * n + k));
        }
    }
    return true;
}

bool CWorkBenchReader::Record(Pass pass, int type, const Body& b, int64_t pos)
{
    const bool count = pass == Pass::Count;
    // Types outside the printable characters are not events. Of these, 0xF0 and 0xF2 are kept as
    // text markers, the others are passed over.
    if (type >= 0x80 || type < 0x20 || type == 0x7F) {
        // Both markers are collected completely in the counting pass; taking them again in the
        // fill pass would double them.
        if (count && (type == 0xF0 || type == 0xF2)) {
            CPar& m = type == 0xF0 ? *m_Messages : *m_Keys;
            const int32_t time = b.At<int32_t>(0);
            m.m_Timestamps.push_back(time);
            m.m_SubValues[0]->m_Strings.push_back(type == 0xF0 ? b.Text(6, b.m_Length) : b.Text(6, 1));
            m_Largest = std::max<int64_t>(m_Largest, time);
        }
        return true;
    }
    const int kind = b.At<int16_t>(4);
    switch (kind) {
    // Flags get one marker per type. It is created between the passes if the type was counted, and
    // the text runs from byte 6 to a zero or the end of the body.
    case 2:
        if (count)
            ++m_FlagCounts[static_cast<size_t>(type)];
        else if (CPar* m = m_Flags[static_cast<size_t>(type)].get()) {
            m->m_Timestamps.push_back(Shifted(b.At<int32_t>(0)));
            m->m_SubValues[0]->m_Strings.push_back(b.Text(6, b.m_Length));
        }
        return true;
    case 10: {
        const int channel = b.At<int16_t>(14);
        const int cluster = b.At<int16_t>(16);
        if (count)
            m_Largest = std::max<int64_t>(m_Largest, b.At<int32_t>(10));
        if (channel < 0 || channel > 63 || cluster < 0 || cluster > 7) {
            if (count) {
                const bool badChannel = channel < 0 || channel > 63;
                ShowWarning(badChannel ? "Warning: invalid channel %d at position %lld.\nSkipping the rest of the file "
                                         "(%lld bytes)"
                                       : "Warning: invalid cluster %d at position %lld.\nSkipping the rest of the file "
                                         "(%lld bytes)",
                            badChannel ? channel : cluster, static_cast<long long>(pos),
                            static_cast<long long>(m_File.Size() - pos));
            }
            // Ends the fill pass at the same record as the counting pass, which alone shows the
            // warning.
            return false;
        }
        if (cluster == 0 && m_Options.m_EV0 != 1) {
            LeftOut(kDwEV0);
            return true;
        }
        // Unique because channel is below 64 and cluster below 8: type 65, channel 3, cluster 2
        // gives (65 * 64 + 3) * 8 + 2 = 33306.
        const int key = (type * 64 + channel) * 8 + cluster;
        if (count) {
            // The present size is the position the new entry will take; for a known key emplace
            // changes nothing and returns the existing entry.
            auto [it, added] = m_TripleIndex.emplace(key, m_Triples.size());
            if (added) {
                // The exception leaves Run and is reported by ImportWorkBenchAct, so the import
                // ends without adding variables.
                if (m_Triples.size() == kMaxTriples)
                    throw std::length_error("more than 4096 event trains (type, channel, cluster)");
                m_Triples.push_back({type, channel, cluster, 0, nullptr, 0});
            }
            ++m_Triples[it->second].m_Count;
        } else if (const auto it = m_TripleIndex.find(key); it != m_TripleIndex.end()) {
            Triple& t = m_Triples[it->second];
            const int32_t tick = Shifted(b.At<int32_t>(10));
            if (t.m_Var && t.m_Next < t.m_Var->m_Timestamps.size())
                t.m_Var->m_Timestamps[t.m_Next++] = tick;
        }
        return true;
    }
    case 4:
        if (b.At<int16_t>(6) == 6 && b.At<int16_t>(128) == 0) {
            const int unit = b.At<int16_t>(116);
            // Units outside 0 to 15 would fall into the slots of another type. Unit 0 is dropped
            // unless the option for unsorted spikes is on, and that alone is noted as left out.
            if (unit < 0 || unit > 15 || (unit == 0 && m_Options.m_Unsorted != 1)) {
                if (unit == 0)
                    LeftOut(kDwUnsorted);
                return true;
            }
            AutocutUnit& u = m_Units[static_cast<size_t>(type * 16 + unit)];
            const int32_t first = b.At<int32_t>(0);
            const int32_t second = b.At<int32_t>(10);
            if (count) {
                // The first record of a unit has nothing before it to be compared with.
                if (u.m_Seen) {
                    u.m_FirstFails += first <= u.m_LastFirst ? 1 : 0;
                    u.m_SecondFails += second <= u.m_LastSecond ? 1 : 0;
                }
                u.m_Seen = true;
                u.m_LastFirst = first;
                u.m_LastSecond = second;
                ++u.m_Count;
            } else if (u.m_Var && u.m_Next < u.m_Var->m_Timestamps.size()) {
                // The second time is used unless it failed to rise somewhere while the first rose
                // throughout. With first times 50, 80 and second times 100, 90 the unit takes 50,
                // 80. The counts are complete by now, so the choice is the same for all its
                // records.
                const bool useFirst = u.m_SecondFails > 0 && u.m_FirstFails == 0;
                u.m_Var->m_Timestamps[u.m_Next++] = Shifted(useFirst ? first : second);
            }
            return true;
        }
        // The same kind also carries sampled data, told apart by the field at byte 6 and laid out
        // at other offsets.
        if (b.At<int16_t>(6) == 0 && b.At<int16_t>(136) > 0)
            return Sampled(pass, type, b, pos, true);
        return true;
    case 3: return Sampled(pass, type, b, pos, false);
    case 6: {
        if (count || !m_Marker)
            return true;
        std::array<std::string, 10> values;
        bool any = false;
        for (int k = 0; k < 10; ++k) {
            // Ten labels of 16 bytes end at 52 + 160 = 212, where ten values of 30 bytes begin. A
            // pair counts when both texts are present.
            const std::string label = b.Text(52 + 16 * k, 16);
            const std::string value = b.Text(212 + 30 * k, 30);
            if (label.empty() || value.empty())
                continue;
            // The field takes its name from the label, so a later record with another label at the
            // same place renames it.
            m_Marker->m_SubValues[static_cast<size_t>(k)]->m_Name = LabelToVariableName(label);
            values[static_cast<size_t>(k)] = value;
            any = true;
        }
        if (any) {
            m_Marker->m_Timestamps.push_back(Shifted(b.At<int32_t>(0)));
            // All ten fields get a text, empty or not, which keeps each list as long as the
            // timestamps.
            for (int k = 0; k < 10; ++k)
                m_Marker->m_SubValues[static_cast<size_t>(k)]->m_Strings.push_back(values[static_cast<size_t>(k)]);
        }
        return true;
    }
    default: return true;
    }
}

bool CWorkBenchReader::Walk(Pass pass, CImportProgress& progress)
{
    // Updates `pos` while it skips, so that messages name the record it settled on and not the
    // start of the gap.
    auto head = [&](CBinaryReader& r, int64_t& pos, int& type) {
        type = r.ReadUInt8();
        r.ReadUInt8();
        if (m_C.m_Lengths[static_cast<size_t>(type)] != 0)
            return true;
        // Bytes without descriptor are passed in steps of two; what
        // follows them is a later recording, one second after this one.
        while (m_C.m_Lengths[static_cast<size_t>(type)] == 0 && r.Remaining() >= 2) {
            pos = r.Position();
            type = r.ReadUInt8();
            r.ReadUInt8();
        }
        // The file ran out inside the gap, which ends the walk normally.
        if (m_C.m_Lengths[static_cast<size_t>(type)] == 0)
            return false;
        // The later recording starts its own clock. With a largest tick of 50000 the offset
        // becomes 60000, and its time 250 lands at 60250. While counting, the offset stays 0.
        if (pass == Pass::Fill)
            m_Offset = m_Largest + static_cast<int64_t>(kFrequency);
        return true;
    };
    return WalkRecords(pass, kMaxWorkBenchBody, progress, head,
                       [&](int type, const Body& b, int64_t pos) { return Record(pass, type, b, pos); });
}

int CWorkBenchReader::Run()
{
    m_Doc.m_TimestampFrequency = kFrequency;
    m_Doc.m_StartTick = 0;
    std::vector<std::string> fields;
    for (int k = 0; k < 10; ++k)
        fields.push_back(FormatString("Field%d", k));
    m_Marker = MakeMarker("Marker", fields);
    CImportProgress progress;
    if (!ReadHeader(m_File, m_C)) {
        ShowMessage("%s is not a binary .ACT file", m_Path.c_str());
        return 0;
    }
    if (!IsWorkBenchHeader(m_C.m_Header)) {
        // The other reader accepts any header with this text, so it does not hand the file back.
        if (IsDiscoveryText(m_C.m_Header.TextAt(402, 46))) {
            progress.End();
            return ImportDataWaveCut(m_Doc, m_File, m_Path, m_Options);
        }
        ShowMessage("%s is not an Autocut file", m_Path.c_str());
        return 0;
    }
    std::string comment;
    const std::string first = m_C.m_Header.TextAt(448, 64);
    const std::string second = m_C.m_Header.TextAt(512, 64);
    // Texts A and B give " A.  B"; without the first the result is " B".
    comment = first.empty() ? " " + second : " " + first + ".  " + second;
    // The cast to unsigned matters where char is signed: bytes from 0x80 up would otherwise be
    // negative and miss the upper test.
    for (char& c : comment)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = ' ';
    m_Doc.m_Comment = comment;
    ReadDescriptors(m_File, m_C, m_Problems);

    if (!Walk(Pass::Count, progress))
        return 0;
    for (int c = 0; c < kProbes; ++c)
        if (m_Options.m_ImpCont == 1 && m_Cont[static_cast<size_t>(c)].m_Fragments > 0)
            m_Cont[static_cast<size_t>(c)].Make(FormatString("ad_%02d", c));
    for (int t = 0; t < 128; ++t) {
        if (m_FlagCounts[static_cast<size_t>(t)] > 0)
            m_Flags[static_cast<size_t>(t)] = MakeMarker(FormatString("Flag_%c", t).c_str(), {"Message"});
    }
    // One option decides both the name prefix and the list that receives the trains, neurons or
    // events, so it is read once for both places.
    const bool spikes = m_Options.m_EVSpike == 1;
    for (Triple& t : m_Triples) {
        t.m_Var = std::make_unique<CPar>(
            FormatString(spikes ? "nr_%c_%02d_%d" : "ev_%c_%02d_%d", t.m_Type, t.m_Channel, t.m_Cluster).c_str(),
            kFrequency, 0);
        // Sized here because the fill pass writes by index and stops at this size.
        t.m_Var->m_Timestamps.resize(static_cast<size_t>(t.m_Count));
        t.m_Var->SetChannelNumber(t.m_Channel);
        t.m_Var->SetUnitNumber(t.m_Cluster);
    }
    for (size_t k = 0; k < m_Units.size(); ++k) {
        AutocutUnit& u = m_Units[k];
        if (u.m_Count == 0)
            continue;
        // Takes the slot apart again: slot 1043 is type 65 and unit 3, which gives nr_A_3.
        u.m_Var = std::make_unique<CPar>(FormatString("nr_%c_%1d", static_cast<int>(k / 16), static_cast<int>(k % 16)).c_str(),
                                         kFrequency, 0);
        u.m_Var->m_Timestamps.resize(static_cast<size_t>(u.m_Count));
    }
    if (!Walk(Pass::Fill, progress))
        return 0;
    progress.End();

    m_Doc.m_EndTick = static_cast<int32_t>(std::min(m_Largest + 1, kMaxTick));
    for (Triple& t : m_Triples) {
        // Cuts off places that were counted but not filled, so no zero timestamps remain at the
        // end.
        t.m_Var->m_Timestamps.resize(t.m_Next);
        (spikes ? m_Doc.m_Neurons : m_Doc.m_Events).push_back(t.m_Var.release());
    }
    for (Owned& m : m_Flags)
        if (m)
            m_Doc.m_Markers.push_back(m.release());
    for (AutocutUnit& u : m_Units) {
        if (!u.m_Var)
            continue;
        u.m_Var->m_Timestamps.resize(u.m_Next);
        m_Doc.m_Neurons.push_back(u.m_Var.release());
    }
    for (ContChannel& c : m_Cont)
        if (Owned v = c.Finish())
            m_Doc.m_Continuous.push_back(v.release());
    if (!m_Marker->m_Timestamps.empty()) {
        // Places that never had both a label and a value hold empty texts alone and are removed
        // before the marker is handed over.
        DropEmptyFields(*m_Marker);
        m_Marker->PadMarkerNumbers(0);
        m_Doc.m_Markers.push_back(m_Marker.release());
    }
    for (Owned* m : {&m_Keys, &m_Messages}) {
        if ((*m)->m_Timestamps.empty())
            continue;
        (*m)->PadMarkerNumbers(0);
        m_Doc.m_Markers.push_back(m->release());
    }
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    // The notes must reach the document before FinishImport runs.
    NoteLeftOut();
    m_Doc.FinishImport();
    return 1;
}

int OpenAndRead(CQelDoc& doc, const std::string& path, bool discovery, const CDataWaveOptions& o)
{
    // The reader holds a reference to this source, and its Run returns before the source goes out
    // of scope.
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return discovery ? ImportDataWaveCut(doc, file, path, o) : ImportWorkBenchAct(doc, file, path, o);
}

} // namespace

// Returns 1 after an import and 0 when it was refused or stopped. Standard exceptions thrown while
// reading, including failed allocations, are turned into a report here and do not reach the
// caller.
int ImportDataWaveCut(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& options)
{
    try {
        return CDiscoveryReader(doc, file, path, options).Run();
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}

// Also the target when the Discovery reader hands a file over, so exceptions from the second
// reader are caught here and not in the first entry point.
int ImportWorkBenchAct(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CDataWaveOptions& options)
{
    try {
        return CWorkBenchReader(doc, file, path, options).Run();
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}

int ImportDataWaveCut(CQelDoc& doc, const std::string& path, const CDataWaveOptions& options)
{
    return OpenAndRead(doc, path, true, options);
}

int ImportWorkBenchAct(CQelDoc& doc, const std::string& path, const CDataWaveOptions& options)
{
    return OpenAndRead(doc, path, false, options);
}
