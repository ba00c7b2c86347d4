// Spectrograms (type 24) and perievent spectrograms (type 25) through the
// dispatcher, against the tables make_spectra.py wrote with
// scipy.signal.spectrogram.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "analyses/Spectrogram.h"
#include "analyses/numeric/Spectra.h"
#include "platform/Helpers.h"
#include "tests/analyses/PerieventFixture.h"
#include "tests/support/ReferenceTable.h"

namespace {

constexpr int kSpectrogram = 24;
constexpr int kPeriSpectrogram = 25;
// The text expected, word for word, when a later signal's rate differs from that of the first
// signal in the view. The run still succeeds and only leaves that signal out.
constexpr const char* kOtherRates =
    "Unable to calculate spectrograms for some of the selected continuous variables:\nThese variables have "
    "digitizing rates different than\nthe digitizing rate of the first selected continuous variable.";

// Holds the recorded test input and the steps the cases share. A case sets m_View.m_Vars, calls
// Defaults to get a fresh parameter list, changes single parameters on it, and then calls Run.
// Defaults has to come before the changes, since it throws the old list away.
class SpectrogramTest : public PerieventTest {
protected:
    void SetUp() override
    {
        Frequency(1000.0, 6000);
        m_Input = ReadReferenceTable("spectra_input.txt", "analyses");
        // The helpers index rows 4 to 6 without a check, so a short file has to stop here. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_EQ(m_Input.size(), 7u);
    }
    // The table reader yields doubles, while spikes and events take 32-bit ticks, so each value is
    // converted on the way. The row must be one of the seven read in SetUp.
    std::vector<int32_t> Ticks(int row) const
    {
        return std::vector<int32_t>(m_Input[static_cast<size_t>(row)].begin(), m_Input[static_cast<size_t>(row)].end());
    }
    // Row 4 as a signal sampled at 200 Hz from tick 0, which makes 100 Hz its highest frequency.
    // Raw values are scaled by 0.01 and shifted by 0.5.
    CPar* SignalE()
    {
        const std::vector<double>& row = m_Input[4];
        return DocContinuous("E", 0, 200.0, std::vector<int16_t>(row.begin(), row.end()), 0.01, 0.5);
    }
    CPar* TrainF() { return DocNeuron("F", Ticks(5)); }

    // Starting from a new list keeps the settings of one loop pass or analysis type from leaking
    // into the next.
    void Defaults(int type)
    {
        DeleteParameters(m_Params);
        CreateDefaultParameters(*m_Doc, type, m_Params);
    }
    // The number of shifts is a double parameter like the two times, which is why fractions, NaN
    // and huge values can reach the analysis and are tried in BadParametersShowTheirMessages.
    void Window(double start, double shift, double shifts)
    {
        SetParameterDouble(m_Params, ParameterName::FromText("Start (sec)"), start);
        SetParameterDouble(m_Params, ParameterName::FromText("Shift (sec)"), shift);
        SetParameterDouble(m_Params, ParameterName::FromText("Number of Shifts"), shifts);
    }
    // Clears the results first, so a pointer into m_Results must not be used after the next Run.
    // m_First starts at -1, a value that is no index, so a test that reads it sees what the call
    // stored.
    int Run(int type)
    {
        DeleteParameters(m_Results);
        m_First = -1;
        return CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View);
    }
    // The shift vectors of a result, one after another.
    static std::vector<double> Flat(const CPar* group)
    {
        // The first entry of a group is the list of shift vectors, and the named numbers are
        // looked up separately with Scalar. With n values per vector, value k of shift j lands at
        // j * n + k, the layout of the reference rows.
        std::vector<double> out;
        for (const CPar* vector : group->m_SubValues.front()->m_SubValues)
            out.insert(out.end(), vector->m_Values.begin(), vector->m_Values.end());
        return out;
    }
    static void ExpectNear(const std::vector<double>& ours, const std::vector<double>& reference,
                           const std::string& what)
    {
        // A fatal failure leaves only this helper and the calling test goes on. It is needed
        // because the loop below indexes both vectors by the size of the first.
        ASSERT_EQ(ours.size(), reference.size()) << what;
        // The tolerance follows the largest reference value, not each single one, so tiny values
        // beside a strong peak are not held to their own last digits. A peak of 50 allows about
        // 5e-8, and the fixed 1e-12 covers a reference that is all zeros.
        double scale = 0.0;
        for (double v : reference)
            scale = std::max(scale, std::fabs(v));
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_NEAR(ours[i], reference[i], 1e-9 * scale + 1e-12) << what << " value " << i;
    }

    // Rows are picked by number: 4 is the signal E, 5 the spikes of F, 6 the ticks of the
    // reference events.
    std::vector<std::vector<double>> m_Input;
};

