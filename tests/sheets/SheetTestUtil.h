/*
 * Builds a document on top of fake application and window services, for tests to fill with
 * variables of known times. At 1000 ticks per second one tick is a millisecond. The Add methods
 * put variables straight into the list of their kind and touch nothing else, so call Rebuild after
 * the last of them, before reading a derived list.
 */
#pragma once
// A small document for the sheet and chooser tests: the fake application,
// the fake GUI host, and variables made by kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeDocViews.h"

class SheetDocTest : public ::testing::Test {
protected:
    SheetDocTest() : m_Doc(std::make_unique<CQelDoc>()), m_Windows(*m_Doc)
    {
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_StartTick = 0;
        m_Doc->m_EndTick = 10000; // ten seconds
    }

    CPar* AddNeuron(const char* name, int count)
    {
        auto* var = new CPar(name, 1000.0, 0);
        // Gives 10, 20, 30 and so on, while events get 5, 15, 25, so the two kinds never share a
        // tick.
        for (int i = 0; i < count; ++i)
            var->m_Timestamps.push_back(10 + i * 10);
        m_Doc->m_Neurons.push_back(var);
        return var;
    }
    CPar* AddEvent(const char* name, int count)
    {
        auto* var = new CPar(name, 1000.0, 0);
        for (int i = 0; i < count; ++i)
            var->m_Timestamps.push_back(5 + i * 10);
        m_Doc->m_Events.push_back(var);
        return var;
    }
    CPar* AddInterval(const char* name, int count)
    {
        auto* var = new CPar(name, PAR_INTERVALS);
        var->m_Value = 1000.0;
        // Gives [0, 50], [100, 150] and so on, with gaps so that no two touch.
        for (int i = 0; i < count; ++i) {
            var->m_Timestamps.push_back(i * 100);
            var->m_Ends.push_back(i * 100 + 50);
        }
        m_Doc->m_Intervals.push_back(var);
        return var;
    }
    // Rebuilds the derived lists with the selection taken from the flags.
    void Rebuild() { m_Doc->UpdateVariableLists(SELECT_FROM_FLAGS); }

    static std::vector<std::string> Names(const std::vector<CPar*>& list)
    {
        std::vector<std::string> names;
        for (const CPar* var : list)
            names.push_back(var->m_Name);
        return names;
    }

    // The order of these members matters: the services exist before the document, m_Windows needs
    // *m_Doc, and destruction runs the other way round.
    FakeAppServices m_App;
    FakeDocHost m_Host;
    std::unique_ptr<CQelDoc> m_Doc;
    FakeDocWindows m_Windows;
};
