#include "document/Par.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Continuous variable at 1 tick per sample (frequency = rate).
std::unique_ptr<CPar> Continuous(std::vector<int> stamps, std::vector<int> starts, std::vector<int16_t> samples,
                                 double frequency = 1000.0, double rate = 1000.0)
{
    auto par = std::make_unique<CPar>("C", PAR_CONTINUOUS);
    par->m_Value = frequency;
    par->m_Y = rate;
    par->m_Timestamps = std::move(stamps);
    par->m_Ends = std::move(starts);
    par->m_Samples = std::move(samples);
    return par;
}

using MinMax = std::pair<short, short>;

MinMax Envelope(const CPar& par, int level, int block)
{
    short mn = 0;
    short mx = 0;
    par.GetEnvelopeMinMax(level, block, mn, mx);
    return {mn, mx};
}

std::unique_ptr<CPar> Marker(std::vector<int> stamps, std::vector<std::vector<std::string>> fields)
{
    auto par = std::make_unique<CPar>("Mk", PAR_TIMESTAMPS);
    par->m_Value = 1.0;
    par->m_Timestamps = std::move(stamps);
    int n = 0;
    for (auto& values : fields) {
        auto* field = new CPar(("F" + std::to_string(++n)).c_str(), PAR_VECTOR);
        field->m_Strings = std::move(values);
        par->m_SubValues.push_back(field);
    }
    return par;
}

} // namespace

TEST(ParWaveforms, MillivoltsAndSingleValues)
{
    CPar waves("W", PAR_WAVEFORMS);
    waves.m_ADFactor = 0.5;
    waves.m_MVOffset = 1.0;
    waves.m_PointsPerWave = 32;
    waves.m_Samples.assign(64, 0);
    waves.m_Samples[32] = 10;
    EXPECT_DOUBLE_EQ(waves.GetWaveValue(1, 0), 6.0);
    EXPECT_DOUBLE_EQ(waves.GetWaveValue(2, 0), 0.0);
    EXPECT_DOUBLE_EQ(waves.GetWaveValue(-1, 0), 0.0);
    EXPECT_DOUBLE_EQ(waves.MVToRaw(6.0), 10.0);
    waves.m_ADFactor = 0.0;
    EXPECT_DOUBLE_EQ(waves.MVToRaw(6.0), 0.0);
}

TEST(ParWaveforms, CachedStatistics)
{
    CPar events("E", PAR_TIMESTAMPS);
    EXPECT_DOUBLE_EQ(events.GetMinValue(), -1.0);
    EXPECT_DOUBLE_EQ(events.GetMaxValue(), 1.0);
    EXPECT_DOUBLE_EQ(events.GetMeanValue(), 0.0);

    auto cont = Continuous({0}, {0, 4}, {1, -3, 5, 1});
    cont->m_ADFactor = 2.0;
    cont->m_MVOffset = 1.0;
    EXPECT_DOUBLE_EQ(cont->GetMinValue(), -5.0);
    EXPECT_DOUBLE_EQ(cont->GetMaxValue(), 11.0);
    EXPECT_DOUBLE_EQ(cont->GetMeanValue(), 3.0);

    cont->m_Samples[0] = 100; // the caches hold until recomputing is asked for
    EXPECT_DOUBLE_EQ(cont->GetMaxValue(), 11.0);
    cont->m_AlwaysRecompute = 1;
    EXPECT_DOUBLE_EQ(cont->GetMaxValue(), 201.0);

    cont->ClearSampleData();
    EXPECT_TRUE(std::isnan(cont->m_MinRaw));
    EXPECT_TRUE(cont->m_Samples.empty() && cont->m_Timestamps.empty() && cont->m_Ends.empty());
}

