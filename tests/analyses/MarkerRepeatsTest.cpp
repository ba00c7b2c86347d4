// A marker whose ticks repeat (markers keep their repeats) with repeats on
// every window edge: range ends, bin edges, selection and filter ends,
// reference windows and spectrogram windows, all on a grid of 50 ticks. Each
// analysis that takes markers runs on it and on the same ticks without the
// repeats; where the result is linear in the counts the two agree by the
// factor the doubling gives (a search that returns any of the repeats at an
// edge loses one of them there). The others must run and give a result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/analyses/PopulationFixture.h"

namespace {

class MarkerRepeatsTest : public PopulationTest {
protected:
    void SetUp() override
    {
        Frequency(1000.0, 10000);
        for (int32_t t = 0; t <= 6000; t += 50) {
            m_Base.push_back(t);
            m_Twice.push_back(t);
            m_Twice.push_back(t);
        }
        m_Single = DocNeuron("Single", m_Base);
        m_Marker = DocMarker("Marker", m_Twice);
        m_Events = DocEvent("Events", {1000, 3000, 4500});
        m_EventsTwice = DocMarker("EventsTwice", {1000, 1000, 3000, 3000, 4500, 4500});
        m_Filter = DocFilter("Filter", {600, 3000}, {2400, 4500});
        std::vector<int16_t> raw(6001);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<int16_t>(static_cast<int>((i * 7919) % 2001) - 1000);
        m_Signal = DocContinuous("Signal", 0, 1000.0, raw);
    }

    // A timestamp variable with one text field, as a marker is.
    CPar* DocMarker(const char* name, std::vector<int32_t> ticks)
    {
        CPar* marker = Train(name, ticks, m_Doc->m_Markers);
        auto* field = new CPar("Code", 0, 0.0, 1.0, 0);
        field->m_Strings.assign(ticks.size(), "7");
        marker->m_SubValues.push_back(field);
        return marker;
    }
    int ReferenceIndex(const CPar* var) const
    {
        for (size_t i = 0; i < m_Doc->m_ReferenceVars.size(); ++i)
            if (m_Doc->m_ReferenceVars[i] == var)
                return static_cast<int>(i);
        ADD_FAILURE() << "no reference " << var->m_Name;
        return 0;
    }
    // The type's defaults with every window on the 50-tick grid; entries the
    // type does not have are left out.
    void Parameters(int type, const CPar* reference)
    {
        Defaults(type);
        const struct {
            const char* name;
            double value;
        } numbers[] = {
            {"XMin (sec)", type == 3 || type == 4 || type == 6 || type == 7 || type == 17 ? -0.5 : 0.5},
            {"XMax (sec)", type == 3 || type == 4 || type == 6 || type == 7 || type == 17 ? 0.5 : 2.5},
            {"Bin (sec)", 0.1},
            {"Select Data From (sec)", 0.5},
            {"Select Data To (sec)", 5.0},
            {"Start (sec)", type == 25 ? -0.5 : 0.5},
            {"Shift (sec)", 0.2},
            {"Number of Shifts", 5},
        };
        for (const auto& n : numbers)
            SetParameterDouble(m_Params, ParameterName::FromText(n.name), n.value);
        SetParameterInt(m_Params, ParameterName::FromText("Select Data"), 1);
        SetParameterInt(m_Params, ParameterName::FromText("Interval filter"), m_Filter);
        SetParameterInt(m_Params, ParameterName::FromText("Normalization"), 0);
        if (reference)
            SetParameterInt(m_Params, ParameterName::FromText("Reference"), ReferenceIndex(reference));
        if (type == 22) {
            // Epochs around the reference on the grid.
            TwoEpochs();
        }
    }
    // The analysis of one variable: every vector of its results, and "Spikes".
    struct Outcome {
        int result = 0;
        std::vector<double> values;
        std::vector<double> spikes;
        std::string error;
    };
    Outcome Analyse(int type, CPar* var, const CPar* reference)
    {
        Parameters(type, reference);
        View({var});
        Outcome out;
        out.result = Run(type);
        out.error = m_Doc->m_LastError;
        for (const CPar* group : m_Results)
            Collect(group, out);
        return out;
    }
    static void Collect(const CPar* par, Outcome& out)
    {
        if (par->m_Type == PAR_VECTOR)
            out.values.insert(out.values.end(), par->m_Values.begin(), par->m_Values.end());
        if (par->m_Type == PAR_NUMBER && par->m_Name == "Spikes")
            out.spikes.push_back(par->m_Value);
        if (par->m_Type == PAR_LIST)
            for (const CPar* sub : par->m_SubValues)
                Collect(sub, out);
    }
    static void ExpectScaled(const std::vector<double>& twice, const std::vector<double>& once, double factor,
                             const std::string& what)
    {
        ASSERT_EQ(twice.size(), once.size()) << what;
        for (size_t i = 0; i < once.size(); ++i)
            EXPECT_NEAR(twice[i], factor * once[i], 1e-9 * (1.0 + std::fabs(factor * once[i])))
                << what << " value " << i;
    }

