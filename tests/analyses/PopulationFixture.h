#pragma once
// Documents, parameter lists and reference tables for the tests of the
// principal components, bursts, correlation with continuous variables,
// reverse correlation and place cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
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
