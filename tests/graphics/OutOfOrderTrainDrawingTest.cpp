// A train that a script left out of order (timestamps appended below the
// train's last) is drawn as the same train in time order: every drawing that
// walks a train records the same calls from both documents, values and
// waves moving along with their timestamps.

#include "GraphDrawFixture.h"
#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "graphics/ActivityAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The train's positions a script appends again at its end, in this order:
// each lies below the train's last timestamp.
const std::vector<size_t> kAppended = {5, 1};

const std::vector<int32_t> kSpikes = {1000, 1150, 1400, 1500, 1720, 2100, 2600, 2650, 3000, 3300, 3900};
const std::vector<int32_t> kEvents = {1200, 2000, 2700, 3500};
const std::vector<size_t> kEventsAppended = {1};
constexpr int kPoints = 3;

// values with the entries at the positions taken out and appended, each
// entry being width wide.
template <class T>
std::vector<T> Appended(const std::vector<T>& values, const std::vector<size_t>& positions, size_t width = 1)
{
    std::vector<T> out;
    const size_t count = values.size() / width;
    for (size_t p = 0; p < count; ++p)
        if (std::find(positions.begin(), positions.end(), p) == positions.end())
            out.insert(out.end(), values.begin() + static_cast<long>(p * width),
                       values.begin() + static_cast<long>((p + 1) * width));
    for (size_t p : positions)
        out.insert(out.end(), values.begin() + static_cast<long>(p * width),
                   values.begin() + static_cast<long>((p + 1) * width));
    return out;
}

// Every recorded call, one line each, with what it put on the page.
std::string Recorded(const CRecordingDrawingContext& dc)
{
    std::ostringstream out;
    for (const CDrawOp& op : dc.Ops()) {
        out << static_cast<int>(op.kind) << ':';
        for (const CPoint& p : op.points) out << ' ' << p.x << ',' << p.y;
        out << " [" << op.rect.left << ',' << op.rect.top << ',' << op.rect.right << ',' << op.rect.bottom << "] "
            << op.color << ' ' << op.pen.color << ' ' << op.text << '\n';
    }
    return out.str();
}

enum class Data { Spikes, SpikesWithValues, Waves };

struct Case {
    const char* name;
    AnalysisType type;
    Data data;
    double xMin, xMax, yMin, yMax;
    bool select; // data selected from 1.3 s to 2.9 s
};

// The page of the case from a document whose trains are in time order, or
// as a script left them.
std::string Page(const Case& c, bool appended)
{
    DrawDoc dd;
    const auto order = [&](const auto& v, const std::vector<size_t>& positions, size_t width = 1) {
        return appended ? Appended(v, positions, width) : v;
    };
    CPar* var = nullptr;
    if (c.data == Data::Waves) {
        std::vector<int16_t> samples;
        for (size_t w = 0; w < kSpikes.size(); ++w)
            for (int k = 0; k < kPoints; ++k) samples.push_back(static_cast<int16_t>(w * 10 + static_cast<size_t>(k)));
        var = dd.Waveforms("w", 1000.0, kPoints, order(kSpikes, kAppended), order(samples, kAppended, kPoints));
    } else {
        var = dd.Timestamps("n", order(kSpikes, kAppended));
    }
    CPar* ref = dd.Timestamps("ref", order(kEvents, kEventsAppended));

    Params params;
    if (c.select)
        params.Int(ParamName::kSelectData, 1).Num(ParamName::kSelectDataFromSec, 1.3).Num(ParamName::kSelectDataToSec, 2.9);
    GraphInBlock g;
    g.graph.m_pDoc = &dd.doc;
    UseLocalRange(g.graph);
    auto result = ReferenceResult(var, c.xMin, c.xMax, c.yMin, c.yMax);
    result->m_pRefVar = ref;
    if (c.data == Data::SpikesWithValues) {
        std::vector<double> values;
        for (size_t i = 0; i < kSpikes.size(); ++i) values.push_back(0.5 + static_cast<double>(i) * 0.3);
        result->m_SubValues[0]->m_Values = order(values, kAppended);
    }
    g.graph.SetResult(static_cast<int>(c.type), &params.list, result.get(), c.yMin, c.yMax, 0);
    CRecordingDrawingContext dc;
    g.graph.Draw(dc);
    return Recorded(dc);
}

} // namespace

