/*
 * Paints the help picture for one operation: wrapped help text on top, then labelled rows of tick
 * marks or interval bars under it. Paint clears the area, picks the text from kHelp and the rows
 * from DiagramOf by the operation index, and scales heights by the device resolution. Positions in
 * the rows are percentages of a time axis that AxisX turns into pixels. The results shown are
 * written out by hand, not computed, so a change to an example's inputs needs its result row
 * worked out again.
 */
#include "models/OpPix.h"

#include "models/OpModel.h"
#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Decides which part of a Row Paint reads: events for EVENTS, spans for INTERVALS, and neither for
// ISI_LINE, whose length is fixed in Paint.
enum RowKind { EVENTS, INTERVALS, ISI_LINE };

// Both ends are percentages of the time axis, 0 at its left end and 100 at its right, not pixels
// or seconds.
struct Span {
    double from;
    double to;
};

struct Row {
    // Fractions are allowed. With h = 16, level 5.5 puts the row's top at 10 + 88 = 98, and a step
    // of 1.5 between rows leaves half a row of space.
    double level; // rows sit at 10 + level * h
    const char* label; // null: the result name
    RowKind kind;
    std::vector<double> events;
    std::vector<Span> spans;
};

// Rows are painted in list order at their own levels. With no rows and no scale bar, the picture
// is the help text alone.
struct Diagram {
    std::vector<Row> rows;
    bool scaleBar = false;
};

// The list is copied into the row's vector, so the row stays valid after the caller's initializer
// list is gone.
Row Events(double level, const char* label, std::initializer_list<double> p) { return {level, label, EVENTS, p, {}}; }

Row Bars(double level, const char* label, std::initializer_list<Span> s) { return {level, label, INTERVALS, {}, s}; }

// A window of [p + from, p + to] around each event.
Row Windows(double level, const char* label, std::initializer_list<double> p, double from, double to)
{
    // Spans start empty and get one window per event. An event at 69 with from = -6 and to = 0
    // gives [63, 69].
    Row row{level, label, INTERVALS, {}, {}};
    for (double x : p)
        row.spans.push_back({x + from, x + to});
    return row;
}

// Reference events shared by the Sync-like pictures, FirstNAfter and MakeIntervals. Changing a
// value here means reworking the results written in those cases of DiagramOf.
const std::initializer_list<double> kSecond = {20, 30, 50, 69, 88};
// 68 and 70 both lie within 3 of the reference event 69, so one window holds two hits and the
// pictures can show first and last picking different ones.
const std::initializer_list<double> kFirst = {22, 40, 60, 68, 70, 97};

// Builds the four-row picture for operations that look in a window around the second operand's
// events. The offsets from and to are axis percentages, 3 for 0.1 s, and must agree with the
// seconds spelled out in windowLabel.
Diagram SyncFamily(const char* windowLabel, double from, double to, std::initializer_list<double> first,
                   std::initializer_list<double> result)
{
    return {{Events(4, "Second Operand", kSecond), Windows(5.5, windowLabel, kSecond, from, to),
             Events(7, "First Operand", first), Events(8.5, "Result", result)},
            true};
}

// The intervals equal the windows of 3 either side of kSecond, so InSync and IntervalFilter style
// results match: 22, 68 and 70 are inside, 40, 60 and 97 are outside.
Diagram FilterFamily(std::initializer_list<double> result)
{
    return {{Bars(5.5, "Interval Filter", {{17, 23}, {27, 33}, {47, 53}, {66, 72}, {85, 91}}),
             Events(7, "First Operand", kFirst), Events(8.5, "Result", result)},
            false};
}

// One result serves both pairing rules. Going from starts, 55 is dropped because 63 comes before
// the next end, 70. Going from ends, 10 has no start before it, and 32 is dropped because its last
// start, 20, lies before the previous end, 27. Both leave the same four intervals.
Diagram FromStartFamily(const char* first, const char* second)
{
    return {{Events(4, first, {20, 40, 55, 63, 80}), Events(5.5, second, {10, 27, 32, 50, 70, 90}),
             Bars(7, "Result (Shift1=0, Shift2=0)", {{20, 27}, {40, 50}, {63, 70}, {80, 90}})},
            false};
}