TEST_F(SpectrogramTest, SpectraMatchScipy)
{
    const auto table = ReadReferenceTable("spectra_spectrogram.txt", "analyses");
    ASSERT_EQ(table.size(), 4u);
    // Rows come in pairs. The first gives the input row, start, shift, number of shifts and bins
    // per shift; the second gives all spectra, one shift after another.
    for (size_t row = 0; row < table.size(); row += 2) {
        const bool signal = table[row][0] == 4.0;
        const double start = table[row][1];
        const double shift = table[row][2];
        const int shifts = static_cast<int>(table[row][3]);
        const double d = table[row][4];
        m_View.m_Vars = {signal ? SignalE() : TrainF()};
        Defaults(kSpectrogram);
        SetParameterInt(m_Params, ParameterName::FromText("Number of Fr. Values"), 0); // 16
        SetParameterInt(m_Params, ParameterName::FromText("Max. Freq. (Hz)"), 5);      // 50 Hz, unless a signal decides
        Window(start, shift, shifts);
        ASSERT_EQ(Run(kSpectrogram), 1);
        ASSERT_EQ(m_Results.size(), 1u);
        const CPar* group = m_Results[0];
        // The signal's 200 Hz rate fixes the limit at half of it, 100 Hz, and overrides the 50 Hz
        // choice. Only the train gets the frequency asked for.
        const double maxF = signal ? 100.0 : 50.0;
        // One bin is 1 / (2 * maxF): 0.005 s for the signal at 100 Hz and 0.01 s for the train at
        // 50 Hz.
        const double s = 1.0 / (2.0 * maxF);
        ExpectNear(Flat(group), table[row + 1], signal ? "E" : "F");
        EXPECT_EQ(group->m_SubValues.front()->m_SubValues.size(), static_cast<size_t>(shifts));
        EXPECT_DOUBLE_EQ(Scalar(group, "Max Frequency Used"), maxF);
        EXPECT_DOUBLE_EQ(Scalar(group, "Rate Histogram\nBin (sec)"), s);
        EXPECT_DOUBLE_EQ(Scalar(group, "Number of Bins in Shift"), d);
        // A shift is a whole number of bins, so the step really used is d * s. It can differ from
        // the shift asked for, and XMax below has to build on the actual one.
        EXPECT_DOUBLE_EQ(Scalar(group, "Actual Shift (sec)"), d * s);
        EXPECT_DOUBLE_EQ(Scalar(group, "XMax"), start + shifts * d * s);
        EXPECT_DOUBLE_EQ(Scalar(group, "YMax"), maxF);
        EXPECT_EQ(group->m_High, maxF);

        // The same in decibels.
        SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 1);
        // This run replaces the results, so group is not read past this point.
        ASSERT_EQ(Run(kSpectrogram), 1);
        const std::vector<double> decibels = Flat(m_Results[0]);
        for (size_t i = 0; i < decibels.size(); ++i) {
            const double v = table[row + 1][i];
            // Decibels are 10 * log10(v) with a floor at -200: 0.01 gives -20, while 1e-25 would
            // give -250 and is raised to -200. Zero has no logarithm and takes the floor directly.
            // The tolerance is absolute because the logarithm has already evened out the scale.
            EXPECT_NEAR(decibels[i], v > 0.0 ? std::max(10.0 * std::log10(v), -200.0) : -200.0, 1e-7);
        }
    }
}

