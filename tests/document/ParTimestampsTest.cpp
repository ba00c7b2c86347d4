/*
 * Checks how CPar keeps its timestamps in order and counts them into bins: sorting and repair,
 * interval checks, truncation, ordered insertion, bin counts and buffer handling. Times are
 * integer ticks, and m_Value holds the ticks per second that turn them into seconds. The repair
 * methods change the arrays in place and tell through their return value how it went, so the tests
 * look at both. Where samples belong to timestamps, the two arrays have to change together.
 */
#include "document/Par.h"
#include "platform/Reporting.h"
#include "../support/FakeAppServices.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The default of 1000 ticks per second makes a tick one millisecond, so tick 3 appears in reports
// as 0.003000s.
std::unique_ptr<CPar> Events(std::vector<int> ticks, double frequency = 1000.0)
{
    auto par = std::make_unique<CPar>("Spikes", PAR_TIMESTAMPS);
    par->m_Value = frequency;
    par->m_Timestamps = std::move(ticks);
    return par;
}

// The search resumes one character after the last hit, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
int CountOccurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(ParTimestamps, SortTimestampsRepairsAndReports)
{
    struct Case {
        std::vector<int> input;
        std::vector<int> sorted;
        // The largest tick left after the repair, or 0 when nothing is left.
        int result;
        std::string report;
    };
    const Case cases[] = {
        {{5, 3, 3, 9},
         {3, 5, 9},
         9,
         "Variable 'Spikes':\r\n      timestamp 0.003000s (3) repeats previous timestamp and will be removed\r\n"},
        {{1, 2, 7}, {1, 2, 7}, 7, ""},
        {{}, {}, 0, ""},
        {{4, -2, 1}, {1, 4}, 4, ""},   // negatives go without a report
        {{-1, -3}, {}, 0, ""},
        {{7, 7}, {7}, 7, "Variable 'Spikes':\r\n      timestamp 0.007000s (7) repeats previous timestamp and will be removed\r\n"},
    };
    for (const Case& c : cases) {
        auto par = Events(c.input);
        // A fresh string for each row, because a row without repeats must leave it empty, with no
        // heading for the variable.
        std::string report;
        EXPECT_EQ(par->SortTimestamps(&report), c.result);
        EXPECT_EQ(par->m_Timestamps, c.sorted);
        EXPECT_EQ(report, c.report);
    }
}

TEST(ParTimestamps, SortTimestampsListsAtMostHundredRepeats)
{
    std::vector<int> ticks;
    // Gives 150 pairs of equal ticks and so 150 repeats, more than the 100 that a report lists.
    // The rest are still removed, with one closing line in their place.
    for (int i = 0; i < 150; ++i) {
        ticks.push_back(10 * i);
        ticks.push_back(10 * i);
    }
    auto par = Events(ticks);
    std::string report;
    par->SortTimestamps(&report);
    EXPECT_EQ(par->m_Timestamps.size(), 150u);
    EXPECT_EQ(CountOccurrences(report, "Variable 'Spikes':\r\n"), 1);
    EXPECT_EQ(CountOccurrences(report, "repeats previous timestamp and will be removed\r\n"), 100);
    EXPECT_EQ(CountOccurrences(report, "      more errors in this variable...\r\n"), 1);
    // The closing line is 39 characters long including its line break, so this checks that nothing
    // follows it.
    EXPECT_EQ(report.substr(report.size() - 39), "      more errors in this variable...\r\n");

    auto silent = Events(ticks);
    // The report is optional, and without one the repair is the same. The last tick is 10 * 149 =
    // 1490.
    EXPECT_EQ(silent->SortTimestamps(nullptr), 1490);
    EXPECT_EQ(silent->m_Timestamps.size(), 150u);
}

TEST(ParTimestamps, SortTimestampsKeepsWaveformsWithTheirTimestamps)
{
    CPar waves("W", PAR_WAVEFORMS);
    waves.m_Value = 1000.0;
    waves.m_PointsPerWave = 2;
    // The waveform at index i owns the two samples from 2 * i on, so tick 10 at index 1 brings the
    // block 2, 2 with it to the front.
    waves.m_Timestamps = {30, 10, 30, -5, 20};
    waves.m_Samples = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    std::string report;
    EXPECT_EQ(waves.SortTimestamps(&report), 30);
    EXPECT_EQ(waves.m_Timestamps, (std::vector<int>{10, 20, 30}));
    // The first of the two waveforms at 30 stays; the negative one goes with its block.
    EXPECT_EQ(waves.m_Samples, (std::vector<int16_t>{2, 2, 5, 5, 1, 1}));
    EXPECT_EQ(CountOccurrences(report, "repeats previous timestamp"), 1);

    CPar broken("W", PAR_WAVEFORMS);
    broken.m_Value = 1000.0;
    broken.m_PointsPerWave = 2;
    // Two waveforms of two points need four samples, but there are three. Blocks cannot be matched
    // to ticks then, so the method returns -1 and keeps the samples.
    broken.m_Timestamps = {2, 1};
    broken.m_Samples = {1, 2, 3};
    report.clear();
    EXPECT_EQ(broken.SortTimestamps(&report), -1);
    EXPECT_EQ(report, "Unable to fix waveform variable: the number of data points is not correct.\r\n");
    EXPECT_EQ(broken.m_Samples.size(), 3u);
}