TEST(ParWaveforms, WaveMeanInRange)
{
    CPar waves("W", PAR_WAVEFORMS);
    waves.m_Value = 1000.0;
    waves.m_Y = 500.0; // 2 ticks per sample
    waves.m_PointsPerWave = 4;
    waves.m_Timestamps = {0, 100};
    waves.m_Samples = {1, 2, 3, 4, 10, 20, 30, 40};
    EXPECT_DOUBLE_EQ(waves.GetWaveMeanInRange(2, 4), 2.5);      // ticks 2 and 4 of the first
    EXPECT_DOUBLE_EQ(waves.GetWaveMeanInRange(4, 102), 9.25);   // 3, 4, then 10, 20 at ticks 100, 102
    EXPECT_DOUBLE_EQ(waves.GetWaveMeanInRange(500, 600), 13.75); // nothing: the overall mean
    waves.m_Samples.resize(5);                                   // fewer samples than waveforms
    EXPECT_DOUBLE_EQ(waves.GetWaveMeanInRange(0, 1000), 4.0);

    // 30000 / 7 ticks per sample: sample 7 lies exactly on tick 30000 and is
    // the only one in [30000, 30000], though 7 * (30000 / 7) is below 30000
    // in doubles. Likewise 625 / 64 ticks per sample at 102.4 Hz: sample 64
    // on tick 625, though 64 * 1000 / 102.4 is below 625.
    CPar slow("S", PAR_WAVEFORMS);
    slow.m_Value = 30000.0;
    slow.m_Y = 7.0;
    slow.m_PointsPerWave = 10;
    slow.m_Timestamps = {0};
    slow.m_Samples = {0, 1, 2, 3, 4, 5, 6, 70, 8, 9};
    EXPECT_DOUBLE_EQ(slow.GetWaveMeanInRange(30000, 30000), 70.0);
    CPar odd("O", PAR_WAVEFORMS);
    odd.m_Value = 1000.0;
    odd.m_Y = 102.4;
    odd.m_PointsPerWave = 100;
    odd.m_Timestamps = {0};
    odd.m_Samples.assign(100, 1);
    odd.m_Samples[64] = 640;
    EXPECT_DOUBLE_EQ(odd.GetWaveMeanInRange(625, 625), 640.0);
}

// Every block of every level against the samples it covers, for signals
// with gaps between fragments (empty blocks), the extreme sample values,
// level counts that are odd and block widths that are no multiple of eight.
// Each envelope is built over another one of the same size first, so none
// of its entries may keep a value of the earlier build.
TEST(ParWaveforms, EnvelopeMatchesItsSamples)
{
    struct Case {
        std::vector<int> stamps;
        std::vector<int> starts;
        int samples;
        int width;
    };
    const Case cases[] = {
        {{0}, {0, 997}, 997, 10},
        {{0, 400, 2000}, {0, 100, 350, 600}, 600, 7},   // gaps of empty blocks
        {{5, 90, 3000}, {0, 40, 41, 300}, 300, 16},     // a fragment of one sample
        {{0}, {0, 1000}, 1000, 100},                    // whole blocks of 12.5 x 8 samples
        {{3, 700}, {0, 677, 1300}, 1300, 33},           // short last blocks in each fragment
        {{310, 0, 290}, {0, 200, 500, 640}, 640, 9},    // out of time order, overlapping
        {{0, 64, 200}, {0, 50, 58, 300}, 300, 8},       // blocks of exactly eight
    };
    for (const Case& c : cases) {
        std::vector<int16_t> raw(static_cast<size_t>(c.samples));
        uint32_t state = 3;
        for (int16_t& v : raw) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<int16_t>(state >> 16);
        }
        raw[1] = -32768;
        raw[2] = 32767;
        raw.back() = -32768;
        std::vector<int16_t> earlier(raw.size(), 0);
        earlier[0] = 1;
        auto cont = Continuous(c.stamps, c.starts, earlier);
        cont->BuildMinMaxEnvelope(c.width);
        cont->m_Samples = raw;
        cont->BuildMinMaxEnvelope(c.width);
        // The tick of each sample, one tick per sample from its fragment's stamp.
        std::vector<int64_t> ticks;
        for (size_t f = 0; f < c.stamps.size(); ++f)
            for (int k = c.starts[f]; k < c.starts[f + 1]; ++k)
                ticks.push_back(c.stamps[f] + (k - c.starts[f]));
        int64_t span = c.width;
        for (size_t level = 0; level < cont->m_EnvLevelCount.size(); ++level, span *= 2) {
            for (int b = 0; b < cont->m_EnvLevelCount[level]; ++b) {
                short mn = 32767;
                short mx = -32768;
                for (size_t i = 0; i < ticks.size(); ++i)
                    if (ticks[i] / span == b) {
                        mn = std::min<short>(mn, raw[i]);
                        mx = std::max<short>(mx, raw[i]);
                    }
                EXPECT_EQ(Envelope(*cont, static_cast<int>(level), b), MinMax(mn, mx))
                    << "width " << c.width << " level " << level << " block " << b;
            }
        }
    }
}

