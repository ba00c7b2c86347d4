/*
 * Builds the inputs that analysis tests work on: a document with its tick range worked out from a
 * frequency, and variables holding timestamps or intervals. The fake application is a fixture
 * member, so it lives through one test body and is built afresh for the next. The static helpers
 * only create objects; none of them adds a variable to a document.
 */
#pragma once
// A document for analysis tests, its time base and choice texts set directly
// (no list upkeep), with the fake application installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/FakeAppServices.h"

class AnalysisDocTest : public ::testing::Test {
protected:
    // A recording from 0 to endSeconds at the frequency.
    static std::unique_ptr<CQelDoc> MakeDoc(double frequency, double endSeconds)
    {
        auto doc = std::make_unique<CQelDoc>();
        doc->m_TimestampFrequency = frequency;
        doc->m_StartTick = 0;
        // Adding 0.5 rounds to the nearest tick: 0.29 s at 100 gives 28.999... and must become 29,
        // not 28.
        doc->m_EndTick = static_cast<int32_t>(endSeconds * frequency + 0.5);
        doc->m_ReferenceVarList = "Event1 [12]\nNeuron02a [300]\n";
        doc->m_DefaultReferenceIndex = 1;
        doc->m_TimestampVarList = "Neuron01a [100]\nNeuron02a [300]\n";
        doc->m_DefaultTimestampIndex = 0;
        doc->m_ContinuousVarList = "AD01 [2,4000]\nAD02 [1,100]\n";
        doc->m_IntervalFilterList = "None\nAllFile [1x2]\nTrials [10x2]\n";
        return doc;
    }

    // The caller owns the returned variable.
    static CPar* Timestamps(const char* name, std::vector<int32_t> ticks, double frequency)
    {
        auto* var = new CPar(name, frequency, 0);
        var->m_Timestamps = std::move(ticks);
        return var;
    }

    static CPar* Intervals(const char* name, std::vector<int32_t> starts, std::vector<int32_t> ends)
    {
        auto* var = new CPar(name, PAR_INTERVALS);
        var->m_Timestamps = std::move(starts);
        // Starts and ends pair up by index, so pass vectors of equal length.
        var->m_Ends = std::move(ends);
        return var;
    }

    FakeAppServices m_App;
};
