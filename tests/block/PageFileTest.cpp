// The arrays of a page lent to the disk come back into the very results
// they left, each with its elements and its capacity, whatever room the
// memory leaves for the writing. A page of a few big results keeps its
// results and lends their arrays; a page of many small results lends the
// results too, every field of them, and the pointers between them point at
// the new ones.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"
#include "block/PageFile.h"
#include "document/Par.h"
#include "platform/MemoryStatus.h"
#include "tests/support/cache/TestCache.h"

namespace {

// Every array of a result, as the elements' bytes and the capacity.
struct Arrays {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<size_t> capacities;
    bool operator==(const Arrays&) const = default;
};

template <class T> void Add(Arrays& arrays, const std::vector<T>& array)
{
    const auto* data = reinterpret_cast<const unsigned char*>(array.data());
    arrays.bytes.emplace_back(data, data + array.size() * sizeof(T));
    arrays.capacities.push_back(array.capacity());
}

Arrays ArraysOf(const CPar& par)
{
    Arrays arrays;
    Add(arrays, par.m_Values);
    Add(arrays, par.m_Timestamps);
    Add(arrays, par.m_Ends);
    Add(arrays, par.m_FragmentBuffer);
    Add(arrays, par.m_TimestampBuffer);
    Add(arrays, par.m_EnvLevelStart);
    Add(arrays, par.m_EnvLevelCount);
    Add(arrays, par.m_Samples);
    Add(arrays, par.m_SampleBuffer);
    Add(arrays, par.m_EnvMin);
    Add(arrays, par.m_EnvMax);
    Add(arrays, par.m_Spare);
    return arrays;
}

void ForEach(const ParList& results, const std::function<void(const CPar&)>& f)
{
    for (const CPar* result : results) {
        if (!result)
            continue;
        f(*result);
        ForEach(result->m_SubValues, f);
    }
}

// Every result in order, by address, with its arrays.
std::vector<std::pair<const CPar*, Arrays>> Page(const ParList& results)
{
    std::vector<std::pair<const CPar*, Arrays>> page;
    ForEach(results, [&](const CPar& par) { page.emplace_back(&par, ArraysOf(par)); });
    return page;
}

// A result with every array holding something of its own (one of them
// reserved and empty), seeded by `n`.
CPar* Full(int n)
{
    auto* par = new CPar(("Result " + std::to_string(n)).c_str(), PAR_LIST);
    for (int i = 0; i < 3 + n % 5; ++i) {
        par->m_Values.push_back(0.5 * i + n);
        par->m_Timestamps.push_back(i * 7 + n);
        par->m_Ends.push_back(i + n);
        par->m_FragmentBuffer.push_back(-i - n);
        par->m_TimestampBuffer.push_back(i * n);
        par->m_EnvLevelStart.push_back(i);
        par->m_EnvLevelCount.push_back(n);
        par->m_Samples.push_back(static_cast<int16_t>(i - n));
        par->m_SampleBuffer.push_back(static_cast<int16_t>(n));
        par->m_EnvMin.push_back(static_cast<int16_t>(-i));
        par->m_EnvMax.push_back(static_cast<int16_t>(i));
    }
    par->m_Spare.reserve(static_cast<size_t>(5 + n % 3));
    par->m_Values.reserve(par->m_Values.size() + static_cast<size_t>(n % 4));
    return par;
}

// A page of a big array (several slices of the file), many results of
// every array, nested lists, a null sub-value and results without arrays.
ParList MakePage()
{
    ParList page;
    auto* big = new CPar("Big", PAR_VECTOR);
    big->m_Values.resize(size_t{3} << 20);
    for (size_t i = 0; i < big->m_Values.size(); ++i)
        big->m_Values[i] = static_cast<double>(i) * 0.25;
    page.push_back(big);
    auto* list = new CPar("List", PAR_LIST);
    auto* inner = new CPar("Inner", PAR_LIST);
    list->m_SubValues = {inner, nullptr, new CPar("Empty", PAR_LIST)};
    for (int n = 0; n < 3000; ++n)
        inner->m_SubValues.push_back(Full(n));
    page.push_back(list);
    page.push_back(nullptr);
    page.push_back(Full(3001));
    return page;
}

class PageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = TestDiskFolder("page-file");
    }
    void TearDown() override
    {
        SetMemoryStatusSource({});
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    std::filesystem::path m_Folder;
};

} // namespace

