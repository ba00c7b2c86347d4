// Power spectra (type 14) and coherence (type 23) through the dispatcher,
// against the tables make_spectra.py wrote with scipy.signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/PerieventFixture.h"
#include "tests/support/ReferenceTable.h"

namespace {

// Checks spectra and coherence against reference tables, and pins the frequency grid, the shown
// range, the filter, the smoothing and the refusals. A test adds variables to the document, puts
// some in m_View, calls Defaults() and then its own parameter changes, and calls Run(), which
// replaces m_Results. Values needed from an earlier run therefore have to be copied first.
// Refusals come by two ways, a message in m_App or a text in m_Doc->m_LastError, and the tests
// tell them apart. Choices are set by index: in these tests maximum frequency 3 is 50 Hz and count
// 0 is 32 values.
constexpr int kPowerSpectra = 14;
constexpr int kCoherence = 23;

class SpectraTest : public PerieventTest {
protected:
    void SetUp() override
    {
        // 6400 ticks at 1000 Hz make the 6.4 s that later show up as the filter length.
        Frequency(1000.0, 6400);
        m_Input = ReadReferenceTable("spectra_input.txt", "analyses");
        ASSERT_EQ(m_Input.size(), 7u);
    }

    std::vector<int32_t> Ticks(int row) const
    {
        // The table holds doubles; the iterator constructor converts each one to a whole tick.
        return std::vector<int32_t>(m_Input[static_cast<size_t>(row)].begin(), m_Input[static_cast<size_t>(row)].end());
    }
    std::vector<int16_t> Raw(int row) const
    {
        return std::vector<int16_t>(m_Input[static_cast<size_t>(row)].begin(), m_Input[static_cast<size_t>(row)].end());
    }
    // The variables of the tables: 0 A, 1 B (neurons), 2 C, 3 D (continuous).
    CPar* Variable(int id)
    {
        // Each call adds a new variable to the document, so a test that chooses a reference by
        // index depends on which calls came before. An id above 2 gives D.
        switch (id) {
        case 0: return DocNeuron("A", Ticks(0));
        case 1: return DocNeuron("B", Ticks(1));
        case 2: return DocContinuous("C", 0, 1000.0, Raw(2), 0.01, 0.5);
        default: return DocContinuous("D", 0, 2000.0, Raw(3), 0.01, 0.5);
        }
    }

    // The list of the type's defaults with the grid choices set.
    void Defaults(int type, int maxIndex, int countIndex)
    {
        // The list is rebuilt each time, so no change from an earlier case survives.
        DeleteParameters(m_Params);
        CreateDefaultParameters(*m_Doc, type, m_Params);
        SetParameterInt(m_Params, ParameterName::FromText("Max. Freq. (Hz)"), maxIndex);
        SetParameterInt(m_Params, ParameterName::FromText("Number of fr. values"), countIndex);
    }
    int Run(int type)
    {
        DeleteParameters(m_Results);
        // -1 is no valid index, so a run that failed to set m_First shows up in Result().
        m_First = -1;
        return CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View);
    }
    // Columns added to the results stand ahead of the spectra, and m_First is where the spectra
    // begin.
    const CPar* Result(size_t i) const { return m_Results.at(static_cast<size_t>(m_First) + i); }

    static void ExpectNear(const std::vector<double>& ours, const std::vector<double>& reference, double relative,
                           const std::string& what)
    {
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_EQ(ours.size(), reference.size()) << what;
        // The tolerance follows the largest reference value, so small values get the same absolute
        // room as the peak: with a peak of 5 and 2e-5 each may be off by 1e-4. The added 1e-12
        // keeps an all-zero reference comparable.
        double scale = 0.0;
        for (double v : reference)
            scale = std::max(scale, std::fabs(v));
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_NEAR(ours[i], reference[i], relative * scale + 1e-12) << what << " value " << i;
    }

    std::vector<std::vector<double>> m_Input;
};

