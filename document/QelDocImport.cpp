// The common step after every load or import: check and repair the data,
// drop what cannot be repaired, report it once, make names unique.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/DataFile.h"
#include "document/DocApp.h"
#include "document/DocListUtil.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"

namespace {

constexpr int kMaxReportLines = 20;
constexpr size_t kMaxStoredName = kQelNameField - 1;

const char* const kMoreErrors = "    more errors in this variable...\r\n";

// "Notes on file <path>:" and which import options left all its data out,
// each with the page of View > Data Import Options that holds it.
std::string LeftOutByOptionsNote(const std::string& path,
                                 const std::vector<std::pair<std::string, std::string>>& options)
{
    bool onePage = true;
    for (const auto& option : options)
        onePage = onePage && option.second == options.front().second;
    std::string names;
    for (size_t i = 0; i < options.size(); ++i) {
        names += i == 0 ? "" : i + 1 == options.size() ? " and " : ", ";
        names += "\"" + options[i].first + "\"";
        if (!onePage)
            names += " (View > Data Import Options > " + options[i].second + ")";
    }
    std::string where = onePage ? " in View > Data Import Options > " + options.front().second : std::string();
    return "Notes on file " + path + ":\n\nThe file holds data, but the import option" +
           (options.size() > 1 ? "s " : " ") + names + where + " left all of it out.";
}

} // namespace

void CQelDoc::FinishImport()
{
    // The report may end an automation call with an error; the lists are
    // rebuilt first all the same.
    std::exception_ptr reportError;
    try {
        CheckImportedData();
    } catch (...) {
        reportError = std::current_exception();
    }
    // The list rebuild twice: once to clean and sort the names, then again
    // after they were made unique. The first one's selection and texts
    // would be replaced at once, so they are left out; and without
    // namesakes the second one has only to sort in what the first one
    // appended ("StartStop", "AllFile").
    RebuildPass first;
    RebuildKindLists(SELECT_NEURONS, &first, nullptr);
    const bool appended = m_Events.size() != first.m_EventsBefore || m_Intervals.size() != first.m_IntervalsBefore;
    if (AnyNamesakes(first.m_Runs)) {
        first.m_Runs.clear();
        MakeNamesUnique();
        RebuildKindLists(SELECT_NEURONS, nullptr, nullptr);
    } else if (appended) {
        RebuildKindLists(SELECT_NEURONS, nullptr, &first);
    }
    ApplySelectionAndTexts(SELECT_NEURONS);
    TellListsOfVariables();
    if (reportError)
        std::rethrow_exception(reportError);
}

bool CQelDoc::AnyNamesakes(std::vector<NameRun>& runs)
{
    // Each run is sorted and, when unique, a name that two runs share meets
    // its twin while they are merged; the merge compares only across runs.
    bool found = false;
    auto less = [&found](std::string_view a, std::string_view b) {
        const int order = a.compare(b);
        found = found || order == 0;
        return order < 0;
    };
    std::vector<std::string_view> merged;
    std::vector<std::string_view> next;
    for (NameRun& run : runs) {
        if (!run.m_Unique)
            return true;
        if (run.m_Names.empty())
            continue;
        if (merged.empty()) {
            merged.swap(run.m_Names);
            continue;
        }
        next.resize(merged.size() + run.m_Names.size());
        std::merge(merged.begin(), merged.end(), run.m_Names.begin(), run.m_Names.end(), next.begin(), less);
        if (found)
            return true;
        merged.swap(next);
    }
    return false;
}

void CQelDoc::MakeNamesUnique()
{
    // Against every other variable, later ones included: of two namesakes
    // the last keeps the plain name. The names in use are counted once, so
    // a file of thousands of namesakes does not take a cubic search.
    std::unordered_map<std::string, int> uses;
    for (const CPar* var : m_AllVars)
        ++uses[var->m_Name];
    for (CPar* var : m_AllVars) {
        const std::string base = var->m_Name;
        --uses[base]; // the others only
        std::string candidate = base;
        for (int k = 1; uses[candidate] > 0; ++k) {
            // The data file keeps 63 characters of a name: the number must
            // fit in them, or a save cuts it off again. The cleaned names
            // are plain ASCII, one byte a character.
            std::string suffix = "_" + std::to_string(k);
            std::string head = base;
            if (head.size() + suffix.size() > kMaxStoredName) {
                head.resize(kMaxStoredName - suffix.size());
                while (!head.empty() && head.back() == '_')
                    head.pop_back();
            }
            candidate = head + suffix;
        }
        var->m_Name = candidate;
        ++uses[candidate];
    }
}

