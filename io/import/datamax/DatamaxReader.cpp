/*
 * Imports two layouts of recording: ReadDat takes one file with board headers and interleaved
 * 16-bit sweeps, and ReadPrm takes a parameter file and then the frames of a data file beside it.
 * The path functions choose between them by extension, and the entry points turn exceptions into a
 * report. Both readers settle rate, channels and length first, size the channels, and only then
 * copy samples. Channels belong to an OwnedChannels until HandTo, so an early return frees them,
 * although document fields such as the comment or frequency may already be set.
 */
#include "io/import/datamax/DatamaxReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"

namespace {

constexpr int64_t kHeaderBytes = 1904;
constexpr int64_t kBoardHeaderBytes = 1608;
constexpr int64_t kChannelRecordBytes = 200;
// Samples start at this fixed offset however many board headers come before it.
constexpr int64_t kDataStart = 65536;
constexpr int kMaxBoards = 8;
constexpr int kChannelsPerBoard = 8;
constexpr int64_t kPrmBytes = 1024;
constexpr int kPrmChannels = 16;
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();
// Full-scale input range for each range code from 0 to 4; ReadDat divides it by 32768 to get the
// value of one count.
constexpr double kRanges[5] = {40.0, 10.0, 4.0, 1.0, 0.4};

// Holds the one callback that asks for a missing sampling interval. It is empty until
// SetRceIntervalAsker is called, so ReadPrm tests it before use.
RceIntervalAsker& Asker()
{
    static RceIntervalAsker asker;
    return asker;
}


// How many units of a given number of bytes fit in free memory, when the
// file does not fit in it; -1 when it does.
int64_t UnitsThatFit(int64_t fileBytes, int64_t unitBytes)
{
    // The 20 MB allowance is added both to the test and to the result. With 500 MB available, a
    // 2000 MB file and units of 1 MB, 520 units fit. The result can be 0, which is why the callers
    // raise it to at least 1.
    const int64_t freeMB = QueryMemoryStatus().m_AvailableMB;
    if (freeMB + 20 >= fileBytes / 1048576 || unitBytes <= 0)
        return -1;
    return (freeMB + 20) * 1048576 / unitBytes;
}

// Makes a continuous variable with a single fragment that starts at tick 0: m_Ends holds the index
// of its first sample and then the total count. Whoever changes the number of samples later must
// also change the last entry of m_Ends. The caller owns the result.
CPar* MakeChannel(const std::string& name, double rate, double factor, int64_t samples)
{
    auto* v = new CPar(name.c_str(), PAR_CONTINUOUS);
    v->m_Value = rate;
    v->SetSamplingRate(rate);
    v->m_ADFactor = factor;
    v->m_Timestamps = {0};
    v->m_Ends = {0, static_cast<int32_t>(samples)};
    v->m_Samples.resize(static_cast<size_t>(samples));
    return v;
}

// The channel pointers here are borrowed from OwnedChannels; only the recorded channels are
// listed, in the order in which their samples are interleaved.
struct Board {
    std::vector<CPar*> m_Channels;
    int64_t m_PerChannel = 0; // samples of each channel in one sweep
};

// Until the import succeeds the variables are owned here.
struct OwnedChannels {
    std::vector<CPar*> m_All;
    ~OwnedChannels()
    {
        for (CPar* v : m_All)
            delete v;
    }
    // Called once the samples are complete, because the statistics are computed from them here.
    void HandTo(CQelDoc& doc)
    {
        for (CPar* v : m_All) {
            v->UpdateSampleStats();
            doc.m_Continuous.push_back(v);
        }
        // Without this the destructor would delete channels that the document now holds.
        m_All.clear();
    }
};

// Returns 1 on success and 0 after a message or a cancel. A file with fewer sweeps than its header
// declares is still imported, with a line in the report.
int ReadDat(CQelDoc& doc, IQelByteSource& file, const std::string& path)
{
    const int64_t size = file.Size();
    if (size < kHeaderBytes) {
        ShowMessage("File is too short to be a valid RC DATAMAX file");
        return 0;
    }
    CBinaryReader r(file);
    const CBinaryRecord header = r.ReadRecord(kHeaderBytes);
    const int boards = header.Int32At(12);
    const uint32_t sweeps = header.UInt32At(20);
    // Checked before the count is used to size the layout and to drive the header loop.
    if (boards < 1 || boards > kMaxBoards) {
        ShowMessage("Unable to import file %s:\n\nThe file declares %d boards; 1 to %d can be read.", path.c_str(),
                    boards, kMaxBoards);
        return 0;
    }
    doc.m_Comment = header.TextAt(624, kHeaderBytes - 624);

    OwnedChannels owned;
    std::vector<Board> layout(static_cast<size_t>(boards));
    std::set<std::string> names;
    double frequency = 0.0;
    for (int b = 0; b < boards; ++b) {
        if (!r.Has(kBoardHeaderBytes)) {
            ShowMessage("Unable to read board headers");
            return 0;
        }
        const CBinaryRecord board = r.ReadRecord(kBoardHeaderBytes);
        // Channel records start at byte 20 of the board header, 200 bytes each, so the recorded
        // flag of channel 2 is at 20 + 400 + 132 = 552. The last field read, the flag of channel
        // 7, ends at byte 1556, inside the 1608 bytes.
        const auto field = [&](int k, int offset) { return 20 + kChannelRecordBytes * k + offset; };
        const uint32_t rate0 = board.UInt32At(field(0, 0));
        for (int k = 0; k < kChannelsPerBoard; ++k) {
            // Only a flag of exactly 1 marks a recorded channel; others have no samples in the
            // sweeps and must not take a place in the interleaving.
            if (board.Int32At(field(k, 132)) != 1)
                continue;
            const uint32_t rate = board.UInt32At(field(k, 0));
            // Channel numbers run from 1 across boards: the first channel of the second board is
            // 9, even if channels before it were not recorded.
            const int n = kChannelsPerBoard * b + k + 1;
            // One sweep length is used for the whole board, so a channel with another rate would
            // break the layout. The comparison is with the board's first channel even when that
            // one is not recorded.
            if (rate == 0 || rate0 == 0 || rate != rate0) {
                ShowMessage("Unable to import file %s:\n\nChannel %d has the sampling rate %u where its board's "
                            "first channel has %u; only boards of one rate above 0 can be read.",
                            path.c_str(), n, rate, rate0);
                return 0;
            }
            const std::string label = board.TextAt(field(k, 20), 112);
            std::string name = label.empty() || UpperCase(label) == "NO LABEL" ? FormatString("Ch_%02d", n) : label;
            name = LabelToVariableName(name);
            // A name already taken gets the channel number added, so a second Left on channel 9
            // becomes Left_ch09.
            if (!names.insert(name).second) {
                name = FormatString("%s_ch%02d", name.c_str(), n);
                names.insert(name);
            }
            const int code = board.Int32At(field(k, 4));
            // A code outside 0 to 4 falls back to a range of 10. Code 1 also gives 10, that is 10
            // / 32768 for each count.
            const double range = code >= 0 && code <= 4 ? kRanges[code] : 10.0;
            // Made empty, since the number of sweeps to read is known only after all board headers
            // have been read.
            CPar* v = MakeChannel(name, rate, range / 32768.0, 0);
            owned.m_All.push_back(v);
            layout[static_cast<size_t>(b)].m_Channels.push_back(v);
            if (frequency == 0.0)
                frequency = rate;
        }
        // A sweep lasts a tenth of a second: at 10000 samples per second each channel has 1000
        // samples in it.
        layout[static_cast<size_t>(b)].m_PerChannel = std::lround(0.1 * rate0);
    }
    if (owned.m_All.empty()) {
        ShowMessage("Unable to import file %s:\n\nThe file has no recorded channel.", path.c_str());
        return 0;
    }
    doc.m_StartTick = 0;
    doc.m_TimestampFrequency = frequency;
    // Boards may sample at other rates than the first; every channel's
    // fragment is on the document's clock all the same.
    for (CPar* v : owned.m_All)
        v->m_Value = frequency;

    // Bytes of one sweep over all boards, at 2 bytes a sample. Two channels of 1000 samples take
    // 4000 bytes; a board without recorded channels adds nothing.
    int64_t sweepBytes = 0;
    for (const Board& b : layout)
        sweepBytes += 2 * b.m_PerChannel * static_cast<int64_t>(b.m_Channels.size());
    int64_t toRead = sweeps;
    const int64_t fit = UnitsThatFit(size, sweepBytes);
    if (fit >= 0) {
        // At least one sweep is tried even when memory looks too small for it.
        toRead = std::clamp<int64_t>(fit, 1, std::max<int64_t>(1, sweeps));
        ShowWarning("The file is to big to fit into RAM.\nVelmora will import only %d sweeps out of %d",
                    static_cast<int>(toRead), static_cast<int>(sweeps));
    }
    // The sweeps that the file really holds.
    const int64_t present = sweepBytes > 0 ? std::max<int64_t>(0, size - kDataStart) / sweepBytes : 0;
    std::string problems;
    // The smaller of the wanted and the present count is read, so the loop below does not run past
    // the end of the data.
    if (present < toRead) {
        AddProblemLine(problems, FormatString("The file holds %lld of its %lld sweeps\r\n",
                                              static_cast<long long>(present), static_cast<long long>(toRead)));
        toRead = present;
    }
    // Every channel gets its full size before reading, so the loop below can write by index.
    for (Board& b : layout) {
        for (CPar* v : b.m_Channels) {
            const int64_t n = toRead * b.m_PerChannel;
            // Sample indexes in m_Ends are int32, so the count is checked before it is narrowed.
            if (n > kMaxTick) {
                ShowMessage("Unable to import file %s:\n\nA channel holds more than 2147483647 samples.", path.c_str());
                return 0;
            }
            v->m_Samples.resize(static_cast<size_t>(n));
            v->m_Ends.back() = static_cast<int32_t>(n);
        }
    }
    // Sweeps times a tenth of a second, in ticks of the document clock: 50 sweeps at 10000 ticks
    // per second end at 50000.
    doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(RoundToNearest(0.1 * static_cast<double>(toRead) * frequency), kMaxTick));

