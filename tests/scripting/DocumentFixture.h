/*
 * Fills a document on the fake host with event, marker, interval, population, continuous and
 * waveform variables whose numbers the tests work out by hand. SetUp opens the document first,
 * because Add and Var look in m_Doc, which is 0 until then. A derived fixture that overrides SetUp
 * has to call this one before it uses the document.
 */
#pragma once

#include <gtest/gtest.h>

#include "ScriptTestUtil.h"

// A fake host with one open document whose handle a preset global "Doc"
// holds; an outer run keeps the globals alive so scripts can read them.
class ScriptDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Doc = m_Host.AddDocument(5);
        m_Host.m_Globals.m_RunningScripts = 1;
        int doc = m_Host.m_Globals.Add("Doc");
        m_Host.m_Globals.m_Variables[doc].m_Value.SetNumber(m_Doc);

        CPar* spikes = Add("Spikes", PAR_TIMESTAMPS);
        // Ticks per second: 120000 ticks read as 3 seconds in a script.
        spikes->m_Value = 40000.0;
        spikes->m_Timestamps = {40000, 120000};
        spikes->m_Channel = 3;
        spikes->m_Unit = 1;

        CPar* markers = Add("Markers", PAR_TIMESTAMPS);
        markers->m_Value = 40000.0;
        markers->m_Timestamps = {40000, 80000, 120000};
        CPar* code = new CPar("Code", PAR_VECTOR);
        code->m_Strings = {"one", "two", "three"};
        markers->m_SubValues.push_back(code);

        CPar* bad = Add("BadMarker", PAR_TIMESTAMPS);
        // Two timestamps but one field string, so the second marker has no text.
        bad->m_Value = 40000.0;
        bad->m_Timestamps = {1, 2};
        CPar* field = new CPar("Code", PAR_VECTOR);
        field->m_Strings = {"only"};
        bad->m_SubValues.push_back(field);

        CPar* intervals = Add("Int1", PAR_INTERVALS);
        intervals->m_Value = 40000.0;
        intervals->m_Timestamps = {0, 40000};
        intervals->m_Ends = {20000, 80000};

        CPar* pop = Add("Pop", PAR_POPVECTOR);
        pop->m_Values = {0.5, 1.5, 2.5};

        CPar* cont = Add("Cont", PAR_CONTINUOUS);
        cont->m_Value = 40000.0;
        cont->m_Y = 1000.0;
        // A sample becomes millivolts as sample * 0.5 + 1.0, so 6 reads as 4.
        cont->m_ADFactor = 0.5;
        cont->m_MVOffset = 1.0;
        cont->m_Timestamps = {0, 40000};
        // For this type m_Ends holds sample indices: fragment 2 covers samples 5 to 9.
        cont->m_Ends = {0, 5, 10};
        cont->m_Samples = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

        CPar* waves = Add("Waves", PAR_WAVEFORMS);
        waves->m_Value = 40000.0;
        waves->m_Timestamps = {100};
        waves->m_PointsPerWave = 2;
        waves->m_Samples = {1, 2};
    }

    CPar* Add(const char* name, ParType type) { return m_Host.AddVariable(m_Doc, new CPar(name, type)); }
    CPar* Var(const std::string& name) { return m_Host.Variable(m_Doc, name); }

    CFakeScriptHost m_Host;
    uint32_t m_Doc = 0;
};