// The series is read a batch of windows at a time: shifts in several
// batches, windows that overlap, touch or lie apart, fragments with gaps,
// windows past the end of the data and batches without a spike all give
// the spectra of the whole series, and every shift its name.
TEST_F(SpectrogramTest, BatchesOfWindowsMatchTheWholeSeries)
{
    Frequency(1000.0, 60000);
    std::vector<int16_t> raw(28000);
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same samples on
    // every run and platform.
    uint32_t state = 7;
    for (int16_t& v : raw) {
        state = state * 1664525u + 1013904223u;
        // The shift by 20 keeps the top 12 bits, 0 to 4095. Less 2048 that is -2048 to 2047, well
        // inside 16 bits.
        v = static_cast<int16_t>(static_cast<int32_t>(state >> 20) - 2048);
    }
    CPar* signal = DocContinuous("S", 0, 1000.0, raw, 0.01, 0.5);
    signal->m_Timestamps = {0, 10000, 20000}; // three fragments with gaps between
    // Fragment f holds samples m_Ends[f] up to but not including m_Ends[f + 1], so there is one
    // more end than there are timestamps. At one sample per tick the fragments cover ticks 0 to
    // 8999, 10000 to 16999 and 20000 to 31999.
    signal->m_Ends = {0, 9000, 16000, 28000};
    std::vector<int32_t> ticks;
    // Steps vary between 7 and 47 ticks, so the spikes keep no fixed phase to the 10 ms bins: 3 is
    // followed by 49, then 78.
    for (int32_t t = 3; t < 60000; t += 7 + (t * 13) % 41)
        ticks.push_back(t);
    CPar* train = DocNeuron("T", ticks);
    // Two spikes: most batches of windows are empty, a few are not.
    CPar* sparse = DocNeuron("Sparse", {30001, 44017});
    struct Case {
        CPar* var;
        double start;
        double shift;
        int shifts;
    };
    // 16 values: windows of 32 places, 64 windows a batch. A signal at
    // 1000 Hz has places of 1 ms, a train at 50 Hz of 10 ms.
    const Case cases[] = {
        {signal, 0.3, 0.01, 200},   // overlapping windows
        {signal, 0.0, 0.05, 150},   // windows apart
        {signal, 25.0, 0.032, 300}, // touching windows running past the data
        {train, 0.0, 0.05, 100},
        {train, -2.0, 1.0, 70},
        {sparse, 29.5, 0.05, 300},
        {sparse, 0.0, 0.2, 300},
    };
    // The third case runs from 25 s to beyond 34.6 s although the samples stop at 32 s. The fifth
    // begins 2 s before tick 0 and ends after the 60 s recording, so both ends of the data are
    // crossed.
    for (const Case& c : cases) {
        const bool isSignal = c.var == signal;
        m_View.m_Vars = {c.var};
        Defaults(kSpectrogram);
        SetParameterInt(m_Params, ParameterName::FromText("Number of Fr. Values"), 0); // 16
        SetParameterInt(m_Params, ParameterName::FromText("Max. Freq. (Hz)"), 5);      // 50 Hz, unless the signal decides
        Window(c.start, c.shift, c.shifts);
        ASSERT_EQ(Run(kSpectrogram), 1);
        const CPar* group = m_Results.at(0);
        const std::vector<CPar*>& vectors = group->m_SubValues.front()->m_SubValues;
        ASSERT_EQ(vectors.size(), static_cast<size_t>(c.shifts));

        const double s = isSignal ? 0.001 : 0.01;
        // The bins per shift are taken from the result, so the expected series uses the same
        // rounding of the shift as the run did.
        const int64_t d = static_cast<int64_t>(Scalar(group, "Number of Bins in Shift"));
        // A window has two places for each of the 16 frequency values.
        const int64_t w = 32;
        // Room for every window with d places to spare. With d = 10 and 200 shifts m is 2032, and
        // the last window covers places 1990 to 2021.
        const int64_t m = d * c.shifts + w;
        const int64_t startTick = m_Doc->SecondsToTicks(c.start);
        // The expected series comes from the same class, but in one call over the full length.
        // This isolates the batching; the values themselves are checked against scipy and in the
        // series tests.
        CSpectrogram whole(m_Doc.get());
        std::vector<double> series(static_cast<size_t>(m));
        if (isSignal)
            whole.FillContinuous(c.var, startTick, m, series.data());
        else
            whole.BinTimestamps(c.var, startTick, s, m, series.data());
        std::vector<double> window(static_cast<size_t>(w));
        // HannWindow fills the weights and also returns the number that, times w, scales the
        // spectrum below. Weights and scale must come from the same call to match.
        const double power = HannWindow(window.data(), w);
        std::vector<double> x(static_cast<size_t>(w));
        std::vector<double> spectrum(static_cast<size_t>(w / 2));
        for (int j = 0; j < c.shifts; ++j) {
            const std::string what = c.var->m_Name + " shift " + std::to_string(j) + " of " + std::to_string(c.shifts);
            for (int64_t i = 0; i < w; ++i)
                x[static_cast<size_t>(i)] = window[static_cast<size_t>(i)] * series[static_cast<size_t>(j * d + i)];
            // The same two steps for each shift: weight the 32 samples that begin at place j * d,
            // then transform them. Windows share series but never change it, so overlapping ones
            // stay independent.
            PowerSpectrum(x.data(), w, static_cast<double>(w) * power, spectrum.data(), nullptr);
            ExpectNear(vectors[static_cast<size_t>(j)]->m_Values, spectrum, what);
            char time[64];
            // The name uses the window's real start, from whole bins. In the first case shift 1
            // starts at 0.3 + 10 * 0.001, printed as 0.310000 and trimmed to 0.31.
            std::snprintf(time, sizeof time, "%.6f", c.start + static_cast<double>(j * d) * s);
            std::string text = time;
            TrimTrailingZeros(text);
            EXPECT_EQ(vectors[static_cast<size_t>(j)]->m_Name, c.var->m_Name + "\nat " + text + " sec") << what;
        }
    }
}

// A signal's series holds each fragment's samples from the place of its
// first sample, later fragments over earlier ones where they meet, and 0 in
// every place no fragment reaches, whatever the buffer held before. Times
// here are exact binary fractions, so each place is known exactly.
TEST_F(SpectrogramTest, SignalSeriesIsZeroWhereNoFragmentReaches)
{
    // One tick is 1/1024 s and the signal has the same rate, so each sample falls on exactly one
    // tick and no rounding is involved.
    Frequency(1024.0, 8192);
    std::vector<int16_t> raw(3000);
    // Raw values cycle from -40 to 56. The offset of 0.5 used below turns a raw 0 into 0.5, so a
    // stored zero sample cannot be taken for a place that no fragment reached.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<int16_t>(static_cast<int>(i % 97) - 40);
    struct Case {
        std::vector<int32_t> timestamps;
        std::vector<int32_t> ends;
        int64_t start;
        int64_t m;
    };
    const Case cases[] = {
        {{0, 1200, 2500}, {0, 1000, 1800, 3000}, 100, 3000}, // apart, the first begun before, the last past the end
        {{300, 1500}, {0, 1000, 3000}, 0, 3600},             // zeros before, between and after
        {{0, 500, 2000}, {0, 1000, 1500, 3000}, 0, 3600},    // the second over the end of the first
    };
    for (const Case& c : cases) {
        const std::string what = "fragments at " + std::to_string(c.timestamps[1]) + ", start " +
                                 std::to_string(c.start);
        // Scale 0.25 and offset 0.5 are exact in binary as well, which is what allows the
        // comparison without a tolerance.
        CPar* signal = DocContinuous("S", 0, 1024.0, raw, 0.25, 0.5);
        signal->m_Timestamps = c.timestamps;
        signal->m_Ends = c.ends;
        std::vector<double> expected(static_cast<size_t>(c.m), 0.0);
        // Going through the fragments in order lets a later one overwrite an earlier one. In the
        // third case place 500 first gets sample 500 (-5.75) and then sample 1000 (-2.0), which
        // stays.
        for (size_t f = 0; f < c.timestamps.size(); ++f)
            for (int32_t k = c.ends[f]; k < c.ends[f + 1]; ++k) {
                // Places count from the start of the series, not from tick 0. In the first case
                // sample 0 falls on place -100 and is dropped, while sample 100 is the first one
                // kept. The last fragment begins at place 2400 and is cut at 3000.
                const int64_t place = c.timestamps[f] + (k - c.ends[f]) - c.start;
                if (place >= 0 && place < c.m)
                    expected[static_cast<size_t>(place)] = raw[static_cast<size_t>(k)] * 0.25 + 0.5;
            }
        // NaN equals nothing, itself included, so a place that FillContinuous leaves unwritten
        // fails the comparison.
        std::vector<double> series(static_cast<size_t>(c.m), std::numeric_limits<double>::quiet_NaN());
        CSpectrogram(m_Doc.get()).FillContinuous(signal, c.start, c.m, series.data());
        for (size_t i = 0; i < series.size(); ++i)
            ASSERT_EQ(series[i], expected[i]) << what << " place " << i;
    }
}

