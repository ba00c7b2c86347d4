/*
 * Runs six spike-train analyses by type number through CalculateAnalysis, each on the parameter
 * list CreateDefaultParameters makes for it, with one neuron of five spikes in view. Every run
 * must give one group that starts with its data and continues with the named numbers. A last run
 * with a bad bin width checks the failure path.
 */
#include <gtest/gtest.h>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/SpikeTrainTestUtil.h"

namespace {

// The document's dispatcher runs the spike-train types on their default lists.
class SpikeTrainDispatchTest : public SpikeTrainTest {};

TEST_F(SpikeTrainDispatchTest, DefaultListsRunThroughTheDocument)
{
    m_Doc->m_IntervalFilterList = "None\n";
    Neuron("N", {100, 250, 1000, 1400, 5000});
    struct Case {
        int type;
        const char* firstScalar;
        double spikes;
    } cases[] = {{0, "XMin", 5}, {1, "XMin", 5}, {8, "XMin", 5}, {9, "XMin", 5}, {10, "XMin", 5}, {11, "XMin", 5}};
    for (const Case& c : cases) {
        DeleteParameters(m_Results);
        CreateDefaultParameters(*m_Doc, c.type, m_Params);
        // The call itself has to set the 0 expected below.
        m_First = -1;
        ASSERT_EQ(CalculateAnalysis(*m_Doc, c.type, m_Params, m_Results, &m_First, nullptr, &m_View), 1)
            << c.type << " " << m_Doc->m_LastError;
        EXPECT_EQ(m_First, 0);
        ASSERT_EQ(m_Results.size(), 1u);
        EXPECT_EQ(m_Results[0]->m_SubValues[1]->m_Name, c.firstScalar) << c.type;
        EXPECT_EQ(Scalar(m_Results[0], "Spikes"), c.spikes) << c.type;
    }
    // A failure leaves the result list empty.
    CreateDefaultParameters(*m_Doc, 0, m_Params);
    SetParameterDouble(m_Params, ParameterName::FromText("Bin (sec)"), 0.0);
    // Emptied beforehand, so anything found afterwards was added by the failing call.
    DeleteParameters(m_Results);
    EXPECT_EQ(CalculateAnalysis(*m_Doc, 0, m_Params, m_Results, &m_First, nullptr, &m_View), 0);
    EXPECT_EQ(m_Doc->m_LastError, "Invalid Bin\nBin should be >= 0.001000");
    EXPECT_TRUE(m_Results.empty());
}

} // namespace
