#include "analyses/AnalysisTypes.h"

#include <gtest/gtest.h>

#include <string>

TEST(AnalysisTypes, TableOfTypes)
{
    const struct {
        int type;
        const char* shortName;
        int command;
    } cases[] = {{0, "Rate", 32845},     {1, "IIH", 32846},
                 {2, "Auto", 32847},     {3, "Peri", 32850},
                 {4, "Cross", 32851},    {5, "Raster", 32852},
                 {6, "PeriRaster", 32853}, {7, "JPSTH", 32854},
                 {8, "CumGraph", 32855}, {9, "InstFreq", 32856},
                 {10, "IntVsTime", 32857}, {11, "Poincare", 32858},
                 {12, "DistVsTime", 32859}, {13, "TrialCounts", 32860},
                 {14, "Spectrum", 32861}, {15, "Burst", 32880},
                 {16, "PCA", 32896},     {17, "PeriTime", 32899},
                 {18, "CorrCont", 32924}, {19, "RegAnalysis", 32928},
                 {20, "PlaceCellAnalysis", 32938}, {21, "MCor", 32946},
                 {22, "Epochs", 32971},  {23, "Coherence", 32972},
                 {24, "Spectrogram", 32983}, {25, "PeriSpectrogram", 0}};
    for (const auto& c : cases) {
        const AnalysisTypeInfo* info = GetAnalysisTypeInfo(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        EXPECT_EQ(info->m_Type, c.type);
        EXPECT_STREQ(GetAnalysisShortName(c.type), c.shortName);
        EXPECT_EQ(info->m_CommandId, c.command);
        if (c.command != 0) {
            EXPECT_EQ(GetAnalysisTypeFromCommand(c.command), c.type);
        }
    }
    EXPECT_EQ(GetAnalysisTypeInfo(26), nullptr);
    EXPECT_EQ(GetAnalysisTypeInfo(-1), nullptr);
    EXPECT_STREQ(GetAnalysisShortName(26), "");

    // Type 16 answers to its context-menu id as well; type 25 has no command.
    EXPECT_EQ(GetAnalysisTypeFromCommand(32898), 16);
    EXPECT_EQ(GetAnalysisTypeFromCommand(0), -1);
    EXPECT_EQ(GetAnalysisTypeFromCommand(32848), -1);
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_FunctionName, nullptr);
    EXPECT_STREQ(GetAnalysisTypeInfo(14)->m_MenuText, "Power Spectral Densities..");
    EXPECT_STREQ(GetAnalysisTypeInfo(7)->m_MenuText, "Joint PSTH");
}

TEST(AnalysisTypes, FunctionListHasTypes0To24)
{
    const std::string& list = GetAnalysisFunctionList();
    EXPECT_EQ(list.rfind("Rate Hist.\nInterval Hist\nAutocorr.\n", 0), 0u);
    EXPECT_TRUE(list.ends_with("\nCoherence Analysis\nSpectrograms"));
    int lines = 1;
    for (char ch : list)
        lines += ch == '\n';
    EXPECT_EQ(lines, 25);
}