TEST(OutOfOrderTrainDrawing, EachDrawingOfATrainAppendedBelowItsLastIsThatOfTheTrainInOrder)
{
    using T = AnalysisType;
    const Case cases[] = {
        {"raster", T::Raster, Data::Spikes, 0.0, 4.5, 0.0, 1.0, false},
        {"raster, part of the train in view", T::Raster, Data::Spikes, 1.45, 3.2, 0.0, 1.0, false},
        {"raster, data selected", T::Raster, Data::Spikes, 0.0, 4.5, 0.0, 1.0, true},
        {"raster of waveforms", T::Raster, Data::Waves, 0.0, 4.5, 0.0, 120.0, false},
        {"raster of waveforms, part in view", T::Raster, Data::Waves, 1.45, 3.2, 0.0, 120.0, false},
        {"perievent raster", T::PerieventRaster, Data::Spikes, -0.5, 0.5, 0.0, 1.0, false},
        {"perievent raster, data selected", T::PerieventRaster, Data::Spikes, -0.5, 0.5, 0.0, 1.0, true},
        {"cumulative", T::CumulativeGraph, Data::Spikes, 0.0, 4.5, 0.0, 12.0, false},
        {"cumulative, part in view", T::CumulativeGraph, Data::Spikes, 1.45, 3.2, 0.0, 12.0, false},
        {"instant frequency", T::InstantFrequency, Data::Spikes, 0.0, 4.5, 0.0, 25.0, false},
        {"instant frequency, part in view", T::InstantFrequency, Data::Spikes, 1.45, 3.2, 0.0, 25.0, false},
        {"intervals vs time", T::IntervalsVsTime, Data::Spikes, 0.0, 4.5, 0.0, 1.0, false},
        {"intervals vs time, part in view", T::IntervalsVsTime, Data::Spikes, 1.45, 3.2, 0.0, 1.0, false},
        {"Poincare map", T::PoincareMap, Data::Spikes, 0.0, 0.7, 0.0, 0.7, false},
        {"Poincare map, data selected", T::PoincareMap, Data::Spikes, 0.0, 0.7, 0.0, 0.7, true},
        {"values vs time", T::SynchronyVsTime, Data::SpikesWithValues, 0.0, 4.5, 0.0, 4.0, false},
        {"values vs time, part in view", T::SynchronyVsTime, Data::SpikesWithValues, 1.45, 3.2, 0.0, 4.0, false},
    };
    for (const Case& c : cases) {
        const std::string inOrder = Page(c, false);
        EXPECT_FALSE(inOrder.empty()) << c.name;
        EXPECT_EQ(Page(c, true), inOrder) << c.name;
    }
}

// The animation counts each neuron's spikes per window as it would count
// them in time order.
TEST(OutOfOrderTrainDrawing, TheActivityAnimationCountsATrainAppendedBelowItsLastInOrder)
{
    const auto series = [](bool appended) {
        CQelDoc doc;
        doc.m_TimestampFrequency = 1000.0;
        doc.m_EndTick = 100000;
        auto* neuron = new CPar("a", PAR_TIMESTAMPS);
        neuron->m_IsNeuron = 1;
        neuron->m_X = 50;
        neuron->m_Y = 50;
        neuron->m_Timestamps = appended ? Appended(kSpikes, kAppended) : kSpikes;
        doc.m_Neurons = {neuron};
        AnimationSettings s;
        s.m_Bin = 0.5;
        s.m_Shift = 0.25;
        s.m_NShifts = 16;
        s.m_TimeSmooth = 0;
        std::vector<double> values = PrepareAnimationSeries(doc, s).at(0).m_Values;
        doc.m_Neurons.clear();
        delete neuron;
        return values;
    };
    const std::vector<double> inOrder = series(false);
    EXPECT_GT(*std::max_element(inOrder.begin(), inOrder.end()), 1.0);
    EXPECT_EQ(series(true), inOrder);
}
