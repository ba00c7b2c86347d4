/*
 * Gives document tests a fixture that copies the global core options when a test starts and puts
 * them back when it ends, so one test's settings do not reach the next. Its static helpers fill
 * variables field by field, and those made by Timestamps and Intervals come from plain new, so the
 * caller has to pass them to an owner or delete them.
 */
#pragma once
// Shared set-up of the document tests: the fake application, the fake GUI
// host, and short constructors of variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeDocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"

class DocTestBase : public ::testing::Test {
protected:
    DocTestBase() : m_SavedOptions(GetCoreOptions()) {}
    // Writes through the returned reference; as a destructor it also runs after a failed ASSERT.
    ~DocTestBase() override { GetCoreOptions() = m_SavedOptions; }

    // An empty document at the frequency, lists not yet built.
    static std::unique_ptr<CQelDoc> EmptyDoc(double frequency)
    {
        auto doc = std::make_unique<CQelDoc>();
        doc->m_TimestampFrequency = frequency;
        return doc;
    }

    static CPar* Timestamps(const char* name, std::vector<int32_t> ticks, double frequency = 1.0)
    {
        auto* var = new CPar(name, frequency, 0);
        var->m_Timestamps = std::move(ticks);
        return var;
    }

    static CPar* Intervals(const char* name, std::vector<int32_t> starts, std::vector<int32_t> ends,
                           double frequency = 1.0)
    {
        auto* var = new CPar(name, PAR_INTERVALS);
        // This constructor takes no frequency, so it is set by hand.
        var->m_Value = frequency;
        var->m_Timestamps = std::move(starts);
        var->m_Ends = std::move(ends);
        return var;
    }

    static std::vector<std::string> Names(const ParList& list)
    {
        std::vector<std::string> names;
        for (const CPar* var : list)
            names.push_back(var->m_Name);
        return names;
    }

    FakeAppServices m_App;
    FakeDocHost m_Host;
    CCoreOptions m_SavedOptions;
};