// Shares the two inputs between IntAnd and IntOr. The pair 30-50 and 35-47 shows one interval
// inside another, and 90-98 has no partner, so it is missing from the intersection but kept in the
// union.
Diagram IntervalPair(std::initializer_list<Span> result)
{
    return {{Bars(4, "First Operand", {{5, 15}, {30, 50}, {70, 80}, {90, 98}}),
             Bars(5.5, "Second Operand", {{10, 25}, {35, 47}, {66, 80}}), Bars(7, "Result", result)},
            false};
}

// Returns the example rows for an operation. Operations without a case, such as the Select group,
// IntSize, IntFind and PositionSpeed, get an empty diagram, and Paint then draws no rows.
Diagram DiagramOf(int op)
{
    const std::initializer_list<Span> lengths = {{20, 27}, {30, 37}, {50, 57}, {69, 76}, {88, 95}};
    switch (op) {
    case OP_COPY:
        return {{Events(3, "First Operand", {20, 30, 50, 69, 88}), Events(5, nullptr, {20, 30, 50, 69, 88})}, false};
    // The result is each input plus 3, so 20 becomes 23 and 88 becomes 91.
    case OP_SHIFT:
        return {{Events(3, "First Operand", {20, 30, 50, 69, 88}), Events(5, "Result", {23, 33, 53, 72, 91})}, false};
    // The result list is simply one operand after the other. Its order does not matter here, since
    // each value becomes a separate tick.
    case OP_JOIN:
        return {{Events(4, "First Operand", {20, 30, 50, 69, 88}), Events(5.5, "Second Operand", {22, 40, 60, 68, 70, 97}),
                 Events(7, "Result", {20, 30, 50, 69, 88, 22, 40, 60, 68, 70, 97})},
                false};
    case OP_SYNC:
        return SyncFamily("Intervals (Min= -0.1, Max= 0.1)", -3, 3, kFirst, {22, 68, 70});
    case OP_NOTSYNC:
        return SyncFamily("Intervals (Min= -0.1, Max= 0.1)", -3, 3, kFirst, {40, 60, 97});
    // The windows run from 0 to 6 after each reference event. The one at 69 covers 69 to 75 and
    // holds 70 and 72, of which the first, 70, is kept.
    case OP_FIRSTAFTER:
        return SyncFamily("Intervals (Min= 0., Max= 0.2)", 0, 6, {22, 40, 60, 70, 72, 97}, {22, 70});
    // All six events survive with N = 2, because no gap between reference events holds more than
    // two: 70 and 72 fall between 69 and 88, the others stand alone.
    case OP_FIRSTNAFTER:
        return {{Events(4, "Second Operand", kSecond), Events(5.5, "First Operand", {22, 40, 60, 70, 72, 97}),
                 Events(7, "Result (N = 2)", {22, 40, 60, 70, 72, 97})},
                false};
    // The windows end at the reference event. The one at 69 covers 63 to 69 and holds 66 and 68,
    // of which the last, 68, is kept.
    case OP_LASTBEFORE:
        return SyncFamily("Intervals (Min= -0.2, Max= 0.)", -6, 0, {18, 40, 60, 66, 68, 97}, {18, 68});
    // The ISIMin line is 4 long. 43 follows 40 by 3 and 68 follows 66 by 2, so both go, while 66
    // follows 60 by 6 and stays.
    case OP_ISIFILTER:
        return {{Events(3, "First Operand", {18, 40, 43, 60, 66, 68, 97}), Row{5, "ISIMin", ISI_LINE, {}, {}},
                 Events(7, "Result", {18, 40, 60, 66, 97})},
                false};
    case OP_INTERVALFILTER:
        return FilterFamily({22, 68, 70});
    case OP_FIRSTININTERVAL:
        return FilterFamily({22, 68});
    case OP_LASTININTERVAL:
        return FilterFamily({22, 70});
    case OP_STARTOFINTERVAL:
        return {{Bars(5.5, "Interval Variable", lengths), Events(7, "Result", {20, 30, 50, 69, 88})}, false};
    case OP_ENDOFINTERVAL:
        return {{Bars(5.5, "Interval Variable", lengths), Events(7, "Result", {27, 37, 57, 76, 95})}, false};
    case OP_MAKEINTERVALS:
        return {{Events(4, "First Operand", kSecond), Windows(6, "Result (Min= -0.1, Max= 0.1)", kSecond, -3, 3)},
                true};
    case OP_MAKEINTFROMSTART:
        return FromStartFamily("Interval Start", "Interval End");
    case OP_MAKEINTFROMEND:
        return FromStartFamily("First Operand", "Second Operand");
    // The result covers the whole axis, so it also has the pieces before the first interval, 0 to
    // 20, and after the last, 90 to 100.
    case OP_INTOPPOSITE:
        return {{Bars(4, "Interval Var.", {{20, 27}, {40, 50}, {63, 70}, {80, 90}}),
                 Bars(6, "Result", {{0, 20}, {27, 40}, {50, 63}, {70, 80}, {90, 100}})},
                false};
    case OP_INTAND:
        return IntervalPair({{10, 15}, {35, 47}, {70, 80}});
    case OP_INTOR:
        return IntervalPair({{5, 25}, {30, 50}, {66, 80}, {90, 98}});
    default:
        return {};
    }
}