TEST_F(SpectrogramTest, DefaultsForTrains)
{
    // An 8 s recording instead of the 6 s from SetUp, so that the default shift of a tenth is 0.8
    // s, a whole number of bins.
    Frequency(1000.0, 8000);
    m_View.m_Vars = {TrainF()};
    Defaults(kSpectrogram);
    ASSERT_EQ(Run(kSpectrogram), 1);
    const CPar* group = m_Results[0];
    EXPECT_DOUBLE_EQ(Scalar(group, "Rate Histogram\nBin (sec)"), 0.05);
    // The default 128 values need 256 bins, and 256 * 0.05 s is 12.8 s. That is longer than the
    // recording, which must not stop the run.
    EXPECT_DOUBLE_EQ(Scalar(group, "Window width (sec)"), 12.8);
    const CPar* first = group->m_SubValues.front()->m_SubValues.front();
    // The step between frequency values, 10 Hz / 128.
    EXPECT_DOUBLE_EQ(first->m_Y, 0.078125);
    EXPECT_EQ(first->m_Values.size(), 128u);
    EXPECT_EQ(first->m_Name, "F\nat 0 sec");
    // Shift 0.8 s (a tenth of the recording) is 16 bins of 0.05 s.
    EXPECT_EQ(group->m_SubValues.front()->m_SubValues[1]->m_Name, "F\nat 0.8 sec");
    EXPECT_DOUBLE_EQ(Scalar(group, "Number of Bins in Shift"), 16.0);
    EXPECT_EQ(group->m_SubValues.front()->m_SubValues.size(), 10u);
}

TEST_F(SpectrogramTest, FirstSignalDecidesTheMaximumFrequency)
{
    CPar* fast = DocContinuous("Fast", 0, 1000.0, std::vector<int16_t>(3000, 7));
    CPar* other = DocContinuous("Other", 0, 400.0, std::vector<int16_t>(1000, 7));
    // The train stands first on purpose: the limit comes from the first signal, not from the first
    // variable, and then holds for the train too. Fast at 1000 Hz gives 500 Hz and bins of 1 ms.
    m_View.m_Vars = {TrainF(), fast, other};
    Defaults(kSpectrogram);
    Window(0.0, 0.05, 4);
    ASSERT_EQ(Run(kSpectrogram), 1);
    ASSERT_EQ(m_Results.size(), 2u); // the other rate gets no result
    for (const CPar* group : m_Results) {
        EXPECT_DOUBLE_EQ(Scalar(group, "Max Frequency Used"), 500.0);
        EXPECT_DOUBLE_EQ(Scalar(group, "Rate Histogram\nBin (sec)"), 0.001);
    }
    // The skipped variable is reported once, and the run still counts as a success.
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, kOtherRates);
}

TEST_F(SpectrogramTest, EmptyStretchInDecibelsAndOtherKinds)
{
    CPar* population = DocPopVector("Pop", {1.0});
    // Two ways to have nothing to show: a train without spikes, which is analysed and gives zero
    // power, and a kind that has no series at all.
    m_View.m_Vars = {DocNeuron("Quiet", {}), population};
    Defaults(kSpectrogram);
    SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 1);
    ASSERT_EQ(Run(kSpectrogram), 1);
    ASSERT_EQ(m_Results.size(), 2u);
    for (double v : Flat(m_Results[0]))
        EXPECT_EQ(v, -200.0);
    EXPECT_EQ(Scalar(m_Results[0], "ColorScaleMin"), -200.0);
    // All values equal would leave a colour scale without extent, so the upper end is set 10 above
    // the lower one.
    EXPECT_EQ(Scalar(m_Results[0], "ColorScaleMax"), -190.0);
    // A kind without a signal shows zeros.
    for (double v : Flat(m_Results[1]))
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Scalar(m_Results[1], "ColorScaleMin"), 0.0);
    EXPECT_EQ(Scalar(m_Results[1], "ColorScaleMax"), 1.0);
}

TEST_F(SpectrogramTest, ShownRangeAndColumns)
{
    m_View.m_Vars = {TrainF()};
    Defaults(kSpectrogram); // 10 Hz, 128 values: df 0.078125 Hz
    // A range narrower than one step still shows one value. 1 / 0.078125 is 12.8, so the first bin
    // shown is number 12, from 0.9375 to 1.015625 Hz, and this bin already contains 1.01.
    SetParameterDouble(m_Params, ParameterName::FromText("Show Freq. From"), 1.0);
    SetParameterDouble(m_Params, ParameterName::FromText("Show Freq. To"), 1.01);
    SetAddFreqToResultsFlag(m_Params, 1, 1);
    ASSERT_EQ(Run(kSpectrogram), 1);
    // The frequency column comes before the variables' groups, so the first real result moves from
    // index 0 to 1.
    ASSERT_EQ(m_First, 1);
    EXPECT_EQ(m_Results[0]->m_Name, "Frequency bin middle");
    const double first = 12 * 0.078125; // floor(1 / df) bins
    // The column holds bin middles, here 0.9375 + 0.0390625 = 0.9765625 Hz, while YMin and YMax
    // below are the outer edges of the shown bins.
    EXPECT_DOUBLE_EQ(m_Results[0]->m_SubValues.front()->m_Values.at(0), first + 0.5 * 0.078125);
    const CPar* group = m_Results[1];
    EXPECT_EQ(group->m_SubValues.front()->m_SubValues.front()->m_Values.size(), 1u);
    EXPECT_DOUBLE_EQ(Scalar(group, "YMin"), first);
    EXPECT_DOUBLE_EQ(Scalar(group, "YMax"), first + 0.078125);
}