void CQelDoc::CheckImportedData()
{
    std::string report;
    std::string text;

    // A file that holds nothing but its header opens as an empty document,
    // and the report says so (unless the reader's own report said why). A
    // file whose data the import options left out holds data: a note names
    // the options, so that nobody takes the recording for an empty one. A
    // file of a merge adds nothing to the merged document, which may hold
    // the other files' data.
    std::string note;
    const bool noVariables = m_Neurons.empty() && m_Events.empty() && m_Markers.empty() && m_Intervals.empty()
                             && m_Waveforms.empty() && m_Continuous.empty() && m_PopVectors.empty();
    // Variables of a file's headers alone (a marker of an event file with no
    // record) hold nothing either.
    auto noneHolds = [](const ParList& list) {
        return std::none_of(list.begin(), list.end(),
                            [](const CPar* v) { return !v->m_Timestamps.empty() || !v->m_Samples.empty(); });
    };
    const bool noData = noneHolds(m_Neurons) && noneHolds(m_Events) && noneHolds(m_Markers) && noneHolds(m_Intervals)
                        && noneHolds(m_Waveforms) && noneHolds(m_Continuous) && m_PopVectors.empty();
    if (!m_ReadingFile.empty() && noData && !m_LeftOutByOptions.empty()) {
        note = LeftOutByOptionsNote(m_ReadingFile, m_LeftOutByOptions);
    } else if (!m_ReadingFile.empty() && noVariables && DataReportsShown() == m_ReportsBeforeReading) {
        // Nothing was repaired: a note, not a report headed as one.
        note = FormatString(MergeReading() ? "File %s holds no data and adds nothing to the merged document."
                                           : "File %s holds no data: the document is empty.",
                            std::filesystem::path(m_ReadingFile).filename().string().c_str());
    }

    for (auto [list, word] : {std::pair{&m_Neurons, "Neuron"}, std::pair{&m_Events, "Event"}}) {
        for (CPar* var : *list) {
            // One look tells that neither fix has anything to do.
            const std::vector<int32_t>& ts = var->m_Timestamps;
            if (ts.empty()
                || (ts.front() >= 0
                    && std::adjacent_find(ts.begin(), ts.end(), std::greater_equal<int32_t>()) == ts.end()))
                continue;
            if (FixNegativeTimestamps(var, word, text))
                report += text;
            if (FixRepeatedTimestamps(var, word, text))
                report += text;
        }
    }

    ParList kept;
    for (CPar* var : m_Intervals) {
        std::string title = "Interval variable '" + var->m_Name + "'";
        bool bad = (!var->m_Timestamps.empty()
                    && CheckTimestamps(var->m_Timestamps.data(),
                                       static_cast<int>(var->m_Timestamps.size()), title,
                                       "interval start", text))
                   || (!var->m_Ends.empty()
                       && CheckTimestamps(var->m_Ends.data(), static_cast<int>(var->m_Ends.size()),
                                          title, "interval end", text));
        if (bad) {
            report += text;
            ForgetVariable(var);
            delete var;
            continue;
        }
        if (PairIntervalArrays(var, text))
            report += text;
        kept.push_back(var);
    }
    m_Intervals = kept;

    kept.clear();
    for (CPar* var : m_Markers) {
        text.clear();
        int keep = var->ValidateMarker(text);
        report += text;
        if (!keep) {
            ForgetVariable(var);
            delete var;
            continue;
        }
        kept.push_back(var);
    }
    m_Markers = kept;

    DropInvalidVariables(m_Waveforms, report);

    for (CPar* var : m_Continuous) {
        if (var->m_Timestamps.size() == var->m_Samples.size()) {
            FixPositionVariable(var, text);
            report += text;
        }
    }
    DropInvalidVariables(m_Continuous, report);

    ShowDataReport(report);
    if (!note.empty())
        DocShowNote(note);
}