// The result is 1 for a valid list, 0 when intervals had to be cut off and -1 for a parameter that
// does not hold intervals. Checking stops at the first bad interval, so in the last row the good
// interval from 30 to 40 goes as well.
TEST(ParTimestamps, CheckIntervals)
{
    struct Case {
        std::vector<int> starts, ends;
        int result;
        size_t kept;
    };
    // An interval of zero length, such as 10 to 10, is valid. Dropping a surplus start does not
    // lower the result, unless there are no ends at all.
    const Case cases[] = {
        {{0, 10}, {5, 10}, 1, 2},
        {{0, 5}, {5, 8}, 0, 1},       // second starts at the previous end
        {{0, 10, 20}, {5, 15}, 1, 2}, // surplus start dropped
        {{0, 10}, {}, 0, 0},
        {{}, {}, 1, 0},
        {{0, 10, 30}, {5, 8, 40}, 0, 1}, // end before start
    };
    for (const Case& c : cases) {
        CPar par("I", PAR_INTERVALS);
        par.m_Timestamps = c.starts;
        par.m_Ends = c.ends;
        EXPECT_EQ(par.CheckIntervals(), c.result);
        EXPECT_EQ(par.m_Timestamps.size(), c.kept);
        EXPECT_EQ(par.m_Ends.size(), c.kept);
    }
    auto events = Events({1});
    EXPECT_EQ(events->CheckIntervals(), -1);
}

TEST(ParTimestamps, TruncateKeepsEverythingBelowTheTick)
{
    auto par = Events({1, 5, 9, 12});
    par->TruncateTimestamps(10);
    EXPECT_EQ(par->m_Timestamps, (std::vector<int>{1, 5, 9}));
    // The limit itself is excluded, so a tick equal to it is removed.
    par->TruncateTimestamps(1);
    EXPECT_TRUE(par->m_Timestamps.empty());

    // Truncation leaves an interval parameter alone, even with a start of 20 beyond the limit.
    // Cutting the starts by themselves would leave them out of step with the ends.
    CPar intervals("I", PAR_INTERVALS);
    intervals.m_Timestamps = {1, 20};
    intervals.TruncateTimestamps(10);
    EXPECT_EQ(intervals.m_Timestamps.size(), 2u);
}

TEST(ParTimestamps, AddTimestampKeepsOrderWithoutRepeats)
{
    auto par = Events({});
    // The ticks arrive out of order and 20 comes twice, so both the insertion point and the check
    // for repeats are used.
    for (int tick : {20, 10, 30, 20, 15})
        par->AddTimestamp(tick);
    EXPECT_EQ(par->m_Timestamps, (std::vector<int>{10, 15, 20, 30}));
}

TEST(ParTimestamps, BinCountsThroughIntervals)
{
    CPar intervals("I", PAR_INTERVALS);
    intervals.m_Timestamps = {0, 20};
    intervals.m_Ends = {9, 29};

    auto events = Events({0, 4, 5, 15, 25, 29, 40});
    std::vector<double> counts;
    // The bins of the intervals are joined without the gap: with 5 ticks each, bins 0 and 1 cover
    // 0 to 9, and bins 2 and 3 cover 20 to 29. Ticks 25 and 29 therefore land in bin 3.
    events->GetBinCountsInIntervalsTicks(&intervals, 5, 4, counts);
    EXPECT_EQ(counts, (std::vector<double>{2, 1, 0, 2})); // 15 in the gap, 40 after the end

    // Seconds form: [0, 1000] in 0.5 s bins is 2 bins; 1000 falls into bin 2.
    CPar one("I", PAR_INTERVALS);
    one.m_Value = 1000.0;
    one.m_Timestamps = {0};
    one.m_Ends = {1000};
    auto late = Events({0, 499, 500, 1000});
    late->GetBinCountsInIntervals(&one, 0.5, 2, counts);
    EXPECT_EQ(counts, (std::vector<double>{2, 1}));

    // With a second interval after it, 1000 still counts nowhere rather than
    // in the second interval's first bin.
    CPar two("I", PAR_INTERVALS);
    two.m_Value = 1000.0;
    two.m_Timestamps = {0, 2000};
    two.m_Ends = {1000, 3000};
    auto both = Events({0, 499, 500, 1000, 2000, 2600});
    // Tick 2000 opens bin 2, and 2600 lies 600 ticks into its interval, which puts it in bin 3.
    both->GetBinCountsInIntervals(&two, 0.5, 4, counts);
    EXPECT_EQ(counts, (std::vector<double>{2, 1, 1, 1}));

    // Bad parameters leave zeros.
    events->GetBinCountsInIntervalsTicks(&intervals, 0, 3, counts);
    EXPECT_EQ(counts, (std::vector<double>{0, 0, 0}));
    events->GetBinCountsInIntervalsTicks(nullptr, 5, 2, counts);
    EXPECT_EQ(counts, (std::vector<double>{0, 0}));
}

