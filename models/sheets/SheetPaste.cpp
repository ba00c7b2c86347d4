/*
 * Turns clipboard text into changes of the document's timestamps, intervals and population
 * vectors. Depending on the column, a paste either goes into existing variables or makes new ones
 * named by the first line; intervals are always pasted as new variables. New variables are held in
 * NewVars until they are handed over, so an early return discards them. Each paste function
 * reports through a PasteOutcome, while Show also puts messages on screen at once.
 */
#include "models/sheets/SheetPaste.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "document/DocApp.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/ClipboardFields.h"
#include "platform/Helpers.h"

namespace {

// A field that is a number of seconds; out of the 32-bit tick range counts
// as a number that cannot be stored.
enum class TimeField { NotNumber, Tick, OutOfRange };

TimeField ReadTime(CQelDoc& doc, std::string_view field, int32_t& tick)
{
    double seconds = 0.0;
    // Copied so the strict reader sees a terminated text.
    if (!ParseDoubleStrict(std::string(field), seconds))
        return TimeField::NotNumber;
    // An infinite value did parse, so it is counted as out of range and not passed over as text.
    if (!std::isfinite(seconds) || doc.CheckTickRange(seconds) != 0)
        return TimeField::OutOfRange;
    const double ticks = seconds * doc.m_TimestampFrequency;
    // Tested on the rounded double before the conversion to 32 bits: at a frequency of 40000,
    // 60000 seconds would be 2,400,000,000 ticks and is refused.
    if (RoundHalfUp(ticks) > 2147483647.0 || RoundHalfUp(ticks) < -2147483648.0)
        return TimeField::OutOfRange;
    tick = doc.SecondsToTicks(seconds);
    return TimeField::Tick;
}

bool ReadNumber(std::string_view field, double& value)
{
    // Here a value that is not finite simply is no number, unlike in ReadTime.
    return ParseDoubleStrict(std::string(field), value) != 0 && std::isfinite(value);
}

// Owns new variables until the document takes them.
struct NewVars {
    std::vector<std::unique_ptr<CPar>> m_Vars;
    ParList Release()
    {
        // Ownership moves to the raw pointers of the list; from here on the caller must hand them
        // over.
        ParList list;
        for (auto& var : m_Vars)
            list.push_back(var.release());
        m_Vars.clear();
        return list;
    }
    // The document takes the variables, when there are any.
    void AddTo(CQelDoc& doc, PasteOutcome& out)
    {
        // Without new variables the document is neither changed nor marked as modified.
        if (m_Vars.empty())
            return;
        out.m_NewVariables = static_cast<int>(m_Vars.size());
        ParList list = Release();
        out.m_FirstNew = doc.AddVariables(list, 1);
        out.m_Changed = true;
        // New variables are an edit like any other: closing asks about them.
        doc.SetModified(1);
    }
};

// The new-variable mode of the sheets: each field of the first line names a
// variable (`make`), the lines below give the variable of their field its
// values (`take`); empty fields and fields past the names count for nothing.
template <class Make, class Take> NewVars SplitNewVariables(std::string_view text, Make make, Take take)
{
    NewVars made;
    SplitClipboardFields(text, [&](int line, int field, std::string_view value) {
        if (value.empty())
            return;
        if (line == 0) {
            // Whatever stands in the first line is taken as a name, even a number.
            made.m_Vars.push_back(make(std::string(value)));
            return;
        }
        // Values are appended without gaps: "A, B" over "1, 2" over an empty field and "3" gives A
        // one value and B the two values 2 and 3.
        if (static_cast<size_t>(field) < made.m_Vars.size())
            take(*made.m_Vars[static_cast<size_t>(field)], value);
    });
    return made;
}

// Values changed in place: the document is modified and its views told.
void ValuesChanged(CQelDoc& doc, PasteOutcome& out)
{
    out.m_Changed = true;
    doc.SetModified(1);
    doc.UpdateAllViews(nullptr, HINT_VALUES_CHANGED);
}

void Show(PasteOutcome& out, const std::string& message)
{
    if (message.empty())
        return;
    // Earlier messages are kept, one per line, but the screen shows just the new one.
    if (!out.m_Message.empty())
        out.m_Message += "\n";
    out.m_Message += message;
    DocShowMessage(message);
}

} // namespace

std::string OutOfRangeMessage(int count)
{
    if (count <= 0)
        return {};
    return FormatString("%d pasted value(s) lie outside the time range that the file can hold and were skipped.",
                        count);
}

