/*
 * Exercises the operations that intersect, join, cut and select timestamps and closed intervals,
 * plus the one that turns fragments into intervals. Small helpers build CPar operands from plain
 * vectors, run one operation and hand the result's vectors back for comparison. Hand-written cases
 * pin down the edges: shared ticks, reversed or unsorted input, empty operands and the limits of
 * 32-bit ticks. Seeded random tests then compare the same operations with slow models that look at
 * each tick or timestamp. Results are often filled with a marker value before a call, which shows
 * whether an operation replaces or leaves old content.
 */
#include "document/Par.h"
#include "document/VarOperations.h"
#include "platform/RandomAndSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Appends to two parallel arrays, where index k of both describes one interval. Nothing is cleared
// first, so a variable that already holds intervals keeps them in front of the new ones.
void SetIntervals(CPar& var, const Pairs& pairs)
{
    for (const auto& [s, e] : pairs) {
        var.m_Timestamps.push_back(s);
        var.m_Ends.push_back(e);
    }
}

// Runs the intersection on freshly built operands and zips the result's starts and ends back into
// pairs, so that cases can be compared as plain lists.
Pairs IntAnd(const Pairs& a, const Pairs& b)
{
    CPar first("a", PAR_INTERVALS);
    CPar second("b", PAR_INTERVALS);
    SetIntervals(first, a);
    SetIntervals(second, b);
    CPar result("r", PAR_INTERVALS);
    // A start of 99 without an end is planted in the result. The operation has to throw it away,
    // or the two arrays would differ in length.
    result.m_Timestamps = {99};
    EXPECT_EQ(VarIntAnd(&first, &second, &result), 1);
    EXPECT_EQ(result.m_Timestamps.size(), result.m_Ends.size());
    Pairs out;
    for (size_t k = 0; k < result.m_Timestamps.size(); ++k) out.emplace_back(result.m_Timestamps[k], result.m_Ends[k]);
    return out;
}

} // namespace

TEST(VarIntAnd, IntersectionOfIntervalSets)
{
    struct Case {
        Pairs a;
        Pairs b;
        Pairs want;
    };
    const Case cases[] = {
        {{{0, 10}, {20, 30}}, {{5, 25}}, {{5, 10}, {20, 25}}},
        {{{0, 10}}, {{10, 20}}, {{10, 10}}},           // meeting in one tick
        {{{0, 10}}, {{11, 20}}, {}},                   // touching without a common tick
        {{}, {{0, 5}}, {}},
        {{{0, 100}}, {{10, 20}, {30, 40}}, {{10, 20}, {30, 40}}},
        {{{0, 10}, {5, 20}}, {{8, 30}}, {{8, 20}}},    // an input's own overlap is merged
        {{{20, 30}, {0, 10}}, {{5, 25}}, {{5, 10}, {20, 25}}}, // out of order
        {{{10, 5}}, {{0, 20}}, {}},                    // reversed interval
    };
    for (const Case& c : cases) {
        // Intersection does not depend on the order of its operands, so every case is run both
        // ways with the same expected list.
        EXPECT_EQ(IntAnd(c.a, c.b), c.want);
        EXPECT_EQ(IntAnd(c.b, c.a), c.want);
    }
}

// Compares the interval arithmetic with a plain bitmap of ticks, which catches errors at the ends
// that the listed cases might miss.
TEST(VarIntAnd, MatchesTickByTickOnRandomSets)
{
    // The fixed seed and plain remainders, instead of library distributions, give the same sets on
    // each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Makes a sorted set without overlaps. An interval that starts at 3 with len 4 covers 3..7,
    // and the next begins at 8 or later, so neighbours may touch but share no tick.
    const auto randomSet = [&]() {
        Pairs p;
        int32_t t = static_cast<int32_t>(rng() % 5);
        while (t < 200) {
            const int32_t len = static_cast<int32_t>(rng() % 12);
            p.emplace_back(t, t + len);
            t += len + 1 + static_cast<int32_t>(rng() % 10);
        }
        return p;
    };
    for (int round = 0; round < 50; ++round) {
        const Pairs a = randomSet();
        const Pairs b = randomSet();
        // The last start is at most 199 and len at most 11, so no tick goes above 210 and 260
        // slots are enough. Bit 1 marks ticks of a and bit 2 ticks of b, hence 3 means both.
        std::vector<int> in(260, 0);
        for (const auto& [s, e] : a)
            for (int32_t t = s; t <= e; ++t) in[static_cast<size_t>(t)] |= 1;
        for (const auto& [s, e] : b)
            for (int32_t t = s; t <= e; ++t) in[static_cast<size_t>(t)] |= 2;
        // Every tick in both, once.
        std::vector<int> got(260, 0);
        // Ticks are counted here, not just marked: two result intervals over the same tick would
        // give 2 and fail, even though the covered set was right.
        for (const auto& [s, e] : IntAnd(a, b))
            for (int32_t t = s; t <= e; ++t) got[static_cast<size_t>(t)] += 1;
        for (int32_t t = 0; t < 260; ++t) EXPECT_EQ(got[static_cast<size_t>(t)], in[static_cast<size_t>(t)] == 3 ? 1 : 0);
    }
}

