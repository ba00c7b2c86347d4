// Autocorrelograms, perievent histograms, rasters and perievent rasters run
// through the document's dispatcher on their default lists, one row per type
// and variable kind.
#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <map>
#include <numeric>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/PerieventFixture.h"

namespace {

class PerieventDispatchTest : public PerieventTest {
protected:
    void SetUp() override
    {
        m_Vars["event"] = DocEvent("E", {1000, 3000});
        m_Vars["neuron"] = DocNeuron("N", {1000, 1010, 3000, 3005});
        // E was created before N, so it is reference candidate 0. Types 3 and 6 rely on this
        // default index, since the rows below set no reference of their own.
        m_Doc->m_DefaultReferenceIndex = 0;
        m_Doc->m_ReferenceVarList = "E\nN\n";
        m_Doc->m_IntervalFilterList = "None\nI\n";
        // The interval goes straight into the document's list because no filter number is needed
        // here. Its starts, 1000 and 1010, are the two timestamps that the interval rows count.
        m_Doc->m_Intervals.push_back(Intervals("I", {1000, 1010}, {1005, 1020}));
        m_Vars["interval"] = m_Doc->m_Intervals.back();
        // The weights follow the order in which the trains were created: 0 for E, 2 for N. The
        // four lags of N around E therefore add up to 4 * 2 = 8 in the type 3 row.
        m_Vars["popvector"] = DocPopVector("P", {0.0, 2.0});
        // The samples run from tick 0 to 4999, so the windows around 1000 and 3000 are filled
        // completely and each of the 400 default bins averages to 3.
        m_Vars["continuous"] = DocContinuous("C", 0, 1000.0, std::vector<int16_t>(5000, 3));
        m_Vars["waveform"] = DocWaveforms("W", {995, 2995}, 20, 1000.0, std::vector<int16_t>(40, 7));
    }
    std::map<std::string, CPar*> m_Vars;
};

TEST_F(PerieventDispatchTest, DefaultListsOnEveryKind)
{
    // NaN marks the raster rows, which have no histogram to sum. It never compares equal, even to
    // itself, so the check below has to use std::isnan.
    const double none = std::nan("");
    // The two events lie 2000 ticks apart, far outside the default window, so the event rows of
    // types 2 and 3 count 2 spikes and still sum to 0.
    struct Row {
        int type;
        const char* kind;
        size_t groups;
        double spikes;
        double sum; // of the first column, when it is a histogram
    } rows[] = {
        {2, "neuron", 1, 4, 4},       // lags -10, -5, 5, 10 ms
        {2, "event", 1, 2, 0},
        {2, "interval", 1, 2, 2},     // its starts
        {2, "popvector", 1, 0, 0},
        {2, "continuous", 0, 0, 0},   // refused: spike trains only
        {2, "waveform", 1, 0, 0},
        {3, "neuron", 1, 4, 4},       // around E: lags 0, 10, 0, 5 ms
        {3, "event", 1, 2, 0},        // itself, no selfcount
        {3, "interval", 1, 2, 2},
        {3, "popvector", 1, 0, 8},    // N weighs 2
        {3, "continuous", 1, 0, 400 * 3.0},
        {3, "waveform", 1, 0, 400 * 7.0}, // a bin without samples takes the mean wave value
        {5, "neuron", 1, 4, none},
        {5, "interval", 1, 2, none},
        {5, "popvector", 0, 0, none},
        {5, "continuous", 1, 0, none},
        {5, "waveform", 1, 0, none},
        {6, "neuron", 1, 4, none},
        {6, "event", 1, 2, none},
        {6, "popvector", 1, 0, none},
        {6, "continuous", 1, 0, none},
        {6, "waveform", 1, 0, none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " " << r.kind);
        CreateDefaultParameters(*m_Doc, r.type, m_Params);
        View({m_Vars.at(r.kind)});
        // Zero groups has two meanings: the continuous autocorrelogram fails with a message, while
        // the type 5 population vector succeeds with an empty result list.
        if (r.groups == 0 && std::string(r.kind) == "continuous") {
            EXPECT_EQ(Run(r.type), 0);
            EXPECT_EQ(m_Doc->m_LastError, "Autocorrelograms: the analysis takes timestamped variables only.\n"
                                          "'C' is a continuous variable.");
            continue;
        }
        ASSERT_EQ(Run(r.type), 1) << m_Doc->m_LastError;
        EXPECT_EQ(m_First, 0);
        // This has to be a fatal check, since m_Results[0] is read just below.
        ASSERT_EQ(m_Results.size(), r.groups);
        if (r.groups == 0)
            continue;
        const CPar* g = m_Results[0];
        EXPECT_EQ(g->m_pVar, m_Vars.at(r.kind));
        EXPECT_EQ(Scalar(g, "Spikes"), r.spikes);
        if (!std::isnan(r.sum)) {
            const std::vector<double>& v = Column(g);
            EXPECT_NEAR(std::accumulate(v.begin(), v.end(), 0.0), r.sum, 1e-9);
        } else {
            EXPECT_EQ(g->m_SubValues[0]->m_Type, PAR_REFERENCE);
        }
        // For the type 6 event row the variable and its reference are the same object.
        if (r.type == 3 || r.type == 6) {
            EXPECT_EQ(g->m_pRefVar, m_Vars.at("event"));
        }
    }
}

} // namespace
