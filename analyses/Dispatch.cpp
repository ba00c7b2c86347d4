#include "analyses/Dispatch.h"

#include <string>

#include "analyses/AnalysisTypes.h"
#include "analyses/Autocorrelogram.h"
#include "analyses/Bursts.h"
#include "analyses/Coherence.h"
#include "analyses/CorrWithCont.h"
#include "analyses/Crosscorrelogram.h"
#include "analyses/EpochCounts.h"
#include "analyses/IsiHistogram.h"
#include "analyses/JointPsth.h"
#include "analyses/PeriSpectrogram.h"
#include "analyses/PerieventHistogram.h"
#include "analyses/PlaceCells.h"
#include "analyses/PowerSpectra.h"
#include "analyses/PrincipalComponents.h"
#include "analyses/PsthVsTime.h"
#include "analyses/Rasters.h"
#include "analyses/RateHistogram.h"
#include "analyses/Regularity.h"
#include "analyses/ReverseCorrelation.h"
#include "analyses/Spectrogram.h"
#include "analyses/SynchronyVsTime.h"
#include "analyses/TimeCourse.h"
#include "analyses/TrialBinCounts.h"
#include "platform/Format.h"

// A computation joins by including its header above and putting its function
// on the line of its type. A member of CQelDoc goes in through a lambda:
//   [](CQelDoc& d, ParList& p, ParList& r, int* f, IAnalysisView* v, CBlock*) { return d.CalcX(p, r, f, v); }

namespace {

AnalysisCompute g_ComputeFunctions[kAnalysisTypeCount] = {
    CalcRateHistograms, // 0 rate histograms
    CalcIsiHistograms, // 1 interspike interval histograms
    CalcAutocorrelograms, // 2 autocorrelograms
    CalcPerieventHistograms, // 3 perievent histograms
    CalcCrosscorrelograms, // 4 crosscorrelograms
    CalcRasters, // 5 rasters
    CalcPerieventRasters, // 6 perievent rasters
    CalcJointPSTH, // 7 joint PSTH
    CalcCumulativeActivity, // 8 cumulative activity
    CalcInstFrequency, // 9 instant frequency
    CalcISIvsTime, // 10 intervals vs. time
    CalcPoincareMaps, // 11 Poincare maps
    CalcSynchronyVsTime, // 12 synchrony vs. time
    CalcTrialBinCounts, // 13 trial bin counts
    CalcPowerSpectra, // 14 power spectra
    CalcBursts, // 15 burst analysis
    CalcPCA, // 16 principal components
    CalcPSTHvsTime, // 17 perievent histograms vs. time
    CalcCorrWithCont, // 18 correlations with continuous variables
    CalcRegularity, // 19 regularity analysis
    CalcPlaceCell, // 20 place cells
    CalcReverseCorrelation, // 21 reverse correlation
    CalcEpochCounts, // 22 epoch counts
    CalcCoherence, // 23 coherence
    CalcSpectrogramAnalysis, // 24 spectrograms
    CalcPeriSpectrogramAnalysis, // 25 perievent spectrograms
};

} // namespace

AnalysisCompute GetAnalysisCompute(int type)
{
    if (type < 0 || type >= kAnalysisTypeCount)
        return nullptr;
    return g_ComputeFunctions[type];
}

AnalysisCompute SetAnalysisCompute(int type, AnalysisCompute compute)
{
    if (type < 0 || type >= kAnalysisTypeCount)
        return nullptr;
    AnalysisCompute previous = g_ComputeFunctions[type];
    g_ComputeFunctions[type] = compute;
    return previous;
}

std::string AnalysisNotAvailableText(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    if (!info)
        return kNotImplementedError;
    const char* name = info->m_FunctionName ? info->m_FunctionName : info->m_ShortName;
    return FormatString("The analysis \"%s\" is not available.", name);
}