    std::vector<int32_t> m_Base;
    std::vector<int32_t> m_Twice;
    CPar* m_Single = nullptr;
    CPar* m_Marker = nullptr;
    CPar* m_Events = nullptr;
    CPar* m_EventsTwice = nullptr;
    CPar* m_Signal = nullptr;
    int m_Filter = 0;
};

// The marker as the analysed variable: counts double, spectra of counts
// take four times the power, correlations and coherences stay.
TEST_F(MarkerRepeatsTest, AsTheAnalysedVariable)
{
    struct Case {
        int type;
        double factor; // on every vector of the results
        bool withReference;
    };
    const Case cases[] = {
        {0, 2.0, false},  {3, 2.0, true},  {4, 2.0, true},   {13, 2.0, true},  {17, 2.0, true}, {22, 2.0, true},
        {14, 4.0, false}, {24, 4.0, false}, {25, 4.0, true}, {18, 1.0, false}, {23, 1.0, true},
    };
    for (const Case& c : cases) {
        const std::string what = "type " + std::to_string(c.type);
        SCOPED_TRACE(what);
        const CPar* reference = c.withReference ? (c.type == 23 ? m_Single : m_Events) : nullptr;
        const Outcome once = Analyse(c.type, m_Single, reference);
        const Outcome twice = Analyse(c.type, m_Marker, reference);
        ASSERT_EQ(once.result, 1) << once.error;
        ASSERT_EQ(twice.result, 1) << twice.error;
        ASSERT_FALSE(once.values.empty());
        double total = 0.0;
        for (double v : once.values)
            total += std::fabs(v);
        EXPECT_GT(total, 0.0) << "the windows hold spikes";
        ExpectScaled(twice.values, once.values, c.factor, what);
        ExpectScaled(twice.spikes, once.spikes, 2.0, what + " Spikes");
    }

    // The time-course family counts the timestamps in [XMin, XMax): twice
    // as many, the repeats on both ends included and excluded alike.
    for (int type : {8, 9, 10}) {
        const std::string what = "type " + std::to_string(type);
        const Outcome once = Analyse(type, m_Single, nullptr);
        const Outcome twice = Analyse(type, m_Marker, nullptr);
        ASSERT_EQ(twice.result, 1) << what;
        ASSERT_EQ(once.spikes.size(), 1u) << what;
        EXPECT_EQ(once.spikes[0], 40.0) << what; // 500 .. 2450
        ExpectScaled(twice.spikes, once.spikes, 2.0, what + " Spikes");
    }
}

// The marker as the reference: every window is counted once per repeat.
TEST_F(MarkerRepeatsTest, AsTheReference)
{
    struct Case {
        int type;
        double factor;
    };
    // The perievent spectrogram averages over its events, so repeats leave it.
    const Case cases[] = {{3, 2.0}, {4, 2.0}, {17, 2.0}, {25, 1.0}};
    for (const Case& c : cases) {
        const std::string what = "type " + std::to_string(c.type);
        SCOPED_TRACE(what);
        const Outcome once = Analyse(c.type, m_Single, m_Events);
        const Outcome twice = Analyse(c.type, m_Single, m_EventsTwice);
        ASSERT_EQ(once.result, 1) << once.error;
        ASSERT_EQ(twice.result, 1) << twice.error;
        ExpectScaled(twice.values, once.values, c.factor, what);
    }
}

// Every other analysis that takes timestamp variables runs on the marker and
// gives a result for it.
TEST_F(MarkerRepeatsTest, EveryOtherAnalysisRuns)
{
    for (int type : {1, 2, 5, 6, 7, 11, 12, 15, 16, 19, 20, 21}) {
        const std::string what = "type " + std::to_string(type);
        SCOPED_TRACE(what);
        const Outcome twice = Analyse(type, m_Marker, m_Events);
        if (twice.result == 1)
            EXPECT_FALSE(m_Results.empty());
        else
            EXPECT_FALSE(twice.error.empty() && m_App.m_Messages.empty()) << "a failure says why";
    }
}

} // namespace
