#include "analyses/AnalysisTypes.h"

#include <gtest/gtest.h>

#include <string>

TEST(AnalysisTypes, TableOfTypes)
{
    const struct {
        int type;
        const char* function; // line of the "Function" list
        const char* shortName;
        const char* menu;
        int command;
    } cases[] = {
        {0, "Rate Hist.", "Rate", "Rate Histograms...", 32845},
        {1, "Interval Hist", "IIH", "Interspike Interval Histograms...", 32846},
        {2, "Autocorr.", "Auto", "Autocorrelograms...", 32847},
        {3, "Perievent Hist", "Peri", "Perievent Histograms...", 32850},
        {4, "Crosscorr.", "Cross", "Crosscorrelograms...", 32851},
        {5, "Raster", "Raster", "Rasters...", 32852},
        {6, "Perievent Raster", "PeriRaster", "Perievent Rasters...", 32853},
        {7, "Joint PSTH", "JPSTH", "Joint PSTH", 32854},
        {8, "Cumulative Graph", "CumGraph", "Cumulative Activity...", 32855},
        {9, "Instant Freq.", "InstFreq", "Instant Frequency...", 32856},
        {10, "Intervals vs. Time", "IntVsTime", "Interspike Intervals vs.Time...", 32857},
        {11, "Poincare Maps", "Poincare", "Poincare Plots...", 32858},
        {12, "Spike Dist. vs. Time", "DistVsTime", "Synchrony vs.Time...", 32859},
        {13, "Trial Bin Counts", "TrialCounts", "Bin Counts for Each Trial...", 32860},
        {14, "Power Spectra", "Spectrum", "Power Spectral Densities..", 32861},
        {15, "Burst Analysis", "Burst", "Burst Analysis...", 32880},
        {16, "Princ. Comp. An.", "PCA", "Principal Component Analysis...", 32896},
        {17, "PSTHvsTime", "PeriTime", "Perievent Hist. vs. Time...", 32899},
        {18, "Corr. with Cont.", "CorrCont", "Correlations with Continuous Var...", 32924},
        {19, "Regularity An.", "RegAnalysis", "Regularity Analysis...", 32928},
        {20, "Place Cell An", "PlaceCellAnalysis", "Place Cell Analysis...", 32938},
        {21, "Rev. Corr.", "MCor", "Reverse Correlation...", 32946},
        {22, "Epoch Counts", "Epochs", "Epoch Counts Analysis...", 32971},
        {23, "Coherence Analysis", "Coherence", "Coherence Analysis...", 32972},
        {24, "Spectrograms", "Spectrogram", "Spectrograms...", 32983},
    };
    std::string functions;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const AnalysisTypeInfo* info = GetAnalysisTypeInfo(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(AnalysisTypeNumber(info->m_Type), c.type);
        EXPECT_STREQ(info->m_FunctionName, c.function);
        EXPECT_STREQ(GetAnalysisShortName(c.type), c.shortName);
        EXPECT_STREQ(info->m_MenuText, c.menu);
        EXPECT_EQ(info->m_CommandId, c.command);
        EXPECT_EQ(GetAnalysisTypeFromCommand(c.command), c.type);
        functions += (c.type == 0 ? "" : "\n") + std::string(c.function);
    }
    EXPECT_EQ(GetAnalysisFunctionList(), functions);
    EXPECT_STREQ(GetAnalysisShortName(25), "PeriSpectrogram");
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_MenuText, nullptr);
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_CommandId, 0);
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