TEST_F(SpectraTest, PowerSpectraMatchWelch)
{
    const auto table = ReadReferenceTable("spectra_psd.txt", "analyses");
    ASSERT_EQ(table.size(), 14u);
    // Rows come in pairs: the variable and its two grid indexes, then the expected spectrum. The
    // 14 rows are 7 cases.
    for (size_t row = 0; row < table.size(); row += 2) {
        const int id = static_cast<int>(table[row][0]);
        const int maxIndex = static_cast<int>(table[row][1]);
        const int countIndex = static_cast<int>(table[row][2]);
        const std::vector<double>& reference = table[row + 1];
        const std::string what = "case " + std::to_string(row / 2);
        m_View.m_Vars = {Variable(id)};
        for (int normalization : {0, 1, 2}) {
            Defaults(kPowerSpectra, maxIndex, countIndex);
            SetParameterInt(m_Params, ParameterName::FromText("Normalization"), normalization);
            ASSERT_EQ(Run(kPowerSpectra), 1) << what << " " << m_Doc->m_LastError;
            ASSERT_EQ(m_Results.size(), 1u);
            const CPar* group = m_Results[0];
            const CPar* vector = group->m_SubValues.front();
            std::vector<double> expected = reference;
            // Per cent of the total: powers 1 and 3 have the total 4 and become 25 and 75.
            if (normalization == 1) {
                double total = 0.0;
                for (double v : reference)
                    total += v;
                for (double& v : expected)
                    v /= 0.01 * total;
            } else if (normalization == 2) {
                for (double& v : expected)
                    v = 10.0 * std::log10(v);
            }
            // Decibels are compared value by value, as a tolerance taken from the peak has no
            // meaning on a log scale. 0.002 dB is about 0.05 per cent of the power.
            if (normalization == 2)
                for (size_t i = 0; i < expected.size(); ++i)
                    EXPECT_NEAR(vector->m_Values[i], expected[i], 0.002) << what << " dB value " << i;
            else
                ExpectNear(vector->m_Values, expected, 2e-5, what);
            // m_X is the frequency of the first value and m_Y the step between values.
            const double df = vector->m_Y;
            EXPECT_EQ(vector->m_X, 0.0);
            EXPECT_DOUBLE_EQ(Scalar(group, "XMax"), static_cast<double>(reference.size()) * df);
            EXPECT_EQ(Scalar(group, "YMax"), vector->GetVectorMax());
            EXPECT_EQ(group->m_pVar, m_View.m_Vars[0]);
            const bool train = id < 2;
            // A continuous variable has no spikes to count and reports 0.
            EXPECT_EQ(Scalar(group, "Spikes"), train ? static_cast<double>(m_View.m_Vars[0]->m_Timestamps.size()) : 0.0);
            EXPECT_DOUBLE_EQ(Scalar(group, "Filter Length"), 6.4);
        }
    }
}

TEST_F(SpectraTest, GridOfTheDefaultsAt40kHz)
{
    Frequency(40000.0, 40000 * 20);
    m_View.m_Vars = {DocNeuron("N", {100, 5000, 90000})};
    DeleteParameters(m_Params);
    CreateDefaultParameters(*m_Doc, kPowerSpectra, m_Params);
    ASSERT_EQ(Run(kPowerSpectra), 1);
    const CPar* vector = m_Results[0]->m_SubValues.front();
    EXPECT_EQ(vector->m_Values.size(), 256u);
    // The bin is 40000 / (2 * 50) = 400 ticks, and 204800 ticks last 5.12 s, whose inverse is the
    // step.
    EXPECT_DOUBLE_EQ(vector->m_Y, 0.1953125); // 512 bins of 400 ticks: 204800 ticks a segment
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "XMax"), 50.0);

    // 40000 / (2 * 50000) is 0.4 of a tick. The next choice, 20000 Hz, gives exactly 1 and is the
    // highest that runs.
    SetParameterInt(m_Params, ParameterName::FromText("Max. Freq. (Hz)"), 12); // 50000 Hz: under one tick a bin
    m_Doc->m_LastError.clear();
    EXPECT_EQ(Run(kPowerSpectra), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Power Spectrum: Max Freq. is too large, should be <= 20000.0");
    EXPECT_TRUE(m_Results.empty());
    SetParameterInt(m_Params, ParameterName::FromText("Max. Freq. (Hz)"), 11); // 20000 Hz: one tick a bin
    EXPECT_EQ(Run(kPowerSpectra), 1);
    EXPECT_DOUBLE_EQ(m_Results[0]->m_SubValues.front()->m_Y, 20000.0 / 256.0);
}

TEST_F(SpectraTest, SpikeAtSegmentEndStartsTheNextSegment)
{
    // 50 Hz, 32 values: segments of 640 ticks.
    auto spectrum = [&](int32_t tick) {
        // 640 ticks are 64 bins of 10. Tick 640 has offset 0 in the second segment, so its
        // spectrum has to equal that of tick 0 exactly, while 639 still falls in the last bin of
        // the first.
        m_View.m_Vars = {DocNeuron("N", {tick})};
        Defaults(kPowerSpectra, 3, 0);
        SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
        // An ASSERT would not compile here, since it returns nothing and the lambda returns a
        // vector.
        EXPECT_EQ(Run(kPowerSpectra), 1);
        return m_Results[0]->m_SubValues.front()->m_Values;
    };
    const std::vector<double> atEnd = spectrum(640);
    EXPECT_EQ(atEnd, spectrum(0));
    EXPECT_NE(atEnd, spectrum(639));
}

