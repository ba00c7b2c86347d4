#include "analyses/Dispatch.h"

#include <string>

#include "analyses/AnalysisTypes.h"
#include "analyses/Autocorrelogram.h"
#include "analyses/Bursts.h"
#include "analyses/CorrWithCont.h"
#include "analyses/IsiHistogram.h"
#include "analyses/PerieventHistogram.h"
#include "analyses/PlaceCells.h"
#include "analyses/PrincipalComponents.h"
#include "analyses/Rasters.h"
#include "analyses/RateHistogram.h"
#include "analyses/ReverseCorrelation.h"
#include "analyses/TimeCourse.h"
#include "platform/Format.h"

// A computation joins by including its header above and putting its function
// on the line of its type. A member of CQelDoc goes in through a lambda:
//   [](CQelDoc& d, ParList& p, ParList& r, int* f, IAnalysisView* v) { return d.CalcX(p, r, f, v); }

namespace {

AnalysisCompute g_ComputeFunctions[kAnalysisTypeCount] = {
    CalcRateHistograms, // 0 rate histograms
    CalcIsiHistograms, // 1 interspike interval histograms
    CalcAutocorrelograms, // 2 autocorrelograms
    CalcPerieventHistograms, // 3 perievent histograms
    nullptr, // 4 crosscorrelograms
    CalcRasters, // 5 rasters
    CalcPerieventRasters, // 6 perievent rasters
    nullptr, // 7 joint PSTH
    CalcCumulativeActivity, // 8 cumulative activity
    CalcInstFrequency, // 9 instant frequency
    CalcISIvsTime, // 10 intervals vs. time
    CalcPoincareMaps, // 11 Poincare maps
    nullptr, // 12 synchrony vs. time
    nullptr, // 13 trial bin counts
    nullptr, // 14 power spectra
    CalcBursts, // 15 burst analysis
    CalcPCA, // 16 principal components
    nullptr, // 17 perievent histograms vs. time
    CalcCorrWithCont, // 18 correlations with continuous variables
    nullptr, // 19 regularity analysis
    CalcPlaceCell, // 20 place cells
    CalcReverseCorrelation, // 21 reverse correlation
    nullptr, // 22 epoch counts
    nullptr, // 23 coherence
    nullptr, // 24 spectrograms
    nullptr, // 25 perievent spectrograms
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
    return FormatString("The analysis \"%s\" is not available yet.", name);
}