TEST_F(SpectrogramTest, BadParametersShowTheirMessages)
{
    // Every ordered comparison with NaN is false, so a check of the form "less than zero" would
    // let it pass. It is tried on several parameters for that reason.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For a choice parameter the value is a list index. Index 16 for the maximum frequency is
    // refused as an index, while 12 is a real entry that asks for more than 500 Hz, half the rate
    // of 1000 ticks per second.
    struct Case {
        const char* name;
        double value;
        const char* message;
    } cases[] = {
        {"Show Freq. From", -1.0, "Invalid 'Show Frequency From' value. Non-negative number is expected."},
        {"Show Freq. From", nan, "Invalid 'Show Frequency From' value. Non-negative number is expected."},
        {"Show Freq. To", nan, "Invalid 'Show Frequency To' value. Non-negative number is expected."},
        {"Show Freq. To", 0.0,
         "Invalid 'Show Frequency From' and 'Show Frequency To' values.\n'Show Frequency From' should be less than "
         "'Show Frequency To'."},
        {"Show Freq. From", 10.0,
         "Invalid 'Show Frequency From' value.\nA number that is larger than maximum frequency (10.00000) is "
         "expected"},
        {"Shift (sec)", 0.0, "Invalid 'Shift' value.\nPositive number is expected."},
        {"Shift (sec)", nan, "Invalid 'Shift (sec)' value. The value should be within range (-2147483.648s, "
                             "2147483.647s)"},
        {"Start (sec)", 1e12, "Invalid 'Start (sec)' value. The value should be within range (-2147483.648s, "
                              "2147483.647s)"},
        {"Number of Shifts", 0.5, "Invalid 'Number of Shifts' value.\nPositive number is expected."},
        {"Number of Shifts", nan, "Invalid 'Number of Shifts' value.\nPositive number is expected."},
        {"Number of Shifts", 1e15,
         "Invalid 'Shift' and 'Number of Shifts' values.\nThe spectrogram would need more than 100000000 values. Use "
         "fewer or shorter shifts."},
        {"Sm. width", 1e6, "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)"},
        {"Max. Freq. (Hz)", 16, "Invalid 'Maximum Frequency' index"},
        {"Max. Freq. (Hz)", 12, "Maximum Frequency is too large for file time resolution, should be <= 500.0"},
        {"Number of Fr. Values", 13, "Invalid 'Number of Frequency Values' index"},
    };
    m_View.m_Vars = {TrainF()};
    // Gives the perievent type a usable reference, so that the parameter under test is the only
    // thing wrong. The other type runs with it unchanged.
    DocEvent("Ev", {1000});
    for (int type : {kSpectrogram, kPeriSpectrogram}) {
        for (const Case& c : cases) {
            Defaults(type);
            CPar* par = FindParameter(m_Params, ParameterName::FromText(c.name));
            ASSERT_NE(par, nullptr) << c.name;
            // The value is written straight into the field the type uses, since a choice keeps its
            // index in m_IntValue and a number lives in m_Value.
            if (par->m_Type == PAR_CHOICE)
                par->m_IntValue = static_cast<int>(c.value);
            else
                par->m_Value = c.value;
            // Messages pile up over runs, and the count of one below holds only if the list starts
            // empty.
            m_App.m_Messages.clear();
            EXPECT_EQ(Run(type), 0) << c.message;
            ASSERT_EQ(m_App.m_Messages.size(), 1u) << c.message;
            EXPECT_EQ(m_App.m_Messages[0].text, c.message);
            EXPECT_TRUE(m_Results.empty());
        }
        // A wrong normalisation is reported and replaced.
        Defaults(type);
        // Unlike the cases above this one does not stop the analysis: it falls back to the raw
        // spectrum, returns 1 and leaves one message.
        SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 7);
        m_App.m_Messages.clear();
        EXPECT_EQ(Run(type), 1);
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text, "Invalid 'Normalization parameter'. Parameters is set to Raw PSD.");
    }
    Defaults(kPeriSpectrogram);
    // The document offers two references, F and Ev, so index 5 points past the end of the list.
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 5);
    m_App.m_Messages.clear();
    EXPECT_EQ(Run(kPeriSpectrogram), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    EXPECT_EQ(m_App.m_Messages[0].text, "Invalid Reference Event");
}

