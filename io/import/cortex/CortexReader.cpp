/*
 * Turns a run of trials into events, spike trains, markers and two eye channels in one forward
 * pass. The path overload of ImportCortex opens the file and passes it to the byte-source
 * overload, which runs ReadCortex and turns exceptions into a report. The first complete trial
 * fixes the clock and decides whether eye channels exist; later trials only append. Variables stay
 * in unique_ptrs until the loop is over, so a cancelled or failed read puts none of them in the
 * document.
 */
#include "io/import/cortex/CortexReader.h"

#include <algorithm>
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

namespace {

// Also the smallest file accepted, and the amount that must remain before another header is read.
constexpr int64_t kTrialHeaderBytes = 26;
// Ticks are stored as int32 but computed in int64, so that each can be compared with this limit
// before it is narrowed.
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();
constexpr double kEyeFactor = 4.8828125;

using Owned = std::unique_ptr<CPar>;

// The fields keep the order given here, and ReadCortex fills them by index, so the names and the
// values pushed for them must stay in step. A marker needs one string in each field for each
// timestamp.
Owned MakeMarker(const char* name, std::initializer_list<const char*> fields)
{
    auto marker = std::make_unique<CPar>(name, 0.0, 0);
    for (const char* f : fields)
        marker->m_SubValues.push_back(new CPar(f, 0, 0.0, 1.0, 0));
    return marker;
}

// Returns 1 on success and 0 after a message or a cancel. A damaged tail does not fail the import:
// the trials before it are kept and the damage goes into the report.
int ReadCortex(CQelDoc& doc, IQelByteSource& file, const std::string& path)
{
    const int64_t size = file.Size();
    if (size < kTrialHeaderBytes) {
        ShowMessage("File is too short to be a valid Cortex data file");
        return 0;
    }
    doc.m_StartTick = 0;
    // Latest event tick over all trials so far. It only grows, and both the stop event and the
    // next trial's start are derived from it.
    int64_t end = 0;
    Owned strobed = MakeMarker("Strobed", {"Code"});
    Owned trial = MakeMarker("Trial", {"Condition", "Repeat", "Block", "Trial_no", "Exp_Response", "Response",
                                      "Response_Err"});
    Owned nr1, nr2, start, stop, eye1, eye2;
    std::map<int, Owned> codes;
    std::string problems;
    CImportProgress progress;
    CBinaryReader r(file);
    double frequency = 0.0;
    // Start of the current trial on the common time axis, in ticks; event times in the file are
    // relative to it.
    int64_t s = 0;
    bool first = true;
    std::vector<int32_t> times;
    std::vector<int16_t> codeValues;
    std::vector<int16_t> eye;
    int64_t missing = 0; // bytes of the last trial that the file lacks
    while (r.Remaining() > 0) {
        const int64_t at = r.Position();
        if (r.Remaining() < kTrialHeaderBytes) {
            AddProblemLine(problems, FormatString("The file ends inside the header of a trial at file position "
                                                  "%lld\r\n",
                                                  static_cast<long long>(at)));
            break;
        }
        const CBinaryRecord h = r.ReadRecord(kTrialHeaderBytes);
        // Byte lengths of the four blocks that follow the header, in file order: event times,
        // event codes, eye samples and the skipped block.
        const int64_t t = h.UInt16At(10);
        const int64_t c = h.UInt16At(12);
        const int64_t e = h.UInt16At(14);
        const int64_t p = h.UInt16At(16);
        // Checked before anything is appended, so a trial goes in whole or not at all and the
        // parallel lists keep equal lengths.
        if (r.Remaining() < t + c + e + p) {
            missing = t + c + e + p - r.Remaining();
            AddProblemLine(problems, FormatString("The trial at file position %lld runs past the end of the file and "
                                                  "is left out\r\n",
                                                  static_cast<long long>(at)));
            break;
        }
        if (!progress.Update(static_cast<int>(100 * at / size)))
            return 0;
        const int eyeInterval = h.UInt8At(18);
        // A resolution of 0 counts as 1, giving 1000 ticks per second; a resolution of 4 gives
        // 4000. The resolution bytes of later trials are not looked at, since all trials share
        // this clock.
        if (first) {
            first = false;
            const int resolution = h.UInt8At(19);
            frequency = (resolution == 0 ? 1 : resolution) * 1000.0;
            doc.m_TimestampFrequency = frequency;
            strobed->m_Value = frequency;
            trial->m_Value = frequency;
            nr1 = std::make_unique<CPar>("nr_01", frequency, 0);
            nr2 = std::make_unique<CPar>("nr_02", frequency, 0);
            start = std::make_unique<CPar>("TrialStart", frequency, 0);
            stop = std::make_unique<CPar>("TrialStop", frequency, 0);
            // A zero interval would divide by zero below. An interval of 4 gives 250 samples per
            // second. If the first trial has no eye data, both channels stay null and later eye
            // blocks are read but dropped.
            if (e != 0 && eyeInterval != 0) {
                for (Owned* v : {&eye1, &eye2}) {
                    *v = std::make_unique<CPar>(v == &eye1 ? "eog_01" : "eog_02", PAR_CONTINUOUS);
                    (*v)->m_Value = frequency;
                    (*v)->SetSamplingRate(1000.0 / eyeInterval);
                    (*v)->m_ADFactor = kEyeFactor;
                }
            }
        }
        if (s > kMaxTick) {
            AddProblemLine(problems, FormatString("The trial at file position %lld starts after tick 2147483647 and "
                                                  "the rest of the file is left out\r\n",
                                                  static_cast<long long>(at)));
            break;
        }
        const auto tick = static_cast<int32_t>(s);
        start->m_Timestamps.push_back(tick);
        trial->m_Timestamps.push_back(tick);
        // Same order as the field names given to MakeMarker above. The signed fields can be
        // negative: -1 is written as -0001.
        const int values[7] = {h.Int16At(2), h.UInt16At(4), h.UInt16At(6), h.UInt16At(8),
                               h.Int16At(20), h.Int16At(22), h.Int16At(24)};
        for (int k = 0; k < 7; ++k)
            trial->m_SubValues[static_cast<size_t>(k)]->m_Strings.push_back(FormatString("%05d", values[k]));

        // Only whole 4-byte times are read; the skip of the remainder keeps the reader aligned
        // with the code block. The other blocks do the same with their odd byte.
        times.resize(static_cast<size_t>(t / 4));
        r.ReadInt32s(times.data(), t / 4);
        r.Skip(t % 4);
        codeValues.resize(static_cast<size_t>(c / 2));
        r.ReadInt16s(codeValues.data(), c / 2);
        r.Skip(c % 2);
        // Times and codes are paired by index, and a surplus on either side is ignored: 40 bytes
        // of times and 18 of codes make 9 events.
        const size_t events = std::min(times.size(), codeValues.size());
        for (size_t i = 0; i < events; ++i) {
            const int64_t when = s + times[i];
            // Only this event is dropped and reported; the rest of the trial is still read, and
            // end is not moved by it.
            if (when < 0 || when > kMaxTick) {
                AddTimestampOverflowError(problems, codeValues[i], at);
                continue;
            }
            const auto et = static_cast<int32_t>(when);
            const int code = codeValues[i];
            // Codes 1 and 2 have their own spike trains. Other codes below 999, including 0 and
            // negative ones, become strobed markers, and each code from 999 up gets a train of its
            // own.
            if (code == 1 || code == 2) {
                (code == 1 ? nr1 : nr2)->m_Timestamps.push_back(et);
            } else if (code < 999) {
                strobed->m_Timestamps.push_back(et);
                strobed->m_SubValues[0]->m_Strings.push_back(FormatString("%05d", code));
            } else {
                // The lookup inserts an empty pointer for a new code, which is filled at once. The
                // map's order later puts these trains into the document by rising code.
                Owned& v = codes[code];
                if (!v)
                    v = std::make_unique<CPar>(FormatString("nr_%02d", code).c_str(), frequency, 0);
                v->m_Timestamps.push_back(et);
            }
            end = std::max(end, when);
        }
        eye.resize(static_cast<size_t>(e / 2));
        r.ReadInt16s(eye.data(), e / 2);
        r.Skip(e % 2);
        // Each trial is one fragment: its start tick, and the index of its first sample in m_Ends.
        // The closing sample count is added after the loop.
        if (eye1 && !eye.empty()) {
            for (Owned* v : {&eye1, &eye2}) {
                (*v)->m_Timestamps.push_back(tick);
                (*v)->m_Ends.push_back(static_cast<int32_t>((*v)->m_Samples.size()));
            }
            for (size_t i = 0; i < eye.size(); ++i)
                (i % 2 == 0 ? eye1 : eye2)->m_Samples.push_back(eye[i]);
        }
        r.Skip(p);
        stop->m_Timestamps.push_back(static_cast<int32_t>(std::min(end + 1, kMaxTick)));
        // One second of ticks separates the last event from the next trial. At 1000 ticks per
        // second, a last event at 2500 puts the stop at 2501 and the next start at 3500.
        s = end + static_cast<int64_t>(frequency);
    }
    progress.End();
    if (!start) {
        // Only the first trial's data can leave nothing read.
        ShowMessage("Unable to import file %s:\n\nThe first trial is incomplete: the file ends %lld bytes before "
                    "the end of its data.",
                    path.c_str(), static_cast<long long>(missing));
        return 0;
    }
    doc.m_EndTick = static_cast<int32_t>(std::min(end + 1, kMaxTick));
    doc.m_Events.push_back(start.release());
    doc.m_Events.push_back(stop.release());
    // The total sample count closes the last fragment, so m_Ends has one entry more than there are
    // fragments.
    for (Owned* v : {&eye1, &eye2}) {
        if (!*v)
            continue;
        (*v)->m_Ends.push_back(static_cast<int32_t>((*v)->m_Samples.size()));
        (*v)->UpdateSampleStats();
        doc.m_Continuous.push_back(v->release());
    }
    // Trains without spikes are not handed over and are freed with their pointers.
    for (Owned* v : {&nr1, &nr2})
        if (!(*v)->m_Timestamps.empty())
            doc.m_Neurons.push_back(v->release());
    for (auto& [code, v] : codes)
        if (!v->m_Timestamps.empty())
            doc.m_Neurons.push_back(v.release());
    if (!strobed->m_Timestamps.empty()) {
        strobed->PadMarkerNumbers(0);
        doc.m_Markers.push_back(strobed.release());
    }
    if (!trial->m_Timestamps.empty()) {
        trial->PadMarkerNumbers(3);
        doc.m_Markers.push_back(trial.release());
    }
    // Shown for a partly read file as well, which still counts as a successful import.
    if (!problems.empty())
        CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    return 1;
}

} // namespace

int ImportCortex(CQelDoc& doc, IQelByteSource& file, const std::string& path)
{
    // Variables built before an exception are freed as ReadCortex unwinds.
    try {
        return ReadCortex(doc, file, path);
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
}

int ImportCortex(CQelDoc& doc, const std::string& path)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return ImportCortex(doc, file, path);
}
