/*
 * Counts, for each window variable, how its spikes and those of one bottom variable fall together
 * around the reference events, and turns the counts into a matrix, two histograms and two diagonal
 * curves. One reader fills the settings for both the check and the calculation. The calculation
 * then walks the selected events: each event's window is counted once per spike train, and the two
 * counts feed the running sums and the joint matrix. The sums and the matrix are reused between
 * variables and so are zeroed before each one. Matlab and Excel requests are made last, once every
 * variable has its group.
 */
#include "analyses/JointPsth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/CorrelogramSteps.h"
#include "analyses/DataSelection.h"
#include "analyses/ParameterGroups.h"
#include "analyses/ParameterNames.h"
#include "analyses/ResultNames.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

using namespace ParamName;

namespace {

// One event's counts: the bins it touched and their counts.
struct EventCounts {
    // Holds a slot for each of n bins; Add and Clear index them without a range check, so bins
    // must lie in 0..n-1.
    explicit EventCounts(size_t n) : m_Counts(n, 0) {}
    void Add(int bin)
    {
        // The bin is listed only when its count leaves 0, so m_Touched names it once: three ticks
        // in bin 4 give one entry and a count of 3.
        if (m_Counts[static_cast<size_t>(bin)]++ == 0)
            m_Touched.push_back(bin);
    }
    // Resets just the touched bins, so the cost for an event follows its spikes and not the size
    // of the grid. The counts go first because the list is what says where they are.
    void Clear()
    {
        for (int bin : m_Touched)
            m_Counts[static_cast<size_t>(bin)] = 0;
        m_Touched.clear();
    }
    std::vector<int64_t> m_Counts;
    std::vector<int> m_Touched;
};

// Counts the selected ticks in the event's window; T and its squares summed.
void CountWindow(const LagCounter& lags, WindowCursor& cursor, const int32_t* t, int64_t lower, int64_t upper,
                 EventCounts& event, std::vector<double>& sum, std::vector<double>& squares)
{
    event.Clear();
    // The ticks a..b-1 are the ones counted; their lags are taken from the window's lower edge,
    // not from the event.
    const auto [a, b] = cursor.Next(lower, upper);
    for (int k = a; k < b; ++k)
        event.Add(lags.BinOf(t[k] - lower));
    for (int bin : event.m_Touched) {
        const double c = static_cast<double>(event.m_Counts[static_cast<size_t>(bin)]);
        sum[static_cast<size_t>(bin)] += c;
        // The squares are summed per event, after its count is complete: events with 1 and 2 ticks
        // in a bin give a sum of 3 and squares of 5. The correlation normalization needs both.
        squares[static_cast<size_t>(bin)] += c * c;
    }
}

// Means of the band of 2D - 1 cells across the main diagonal at each bin.
std::vector<double> MainDiagonalBand(const std::vector<std::vector<double>>& rows, int d)
{
    const int n = static_cast<int>(rows.size());
    std::vector<double> band(static_cast<size_t>(n), 0.0);
    for (int p = 0; p < n; ++p) {
        double sum = 0.0;
        int cells = 0;
        for (int m = 0; m < d; ++m) {
            const int lo = p - m;
            const int hi = p + m;
            // Near a corner the mirrored cells leave the matrix together and the mean is taken
            // over the cells left; at p = 0 that is the diagonal cell alone.
            if (lo < 0 || hi >= n)
                continue;
            sum += rows[static_cast<size_t>(hi)][static_cast<size_t>(lo)];
            ++cells;
            // At m = 0 both cells are the same one, which must not be counted twice.
            if (m > 0) {
                sum += rows[static_cast<size_t>(lo)][static_cast<size_t>(hi)];
                ++cells;
            }
        }
        band[static_cast<size_t>(p)] = cells > 0 ? sum / cells : 0.0;
    }
    return band;
}

// Means of the diagonals whose row minus column runs from n - 1 - n/2 down
// to its negative; with n even the last value stays 0.
std::vector<double> DiagonalAverages(const std::vector<std::vector<double>>& rows)
{
    const int n = static_cast<int>(rows.size());
    std::vector<double> averages(static_cast<size_t>(n), 0.0);
    // With n = 5 top is 2 and the differences 2..-2 fill all five values; with n = 4 top is 1 and
    // only three are filled.
    const int top = n - 1 - n / 2;
    size_t out = 0;
    for (int diff = top; diff >= -top; --diff) {
        double sum = 0.0;
        int cells = 0;
        // The start keeps the column from going below 0 and the second test keeps it below n. For
        // n = 5 and diff = 2, rows 2..4 meet columns 0..2, three cells.
        for (int r = std::max(0, diff); r < n && r - diff < n; ++r) {
            sum += rows[static_cast<size_t>(r)][static_cast<size_t>(r - diff)];
            ++cells;
        }
        averages[out++] = cells > 0 ? sum / cells : 0.0;
    }
    return averages;
}

// The checked parameters of one run. The two variable pointers come from the document and are not
// deleted here.
struct JointSettings {
    double m_XMin = -0.2;
    double m_Bin = 0.01;
    double m_Diag = 0.03;
    int32_t m_From = 0;
    int32_t m_To = 0;
    int m_Filter = 0;
    SmoothingKernel m_Kernel;
    // 0 keeps the raw counts, 1 subtracts the count predicted from the two histograms, 2 gives the
    // correlation coefficient; any other value leaves every cell 0.
    int m_Normalization = 2;
    BinGrid m_Grid;
    CPar* m_Reference = nullptr;
    CPar* m_Bottom = nullptr;
};

// Returns 1 with s complete and both variables present and of a usable type. On 0, s may be partly
// filled and must not be used.
int ReadJointSettings(CQelDoc& doc, const ParList& params, JointSettings& s)
{
    // Only its range is checked here; the value is not kept, since the computation does not need
    // it.
    const double font = GetParameterDouble(params, kFontSizePercentMatrix, 10.0);
    // Written so that NaN is refused too.
    if (!(font >= 2.0 && font <= 30.0)) {
        ShowMessage("Invalid 'Font size' value. The value should be between 2 and 30.");
        return 0;
    }
    s.m_XMin = GetParameterDouble(params, kXMinSec, -0.2);
    const double xmax = GetParameterDouble(params, kXMaxSec, 0.2);
    // The default bin is never shorter than one tick of the document.
    s.m_Bin = GetParameterDouble(params, kBinSec, std::max(0.01, doc.TickDuration()));
    const int refIndex = GetParameterInt(params, kReference, doc.GetDefaultReferenceIndex());
    const int bottomIndex = GetParameterInt(params, kBottomNeuron, doc.GetDefaultTimestampVarIndex());
    // The default is three bins, so the bin has to be read first.
    s.m_Diag = GetParameterDouble(params, kDiag, 3.0 * s.m_Bin);
    if (!ReadDataSelection(doc, params, s.m_From, s.m_To))
        return 0;
    s.m_Filter = GetParameterInt(params, kIntervalFilter, 0);
    if (!ReadSmoothing(params, s.m_Kernel, kSmoothHistogram))
        return 0;
    s.m_Normalization = GetParameterInt(params, kNormalization, 2);

    // The indexes are checked before they are used to fetch the variables below.
    if (refIndex < 0 || refIndex >= doc.GetReferenceVarCount()) {
        doc.m_LastError = "Invalid reference event";
        return 0;
    }
    if (bottomIndex < 0 || bottomIndex >= doc.GetTimestampVarCount()) {
        doc.m_LastError = "Invalid bottom event";
        return 0;
    }
    const BinGridStatus status = MakeBinGrid(doc, s.m_XMin, xmax, s.m_Bin, s.m_Grid);
    if (status != BinGridStatus::Ok) {
        doc.m_LastError =
            BinGridErrorText(doc, status, "JPSTH: Invalid XMin, XMax\nXMax should be greater than XMin + Bin");
        return 0;
    }
    // The matrix grows with the square of the bins: at 8000 bins it has 64 million cells, 256 MB
    // of counts and 512 MB of result values.
    if (s.m_Grid.m_Count > kMaxJointBins) {
        doc.m_LastError = FormatString("JPSTH: %d bins are too many for the joint matrix (at most %d).\n"
                                       "Use a larger bin or a shorter window.",
                                       s.m_Grid.m_Count, kMaxJointBins);
        return 0;
    }
    s.m_Reference = doc.GetReferenceVar(refIndex);
    s.m_Bottom = doc.GetTimestampVar(bottomIndex);
    if (!s.m_Reference || !s.m_Reference->IsEventOrInterval()) {
        doc.m_LastError = "Invalid reference event.";
        return 0;
    }
    if (!s.m_Bottom || !s.m_Bottom->IsEventOrInterval()) {
        doc.m_LastError = "Invalid bottom event.";
        return 0;
    }
    return 1;
}

} // namespace

