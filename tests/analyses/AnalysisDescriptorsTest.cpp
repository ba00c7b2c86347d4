// The descriptor rows against the number lists the window, the graphs and the
// grid kept before the rows existed: a row that drifts changes behaviour.
#include "analyses/AnalysisDescriptors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<int> TypesWhere(bool (*test)(const AnalysisDescriptor&))
{
    std::set<int> types;
    for (int type = 0; type < kAnalysisTypeCount; ++type)
        if (test(DescribeAnalysis(type)))
            types.insert(type);
    return types;
}

std::string Text(const char* s)
{
    return s ? s : "(null)";
}

} // namespace

TEST(AnalysisDescriptors, NumbersConvertOnlyInsideTheTypeRange)
{
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        ASSERT_TRUE(AnalysisTypeFromNumber(type).has_value()) << type;
        EXPECT_EQ(AnalysisTypeNumber(*AnalysisTypeFromNumber(type)), type);
        EXPECT_EQ(AnalysisTypeNumber(DescribeAnalysis(type).m_Type), type);
    }
    EXPECT_EQ(AnalysisTypeNumber(AnalysisType::Regularity), 19);
    EXPECT_EQ(AnalysisTypeNumber(AnalysisType::PeriSpectrogram), 25);
    for (int number : {-1, 26, 100, 65535}) {
        EXPECT_FALSE(AnalysisTypeFromNumber(number).has_value()) << number;
        // A number from a file that names no analysis asks for nothing.
        const AnalysisDescriptor& none = DescribeAnalysis(number);
        EXPECT_EQ(none.m_XRange.m_Kind, XRangeKind::None);
        EXPECT_EQ(none.m_ResultLayout, ResultLayout::Plain);
        EXPECT_EQ(none.m_Drawing, GraphDrawing::None);
        EXPECT_FALSE(none.m_ColorScaleSettings || none.m_YAxisColorBar || none.m_HideXAxis || none.m_HideYAxis);
        EXPECT_EQ(GetAnalysisTypeInfo(number), nullptr);
    }
}

TEST(AnalysisDescriptors, SetsOfTypesAreTheOldLists)
{
    using Row = const AnalysisDescriptor&;
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_ResultLayout == ResultLayout::Matrix; }),
              (std::set<int>{7, 13, 17, 20, 21}));
    // The two colour-scale sets differ on purpose (see the row's comment).
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_ColorScaleSettings; }), (std::set<int>{7, 13, 17, 24, 25}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_YAxisColorBar; }), (std::set<int>{13, 17, 21, 24, 25}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_HideXAxis; }), (std::set<int>{7, 20}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_HideYAxis; }), (std::set<int>{5, 7, 20}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_Scene == SceneShape::Stack; }),
              (std::set<int>{0, 1, 2, 3, 4, 14, 15, 16, 18, 22, 23}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_Scene == SceneShape::Matrix; }),
              (std::set<int>{7, 17, 20, 21, 24, 25}));
    EXPECT_EQ(TypesWhere([](Row d) { return !d.m_Offers3DView; }), (std::set<int>{5, 6, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_RefFilterRows == RefFilterRows::Perievent; }),
              (std::set<int>{3, 6, 22}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_RefFilterRows == RefFilterRows::Crosscorrelogram; }),
              (std::set<int>{4}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_RangeTypeChoice; }), (std::set<int>{0}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_Drawing == GraphDrawing::Column; }),
              (std::set<int>{1, 14, 15, 16, 18, 22, 23}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_Drawing == GraphDrawing::CusumSplit; }), (std::set<int>{3, 4}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_Drawing == GraphDrawing::SpectrogramMatrix; }),
              (std::set<int>{24, 25}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_ResultLayout == ResultLayout::Spectrogram; }),
              (std::set<int>{24, 25}));
    EXPECT_EQ(TypesWhere([](Row d) { return d.m_XRange.m_ShiftDefaults; }),
              (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 18, 19}));
}