TEST_F(PageFileTest, APageLentToTheDiskComesBackAsItWasInEveryRoom)
{
    // A room of a few MB leaves the writing at most two slices ahead of the
    // disk; a roomy one lets the rest reach the disk after the write.
    for (const int64_t roomMB : {1, 100000}) {
        SCOPED_TRACE(roomMB);
        SetMemoryStatusSource([roomMB] { return MemoryStatus{4096, roomMB, 0}; });
        ParList page = MakePage();
        const auto before = Page(page);
        CPageFile file;
        ASSERT_TRUE(file.WriteOut(page, m_Folder.string()));
        EXPECT_TRUE(file.Holds());
        // Its 3,000 small results go with their arrays.
        EXPECT_TRUE(file.HoldsResults());
        EXPECT_TRUE(page.empty());
        ASSERT_TRUE(file.ReadBack(page));
        EXPECT_FALSE(file.Holds());
        const auto after = Page(page);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(after[i].second == before[i].second) << after[i].first->m_Name;
        DeleteParameters(page);
    }
}

TEST_F(PageFileTest, AFolderThatCannotTakeThePageLeavesItInMemory)
{
    ParList page = MakePage();
    const auto before = Page(page);
    CPageFile file;
    for (const std::string& folder : {std::string(), (m_Folder / "missing").string()}) {
        EXPECT_FALSE(file.WriteOut(page, folder)) << folder;
        EXPECT_FALSE(file.Holds());
        EXPECT_TRUE(Page(page) == before) << folder;
    }
    DeleteParameters(page);
}