namespace {

// After a repair cut an array down: its spare room goes back when that
// costs little, a copy of what is left no larger than a tenth of it, so the
// repair never needs much more memory than the array had.
void ReleaseSpare(std::vector<int32_t>& values)
{
    if (values.size() <= values.capacity() / 10)
        values.shrink_to_fit();
}

} // namespace

int CQelDoc::FixNegativeTimestamps(CPar* var, const char* word, std::string& report)
{
    report.clear();
    std::vector<int32_t>& ts = var->m_Timestamps;
    if (std::none_of(ts.begin(), ts.end(), [](int32_t t) { return t < 0; }))
        return 0;
    // In place: a recording's timestamps may fill most of the memory.
    size_t kept = 0;
    int errors = 0;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i] >= 0) {
            ts[kept++] = ts[i];
            continue;
        }
        if (errors == 0)
            report += FormatString("%s variable '%s':\r\n", word, var->m_Name.c_str());
        if (errors < kMaxReportLines)
            report += FormatString("    timestamp number %d (%.6f s) is negative and will be removed\r\n",
                                   static_cast<int>(i + 1), TicksToSeconds(ts[i]));
        else if (errors == kMaxReportLines)
            report += kMoreErrors;
        ++errors;
    }
    ts.resize(kept);
    ReleaseSpare(ts);
    return 1;
}

int CQelDoc::FixRepeatedTimestamps(CPar* var, const char* word, std::string& report)
{
    report.clear();
    std::vector<int32_t>& ts = var->m_Timestamps;
    if (ts.empty() || std::adjacent_find(ts.begin(), ts.end(), std::greater_equal<int32_t>()) == ts.end())
        return 0;
    // Sorted and thinned in place; the report counts in the sorted order.
    if (!std::is_sorted(ts.begin(), ts.end()))
        std::sort(ts.begin(), ts.end());
    size_t kept = 0;
    int repeats = 0;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (kept == 0 || ts[i] != ts[kept - 1]) {
            ts[kept++] = ts[i];
            continue;
        }
        if (repeats == 0)
            report += FormatString("%s variable '%s':\r\n", word, var->m_Name.c_str());
        if (repeats < kMaxReportLines)
            report += FormatString(
                "    timestamp number %d (%.6f s) repeats previous timestamp and will be removed\r\n",
                static_cast<int>(i + 1), TicksToSeconds(ts[i]));
        else if (repeats == kMaxReportLines)
            report += kMoreErrors;
        ++repeats;
    }
    ts.resize(kept);
    ReleaseSpare(ts);
    return 1;
}

int CQelDoc::CheckTimestamps(const int32_t* values, int count, const std::string& title,
                             const char* word, std::string& report)
{
    report.clear();
    if (!values || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] < 0) {
            report = FormatString("%s:\r\n    negative %s timestamp number %d (%.6f s). Variable is dropped.\r\n",
                                  title.c_str(), word, i + 1, TicksToSeconds(values[i]));
            return 1;
        }
        if (i > 0 && values[i] <= values[i - 1]) {
            report = FormatString("%s:\r\n    %s timestamp number %d (%.6f s) is greater than or equal to "
                                  "the next timestamp (%.6f s). Variable is dropped.\r\n",
                                  title.c_str(), word, i, TicksToSeconds(values[i - 1]),
                                  TicksToSeconds(values[i]));
            return 1;
        }
    }
    return 0;
}

void CQelDoc::DropInvalidVariables(ParList& list, std::string& report)
{
    if (list.empty())
        return;
    const char* header = "";
    const char* word = "";
    switch (list.front()->m_Type) {
    case PAR_TIMESTAMPS: header = "Marker"; word = "marker"; break;
    case PAR_WAVEFORMS: header = "Waveform"; word = "waveform start"; break;
    case PAR_INTERVALS: header = "Interval"; word = "interval start"; break;
    case PAR_CONTINUOUS: header = "Continuous"; word = "fragment start"; break;
    default: break;
    }
    ParList kept;
    std::string text;
    for (CPar* var : list) {
        std::string title = FormatString("%s variable '%s'", header, var->m_Name.c_str());
        if (!var->m_Timestamps.empty()
            && CheckTimestamps(var->m_Timestamps.data(), static_cast<int>(var->m_Timestamps.size()),
                               title, word, text)) {
            report += text;
            ForgetVariable(var);
            delete var;
            continue;
        }
        kept.push_back(var);
    }
    list = kept;
}

