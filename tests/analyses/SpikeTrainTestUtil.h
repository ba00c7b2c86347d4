#pragma once
// Parameter lists, views and result lookups for the spike-train analysis tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/analyses/AnalysisDocFixture.h"
#include "tests/support/FakeAnalysisView.h"

class SpikeTrainTest : public AnalysisDocTest {
protected:
    ~SpikeTrainTest() override
    {
        DeleteParameters(m_Params);
        DeleteParameters(m_Results);
    }

    void Number(const char* name, double value) { m_Params.push_back(new CPar(name, value)); }
    void Choice(const char* name, int index) { m_Params.push_back(new CPar(name, index, "a\nb\nc\nd")); }
    void AddToResults(const char* caption) { m_Params.push_back(new CPar("Add to Results", short(1), caption)); }

    // A variable owned by the test and shown in the view.
    CPar* Show(CPar* var)
    {
        m_Owned.emplace_back(var);
        m_View.m_Vars.push_back(var);
        return var;
    }
    CPar* Neuron(const char* name, std::vector<int32_t> ticks)
    {
        return Show(Timestamps(name, std::move(ticks), m_Doc->m_TimestampFrequency));
    }
    // Interval filter number of the new interval variable (owned by the document).
    int Filter(std::vector<int32_t> starts, std::vector<int32_t> ends)
    {
        m_Doc->m_Intervals.push_back(Intervals("Filter", std::move(starts), std::move(ends)));
        return static_cast<int>(m_Doc->m_Intervals.size());
    }

    // A named entry of a result list; fails the test when absent.
    static double Scalar(const CPar* group, const char* name)
    {
        for (const CPar* sub : group->m_SubValues)
            if (sub->m_Name == name)
                return sub->m_Value;
        ADD_FAILURE() << "no " << name << " in " << group->m_Name;
        return -12345.0;
    }
    static const std::vector<double>& Column(const CPar* group) { return group->m_SubValues.front()->m_Values; }

    std::unique_ptr<CQelDoc> m_Doc = MakeDoc(1000.0, 20.0);
    ParList m_Params;
    ParList m_Results;
    int m_First = -1;
    FakeAnalysisView m_View;
    std::vector<std::unique_ptr<CPar>> m_Owned;
};
