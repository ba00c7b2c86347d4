// Copying the selected variables of one document into another, converting
// their times from the source's ticks to the target's.
#include "document/QelDoc.h"

#include "document/DocApp.h"
#include "document/DocHost.h"
#include "document/Par.h"
#include "document/ParData.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The one conversion: the target's SecondsToTicks of the source's
// TicksToSeconds, kept in 64 bits so that a tick beyond the 32-bit range is
// seen rather than saturated.
inline double ConvertedTick(int32_t tick, double from, double to)
{
    // Rounds to the nearest tick, with halves going up. From 40000 to 10000, tick 5 gives 1.25 and
    // becomes 1, and tick 3 gives 0.75 and also becomes 1. Distinct times can therefore fall
    // together, which is why the callers look for duplicates afterwards.
    const double x = (tick / from) * to;
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1.0 : f;
}

// Converts every tick; keep[i] is 0 for a tick that does not fit. keep stays
// empty when all fit, which is the usual case and costs one pass.
size_t ConvertTicks(const std::vector<int32_t>& in, double from, double to, std::vector<int32_t>& out,
                    std::vector<uint8_t>& keep)
{
    const size_t n = in.size();
    out.resize(n);
    keep.clear();
    // Both limits are exact as doubles, so the range test has no rounding of its own.
    constexpr double lo = static_cast<double>(INT32_MIN);
    constexpr double hi = static_cast<double>(INT32_MAX);
    size_t bad = 0;
    const int32_t* src = in.data();
    int32_t* dst = out.data();
    for (size_t i = 0; i < n; ++i) {
        const double r = ConvertedTick(src[i], from, to);
        const bool fits = r >= lo && r <= hi;
        bad += fits ? 0 : 1;
        // A double outside the int32_t range must not be cast, so a tick that does not fit is
        // stored as 0 until the caller removes it through keep.
        dst[i] = static_cast<int32_t>(fits ? r : 0.0);
    }
    if (bad == 0)
        return 0;
    // This second pass repeats the same conversion and range test, so the zeros in keep number
    // exactly bad.
    keep.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double r = ConvertedTick(src[i], from, to);
        keep[i] = r >= lo && r <= hi ? 1 : 0;
    }
    return bad;
}

// Removes the entries whose keep flag is 0, each entry `block` values long.
template <class T> void DropEntries(std::vector<T>& values, const std::vector<uint8_t>& keep, size_t block)
{
    // Does nothing unless there are exactly block values for each flag, since the flags could not
    // be matched to entries otherwise.
    if (block == 0 || values.size() != keep.size() * block)
        return;
    size_t to = 0;
    for (size_t i = 0; i < keep.size(); ++i) {
        if (!keep[i])
            continue;
        // Kept entries slide towards the front, and an entry already in place is skipped because a
        // range must not be moved onto itself. With block 2 and flags 1, 0, 1, values a b c d e f
        // become a b e f: the third entry moves to index 2 and the resize cuts the rest.
        if (to != i)
            std::move(values.begin() + static_cast<ptrdiff_t>(i * block),
                      values.begin() + static_cast<ptrdiff_t>((i + 1) * block),
                      values.begin() + static_cast<ptrdiff_t>(to * block));
        ++to;
    }
    values.resize(to * block);
}

// Removes whole fragments of a continuous copy: their start ticks, their
// samples, and the start indexes of the fragments after them.
void DropFragments(CPar& copy, const std::vector<uint8_t>& keep)
{
    const size_t count = keep.size();
    std::vector<int32_t> ticks;
    std::vector<int32_t> starts;
    std::vector<int16_t> samples;
    // The list starts with 0 and gains the running sample count after each kept fragment, so it
    // ends with the total. Fragments of 3, 2 and 4 samples with the middle one dropped give 0, 3,
    // 7.
    starts.push_back(0);
    for (size_t f = 0; f < count; ++f) {
        if (!keep[f])
            continue;
        const pardata::FragmentBounds bounds(copy);
        const auto f64 = static_cast<int64_t>(f);
        ticks.push_back(copy.m_Timestamps[f]);
        samples.insert(samples.end(), copy.m_Samples.begin() + bounds.Start(f64),
                       copy.m_Samples.begin() + bounds.End(f64));
        starts.push_back(static_cast<int32_t>(samples.size()));
    }
    // The swaps wait until the loop is over, because the bounds are read from the copy's old
    // arrays for each fragment.
    copy.m_Timestamps.swap(ticks);
    copy.m_Ends.swap(starts);
    copy.m_Samples.swap(samples);
}

