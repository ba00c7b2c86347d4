#pragma once
// A document with hand-made variables and hand-built results, bound to a
// graph in a fake block, for the drawing tests.

#include "GraphFixture.h"
#include "analyses/ParameterList.h"
#include "document/QelDoc.h"
#include "platform/RecordingDrawingContext.h"
#include "tests/support/FakeAppServices.h"

#include <algorithm>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// A recording of 100 s at 1000 ticks per second; variables join the kind
// list that owns them and the lookup lists by hand.
struct DrawDoc {
    DrawDoc()
    {
        doc.m_TimestampFrequency = 1000.0;
        doc.m_StartTick = 0;
        doc.m_EndTick = 100000;
    }
    CPar* Timestamps(const char* name, std::vector<int32_t> ticks)
    {
        auto* var = new CPar(name, 1000.0, 0);
        var->m_Timestamps = std::move(ticks);
        doc.m_Neurons.push_back(var);
        doc.m_AllVars.push_back(var);
        doc.m_ReferenceVars.push_back(var);
        doc.m_TimestampVars.push_back(var);
        return var;
    }
    CPar* Intervals(const char* name, std::vector<int32_t> starts, std::vector<int32_t> ends)
    {
        auto* var = new CPar(name, PAR_INTERVALS);
        var->m_Value = 1000.0;
        var->m_Timestamps = std::move(starts);
        var->m_Ends = std::move(ends);
        doc.m_Intervals.push_back(var);
        doc.m_AllVars.push_back(var);
        return var;
    }
    // Fragments of samples at the rate, starting at the ticks.
    CPar* Continuous(const char* name, double rate, std::vector<int32_t> starts,
                     const std::vector<std::vector<int16_t>>& fragments)
    {
        auto* var = new CPar(name, PAR_CONTINUOUS);
        var->m_Value = 1000.0;
        var->m_Y = rate;
        var->m_Timestamps = std::move(starts);
        for (const auto& f : fragments) {
            var->m_Ends.push_back(static_cast<int32_t>(var->m_Samples.size()));
            var->m_Samples.insert(var->m_Samples.end(), f.begin(), f.end());
        }
        var->m_Ends.push_back(static_cast<int32_t>(var->m_Samples.size()));
        doc.m_Continuous.push_back(var);
        doc.m_AllVars.push_back(var);
        return var;
    }
    CPar* Waveforms(const char* name, double rate, int points, std::vector<int32_t> ticks,
                    std::vector<int16_t> samples)
    {
        auto* var = new CPar(name, PAR_WAVEFORMS);
        var->m_Value = 1000.0;
        var->m_Y = rate;
        var->m_PointsPerWave = points;
        var->m_Timestamps = std::move(ticks);
        var->m_Samples = std::move(samples);
        doc.m_Waveforms.push_back(var);
        doc.m_AllVars.push_back(var);
        return var;
    }

    FakeAppServices app;
    CQelDoc doc;
};

// A result whose first column refers to a variable (rasters, time plots).
inline std::unique_ptr<CPar> ReferenceResult(CPar* var, double xMin, double xMax, double yMin, double yMax)
{
    auto result = std::make_unique<CPar>(var ? var->m_Name.c_str() : "none", PAR_LIST);
    result->m_SubValues.push_back(new CPar(var ? var->m_Name.c_str() : "none", static_cast<void*>(var)));
    result->m_SubValues.push_back(new CPar("XMin", xMin));
    result->m_SubValues.push_back(new CPar("XMax", xMax));
    result->m_SubValues.push_back(new CPar("YMin", yMin));
    result->m_SubValues.push_back(new CPar("YMax", yMax));
    result->m_Low = yMin;
    result->m_High = yMax;
    result->m_pVar = var;
    return result;
}

// A histogram result: the values over bins of the step from the origin.
inline std::unique_ptr<CPar> VectorResult(const std::string& name, std::vector<double> values, double origin,
                                          double step, double yMin, double yMax)
{
    auto result = std::make_unique<CPar>(name.c_str(), PAR_LIST);
    auto* column = new CPar(name.c_str(), PAR_VECTOR);
    column->m_X = origin;
    column->m_Y = step;
    column->m_Values = std::move(values);
    result->m_SubValues.push_back(column);
    result->m_SubValues.push_back(new CPar("XMin", origin));
    result->m_SubValues.push_back(new CPar("XMax", origin + step * static_cast<double>(column->m_Values.size())));
    result->m_Low = yMin;
    result->m_High = yMax;
    return result;
}

// A parameter list that frees its entries.
struct Params {
    ~Params() { DeleteParameters(list); }
    Params& Int(const char* name, int v)
    {
        list.push_back(new CPar(name, v));
        return *this;
    }
    Params& Num(const char* name, double v)
    {
        list.push_back(new CPar(name, v));
        return *this;
    }
    CPar* List(const char* name)
    {
        list.push_back(new CPar(name, PAR_LIST));
        return list.back();
    }
    CParList list;
};

// Y range fixed to the result's own, so tests know the scale.
inline void UseLocalRange(CGraph& graph)
{
    graph.GetYAxis()->m_MinType = RANGE_LOCAL;
    graph.GetYAxis()->m_MaxType = RANGE_LOCAL;
}

inline std::vector<const CFakeGraphBlock::Store*> StoresOf(const CFakeGraphBlock& block, const std::string& what)
{
    std::vector<const CFakeGraphBlock::Store*> out;
    for (const auto& s : block.stores)
        if (s.what == what) out.push_back(&s);
    return out;
}

// Readable failure messages.
inline void PrintTo(const CPoint& p, std::ostream* os)
{
    *os << "{" << p.x << ", " << p.y << "}";
}
inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

// Vertical lines the data drew in batches (axes draw theirs one by one),
// as (x, top, bottom).
struct VLine {
    int x;
    int top;
    int bottom;
    friend bool operator==(const VLine&, const VLine&) = default;
    friend std::ostream& operator<<(std::ostream& os, const VLine& l)
    {
        return os << "(" << l.x << ", " << l.top << ".." << l.bottom << ")";
    }
};
inline std::vector<VLine> VerticalLines(const CRecordingDrawingContext& dc)
{
    std::vector<VLine> out;
    for (const CDrawOp& op : dc.OpsOf(DrawOpKind::Segments))
        for (size_t k = 0; k + 1 < op.points.size(); k += 2) {
            const CPoint a = op.points[k];
            const CPoint b = op.points[k + 1];
            if (a.x == b.x) out.push_back({a.x, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    return out;
}