    CImportProgress progress;
    std::vector<int16_t> block;
    // With no sweep to read, the data area may not exist at all; toRead above 0 means that the
    // file reaches past this offset.
    if (toRead > 0)
        r.Seek(kDataStart);
    for (int64_t j = 0; j < toRead; ++j) {
        for (Board& b : layout) {
            const size_t channels = b.m_Channels.size();
            const int64_t n = b.m_PerChannel * static_cast<int64_t>(channels);
            block.resize(static_cast<size_t>(n));
            r.ReadInt16s(block.data(), n);
            // On a board without recorded channels n is 0, so the division and remainder by the
            // channel count are never evaluated.
            for (int64_t s = 0; s < n; ++s) {
                // Samples of a board's channels alternate. With 3 channels, value 7 belongs to
                // channel 1 as its sample 2; in sweep 4 of 1000 samples per channel it is stored
                // at 4002.
                CPar* v = b.m_Channels[static_cast<size_t>(s) % channels];
                v->m_Samples[static_cast<size_t>(b.m_PerChannel * j + s / static_cast<int64_t>(channels))] =
                    block[static_cast<size_t>(s)];
            }
        }
        // A cancel leaves here before HandTo, and the destructor of owned frees the channels.
        if (!progress.Update(static_cast<int>(100 * j / std::max<int64_t>(1, toRead))))
            return 0;
    }
    progress.End();
    owned.HandTo(doc);
    if (!problems.empty())
        CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    return 1;
}