// Indexed by OperationIndex, so the entries must keep the enum's order. Neighbouring string
// literals join into one, so a missing comma would merge two texts and shift those after them.
// Line breaks inside a text are honoured by DrawWrappedText.
const char* const kHelp[OP_COUNT] = {
    nullptr, // Rename: one line with the result name
    "Copy operation creates the new event and copies all the timestamps of the First Operand to the new event.",
    "Shift operation creates the new event and for each timestamp of the First Operand, copies  timestamp+Shift  to "
    "the result.",
    "Join operation creates the new event that contains both the timestamps of the First Operand and the timestamps "
    "of the Second Operand. The result is sorted, and a timestamp found in both operands is kept once.",
    "Sync operation creates a temporary interval around each timestamp of the Second Operand. The interval is "
    "[timestamp+ShiftMin, timestamp+ShiftMax], both ends included. The timestamps of the First Operand that are "
    "inside these intervals are copied to the result.",
    "NotSync operation creates a temporary interval around each timestamp of the Second Operand. The interval is "
    "[timestamp+ShiftMin, timestamp+ShiftMax], both ends included. The timestamps of the First Operand that are NOT "
    "inside these intervals are copied to the result.",
    "FirstAfter operation creates a temporary interval around each timestamp of the Second Operand. The interval is "
    "[timestamp+ShiftMin, timestamp+ShiftMax], both ends included. In each interval, the FIRST timestamp of the "
    "First Operand found there is copied to the result.",
    "For each timestamp in the Second Operand, the FirstNAfter operation finds the first N timestamps of the First "
    "Operand before the next timestamp in the Second Operand, and copies them the Result.",
    "LastBefore operation creates a temporary interval around each timestamp of the Second Operand. The interval is "
    "[timestamp+ShiftMin, timestamp+ShiftMax], both ends included. In each interval, the LAST timestamp of the "
    "First Operand found there is copied to the result.",
    "SelectTrials operation creates the new event and copies the timestamps of the First Operand specified by the "
    "Trial List to this new event.\n\nThe Trial List holds numbers (like 5) and ranges (like 1-3) divided by "
    "commas. For example, 1-10 selects the first ten timestamps, and 1-10, 15 selects the first ten timestamps and "
    "the fifteenth.",
    "SelectEven operation creates the new event, selects even (2nd, 4th, 6th, etc.) timestamps of the First "
    "Operand, and copies them to the new event.\n",
    "SelectOdd operation creates the new event, selects odd (1st, 3rd, 5th, etc.) timestamps of the First Operand, "
    "and copies them to the new event.\n",
    "SelectRandom operation creates the new event, randomly selects the specified number of the timestamps of the "
    "First Operand (NSelect timestamps), and copies them to the new event.\n",
    "ISIFilter operation removes the small interspike intervals from an event. A timestamp of the First Operand is "
    "copied to the result when the interval from the timestamp before it is greater than ISIMin.",
    "Interval Filter operation selects the timestamps of the First Operand that are inside the intervals of the "
    "Interval Filter. Both ends of each interval are included.",
    "FirstInInterval operation looks for the first timestamp of the First Operand in each interval of the Interval "
    "Filter and copies it to the result. Both ends of each interval are included.",
    "LastInInterval operation looks for the last timestamp of the First Operand in each interval of the Interval "
    "Filter and copies it to the result. Both ends of each interval are included.",
    "StartOfInterval operation creates the new event and copies the start of each interval of the Interval Variable "
    "to the result.",
    "EndOfInterval operation creates the new event and copies the end of each interval of the Interval Variable to "
    "the result.",
    "MakeInterval operation creates a new Interval Variable. For each timestamp of the First Operand, the interval "
    "[timestamp+ShiftMin, timestamp+ShiftMax] is added. The intervals must not overlap: abs(Min), abs(Max) and "
    "Max - Min must be less than the minimum ISI of the First Operand.",
    "MakeIntFromStart operation creates a new Interval Variable. For each timestamp tstart of the Interval Start, "
    "the first timestamp tend of the Interval End after it is found; when no other tstart lies before tend, the "
    "interval [tstart+Shift1, tend+Shift2] is added.",
    "MakeIntFromEnd operation creates a new Interval Variable. For each timestamp tend of the Second Operand, the "
    "last timestamp tstart of the First Operand before it is found; when tstart lies after the previous tend, the "
    "interval [tstart+Shift1, tend+Shift2] is added.",
    "IntOpposite operation creates a new Interval Variable that contains intervals 'opposite' to the intervals of "
    "the specified Interval variable. ",
    "IntAnd operation creates a new Interval Variable that contains intersections of the intervals of the First "
    "Operand and the Second Operand. ",
    "IntOr operation creates a new Interval Variable that contains unions of the intervals of the First Operand and "
    "the Second Operand. ",
    "IntSize operation is designed to sort intervals according to their length. The intervals of the Interval Var. "
    "with Minimum <= length <= Maximum (in seconds) are copied to the result.",
    "IntFind operation is designed to find intervals that contain one or more events of Event Variable. Each "
    "interval of the Interval Var. that contains a timestamp of the Point Event is copied to the result.",
    "PositionSpeed operation calculates the scalar speed of a pair of the position variables.\n\n1. The raw speed "
    "at time T is sqrt(dX*dX + dY*dY) / DeltaT, where dX = PosX[T + DeltaT] - PosX[T] and dY likewise (values "
    "between two points are interpolated linearly).\n2. The raw speed is smoothed with a Gaussian whose width at "
    "half height is Smooth (no smoothing when Smooth = 0).",
};

} // namespace