// Runs the same reader as the calculation and drops the settings, so a refusal leaves the same
// message behind.
int CheckJointPSTH(CQelDoc& doc, const ParList& params)
{
    JointSettings s;
    return ReadJointSettings(doc, params, s);
}

// Adds one group to results for each variable of the view that is not null and returns 1. A
// refusal or a lack of memory for the counts returns 0 with a message; a stop returns 0 with
// m_LastError empty, which tells the two apart.
int CalcJointPSTH(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    JointSettings s;
    if (!ReadJointSettings(doc, params, s))
        return 0;
    const double xmin = s.m_XMin;
    const double bin = s.m_Bin;
    const double diag = s.m_Diag;
    const int32_t from = s.m_From;
    const int32_t to = s.m_To;
    const int filter = s.m_Filter;
    const SmoothingKernel& kernel = s.m_Kernel;
    const int normalization = s.m_Normalization;
    const BinGrid& grid = s.m_Grid;
    CPar* reference = s.m_Reference;
    CPar* bottom = s.m_Bottom;

    const size_t n = static_cast<size_t>(grid.m_Count);
    // Half width of the diagonal band, counting the centre. Diag 0.03 with bin 0.01 gives 3 / 2 +
    // 1 = 2, a band of three cells; a zero or negative Diag gives 1, the diagonal alone.
    const int d = std::max(RoundToNearest(diag / bin), 1) / 2 + 1;
    std::vector<int32_t> joint;
    try {
        joint.assign(n * n, 0);
    } catch (const std::bad_alloc&) {
        doc.m_LastError = FormatString("JPSTH: not enough memory for a matrix of %d x %d bins.", grid.m_Count,
                                       grid.m_Count);
        return 0;
    }
    const CPar* filterVar = FilterVariableOf(doc, filter);
    // The events and the bottom ticks are the same for every window variable, so they are selected
    // once, before the loop.
    const SelectedTicks events(reference, filterVar, from, to);
    const SelectedTicks bottomSelected(bottom, filterVar, from, to);
    const TickSpan bottomTicks = bottomSelected.Gather();
    const double nRef = static_cast<double>(events.m_Count);
    // Both divisors fall back to 1 when no event is selected, which gives zeros instead of a
    // division by zero.
    const double w = nRef > 0.0 ? nRef : 1.0;
    // Turns counts into spikes per second: with 50 events and a bin of 0.01 the divisor is 0.5, so
    // 10 spikes in a bin become 20.
    const double histNorm = nRef * bin != 0.0 ? nRef * bin : 1.0;
    const double length = doc.FilterTimeInRange(filter, doc.GetStartTick(), doc.GetEndTick(), from, to);
    const LagCounter lags(grid);
    const int refTotal = static_cast<int>(reference->m_Timestamps.size());
    // At least 2, so the remainder taken in the loop never divides by zero for a short reference.
    const int progressEvery = std::max(2, refTotal / 10);
    IAppServices& app = GetAppServices();
    std::vector<double> top(n), topSq(n), bot(n), botSq(n);
    EventCounts topEvent(n);
    EventCounts botEvent(n);

    for (int v = 0; v < view->GetVarCount(); ++v) {
        CPar* x = view->GetVarAt(v);
        if (!x)
            continue;
        // The matrix of the variable before it.
        if (CalculationStopped(static_cast<std::uint64_t>(n) * n)) {
            // No progress has been begun for this variable yet, so there is none to end here.
            doc.m_LastError.clear();
            DiscardResults(results, firstGraph);
            return 0;
        }
        app.BeginProgress(0, 100, FormatString("JPSTH for %s (press ESC to cancel)...", x->m_Name.c_str()));
        std::fill(top.begin(), top.end(), 0.0);
        std::fill(topSq.begin(), topSq.end(), 0.0);
        std::fill(bot.begin(), bot.end(), 0.0);
        std::fill(botSq.begin(), botSq.end(), 0.0);
        std::fill(joint.begin(), joint.end(), 0);
        double spikes = 0.0;
        // A variable of another type, or one without timestamps, still gets its group, with every
        // count 0. The bottom histogram is 0 there too, as it is counted in the same pass.
        if (x->IsEventOrInterval() && !reference->m_Timestamps.empty() && !bottom->m_Timestamps.empty()) {
            doc.WaitIfOnline();
            if (!x->m_Timestamps.empty()) {
                const SelectedTicks topSelected(x, filterVar, from, to);
                spikes = static_cast<double>(topSelected.m_Count);
                const TickSpan topTicks = topSelected.Gather();
                WindowCursor topCursor(topTicks.Data(), topTicks.Count());
                WindowCursor botCursor(bottomTicks.Data(), bottomTicks.Count());
                // The lambda cannot end ForEach, so after a stop this flag makes the remaining
                // calls return at once.
                bool cancelled = false;
                events.ForEach([&](int j, int32_t r) {
                    if (cancelled)
                        return;
                    if (j % progressEvery == 0)
                        app.SetProgress(static_cast<int>(static_cast<int64_t>(j) * 100 / refTotal));
                    // Computed in 64 bits, since an event near the end of the 32-bit range plus
                    // the offset could overflow.
                    const int64_t lower = static_cast<int64_t>(r) + grid.m_LoT;
                    const int64_t upper = static_cast<int64_t>(r) + grid.m_UpT;
                    CountWindow(lags, topCursor, topTicks.Data(), lower, upper, topEvent, top, topSq);
                    CountWindow(lags, botCursor, bottomTicks.Data(), lower, upper, botEvent, bot, botSq);
                    // Each top spike pairs with each bottom spike of the same event: 2 in top bin
                    // 3 and 3 in bottom bin 5 add 6 to row 3, column 5.
                    for (int a : topEvent.m_Touched) {
                        int32_t* row = joint.data() + static_cast<size_t>(a) * n;
                        const int64_t ca = topEvent.m_Counts[static_cast<size_t>(a)];
                        for (int k : botEvent.m_Touched)
                            row[k] += static_cast<int32_t>(ca * botEvent.m_Counts[static_cast<size_t>(k)]);
                    }
                    // The window's spikes and the joint cells they reached.
                    const size_t touchedTop = topEvent.m_Touched.size();
                    const size_t touchedBottom = botEvent.m_Touched.size();
                    // Reports the work just done as it checks for a stop: 2 touched top bins and 3
                    // bottom bins give 1 + 2 + 3 + 6 = 12.
                    cancelled = CalculationStopped(1 + touchedTop + touchedBottom + touchedTop * touchedBottom);
                });
                if (cancelled) {
                    app.EndProgress();
                    doc.m_LastError.clear();
                    DiscardResults(results, firstGraph);
                    return 0;
                }
            }
        }

        // Made anew for each variable because its rows are moved into the results below.
        std::vector<std::vector<double>> rows(n, std::vector<double>(n, 0.0));
        for (size_t a = 0; a < n; ++a) {
            const int32_t* counts = joint.data() + a * n;
            for (size_t k = 0; k < n; ++k) {
                // The count expected if the two spike trains were independent across events: 10
                // top and 20 bottom spikes over 50 events predict 4.
                const double predicted = top[a] * bot[k] / w;
                double value = 0.0;
                if (normalization == 0) {
                    value = counts[k];
                } else if (normalization == 1) {
                    value = counts[k] - predicted;
                } else if (normalization == 2) {
                    // The product of the two sums of squared deviations. For two events with top
                    // counts 1, 0 and bottom counts 2, 0 the joint count is 2, predicted 1, and q
                    // = 2 * 0.5 = 1, so the value is 1. A bin whose count does not vary between
                    // events has no correlation and gives 0.
                    const double q = (botSq[k] - bot[k] * bot[k] / w) * (topSq[a] - top[a] * top[a] / w);
                    value = q > 0.0 ? (counts[k] - predicted) / std::sqrt(q) : 0.0;
                }
                rows[a][k] = value;
            }
        }
        std::vector<double> topPeh(n);
        std::vector<double> botPeh(n);
        for (size_t k = 0; k < n; ++k) {
            topPeh[k] = top[k] / histNorm;
            botPeh[k] = bot[k] / histNorm;
        }
        // Both curves are taken from the normalized matrix, and only then smoothed; the matrix
        // itself stays unsmoothed. They must be computed before the rows are moved out.
        std::vector<double> band = MainDiagonalBand(rows, d);
        std::vector<double> diagonals = DiagonalAverages(rows);
        ApplySmoothing(kernel, topPeh);
        ApplySmoothing(kernel, botPeh);
        ApplySmoothing(kernel, band);
        ApplySmoothing(kernel, diagonals);
        // The colour range covers the whole matrix and is also read before the rows are moved; it
        // needs at least one bin.
        double lowest = rows[0][0];
        double highest = rows[0][0];
        for (const std::vector<double>& row : rows) {
            const auto [lo, hi] = std::minmax_element(row.begin(), row.end());
            lowest = std::min(lowest, *lo);
            highest = std::max(highest, *hi);
        }

        const char* name = x->m_Name.c_str();
        auto* vectors = new CPar("Res. Vectors", PAR_LIST);
        // Takes over the values and appends the vector. The order of the calls is the order in the
        // results: n matrix rows, then the top and bottom histograms, the band and the diagonal
        // averages, so 40 bins give 44 vectors.
        auto add = [&](const std::string& label, std::vector<double>&& values) {
            auto* vector = new CPar(label.c_str(), 0, xmin, bin, 0);
            vector->m_Values = std::move(values);
            vectors->m_SubValues.push_back(vector);
        };
        for (size_t a = 0; a < n; ++a)
            add(FormatString("%s\nBin %d", name, static_cast<int>(a) + 1), std::move(rows[a]));
        add(FormatString("%s\nPEH", name), std::move(topPeh));
        add(FormatString("%s\nPEH", bottom->m_Name.c_str()), std::move(botPeh));
        add(FormatString("%s\nMain Diag.", name), std::move(band));
        add(FormatString("%s\nCorr. Diag.", name), std::move(diagonals));
        auto* group = new CPar(name, PAR_LIST);
        group->m_pVar = x;
        group->m_pRefVar = reference;
        group->m_Low = 0.0;
        group->m_High = 1.0;
        group->m_SubValues.push_back(vectors);
        AddNumber(group, "XMin", xmin);
        // Taken from the whole bins of the grid and not from the parameter, so that it is the end
        // of the last bin: 40 bins of 0.01 from -0.2 end at 0.2.
        AddNumber(group, "XMax", xmin + grid.m_Count * bin);
        AddNumber(group, "YMin", 0.0);
        AddNumber(group, "YMax", 1.0);
        AddNumber(group, "Spikes", spikes);
        AddNumber(group, "Filter Length", length);
        AddNumber(group, "Mean Freq.", length > 0.0 ? spikes / length : 0.0);
        AddNumber(group, "Hist. norm.", histNorm);
        AddNumber(group, ResultName::kColorScaleMin, lowest);
        AddNumber(group, ResultName::kColorScaleMax, highest);
        // The group joins the results only when complete; a stop during the counting leaves before
        // it is created.
        results.push_back(group);
        app.EndProgress();
    }
    // Placed after the loop, so a stopped calculation asks for no delivery.
    SendResultsToMatlabIfAsked(params, results, 4, 0);
    PostResultsToExcelIfAsked(params, results, block);
    return 1;
}