TEST(VarIntAnd, StartsWithoutEndsAreIgnored)
{
    CPar first("a", PAR_INTERVALS);
    SetIntervals(first, {{0, 10}});
    // Start 50 has no end to go with it. It lies inside the other operand's 0..100, so it would
    // show up in the result if it were read as an interval.
    first.m_Timestamps.push_back(50);
    CPar second("b", PAR_INTERVALS);
    SetIntervals(second, {{0, 100}});
    CPar result("r", PAR_INTERVALS);
    VarIntAnd(&first, &second, &result);
    EXPECT_EQ(result.m_Timestamps, (std::vector<int32_t>{0}));
    EXPECT_EQ(result.m_Ends, (std::vector<int32_t>{10}));
    // A null operand still returns 1, and the result left by the call before, 0..10, has to be
    // emptied.
    EXPECT_EQ(VarIntAnd(nullptr, &second, &result), 1);
    EXPECT_TRUE(result.m_Timestamps.empty());
}

// ---- The selections and the rest of the family ----

namespace {

using Ticks = std::vector<int32_t>;

// Variables at 1000 ticks per second, so 0.005 s is 5 ticks.
constexpr double kFreq = 1000.0;

// A timestamp variable at kFreq that takes its ticks as they are given, unsorted or repeated ones
// included.
struct Stamps : CPar {
    explicit Stamps(const Ticks& ticks) : CPar("v", kFreq, 0) { m_Timestamps = ticks; }
};

// An interval variable at kFreq. The constructor used here takes a type and no frequency, so the
// frequency goes into m_Value afterwards.
struct IntervalVar : CPar {
    explicit IntervalVar(const Pairs& pairs) : CPar("i", PAR_INTERVALS)
    {
        m_Value = kFreq;
        SetIntervals(*this, pairs);
    }
};

// Reads intervals back up to the length of the shorter array, so a start without an end is left
// out.
Pairs PairsOf(const CPar& var)
{
    Pairs out;
    for (size_t k = 0; k < var.m_Timestamps.size() && k < var.m_Ends.size(); ++k)
        out.emplace_back(var.m_Timestamps[k], var.m_Ends[k]);
    return out;
}

using WindowOp = void (*)(const CPar*, const CPar*, double, double, CPar*);

// Runs one window operation with reference offsets in seconds and returns the ticks it wrote.
// Operations with another signature are wrapped in lambdas to fit WindowOp.
Ticks RunWindow(WindowOp op, const Ticks& v, const Ticks& ref, double from, double to)
{
    const Stamps var(v);
    const Stamps reference(ref);
    CPar result("r", kFreq, 0);
    // The marker 77 must be gone afterwards. That matters most for cases that expect an empty
    // list, where an operation that returned early would leave it behind.
    result.m_Timestamps = {77};
    op(&var, &reference, from, to, &result);
    // Both inputs must come out unchanged, so an operation that needs sorted references has to
    // sort a copy.
    EXPECT_EQ(var.m_Timestamps, v);
    EXPECT_EQ(reference.m_Timestamps, ref);
    return result.m_Timestamps;
}

} // namespace