TEST_F(SpectrogramTest, PerieventMeanMatchesScipy)
{
    const auto table = ReadReferenceTable("spectra_perispectrogram.txt", "analyses");
    ASSERT_EQ(table.size(), 4u);
    m_View.m_Vars = {SignalE(), TrainF()};
    // Must come after both variables are made, because the reference index counts in order of
    // creation: F is 0 and Ev is 1.
    DocEvent("Ev", Ticks(6));
    Defaults(kPeriSpectrogram);
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 1); // after F
    SetParameterInt(m_Params, ParameterName::FromText("Number of Fr. Values"), 0);
    // Both variables are computed in a single run, so the header of the first pair sets the
    // windows for the second as well.
    Window(table[0][1], table[0][2], table[0][3]);
    ASSERT_EQ(Run(kPeriSpectrogram), 1);
    ASSERT_EQ(m_Results.size(), 2u);
    for (size_t v = 0; v < 2; ++v) {
        const CPar* group = m_Results[v];
        // Row 1 holds the spectra of E and row 3 those of F, each already averaged over the three
        // events.
        ExpectNear(Flat(group), table[2 * v + 1], group->m_Name);
        EXPECT_EQ(Scalar(group, "Number of Ref. Events"), 3.0);
        EXPECT_DOUBLE_EQ(Scalar(group, "XMin"), -0.2);
        // Ten shifts of ten bins of 0.005 s, 0.5 s in all, put the end at 0.3 s.
        EXPECT_DOUBLE_EQ(Scalar(group, "XMax"), -0.2 + 10 * 10 * 0.005);
        // True for the train as well, since the signal in the same view decides for both.
        EXPECT_DOUBLE_EQ(Scalar(group, "Max Frequency Used"), 100.0);
    }
    EXPECT_EQ(m_Results[0]->m_SubValues.front()->m_SubValues.front()->m_Name, "E\nat -0.2 sec");
    EXPECT_EQ(m_Results[0]->m_SubValues.front()->m_SubValues[3]->m_Name, "E\nat -0.05 sec");
    EXPECT_TRUE(m_App.HasCall("begin 0 100 Calculating Perievent Spectrograms..."));
}

// An impulse on a window's start: the window that starts on tick 4094 holds
// sample 4094 at place 0 and the impulse of sample 4099 at place 5, whether
// the spectrogram starts there or a perievent window of -1 s around 5094
// does (4094 / 1000 * 1000 lies just above 4094 in doubles, which once
// skipped sample 4094). Around 5095 the impulse is at place 4.
TEST_F(SpectrogramTest, ImpulseOnAWindowStartMatchesTheTable)
{
    const auto table = ReadReferenceTable("spectra_impulse.txt", "analyses");
    ASSERT_EQ(table.size(), 6u);
    Frequency(1000.0, 10000);
    std::vector<int16_t> raw(10000, 0);
    raw[4099] = 1000;
    CPar* signal = DocContinuous("I", 0, 1000.0, raw);
    // The header row of each pair holds the analysis type, the start in seconds, the event's tick
    // and the place where the impulse belongs in the first window.
    for (size_t row = 0; row < table.size(); row += 2) {
        const int type = static_cast<int>(table[row][0]);
        const double start = table[row][1];
        const int32_t event = static_cast<int32_t>(table[row][2]);
        const std::string what = "type " + std::to_string(type) + " event " + std::to_string(event);
        // The event of the previous pass has to go from all three lists. Otherwise it would still
        // be the first reference, and index 0 would select it instead of the new one.
        DeleteParameters(m_Doc->m_Events);
        m_Doc->m_ReferenceVars.clear();
        m_Doc->m_TimestampVars.clear();
        DocEvent("Ev", {event});
        m_View.m_Vars = {signal};
        Defaults(type);
        if (type == kPeriSpectrogram)
            SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
        SetParameterInt(m_Params, ParameterName::FromText("Number of Fr. Values"), 0); // 16
        SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
        // Two windows one sample apart, so an error of a single place shows in the spectra.
        // Together they need 32 + 1 places, and the series below reads 34.
        Window(start, 0.001, 2);
        ASSERT_EQ(Run(type), 1) << what;
        ASSERT_EQ(m_Results.size(), 1u) << what;
        ExpectNear(Flat(m_Results[0]), table[row + 1], what);

        // The series itself: the impulse at the table's place, sample 4094 on place 0.
        const int64_t startTick = (type == kPeriSpectrogram ? event : 0) + m_Doc->SecondsToTicks(start);
        // The buffer starts at -1, which is neither the silence nor the impulse, so a place left
        // unwritten is noticed.
        std::vector<double> series(34, -1.0);
        CSpectrogram(m_Doc.get()).FillContinuous(signal, startTick, 34, series.data());
        for (size_t i = 0; i < series.size(); ++i)
            EXPECT_EQ(series[i], static_cast<int64_t>(i) == static_cast<int64_t>(table[row][3]) ? 1000.0 : 0.0)
                << what << " place " << i;
    }
}

