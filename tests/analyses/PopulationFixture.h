#pragma once
// Documents, parameter lists and reference tables for the tests of the
// principal components, bursts, correlation with continuous variables,
// reverse correlation and place cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "tests/analyses/PerieventFixture.h"

class PopulationTest : public PerieventTest {
protected:
    // The type's default list from the document, then the test's changes.
    void Defaults(int type)
    {
        ResetParams();
        CreateDefaultParameters(*m_Doc, type, m_Params);
    }
    void Set(const char* name, double value) { ASSERT_EQ(SetParameterDouble(m_Params, ParameterName::FromText(name), value), 1) << name; }
    void SetInt(const char* name, int value) { ASSERT_EQ(SetParameterInt(m_Params, ParameterName::FromText(name), value), 1) << name; }
    void SetText(const char* name, const char* text)
    {
        ASSERT_EQ(SetParameterString(m_Params, ParameterName::FromText(name), text), 1) << name;
    }
    // Three trains of ticks from 3 up to end, drawn from one seeded stream:
    // train k keeps about one tick in k + 2.
    static std::vector<std::vector<int32_t>> SeededTrains(uint32_t seed, int32_t end)
    {
        std::vector<std::vector<int32_t>> trains(3);
        for (size_t k = 0; k < trains.size(); ++k)
            for (int32_t t = 3; t < end; t += 5 + static_cast<int32_t>((seed = seed * 1103515245u + 12345u) >> 27))
                if ((seed >> 13) % (k + 2) == 0)
                    trains[k].push_back(t);
        return trains;
    }
    // Reverse Correlation over the small stimulus file: 4 x 3 pixels of 2
    // characters, from -0.5 to 0 s in 0.1 s bins, the slice at -0.2 s.
    void SmallStimulus()
    {
        ASSERT_EQ(SetParameterString(m_Params, ParamName::kStimSequenceFile,
                                     (std::string(QEL_TEST_DATA_DIR) + "/analyses/revcorr_stimulus.txt").c_str()),
                  1);
        Set("Char. per Pixel", 2.0);
        Set("Pixels in Row", 4.0);
        Set("Rows in Image", 3.0);
        Set("Time Min (sec)", -0.5);
        Set("Time Max (sec)", 0.0);
        Set("Time Bin (sec)", 0.1);
        Set("Show Slice At", -0.2);
    }
    // The epochs of Epoch Counts: [-500, -100] and [-100, 300] ticks around
    // the reference, in place of those of the list (a list without them
    // gets them).
    void TwoEpochs()
    {
        CPar* epochs = FindParameter(m_Params, ParamName::kEpochs);
        if (!epochs) {
            epochs = new CPar("Epochs", PAR_LIST);
            m_Params.push_back(epochs);
        }
        DeleteParameters(epochs->m_SubValues);
        for (const auto& [low, high] : {std::pair{-500.0, -100.0}, std::pair{-100.0, 300.0}}) {
            auto* epoch = new CPar("epoch", PAR_LIST);
            epoch->m_Low = low;
            epoch->m_High = high;
            epochs->m_SubValues.push_back(epoch);
        }
    }
    // The filter number of the document's interval variable of that name
    // (list upkeep may have moved it).
    int FilterNumber(const std::string& name) const
    {
        for (size_t i = 0; i < m_Doc->m_Intervals.size(); ++i)
            if (m_Doc->m_Intervals[i]->m_Name == name)
                return static_cast<int>(i) + 1;
        ADD_FAILURE() << "no interval variable " << name;
        return 0;
    }
    std::string LastMessage() const { return m_App.m_Messages.empty() ? std::string() : m_App.m_Messages.back().text; }

    static std::vector<int32_t> Ticks(const std::vector<double>& row)
    {
        return std::vector<int32_t>(row.begin(), row.end());
    }
    static std::vector<int16_t> Raw(const std::vector<double>& row)
    {
        return std::vector<int16_t>(row.begin(), row.end());
    }
    static double Near(double a) { return 1e-9 * (1.0 + std::fabs(a)); }
};