// A window runs from r + from to r + to with both ends included. With reference 100 and offsets
// 0.001 and 0.010 s it is 101..110, and the first timestamp inside is 103.
TEST(VarSelections, WindowCases)
{
    struct Case {
        const char* what;
        WindowOp op;
        Ticks v;
        Ticks ref;
        double from;
        double to;
        Ticks want;
    };
    const Ticks v{90, 100, 103, 105, 106, 200, 210};
    // Windows may overlap or come in any order, yet the result is sorted and free of repeats.
    // References 99 and 100 with 0 to 0.002 s give 99..101 and 100..102; both find 100 first, and
    // it is kept once. For references 200 and 100 the last ones found are 210 and 106, returned as
    // 106, 210.
    const Case cases[] = {
        {"sync on the reference only", VarSync, v, {100, 200}, 0.0, 0.0, {100, 200}},
        {"window end on a timestamp", VarSync, v, {100}, 0.0, 0.005, {100, 103, 105}},
        {"last of the window", VarLastBefore, v, {100}, 0.0, 0.005, {105}},
        {"first of the window", VarFirstAfter, v, {100}, 0.001, 0.010, {103}},
        {"one timestamp first of two windows", VarFirstAfter, v, {99, 100}, 0.0, 0.002, {100}},
        {"sync with no reference", VarSync, v, {}, -1.0, 1.0, {}},
        {"notsync with no reference copies", VarNotSync, v, {}, -1.0, 1.0, v},
        {"notsync", VarNotSync, v, {100}, -0.010, 0.003, {105, 106, 200, 210}},
        {"notsync of nothing", VarNotSync, {}, {100}, 0.0, 0.0, {}},
        {"overlapping windows keep each once", VarSync, v, {100, 104}, -0.005, 0.005, {100, 103, 105, 106}},
        {"empty window (from after to)", VarSync, v, {100}, 0.005, 0.004, {}},
        {"unsorted references", VarSync, v, {200, 100}, 0.0, 0.003, {100, 103, 200}},
        {"unsorted references, last", VarLastBefore, v, {200, 100}, 0.0, 0.010, {106, 210}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunWindow(c.op, c.v, c.ref, c.from, c.to), c.want) << c.what;
}

TEST(VarSelections, WindowsAtTheEndsOfTheTickRange)
{
    // r + b beyond 2^31 - 1 and r + a below -2^31 must not wrap.
    const Ticks v{0, 5, INT32_MAX - 1, INT32_MAX};
    // An offset of 1e6 s is 1e9 ticks, which added to INT32_MAX no longer fits 32 bits. In the
    // next call -3e6 s is -3e9 ticks, below the smallest 32-bit value. A wrapped bound would turn
    // the window round and lose the expected timestamp.
    EXPECT_EQ(RunWindow(VarSync, v, {INT32_MAX}, 0.0, 1e6), (Ticks{INT32_MAX}));
    EXPECT_EQ(RunWindow(VarSync, v, {0}, -3e6, 0.0), (Ticks{0}));
    EXPECT_EQ(RunWindow(VarLastBefore, v, {INT32_MAX - 1}, 0.0, 1e9), (Ticks{INT32_MAX}));
}

TEST(VarSelections, FirstNAndNthAfter)
{
    struct Case {
        const char* what;
        WindowOp op;
        double n;
        Ticks want;
    };
    // These lambdas capture nothing and so convert to a WindowOp pointer. The count n travels in
    // the place of the from offset, and the second offset is ignored.
    const auto firstN = [](const CPar* v, const CPar* r, double n, double, CPar* out) { VarFirstNAfter(v, r, n, out); };
    const auto nth = [](const CPar* v, const CPar* r, double n, double, CPar* out) { VarNthAfter(v, r, n, out); };
    // Timestamps must lie strictly after their reference and before the next one, so 10 itself is
    // not taken. With N = 2, reference 10 gives 12 and 15, and reference 20 gives 22. The fourth
    // after 10 would be 22, but that lies beyond reference 20 and nothing is chosen. A count of
    // 1e300 has to act as no limit instead of overflowing an integer.
    const Case cases[] = {
        {"two after each, stopping at the next", firstN, 2.0, {12, 15, 22}},
        {"integer part", firstN, 2.9, {12, 15, 22}},
        {"N below 1", firstN, 0.5, {}},
        {"negative N", firstN, -3.0, {}},
        {"NaN", firstN, std::nan(""), {}},
        {"huge N", firstN, 1e300, {12, 15, 18, 22}},
        {"first after", nth, 1.0, {12, 22}},
        {"second after", nth, 2.0, {15}},
        {"nth beyond the next reference", nth, 4.0, {}},
        {"nth, N below 1", nth, 0.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunWindow(c.op, {10, 12, 15, 18, 22}, {10, 20}, c.n, 0.0), c.want) << c.what;
}

// The interval selections share one signature, and their return value must equal the number of
// timestamps written.
TEST(VarSelections, IntervalSelections)
{
    const Ticks v{1, 5, 10, 15, 20, 25, 30};
    struct Case {
        const char* what;
        int (*op)(const CPar*, const CPar*, CPar*);
        Pairs intervals;
        Ticks want;
    };
    // An interval without timestamps adds nothing: 0..10 starts with 1, 11..14 is empty, and
    // 12..26 starts with 15. For nested intervals the last ones are 30 and then 5, which come back
    // in time order as 5, 30.
    const Case cases[] = {
        {"both ends included", VarIntervalFilter, {{5, 10}, {25, 25}}, {5, 10, 25}},
        {"overlapping intervals keep each once", VarIntervalFilter, {{0, 10}, {5, 15}}, {1, 5, 10, 15}},
        {"unsorted intervals give time order", VarIntervalFilter, {{20, 30}, {0, 5}}, {1, 5, 20, 25, 30}},
        {"reversed interval holds nothing", VarIntervalFilter, {{10, 5}}, {}},
        {"first in each", VarFirstInInterval, {{0, 10}, {11, 14}, {12, 26}}, {1, 15}},
        {"last in each", VarLastInInterval, {{0, 10}, {12, 26}}, {10, 25}},
        {"nested last", VarLastInInterval, {{0, 30}, {4, 6}}, {5, 30}},
        {"no intervals", VarIntervalFilter, {}, {}},
    };
    for (const Case& c : cases) {
        const Stamps var(v);
        const IntervalVar iv(c.intervals);
        CPar result("r", kFreq, 0);
        EXPECT_EQ(c.op(&var, &iv, &result), static_cast<int>(c.want.size())) << c.what;
        EXPECT_EQ(result.m_Timestamps, c.want) << c.what;
    }
}

TEST(VarSelections, SelectTrialsOnTimestampsAndIntervals)
{
    // The numbers form from-to pairs that count trials from 1: 2 to 3 and 5 to 9. There are five
    // trials, so the second pair is cut to trial 5 and three are selected.
    const int ranges[] = {2, 3, 5, 9};
    Stamps var({10, 20, 30, 40, 50});
    CPar result("r", kFreq, 0);
    EXPECT_EQ(VarSelectTrials(&var, ranges, 4, &result), 3);
    EXPECT_EQ(result.m_Timestamps, (Ticks{20, 30, 50}));

    IntervalVar iv({{0, 5}, {10, 15}, {20, 25}, {30, 35}, {40, 45}});
    // The result begins as a timestamp variable. Selecting from intervals has to switch its type
    // as well as fill both arrays.
    CPar intervals("r", kFreq, 0);
    EXPECT_EQ(VarSelectTrials(&iv, ranges, 4, &intervals), 3);
    EXPECT_EQ(intervals.m_Type, PAR_INTERVALS);
    EXPECT_EQ(PairsOf(intervals), (Pairs{{10, 15}, {20, 25}, {40, 45}}));

    // Ranges out of order, reversed, below 1 and a lone last number.
    const int odd[] = {4, 5, 3, 1, -5, 1, 2};
    // The seven numbers read as 4 to 5, 3 to 1, -5 to 1 and a single 2. The reversed pair selects
    // nothing and the negative start is cut to 1, which leaves trials 1, 2, 4 and 5 in time order.
    EXPECT_EQ(VarSelectTrials(&var, odd, 7, &result), 4);
    EXPECT_EQ(result.m_Timestamps, (Ticks{10, 20, 40, 50}));

    // Untouched when there is nothing to select from.
    result.m_Timestamps = {1};
    // Nothing to select means a return of 0 with the marker kept, unlike the window operations,
    // which empty their result.
    EXPECT_EQ(VarSelectTrials(&var, ranges, 0, &result), 0);
    Stamps empty({});
    EXPECT_EQ(VarSelectTrials(&empty, ranges, 4, &result), 0);
    EXPECT_EQ(result.m_Timestamps, (Ticks{1}));
}

TEST(VarSelections, SelectRandomRepeatsAfterSeeding)
{
    Ticks ticks(50);
    // Distinct, rising multiples of 3, so a repeated or misplaced pick can be told from the values
    // alone.
    for (int i = 0; i < 50; ++i) ticks[static_cast<size_t>(i)] = i * 3;
    const Stamps var(ticks);
    CPar first("a", kFreq, 0);
    CPar second("b", kFreq, 0);
    // The random generator is shared state, so it is seeded again before each of the two calls
    // that must agree.
    SetRandomSeed(123);
    EXPECT_EQ(VarSelectRandom(&var, 10, &first), 10);
    SetRandomSeed(123);
    EXPECT_EQ(VarSelectRandom(&var, 10, &second), 10);
    EXPECT_EQ(first.m_Timestamps, second.m_Timestamps);
    EXPECT_TRUE(std::is_sorted(first.m_Timestamps.begin(), first.m_Timestamps.end()));
    // With the list sorted, a tick drawn twice would sit next to itself. Finding no such pair
    // shows that drawing is without replacement.
    EXPECT_EQ(std::adjacent_find(first.m_Timestamps.begin(), first.m_Timestamps.end()), first.m_Timestamps.end());

    // The draws pick the p-th free position: the same as a plain list.
    SetRandomSeed(99);
    std::vector<int32_t> free = ticks;
    Ticks expected;
    // Model of the draw: one uniform number per pick chooses a position among the ticks still
    // free, which is then removed. With 50 free, u = 0.5 gives position 25, tick 75, and the next
    // draw has 49 to choose from. The min keeps the position in range should the product reach the
    // size.
    for (int j = 0; j < 20; ++j) {
        const double u = RandomUniform();
        const size_t p = std::min(free.size() - 1, static_cast<size_t>(u * static_cast<double>(free.size())));
        expected.push_back(free[p]);
        free.erase(free.begin() + static_cast<ptrdiff_t>(p));
    }
    std::sort(expected.begin(), expected.end());
    // Seeding again replays the same uniform numbers. The results agree only if the operation uses
    // them in the same order, one for each pick.
    SetRandomSeed(99);
    EXPECT_EQ(VarSelectRandom(&var, 20, &first), 20);
    EXPECT_EQ(first.m_Timestamps, expected);

    // Asking for all 50 must return the whole list, while a count of zero or less returns 0 and
    // leaves the result as it was.
    EXPECT_EQ(VarSelectRandom(&var, 50, &first), 50);
    EXPECT_EQ(first.m_Timestamps, ticks);
    first.m_Timestamps = {1};
    EXPECT_EQ(VarSelectRandom(&var, 0, &first), 0);
    EXPECT_EQ(VarSelectRandom(&var, -4, &first), 0);
    EXPECT_EQ(first.m_Timestamps, (Ticks{1}));
}

TEST(VarSelections, EvenOddAndIsiFilter)
{
    const Stamps var({0, 10, 15, 30, 31});
    CPar result("r", kFreq, 0);
    // Positions count from 1, so the even ones are the 2nd and 4th timestamps, 10 and 30.
    EXPECT_EQ(VarSelectEven(&var, &result), 2);
    EXPECT_EQ(result.m_Timestamps, (Ticks{10, 30}));
    EXPECT_EQ(VarSelectOdd(&var, &result), 3);
    EXPECT_EQ(result.m_Timestamps, (Ticks{0, 15, 31}));
    // 5 ticks apart is not more than 5 ticks; measured to the previous one, kept or not.
    EXPECT_EQ(VarISIFilter(&var, 0.005, &result), 3);
    // The gaps are 10, 5, 15 and 1 ticks, so 15 and 31 are dropped. 30 is measured from 15
    // although 15 itself was not kept.
    EXPECT_EQ(result.m_Timestamps, (Ticks{0, 10, 30}));
    const Stamps empty({});
    result.m_Timestamps = {4};
    EXPECT_EQ(VarSelectOdd(&empty, &result), 0);
    EXPECT_EQ(result.m_Timestamps, (Ticks{4}));
}

// The result is a sorted set: a tick found in both inputs, or repeated within one, appears once.
TEST(VarJoin, UnionInTimeOrder)
{
    struct Case {
        Ticks a;
        Ticks b;
        Ticks want;
    };
    const Case cases[] = {
        {{1, 5, 9}, {2, 5, 10}, {1, 2, 5, 9, 10}},
        {{}, {3, 4}, {3, 4}},
        {{}, {}, {}},
        {{9, 1, 5}, {5}, {1, 5, 9}}, // unsorted input
        {{1, 1, 2}, {2, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        const Stamps a(c.a);
        const Stamps b(c.b);
        CPar result("r", kFreq, 0);
        VarJoin(&a, &b, &result);
        EXPECT_EQ(result.m_Timestamps, c.want);
    }
    // The result may be an input.
    Stamps a({1, 3});
    const Stamps b({2});
    // The result is also the first operand here, so the union has to be complete before it
    // replaces the timestamps of a.
    VarJoin(&a, &b, &a);
    EXPECT_EQ(a.m_Timestamps, (Ticks{1, 2, 3}));
}

TEST(VarIntervals, OppositeOrAndMakeFromStart)
{
    CPar result("r", PAR_INTERVALS);
    const IntervalVar twoTouching({{10, 20}, {21, 30}});
    // 20 and 21 are neighbouring ticks, so no gap lies between the two intervals and the
    // complement has two pieces, not three.
    EXPECT_EQ(VarIntOpposite(&twoTouching, 0, 100, &result), 2);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 9}, {31, 100}}));
    const IntervalVar none({});
    EXPECT_EQ(VarIntOpposite(&none, 0, 100, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 100}}));
    const IntervalVar atTop({{5, INT32_MAX}});
    // Stepping one tick past an end at INT32_MAX would overflow. The complement has to stop there,
    // with 0..4 as its sole piece.
    EXPECT_EQ(VarIntOpposite(&atTop, 0, INT32_MAX, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 4}}));

    const IntervalVar a({{0, 10}, {20, 30}});
    const IntervalVar b({{5, 25}});
    EXPECT_EQ(VarIntOr(&a, &b, 0, 100, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 30}}));
    // With one operand empty, the other's intervals are copied and the return value is their
    // number.
    EXPECT_EQ(VarIntOr(&none, &a, 0, 100, &result), 2);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 10}, {20, 30}}));
    const IntervalVar touching({{11, 15}});
    // 0..10 and 11..15 touch but share no tick, so they stay apart. The return value is 1 although
    // the result has three intervals, so it is not a count when both operands hold intervals.
    EXPECT_EQ(VarIntOr(&a, &touching, 0, 100, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 10}, {11, 15}, {20, 30}}));
    const IntervalVar sharing({{10, 15}, {30, 40}});
    // A shared tick does join: 10 links 0..10 with 10..15, and 30 links 20..30 with 30..40.
    VarIntOr(&a, &sharing, 0, 100, &result);
    EXPECT_EQ(PairsOf(result), (Pairs{{0, 15}, {20, 40}}));

    // Starts 0 and 5 before end 10: the later start wins.
    const Stamps starts({0, 5});
    const Stamps ends({10});
    EXPECT_EQ(VarMakeIntFromStart(&starts, &ends, 0.0, 0.0, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{5, 10}}));
    // A start equal to an end takes the next end.
    const Stamps s2({10, 30});
    const Stamps e2({10, 20, 40});
    EXPECT_EQ(VarMakeIntFromStart(&s2, &e2, 0.0, 0.0, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{10, 20}, {30, 40}}));
    // Shifts that make the second begin before the first ends fail...
    EXPECT_EQ(VarMakeIntFromStart(&s2, &e2, -0.005, 0.015, &result), 0);
    // ...touching is allowed...
    EXPECT_EQ(VarMakeIntFromStart(&s2, &e2, 0.0, 0.010, &result), 1);
    // The last offset moves the ends by 10 ticks, giving 10..30 and 30..50, which may share tick
    // 30. With -0.005 and 0.015 s the intervals would be 5..35 and 25..55; they overlap, and the
    // call returns 0.
    EXPECT_EQ(PairsOf(result), (Pairs{{10, 30}, {30, 50}}));
    // ...and an interval that would end before it starts fails.
    EXPECT_EQ(VarMakeIntFromStart(&s2, &e2, 0.015, 0.0, &result), 0);

    // From the end: the last start before each end, not before the previous end.
    const Stamps s3({0, 5, 12, 50});
    const Stamps e3({10, 11, 20});
    // End 10 takes start 5, the last one before it. End 11 finds no start since the previous end
    // and makes no interval, and end 20 takes 12. Start 50 has no end after it and is dropped.
    EXPECT_EQ(VarMakeIntFromEnd(&s3, &e3, 0.0, 0.0, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{5, 10}, {12, 20}}));
    // Without any starts the call still returns 1 but does not write, so the planted interval 1..2
    // survives.
    result.m_Timestamps = {1};
    result.m_Ends = {2};
    EXPECT_EQ(VarMakeIntFromEnd(&none, &e3, 0.0, 0.0, &result), 1);
    EXPECT_EQ(PairsOf(result), (Pairs{{1, 2}}));
}