// Both spectrogram types place a signal's samples in runs: the first sample
// at or after the window's start by its time, each next one on the next
// place. So every sample gets its own place, where placing each sample by
// its own time lets rounding put two samples on one place and leave a hole
// (at equal rates up to 28 % of the samples). The perievent spectrogram
// around one event is the spectrogram that starts at the event's window.
TEST_F(SpectrogramTest, SignalSamplesArePlacedInRuns)
{
    struct Clock {
        double frequency;
        double rate;
    };
    // One sample per tick, three samples per tick, 40 ticks per sample, and 30/7 ticks per sample,
    // where most samples fall between ticks.
    for (const Clock c : {Clock{1000.0, 1000.0}, Clock{1000.0, 3000.0}, Clock{40000.0, 1000.0}, Clock{30000.0, 7000.0}}) {
        Frequency(c.frequency, 2000000);
        std::vector<int16_t> raw(12000);
        // The 12000 samples get the values 1 to 12000. Each one therefore names its own index, and
        // a hole would show as 0.
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<int16_t>(i % 30000 + 1);
        CPar* signal = DocContinuous("Ramp", 0, c.rate, raw);
        const int64_t m = 600;
        std::vector<double> series(static_cast<size_t>(m));
        // Samples at or after the start: ceil(start * rate / frequency), in integers.
        const int64_t rate = static_cast<int64_t>(c.rate);
        const int64_t frequency = static_cast<int64_t>(c.frequency);
        // The tick of sample 9000. The 600 samples read from any start before it stay within the
        // 12000 of raw.
        const int64_t lastStart = static_cast<int64_t>(9000 * c.frequency / c.rate);
        // Uneven steps of 1 to 37 ticks reach many different positions of the start between two
        // samples without trying every tick.
        for (int64_t start = 0; start < lastStart; start += 1 + start % 37) {
            CSpectrogram(m_Doc.get()).FillContinuous(signal, start, m, series.data());
            // With 30000 ticks and 7000 samples per second, start 5 gives (35000 + 29999) / 30000
            // = 2. Sample 1 lies at tick 4.29, before the start, and sample 2 at 8.57 is the first
            // one after it.
            const int64_t first = (start * rate + frequency - 1) / frequency;
            for (int64_t i = 0; i < m; ++i)
                ASSERT_EQ(series[static_cast<size_t>(i)], raw[static_cast<size_t>(first + i)])
                    << c.frequency << "/" << c.rate << " start " << start << " place " << i;
        }

        const double maxF = c.rate / 2.0;
        const int32_t event = static_cast<int32_t>(c.frequency * 3.0 + 1.0);
        DeleteParameters(m_Doc->m_Events);
        m_Doc->m_ReferenceVars.clear();
        m_Doc->m_TimestampVars.clear();
        DocEvent("Ev", {event});
        m_View.m_Vars = {signal};
        Defaults(kPeriSpectrogram);
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
        SetParameterInt(m_Params, ParameterName::FromText("Number of Fr. Values"), 0);
        // At 1000 ticks per second -0.0137 s is 13.7 ticks, so the conversion has to round. At
        // 40000 it is 548 ticks.
        Window(-0.0137, 0.003, 5);
        ASSERT_EQ(Run(kPeriSpectrogram), 1);
        // Flat copies the values, which is needed because the second run clears these results.
        const std::vector<double> around = Flat(m_Results.at(0));
        EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Max Frequency Used"), maxF);
        Defaults(kSpectrogram);
        SetParameterInt(m_Params, ParameterName::FromText("Number of Fr. Values"), 0);
        // The offset is turned into ticks first, by the same conversion, and then added to the
        // event. Both analyses so begin on the same tick; adding in seconds could round to a
        // neighbour.
        Window(static_cast<double>(event + m_Doc->SecondsToTicks(-0.0137)) / c.frequency, 0.003, 5);
        ASSERT_EQ(Run(kSpectrogram), 1);
        ExpectNear(around, Flat(m_Results.at(0)), "perievent against spectrogram");
        // Removes the signal so the next clock starts without it. The view still names it until
        // the next pass sets m_Vars, so nothing may run in between.
        DeleteParameters(m_Doc->m_Continuous);
    }
}

TEST_F(SpectrogramTest, PerieventWithoutEvents)
{
    m_View.m_Vars = {TrainF()};
    // An event variable that exists but is empty is a valid reference. The mean over no events
    // must be zeros rather than a division by zero.
    DocEvent("Ev", {});
    Defaults(kPeriSpectrogram);
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 1);
    Window(-1.0, 0.2, 10);
    ASSERT_EQ(Run(kPeriSpectrogram), 1);
    const CPar* group = m_Results[0];
    for (double v : Flat(group))
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(Scalar(group, "Number of Ref. Events"), 0.0);
    EXPECT_EQ(Scalar(group, "ColorScaleMin"), 0.0);
    EXPECT_EQ(Scalar(group, "ColorScaleMax"), 0.0);
    EXPECT_EQ(group->m_SubValues.front()->m_SubValues.front()->m_Name, "F\nat -1 sec");
    EXPECT_DOUBLE_EQ(Scalar(group, "XMin"), -1.0);
    // The axis depends only on the window parameters: 10 shifts of 4 bins of 0.05 s after -1 s end
    // at 1 s, with or without events.
    EXPECT_DOUBLE_EQ(Scalar(group, "XMax"), -1.0 + 10 * 4 * 0.05);
}

} // namespace

namespace {

// Broken fragment tables and ticks at the top of the 32-bit range: every
// spectral type gives a defined result, reads nothing past an array and
// forms its window ends without wrapping.
class SpectralEdgeTest : public PerieventTest {
protected:
    int Run(int type)
    {
        DeleteParameters(m_Results);
        m_First = -1;
        return CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View);
    }
    void Defaults(int type)
    {
        DeleteParameters(m_Params);
        CreateDefaultParameters(*m_Doc, type, m_Params);
    }
};

