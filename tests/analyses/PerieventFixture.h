/*
 * Builds the variables, parameters and view of one analysis, passes them to CalculateAnalysis and
 * gives access to the groups that come back. The order of the builder calls matters, because a
 * variable's position in the document's lists serves as its reference index, its weight index or
 * its filter number. Parameters pile up in m_Params until they are reset, while results are
 * replaced by each Run.
 */
#pragma once
// A document for the correlogram and raster tests: variables owned by the
// document and found through its lists, so references and filters resolve
// by name and index as they do in a real file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/DocAnalyses.h"
#include "tests/analyses/SpikeTrainTestUtil.h"
#include "tests/support/ReferenceTable.h"

class PerieventTest : public SpikeTrainTest {
protected:
    // Call this before creating variables: the builders read the frequency at that moment, so a
    // later change does not reach variables that already exist.
    void Frequency(double frequency, int32_t endTick)
    {
        m_Doc->m_TimestampFrequency = frequency;
        m_Doc->m_EndTick = endTick;
    }
    // A neuron, an event or a marker: a timestamp variable and a reference candidate.
    CPar* Train(const char* name, std::vector<int32_t> ticks, ParList& kind)
    {
        CPar* var = Timestamps(name, std::move(ticks), m_Doc->m_TimestampFrequency);
        // The same pointer goes into three lists. The first train created gets index 0 both as a
        // timestamp variable and as a reference candidate, whatever its kind.
        kind.push_back(var);
        m_Doc->m_TimestampVars.push_back(var);
        m_Doc->m_ReferenceVars.push_back(var);
        return var;
    }
    CPar* DocNeuron(const char* name, std::vector<int32_t> ticks) { return Train(name, std::move(ticks), m_Doc->m_Neurons); }
    CPar* DocEvent(const char* name, std::vector<int32_t> ticks) { return Train(name, std::move(ticks), m_Doc->m_Events); }
    // An interval filter named name; returns its filter number.
    int DocFilter(const char* name, std::vector<int32_t> starts, std::vector<int32_t> ends)
    {
        m_Doc->m_Intervals.push_back(Intervals(name, std::move(starts), std::move(ends)));
        // Filter numbers start at 1 because 0 stands for no filter, so the size after the push is
        // the number of the new one.
        return static_cast<int>(m_Doc->m_Intervals.size());
    }
    // Weight i applies to entry i of m_TimestampVars, so the trains must be created in the order
    // of the weights.
    CPar* DocPopVector(const char* name, std::vector<double> weights)
    {
        auto* var = new CPar(name, PAR_POPVECTOR);
        var->m_Values = std::move(weights);
        m_Doc->m_PopVectors.push_back(var);
        return var;
    }
    // One fragment from start at rate samples per second; millivolts = raw * ad + offset.
    CPar* DocContinuous(const char* name, int32_t start, double rate, std::vector<int16_t> raw, double ad = 1.0,
                        double offset = 0.0)
    {
        auto* var = new CPar(name, PAR_CONTINUOUS);
        var->m_Value = m_Doc->m_TimestampFrequency;
        var->m_Y = rate;
        var->m_Timestamps = {start};
        // This must come before raw is moved into m_Samples, or the size would be lost. The two
        // bounds are sample indexes: 5000 samples give {0, 5000}.
        var->m_Ends = {0, static_cast<int32_t>(raw.size())};
        var->m_Samples = std::move(raw);
        var->m_ADFactor = ad;
        var->m_MVOffset = offset;
        m_Doc->m_Continuous.push_back(var);
        return var;
    }
    // The waves lie one after another in raw, which must hold stamps.size() * points values: two
    // stamps of 4 points need 8.
    CPar* DocWaveforms(const char* name, std::vector<int32_t> stamps, int points, double rate,
                       std::vector<int16_t> raw)
    {
        auto* var = new CPar(name, PAR_WAVEFORMS);
        var->m_Value = m_Doc->m_TimestampFrequency;
        var->m_Y = rate;
        var->m_PointsPerWave = points;
        var->m_Timestamps = std::move(stamps);
        var->m_Samples = std::move(raw);
        m_Doc->m_Waveforms.push_back(var);
        return var;
    }
    void View(std::vector<CPar*> vars) { m_View.m_Vars = std::move(vars); }

    // The short argument selects the flag form of the CPar constructor; a plain int or double
    // would select another.
    void Flag(const char* name, int value) { m_Params.push_back(new CPar(name, short(value), name)); }
    void Text(const char* name, const char* text) { m_Params.push_back(new CPar(name, text)); }
    // A table parameter whose entries' texts are the names.
    void Table(const char* name, std::vector<std::string> texts)
    {
        auto* list = new CPar(name, PAR_LIST);
        for (const std::string& text : texts)
            list->m_SubValues.push_back(new CPar("entry", text.c_str()));
        m_Params.push_back(list);
    }
    // The window holds (xmax - xmin) / bin bins: -0.1, 0.1 and 0.05 give 4.
    void Window(double xmin, double xmax, double bin)
    {
        Number("XMin (sec)", xmin);
        Number("XMax (sec)", xmax);
        Number("Bin (sec)", bin);
    }
    void Select(double from, double to)
    {
        Choice("Select Data", 1);
        Number("Select Data From (sec)", from);
        Number("Select Data To (sec)", to);
    }

    int Run(int type)
    {
        // Pointers taken from m_Results must not be used after another Run. Setting m_First to -1
        // lets a test see that the call wrote it, as the index of the first group after any bin
        // columns.
        DeleteParameters(m_Results);
        m_First = -1;
        return CalculateAnalysis(*m_Doc, type, m_Params, m_Results, &m_First, nullptr, &m_View);
    }
    // Needed between the cases of a loop, since the setters append and would leave two entries of
    // the same name.
    void ResetParams() { DeleteParameters(m_Params); }

    // Returns the first direct entry of that name, or null when there is none, so a caller that
    // reads through the result relies on the entry being there.
    static const CPar* Entry(const CPar* group, const char* name)
    {
        for (const CPar* sub : group->m_SubValues)
            if (sub->m_Name == name)
                return sub;
        return nullptr;
    }
    static std::vector<std::string> EntryNames(const CPar* group)
    {
        std::vector<std::string> names;
        for (const CPar* sub : group->m_SubValues)
            names.push_back(sub->m_Name);
        return names;
    }
    // Bin columns placed ahead of m_First are listed too.
    std::vector<std::string> ResultNames() const
    {
        std::vector<std::string> names;
        for (const CPar* group : m_Results)
            names.push_back(group->m_Name);
        return names;
    }
};
