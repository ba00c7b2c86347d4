// What a graph of each analysis type draws, told apart by feeding every type
// the same small results: a histogram with its mean, a train of three spikes
// with a value each, waveforms, and a two-by-two matrix.

#include "MatrixGraphFixture.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr CRect kPlot{144, 192, 336, 336};

// A graph that draws its data alone: no frame, no axes.
struct BareGraph {
    BareGraph()
    {
        CGraph& graph = g.graph;
        graph.m_BorderLeft = graph.m_BorderRight = graph.m_BorderTop = graph.m_BorderBottom = 0;
        graph.m_FillArea = 0;
        g.X().m_Shown = 0;
        g.Y().m_Shown = 0;
        UseLocalRange(graph);
    }
    void Draw(int type, CPar* result)
    {
        g.graph.SetResult(type, &params.list, result, 0.0, 4.0, 0);
        g.graph.Draw(dc);
    }
    size_t Plots() const { return StoresOf(g.block, "plot").size(); }
    GraphInBlock g;
    Params params;
    CRecordingDrawingContext dc;
};

void Add(std::vector<std::string>& seen, const std::string& what)
{
    if (std::find(seen.begin(), seen.end(), what) == seen.end()) seen.push_back(what);
}

// The features drawn by a graph of the type, in the order of the results
// above, each once.
std::string Drawn(int type)
{
    std::vector<std::string> seen;
    {
        BareGraph b;
        b.params.Int(ParamName::kDrawMeanFreq, 1).Int(ParamName::kDrawCusum, 1);
        auto result = VectorResult("h", {1, 2, 3, 2}, 0.0, 1.0, 0.0, 4.0);
        result->m_SubValues.push_back(new CPar("Mean", 2.0));
        b.Draw(type, result.get());
        if (!b.dc.OpsOf(DrawOpKind::Polygon).empty()) Add(seen, "bars");
        if (b.dc.OpsOf(DrawOpKind::LineTo).size() > 1) Add(seen, "mean line");
        if (!b.dc.OpsOf(DrawOpKind::Polyline).empty()) Add(seen, "curve");
        if (b.Plots() > 1) Add(seen, std::to_string(b.Plots()) + " panels");
    }
    {
        DrawDoc dd;
        CPar* spikes = dd.Timestamps("n", {1000, 1500, 3000});
        BareGraph b;
        b.g.graph.m_pDoc = &dd.doc;
        auto result = ReferenceResult(spikes, 0.0, 4.0, 0.0, 4.0);
        result->m_SubValues[0]->m_Values = {1.0, 2.0, 3.0};
        b.Draw(type, result.get());
        const std::vector<VLine> lines = VerticalLines(b.dc);
        std::set<int> heights;
        for (const VLine& l : lines) heights.insert(l.bottom - l.top);
        if (heights.size() == 1) Add(seen, "ticks");
        if (heights.size() > 1) Add(seen, std::to_string(lines.size()) + " lines");
        if (!b.dc.OpsOf(DrawOpKind::Polyline).empty()) Add(seen, "staircase");
        if (const size_t dots = b.dc.OpsOf(DrawOpKind::FillRect).size())
            Add(seen, std::to_string(dots) + (dots == 1 ? " dot" : " dots"));
    }
    {
        DrawDoc dd;
        CPar* waves = dd.Waveforms("w", 1000.0, 10, {1000, 1500, 3000}, std::vector<int16_t>(30, 5));
        BareGraph b;
        b.g.graph.m_pDoc = &dd.doc;
        auto result = ReferenceResult(waves, 0.0, 4.0, 0.0, 10.0);
        b.Draw(type, result.get());
        if (!b.dc.OpsOf(DrawOpKind::Polyline).empty()) Add(seen, "waveforms");
    }
    {
        // Result sub-value 0 high, sub-value 1 zero.
        BareGraph b;
        b.params.Num("X Min", 0).Num("X Max", 4).Num("Y Min", 0).Num("Y Max", 4);
        auto result = MatrixResult({{3.0, 3.0}, {0.0, 0.0}}, 0.0, 4.0);
        result->m_SubValues[0]->m_Extra3 = 3.0;
        result->m_SubValues.push_back(new CPar("ColorScaleMin", 0.0));
        result->m_SubValues.push_back(new CPar("ColorScaleMax", 3.0));
        b.g.Y().m_MinType = RANGE_FIXED;
        b.Draw(type, result.get());
        if (!b.dc.OpsOf(DrawOpKind::Image).empty()) {
            const CCanvas canvas(b.dc, kPlot);
            const COLORREF topLeft = canvas.At(160, 210);
            const COLORREF topRight = canvas.At(320, 210);
            const COLORREF bottomLeft = canvas.At(160, 320);
            // Sub-values as columns from the left, or as rows from the top.
            if (topLeft == bottomLeft && topLeft != topRight) Add(seen, "colour columns");
            else if (topLeft == topRight && topLeft != bottomLeft) Add(seen, "colour rows");
            else Add(seen, "colour cells");
            const COLORREF zero = topLeft == bottomLeft ? topRight : bottomLeft;
            if (zero == PaletteEntry(127)) Add(seen, "zero mid-scale");
        }
        if (b.dc.OpsOf(DrawOpKind::FillRect).size() > 1) Add(seen, "colour bar");
        if (!b.dc.OpsOf(DrawOpKind::Rectangle).empty()) Add(seen, "map frame");
        if (b.g.Y().m_MinType == RANGE_LOCAL) Add(seen, "own Y range");
    }
    std::string joined;
    for (const std::string& s : seen) joined += (joined.empty() ? "" : ", ") + s;
    return joined;
}

} // namespace

