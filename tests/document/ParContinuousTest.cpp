#include "document/Par.h"
#include "platform/Options.h"
#include "platform/Reporting.h"
#include "../support/FakeAppServices.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Fragments at the given ticks with the given sample counts; sample values
// count up from 0 unless given.
std::unique_ptr<CPar> Signal(double frequency, double rate, std::vector<int> stamps, std::vector<int> counts,
                             std::vector<int16_t> samples = {})
{
    auto par = std::make_unique<CPar>("C", PAR_CONTINUOUS);
    par->m_Value = frequency;
    par->m_Y = rate;
    par->m_Timestamps = std::move(stamps);
    int total = 0;
    for (int count : counts) {
        par->m_Ends.push_back(total);
        total += count;
    }
    par->m_Ends.push_back(total);
    if (samples.empty()) {
        samples.resize(static_cast<size_t>(total));
        std::iota(samples.begin(), samples.end(), int16_t{0});
    }
    par->m_Samples = std::move(samples);
    return par;
}

std::unique_ptr<CPar> Intervals(std::vector<int> starts, std::vector<int> ends)
{
    auto par = std::make_unique<CPar>("I", PAR_INTERVALS);
    par->m_Timestamps = std::move(starts);
    par->m_Ends = std::move(ends);
    return par;
}

std::unique_ptr<CPar> Result()
{
    return std::make_unique<CPar>("R", PAR_CONTINUOUS);
}

} // namespace

TEST(ParContinuous, PointTicksRoundedAndTruncated)
{
    auto one = Signal(40000.0, 1000.0, {1000}, {4});
    EXPECT_EQ(one->GetContPointTick(2), 1080);
    EXPECT_EQ(one->GetFragmentEndTick(0), 1120);
    EXPECT_DOUBLE_EQ(one->GetContPointTime(2), 0.027);

    // 3 ticks per second, 2 samples per second: sample 1 lies at 1.5 ticks,
    // truncated to 1 for point ticks and rounded up to 2 for end ticks.
    auto odd = Signal(3.0, 2.0, {0, 10}, {2, 3});
    EXPECT_EQ(odd->GetContPointTick(1), 1);
    EXPECT_EQ(odd->GetFragmentEndTick(0), 2);
    EXPECT_EQ(odd->GetContPointTick(4), 13);
    EXPECT_EQ(odd->GetFragmentEndTick(1), 13);
    std::vector<int> ticks;
    odd->GetContSampleTicks(ticks);
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 10, 11, 13}));
    EXPECT_EQ(odd->GetContPointTick(5), 0);
    EXPECT_DOUBLE_EQ(odd->GetContValue(1, 2), 4.0);
    EXPECT_DOUBLE_EQ(odd->GetContValue(1, 3), 0.0);
    EXPECT_DOUBLE_EQ(odd->GetContValue(2, 0), 0.0);

    // One sample per fragment: the times are the fragment timestamps.
    auto position = Signal(1000.0, 30.0, {5, 40, 70}, {1, 1, 1});
    EXPECT_EQ(position->GetContPointTick(1), 40);
    EXPECT_DOUBLE_EQ(position->GetContPointTime(2), 0.07);

    // A damaged rate puts samples far past any tick: they saturate, never wrap.
    auto slow = Signal(1000.0, 1e-20, {0}, {3});
    EXPECT_EQ(slow->GetContPointTick(1), INT32_MAX);
    slow->GetContSampleTicks(ticks);
    EXPECT_EQ(ticks, (std::vector<int>{0, INT32_MAX, INT32_MAX}));
}