TEST_F(SpectraTest, ShownRangeAndItsColumns)
{
    m_View.m_Vars = {Variable(0)};
    Defaults(kPowerSpectra, 3, 0); // df 1.5625 Hz
    SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
    // The three flags add the left edge, middle and right edge of each bin as columns of their
    // own.
    for (int which = 0; which < 3; ++which)
        SetAddToResultsFlag(m_Params, which, 1);
    ASSERT_EQ(Run(kPowerSpectra), 1);
    // A copy, because the next Run() deletes these results.
    const std::vector<double> whole = Result(0)->m_SubValues.front()->m_Values;
    ASSERT_EQ(m_Results[0]->m_Name, "Bin left");
    EXPECT_EQ(m_Results[0]->m_SubValues.front()->m_Values.size(), 32u);

    SetParameterDouble(m_Params, ParameterName::FromText("Show Freq. From"), 10.0);
    SetParameterDouble(m_Params, ParameterName::FromText("Show Freq. To"), 20.0);
    ASSERT_EQ(Run(kPowerSpectra), 1);
    // Three columns come first, so the spectrum is the fourth result.
    ASSERT_EQ(m_First, 3);
    ASSERT_EQ(m_Results.size(), 4u);
    // 10 / 1.5625 = 6.4 and 20 / 1.5625 = 12.8, so values 6 to 12 are shown, both included: 7 in
    // all.
    const int first = 6; // floor(10 / 1.5625)
    const int last = 12; // floor(20 / 1.5625)
    const CPar* vector = Result(0)->m_SubValues.front();
    EXPECT_EQ(vector->m_Values, std::vector<double>(whole.begin() + first, whole.begin() + last + 1));
    EXPECT_DOUBLE_EQ(vector->m_X, first * 1.5625);
    EXPECT_DOUBLE_EQ(Scalar(Result(0), "XMin"), first * 1.5625);
    // With a range chosen, XMax is the frequency of the last value, 18.75 Hz. For the whole
    // spectrum it is the number of values times the step, one step further.
    EXPECT_DOUBLE_EQ(Scalar(Result(0), "XMax"), last * 1.5625);
    const double offsets[3] = {0.0, 0.5, 1.0};
    for (int which = 0; which < 3; ++which) {
        const CPar* column = m_Results[static_cast<size_t>(which)]->m_SubValues.front();
        ASSERT_EQ(column->m_Values.size(), static_cast<size_t>(last - first + 1));
        // For the first value the columns read 9.375, 10.15625 and 10.9375 Hz.
        for (int i = 0; i <= last - first; ++i)
            EXPECT_DOUBLE_EQ(column->m_Values[static_cast<size_t>(i)], (first + i + offsets[which]) * 1.5625);
    }
    EXPECT_EQ(m_Results[1]->m_Name, "Bin middle");
}

TEST_F(SpectraTest, EmptyVariableAndSmoothingAfterNormalisation)
{
    m_View.m_Vars = {DocNeuron("Empty", {}), Variable(0)};
    Defaults(kPowerSpectra, 3, 0);
    SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
    ASSERT_EQ(Run(kPowerSpectra), 1);
    EXPECT_EQ(Column(m_Results[0]), std::vector<double>(32, 0.0));
    SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 2);
    ASSERT_EQ(Run(kPowerSpectra), 1);
    // Zero power has no logarithm; it is given as -200 dB, not as minus infinity.
    EXPECT_EQ(Column(m_Results[0]), std::vector<double>(32, -200.0));
    // Copied before the smoothed run deletes the results it came from.
    const std::vector<double> decibels = Column(m_Results[1]);

    SetParameterInt(m_Params, ParameterName::FromText("Smooth"), 1); // boxcar of 3 over the decibels, cut at the ends
    ASSERT_EQ(Run(kPowerSpectra), 1);
    const std::vector<double>& smoothed = Column(m_Results[1]);
    // The order of the steps shows in the numbers: powers 1 and 100 are 0 and 20 dB with mean 10,
    // whereas smoothing the powers first would give 50.5, or 17 dB. At either end the mean is over
    // the two values there are.
    EXPECT_NEAR(smoothed[0], (decibels[0] + decibels[1]) / 2.0, 1e-9);
    EXPECT_NEAR(smoothed[10], (decibels[9] + decibels[10] + decibels[11]) / 3.0, 1e-9);
    EXPECT_NEAR(smoothed[31], (decibels[30] + decibels[31]) / 2.0, 1e-9);
}

