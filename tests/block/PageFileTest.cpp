// A page lent to the disk comes back equal to what went: a page of a few big
// results keeps its results and lends their arrays; a page of many small
// results lends the results too, every field of them, and the pointers
// between them point at the new ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "analyses/ParameterList.h"
#include "block/PageFile.h"
#include "document/Par.h"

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

class PageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() / ("qel-page-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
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

TEST_F(PageFileTest, APageComesBackEqualInEveryFieldWhetherItsResultsStayOrGoToo)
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