TEST(ParTimestamps, SecondsBinCountsOfATimestampOnEveryTick)
{
    // Bins of 1.5 ticks hold two ticks and one tick by turns; a tick on a
    // bin's first edge (9, 18, ...) is in that bin, not the one before. The
    // interval [0, 30] has 20 bins.
    std::vector<int> ticks;
    for (int t = 0; t < 30; ++t)
        ticks.push_back(t);
    auto events = Events(ticks);
    CPar intervals("I", PAR_INTERVALS);
    intervals.m_Value = 1000.0;
    intervals.m_Timestamps = {0};
    intervals.m_Ends = {30};
    std::vector<double> expected;
    // Bin 0 covers 0 up to 1.5 and holds ticks 0 and 1, bin 1 ends before 3 and holds just tick 2,
    // and the pattern repeats every 3 ticks.
    for (int b = 0; b < 20; ++b)
        expected.push_back(b % 2 == 0 ? 2.0 : 1.0);
    std::vector<double> counts;
    // One bin more than the interval has is requested, and it must stay 0.
    events->GetBinCountsInIntervals(&intervals, 0.0015, 21, counts);
    expected.push_back(0.0);
    EXPECT_EQ(counts, expected);
}

TEST(ParTimestamps, BinCountsReportProgress)
{
    std::vector<int> ticks(3000);
    for (int i = 0; i < 3000; ++i)
        ticks[static_cast<size_t>(i)] = i;
    auto events = Events(ticks);
    CPar intervals("I", PAR_INTERVALS);
    intervals.m_Timestamps = {0};
    intervals.m_Ends = {5000};
    FakeProgressReporting progress;
    std::vector<double> counts;
    events->GetBinCountsInIntervalsTicks(&intervals, 1000, 6, counts, &progress);
    // The percentages match timestamps 0, 1000 and 2000 of 3000, with fractions cut off. No final
    // 100 is sent.
    EXPECT_EQ(progress.m_Percents, (std::vector<int>{0, 33, 66}));
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 3000.0);
}

TEST(ParTimestamps, FlushAndOnlineBuffers)
{
    CPar par("C", PAR_CONTINUOUS);
    par.m_TimestampBuffer = {0, 100};
    par.m_SampleBuffer = {1, 2, 3, 4, 5};
    par.m_FragmentBuffer = {0, 3};
    // Flushing moves the collected data into the main arrays. The fragment starts 0 and 3 get the
    // sample count 5 appended, so neighbouring entries bound each fragment: samples 0 to 2, then 3
    // and 4.
    par.FlushTimestampBuffer();
    par.FlushSampleBuffer();
    par.FlushFragmentBuffer();
    EXPECT_EQ(par.m_Timestamps, (std::vector<int>{0, 100}));
    EXPECT_EQ(par.m_Samples.size(), 5u);
    EXPECT_EQ(par.m_Ends, (std::vector<int>{0, 3, 5}));
    EXPECT_TRUE(par.m_TimestampBuffer.empty());
    // Zero capacity shows that the memory was released and the buffer not merely emptied.
    EXPECT_EQ(par.m_SampleBuffer.capacity(), 0u);

    par.m_OnlineTsCapacity = 4;
    par.m_OnlineSampleCapacity = 8;
    par.m_OnlineCounters[1] = 7;
    // The arrays are sized from the online capacities and their old contents dropped. m_Ends gets
    // one entry more than the timestamps, 4 + 1 = 5.
    par.ResetOnlineBuffers();
    EXPECT_EQ(par.m_Timestamps, (std::vector<int>(4, 0)));
    EXPECT_EQ(par.m_Samples.size(), 8u);
    EXPECT_EQ(par.m_Ends.size(), 5u);
    EXPECT_EQ(par.m_OnlineCounters[1], 0);
}