// Reads the parameter file for the rate and the channel list, then the samples from the data file
// of the same name. Returns 1 on success and 0 after a message or a cancel.
int ReadPrm(CQelDoc& doc, const std::string& path)
{
    CQelFileSource prm;
    if (!prm.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(kPrmBytes));
    if (prm.ReadAt(0, bytes.data(), kPrmBytes) < kPrmBytes) {
        ShowMessage("Unable to read PRM file");
        return 0;
    }
    const CBinaryRecord p(std::move(bytes));
    if (p.UInt8At(0) != ' ')
        doc.m_Comment = p.TextAt(0, 80);
    const int active = p.Int16At(549);
    const int unit = p.Int16At(555);
    double interval = p.Int16At(557);
    // Brings the interval to microseconds: unit 1 multiplies by 1000, unit 2 by 1000000, and other
    // units leave it as it is. An interval of 5 with unit 1 is 5000 microseconds, or 200 samples
    // per second.
    interval *= unit == 1 ? 1000.0 : unit == 2 ? 1000000.0 : 1.0;
    bool userGiven = false;
    // Only an interval of exactly 0 leads to the question; a negative one goes straight to the
    // rejection below.
    if (interval == 0.0) {
        double entered = 100.0;
        if (!Asker()) {
            ShowMessage("Sampling interval for the RCE file is not specified in the .PRM file.");
            return 0;
        }
        // A script or another program may not wait for a person to answer.
        if (GetAppServices().IsUnattended()) {
            ShowMessage("Sampling interval for the RCE file is not specified in the .PRM file.\n\nOpen %s from the "
                        "File menu to enter it.",
                        path.c_str());
            return 0;
        }
        if (!Asker()(100, entered))
            return 0;
        // Fractions are cut off, so 0.5 becomes 0; that and an infinite or NaN entry are then
        // rejected by the next check.
        interval = std::isfinite(entered) ? std::trunc(entered) : 0.0;
        // Remembered because it widens the choice of channels below.
        userGiven = true;
    }
    if (!(interval > 0.0)) {
        ShowMessage("Unable to import file %s:\n\nThe sampling interval must be above 0 microseconds.", path.c_str());
        return 0;
    }
    const double frequency = 1000000.0 / interval;
    doc.m_TimestampFrequency = frequency;
    doc.m_StartTick = 0;

    CImportProgress progress;
    // Replaces the last three characters, so run.prm leads to run.dat. The min keeps the
    // subtraction from wrapping on a shorter path.
    const std::string dataPath = path.substr(0, path.size() - std::min<size_t>(3, path.size())) + "dat";
    CQelFileSource data;
    if (!data.Open(dataPath)) {
        GetAppServices().ShowMessage("Unable to open file %s", dataPath.c_str());
        return 0;
    }
    // No frame at all is no recording, as with every other empty data file.
    if (data.Size() == 0) {
        ShowMessage("Unable to load file:\n\nFile '%s' is empty.",
                    std::filesystem::path(dataPath).filename().string().c_str());
        return 0;
    }
    // Frames come in widths of 1, 2, 4, 8 or 16 values, so the active count is rounded up: 3
    // channels use frames of 4 values and 9 use frames of 16.
    const int frameValues = active < 2 ? 1 : active == 2 ? 2 : active <= 4 ? 4 : active <= 8 ? 8 : 16;
    const int64_t frameBytes = 2 * frameValues;
    // Integer division drops a partial last frame, so 1001 bytes of 4-byte frames give 250 frames.
    int64_t frames = data.Size() / frameBytes;
    // A data file cut inside a frame keeps its whole frames, and the report
    // says so.
    std::string problems;
    if (data.Size() % frameBytes != 0)
        AddProblemLine(problems, FormatString("File %s ends inside frame %lld: the file is cut short, and only its "
                                              "first %lld whole frames (of %lld bytes) were read.\r\n",
                                              std::filesystem::path(dataPath).filename().string().c_str(),
                                              static_cast<long long>(frames + 1), static_cast<long long>(frames),
                                              static_cast<long long>(frameBytes)));
    const int64_t fit = UnitsThatFit(data.Size(), frameBytes);
    if (fit >= 0) {
        const int64_t total = frames;
        frames = std::clamp<int64_t>(fit, 1, std::max<int64_t>(1, total));
        ShowWarning("The file is to big to fit into RAM.\nVelmora will import only %d sweeps out of %d",
                    static_cast<int>(frames), static_cast<int>(total));
    }
    if (frames > kMaxTick) {
        ShowMessage("Unable to import file %s:\n\nA channel holds more than 2147483647 samples.", dataPath.c_str());
        return 0;
    }
    // The clock runs at the frame rate, so one frame is one tick.
    doc.m_EndTick = static_cast<int32_t>(frames);

    // A frame has room for frameValues channels; more recorded ones than
    // that are not in the data.
    OwnedChannels owned;
    for (int i = 0; i < kPrmChannels && static_cast<int>(owned.m_All.size()) < frameValues; ++i) {
        // Each channel has an 18-byte entry starting at byte 80, and its first byte is the kind.
        // Kind 3 is always taken, kind 2 only when the interval was entered by hand.
        const int kind = p.UInt8At(80 + 18 * i);
        if (kind == 3 || (kind == 2 && userGiven))
            owned.m_All.push_back(MakeChannel(FormatString("Ch_%02d", i + 1), frequency, 10.0 / 2048.0, frames));
    }
    CBinaryReader r(data);
    std::vector<int16_t> frame(static_cast<size_t>(frameValues));
    // Limits progress updates to roughly a hundred on long files and to every second frame on
    // short ones.
    const int64_t step = std::max<int64_t>(2, frames / 100);
    for (int64_t j = 0; j < frames; ++j) {
        r.ReadInt16s(frame.data(), frameValues);
        // The channels taken above use the frame's values in order from the first, whatever their
        // numbers are. Their count is at most frameValues, so the index stays inside the frame.
        for (size_t c = 0; c < owned.m_All.size(); ++c)
            owned.m_All[c]->m_Samples[static_cast<size_t>(j)] = static_cast<int16_t>(frame[c] - 2048);
        if (j % step == 0 && !progress.Update(static_cast<int>(100 * j / frames)))
            return 0;
    }
    progress.End();
    owned.HandTo(doc);
    if (!problems.empty())
        CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    return 1;
}

} // namespace