TEST_F(SpectraTest, FilteredBlocksWithoutSamplesDoNotCount)
{
    // Blocks of 1024 samples (1.024 s); the filter keeps the first two blocks.
    CPar* whole = Variable(2);
    std::vector<int16_t> head(whole->m_Samples.begin(), whole->m_Samples.begin() + 2048);
    CPar* part = DocContinuous("Head", 0, 1000.0, head, 0.01, 0.5);
    // A sample lasts one tick here, so ticks 0 to 2047, both included, hold the same 2048 samples
    // as Head.
    const int filter = DocFilter("Keep", {0}, {2047});
    m_View.m_Vars = {whole, part};
    Defaults(kPowerSpectra, 3, 0);
    SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
    SetParameterInt(m_Params, ParameterName::FromText("Interval filter"), filter);
    ASSERT_EQ(Run(kPowerSpectra), 1);
    // If blocks emptied by the filter were averaged in as zeros, the first spectrum would come out
    // lower than the second.
    ExpectNear(Column(m_Results[0]), Column(m_Results[1]), 1e-6, "filtered");
    // The length is end minus start, 2047 ticks, not the number of samples.
    EXPECT_DOUBLE_EQ(Scalar(m_Results[0], "Filter Length"), 2.047);
}

TEST_F(SpectraTest, BadParametersShowTheirMessages)
{
    // Every comparison with NaN is false, so a check written as "below the minimum or above the
    // maximum" would let it through. The limits in seconds are those of a 32-bit tick at 1000 Hz.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double value;
        const char* message;
    } cases[] = {
        {"Sm. width", 2.0, "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)"},
        {"Sm. width", nan, "Invalid 'Smooth Width' value. The value should be within the range (3, 100000)"},
        {"Select Data From (sec)", nan,
         "Invalid 'Select Data From' value. The value should be within the range (-2147483.648s, 2147483.647s)"},
        {"Select Data To (sec)", 1e300,
         "Invalid 'Select Data To' value. The value should be within the range (-2147483.648s, 2147483.647s)"},
        {"Select Data To (sec)", -1.0, "Invalid 'Select Data' interval"},
    };
    m_View.m_Vars = {Variable(0)};
    for (int type : {kPowerSpectra, kCoherence}) {
        for (const Case& c : cases) {
            Defaults(type, 3, 0);
            SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
            SetParameterInt(m_Params, ParameterName::FromText("Select Data"), 1);
            SetParameterDouble(m_Params, ParameterName::FromText(c.name), c.value);
            m_App.m_Messages.clear();
            // These refusals go to the user as a message and have to leave the last error alone,
            // unlike a maximum frequency that is too large.
            m_Doc->m_LastError = "untouched";
            EXPECT_EQ(Run(type), 0) << c.message;
            ASSERT_EQ(m_App.m_Messages.size(), 1u) << c.message;
            EXPECT_EQ(m_App.m_Messages[0].text, c.message);
            EXPECT_EQ(m_Doc->m_LastError, "untouched");
            EXPECT_TRUE(m_Results.empty());
        }
        // A list from a script may hold any index.
        Defaults(type, 3, 40);
        // 40 lies beyond the choices of the list and has to be refused before it is used as an
        // index.
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
        m_App.m_Messages.clear();
        EXPECT_EQ(Run(type), 0);
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text, "Invalid 'Number of Frequency Values' index");
    }

    // A list that does not start with the maximum frequency is an old template.
    Defaults(kPowerSpectra, 3, 0);
    // Moves the first parameter to the end and keeps all others in order, so only the position can
    // give the template away.
    std::rotate(m_Params.begin(), m_Params.begin() + 1, m_Params.end());
    m_App.m_Messages.clear();
    EXPECT_EQ(Run(kPowerSpectra), 0);
    ASSERT_EQ(m_App.m_Messages.size(), 1u);
    // rfind from position 0 tests the beginning alone; the rest of the text is left open.
    EXPECT_EQ(m_App.m_Messages[0].text.rfind("This is a version 1 template which is no longer supported.\n", 0), 0u);
}