void CQelDoc::FixPositionVariable(CPar* var, std::string& report)
{
    report.clear();
    const std::vector<int32_t>& ts = var->m_Timestamps;
    // One sample per fragment; anything else is not a position variable.
    if (ts.empty() || var->m_Samples.size() != ts.size())
        return;
    std::vector<size_t> order(ts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&ts](size_t a, size_t b) { return ts[a] < ts[b]; });

    std::vector<int32_t> times;
    std::vector<int16_t> samples;
    int64_t previous = std::numeric_limits<int32_t>::min();
    int errors = 0;
    auto line = [&](const char* format, size_t index) {
        if (errors >= kMaxReportLines)
            return;
        if (errors == 0)
            report += FormatString("Position variable '%s':\r\n", var->m_Name.c_str());
        report += FormatString(format, static_cast<int>(index + 1), TicksToSeconds(ts[index]));
        ++errors;
    };
    for (size_t index : order) {
        int32_t t = ts[index];
        if (t < 0) {
            line("    Timestamp number %d (%.6f s) is negative. Position value will be removed\r\n", index);
        } else if (t == previous) {
            line("    Timestamp number %d (%.6f s) repeats previous timestamp. Position value will be removed\r\n",
                 index);
        } else {
            times.push_back(t);
            samples.push_back(var->m_Samples[index]);
            previous = t;
        }
    }
    var->m_Timestamps = std::move(times);
    var->m_Samples = std::move(samples);
    var->m_Ends.resize(var->m_Timestamps.size() + 1);
    std::iota(var->m_Ends.begin(), var->m_Ends.end(), 0);
}

namespace {

std::string UnpairedIntervalsLine(const CPar* var)
{
    return FormatString("    %d interval starts and %d interval ends do not match\r\n",
                        static_cast<int>(var->m_Timestamps.size()), static_cast<int>(var->m_Ends.size()));
}

std::string RemovedIntervalsReport(const CPar* var, const std::string& detail, size_t total)
{
    const size_t left = var->m_Timestamps.size();
    return FormatString("Interval variable '%s':\r\n", var->m_Name.c_str()) + detail
           + FormatString("    %d of %d intervals are removed\r\n", static_cast<int>(total - left),
                          static_cast<int>(total));
}

} // namespace

int CQelDoc::PairIntervalArrays(CPar* var, std::string& report)
{
    report.clear();
    const size_t total = std::max(var->m_Timestamps.size(), var->m_Ends.size());
    const size_t paired = std::min(var->m_Timestamps.size(), var->m_Ends.size());
    if (paired == total)
        return 0;
    const std::string detail = UnpairedIntervalsLine(var);
    var->m_Timestamps.resize(paired);
    var->m_Ends.resize(paired);
    report = RemovedIntervalsReport(var, detail, total);
    return 1;
}

int CQelDoc::RepairIntervals(CPar* var, std::string& report)
{
    report.clear();
    const std::vector<int32_t>& starts = var->m_Timestamps;
    const std::vector<int32_t>& ends = var->m_Ends;
    const size_t total = std::max(starts.size(), ends.size());
    const size_t paired = std::min(starts.size(), ends.size());

    // What the interval check will object to, told before it cuts.
    std::string detail;
    if (starts.size() != ends.size())
        detail += UnpairedIntervalsLine(var);
    for (size_t k = 0; k < paired; ++k) {
        if (ends[k] < starts[k]) {
            detail += FormatString("    interval number %d (%.6f s to %.6f s) ends before it starts\r\n",
                                   static_cast<int>(k + 1), TicksToSeconds(starts[k]),
                                   TicksToSeconds(ends[k]));
            break;
        }
        if (k > 0 && ends[k - 1] >= starts[k]) {
            detail += FormatString("    interval number %d (%.6f s to %.6f s) starts before the previous "
                                   "interval ends (%.6f s)\r\n",
                                   static_cast<int>(k + 1), TicksToSeconds(starts[k]),
                                   TicksToSeconds(ends[k]), TicksToSeconds(ends[k - 1]));
            break;
        }
    }

    var->CheckIntervals();
    if (var->m_Timestamps.size() == total)
        return 0;
    report = RemovedIntervalsReport(var, detail, total);
    return 1;
}