TEST(AnalysisDescriptors, XRangeOfEveryType)
{
    const struct {
        int type;
        XRangeKind kind;
        const char* min;
        const char* max;
        double minDefault, maxDefault;
        const char* bin;
        XRangeBin binKind;
        double onDecrease, onIncrease, forSizeTest;
        bool keepZero, floorAtZero;
    } cases[] = {
        {0, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", 0, 0, "Bin (sec)", XRangeBin::Rescaled, 0.1, 1.0, 0.1, false,
         false},
        {1, XRangeKind::MinMax, "Min interval (sec)", "Max interval (sec)", 0, 0.5, "Bin (sec)", XRangeBin::Rescaled,
         0.001, 0.001, 0.001, true, true},
        {2, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.2, 0.2, "Bin (sec)", XRangeBin::Rescaled, 0.001, 0.001,
         0.001, false, false},
        {3, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.2, 0.2, "Bin (sec)", XRangeBin::Rescaled, 0.001, 0.001,
         0.001, false, false},
        {4, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.2, 0.2, "Bin (sec)", XRangeBin::Rescaled, 0.001, 0.001,
         0.001, false, false},
        {5, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", 0, 100, nullptr, XRangeBin::None, 0, 0, 0, false, true},
        {6, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.2, 0.2, "Bin (sec)", XRangeBin::Rescaled, 0.1, 0.001,
         0.001, false, false},
        {7, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.2, 0.2, "Bin (sec)", XRangeBin::Rescaled, 0.001, 0.001,
         0.001, false, false},
        {8, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", 0, 100, nullptr, XRangeBin::None, 0, 0, 0, false, true},
        {9, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", 0, 100, nullptr, XRangeBin::None, 0, 0, 0, false, true},
        {10, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", 0, 100, nullptr, XRangeBin::None, 0, 0, 0, false, true},
        {11, XRangeKind::MinMax, "Min int. (sec)", "Max int. (sec)", 0, 0.5, nullptr, XRangeBin::None, 0, 0, 0, true,
         true},
        {12, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", 0, 100, nullptr, XRangeBin::None, 0, 0, 0, false, true},
        {13, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.2, 0.2, "Bin (sec)", XRangeBin::Rescaled, 0.001,
         0.001, 0.001, false, false},
        {17, XRangeKind::MinMax, "XMinPSTH (sec)", "XMaxPSTH (sec)", -0.2, 0.2, "BinPSTH (sec)", XRangeBin::Rescaled,
         0.01, 0.01, 0.001, false, false},
        {18, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.1, 0.1, "Bin (sec)", XRangeBin::SizeOnly, 0, 0, 0.01,
         false, false},
        {19, XRangeKind::MinMax, "XMin (sec)", "XMax (sec)", -0.1, 0.1, "Bin (sec)", XRangeBin::SizeOnly, 0, 0, 0.01,
         true, true},
        {24, XRangeKind::Shifts, nullptr, nullptr, 0, 0, nullptr, XRangeBin::None, 0, 0, 0, false, false},
    };
    std::set<int> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        listed.insert(c.type);
        const XRangeRule& r = DescribeAnalysis(c.type).m_XRange;
        EXPECT_EQ(r.m_Kind, c.kind);
        EXPECT_EQ(Text(r.m_Min), Text(c.min));
        EXPECT_EQ(Text(r.m_Max), Text(c.max));
        EXPECT_EQ(r.m_MinDefault, c.minDefault);
        EXPECT_EQ(r.m_MaxDefault, c.maxDefault);
        EXPECT_EQ(r.m_MaxDefaultIsEnd, c.type == 0); // the rate histogram runs to the end of the recording
        EXPECT_EQ(Text(r.m_Bin), Text(c.bin));
        EXPECT_EQ(r.m_BinKind, c.binKind);
        EXPECT_EQ(r.m_BinOnDecrease, c.onDecrease);
        EXPECT_EQ(r.m_BinOnIncrease, c.onIncrease);
        EXPECT_EQ(r.m_BinForSizeTest, c.forSizeTest);
        EXPECT_EQ(r.m_KeepZeroMinimum, c.keepZero);
        EXPECT_EQ(r.m_FloorAtZero, c.floorAtZero);
    }
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        if (!listed.count(type)) {
            EXPECT_EQ(DescribeAnalysis(type).m_XRange.m_Kind, XRangeKind::None) << type;
        }
    }
}

TEST(AnalysisDescriptors, TheRegularityAnalysisInOneRow)
{
    const AnalysisDescriptor& d = DescribeAnalysis(AnalysisType::Regularity);
    EXPECT_EQ(d.m_ResultLayout, ResultLayout::Regularity);
    EXPECT_EQ(d.m_Drawing, GraphDrawing::RegularityGraphs);
    EXPECT_EQ(d.m_YTitleRule, YTitleRule::Regularity);
    EXPECT_EQ(d.m_XTitleRule, XTitleRule::Time);
    EXPECT_EQ(d.m_Scene, SceneShape::None);
    EXPECT_TRUE(d.m_Offers3DView);
    EXPECT_FALSE(d.m_ColorScaleSettings || d.m_YAxisColorBar || d.m_HideXAxis || d.m_HideYAxis);
    EXPECT_EQ(d.m_RefFilterRows, RefFilterRows::None);
}
