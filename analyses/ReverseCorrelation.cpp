/*
 * Averages the stimulus frames shown before the spikes of a variable, as a 3-D matrix of time bin,
 * row and pixel. The settings are read and checked first, then the stimulus text file is read into
 * memory, frame k belonging to reference timestamp k. For each variable, every spike steps back
 * over the earlier references and adds their frames to the bin of their lag; sums divided by
 * counts give the averages. One slice of the matrix becomes the result, and the whole can also go
 * to a text file. That file is written under a temporary name and placed only through the analysis
 * effects.
 */
#include "analyses/ReverseCorrelation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analyses/AnalysisEffects.h"
#include "analyses/AnalysisView.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/BinRule.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

using namespace ParamName;

namespace {

// The largest 3-D average we keep in memory (doubles).
constexpr int64_t kMaxMatrixValues = 50000000;

// A pixel's text as atoi reads it: blanks, a sign, digits up to the first
// other character; 0 without digits. Eight characters at most, so no overflow.
int32_t PixelValue(const char* p, int n)
{
    int i = 0;
    // The cast matters: isspace is undefined for negative char values, which bytes above 127 can
    // be.
    while (i < n && std::isspace(static_cast<unsigned char>(p[i])))
        ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) {
        negative = p[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // The text " 12a" gives 12, "-3" gives -3 and "+" gives 0.
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        value = value * 10 + (p[i] - '0');
    return static_cast<int32_t>(negative ? -value : value);
}

// One line without its end ("\n", or "\r\n" of files written on Windows).
class LineReader {
public:
    explicit LineReader(std::FILE* file) : m_File(file) {}
    ~LineReader() { std::free(m_Buffer); }
    // The buffer is freed by the destructor, so a copy would free it twice.
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool Next()
    {
        // getline allocates and grows the buffer itself and reuses it for the next line, so a
        // pointer from Data() holds only until the next call.
        const ssize_t n = getline(&m_Buffer, &m_Capacity, m_File);
        // The end of the file and a read error both end the lines.
        if (n < 0)
            return false;
        m_Length = static_cast<size_t>(n);
        // The newline goes first, as the carriage return only becomes the last character after
        // that: "12\r\n" shrinks from 4 to 2. A last line without a newline keeps its full length.
        if (m_Length > 0 && m_Buffer[m_Length - 1] == '\n')
            --m_Length;
        if (m_Length > 0 && m_Buffer[m_Length - 1] == '\r')
            --m_Length;
        return true;
    }
    // Not cut at Length(): the line end is still in the buffer, so readers must go by the length.
    const char* Data() const { return m_Buffer; }
    size_t Length() const { return m_Length; }

private:
    // Borrowed; the caller closes it.
    std::FILE* m_File;
    char* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    size_t m_Length = 0;
};

// The checked parameters and what is derived from them. Times and bin are in seconds, m_BinT is
// the bin in ticks.
struct ReverseSettings {
    double m_Bin = 0.1;
    int32_t m_BinT = 1;
    // Set when the bin is not a whole number of ticks; lags are then binned in seconds instead of
    // by dividing by m_BinT.
    bool m_Fractional = false;
    // Number of time bins of the matrix.
    int64_t m_T = 0;
    // What the slice holds fixed: 0 a time bin, 1 a row, 2 a pixel column.
    int m_Display = 0;
    // Index along the fixed dimension, filled in by the calculation and not by the settings
    // reader.
    int64_t m_Slice = 0;
    double m_XMin = 0.0, m_XMax = 4.0, m_YMin = 0.0, m_YMax = 4.0, m_TMin = 0.0, m_TMax = 0.5;
};

// Writes the matrix beside its target and puts it in place only when whole.
class MatrixFile {
public:
    // Covers the early returns: a temporary file that was not placed is removed with the object.
    ~MatrixFile() { Abandon(); }
    int Open(const std::string& target)
    {
        struct stat st {};
        // An existing target must be a regular file, because the final rename would replace a
        // device or a pipe by a file. A target that does not exist yet is fine.
        if (target.empty() || (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
            return 0;
        m_Target = target;
        // mkstemp needs the six X's at the end and overwrites them in place. Staying in the
        // target's directory keeps the later rename within one file system.
        m_Temp = target + ".XXXXXX";
        const int fd = mkstemp(m_Temp.data());
        if (fd < 0)
            return 0;
        m_File = fdopen(fd, "w");
        // fdopen takes over the descriptor only on success, so here it still has to be closed by
        // hand.
        if (!m_File) {
            close(fd);
            unlink(m_Temp.c_str());
            return 0;
        }
        return 1;
    }
    std::FILE* File() const { return m_File; }
    // The file written whole and closed, beside its target.
    int Finish()
    {
        // No file was asked for, which counts as success. m_Finished stays false, so Place() then
        // does nothing.
        if (!m_File)
            return 1;
        // The writes themselves are not checked one by one. The flush brings out what is still
        // buffered, and ferror remembers a failure of any earlier write.
        const bool ok = std::fflush(m_File) == 0 && !std::ferror(m_File);
        std::fclose(m_File);
        m_File = nullptr;
        m_Finished = ok;
        if (!ok)
            unlink(m_Temp.c_str());
        return ok ? 1 : 0;
    }
    // The finished file in its target's place.
    void Place()
    {
        // rename replaces an existing target in one step, so a reader sees either the old file or
        // the whole new one. If it fails, the temporary file is removed and the target stays.
        if (m_Finished && std::rename(m_Temp.c_str(), m_Target.c_str()) != 0)
            unlink(m_Temp.c_str());
        // The temporary name is gone now, so the destructor must not try to remove it.
        m_Finished = false;
    }
    // Can be called in any state and more than once: it handles a file still open, one finished
    // but not placed, and none at all.
    void Abandon()
    {
        if (m_File) {
            std::fclose(m_File);
            m_File = nullptr;
            unlink(m_Temp.c_str());
        }
        if (m_Finished)
            unlink(m_Temp.c_str());
        m_Finished = false;
    }

private:
    std::FILE* m_File = nullptr;
    bool m_Finished = false;
    std::string m_Target;
    std::string m_Temp;
};

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

// An integer parameter given as a number: truncated, or `bad` when it is not
// a finite number in the int range.
int TruncatedInt(const ParList& params, ParameterName name, double fallback, int bad)
{
    // Truncates toward zero, so 16.9 gives 16.
    const double v = std::trunc(GetParameterDouble(params, name, fallback));
    // Written as a negated range so that NaN, which fails both comparisons, also gives `bad`.
    // Converting such a value to int would be undefined.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return bad;
    return static_cast<int>(v);
}

} // namespace

// The caller owns the returned file and must close it; null means it could not be opened or is not
// a regular file.
std::FILE* OpenRegularFileForReading(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // Non-blocking so that a FIFO cannot hold the program before it is refused.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Asks the open descriptor, not the path, so what is checked is what will be read even if the
    // path changes meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    // Non-blocking mode was wanted only for the open.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "r");
    if (!file)
        close(fd);
    return file;
}

// Reads the file twice: the first pass checks the line lengths and counts the rows, the second
// parses only the frames that are needed. The layout's values must be at least 1, as the row count
// is divided by m_Rows. On failure the reason is in `error`.
int ReadStimulusFrames(std::FILE* file, const StimulusLayout& layout, int64_t maxFrames, StimulusFrames& frames,
                       std::string& error)
{
    frames = StimulusFrames();
    const int64_t expected = static_cast<int64_t>(layout.m_CharsPerPixel) * layout.m_Pixels;
    std::rewind(file);
    LineReader lines(file);
    int64_t nonEmpty = 0;
    // Counts from 0 and includes the empty lines, so the number in the message is a position in
    // the file and not a row of a frame.
    for (int64_t number = 0; lines.Next(); ++number) {
        if (lines.Length() == 0)
            continue;
        if (static_cast<int64_t>(lines.Length()) != expected) {
            error = FormatString("Incorrect line length: line %lld, length=%lld, expected length: %lld",
                                 static_cast<long long>(number), static_cast<long long>(lines.Length()),
                                 static_cast<long long>(expected));
            return 0;
        }
        ++nonEmpty;
    }
    // Rows left over after the last whole frame are ignored: 35 rows at 16 per frame make 2
    // frames. This is the number in the file, which can be larger than the number of frames read.
    frames.m_FileFrames = nonEmpty / layout.m_Rows;
    if (frames.m_FileFrames == 0) {
        error = "No frames in the stimulus file.";
        return 0;
    }
    // Every pixel took at least one character of the file, so this fits.
    const int64_t wanted = std::min(frames.m_FileFrames, std::max<int64_t>(maxFrames, 0));
    // Frames lie one after another, each row by row from the file's top, so frame r starts at r *
    // perFrame.
    const int64_t perFrame = static_cast<int64_t>(layout.m_Rows) * layout.m_Pixels;
    frames.m_Values.reserve(static_cast<size_t>(wanted * perFrame));
    std::rewind(file);
    int64_t rowsRead = 0;
    while (rowsRead < wanted * layout.m_Rows && lines.Next()) {
        if (lines.Length() == 0)
            continue;
        if (static_cast<int64_t>(lines.Length()) != expected)
            break; // the file changed between the passes
        for (int j = 0; j < layout.m_Pixels; ++j)
            frames.m_Values.push_back(
                PixelValue(lines.Data() + static_cast<size_t>(j) * layout.m_CharsPerPixel, layout.m_CharsPerPixel));
        ++rowsRead;
    }
    // If the second pass ended early, the missing pixels become 0. The size therefore always
    // matches the frames asked for, and the calculation can index it without checks.
    frames.m_Values.resize(static_cast<size_t>(wanted * perFrame), 0);
    return 1;
}

namespace {

// The reference, the stimulus layout and the settings, each refused with
// its reason; tMinT is Time Min in ticks.
int ReadReverseSettings(CQelDoc& doc, const ParList& params, CPar*& reference, StimulusLayout& layout,
                        ReverseSettings& s, int64_t& tMinT)
{
    const int refIndex = GetParameterInt(params, kReference, doc.m_DefaultReferenceIndex);
    if (refIndex < 0 || refIndex >= doc.GetReferenceVarCount() || !doc.GetReferenceVar(refIndex)) {
        ShowMessage("Invalid Reference Event.");
        return 0;
    }
    reference = doc.GetReferenceVar(refIndex);
    if (!reference->IsEventOrInterval()) {
        doc.m_LastError = "Invalid Reference Event.";
        return 0;
    }

    // The fallback 0 for unusable numbers is outside the ranges checked below, so they are refused
    // there with the proper message.
    layout.m_CharsPerPixel = TruncatedInt(params, kCharPerPixel, 1.0, 0);
    layout.m_Pixels = TruncatedInt(params, kPixelsInRow, 16.0, 0);
    layout.m_Rows = TruncatedInt(params, kRowsInImage, 16.0, 0);
    s.m_XMin = GetParameterDouble(params, kXMinDeg, 0.0);
    s.m_XMax = GetParameterDouble(params, kXMaxDeg, 4.0);
    s.m_YMin = GetParameterDouble(params, kYMinDeg, 0.0);
    s.m_YMax = GetParameterDouble(params, kYMaxDeg, 4.0);
    s.m_TMin = GetParameterDouble(params, kTimeMinSec, 0.0);
    s.m_TMax = GetParameterDouble(params, kTimeMaxSec, 0.5);
    s.m_Bin = GetParameterDouble(params, kTimeBinSec, 0.02);
    s.m_Display = GetParameterInt(params, kDisplay, 0);

    const double tick = doc.TickDuration();
    // The first test also catches NaN. The last refuses a bin that converts to 0 ticks, which
    // would be a divisor further down.
    if (!(s.m_Bin > 0.0) || s.m_Bin < tick || !std::isfinite(s.m_Bin) || doc.SecondsToTicks(s.m_Bin) < 1) {
        doc.m_LastError = InvalidBinText(doc);
        return 0;
    }
    s.m_BinT = doc.SecondsToTicks(s.m_Bin);
    // The relative tolerance absorbs rounding. At 10000 ticks per second a bin of 0.02 s is
    // exactly 200 ticks, so not fractional; 0.00025 s is 2.5 ticks, which no whole number matches.
    s.m_Fractional = std::fabs(doc.TicksToSeconds(s.m_BinT) - s.m_Bin) / s.m_Bin > 0.00001;
    tMinT = doc.SecondsToTicks(s.m_TMin);
    const int64_t tMaxT = doc.SecondsToTicks(s.m_TMax);
    if (!(tMinT < tMaxT) || !std::isfinite(s.m_TMin) || !std::isfinite(s.m_TMax)) {
        doc.m_LastError = "Invalid Time Min, Time Max\nTime Max should be greater than Time Min + Bin";
        return 0;
    }
    // Rounded up, so a last partial bin counts as one. With 200 ticks per bin, 0 to 0.5 s at 10000
    // ticks per second gives (5000 + 199) / 200 = 25 bins, and 0 to 0.51 s gives 26.
    s.m_T = s.m_Fractional ? static_cast<int64_t>(std::ceil(binrule::SpanQuotient(s.m_TMin, s.m_TMax, s.m_Bin)))
                           : (tMaxT - tMinT + s.m_BinT - 1) / s.m_BinT;
    if (layout.m_CharsPerPixel < 1 || layout.m_CharsPerPixel > 8) {
        doc.m_LastError =
            "Invalid 'Characters per Pixel' parameter\n'Characters per Pixel' should be between 1 and 8";
        return 0;
    }
    if (layout.m_Pixels < 1 || layout.m_Pixels > 100000) {
        doc.m_LastError = "Invalid 'Number of Pixels' parameter\n";
        return 0;
    }
    if (layout.m_Rows < 1 || layout.m_Rows > 100000) {
        doc.m_LastError = "Invalid 'Number of Rows' parameter\n";
        return 0;
    }
    // Computed after the range checks, so it is neither zero nor too large for the division below.
    const int64_t image = static_cast<int64_t>(layout.m_Rows) * layout.m_Pixels;
    // Divides the limit instead of multiplying, so a huge bin count cannot overflow. With 16 x 16
    // pixels the limit is 50000000 / 256 = 195312 time bins.
    if (s.m_T < 1 || s.m_T > kMaxMatrixValues / image) {
        doc.m_LastError = FormatString("The 3D matrix of %lld time bins x %d rows x %d pixels is too large.",
                                       static_cast<long long>(s.m_T), layout.m_Rows, layout.m_Pixels);
        return 0;
    }
    return 1;
}

} // namespace

int CheckReverseCorrelation(CQelDoc& doc, const ParList& params)
{
    CPar* reference = nullptr;
    StimulusLayout layout;
    ReverseSettings s;
    int64_t tMinT = 0;
    return ReadReverseSettings(doc, params, reference, layout, s, tMinT);
}

int CalcReverseCorrelation(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                           CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;

    CPar* reference = nullptr;
    StimulusLayout layout;
    ReverseSettings s;
    int64_t tMinT = 0;
    if (!ReadReverseSettings(doc, params, reference, layout, s, tMinT))
        return 0;
    const int64_t image = static_cast<int64_t>(layout.m_Rows) * layout.m_Pixels;
    const double sliceAt = GetParameterDouble(params, kShowSliceAt, 0.2);
    const std::string stimulusPath = GetParameterString(params, kStimSequenceFile, "");
    const int saveMatrix = GetParameterInt(params, kSave3DMatrix, 0);
    const std::string savePath = GetParameterString(params, kSaveFile, "");

    // Shared because the effects registered at the end hold on to it after this function has
    // returned.
    auto matrix = std::make_shared<MatrixFile>();
    MatrixFile& matrixFile = *matrix;
    // Opened before the long work, so an unusable path is refused at once.
    if (saveMatrix && !matrixFile.Open(savePath)) {
        doc.m_LastError = "Unable to open file to save 3D matrix";
        return 0;
    }
    const std::unique_ptr<std::FILE, FileCloser> stimulus(OpenRegularFileForReading(stimulusPath));
    if (!stimulus) {
        doc.m_LastError = "Unable to open stimulus image file";
        return 0;
    }
    // The frames follow the reference's timestamps by position.
    if (!TimestampsInOrder(reference)) {
        doc.m_LastError = OutOfOrderText(reference);
        return 0;
    }
    StimulusFrames frames;
    std::string error;
    const int refCount = static_cast<int>(reference->m_Timestamps.size());
    // No more frames than reference timestamps are kept, as the rest could not be matched to a
    // time.
    if (!ReadStimulusFrames(stimulus.get(), layout, refCount, frames, error)) {
        doc.m_LastError = error;
        return 0;
    }
    // Only pairs of a timestamp and a frame can be used; surplus on either side is ignored.
    const int n = static_cast<int>(std::min<int64_t>(refCount, frames.m_FileFrames));

    const double dx = (s.m_XMax - s.m_XMin) / layout.m_Pixels;
    const double dy = (s.m_YMax - s.m_YMin) / layout.m_Rows;
    // Kept as a double until its range is checked. With Y from 0 to 4 and 16 rows, dy is 0.25 and
    // a slice at 1.1 falls in row 4.
    double slice = -1.0;
    if (s.m_Display == 0)
        slice = s.m_Fractional ? std::trunc(binrule::SpanQuotient(s.m_TMin, sliceAt, s.m_Bin))
                               : static_cast<double>((static_cast<int64_t>(doc.SecondsToTicks(sliceAt)) - tMinT) /
                                                     s.m_BinT);
    else if (s.m_Display == 1)
        slice = std::trunc((sliceAt - s.m_YMin) / dy);
    else if (s.m_Display == 2)
        slice = std::trunc((sliceAt - s.m_XMin) / dx);
    const double sliceLimit = s.m_Display == 0   ? static_cast<double>(s.m_T)
                              : s.m_Display == 1 ? layout.m_Rows
                                                 : layout.m_Pixels;
    // The negated test also refuses NaN, which a zero Y or X range can produce, before the
    // conversion to an integer.
    if (!(slice >= 0.0 && slice < sliceLimit) || s.m_Display < 0 || s.m_Display > 2) {
        doc.m_LastError = "Invalid Slice parameter\n";
        return 0;
    }
    s.m_Slice = static_cast<int64_t>(slice);

    const int64_t T = s.m_T;
    const int rows = layout.m_Rows;
    const int pixels = layout.m_Pixels;
    // How many frames were added to each time bin, the divisor of its sums.
    std::vector<double> w(static_cast<size_t>(T));
    std::vector<double> sums(static_cast<size_t>(T * image));
    const int32_t* ref = reference->m_Timestamps.data();
    const double frequency = doc.GetTimestampFrequency();
    // Matrix row i of time bin t, pixel j.
    auto at = [&](int64_t t, int i, int j) -> double {
        const double count = w[static_cast<size_t>(t)];
        // A bin no spike reached gives 0 instead of a division by zero.
        if (count == 0.0)
            return 0.0;
        return sums[static_cast<size_t>((t * rows + i) * pixels + j)] / count;
    };

    // Set once Esc is seen: the run returns with what it made dropped.
    bool stopped = false;
    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        // Both arrays are reused for all the variables and must start from zero for each.
        std::fill(w.begin(), w.end(), 0.0);
        std::fill(sums.begin(), sums.end(), 0.0);
        const bool points = var->IsEventOrInterval();
        if (points && n > 0) {
            GetAppServices().PumpMessages();
            stopped = CalculationStopped();
            if (stopped)
                break;
            int a = 0;
            // The work since the last look at Esc: a frame added costs its
            // pixels, a step back over the events one.
            std::uint64_t pending = 0;
            constexpr std::uint64_t kLookEvery = 1u << 14;
            const OrderedTicks spikes(var->m_Timestamps);
            for (const int32_t spike : spikes.Ticks()) {
                // Starts from the previous spike's result, so the references are not searched from
                // the beginning each time. This needs both the spikes and the references in
                // ascending order.
                a = FindFirstAtOrAfter(ref, n, spike, a);
                // Past the last reference the search gives n, so the walk starts at the last one.
                // With references 100, 200, 300 and a spike at 250, it starts at 300, skips it as
                // later than the spike, then takes lags 50 and 150.
                int r = std::min(a, n - 1);
                for (; r >= 0; --r) {
                    pending += static_cast<std::uint64_t>(image) + 1;
                    // With 256 pixels a step counts 257, so Esc is looked at after every 64 steps.
                    if (pending >= kLookEvery) {
                        stopped = CalculationStopped(pending);
                        pending = 0;
                        if (stopped)
                            break;
                    }
                    if (ref[r] > spike)
                        continue;
                    const int64_t offset = static_cast<int64_t>(spike) - ref[r];
                    const int64_t d = s.m_Fractional
                                          ? static_cast<int64_t>(binrule::TickBin(offset, frequency, s.m_Bin))
                                          : offset / s.m_BinT;
                    // Going back, the lags only grow, so the remaining references are out of reach
                    // too.
                    if (d >= T)
                        break;
                    // Time bins run from the longest lag to the shortest: with T = 25 and 200
                    // ticks per bin, a lag of 450 ticks gives d = 2 and lands in bin 22.
                    const int64_t t = T - 1 - d;
                    // One count per pair of spike and frame, so a spike adds to as many bins as
                    // there are frames in its reach, and several frames may share a bin.
                    w[static_cast<size_t>(t)] += 1.0;
                    const int32_t* frame = frames.m_Values.data() + static_cast<size_t>(r) * static_cast<size_t>(image);
                    double* target = sums.data() + static_cast<size_t>(t * image);
                    // The frame's top row is the matrix's last row.
                    for (int fileRow = 0; fileRow < rows; ++fileRow) {
                        const int32_t* src = frame + static_cast<size_t>(fileRow) * pixels;
                        // With 16 rows, file row 0 goes to matrix row 15.
                        double* dst = target + static_cast<size_t>(rows - 1 - fileRow) * pixels;
                        for (int j = 0; j < pixels; ++j)
                            dst[j] += src[j];
                    }
                }
                // The break above leaves only the walk over the references; the flag is tested
                // again at each outer loop.
                if (stopped)
                    break;
            }
            if (stopped)
                break;
        }
        // Plain comma-separated text without a header: one line per row, the rows of a time bin
        // together, and the variables one after another.
        if (std::FILE* out = matrixFile.File()) {
            for (int64_t t = 0; t < T && !stopped; ++t)
                for (int i = 0; i < rows; ++i) {
                    for (int j = 0; j < pixels; ++j)
                        std::fputs(FormatString(j + 1 < pixels ? "%.5f," : "%.5f\n", at(t, i, j)).c_str(), out);
                    // A value written costs some hundred additions.
                    if (CalculationStopped(static_cast<std::uint64_t>(pixels) * 128)) {
                        // The break leaves the loop over the rows; the loop over the time bins
                        // ends through its own test of the flag.
                        stopped = true;
                        break;
                    }
                }
            if (stopped)
                break;
        }

        // The group holds a section with the slice's columns as its first entry, followed by the
        // numbers.
        auto* group = new CPar(var->m_Name.c_str(), PAR_LIST);
        group->m_pVar = var;
        auto* section = new CPar(var->m_Name.c_str(), PAR_LIST);
        if (s.m_Display == 0) {
            // A fixed time bin: one column per pixel, with a value for each row.
            for (int j = 0; j < pixels; ++j) {
                auto* column = new CPar(FormatString("%s\npixel%03d", var->m_Name.c_str(), j + 1).c_str(), rows, 0.0, 1.0, 0);
                for (int i = 0; i < rows; ++i)
                    column->m_Values[static_cast<size_t>(i)] = at(s.m_Slice, i, j);
                section->m_SubValues.push_back(column);
            }
        } else if (s.m_Display == 1) {
            // A fixed row: one column per pixel, with a value for each time bin.
            for (int j = 0; j < pixels; ++j) {
                auto* column = new CPar(FormatString("%s\nbin%03d", var->m_Name.c_str(), j + 1).c_str(),
                                        static_cast<int>(T), 0.0, 1.0, 0);
                for (int64_t t = 0; t < T; ++t)
                    column->m_Values[static_cast<size_t>(t)] = at(t, static_cast<int>(s.m_Slice), j);
                section->m_SubValues.push_back(column);
            }
        } else {
            // A fixed pixel: one column per row, with a value for each time bin.
            for (int i = 0; i < rows; ++i) {
                auto* column = new CPar(FormatString("%s\nbin%03d", var->m_Name.c_str(), i + 1).c_str(),
                                        static_cast<int>(T), 0.0, 1.0, 0);
                for (int64_t t = 0; t < T; ++t)
                    column->m_Values[static_cast<size_t>(t)] = at(t, i, static_cast<int>(s.m_Slice));
                section->m_SubValues.push_back(column);
            }
        }
        group->m_SubValues.push_back(section);
        if (s.m_Display == 0) {
            AddNumber(group, "XMin", s.m_XMin);
            AddNumber(group, "XMax", s.m_XMax);
            AddNumber(group, "YMin", s.m_YMin);
            AddNumber(group, "YMax", s.m_YMax);
            // The references that have a frame, not all the reference's timestamps.
            AddNumber(group, "RefCount", n);
            group->m_Low = s.m_YMin;
            group->m_High = s.m_YMax;
        } else {
            // Both remaining displays have time on the Y axis; X is the stimulus dimension that is
            // not fixed.
            const bool byRow = s.m_Display == 1;
            AddNumber(group, "XMin", byRow ? s.m_XMin : s.m_YMin);
            AddNumber(group, "XMax", byRow ? s.m_XMax : s.m_YMax);
            AddNumber(group, "YMin", s.m_TMin);
            AddNumber(group, "YMax", s.m_TMax);
            AddNumber(group, "RefCount", n);
            if (!byRow) {
                AddNumber(group, ResultName::kColorScaleMin, s.m_YMin);
                AddNumber(group, ResultName::kColorScaleMax, s.m_YMax);
            }
            group->m_Low = s.m_TMin;
            group->m_High = s.m_TMax;
        }
        // All the variable's timestamps, including those that had no frame within reach.
        AddNumber(group, "Spikes", points ? static_cast<double>(var->m_Timestamps.size()) : 0.0);
        results.push_back(group);
    }

    // A stopped run leaves the matrix file as it was; a whole one puts it in
    // place when the computation is whole.
    if (stopped || CalculationStopped())
        return 0;
    // Has to come before the effects are registered, as Place() acts only on a finished file.
    // Without a matrix file it succeeds at once.
    if (!matrixFile.Finish()) {
        doc.m_LastError = "Unable to open file to save 3D matrix";
        // The groups are already in the results, so a failed write has to take them out again.
        DiscardResults(results, firstGraph);
        return 0;
    }
    // The target is not touched here: the first function puts the file in place, the second
    // removes it. Each holds its own share of the object, which keeps the temporary file until one
    // of them runs or both are dropped.
    CAnalysisEffects::Add([matrix] { matrix->Place(); }, [matrix] { matrix->Abandon(); });
    SendResultsToMatlabIfAsked(params, results, 4, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