// Replaces the earlier callback; an empty one makes ReadPrm refuse files without an interval.
void SetRceIntervalAsker(RceIntervalAsker asker) { Asker() = std::move(asker); }

// Goes straight to ReadDat without looking at the extension; the path serves only for messages.
int ImportDatamaxDat(CQelDoc& doc, IQelByteSource& file, const std::string& path)
{
    try {
        return ReadDat(doc, file, path);
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}

// Sends a .prm path to ImportDatamaxPrm and refuses a .dat one, because those samples cannot be
// read without their parameter file.
int ImportDatamaxDat(CQelDoc& doc, const std::string& path)
{
    const std::string upper = UpperCase(path);
    if (upper.ends_with(".PRM"))
        return ImportDatamaxPrm(doc, path);
    if (upper.ends_with(".DAT")) {
        ShowMessage("Please try to open the corresponding .prm file");
        return 0;
    }
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return ImportDatamaxDat(doc, file, path);
}

int ImportDatamaxPrm(CQelDoc& doc, const std::string& path)
{
    // The two path functions forward to each other on different extensions, .HDR here and .PRM
    // there, so a path is forwarded at most once.
    if (UpperCase(path).ends_with(".HDR"))
        return ImportDatamaxDat(doc, path);
    try {
        return ReadPrm(doc, path);
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}