TEST(VarIntervals, IntOrMatchesTickByTickOnRandomSets)
{
    std::mt19937 rng(11);
    // Unlike the sets for the intersection, these may be empty. The highest tick is 199 + 14 =
    // 213, inside the 260 slots used below.
    const auto randomSet = [&]() {
        Pairs p;
        const int count = static_cast<int>(rng() % 8);
        for (int k = 0; k < count; ++k) {
            const int32_t s = static_cast<int32_t>(rng() % 200);
            p.emplace_back(s, s + static_cast<int32_t>(rng() % 15)); // overlapping, unsorted
        }
        return p;
    };
    for (int round = 0; round < 100; ++round) {
        const IntervalVar a(randomSet());
        const IntervalVar b(randomSet());
        CPar result("r", PAR_INTERVALS);
        VarIntOr(&a, &b, 0, 300, &result);
        // A copied operand may still be unsorted and overlap itself, so the order and single-cover
        // checks below would not hold for it.
        if (a.m_Timestamps.empty() || b.m_Timestamps.empty())
            continue; // a plain copy
        std::vector<int> in(260, 0);
        for (const CPar* var : {&a, &b})
            for (const auto& [s, e] : PairsOf(*var))
                for (int32_t t = s; t <= e; ++t) in[static_cast<size_t>(t)] = 1;
        std::vector<int> got(260, 0);
        // Lies below any tick that can occur, so the first interval passes the comparison.
        int32_t previousEnd = -10;
        for (const auto& [s, e] : PairsOf(result)) {
            EXPECT_GT(s, previousEnd); // sorted, no shared tick
            previousEnd = e;
            for (int32_t t = s; t <= e; ++t) got[static_cast<size_t>(t)] += 1;
        }
        EXPECT_EQ(got, in);
        // The complement covers exactly the rest of the range.
        CPar opposite("o", PAR_INTERVALS);
        // The range 0..259 matches the 260 slots, so union and complement together must cover each
        // slot exactly once.
        VarIntOpposite(&result, 0, 259, &opposite);
        std::vector<int> gaps(260, 0);
        for (const auto& [s, e] : PairsOf(opposite))
            for (int32_t t = s; t <= e; ++t) gaps[static_cast<size_t>(t)] += 1;
        for (size_t t = 0; t < 260; ++t) EXPECT_EQ(gaps[t] + in[t], 1);
    }
}