// Columns 1 to n append to the timestamp variables from that column rightwards; another column
// makes new variables. Empty text ends the paste early just in the second case: at an existing
// column the checks and the update below still run.
PasteOutcome PasteTimestamps(CQelDoc& doc, int column, std::string_view text)
{
    PasteOutcome out;
    const ParList& vars = doc.m_TimestampVars;
    const int n = static_cast<int>(vars.size());
    const bool append = column >= 1 && column <= n;
    if (text.empty() && !append)
        return out;

    if (append) {
        // Marker fields would no longer match their timestamps.
        bool marker = false;
        // A separate pass that changes nothing, so that a refusal leaves every variable as it was.
        // It tests for a number and not for a valid time: a number out of range aimed at a marker
        // refuses the paste too, while a title does not.
        SplitClipboardFields(text, [&](int, int field, std::string_view value) {
            const int64_t target = static_cast<int64_t>(column) - 1 + field;
            if (marker || value.empty() || target >= n)
                return;
            double seconds = 0.0;
            if (doc.GetVariableKind(vars[static_cast<size_t>(target)]) == VARKIND_MARKER && ReadNumber(value, seconds))
                marker = true;
        });
        if (marker) {
            Show(out, kMarkerEditRefusal);
            return out;
        }
        std::vector<bool> touched(static_cast<size_t>(n), false);
        SplitClipboardFields(text, [&](int, int field, std::string_view value) {
            // Fields run to the right of the chosen column: column 3 and field 2 give index 4, the
            // fifth variable. Fields beyond the last variable are dropped.
            const int64_t target = static_cast<int64_t>(column) - 1 + field;
            if (value.empty() || target >= n)
                return;
            int32_t tick = 0;
            switch (ReadTime(doc, value, tick)) {
            case TimeField::Tick:
                vars[static_cast<size_t>(target)]->m_Timestamps.push_back(tick);
                touched[static_cast<size_t>(target)] = true;
                ++out.m_Appended;
                break;
            case TimeField::OutOfRange: ++out.m_OutOfRange; break;
            case TimeField::NotNumber: break;
            }
        });
        std::string report;
        std::string part;
        // The passes over neurons and events cover the whole document, not just the variables
        // pasted into, and add to one report.
        for (CPar* var : doc.m_Neurons)
            if (doc.FixNegativeTimestamps(var, "Neuron", part))
                report += part;
        for (CPar* var : doc.m_Events)
            if (doc.FixNegativeTimestamps(var, "Event", part))
                report += part;
        // Appended values may lie before the last one: sorted in, repeats dropped.
        for (int i = 0; i < n; ++i)
            if (touched[static_cast<size_t>(i)])
                vars[static_cast<size_t>(i)]->SortTimestamps(&report);
        // Repeats are looked for after the sort, when the pasted values have reached their final
        // places.
        for (CPar* var : doc.m_Neurons)
            if (doc.FixRepeatedTimestamps(var, "Neuron", part))
                report += part;
        for (CPar* var : doc.m_Events)
            if (doc.FixRepeatedTimestamps(var, "Event", part))
                report += part;
        out.m_Report = report;
        CQelDoc::ShowDataReport(report);
        Show(out, OutOfRangeMessage(out.m_OutOfRange));
        ValuesChanged(doc, out);
        return out;
    }

    NewVars made = SplitNewVariables(
        text, [&](const std::string& name) { return std::make_unique<CPar>(name.c_str(), doc.m_TimestampFrequency, 0); },
        [&](CPar& var, std::string_view value) {
            int32_t tick = 0;
            switch (ReadTime(doc, value, tick)) {
            case TimeField::Tick: var.m_Timestamps.push_back(tick); break;
            case TimeField::OutOfRange: ++out.m_OutOfRange; break;
            case TimeField::NotNumber: break;
            }
        });
    // Skipped values do not stop this paste: the variables are still added with the times that
    // could be stored.
    Show(out, OutOfRangeMessage(out.m_OutOfRange));
    made.AddTo(doc, out);
    return out;
}