TEST(ParContinuous, BrokenFragmentIndexesStayInsideTheSamples)
{
    auto bad = Signal(1000.0, 1000.0, {0, 100, 50}, {3, 3, 3});
    bad->m_Ends = {0, 99, -4}; // past the samples, negative, no closing entry
    EXPECT_EQ(bad->GetFragmentPointCount(0), 9);
    EXPECT_EQ(bad->GetFragmentPointCount(1), 0);
    EXPECT_EQ(bad->GetFragmentPointCount(2), 9);
    std::vector<int> ticks;
    bad->GetContSampleTicks(ticks);
    EXPECT_EQ(ticks.size(), 9u);
    std::vector<double> out;
    std::vector<int> valid;
    bad->GetContBinAverages(0, 0.01, 20, out, nullptr, valid);
    bad->GetContBinAveragesInIntervals(Intervals({0}, {500}).get(), 0.01, 20, out);
    EXPECT_EQ(bad->UpdateFragmentEndIndex(), 9);
    EXPECT_EQ(bad->m_Ends.size(), 4u);
}

TEST(ParContinuous, FindPointsAndSamples)
{
    // Fragments at 0 (ticks 0..40) and 100 (ticks 100..140), 10 ticks per sample.
    auto sig = Signal(10000.0, 1000.0, {0, 100}, {5, 5});
    struct Case {
        int tick;
        int found, fragment, point;
    };
    const Case points[] = {
        {-5, 1, 0, 0}, {0, 1, 0, 0}, {15, 1, 0, 2}, {40, 1, 0, 4}, {60, 1, 1, 0}, {100, 1, 1, 0}, {131, 1, 1, 4},
        {141, 0, 0, 0},
    };
    for (const Case& c : points) {
        int fragment = -1;
        int point = -1;
        EXPECT_EQ(sig->FindContPointInFragment(c.tick, fragment, point), c.found) << c.tick;
        EXPECT_EQ(fragment, c.fragment) << c.tick;
        EXPECT_EQ(point, c.point) << c.tick;
    }
    const Case samples[] = {
        {0, 1, 0, 0}, {15, 1, 0, 2}, {60, 1, 1, 5}, {131, 1, 1, 9}, {141, 0, 0, 0},
    };
    for (const Case& c : samples) {
        int fragment = -1;
        int index = -1;
        EXPECT_EQ(sig->FindContSampleIndex(c.tick, fragment, index), c.found) << c.tick;
        EXPECT_EQ(fragment, c.fragment) << c.tick;
        EXPECT_EQ(index, c.point) << c.tick;
    }
}

// The sample at a tick is found in samples counted on the sample clock, not
// through seconds: 4094 / 1000 * 1000 is 4094.0000000000005 in doubles, and
// rounding that up skipped the sample lying exactly on tick 4094. Whole
// ticks per sample (1, 40, and 7 from a rate of 30000 / 7) are exact; 44.1,
// 9.765625 (102.4 Hz), 30000 / 7 and 1000 / 3 within a few ulps.
TEST(ParContinuous, SampleAtATickOnTheSampleClock)
{
    struct Clock {
        double frequency, rate;
        int64_t numerator, denominator; // ticks per sample as a fraction
    };
    const Clock clocks[] = {{1000.0, 1000.0, 1, 1}, {40000.0, 1000.0, 40, 1}, {44100.0, 1000.0, 441, 10},
                            {30000.0, 30000.0 / 7.0, 7, 1}, {1000.0, 102.4, 625, 64}, {30000.0, 7.0, 30000, 7},
                            {1000.0, 3.0, 1000, 3}};
    for (const Clock& c : clocks) {
        const int samples = 30000;
        auto sig = Signal(c.frequency, c.rate, {0}, {samples});
        const int64_t lastTick = sig->GetFragmentEndTick(0);
        for (int64_t tick = 1; tick <= std::min<int64_t>(lastTick, 25000); ++tick) {
            // First sample at or after the tick: ceil(tick * den / num).
            const int64_t expected = (tick * c.denominator + c.numerator - 1) / c.numerator;
            if (expected >= samples)
                break;
            int fragment = -1;
            int index = -1;
            ASSERT_EQ(sig->FindContSampleIndex(static_cast<int>(tick), fragment, index), 1) << c.frequency << " " << tick;
            ASSERT_EQ(index, expected) << c.frequency << "/" << c.rate << " tick " << tick;
            int point = -1;
            ASSERT_EQ(sig->FindContPointInFragment(static_cast<int>(tick), fragment, point), 1);
            ASSERT_EQ(point, expected) << c.frequency << "/" << c.rate << " tick " << tick;
        }
        // Point ticks truncate the exact product: sample j at floor(j * num / den).
        for (int j = 0; j < samples; j += 7)
            ASSERT_EQ(sig->GetContPointTick(j), static_cast<int>(j * c.numerator / c.denominator))
                << c.frequency << "/" << c.rate << " sample " << j;
    }

    // A shift that moves sample 4094 onto time 0 keeps it as the first sample.
    auto one = Signal(1000.0, 1000.0, {0}, {10000});
    auto shifted = Result();
    shifted->ShiftContinuous(one.get(), -4.094);
    EXPECT_EQ(shifted->m_Timestamps, (std::vector<int>{0}));
    ASSERT_FALSE(shifted->m_Samples.empty());
    EXPECT_EQ(shifted->m_Samples.front(), 4094);
    EXPECT_EQ(shifted->m_Samples.size(), 10000u - 4094u);
}