TEST_F(SpectralEdgeTest, BrokenFragmentTables)
{
    Frequency(1000.0, 20000);
    CPar* wild = DocContinuous("Wild", 0, 1000.0, std::vector<int16_t>(4000, 3));
    // Out of order, with one time far past the 20000 ticks of the recording, and four fragments
    // where m_Ends describes at most two.
    wild->m_Timestamps = {0, 9000, 500, 2000000000};
    // The first fragment claims 7000000 samples where there are 4000, and the second would end
    // before it begins.
    wild->m_Ends = {0, 7000000, -5};
    CPar* missing = DocContinuous("Missing", 100, 1000.0, std::vector<int16_t>(3000, 3));
    missing->m_Ends.clear();
    // Not part of the view. It is made before Ev and therefore is reference 0 for the types that
    // use one.
    DocNeuron("N", {10, 20, 30});
    m_View.m_Vars = {wild, missing};
    DocEvent("Ev", {50, 1000, 19000});
    for (int type : {14, 23, 24, 25}) {
        Defaults(type);
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
        SetParameterDouble(m_Params, ParameterName::FromText("Number of Shifts"), 5);
        EXPECT_EQ(Run(type), 1) << type << " " << m_Doc->m_LastError;
        for (const CPar* group : m_Results)
            for (const CPar* sub : group->m_SubValues) {
                // Some types give a list of vectors and others put the values straight into the
                // entry. Wrapping a single entry as a list of one lets the same loop check both.
                const std::vector<const CPar*> vectors =
                    sub->m_Type == PAR_LIST ? std::vector<const CPar*>(sub->m_SubValues.begin(), sub->m_SubValues.end())
                                            : std::vector<const CPar*>{sub};
                for (const CPar* vector : vectors)
                    for (double v : vector->m_Values)
                        EXPECT_TRUE(std::isfinite(v)) << type;
            }
    }
}

TEST_F(SpectralEdgeTest, TickSumsAtTheTopOfTheRangeDoNotWrap)
{
    Frequency(1000.0, INT32_MAX);
    // One below the largest tick, so adding any window length goes past 32 bits.
    const int32_t top = INT32_MAX - 1;
    CPar* train = DocNeuron("Top", {top - 700, top});
    m_View.m_Vars = {train};
    // Segments of 640 ticks from 2147483.0 s: the last one ends past the tick range.
    Defaults(14);
    SetParameterInt(m_Params, ParameterName::FromText("Select Data"), 1);
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data From (sec)"), 2147483.0);
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data To (sec)"), 2147483.647);
    SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
    SetParameterInt(m_Params, ParameterName::FromText("Number of fr. values"), 0);
    ASSERT_EQ(Run(14), 1);
    // The selection begins at tick 2147483000. The spike at top - 700 is tick 2147482946, 54 ticks
    // too early, so only the one at top counts.
    EXPECT_EQ(Scalar(m_Results[0], "Spikes"), 1.0);
    double total = 0.0;
    for (double v : m_Results[0]->m_SubValues.front()->m_Values)
        total += v;
    // The counted spike must also reach the spectrum. A segment end that wrapped to a negative
    // tick would leave it out and the sum at zero.
    EXPECT_GT(total, 0.0);

    // Windows that start past the last tick hold nothing.
    DocEvent("Ev", {top});
    Defaults(25);
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 1);
    // The window would start at tick 2148483646. Wrapped to 32 bits that is negative and could
    // place the window before the spikes instead of after them.
    SetParameterDouble(m_Params, ParameterName::FromText("Start (sec)"), 1000.0);
    SetParameterDouble(m_Params, ParameterName::FromText("Number of Shifts"), 3);
    ASSERT_EQ(Run(25), 1);
    for (const CPar* vector : m_Results[0]->m_SubValues.front()->m_SubValues)
        for (double v : vector->m_Values)
            EXPECT_EQ(v, 0.0);
    // A window before the event reaches it.
    SetParameterDouble(m_Params, ParameterName::FromText("Start (sec)"), -1.0);
    ASSERT_EQ(Run(25), 1);
    // This window opens 1000 ticks before the event, so the spike 700 ticks before it lies 300
    // ticks inside.
    EXPECT_GT(Scalar(m_Results[0], "ColorScaleMax"), 0.0);
}

} // namespace

namespace {

// An interval variable enters every spectral type as the train of its starts.
TEST_F(SpectralEdgeTest, IntervalVariablesCountTheirStarts)
{
    Frequency(1000.0, 8000);
    const std::vector<int32_t> starts = {105, 390, 1203, 1250, 2999, 4100, 4444, 6020, 7001};
    std::vector<int32_t> ends;
    // The ends are there only to make valid intervals; no two overlap, and nothing compared below
    // may depend on them.
    for (int32_t s : starts)
        ends.push_back(s + 20);
    CPar* neuron = DocNeuron("N", starts);
    m_Doc->m_Intervals.push_back(Intervals("I", starts, ends));
    CPar* intervals = m_Doc->m_Intervals.back();
    DocEvent("Ev", {1000, 5000});
    // The neuron with the same ticks serves as the expected result, so both go through one run
    // with the same parameters.
    m_View.m_Vars = {neuron, intervals};
    for (int type : {14, 23, 24, 25}) {
        Defaults(type);
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), 1);
        SetParameterDouble(m_Params, ParameterName::FromText("Number of Shifts"), 4);
        ASSERT_EQ(Run(type), 1) << type;
        ASSERT_EQ(m_Results.size(), 2u);
        const CPar* a = m_Results[0]->m_SubValues.front();
        const CPar* b = m_Results[1]->m_SubValues.front();
        if (a->m_Type == PAR_LIST) {
            ASSERT_EQ(a->m_SubValues.size(), b->m_SubValues.size());
            // The values are compared exactly: the same ticks go through the same arithmetic, so
            // even a difference in the last digit means the two were treated differently.
            for (size_t j = 0; j < a->m_SubValues.size(); ++j)
                EXPECT_EQ(a->m_SubValues[j]->m_Values, b->m_SubValues[j]->m_Values) << type;
        } else {
            EXPECT_EQ(a->m_Values, b->m_Values) << type;
        }
    }
}

} // namespace