TEST(ParWaveforms, EnvelopeLevels)
{
    // Last tick 10, blocks of 3: levels of 4 and 2 blocks.
    auto cont = Continuous({0}, {0, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -10});
    cont->BuildMinMaxEnvelope(3);
    EXPECT_EQ(cont->m_EnvLevelCount, (std::vector<int>{4, 2}));
    EXPECT_EQ(cont->m_EnvLevelStart, (std::vector<int>{0, 4}));
    EXPECT_EQ(Envelope(*cont, 0, 3), MinMax(-10, 9));
    EXPECT_EQ(Envelope(*cont, 1, 1), MinMax(-10, 9)); // level-0 blocks 2 and 3
    EXPECT_EQ(Envelope(*cont, 1, 0), MinMax(0, 5));
    EXPECT_EQ(Envelope(*cont, 99, 0), Envelope(*cont, 1, 0));
    EXPECT_EQ(Envelope(*cont, 0, -1), MinMax(32000, -32000));
    EXPECT_EQ(Envelope(*cont, 99, 1), MinMax(32000, -32000));

    // A last tick that is a multiple of the width still has its block.
    auto exact = Continuous({0}, {0, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    exact->BuildMinMaxEnvelope(3);
    EXPECT_EQ(exact->m_EnvLevelCount[0], 4);
    EXPECT_EQ(Envelope(*exact, 0, 3), MinMax(9, 9));

    // Below one block: a single level with one block.
    auto small = Continuous({0}, {0, 3}, {5, -2, 7});
    small->BuildMinMaxEnvelope(10);
    EXPECT_EQ(small->m_EnvLevelCount, (std::vector<int>{1}));
    EXPECT_EQ(Envelope(*small, 0, 0), MinMax(-2, 7));
}

TEST(ParWaveforms, EnvelopeEmptyBlocksAndBadInput)
{
    CPar waves("W", PAR_WAVEFORMS);
    waves.m_Value = 1000.0;
    waves.m_Y = 1000.0;
    waves.m_PointsPerWave = 2;
    waves.m_Timestamps = {0, 20};
    waves.m_Samples = {1, 2, 3, 4};
    waves.BuildMinMaxEnvelope(5);
    EXPECT_EQ(waves.m_EnvLevelCount, (std::vector<int>{5, 3, 2}));
    EXPECT_EQ(Envelope(waves, 0, 1), MinMax(32767, -32767)); // empty waveform block
    EXPECT_EQ(Envelope(waves, 0, 4), MinMax(3, 4));

    // Fragments out of order, a start index past the samples, a negative tick:
    // every sample still lands in a block that exists.
    auto bad = Continuous({50, 0, -4}, {0, 2, 99, 1}, {7, 8, 9, 1});
    bad->BuildMinMaxEnvelope(4);
    EXPECT_EQ(bad->m_Ends.back(), 4);
    EXPECT_EQ(Envelope(*bad, 0, 12), MinMax(7, 8));
    auto empty = Continuous({}, {}, {});
    empty->BuildMinMaxEnvelope(4);
    EXPECT_EQ(empty->m_EnvLevelCount, (std::vector<int>{1}));
}

TEST(ParWaveforms, EnvelopeCarriesPositionValuesOverGaps)
{
    // Mostly one sample per fragment: empty blocks after the first value
    // repeat the last one.
    std::vector<int> stamps{2};
    std::vector<int> starts{0};
    std::vector<int16_t> values{5};
    for (int i = 1; i < 10; ++i) {
        stamps.push_back(10 * i);
        starts.push_back(i);
        values.push_back(static_cast<int16_t>(5 + i));
    }
    starts.push_back(10);
    auto position = Continuous(stamps, starts, values);
    position->BuildMinMaxEnvelope(2);
    EXPECT_EQ(Envelope(*position, 0, 0), MinMax(32767, -32768));
    EXPECT_EQ(Envelope(*position, 0, 1), MinMax(5, 5));
    EXPECT_EQ(Envelope(*position, 0, 3), MinMax(5, 5));
    EXPECT_EQ(Envelope(*position, 0, 7), MinMax(6, 6));

    // Fewer than ten fragments never count as position data.
    auto few = Continuous({2, 10}, {0, 1, 2}, {5, 6});
    few->BuildMinMaxEnvelope(2);
    EXPECT_EQ(Envelope(*few, 0, 3), MinMax(32767, -32768));
}

TEST(ParWaveforms, ValidateMarker)
{
    auto marker = Marker({5, -2, 7}, {{"a", "b", "c"}});
    std::string report;
    EXPECT_EQ(marker->ValidateMarker(report), 1);
    EXPECT_EQ(marker->m_Timestamps, (std::vector<int>{5, 7}));
    EXPECT_EQ(marker->m_SubValues[0]->m_Strings, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(report, "Marker variable 'Mk':\r\n    timestamp number 1 (-2.000000 s) is negative and will be removed\r\n");

    auto uneven = Marker({1, 2}, {{"a", "b"}, {"x"}});
    report.clear();
    EXPECT_EQ(uneven->ValidateMarker(report), 0);
    EXPECT_EQ(report, "Marker variable 'Mk':\r\n    Field 'F2' has incorrect number of values (1, instead of expected 2)\r\n"
                      "    The variable is dropped. Please contact Velmora technical support.\r\n");

    auto repeats = Marker({1, 1, 3}, {{"a", "b", "c"}});
    report.clear();
    EXPECT_EQ(repeats->ValidateMarker(report), 1);
    EXPECT_EQ(report, "Marker variable 'Mk':\r\n     The variable contains duplicate timestamps.\r\n"
                      "     Analysis results for this variable may be incorrect.\r\n"
                      "     It is recommended that only specific events extracted from this\r\n"
                      "     variable (using Marker menu commands) are used in analysis.\r\n");
    EXPECT_EQ(repeats->m_Timestamps.size(), 3u);

    std::vector<int> negatives;
    for (int i = 0; i < 25; ++i)
        negatives.push_back(i - 25);
    negatives.push_back(4);
    auto many = Marker(negatives, {std::vector<std::string>(26, "v")});
    report.clear();
    EXPECT_EQ(many->ValidateMarker(report), 1);
    EXPECT_EQ(many->m_Timestamps, (std::vector<int>{4}));
    size_t lines = 0;
    for (char ch : report)
        lines += ch == '\n';
    EXPECT_EQ(lines, 21u); // the header and 20 lines
}

TEST(ParWaveforms, PadMarkerNumbers)
{
    struct Case {
        std::vector<std::string> values;
        int minWidth;
        std::vector<std::string> padded;
    };
    const Case cases[] = {
        {{"7", "12", "100"}, 0, {"007", "012", "100"}},
        {{"1.5", "2"}, 0, {"1.5", "2"}},
        {{"7", "12"}, 4, {"0007", "0012"}},
        {{"7", "1234"}, 2, {"0007", "1234"}},
        {{"-3", "12"}, 0, {"-3", "12"}},
        {{"abc"}, 0, {"abc"}},
    };
    for (const Case& c : cases) {
        auto marker = Marker(std::vector<int>(c.values.size(), 0), {c.values});
        marker->PadMarkerNumbers(c.minWidth);
        EXPECT_EQ(marker->m_SubValues[0]->m_Strings, c.padded);
    }
    // The first field that is not numeric stops the padding of it and the later ones.
    auto two = Marker({0, 1}, {{"1", "10"}, {"x", "2"}, {"3", "30"}});
    two->PadMarkerNumbers(0);
    EXPECT_EQ(two->m_SubValues[0]->m_Strings, (std::vector<std::string>{"01", "10"}));
    EXPECT_EQ(two->m_SubValues[2]->m_Strings, (std::vector<std::string>{"3", "30"}));
}

TEST(ParWaveforms, SortMarkerTimestampsMovesFieldValues)
{
    auto marker = Marker({3, 1, 2}, {{"c", "a", "b"}, {"z", "x", "y"}});
    EXPECT_EQ(marker->CheckMarkerFields(), 2);
    marker->SortMarkerTimestamps();
    EXPECT_EQ(marker->m_Timestamps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(marker->m_SubValues[1]->m_Strings, (std::vector<std::string>{"x", "y", "z"}));
    marker->m_SubValues[1]->m_Strings.pop_back();
    EXPECT_EQ(marker->CheckMarkerFields(), 0);
}