TEST(ParContinuous, JoinAdjacentFragments)
{
    struct Case {
        std::vector<int> stamps, counts;
        std::vector<int> joinedStamps, joinedStarts;
    };
    // 40 ticks per sample.
    const Case cases[] = {
        {{0, 120}, {3, 3}, {0}, {0, 6}},
        {{0, 121}, {3, 3}, {0, 121}, {0, 3, 6}},
        {{0, 120, 240, 1000}, {3, 3, 2, 1}, {0, 1000}, {0, 8, 9}},
    };
    for (const Case& c : cases) {
        auto sig = Signal(40000.0, 1000.0, c.stamps, c.counts);
        sig->JoinAdjacentFragments();
        EXPECT_EQ(sig->m_Timestamps, c.joinedStamps);
        EXPECT_EQ(sig->m_Ends, c.joinedStarts);
    }

    // Not a whole number of ticks per sample: nothing joins.
    auto uneven = Signal(40000.0, 3000.0, {0, 40}, {3, 3});
    uneven->JoinAdjacentFragments();
    EXPECT_EQ(uneven->m_Timestamps.size(), 2u);

    // A rate so low that a sample spans more ticks than exist: nothing can
    // follow a fragment, and the test does not overflow.
    auto sparse = Signal(1.0, 1e-19, {0, 10, 20}, {1, 3, 1});
    sparse->JoinAdjacentFragments();
    EXPECT_EQ(sparse->m_Timestamps, (std::vector<int>{0, 10, 20}));

    // The option turns merging off.
    GetCoreOptions().m_ContVarMergeFragments = 0;
    auto kept = Signal(40000.0, 1000.0, {0, 120}, {3, 3});
    kept->JoinAdjacentFragments();
    GetCoreOptions().m_ContVarMergeFragments = 1;
    EXPECT_EQ(kept->m_Timestamps.size(), 2u);
}