// A file that stops growing part way (a disk that fills, a file size limit):
// the write fails, nothing is held, and what is left of the page is the
// caller's to let go, every result once, whether the page lends its results
// or only their arrays.
TEST_F(PageFileTest, AWriteThatStopsPartWayHoldsNothingAndLeavesEachResultOnce)
{
    struct Case {
        const char* what;
        bool resultsGo;
    };
    for (const Case& c : {Case{"many small results", true}, Case{"a few big results", false}}) {
        SCOPED_TRACE(c.what);
        ParList page;
        if (c.resultsGo) {
            page = MakePage();
        } else {
            for (int i = 0; i < 3; ++i) {
                auto* big = new CPar(("Big " + std::to_string(i)).c_str(), PAR_VECTOR);
                big->m_Values.assign(size_t{2} << 20, i + 0.5);
                page.push_back(big);
            }
        }
        CPageFile file;
        bool written = true;
        {
            // Past 4 MB every write of the process fails (and raises no signal).
            struct rlimit before {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = before;
            limit.rlim_cur = rlim_t{4} << 20;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            written = file.WriteOut(page, m_Folder.string());
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(file.Holds());
        EXPECT_FALSE(file.ReadBack(page));
        // What is left is whole: walked, then deleted once each.
        size_t left = 0;
        ForEach(page, [&](const CPar& par) {
            ++left;
            EXPECT_FALSE(par.m_Name.empty());
        });
        if (!c.resultsGo) {
            EXPECT_EQ(left, 3u);
        }
        DeleteParameters(page);
    }
}

namespace {

// Every field of a result set from `seed`, so that two results made from
// different seeds differ in each of them.
CPar* Filled(int seed, int values)
{
    auto* par = new CPar(("result " + std::to_string(seed)).c_str(), PAR_LIST);
    const double d = seed + 0.25;
    par->m_Type = PAR_LIST;
    par->m_ExtraInt = seed + 1;
    par->m_Low = d + 1;
    par->m_High = d + 2;
    par->m_Extra1 = d + 3;
    par->m_Extra2 = d + 4;
    par->m_Extra3 = d + 5;
    par->m_Extra4 = d + 6;
    par->m_Extra5 = d + 7;
    par->m_Values.assign(static_cast<size_t>(values), d);
    par->m_Timestamps = {seed, seed + 1};
    par->m_Ends = {seed + 2};
    par->m_FragmentBuffer = {seed + 3};
    par->m_Samples = {static_cast<int16_t>(seed), -1};
    par->m_SampleBuffer = {7};
    par->m_Strings = {"a" + std::to_string(seed), "", "b"};
    par->m_MaxLength = seed + 8;
    par->m_EnvMin = {1};
    par->m_EnvMax = {2};
    par->m_EnvLevelStart = {3};
    par->m_EnvLevelCount = {4};
    par->m_FileOffset = seed + 9;
    par->m_ExtraFlag = seed + 10;
    par->m_AlwaysRecompute = 1;
    par->m_Channel = seed + 11;
    par->m_Unit = seed + 12;
    par->m_TimestampBuffer = {5, 6};
    par->m_MinRaw = d + 8;
    par->m_MaxRaw = d + 9;
    par->m_MeanMV = std::nan("");
    par->m_IsNeuron = 1;
    par->m_DisplayText = "shown " + std::to_string(seed);
    par->m_Text = "text";
    par->m_IntValue = seed + 13;
    par->m_Value = d + 10;
    par->m_Choices = "x\ny";
    par->m_X = d + 11;
    par->m_Y = d + 12;
    par->m_Selected = 1;
    par->m_ADFactor = d + 13;
    par->m_PointsPerWave = seed + 14;
    par->m_MVOffset = d + 14;
    par->m_Extra6 = d + 15;
    par->m_Extra7 = d + 16;
    par->m_OnlineTsCapacity = seed + 15;
    par->m_OnlineSampleCapacity = seed + 16;
    par->m_OnlineCounters[0] = seed + 17;
    par->m_OnlineCounters[1] = seed + 18;
    par->m_OnlineCounters[2] = seed + 19;
    return par;
}

// Equal in every field; the pointers compared through `same`.
template <class Same> void ExpectEqual(const CPar& a, const CPar& b, Same same)
{
    EXPECT_EQ(a.m_Type, b.m_Type);
    EXPECT_EQ(a.m_ExtraInt, b.m_ExtraInt);
    for (auto [x, y] : {std::pair{a.m_Low, b.m_Low}, {a.m_High, b.m_High}, {a.m_Extra1, b.m_Extra1},
                        {a.m_Extra2, b.m_Extra2}, {a.m_Extra3, b.m_Extra3}, {a.m_Extra4, b.m_Extra4},
                        {a.m_Extra5, b.m_Extra5}, {a.m_MinRaw, b.m_MinRaw}, {a.m_MaxRaw, b.m_MaxRaw},
                        {a.m_MeanMV, b.m_MeanMV}, {a.m_Value, b.m_Value}, {a.m_X, b.m_X}, {a.m_Y, b.m_Y},
                        {a.m_ADFactor, b.m_ADFactor}, {a.m_MVOffset, b.m_MVOffset}, {a.m_Extra6, b.m_Extra6},
                        {a.m_Extra7, b.m_Extra7}})
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
    EXPECT_EQ(a.m_Values, b.m_Values);
    EXPECT_EQ(a.m_Values.capacity(), b.m_Values.capacity());
    EXPECT_EQ(a.m_Timestamps, b.m_Timestamps);
    EXPECT_EQ(a.m_Ends, b.m_Ends);
    EXPECT_EQ(a.m_FragmentBuffer, b.m_FragmentBuffer);
    EXPECT_EQ(a.m_Samples, b.m_Samples);
    EXPECT_EQ(a.m_SampleBuffer, b.m_SampleBuffer);
    EXPECT_EQ(a.m_Strings, b.m_Strings);
    EXPECT_EQ(a.m_MaxLength, b.m_MaxLength);
    EXPECT_EQ(a.m_EnvMin, b.m_EnvMin);
    EXPECT_EQ(a.m_EnvMax, b.m_EnvMax);
    EXPECT_EQ(a.m_EnvLevelStart, b.m_EnvLevelStart);
    EXPECT_EQ(a.m_EnvLevelCount, b.m_EnvLevelCount);
    EXPECT_EQ(a.m_Spare, b.m_Spare);
    EXPECT_EQ(a.m_FileOffset, b.m_FileOffset);
    EXPECT_EQ(a.m_ExtraFlag, b.m_ExtraFlag);
    EXPECT_EQ(a.m_AlwaysRecompute, b.m_AlwaysRecompute);
    EXPECT_EQ(a.m_Channel, b.m_Channel);
    EXPECT_EQ(a.m_Unit, b.m_Unit);
    EXPECT_EQ(a.m_TimestampBuffer, b.m_TimestampBuffer);
    EXPECT_EQ(a.m_IsNeuron, b.m_IsNeuron);
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_DisplayText, b.m_DisplayText);
    EXPECT_EQ(a.m_Text, b.m_Text);
    EXPECT_EQ(a.m_IntValue, b.m_IntValue);
    EXPECT_EQ(a.m_Choices, b.m_Choices);
    EXPECT_EQ(a.m_Selected, b.m_Selected);
    EXPECT_EQ(a.m_PointsPerWave, b.m_PointsPerWave);
    EXPECT_EQ(a.m_OnlineTsCapacity, b.m_OnlineTsCapacity);
    EXPECT_EQ(a.m_OnlineSampleCapacity, b.m_OnlineSampleCapacity);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.m_OnlineCounters[i], b.m_OnlineCounters[i]);
    same(a.m_pObject, b.m_pObject);
    same(a.m_pVar, b.m_pVar);
    same(a.m_pRefVar, b.m_pRefVar);
    ASSERT_EQ(a.m_SubValues.size(), b.m_SubValues.size());
    for (size_t i = 0; i < a.m_SubValues.size(); ++i) {
        ASSERT_EQ(a.m_SubValues[i] == nullptr, b.m_SubValues[i] == nullptr);
        if (a.m_SubValues[i])
            ExpectEqual(*a.m_SubValues[i], *b.m_SubValues[i], same);
    }
}

class PageFileResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = TestDiskFolder("page-file");
        m_Outside = new CPar("a variable of the document", PAR_LIST);
    }
    void TearDown() override
    {
        DeleteParameters(m_Page);
        DeleteParameters(m_Twin);
        delete m_Outside;
        std::filesystem::remove_all(m_Folder);
    }
    // The same page twice: one to lend, one to compare with.
    void MakePages(int results, int values)
    {
        for (ParList* page : {&m_Page, &m_Twin}) {
            for (int i = 0; i < results; ++i) {
                CPar* result = Filled(i, values);
                result->m_SubValues = {Filled(1000 + i, 2), nullptr};
                result->m_pVar = m_Outside;
                page->push_back(result);
            }
            // Pointers between the page's own results, to a sub-value and back.
            CPar* first = (*page)[0];
            CPar* last = page->back();
            first->m_pRefVar = last;
            last->m_pObject = first->m_SubValues[0];
            first->m_SubValues[0]->m_pVar = first;
        }
    }

    std::filesystem::path m_Folder;
    CPar* m_Outside = nullptr;
    ParList m_Page;
    ParList m_Twin;
};