TEST(VarSelections, MatchBruteForceOnRandomTrains)
{
    std::mt19937 rng(5);
    // Returns sorted, distinct ticks. Repeated draws are removed, so a train can be shorter than
    // n.
    const auto train = [&](int n, int span) {
        Ticks t;
        for (int i = 0; i < n; ++i) t.push_back(static_cast<int32_t>(rng() % static_cast<unsigned>(span)));
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end()), t.end());
        return t;
    };
    for (int round = 0; round < 200; ++round) {
        // Mostly short trains; long ones every tenth round, where the
        // searches take their paths near and far from the hint.
        const bool longTrain = round % 10 == 0;
        const int span = longTrain ? 60000 : 500;
        const Ticks v = train(longTrain ? 3000 : static_cast<int>(rng() % 60), span);
        Ticks ref = train(longTrain ? 300 : static_cast<int>(rng() % 12), span);
        // Shuffled rounds are odd and long rounds are even, so long trains always meet sorted
        // references.
        if (round % 4 == 3) std::shuffle(ref.begin(), ref.end(), rng);
        // The window starts between -20 and 19 ticks from the reference and, as b is not below a,
        // is never reversed.
        const int a = static_cast<int>(rng() % 40) - 20;
        const int b = a + static_cast<int>(rng() % (longTrain ? 3000 : 30));
        // Dividing by 1000 is not always exact in a double. The operation has to get back to the
        // same whole tick, or timestamps on a window's edge would be lost.
        const double from = a / kFreq;
        const double to = b / kFreq;

        std::vector<int> inWindow(v.size(), 0);
        Ticks firsts;
        Ticks lasts;
        // The model scans all timestamps for each reference and notes the first and last inside
        // its window. Several references can find the same one, so those lists go through
        // sortedUnique before the comparison.
        for (int32_t r : ref) {
            int first = -1;
            int last = -1;
            for (size_t i = 0; i < v.size(); ++i) {
                if (r + a <= v[i] && v[i] <= r + b) {
                    inWindow[i] = 1;
                    if (first < 0) first = static_cast<int>(i);
                    last = static_cast<int>(i);
                }
            }
            if (first >= 0) firsts.push_back(v[static_cast<size_t>(first)]);
            if (last >= 0) lasts.push_back(v[static_cast<size_t>(last)]);
        }
        const auto sortedUnique = [](Ticks t) {
            std::sort(t.begin(), t.end());
            t.erase(std::unique(t.begin(), t.end()), t.end());
            return t;
        };
        Ticks in;
        Ticks out;
        for (size_t i = 0; i < v.size(); ++i) (inWindow[i] ? in : out).push_back(v[i]);
        EXPECT_EQ(RunWindow(VarSync, v, ref, from, to), in);
        EXPECT_EQ(RunWindow(VarNotSync, v, ref, from, to), v.empty() ? Ticks{} : out);
        EXPECT_EQ(RunWindow(VarFirstAfter, v, ref, from, to), sortedUnique(firsts));
        EXPECT_EQ(RunWindow(VarLastBefore, v, ref, from, to), sortedUnique(lasts));

        // FirstNAfter: up to N strictly after each reference and before the next.
        const int n = static_cast<int>(rng() % 4) + 1;
        Ticks firstN;
        // The limit is the next reference in list order, not in time. After a shuffle it can be
        // the earlier one, and then this reference gets nothing; the last reference has no limit.
        for (size_t j = 0; j < ref.size(); ++j) {
            const int64_t next = j + 1 < ref.size() ? ref[j + 1] : INT64_MAX;
            size_t i = 0;
            while (i < v.size() && v[i] <= ref[j]) ++i;
            // A reference with no timestamp after it ends the whole loop, so with shuffled
            // references those later in the list get nothing either.
            if (i == v.size()) break;
            for (int k = 0; k < n && i < v.size() && v[i] < next; ++k, ++i) firstN.push_back(v[i]);
        }
        const auto firstNOp = [](const CPar* var, const CPar* r, double count, double, CPar* res) {
            VarFirstNAfter(var, r, count, res);
        };
        EXPECT_EQ(RunWindow(firstNOp, v, ref, n, 0.0), sortedUnique(firstN));

        // Interval filter over random, possibly overlapping intervals.
        Pairs intervals;
        for (int k = static_cast<int>(rng() % 6); k > 0; --k) {
            const int32_t s = static_cast<int32_t>(rng() % static_cast<unsigned>(span));
            intervals.emplace_back(s, s + static_cast<int32_t>(rng() % 80));
        }
        // The break keeps a timestamp once even when several intervals hold it. Because v is
        // sorted and distinct, the list needs no further sorting.
        Ticks kept;
        for (int32_t t : v)
            for (const auto& [s, e] : intervals)
                if (s <= t && t <= e) {
                    kept.push_back(t);
                    break;
                }
        const Stamps var(v);
        const IntervalVar iv(intervals);
        CPar result("r", kFreq, 0);
        VarIntervalFilter(&var, &iv, &result);
        EXPECT_EQ(result.m_Timestamps, kept);
    }
}