TEST(ParContinuous, JoinContinuousVariables)
{
    auto a = Signal(1000.0, 1000.0, {0}, {3}, {1, 2, 3});
    auto b = Signal(1000.0, 1000.0, {100}, {2}, {7, 8});
    a->m_ADFactor = 0.5;
    std::string error;

    auto joined = Result();
    EXPECT_EQ(joined->JoinContinuous(b.get(), a.get(), error), 1);
    EXPECT_EQ(joined->m_Timestamps, (std::vector<int>{0, 100}));
    EXPECT_EQ(joined->m_Ends, (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(joined->m_Samples, (std::vector<int16_t>{1, 2, 3, 7, 8}));
    EXPECT_DOUBLE_EQ(joined->m_ADFactor, 1.0); // from the first argument

    auto faster = Signal(1000.0, 2000.0, {500}, {2});
    EXPECT_EQ(Result()->JoinContinuous(a.get(), faster.get(), error), 0);
    EXPECT_EQ(error, "Unable to run Join: incompatible continuous variables.");

    auto overlapping = Signal(1000.0, 1000.0, {1}, {5});
    EXPECT_EQ(Result()->JoinContinuous(a.get(), overlapping.get(), error), 0);
    EXPECT_EQ(error, "Unable to run Join: continuous variables should have nonoverlarring timestamp ranges.");

    CPar events("E", PAR_TIMESTAMPS);
    EXPECT_EQ(Result()->JoinContinuous(a.get(), &events, error), 0);
    EXPECT_EQ(error, "Unable to run Join on continuous variables: invalid variable types.");

    auto empty = Signal(1000.0, 1000.0, {}, {});
    auto withEmpty = Result();
    EXPECT_EQ(withEmpty->JoinContinuous(empty.get(), b.get(), error), 1);
    EXPECT_EQ(withEmpty->m_Samples, (std::vector<int16_t>{7, 8}));
}

TEST(ParContinuous, FilterContinuous)
{
    // One fragment over ticks 0..400, 10 ticks per sample.
    auto sig = Signal(10000.0, 1000.0, {-5}, {42});
    auto intervals = Intervals({0, 200}, {100, 300});
    auto filtered = Result();
    filtered->FilterContinuous(sig.get(), intervals.get());
    EXPECT_EQ(filtered->m_Timestamps, (std::vector<int>{5, 205}));
    EXPECT_EQ(filtered->m_Ends, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(filtered->m_Samples.front(), 1);
    EXPECT_EQ(filtered->m_Samples[10], 21);

    // Two source fragments inside one interval stay two fragments.
    auto gap = Signal(10000.0, 1000.0, {0, 1000}, {3, 3});
    auto wide = Intervals({0}, {5000});
    auto both = Result();
    both->FilterContinuous(gap.get(), wide.get());
    EXPECT_EQ(both->m_Timestamps, (std::vector<int>{0, 1000}));
    EXPECT_EQ(both->m_Ends, (std::vector<int>{0, 3, 6}));
}

TEST(ParContinuous, FilterContinuousMatchesASampleBySampleWalk)
{
    // The filter copies whole runs; a walk over every sample must agree,
    // also for intervals out of order, overlapping or reversed.
    std::mt19937 rng(3);
    int compared = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<int> stamps;
        std::vector<int> counts;
        int t = static_cast<int>(rng() % 50);
        for (int f = static_cast<int>(rng() % 4) + 1; f > 0; --f) {
            stamps.push_back(t);
            counts.push_back(static_cast<int>(rng() % 12));
            t += counts.back() * 10 + static_cast<int>(rng() % 60);
        }
        auto sig = Signal(1000.0, 100.0, stamps, counts); // 10 ticks per sample
        std::vector<int> starts;
        std::vector<int> ends;
        int s = static_cast<int>(rng() % 40);
        for (int k = static_cast<int>(rng() % 5); k > 0; --k) {
            starts.push_back(s);
            ends.push_back(s + static_cast<int>(rng() % 80) - (round % 7 == 0 ? 30 : 0));
            s += static_cast<int>(rng() % 120) - (round % 5 == 0 ? 60 : 0);
        }
        auto intervals = Intervals(starts, ends);

        std::vector<int> wantTicks;
        std::vector<int> wantEnds;
        std::vector<int16_t> wantSamples;
        size_t k = 0;
        int index = 0;
        for (size_t f = 0; f < stamps.size() && k < starts.size(); ++f) {
            bool previousKept = false;
            for (int j = 0; j < counts[f]; ++j) {
                const int tick = stamps[f] + 10 * j;
                while (k < starts.size() && tick > ends[k])
                    ++k;
                if (k == starts.size())
                    break;
                const bool kept = starts[k] <= tick;
                if (kept) {
                    if (!previousKept) {
                        wantTicks.push_back(tick);
                        wantEnds.push_back(static_cast<int>(wantSamples.size()));
                    }
                    wantSamples.push_back(static_cast<int16_t>(index + j));
                }
                previousKept = kept;
            }
            index += counts[f];
        }
        wantEnds.push_back(static_cast<int>(wantSamples.size()));

        auto filtered = Result();
        filtered->FilterContinuous(sig.get(), intervals.get());
        if (starts.empty() || (wantSamples.empty() && filtered->m_Ends.empty()))
            continue;
        EXPECT_EQ(filtered->m_Timestamps, wantTicks);
        EXPECT_EQ(filtered->m_Ends, wantEnds);
        EXPECT_EQ(filtered->m_Samples, wantSamples);
        compared += wantSamples.empty() ? 0 : 1;
    }
    EXPECT_GT(compared, 50);
}

TEST(ParContinuous, ShiftContinuous)
{
    // Starts at 0.2 s, 10 samples per second: shifted by -0.5 s the samples
    // before 0.5 s go.
    auto sig = Signal(1000.0, 10.0, {200}, {10});
    auto shifted = Result();
    shifted->ShiftContinuous(sig.get(), -0.5);
    EXPECT_EQ(shifted->m_Timestamps, (std::vector<int>{0}));
    EXPECT_EQ(shifted->m_Samples.front(), 3);
    EXPECT_EQ(shifted->m_Samples.size(), 7u);

    // A fragment wholly before the new time 0 goes; the next keeps all samples.
    auto two = Signal(1000.0, 10.0, {0, 2000}, {3, 4});
    auto moved = Result();
    moved->ShiftContinuous(two.get(), -1.0);
    EXPECT_EQ(moved->m_Timestamps, (std::vector<int>{1000}));
    EXPECT_EQ(moved->m_Samples, (std::vector<int16_t>{3, 4, 5, 6}));
    EXPECT_EQ(moved->m_Ends, (std::vector<int>{0, 4}));
}

TEST(ParContinuous, BinAverages)
{
    // 10 ticks per sample, samples 0..9 at ticks 0..90.
    auto sig = Signal(1000.0, 100.0, {0}, {10});
    sig->m_ADFactor = 2.0;
    std::vector<double> out;
    std::vector<int> valid;
    sig->GetContBinAverages(0, 0.05, 3, out, nullptr, valid);
    EXPECT_EQ(out, (std::vector<double>{4.0, 14.0, 0.0})); // means 2 and 7, then beyond the data
    EXPECT_EQ(valid, (std::vector<int>{1, 1, 0}));

    sig->GetContBinAveragesTicks(20, 20, 2, out, nullptr, valid);
    EXPECT_EQ(out, (std::vector<double>{5.0, 9.0})); // samples 2, 3 and 4, 5 at 2 mV per unit

    // Only samples inside the intervals count; an empty bin outside them stays invalid.
    auto intervals = Intervals({0, 60}, {19, 90});
    sig->GetContBinAveragesTicks(0, 30, 3, out, intervals.get(), valid);
    EXPECT_EQ(out, (std::vector<double>{1.0, 0.0, 14.0}));
    EXPECT_EQ(valid, (std::vector<int>{1, 0, 1}));

    // Bins narrower than a sample take the sample at their centre.
    sig->GetContBinAveragesTicks(0, 4, 5, out, nullptr, valid);
    EXPECT_EQ(valid, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(out, (std::vector<double>{0.0, 0.0, 2.0, 2.0, 2.0}));
}

// Bins whose sample counts vary (the run of one bin guesses the next) and
// fragments with gaps: every bin's mean against the samples whose ticks it
// holds, and the output vectors reused from call to call.
TEST(ParContinuous, BinAveragesMatchTheirSamples)
{
    std::vector<int16_t> raw(5000);
    uint32_t state = 11;
    for (int16_t& v : raw) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<int16_t>(state >> 16);
    }
    // 1 tick per sample at 1000 Hz; fragments from ticks 0, 2100 and 2600.
    auto sig = Signal(1000.0, 1000.0, {0, 2100, 2600}, {2000, 500, 2500});
    sig->m_Samples = raw;
    std::vector<int64_t> ticks;
    for (size_t f = 0; f < 3; ++f)
        for (int k = sig->m_Ends[f]; k < sig->m_Ends[f + 1]; ++k)
            ticks.push_back(sig->m_Timestamps[f] + (k - sig->m_Ends[f]));
    std::vector<double> out(7, 99.0);
    std::vector<int> valid(3, 99);
    // Each bin also as p / q ticks: a tick on a bin edge is in the bin that
    // begins there.
    struct Width {
        double bin;
        int64_t p, q;
    };
    for (const auto& [bin, p, q] : {Width{0.0375, 75, 2}, Width{0.1, 100, 1}, Width{0.0071, 71, 10}}) {
        const int from = 13;
        const int count = 400;
        sig->GetContBinAverages(from, bin, count, out, nullptr, valid);
        ASSERT_EQ(out.size(), static_cast<size_t>(count));
        // The bins end at the rounded tick of their total span.
        const int64_t end = from + std::llround(count * bin * 1000.0);
        for (int b = 0; b < count; ++b) {
            double sum = 0.0;
            int n = 0;
            for (size_t i = 0; i < ticks.size(); ++i)
                if (ticks[i] >= from && ticks[i] < end && (ticks[i] - from) * q / p == b) {
                    sum += raw[i];
                    ++n;
                }
            if (n > 0) {
                EXPECT_EQ(valid[static_cast<size_t>(b)], 1) << bin << " bin " << b;
                EXPECT_DOUBLE_EQ(out[static_cast<size_t>(b)], sum / n) << bin << " bin " << b;
            }
        }
    }
}

// Long runs of the extreme sample values: the bin sums gather in 32-bit
// lanes that must be flushed before they overflow, and runs of every length
// leave tails after the lanes.
TEST(ParContinuous, BinAveragesOfLongExtremeRuns)
{
    const int total = 9 * 65536 + 21; // beyond 2^31 in one lane without the flushes
    for (const int16_t value : {int16_t{32767}, int16_t{-32768}}) {
        std::vector<int16_t> raw(static_cast<size_t>(total), value);
        raw[3] = 0; // one other sample in the first bin of every width
        auto sig = Signal(1000.0, 1000.0, {0}, {total}, raw);
        for (const int width : {total, 65536 + 7, 33, 16, 5}) {
            std::vector<double> out;
            std::vector<int> valid;
            const int count = (total + width - 1) / width;
            sig->GetContBinAveragesTicks(0, width, count, out, nullptr, valid);
            ASSERT_EQ(out.size(), static_cast<size_t>(count));
            for (int b = 0; b < count; ++b) {
                const int64_t first = static_cast<int64_t>(b) * width;
                const int64_t n = std::min<int64_t>(total, first + width) - first;
                const int64_t sum = value * (n - (b == 0 ? 1 : 0));
                EXPECT_EQ(valid[static_cast<size_t>(b)], 1) << value << " width " << width << " bin " << b;
                EXPECT_DOUBLE_EQ(out[static_cast<size_t>(b)], static_cast<double>(sum) / static_cast<double>(n))
                    << value << " width " << width << " bin " << b;
            }
        }
    }
}

// An empty bin takes the sample at its centre counted in exact ticks per
// sample: at 44.1 kHz ticks and 1 kHz samples the centre 440 lies after
// sample 9 (tick 397) and before sample 10 (tick 441). A step rounded to 44
// ticks would take sample 10, which is not yet there.
TEST(ParContinuous, EmptyBinsDivideByTheExactTicksPerSample)
{
    auto sig = Signal(44100.0, 1000.0, {0}, {20});
    std::vector<double> out;
    std::vector<int> valid;
    // Bins of 2 ticks from tick 1: bin 219 is [439, 440], its centre 440.
    sig->GetContBinAveragesTicks(1, 2, 221, out, nullptr, valid);
    ASSERT_EQ(out.size(), 221u);
    EXPECT_EQ(valid[219], 1);
    EXPECT_EQ(out[219], 9.0);
    EXPECT_EQ(out[220], 10.0); // [441, 442] holds sample 10 itself
    // Further on: bin 881 holds sample 40 (tick 1764); the empty bin before
    // it, centre 1762, takes sample 39 where a 44-tick step would take 40.
    auto longer = Signal(44100.0, 1000.0, {0}, {60});
    longer->GetContBinAveragesTicks(1, 2, 900, out, nullptr, valid);
    EXPECT_EQ(valid[881], 1);
    EXPECT_EQ(out[881], 40.0);
    EXPECT_EQ(valid[880], 1);
    EXPECT_EQ(out[880], 39.0);
}

TEST(ParContinuous, EmptyBinsAtHighSamplingRates)
{
    // 4000 samples per second on 1000 ticks per second: a quarter tick per
    // sample. The bin centres must not divide by a zero sample width.
    // Samples 0..7 lie at ticks 0, 0, 1, 1, 1, 1, 2, 2; bins of 0.4 ticks
    // leave bins 1 and 3 without a tick.
    auto sig = Signal(1000.0, 4000.0, {0, 100}, {8, 8});
    std::vector<double> out;
    std::vector<int> valid;
    sig->GetContBinAverages(0, 0.0004, 6, out, nullptr, valid);
    EXPECT_EQ(valid, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(out, (std::vector<double>{0.5, 4.0, 3.5, 4.0, 0.0, 0.0}));
}

TEST(ParContinuous, SecondsBinsTakeTheSampleOnTheirFirstTick)
{
    // One sample per tick, valued as its tick, in bins of 1.5 ticks: a bin
    // that begins on a tick (every second one) holds that sample and the
    // next, the others one sample, so bin b averages to 1.5 b + 0.5.
    // Samples 9, 18, ... lie where the quotient in seconds falls just short
    // of the whole bin number.
    auto sig = Signal(1000.0, 1000.0, {0}, {300});
    std::vector<double> expected;
    for (int b = 0; b < 100; ++b)
        expected.push_back(1.5 * b + 0.5);
    std::vector<double> out;
    std::vector<int> valid;
    sig->GetContBinAverages(0, 0.0015, 100, out, nullptr, valid);
    EXPECT_EQ(out, expected);
    auto all = Intervals({0}, {299});
    sig->GetContBinAveragesInIntervals(all.get(), 0.0015, 100, out);
    EXPECT_EQ(out, expected);
}

TEST(ParContinuous, BinAveragesInIntervals)
{
    auto sig = Signal(1000.0, 100.0, {0}, {10}); // ticks 0..90
    auto intervals = Intervals({0, 50}, {20, 90});
    std::vector<double> out;
    // Ticks form: both ends of an interval are in it, so [0, 20] has 3 bins
    // of 10 and [50, 90] 5, the end ticks 20 and 90 in the last ones; the
    // timestamp counts lay out the same bins.
    sig->GetContBinAveragesInIntervalsTicks(intervals.get(), 10, 8, out);
    EXPECT_EQ(out, (std::vector<double>{0.0, 1.0, 2.0, 5.0, 6.0, 7.0, 8.0, 9.0}));
    CPar stamps("T", 1000.0, 0);
    stamps.m_Timestamps = {0, 10, 20, 50, 60, 70, 80, 90};
    std::vector<double> counts;
    stamps.GetBinCountsInIntervalsTicks(intervals.get(), 10, 8, counts);
    EXPECT_EQ(counts, std::vector<double>(8, 1.0));
    // Seconds form: [0, 20] is one bin of 0.02 s; the end tick 20 lies past
    // it and counts nowhere, in particular not in the next interval's first
    // bin.
    sig->GetContBinAveragesInIntervals(intervals.get(), 0.02, 3, out);
    EXPECT_EQ(out, (std::vector<double>{0.5, 5.5, 7.5}));

    std::vector<int16_t> samples(5000, 1);
    auto longSig = Signal(1000.0, 1000.0, {0}, {5000}, samples);
    auto all = Intervals({0}, {4999});
    FakeProgressReporting progress;
    longSig->GetContBinAveragesInIntervalsTicks(all.get(), 1000, 5, out, &progress);
    EXPECT_EQ(progress.m_Percents, (std::vector<int>{0, 20, 40, 60, 80}));
    EXPECT_EQ(out, (std::vector<double>(5, 1.0)));
}

TEST(ParContinuous, MakePositionSpeed)
{
    // Positions every 0.1 s moving 1 unit per sample along x.
    auto x = Signal(1000.0, 10.0, {0}, {5}, {0, 1, 2, 3, 4});
    auto y = Signal(1000.0, 10.0, {0}, {5}, {0, 0, 0, 0, 0});
    std::string error;
    auto speed = Result();
    ASSERT_EQ(speed->MakePositionSpeed(x.get(), y.get(), 0.06, 0.0, error), 1);
    EXPECT_EQ(speed->m_Timestamps, (std::vector<int>{0, 100, 200, 300}));
    EXPECT_EQ(speed->m_Ends, (std::vector<int>{0, 1, 2, 3, 4}));
    // Interpolated 0.6 units in 0.06 s: 10 units per second everywhere.
    EXPECT_NEAR(speed->RawToMV(speed->m_Samples[2]), 10.0, 1e-3);
    EXPECT_NEAR(speed->m_Samples[0], 32767, 1);
    EXPECT_NEAR(speed->m_ADFactor, 10.0 / 32767, 1e-9);

    auto smoothed = Result();
    EXPECT_EQ(smoothed->MakePositionSpeed(x.get(), y.get(), 0.1, 0.2, error), 1);
    EXPECT_NEAR(smoothed->RawToMV(smoothed->m_Samples[1]), 10.0, 1e-3);

    // Speeds alternating 10 and 0. The scan reaches 3 * d seconds with
    // d = smoothing^2 / (4 ln 2): 0.2 s stops short of the neighbours 0.1 s
    // away, 0.6 s takes them in.
    auto steps = Signal(1000.0, 10.0, {0}, {6}, {0, 1, 1, 2, 2, 3});
    auto still = Signal(1000.0, 10.0, {0}, {6}, {0, 0, 0, 0, 0, 0});
    auto raw = Result();
    ASSERT_EQ(raw->MakePositionSpeed(steps.get(), still.get(), 0.1, 0.0, error), 1);
    ASSERT_EQ(raw->m_Samples.size(), 5u);
    EXPECT_EQ(raw->m_Samples[1], 0);
    auto narrow = Result();
    ASSERT_EQ(narrow->MakePositionSpeed(steps.get(), still.get(), 0.1, 0.2, error), 1);
    EXPECT_EQ(narrow->m_Samples[1], 0);
    auto even = Result();
    ASSERT_EQ(even->MakePositionSpeed(steps.get(), still.get(), 0.1, 0.6, error), 1);
    const double middle = even->RawToMV(even->m_Samples[1]);
    EXPECT_GT(middle, 2.0);
    EXPECT_LT(middle, 8.0);

    auto sparse = Signal(1000.0, 10.0, {0, 300, 600}, {1, 1, 1});
    EXPECT_EQ(Result()->MakePositionSpeed(sparse.get(), sparse.get(), 0.1, 0.0, error), 0);
    EXPECT_EQ(error, "Did not find valid (t, t + deltaT) pairs of data points to calculate speed");

    auto other = Signal(1000.0, 20.0, {0}, {5});
    EXPECT_EQ(Result()->MakePositionSpeed(x.get(), other.get(), 0.1, 0.0, error), 0);
    EXPECT_EQ(error, "Incompatible Position X and Position Y variables");
    auto later = Signal(1000.0, 10.0, {1}, {5});
    EXPECT_EQ(Result()->MakePositionSpeed(x.get(), later.get(), 0.1, 0.0, error), 0);
    EXPECT_EQ(error, "Incompatible timestamps of Position X and Position Y variables");
    CPar notContinuous("N", PAR_TIMESTAMPS);
    EXPECT_EQ(notContinuous.MakePositionSpeed(x.get(), y.get(), 0.1, 0.0, error), 0);
    EXPECT_EQ(error, "Invalid result variable type");
}