TEST_F(PageFileResultsTest, APageComesBackEqualInEveryFieldWhetherItsResultsStayOrGoToo)
{
    struct Case {
        const char* what;
        int results;
        int values;
        bool resultsGo;
    };
    for (const Case& c : {Case{"a few big results", 3, 400000, false}, Case{"many small results", 4000, 64, true}}) {
        SCOPED_TRACE(c.what);
        DeleteParameters(m_Page);
        DeleteParameters(m_Twin);
        MakePages(c.results, c.values);
        const ParList before = m_Page;
        CPageFile file;
        ASSERT_TRUE(file.WriteOut(m_Page, m_Folder.string()));
        EXPECT_EQ(file.HoldsResults(), c.resultsGo);
        if (c.resultsGo) {
            EXPECT_TRUE(m_Page.empty());
        } else {
            EXPECT_EQ(m_Page, before);
            EXPECT_TRUE(m_Page[0]->m_Values.empty());
            EXPECT_EQ(m_Page[0]->m_Values.capacity(), 0u);
        }
        ASSERT_TRUE(file.ReadBack(m_Page));
        EXPECT_FALSE(file.Holds());
        ASSERT_EQ(m_Page.size(), m_Twin.size());
        if (!c.resultsGo) {
            EXPECT_EQ(m_Page, before);
        }
        // A pointer into the page points at the same place of the page that
        // came back; any other points where it did.
        const auto same = [&](const void* got, const void* was) {
            const CPar* twinFirst = m_Twin[0];
            const CPar* twinLast = m_Twin.back();
            const void* expected = was;
            if (was == twinFirst)
                expected = m_Page[0];
            else if (was == twinLast)
                expected = m_Page.back();
            else if (was == twinFirst->m_SubValues[0])
                expected = m_Page[0]->m_SubValues[0];
            EXPECT_EQ(got, expected);
        };
        for (size_t i = 0; i < m_Page.size(); ++i) {
            ExpectEqual(*m_Page[i], *m_Twin[i], same);
            if (HasFailure())
                break;
        }
    }
}

} // namespace
