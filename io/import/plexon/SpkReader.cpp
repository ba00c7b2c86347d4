/*
 * Turns a recorded spike file into neurons, events and frame intervals of a document. Run walks
 * records, each an 8-byte header (code, length, parameter) followed by its data, and ReadRecord
 * acts on the code. TIM records open a frame and reset the chips' clocks, and INT records go to
 * ReadInt, which turns 16-bit words into ticks. The frame base and the furthest tick are shared by
 * all chips, so records must be taken in file order. Variables stay in the importer until Finish
 * hands them to the document.
 */
#include "io/import/plexon/SpkReader.h"

#include <array>
#include <limits>
#include <memory>

#include "document/DataFile.h"
#include "document/DocReaders.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

namespace {

constexpr int64_t kRecordHeaderSize = 8;
constexpr int kMaxRecordLength = 32000;
constexpr int kChips = 13;
constexpr int kChannelsPerChip = 32;
// Chip 12 has slots of its own, so no spike word lands outside the table.
constexpr int kNeuronSlots = kChips * kChannelsPerChip;
constexpr int kEventSlots = 1024;
// At 40000 ticks per second one count of a chip's counter is 10 ms, and a full turn of 1000 counts
// is 10 s.
constexpr int64_t kTicksPerCount = 400;
constexpr int kCounterWrap = 1000;
// One second at kFrequency, left between the furthest tick of one frame and the start of the next.
constexpr int64_t kFrameGap = 40000;
constexpr double kFrequency = 40000.0;
constexpr int64_t kLntEntrySize = 40;
constexpr int64_t kLntName = 0;
constexpr int64_t kLntNameSize = 12;
constexpr int64_t kLntChannel = 12;
// The comment is kept to the size of the recorder's own buffer.
constexpr size_t kMaxComment = 127;
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();

// The running clock of one chip. A TIM record replaces it with a fresh one, so nothing carries
// over between frames except the shared base.
struct Chip {
    bool m_Started = false;
    int m_Counter = 0;
    int64_t m_Time = 0;     // T
    int64_t m_LastGood = 0; // L
    // Set by an INT record whose first word is not 1, and kept until a time word after the
    // starting one has cut the doubtful data.
    bool m_Loss = false;
};

// Bit 15 is set and the five channel bits 10 to 14 are zero; the low ten bits hold the counter.
// 0x8005 is a time word with count 5, while 0x8C05 is an event on channel 3.
bool IsTimeWord(uint16_t w) { return (w & 0x8000) && (w & 0x7C00) == 0; }

class CSpkImport {
public:
    CSpkImport(CQelDoc& doc, const std::string& path, const ImportOptions& options)
        : m_Doc(doc), m_Path(path), m_Options(options)
    {
    }
    int Run(IQelByteSource& file);

private:
    // 1 go on, 0 refused (message shown), 2 the end record.
    int ReadRecord(CBinaryReader& reader, int number);
    void ReadInt(const CBinaryRecord& data, int chipIndex, int64_t position);
    void AppendTick(CPar& var, int64_t tick, int channel, int64_t position);
    CPar& Neuron(int slot, int channel);
    void AppendComment(const std::string& text);
    void Finish();

