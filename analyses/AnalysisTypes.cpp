#include "analyses/AnalysisTypes.h"

#include <string>

namespace {

const AnalysisTypeInfo kTypes[kAnalysisTypeCount] = {
    {0, "Rate Hist.", "Rate", "Rate Histograms...", 32845, 32845, "Rate Histogram"},
    {1, "Interval Hist", "IIH", "Interspike Interval Histograms...", 32846, 32846, "Interspike Interval Histogram"},
    {2, "Autocorr.", "Auto", "Autocorrelograms...", 32847, 32847, "AutoCorrelogram"},
    {3, "Perievent Hist", "Peri", "Perievent Histograms...", 32850, 32850, "PeriEvent Histogram"},
    {4, "Crosscorr.", "Cross", "Crosscorrelograms...", 32851, 32851, "CrossCorrelogram"},
    {5, "Raster", "Raster", "Rasters...", 32852, 32852, "Raster"},
    {6, "Perievent Raster", "PeriRaster", "Perievent Rasters...", 32853, 32853, "PeriEvent Raster"},
    {7, "Joint PSTH", "JPSTH", "Joint PSTH", 32854, 32854, "JPSTH"},
    {8, "Cumulative Graph", "CumGraph", "Cumulative Activity...", 32855, 32855, "Cumulative Graph"},
    {9, "Instant Freq.", "InstFreq", "Instant Frequency...", 32856, 32856, "Instant Frequency"},
    {10, "Intervals vs. Time", "IntVsTime", "Interspike Intervals vs.Time...", 32857, 32857, "ISI Vs. Time"},
    {11, "Poincare Maps", "Poincare", "Poincare Plots...", 32858, 32858, "Poincare Plot"},
    {12, "Spike Dist. vs. Time", "DistVsTime", "Synchrony vs.Time...", 32859, 32859, "Distance Vs. Time"},
    {13, "Trial Bin Counts", "TrialCounts", "Bin Counts for Each Trial...", 32860, 32860, "Trial Bin Counts"},
    {14, "Power Spectra", "Spectrum", "Power Spectral Densities..", 32861, 32861, "Power Spectrum"},
    {15, "Burst Analysis", "Burst", "Burst Analysis...", 32880, 32880, "Burst"},
    {16, "Princ. Comp. An.", "PCA", "Principal Component Analysis...", 32896, 32898, "PCA"},
    {17, "PSTHvsTime", "PeriTime", "Perievent Hist. vs. Time...", 32899, 32899, "PSTH Vs. Time"},
    {18, "Corr. with Cont.", "CorrCont", "Correlations with Continuous Var...", 32924, 32924,
     "Correlation with Cont. Variable"},
    {19, "Regularity An.", "RegAnalysis", "Regularity Analysis...", 32928, 32928, "Regularity"},
    {20, "Place Cell An", "PlaceCellAnalysis", "Place Cell Analysis...", 32938, 32938, "Place Cell"},
    {21, "Rev. Corr.", "MCor", "Reverse Correlation...", 32946, 32946, "Reverse Correlation"},
    {22, "Epoch Counts", "Epochs", "Epoch Counts Analysis...", 32971, 32971, "Epochs"},
    {23, "Coherence Analysis", "Coherence", "Coherence Analysis...", 32972, 32972, "Coherence"},
    {24, "Spectrograms", "Spectrogram", "Spectrograms...", 32983, 32983, "Spectrogram"},
    {25, nullptr, "PeriSpectrogram", nullptr, 0, 0, "Perievent Spectrogram"},
};

} // namespace

const AnalysisTypeInfo* GetAnalysisTypeInfo(int type)
{
    if (type < 0 || type >= kAnalysisTypeCount)
        return nullptr;
    return &kTypes[type];
}

const AnalysisTypeInfo* GetAnalysisTypeInfo(AnalysisType type)
{
    return GetAnalysisTypeInfo(AnalysisTypeNumber(type));
}

const char* GetAnalysisShortName(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    return info ? info->m_ShortName : "";
}

const std::string& GetAnalysisFunctionList()
{
    static const std::string list = [] {
        std::string text;
        for (const AnalysisTypeInfo& info : kTypes) {
            if (!info.m_FunctionName)
                continue;
            if (!text.empty())
                text += '\n';
            text += info.m_FunctionName;
        }
        return text;
    }();
    return list;
}

int GetAnalysisTypeFromCommand(int commandId)
{
    if (commandId == 0)
        return -1;
    for (const AnalysisTypeInfo& info : kTypes)
        if (info.m_CommandId == commandId || info.m_ContextCommandId == commandId)
            return info.m_Type;
    return -1;
}