void ReportDropped(std::string& report, const std::string& name, size_t dropped, const char* what)
{
    report += FormatString("Variable '%s':\r\n      %zu %s beyond the time range of this file and removed\r\n",
                           name.c_str(), dropped, what);
}

// One tick past the last time of a copy, at most the largest tick.
void RaiseEndTick(int32_t& endTick, int64_t lastTick)
{
    // The end tick can only grow. The 64-bit argument lets the addition pass the largest 32-bit
    // tick before the clamp.
    endTick = std::max(endTick, pardata::ClampTick(lastTick + 1));
}

} // namespace

// Fills the copy's timestamps and returns 0 when the converted times cannot be used as they are.
// Samples, fragment starts and marker fields must already be in the copy, because whatever belongs
// to a dropped timestamp is removed from them here. The source variable is not changed.
int CQelDoc::CopyConvertedTimestamps(CQelDoc* source, CPar* copy, const CPar* var, std::string& report)
{
    const double from = source->m_TimestampFrequency;
    const double to = m_TimestampFrequency;
    // With equal frequencies the times are taken as they are, with no rounding, sorting or
    // duplicate check.
    if (from == to) {
        copy->m_Timestamps = var->m_Timestamps;
        return 1;
    }
    std::vector<uint8_t> keep;
    const size_t dropped = ConvertTicks(var->m_Timestamps, from, to, copy->m_Timestamps, keep);
    if (dropped) {
        // Whatever the copy carries per timestamp goes with it.
        if (copy->m_Type == PAR_CONTINUOUS) {
            DropFragments(*copy, keep);
        } else {
            DropEntries(copy->m_Timestamps, keep, 1);
            // Each timestamp owns m_PointsPerWave consecutive samples, so they leave as one block.
            // The test for a positive count comes before the cast to an unsigned size.
            if (copy->m_Type == PAR_WAVEFORMS && copy->m_PointsPerWave > 0)
                DropEntries(copy->m_Samples, keep, static_cast<size_t>(copy->m_PointsPerWave));
            for (CPar* field : copy->m_SubValues)
                if (field)
                    DropEntries(field->m_Strings, keep, 1);
        }
        ReportDropped(report, copy->m_Name, dropped, copy->m_Type == PAR_CONTINUOUS ? "fragments" : "timestamps");
    }
    if (copy->m_Type == PAR_CONTINUOUS) {
        // Fragments cannot be reordered: their samples follow the start indexes.
        const auto& t = copy->m_Timestamps;
        // Looks for a start tick that is not greater than the one before it, which covers both
        // equal and reversed starts.
        if (std::adjacent_find(t.begin(), t.end(), [](int32_t a, int32_t b) { return b <= a; }) != t.end())
            return 0;
        return 1;
    }
    // Markers have strings that run parallel to the timestamps, so their own sort comes before the
    // general one.
    if (!copy->m_SubValues.empty() && copy->CheckMarkerFields())
        copy->SortMarkerTimestamps();
    std::string text;
    copy->SortTimestamps(&text);
    // Any text from the sort counts as a failure. Callers that ignore the 0 still have the text in
    // their report.
    if (!text.empty()) {
        report += text;
        return 0;
    }
    return 1;
}

// Converts starts and ends separately, then returns 1 only if both lists are strictly increasing.
// Starts 3 and 5 going from 40000 to 10000 both become 1, so that copy gets 0. The report may be
// null.
int CQelDoc::CopyConvertedIntervals(CQelDoc* source, CPar* copy, const CPar* var, std::string* report)
{
    const double from = source->m_TimestampFrequency;
    const double to = m_TimestampFrequency;
    if (from == to) {
        copy->m_Timestamps = var->m_Timestamps;
        copy->m_Ends = var->m_Ends;
        return 1;
    }
    std::vector<uint8_t> keepStarts;
    std::vector<uint8_t> keepEnds;
    size_t dropped = ConvertTicks(var->m_Timestamps, from, to, copy->m_Timestamps, keepStarts);
    dropped += ConvertTicks(var->m_Ends, from, to, copy->m_Ends, keepEnds);
    if (dropped) {
        // An interval goes whole when either end does not fit.
        const size_t n = std::max(copy->m_Timestamps.size(), copy->m_Ends.size());
        std::vector<uint8_t> keep(n, 1);
        // Counts intervals, whereas dropped counts ends: an interval with both ends out of range
        // adds 2 there but 1 here.
        size_t removed = 0;
        for (size_t i = 0; i < n; ++i) {
            // An empty keep list means every tick on that side fitted, hence the size tests before
            // the lookups.
            if ((i < keepStarts.size() && !keepStarts[i]) || (i < keepEnds.size() && !keepEnds[i])) {
                keep[i] = 0;
                ++removed;
            }
        }
        if (copy->m_Timestamps.size() == n)
            DropEntries(copy->m_Timestamps, keep, 1);
        if (copy->m_Ends.size() == n)
            DropEntries(copy->m_Ends, keep, 1);
        if (report)
            ReportDropped(*report, copy->m_Name, removed, "intervals");
    }
    const auto increasing = [](const std::vector<int32_t>& v) {
        return std::adjacent_find(v.begin(), v.end(), [](int32_t a, int32_t b) { return b <= a; }) == v.end();
    };
    return increasing(copy->m_Timestamps) && increasing(copy->m_Ends) ? 1 : 0;
}