// Fields are read in pairs, start then end, one pair per variable. Nothing reaches the document
// unless all the variables pass the checks at the end, so the paste is taken whole or not at all.
PasteOutcome PasteIntervals(CQelDoc& doc, std::string_view text)
{
    PasteOutcome out;
    if (text.empty())
        return out;
    NewVars made;
    // Numbering of unnamed variables goes on from the current count: with two interval variables
    // the first new one is Int3.
    int number = doc.GetIntervalCount() + 1;
    auto newVar = [&](const std::string& name) {
        auto var = std::make_unique<CPar>(name.c_str(), PAR_INTERVALS);
        // This constructor is given no frequency, so it is set here.
        var->m_Value = doc.m_TimestampFrequency;
        made.m_Vars.push_back(std::move(var));
    };
    SplitClipboardFields(text, [&](int line, int field, std::string_view value) {
        if (value.empty())
            return;
        const size_t k = static_cast<size_t>(field / 2);
        const bool start = field % 2 == 0;
        int32_t tick = 0;
        const TimeField kind = ReadTime(doc, value, tick);
        if (kind == TimeField::OutOfRange)
            ++out.m_OutOfRange;
        if (line == 0 && start && kind != TimeField::Tick) {
            // A title names the variable; a value too large still makes one.
            newVar(kind == TimeField::NotNumber ? std::string(value) : FormatString("Int%d", number++));
            return;
        }
        // A time in the first line means there are no titles, so it is also the first start. "1,
        // 2" makes one variable with the start 1 here and the end 2 through the general step
        // below.
        if (line == 0 && start) {
            newVar(FormatString("Int%d", number++));
            made.m_Vars.back()->m_Timestamps.push_back(tick);
            return;
        }
        // Drops text below the titles or in an end field, as well as pairs without a variable from
        // the first line.
        if (kind != TimeField::Tick || k >= made.m_Vars.size())
            return;
        (start ? made.m_Vars[k]->m_Timestamps : made.m_Vars[k]->m_Ends).push_back(tick);
    });
    if (out.m_OutOfRange > 0) {
        // A skipped start or end would pair the wrong values.
        Show(out, OutOfRangeMessage(out.m_OutOfRange));
        return out;
    }
    for (const auto& var : made.m_Vars) {
        const char* name = var->m_Name.c_str();
        if (var->m_Timestamps.size() != var->m_Ends.size()) {
            Show(out, FormatString("Number of interval starts is not equal to the number of interval ends for variable %s",
                                   name));
            return out;
        }
        for (size_t i = 0; i < var->m_Timestamps.size(); ++i) {
            // Equal ends are accepted, so an interval may have zero length.
            if (var->m_Ends[i] < var->m_Timestamps[i]) {
                Show(out, FormatString("Interval %d of variable %s ends before it starts", static_cast<int>(i + 1),
                                       name));
                return out;
            }
            // Touching intervals pass: 1 to 2 and 2 to 3 are fine, 1 to 3 and 2 to 4 are not. The
            // comparison also refuses intervals that are out of time order.
            if (i > 0 && var->m_Timestamps[i] < var->m_Ends[i - 1]) {
                Show(out, FormatString("Overlapped intervals in variable %s", name));
                return out;
            }
        }
    }
    made.AddTo(doc, out);
    return out;
}

PasteOutcome PastePopVectors(CQelDoc& doc, int column, std::string_view text)
{
    PasteOutcome out;
    if (text.empty())
        return out;
    const ParList& vectors = doc.m_PopVectors;
    const int p = static_cast<int>(vectors.size());
    // Column 2 is the first vector; column 1 holds the variable names, so pasting there makes new
    // vectors.
    if (column >= 2 && column - 2 < p) {
        SplitClipboardFields(text, [&](int line, int field, std::string_view value) {
            const int64_t target = static_cast<int64_t>(column) - 2 + field;
            double number = 0.0;
            if (value.empty() || target >= p || !ReadNumber(value, number))
                return;
            CPar* vector = vectors[static_cast<size_t>(target)];
            // The line number is the weight's index, so pasting starts at the first weight.
            // Existing weights are replaced and the vector never grows; lines past its end are
            // dropped.
            if (static_cast<size_t>(line) >= vector->m_Values.size())
                return;
            vector->m_Values[static_cast<size_t>(line)] = number;
            // Here the count is of weights replaced, not added.
            ++out.m_Appended;
        });
        ValuesChanged(doc, out);
        return out;
    }
    NewVars made = SplitNewVariables(
        text, [](const std::string& name) { return std::make_unique<CPar>(name.c_str(), PAR_POPVECTOR); },
        [](CPar& var, std::string_view value) {
            // A field that is not a finite number is passed over without a message.
            double number = 0.0;
            if (ReadNumber(value, number))
                var.m_Values.push_back(number);
        });
    made.AddTo(doc, out);
    return out;
}