COpPix::COpPix()
{
    m_Font.face = "MS Sans Serif";
    m_Font.height = -8;
    m_Font.weight = 400;
}

// Scales with the resolution and rounds to the nearest pixel: 16 at 96 dots per inch, 20 at 120,
// 24 at 144.
int COpPix::RowHeight(double dpiY) { return static_cast<int>(std::lround(16.0 * dpiY / 96.0)); }

// Leaves 140 pixels on the left for labels and 10 on the right as margin. In a picture 450 wide
// one percent is 3 pixels, so 20 lands at 200 and 100 at 440. The width must exceed 150 for the
// axis to run left to right.
int COpPix::AxisX(int width, double p) { return 140 + static_cast<int>((width - 150) * p / 100.0); }

void COpPix::DrawIntervalBar(IDrawingContext& dc, int x1, int x2, int y)
{
    dc.DrawLine(x1, y, x2, y);
    dc.DrawLine(x1, y - 3, x1, y + 4);
    dc.DrawLine(x2, y - 3, x2, y + 4);
}

std::string COpPix::HelpText(int op, const std::string& resultName)
{
    // Rename must be handled before the table is read: its entry is null, and a std::string cannot
    // be built from a null pointer.
    if (op == OP_RENAME)
        return FormatString("Rename operation assigns the new name (%s) to the First Operand", resultName.c_str());
    if (op < 0 || op >= OP_COUNT)
        return std::string();
    return kHelp[op];
}