TEST(MakeFragmentIntervals, CutsEndsAtTheNextFragment)
{
    CPar cont("c", PAR_CONTINUOUS);
    cont.m_Value = 1000.0;
    cont.m_Y = 100.0; // 10 ticks per sample
    cont.m_Timestamps = {0, 50, 200};
    // One more entry than there are fragments: neighbouring entries bound the samples of a
    // fragment. 0 to 10, 10 to 12 and 12 to 15 give 10, 2 and 3 samples, 15 in all.
    cont.m_Ends = {0, 10, 12, 15};
    cont.m_Samples.assign(15, 0);
    // The returned variable belongs to the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<CPar> var(MakeFragmentIntervals(&cont, 1000.0));
    EXPECT_EQ(var->m_Name, "domain_filter");
    EXPECT_EQ(var->m_Type, PAR_INTERVALS);
    EXPECT_EQ(var->m_Value, 1000.0);
    // 10 samples reach tick 91, cut to 49; 2 samples end at 61; 3 at 221.
    EXPECT_EQ(PairsOf(*var), (Pairs{{0, 49}, {50, 61}, {200, 221}}));

    CPar empty("c", PAR_CONTINUOUS);
    std::unique_ptr<CPar> none(MakeFragmentIntervals(&empty, 1000.0));
    EXPECT_TRUE(none->m_Timestamps.empty());
    // Fragments that start at one tick collapse into one interval.
    cont.m_Timestamps = {0, 1, 200};
    // The first fragment, cut before the next start at 1, would be left with tick 0 alone. The
    // single interval returned runs from the first start to the last end, 221, and so covers the
    // gap before 200 too.
    std::unique_ptr<CPar> whole(MakeFragmentIntervals(&cont, 1000.0));
    EXPECT_EQ(PairsOf(*whole), (Pairs{{0, 221}}));
}