// Works in two phases: convert each selected variable into a local list, then add the whole list
// to the document. A refused variable is reported and skipped, and the others still go in.
void CQelDoc::CopyVariablesFrom(CQelDoc* source)
{
    if (!source) {
        DocShowMessage("Unable to copy variables: Invalid source file.");
        return;
    }
    if (source->m_TimestampFrequency != m_TimestampFrequency)
        DocShowMessage("Warning:\n\nThe files have different timestamp frequencies.\n\nTherefore, the timestamp "
                       "values after copying may slightly differ\nfrom the original timestamps.");

    // The copies are made aside and join the document in one step at the
    // end, so a failure part way leaves the document as it was.
    struct Copy {
        // Owns the variable until it is released into list, the document list it is meant for.
        std::unique_ptr<CPar> var;
        ParList* list;
    };
    std::vector<Copy> copies;
    std::vector<std::string> names;
    std::string report;
    // A local end tick is raised along the way and stored only once the copies are in.
    int32_t endTick = m_EndTick;
    const double frequency = m_TimestampFrequency;

    const auto uniqueName = [&](const std::string& name) {
        // Each chosen name is added to names, so the next variable copied is compared with it too.
        names.push_back(MakeUniqueName(name, names));
        return names.back();
    };
    const auto newCopy = [&](const CPar* var, ParType type) {
        auto copy = std::make_unique<CPar>(uniqueName(var->m_Name).c_str(), type);
        // The copy carries this document's frequency, not the source's, to match its converted
        // ticks.
        copy->m_Value = frequency;
        return copy;
    };
    const auto refuse = [&](const char* kind, const CPar* var) {
        report += FormatString("%s variable '%s' cannot be copied\r\nbecause it will contain duplicate timestamps\r\n",
                               kind, var->m_Name.c_str());
        // Frees the name for later variables. This takes off the right one only because the
        // refused copy was the last to be named.
        names.pop_back();
    };
    // Waveforms, continuous variables and markers are refused when times fall
    // together; the sort's own report is dropped, what left the ticks is told.
    const auto convertOrRefuse = [&](CPar* copy, const CPar* var, const char* kind) {
        std::string own;
        // Text from a failed conversion stays in own and is lost, leaving the refusal message
        // alone in the report.
        if (!CopyConvertedTimestamps(source, copy, var, own)) {
            refuse(kind, var);
            return false;
        }
        report += own;
        return true;
    };
    const auto copySignal = [](CPar* copy, const CPar* var) {
        copy->m_Y = var->m_Y;
        copy->m_PointsPerWave = var->m_PointsPerWave;
        copy->m_ADFactor = var->m_ADFactor;
        copy->m_MVOffset = var->m_MVOffset;
        // All samples are copied first; the conversion then cuts those of dropped timestamps.
        copy->m_Samples = var->m_Samples;
    };

    for (const CPar* var : source->m_Neurons) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_TIMESTAMPS);
        copy->m_X = var->m_X;
        copy->m_Y = var->m_Y;
        copy->m_Channel = var->m_Channel;
        // The result is ignored on purpose of the flow here: a neuron joins even when the sort had
        // something to say, and that text is already in the report.
        CopyConvertedTimestamps(source, copy.get(), var, report);
        if (!copy->m_Timestamps.empty())
            RaiseEndTick(endTick, copy->m_Timestamps.back());
        copies.push_back({std::move(copy), &m_Neurons});
    }
    for (const CPar* var : source->m_Events) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_TIMESTAMPS);
        CopyConvertedTimestamps(source, copy.get(), var, report);
        if (!copy->m_Timestamps.empty())
            RaiseEndTick(endTick, copy->m_Timestamps.back());
        copies.push_back({std::move(copy), &m_Events});
    }
    for (const CPar* var : source->m_Intervals) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_INTERVALS);
        // The report is passed directly, so a line about removed intervals stays in it even if the
        // variable is then refused.
        if (!CopyConvertedIntervals(source, copy.get(), var, &report)) {
            refuse("Interval", var);
            continue;
        }
        if (!copy->m_Ends.empty())
            RaiseEndTick(endTick, copy->m_Ends.back());
        copies.push_back({std::move(copy), &m_Intervals});
    }
    for (const CPar* var : source->m_Waveforms) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_WAVEFORMS);
        copySignal(copy.get(), var);
        if (!convertOrRefuse(copy.get(), var, "Waveform"))
            continue;
        if (!copy->m_Timestamps.empty()) {
            const double rate = copy->m_Y;
            // The last wave ends after its timestamp, so its length is added. With 32 points at a
            // rate of 40000 it lasts 0.0008 seconds, which is turned into ticks. A rate of 0 or
            // less adds nothing and avoids the division.
            const int64_t span = rate > 0 ? copy->SecondsToTicks(copy->m_PointsPerWave / rate) : 0;
            RaiseEndTick(endTick, int64_t(copy->m_Timestamps.back()) + span);
        }
        copies.push_back({std::move(copy), &m_Waveforms});
    }
    for (const CPar* var : source->m_Continuous) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_CONTINUOUS);
        copySignal(copy.get(), var);
        // The fragment starts must be in place before the conversion, which uses them to find the
        // samples of a dropped fragment.
        copy->m_Ends = var->m_Ends;
        if (!convertOrRefuse(copy.get(), var, "Continuous"))
            continue;
        // The end comes from the tick of the last sample, not from the last fragment's start. Both
        // lists must hold something for that index to exist.
        if (!copy->m_Samples.empty() && !copy->m_Timestamps.empty())
            RaiseEndTick(endTick, copy->GetContPointTick(static_cast<int>(copy->m_Samples.size()) - 1));
        copies.push_back({std::move(copy), &m_Continuous});
    }
    for (const CPar* var : source->m_PopVectors) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_POPVECTOR);
        // These hold values and no times, so nothing is converted and the end tick is not
        // affected.
        copy->m_Values = var->m_Values;
        copies.push_back({std::move(copy), &m_PopVectors});
    }
    for (const CPar* var : source->m_Markers) {
        if (!var->m_Selected)
            continue;
        auto copy = newCopy(var, PAR_TIMESTAMPS);
        for (const CPar* field : var->m_SubValues) {
            if (!field)
                continue;
            auto* fieldCopy = new CPar(field->m_Name.c_str(), 0, 0.0, 1.0, 0);
            // Fields are attached before the conversion so that their strings are dropped along
            // with their timestamps. Null fields are left out.
            copy->m_SubValues.push_back(fieldCopy);
            fieldCopy->m_Strings = field->m_Strings;
        }
        if (!convertOrRefuse(copy.get(), var, "Marker"))
            continue;
        copies.push_back({std::move(copy), &m_Markers});
    }

    // One step: room first, then nothing can fail while the copies move in.
    for (ParList* list : {&m_Neurons, &m_Events, &m_Intervals, &m_Waveforms, &m_Continuous, &m_PopVectors,
                          &m_Markers}) {
        size_t added = 0;
        for (const Copy& c : copies)
            added += c.list == list ? 1 : 0;
        // With the room reserved, the later push_back calls need no allocation, so a released
        // pointer cannot be lost to a failed one.
        list->reserve(list->size() + added);
    }
    // Windows are closed before the lists change, and only when something is to be added.
    if (!copies.empty())
        CloseAnalysisWindows(nullptr, 1, 0);
    for (Copy& c : copies)
        c.list->push_back(c.var.release());
    m_EndTick = endTick;

    ParList none;
    // The copies are already in the lists, so the call gets an empty one.
    AddVariables(none, 1);
    SetModified(1);

    if (!report.empty()) {
        // An unattended run gets the report through DocShowDataReport; otherwise the host shows
        // it.
        if (DocUnattended())
            DocShowDataReport("Velmora encountered problems while copying data and fixed them.\n\n" + report);
        else
            GetDocHost().ShowDataErrors(report);
    }
}
