#pragma once
// A small document for the sheet and chooser tests, over the document
// tests' fakes, with views to watch its hints.
#include "tests/document/DocTestUtil.h"

class SheetDocTest : public DocTestBase {
protected:
    SheetDocTest() : m_Doc(std::make_unique<CQelDoc>()), m_Windows(*m_Doc)
    {
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_StartTick = 0;
        m_Doc->m_EndTick = 10000; // ten seconds
    }

    // count timestamps, 10 ticks apart from first.
    static std::vector<int32_t> Ticks(int count, int first)
    {
        std::vector<int32_t> ticks;
        for (int i = 0; i < count; ++i)
            ticks.push_back(first + i * 10);
        return ticks;
    }
    CPar* AddNeuron(const char* name, int count)
    {
        m_Doc->m_Neurons.push_back(Timestamps(name, Ticks(count, 10), 1000.0));
        return m_Doc->m_Neurons.back();
    }
    CPar* AddEvent(const char* name, int count)
    {
        m_Doc->m_Events.push_back(Timestamps(name, Ticks(count, 5), 1000.0));
        return m_Doc->m_Events.back();
    }
    // Rebuilds the derived lists with the selection taken from the flags.
    void Rebuild() { m_Doc->UpdateVariableLists(SELECT_FROM_FLAGS); }

    std::unique_ptr<CQelDoc> m_Doc;
    FakeDocWindows m_Windows;
};