    CQelDoc& m_Doc;
    std::string m_Path;
    // A reference, like the document, so both must outlive the importer.
    const ImportOptions& m_Options;
    std::array<std::unique_ptr<CPar>, kNeuronSlots> m_Neurons;
    std::array<std::unique_ptr<CPar>, kEventSlots> m_EventVars;
    std::array<Chip, kChips> m_Chip;
    int64_t m_FrameBase = 0;
    // The furthest tick reached by any chip. A cut after lost data does not lower it, so later
    // frames still start beyond everything seen.
    int64_t m_Max = 0;
    bool m_FirstFrame = true;
    std::unique_ptr<CPar> m_FrameStart;
    std::unique_ptr<CPar> m_FrameEnd;
    std::unique_ptr<CPar> m_Frame;
    std::string m_Problems;
};

CPar& CSpkImport::Neuron(int slot, int channel)
{
    auto& var = m_Neurons[static_cast<size_t>(slot)];
    // An LNT record may have made the variable already; then its name from the file stays.
    if (!var)
        var = std::make_unique<CPar>(FormatString("Chan%02d", channel).c_str(), kFrequency, 0);
    return *var;
}

void CSpkImport::AppendTick(CPar& var, int64_t tick, int channel, int64_t position)
{
    // A tick past 32 bits cannot be stored; it is reported, never wrapped.
    if (tick > kMaxTick) {
        AddTimestampOverflowError(m_Problems, channel, position);
        return;
    }
    var.m_Timestamps.push_back(static_cast<int32_t>(tick));
}

void CSpkImport::AppendComment(const std::string& text)
{
    m_Doc.m_Comment += text;
    if (m_Doc.m_Comment.size() > kMaxComment)
        m_Doc.m_Comment.resize(kMaxComment);
}

void CSpkImport::ReadInt(const CBinaryRecord& data, int chipIndex, int64_t position)
{
    Chip& chip = m_Chip[static_cast<size_t>(chipIndex)];
    // An odd last byte is left out by the division. Word 0 is only the loss check, so the data
    // start at word 1.
    const int64_t words = data.Size() / 2;
    if (words == 0)
        return;
    if (data.UInt16At(0) != 1)
        chip.m_Loss = true;
    for (int64_t i = 1; i < words; ++i) {
        const uint16_t w = data.UInt16At(2 * i);
        const int value = w & 0x3FF;
        if (!chip.m_Started) {
            // Until its first time word in a frame a chip has no clock, so spikes and events
            // before it cannot be placed and are passed over.
            if (!IsTimeWord(w))
                continue;
            chip.m_Started = true;
            chip.m_Counter = value;
            chip.m_Time = value * kTicksPerCount + m_FrameBase;
            chip.m_LastGood = chip.m_Time;
            m_Max = std::max(m_Max, chip.m_Time);
            continue;
        }
        if (IsTimeWord(w)) {
            const int previous = chip.m_Counter;
            chip.m_Counter = value;
            // The counter wraps, so a value not above the last one means a new turn: 999 then 0
            // gives 0 - 999 + 1000 = 1, a regular step. The same value twice gives 1000, a whole
            // turn, and counts as a loss.
            const int step = value > previous ? value - previous : value - previous + kCounterWrap;
            chip.m_Time += kTicksPerCount * step;
            m_Max = std::max(m_Max, chip.m_Time);
            if (!chip.m_Loss && step <= 1) {
                chip.m_LastGood = chip.m_Time;
                continue;
            }
            // Data were lost: what came after the last regular step goes.
            const int32_t cut = static_cast<int32_t>(std::min(chip.m_LastGood, kMaxTick));
            for (int c = 0; c < kChannelsPerChip; ++c) {
                if (auto& var = m_Neurons[static_cast<size_t>(kChannelsPerChip * chipIndex + c)])
                    var->TruncateTimestamps(cut);
            }
            // Events are taken from chip 0 alone, so a loss on another chip must leave them as
            // they are.
            if (chipIndex == 0) {
                for (auto& var : m_EventVars)
                    if (var)
                        var->TruncateTimestamps(cut);
            }
            // The last good tick stays where it was. If the next step is irregular too, the data
            // stored since this word are cut as well; a regular step confirms them.
            chip.m_Loss = false;
            continue;
        }
        const int channel = (w >> 10) & 0x1F;
        // The low ten bits are an offset from the chip's last time word. With the base at 0 and
        // count 7, the time is 2800, and 0x0C14 is a spike on channel 3 at 2820.
        const int64_t tick = chip.m_Time + value;
        m_Max = std::max(m_Max, tick);
        if (w & 0x8000) {
            if (chipIndex != 0)
                continue;
            // Channel 0 with bit 15 set was taken as a time word above, so the channel is 1 to 31
            // here and the index cannot be negative.
            auto& event = m_EventVars[static_cast<size_t>(channel - 1)];
            if (!event)
                event = std::make_unique<CPar>(FormatString("Event%02d", channel).c_str(), kFrequency, 0);
            AppendTick(*event, tick, channel, position);
        } else {
            AppendTick(Neuron(kChannelsPerChip * chipIndex + channel, channel), tick, channel, position);
        }
    }
}

// The data are read before the code is looked at, so a record with an unknown code is passed over.
// VER, TIM and CLS need a zero fourth byte; CMT, LNT and INT accept any.
int CSpkImport::ReadRecord(CBinaryReader& reader, int number)
{
    const int64_t position = reader.Position();
    char code[4];
    reader.ReadBytes(code, 4);
    const int16_t length = reader.ReadInt16();
    const int16_t parameter = reader.ReadInt16();
    if (length < 0 || length > kMaxRecordLength) {
        GetAppServices().ShowMessage("Record %d: Invalid record length", number);
        return 0;
    }
    if (!reader.Has(length)) {
        AddProblemLine(m_Problems, FormatString("Record %d at file position %lld: the file ends inside the record; "
                                                "the rest of the file was skipped\r\n",
                                                number, static_cast<long long>(position)));
        reader.Seek(reader.Size());
        return 2;
    }
    const CBinaryRecord data = reader.ReadRecord(length);
    const std::string tag(code, 3);
    const bool exact = code[3] == '\0';
    if (tag == "VER" && exact) {
        m_Doc.m_Comment.clear();
        AppendComment(DecodeLegacyText(data.TextAt(0, std::min<int64_t>(length, 24))));
    } else if (tag == "CMT") {
        AppendComment(" " + DecodeLegacyText(data.TextAt(0, length)));
    } else if (tag == "LNT") {
        // Entries are 40 bytes and an incomplete last one is ignored: 100 bytes give two. A named
        // channel gets a variable even if it never fires.
        for (int64_t e = 0; e < length / kLntEntrySize; ++e) {
            const int slot = SpkNameSlot(data.Int16At(e * kLntEntrySize + kLntChannel));
            if (slot < 0) {
                GetAppServices().ShowMessage("Incorrect channel in LNT");
                return 0;
            }
            const std::string name = DecodeLegacyText(data.TextAt(e * kLntEntrySize + kLntName, kLntNameSize));
            auto& var = m_Neurons[static_cast<size_t>(slot)];
            if (var)
                var->m_Name = name;
            else
                var = std::make_unique<CPar>(name.c_str(), kFrequency, 0);
        }
    } else if (tag == "TIM" && exact) {
        if (m_FirstFrame) {
            m_Max = 0;
            m_FrameBase = 0;
            m_FirstFrame = false;
        } else {
            // Closes the previous frame before the base moves. With the furthest tick at 120000,
            // the frame ends at 120001 and the next one starts at 160000.
            AppendTick(*m_FrameEnd, m_Max + 1, 0, position);
            m_FrameBase = m_Max = m_Max + kFrameGap;
        }
        AppendTick(*m_FrameStart, m_FrameBase, 0, position);
        for (Chip& chip : m_Chip) {
            chip = Chip();
            chip.m_Time = chip.m_LastGood = m_FrameBase;
        }
    } else if (tag == "INT") {
        const int chip = SpkChipIndex(parameter);
        if (chip < 0) {
            GetAppServices().ShowMessage("Incorrect chip number");
            return 0;
        }
        ReadInt(data, chip, position);
    } else if (tag == "CLS" && exact) {
        return 2;
    }
    return 1;
}

void CSpkImport::Finish()
{
    // The last frame has no TIM record after it to close it. The position is -1 because no record
    // in the file stands behind this tick.
    AppendTick(*m_FrameEnd, m_Max + 1, 0, -1);
    m_Doc.m_EndTick = static_cast<int32_t>(std::min(m_Max + 1, kMaxTick));
    for (auto& var : m_Neurons)
        if (var)
            m_Doc.m_Neurons.push_back(var.release());
    for (auto& var : m_EventVars)
        if (var)
            m_Doc.m_Events.push_back(var.release());
    // The two lists can differ in length: without a TIM record there is an end but no start, and a
    // tick past 32 bits is not stored. Only complete pairs become intervals.
    const size_t frames = std::min(m_FrameStart->m_Timestamps.size(), m_FrameEnd->m_Timestamps.size());
    m_Frame->m_Value = m_Doc.m_TimestampFrequency;
    m_Frame->m_Timestamps.assign(m_FrameStart->m_Timestamps.begin(), m_FrameStart->m_Timestamps.begin() + frames);
    m_Frame->m_Ends.assign(m_FrameEnd->m_Timestamps.begin(), m_FrameEnd->m_Timestamps.begin() + frames);
    m_Doc.m_Events.push_back(m_FrameStart.release());
    m_Doc.m_Events.push_back(m_FrameEnd.release());
    m_Doc.m_Intervals.push_back(m_Frame.release());
}

// Returns 1 when the document is filled and 0 on refusal or cancel. Finish runs only after the
// loop, so until then the variables belong to the importer and are freed with it.
int CSpkImport::Run(IQelByteSource& file)
{
    m_Doc.m_TimestampFrequency = kFrequency;
    m_Doc.m_StartTick = 0;
    m_Doc.m_EndTick = 1000;
    const int64_t length = file.Size();
    if (length < kRecordHeaderSize) {
        GetAppServices().ShowMessage("File is too short to be a valid SPK file");
        return 0;
    }
    CBinaryReader reader(file);
    {
        char code[4];
        reader.ReadBytes(code, 4);
        // The explicit length keeps the zero byte in the comparison. A file that starts otherwise
        // is handed to the other reader by path.
        if (std::string(code, 4) != std::string("VER\0", 4))
            return m_Doc.RunReader(ReaderKind::AlphaOmegaSpk, m_Path, m_Options);
        reader.Seek(0);
    }

    CImportProgress progress;
    m_FrameStart = std::make_unique<CPar>("FrameStart", kFrequency, 0);
    m_FrameEnd = std::make_unique<CPar>("FrameEnd", kFrequency, 0);
    m_Frame = std::make_unique<CPar>("Frame", PAR_INTERVALS);
    try {
        int lastPercent = 0;
        for (int number = 0; reader.Remaining() > 0; ++number) {
            if (!reader.Has(kRecordHeaderSize)) {
                AddProblemLine(m_Problems, FormatString("Record %d at file position %lld: the file ends inside the "
                                                        "record header; the rest of the file was skipped\r\n",
                                                        number, static_cast<long long>(reader.Position())));
                break;
            }
            const int result = ReadRecord(reader, number);
            if (result == 0)
                return 0;
            if (result == 2)
                break;
            const int percent = static_cast<int>(reader.Position() * 100 / length);
            if (percent != lastPercent) {
                lastPercent = percent;
                if (!progress.Update(percent))
                    return 0;
            }
        }
        Finish();
    } catch (const std::exception& e) {
        progress.End();
        return ReportImportException(e, FormatString("Unable to load file %s", m_Path.c_str()), m_Path);
    }
    CQelDoc::ShowDataReport(m_Problems);
    progress.End();
    m_Doc.FinishImport();
    return 1;
}

} // namespace

// Works in integer steps: codes 100 to 107 give chip 0, 108 gives 1, and 208 gives 1 + 8 - 4 = 5.
// Results outside 0 to 12 become -1, which the caller refuses.
int SpkChipIndex(int chipCode)
{
    const int chip = (chipCode % 100) / 8 + 4 * (chipCode / 100) - 4;
    return chip >= 0 && chip < kChips ? chip : -1;
}

// Gives the index 32 * chip + channel that ReadInt uses, so names and spikes meet in one variable.
// Code 132 gives slot 0 and 532 gives 128, which is chip 4, channel 0.
int SpkNameSlot(int channelCode)
{
    const int slot = 128 * (channelCode / 400) + (channelCode % 400) - 132;
    return slot >= 0 && slot < kNeuronSlots ? slot : -1;
}

int ImportPlexonSpk(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Could not open file %s", path.c_str());
        return 0;
    }
    return ImportPlexonSpk(doc, file, path, options);
}

int ImportPlexonSpk(CQelDoc& doc, IQelByteSource& file, const std::string& path, const ImportOptions& options)
{
    CSpkImport import(doc, path, options);
    return import.Run(file);
}