void COpPix::DrawWrappedText(IDrawingContext& dc, const CRect& rect, const std::string& text)
{
    // At least 1, so y moves on with each line even if the font reports no height.
    const int lineHeight = std::max(1, dc.GetTextMetrics().height);
    const int width = rect.Width();
    int y = rect.top;
    size_t at = 0;
    // Position text.size() is still allowed, so empty text or text ending in a line break goes
    // through one last empty paragraph instead of reading past the end.
    while (at <= text.size() && y < rect.bottom) {
        const size_t eol = text.find('\n', at);
        const std::string paragraph = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        // Words go on a line while it fits; a word longer than the line stands alone.
        std::string line;
        size_t w = 0;
        while (w < paragraph.size() && y < rect.bottom) {
            // Splits at single blanks, so two blanks in a row yield an empty word. Added to a line
            // already begun, it keeps the double blank; at the start of a line it vanishes.
            size_t end = paragraph.find(' ', w);
            if (end == std::string::npos)
                end = paragraph.size();
            const std::string word = paragraph.substr(w, end - w);
            const std::string tried = line.empty() ? word : line + " " + word;
            // The line is measured with the new word included. If that is too wide, the line so
            // far is drawn and the word opens the next one.
            if (!line.empty() && dc.GetTextExtent(tried).cx > width) {
                dc.TextOut(rect.left, y, line);
                y += lineHeight;
                line = word;
            } else {
                line = tried;
            }
            w = end + 1;
        }
        // Draws what is left of the paragraph. An empty paragraph draws nothing but still moves
        // down a line, which is how two line breaks in a help text leave a blank line.
        if (y < rect.bottom) {
            if (!line.empty())
                dc.TextOut(rect.left, y, line);
            y += lineHeight;
        }
        if (eol == std::string::npos)
            break;
        at = eol + 1;
    }
}

void COpPix::Paint(IDrawingContext& dc, int width, int height) const
{
    CDrawingStateGuard guard(dc);
    dc.FillRect({0, 0, width, height}, MakeColor(255, 255, 255));
    dc.SetBkOpaque(false);
    // Text positions in Paint and DrawWrappedText are the top left corner of the text, and the row
    // and line arithmetic depends on that.
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetTextColor(0);
    dc.SelectPen(CPen());
    dc.SelectFont(m_Font);
    const int h = RowHeight(dc.GetDpiY());
    // A row at level 4 starts at 4 * h + 10, two pixels below the bottom of the usual help
    // rectangle, 4 * h + 8.
    const auto levelY = [h](double level) { return 10 + static_cast<int>(level * h); };

    const int op = m_Operation;
    // Covers the initial -1 as well, for which HelpText would give an empty string and leave the
    // picture blank.
    if (op < 0 || op >= OP_COUNT) {
        DrawWrappedText(dc, {10, 8, width - 10, 4 * h + 8}, "Ooops! Did not make the figure yet!");
        return;
    }
    // Written as one line without wrapping, and there is no diagram to follow.
    if (op == OP_RENAME) {
        dc.TextOut(10, 8, HelpText(op, m_ResultName));
        return;
    }
    CRect help{10, 8, width - 10, 4 * h + 8};
    // These operations have no rows, so their text may use the height down to a margin of 10
    // pixels.
    if (op == OP_SELECTTRIALS || op == OP_SELECTEVEN || op == OP_SELECTODD || op == OP_SELECTRANDOM)
        help.bottom = height - 10;
    else if (op == OP_POSITIONSPEED)
        help.bottom = 12 * h + 8;
    DrawWrappedText(dc, help, HelpText(op, m_ResultName));

    const Diagram diagram = DiagramOf(op);
    for (const Row& row : diagram.rows) {
        const int top = levelY(row.level);
        // Axis lines and bars run through the middle of the row, while event ticks span its full
        // height.
        const int mid = top + h / 2;
        dc.TextOut(10, top, row.label ? std::string(row.label) : m_ResultName);
        switch (row.kind) {
        case EVENTS:
            // Runs between the pixels AxisX gives for 0 and 100, so ticks at either limit still
            // touch the line.
            dc.DrawLine(140, mid, width - 10, mid);
            for (double p : row.events) {
                const int x = AxisX(width, p);
                dc.DrawLine(x, top, x, top + h);
            }
            break;
        case INTERVALS:
            for (const Span& s : row.spans)
                DrawIntervalBar(dc, AxisX(width, s.from), AxisX(width, s.to), mid);
            break;
        case ISI_LINE:
            // The length 4 must stay between the gaps the ISIFilter example removes, 3 and 2, and
            // the smallest it keeps, 6.
            dc.DrawLine(AxisX(width, 0), mid, AxisX(width, 4), mid);
            break;
        }
    }
    if (diagram.scaleBar) {
        // 12 % of the axis is 400 ms, so 3 % stands for 100 ms.
        const int from = width - 10 - static_cast<int>((width - 150) * 12 / 100.0);
        dc.DrawLine(from, height - 8, width - 10, height - 8);
        // The label sits above the bar by an amount that grows with h: 10 * 16 / 12 gives 13
        // pixels at h = 16.
        dc.TextOut(from, height - 8 - 10 * h / 12, "400 msec");
    }
}