// One row per type; types that share a drawing show the same features.
TEST(GraphDrawingPerType, WhatEachTypeDraws)
{
    struct Case {
        AnalysisType type;
        const char* drawn;
    };
    using T = AnalysisType;
    constexpr const char* kBars = "bars";
    constexpr const char* kSpectrogram = "colour columns, own Y range";
    const Case cases[] = {
        {T::RateHistogram, "bars, waveforms"},
        {T::IntervalHistogram, kBars},
        {T::Autocorrelogram, "bars, mean line"},
        {T::PerieventHistogram, "bars, mean line, curve, 2 panels"}, // the cusum below the histogram
        {T::Crosscorrelogram, "bars, mean line, curve, 2 panels"},
        {T::Raster, "ticks, waveforms"},
        {T::PerieventRaster, "bars, 2 panels"}, // the histogram below the raster
        {T::JointPsth, "colour cells, colour bar"},
        {T::CumulativeGraph, "staircase"},
        {T::InstantFrequency, "2 lines"}, // one per interval
        {T::IntervalsVsTime, "2 dots"},   // one per interval
        {T::PoincareMap, "1 dot"},        // one per pair of intervals
        {T::SynchronyVsTime, "3 lines"},  // one per value
        {T::TrialBinCounts, "colour columns"},
        {T::PowerSpectra, kBars},
        {T::Bursts, kBars},
        {T::PrincipalComponents, kBars},
        {T::PsthVsTime, "colour rows"},
        {T::CorrWithContinuous, kBars},
        {T::Regularity, "curve"},
        {T::PlaceCells, "map frame"}, // no positions to map
        {T::ReverseCorrelation, "colour columns, zero mid-scale"},
        {T::EpochCounts, kBars},
        {T::Coherence, kBars},
        {T::Spectrogram, kSpectrogram},
        {T::PeriSpectrogram, kSpectrogram},
    };
    std::set<int> covered;
    for (const Case& c : cases) {
        const int number = AnalysisTypeNumber(c.type);
        covered.insert(number);
        EXPECT_EQ(Drawn(number), c.drawn) << number;
    }
    EXPECT_EQ(covered.size(), static_cast<size_t>(kAnalysisTypeCount))
        << "cases has a row per type: add the new type's";
}