TEST_F(SpectraTest, EscapeLeavesNoResultsAndNoError)
{
    m_View.m_Vars = {Variable(0), Variable(2)};
    for (int type : {kPowerSpectra, kCoherence}) {
        Defaults(type, 3, 0);
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
        // Asks for a column as well, to show that a stopped run leaves none behind.
        SetAddToResultsFlag(m_Params, 0, 1);
        // The count of pumps runs on through the test, so one more than now is the first pump of
        // this run.
        m_App.m_CancelOnPump = m_App.m_Pumps + 1;
        m_Doc->m_LastError = "old";
        EXPECT_EQ(Run(type), 0);
        // A stop clears even an older error, so the caller can tell it from a failure.
        EXPECT_EQ(m_Doc->m_LastError, "");
        EXPECT_TRUE(m_Results.empty());
        EXPECT_EQ(m_First, 0);
        EXPECT_TRUE(m_App.HasCall("begin 0 100 Spectrum for A (press ESC to cancel)...")) << type;
        m_App.m_CancelOnPump = 0;
    }
}

TEST_F(SpectraTest, CoherenceMatchesScipy)
{
    // Made once, in this order, so that the reference index equals the id. Making A again for each
    // case would add a train and move C up from index 2.
    CPar* vars[3] = {Variable(0), Variable(1), Variable(2)};
    const auto table = ReadReferenceTable("spectra_coherence.txt", "analyses");
    ASSERT_EQ(table.size(), 8u);
    for (size_t row = 0; row < table.size(); row += 2) {
        const int reference = static_cast<int>(table[row][0]);
        const int id = static_cast<int>(table[row][1]);
        m_View.m_Vars = {vars[id]};
        Defaults(kCoherence, 3, 0);
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), reference); // 2: the first continuous variable after two trains
        ASSERT_EQ(Run(kCoherence), 1);
        const std::string what = "reference " + std::to_string(reference) + " variable " + std::to_string(id);
        const std::vector<double>& ours = Column(m_Results[0]);
        ASSERT_EQ(ours.size(), table[row + 1].size());
        for (size_t k = 0; k < ours.size(); ++k)
            EXPECT_NEAR(ours[k], table[row + 1][k], 1e-4) << what << " value " << k;
        // A signal against itself has a cross spectrum equal to its own power, so the ratio is 1
        // at every frequency.
        if (reference == id) {
            for (double v : ours)
                EXPECT_NEAR(v, 1.0, 1e-6);
        }
    }
}

TEST_F(SpectraTest, CoherenceOfOneSegmentIsOne)
{
    // A braced list is evaluated from left to right, so B enters the document before Empty.
    m_View.m_Vars = {Variable(1), DocNeuron("Empty", {})};
    Variable(0);
    Defaults(kCoherence, 3, 0);
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 2); // A, after B and Empty
    SetParameterInt(m_Params, ParameterName::FromText("Select Data"), 1);
    // From 1.0 to 1.64 s is 640 ticks, one segment at this grid. With nothing to average, the
    // squared cross spectrum equals the product of the two powers and the ratio is 1.
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data From (sec)"), 1.0);
    SetParameterDouble(m_Params, ParameterName::FromText("Select Data To (sec)"), 1.64);
    ASSERT_EQ(Run(kCoherence), 1);
    for (double v : Column(m_Results[0]))
        EXPECT_TRUE(std::fabs(v - 1.0) < 1e-5 || v == 0.0) << v;
    // An empty train has no power to divide by; the result has to be 0 and not NaN.
    EXPECT_EQ(Column(m_Results[1]), std::vector<double>(32, 0.0));
}

TEST_F(SpectraTest, CoherenceRefusals)
{
    m_View.m_Vars = {Variable(0)};
    // The document holds one variable, so 0 is the only valid index and these are its neighbours
    // on either side.
    for (int reference : {-1, 1}) {
        Defaults(kCoherence, 3, 0);
        SetParameterInt(m_Params, ParameterName::FromText("Reference"), reference);
        m_App.m_Messages.clear();
        EXPECT_EQ(Run(kCoherence), 0);
        ASSERT_EQ(m_App.m_Messages.size(), 1u);
        EXPECT_EQ(m_App.m_Messages[0].text, "Invalid 'Reference' parameter");
    }
    // 1000 / (2 * 1000) is half a tick. This refusal is written to m_LastError, whereas a bad
    // reference is shown as a message.
    Defaults(kCoherence, 7, 0); // 1000 Hz rounds to one tick a bin, but a tick is longer than the bin
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
    EXPECT_EQ(Run(kCoherence), 0);
    EXPECT_EQ(m_Doc->m_LastError,
              "Coherence Maximum Frequency is too large for file time resolution, should be <= 500.0");
    // 1000 / (2 * 500) = 1, the limit the text above names, is still accepted.
    Defaults(kCoherence, 6, 0); // 500 Hz: one tick a bin
    SetParameterInt(m_Params, ParameterName::FromText("Reference"), 0);
    EXPECT_EQ(Run(kCoherence), 1);
}

} // namespace
