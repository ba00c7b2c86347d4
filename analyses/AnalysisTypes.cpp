/*
 * Holds the constant table that ties each analysis type's number to its names, command ids, help
 * page and functions, and answers lookups in it. Compile-time checks keep row index and type
 * number equal, so a number leads to its row by indexing, while a command id is found by a scan.
 * Two cached lists turn positions in the "Function" choice and among the buttons into type
 * numbers. NewAnalysisFunctionChoice and GetAnalysisFunctionChoiceNumber write and read the same
 * parameter, so they must change together.
 */
#include "analyses/AnalysisTypes.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/Autocorrelogram.h"
#include "analyses/Bursts.h"
#include "analyses/Coherence.h"
#include "analyses/CorrWithCont.h"
#include "analyses/Crosscorrelogram.h"
#include "analyses/DefaultParameters.h"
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
#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "platform/CommandIds.h"

namespace {

using T = AnalysisType;

// One row per type, in the order of their numbers (checked below). A type
// without a "Function" line, menu text or command (25) is chosen only by its
// number; one without a tree name or button is missing from the analyses
// tree and the variables sheet. The choice's lines and the sheet's rows
// follow the rows that have them, so such a type takes no line and no row.
constexpr AnalysisTypeInfo kTypes[kAnalysisTypeCount] = {
    {.m_Type = T::RateHistogram,
     .m_FunctionName = "Rate Hist.",
     .m_ShortName = "Rate",
     .m_MenuText = "Rate Histograms...",
     .m_CommandId = CommandId::kRateHistogram,
     .m_ContextCommandId = CommandId::kRateHistogram,
     .m_DefaultsName = "Rate Histogram",
     .m_TreeName = "Rate Histograms",
     .m_Button = {"Rate Histograms...",
                  "Rate Histogram Analysis\nSupports timestamps, continuous variables\nand population vectors",
                  "Timestamps, Contin, PopVectors"},
     .m_HelpPage = 191,
     .m_Compute = CalcRateHistograms,
     .m_CheckParameters = CheckRateHistograms,
     .m_AddDefaults = AddRateParameters},
    {.m_Type = T::IntervalHistogram,
     .m_FunctionName = "Interval Hist",
     .m_ShortName = "IIH",
     .m_MenuText = "Interspike Interval Histograms...",
     .m_CommandId = CommandId::kIntervalHistogram,
     .m_ContextCommandId = CommandId::kIntervalHistogram,
     .m_DefaultsName = "Interspike Interval Histogram",
     .m_TreeName = "Interspike Interval Histograms",
     .m_Button = {"Interspike Interval Histograms...",
                  "Interspike Interval Histogram Analysis\nSupports timestamps only",
                  "Timestamps"},
     .m_HelpPage = 195,
     .m_Compute = CalcIsiHistograms,
     .m_CheckParameters = CheckIsiHistograms,
     .m_AddDefaults = AddIIHParameters},
    {.m_Type = T::Autocorrelogram,
     .m_FunctionName = "Autocorr.",
     .m_ShortName = "Auto",
     .m_MenuText = "Autocorrelograms...",
     .m_CommandId = CommandId::kAutocorrelogram,
     .m_ContextCommandId = CommandId::kAutocorrelogram,
     .m_DefaultsName = "AutoCorrelogram",
     .m_TreeName = "Autocorrelograms",
     .m_Button = {"Autocorrelograms...",
                  "Autocorrelogram Analysis\nSupports timestamps only",
                  "Timestamps"},
     .m_HelpPage = 196,
     .m_Compute = CalcAutocorrelograms,
     .m_CheckParameters = CheckAutocorrelograms,
     .m_AddDefaults = AddAutoParameters},
    {.m_Type = T::PerieventHistogram,
     .m_FunctionName = "Perievent Hist",
     .m_ShortName = "Peri",
     .m_MenuText = "Perievent Histograms...",
     .m_CommandId = CommandId::kPerieventHistogram,
     .m_ContextCommandId = CommandId::kPerieventHistogram,
     .m_DefaultsName = "PeriEvent Histogram",
     .m_TreeName = "Perievent Histograms",
     .m_Button = {"Perievent Histograms...",
                  "Perievent Histogram Analysis\nSupports timestamps, continuous variables\nand population vectors",
                  "Timestamps, Contin, PopVectors"},
     .m_HelpPage = 197,
     .m_Compute = CalcPerieventHistograms,
     .m_CheckParameters = CheckPerieventHistograms,
     .m_AddDefaults = AddPeriParameters},
    {.m_Type = T::Crosscorrelogram,
     .m_FunctionName = "Crosscorr.",
     .m_ShortName = "Cross",
     .m_MenuText = "Crosscorrelograms...",
     .m_CommandId = CommandId::kCrosscorrelogram,
     .m_ContextCommandId = CommandId::kCrosscorrelogram,
     .m_DefaultsName = "CrossCorrelogram",
     .m_TreeName = "Crosscorrelograms",
     .m_Button = {"Crosscorrelograms...",
                  "Crosscorrelogram Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 198,
     .m_Compute = CalcCrosscorrelograms,
     .m_CheckParameters = CheckCrosscorrelograms,
     .m_AddDefaults = AddCrossParameters},
    {.m_Type = T::Raster,
     .m_FunctionName = "Raster",
     .m_ShortName = "Raster",
     .m_MenuText = "Rasters...",
     .m_CommandId = CommandId::kRaster,
     .m_ContextCommandId = CommandId::kRaster,
     .m_DefaultsName = "Raster",
     .m_TreeName = "Rasters",
     .m_Button = {"Rasters...",
                  "Raster Analysis\nSupports timestamps and continuous variables",
                  "Timestamps, Continuous"},
     .m_HelpPage = 199,
     .m_Compute = CalcRasters,
     .m_CheckParameters = CheckRasters,
     .m_AddDefaults = AddRasterParameters},
    {.m_Type = T::PerieventRaster,
     .m_FunctionName = "Perievent Raster",
     .m_ShortName = "PeriRaster",
     .m_MenuText = "Perievent Rasters...",
     .m_CommandId = CommandId::kPerieventRaster,
     .m_ContextCommandId = CommandId::kPerieventRaster,
     .m_DefaultsName = "PeriEvent Raster",
     .m_TreeName = "Perievent Rasters",
     .m_Button = {"Perievent Rasters...",
                  "Perievent Raster Analysis\nSupports timestamps and continuous variables",
                  "Timestamps, Continuous"},
     .m_HelpPage = 201,
     .m_Compute = CalcPerieventRasters,
     .m_CheckParameters = CheckPerieventRasters,
     .m_AddDefaults = AddPeriRasterParameters},
    {.m_Type = T::JointPsth,
     .m_FunctionName = "Joint PSTH",
     .m_ShortName = "JPSTH",
     .m_MenuText = "Joint PSTH",
     .m_CommandId = CommandId::kJointPsth,
     .m_ContextCommandId = CommandId::kJointPsth,
     .m_DefaultsName = "JPSTH",
     .m_TreeName = "Joint PSTH",
     .m_Button = {"Joint PSTH...",
                  "Joint PSTH Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 202,
     .m_Compute = CalcJointPSTH,
     .m_CheckParameters = CheckJointPSTH,
     .m_AddDefaults = AddJPSTHParameters},
    {.m_Type = T::CumulativeGraph,
     .m_FunctionName = "Cumulative Graph",
     .m_ShortName = "CumGraph",
     .m_MenuText = "Cumulative Activity...",
     .m_CommandId = CommandId::kCumulativeGraph,
     .m_ContextCommandId = CommandId::kCumulativeGraph,
     .m_DefaultsName = "Cumulative Graph",
     .m_TreeName = "Cumulative Activity Graphs",
     .m_Button = {"Cumulative Activity Graphs...",
                  "Cumulative Activity Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_Compute = CalcCumulativeActivity,
     .m_CheckParameters = CheckCumulativeActivity,
     .m_AddDefaults = AddCumGraphParameters},
    {.m_Type = T::InstantFrequency,
     .m_FunctionName = "Instant Freq.",
     .m_ShortName = "InstFreq",
     .m_MenuText = "Instant Frequency...",
     .m_CommandId = CommandId::kInstantFrequency,
     .m_ContextCommandId = CommandId::kInstantFrequency,
     .m_DefaultsName = "Instant Frequency",
     .m_TreeName = "Instant Frequencies",
     .m_Button = {"Instant Frequency...",
                  "Instant Frequency Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 392,
     .m_Compute = CalcInstFrequency,
     .m_CheckParameters = CheckInstFrequency,
     .m_AddDefaults = AddInstFreqParameters},
    {.m_Type = T::IntervalsVsTime,
     .m_FunctionName = "Intervals vs. Time",
     .m_ShortName = "IntVsTime",
     .m_MenuText = "Interspike Intervals vs.Time...",
     .m_CommandId = CommandId::kIntervalsVsTime,
     .m_ContextCommandId = CommandId::kIntervalsVsTime,
     .m_DefaultsName = "ISI Vs. Time",
     .m_TreeName = "ISI versus Time",
     .m_Button = {"ISI versus Time...",
                  "Interspike Intervals versus Time Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 393,
     .m_Compute = CalcISIvsTime,
     .m_CheckParameters = CheckISIvsTime,
     .m_AddDefaults = AddIntVsTimeParameters},
    {.m_Type = T::PoincareMap,
     .m_FunctionName = "Poincare Maps",
     .m_ShortName = "Poincare",
     .m_MenuText = "Poincare Plots...",
     .m_CommandId = CommandId::kPoincareMap,
     .m_ContextCommandId = CommandId::kPoincareMap,
     .m_DefaultsName = "Poincare Plot",
     .m_TreeName = "Poincare Maps",
     .m_Button = {"Poincare Maps...",
                  "i-th versus i+1-th Interval Plot\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 204,
     .m_Compute = CalcPoincareMaps,
     .m_CheckParameters = CheckPoincareMaps,
     .m_AddDefaults = AddPoincareParameters},
    {.m_Type = T::SynchronyVsTime,
     .m_FunctionName = "Spike Dist. vs. Time",
     .m_ShortName = "DistVsTime",
     .m_MenuText = "Synchrony vs.Time...",
     .m_CommandId = CommandId::kSynchronyVsTime,
     .m_ContextCommandId = CommandId::kSynchronyVsTime,
     .m_DefaultsName = "Distance Vs. Time",
     .m_TreeName = "Synchrony versus Time",
     .m_Button = {"Synchrony versus Time...",
                  "Distance to the Nearest Spike Plot\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 205,
     .m_Compute = CalcSynchronyVsTime,
     .m_CheckParameters = CheckSynchronyVsTime,
     .m_AddDefaults = AddDistVsTimeParameters},
    {.m_Type = T::TrialBinCounts,
     .m_FunctionName = "Trial Bin Counts",
     .m_ShortName = "TrialCounts",
     .m_MenuText = "Bin Counts for Each Trial...",
     .m_CommandId = CommandId::kTrialBinCounts,
     .m_ContextCommandId = CommandId::kTrialBinCounts,
     .m_DefaultsName = "Trial Bin Counts",
     .m_TreeName = "Trial Bin Counts",
     .m_Button = {"Trial Bin Counts...",
                  "PEH Bin Counts for Each Trial\nSupports timestamps, continuous variables\nand population vectors.",
                  "Timestamps, Contin, PopVectors"},
     .m_HelpPage = 206,
     .m_Compute = CalcTrialBinCounts,
     .m_CheckParameters = CheckTrialBinCounts,
     .m_AddDefaults = AddTrialCountsParameters},
    {.m_Type = T::PowerSpectra,
     .m_FunctionName = "Power Spectra",
     .m_ShortName = "Spectrum",
     .m_MenuText = "Power Spectral Densities..",
     .m_CommandId = CommandId::kPowerSpectra,
     .m_ContextCommandId = CommandId::kPowerSpectra,
     .m_DefaultsName = "Power Spectrum",
     .m_TreeName = "Power Spectral Densities",
     .m_Button = {"Power Spectral Densities...",
                  "Spectral Analysis\nSupports timestamps and continuous variables.",
                  "Timestamps, Continuous"},
     .m_HelpPage = 243,
     .m_Compute = CalcPowerSpectra,
     .m_CheckParameters = CheckPowerSpectra,
     .m_AddDefaults = AddSpectrumParameters},
    {.m_Type = T::Bursts,
     .m_FunctionName = "Burst Analysis",
     .m_ShortName = "Burst",
     .m_MenuText = "Burst Analysis...",
     .m_CommandId = CommandId::kBursts,
     .m_ContextCommandId = CommandId::kBursts,
     .m_DefaultsName = "Burst",
     .m_TreeName = "Burst Analysis",
     .m_Button = {"Burst Analysis...",
                  "Burst Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 211,
     .m_Compute = CalcBursts,
     .m_CheckParameters = CheckBursts,
     .m_AddDefaults = AddBurstParameters},
    {.m_Type = T::PrincipalComponents,
     .m_FunctionName = "Princ. Comp. An.",
     .m_ShortName = "PCA",
     .m_MenuText = "Principal Component Analysis...",
     .m_CommandId = CommandId::kPrincipalComponents,
     .m_ContextCommandId = CommandId::kPrincipalComponentsContext,
     .m_DefaultsName = "PCA",
     .m_TreeName = "Principal Component Analysis",
     .m_Button = {"Principal Component Analysis...",
                  "Principal Component Analysis of Rate Histograms\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 220,
     .m_Compute = CalcPCA,
     .m_CheckParameters = CheckPCA,
     .m_AddDefaults = AddPCAParameters},
    {.m_Type = T::PsthVsTime,
     .m_FunctionName = "PSTHvsTime",
     .m_ShortName = "PeriTime",
     .m_MenuText = "Perievent Hist. vs. Time...",
     .m_CommandId = CommandId::kPsthVsTime,
     .m_ContextCommandId = CommandId::kPsthVsTime,
     .m_DefaultsName = "PSTH Vs. Time",
     .m_TreeName = "Perievent Hist. vs. Time",
     .m_Button = {"Perievent Hist. vs. Time...",
                  "Perievent Histograms with Sliding Time Window\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 223,
     .m_Compute = CalcPSTHvsTime,
     .m_CheckParameters = CheckPSTHvsTime,
     .m_AddDefaults = AddPeriTimeParameters},
    {.m_Type = T::CorrWithContinuous,
     .m_FunctionName = "Corr. with Cont.",
     .m_ShortName = "CorrCont",
     .m_MenuText = "Correlations with Continuous Var...",
     .m_CommandId = CommandId::kCorrWithContinuous,
     .m_ContextCommandId = CommandId::kCorrWithContinuous,
     .m_DefaultsName = "Correlation with Cont. Variable",
     .m_TreeName = "Corr. with Cont. Variables",
     .m_Button = {"Corr. with Cont. Variables...",
                  "Correlations with Continuous Variables\nSupports timestamps and continuous variables.",
                  "Timestamps, Continuous"},
     .m_HelpPage = 245,
     .m_Compute = CalcCorrWithCont,
     .m_CheckParameters = CheckCorrWithCont,
     .m_AddDefaults = AddCorrContParameters},
    {.m_Type = T::Regularity,
     .m_FunctionName = "Regularity An.",
     .m_ShortName = "RegAnalysis",
     .m_MenuText = "Regularity Analysis...",
     .m_CommandId = CommandId::kRegularity,
     .m_ContextCommandId = CommandId::kRegularity,
     .m_DefaultsName = "Regularity",
     .m_TreeName = "Regularity Analysis",
     .m_Button = {"Regularity Analysis...",
                  "Analysis of Regularity of Firing after Stimulus\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 249,
     .m_Compute = CalcRegularity,
     .m_CheckParameters = CheckRegularity,
     .m_AddDefaults = AddRegularityParameters},
    {.m_Type = T::PlaceCells,
     .m_FunctionName = "Place Cell An",
     .m_ShortName = "PlaceCellAnalysis",
     .m_MenuText = "Place Cell Analysis...",
     .m_CommandId = CommandId::kPlaceCells,
     .m_ContextCommandId = CommandId::kPlaceCells,
     .m_DefaultsName = "Place Cell",
     .m_TreeName = "Place Cell Analysis",
     .m_Button = {"Place Cell Analysis...",
                  "Analysis of Cell Firing in 2D Space\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 263,
     .m_Compute = CalcPlaceCell,
     .m_CheckParameters = CheckPlaceCell,
     .m_AddDefaults = AddPlaceCellParameters},
    {.m_Type = T::ReverseCorrelation,
     .m_FunctionName = "Rev. Corr.",
     .m_ShortName = "MCor",
     .m_MenuText = "Reverse Correlation...",
     .m_CommandId = CommandId::kReverseCorrelation,
     .m_ContextCommandId = CommandId::kReverseCorrelation,
     .m_DefaultsName = "Reverse Correlation",
     .m_TreeName = "Reverse Correlation",
     .m_Button = {"Reverse Correlation...",
                  "Reverse Correlation Analysis for 2D Stimuli\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 266,
     .m_Compute = CalcReverseCorrelation,
     .m_CheckParameters = CheckReverseCorrelation,
     .m_AddDefaults = AddReverseCorrelationParameters},
    {.m_Type = T::EpochCounts,
     .m_FunctionName = "Epoch Counts",
     .m_ShortName = "Epochs",
     .m_MenuText = "Epoch Counts Analysis...",
     .m_CommandId = CommandId::kEpochCounts,
     .m_ContextCommandId = CommandId::kEpochCounts,
     .m_DefaultsName = "Epochs",
     .m_TreeName = "Epoch Counts",
     .m_Button = {"Epoch Counts...",
                  "Epoch Counts Analysis\nSupports timestamps only.",
                  "Timestamps"},
     .m_HelpPage = 398,
     .m_Compute = CalcEpochCounts,
     .m_CheckParameters = CheckEpochCounts,
     .m_AddDefaults = AddEpochParameters},
    {.m_Type = T::Coherence,
     .m_FunctionName = "Coherence Analysis",
     .m_ShortName = "Coherence",
     .m_MenuText = "Coherence Analysis...",
     .m_CommandId = CommandId::kCoherence,
     .m_ContextCommandId = CommandId::kCoherence,
     .m_DefaultsName = "Coherence",
     .m_TreeName = "Coherence Analysis",
     .m_Button = {"Coherence Analysis...",
                  "Coherence Analysis\nSupports timestamps and continuous variables.",
                  "Timestamps, Continuous"},
     .m_HelpPage = 399,
     .m_Compute = CalcCoherence,
     .m_CheckParameters = CheckCoherence,
     .m_AddDefaults = AddCoherenceParameters},
    {.m_Type = T::Spectrogram,
     .m_FunctionName = "Spectrograms",
     .m_ShortName = "Spectrogram",
     .m_MenuText = "Spectrograms...",
     .m_CommandId = CommandId::kSpectrogram,
     .m_ContextCommandId = CommandId::kSpectrogram,
     .m_DefaultsName = "Spectrogram",
     .m_TreeName = "Spectrograms",
     .m_Button = {"Spectrograms...",
                  "Spectrograms\nSupports timestamps and continuous variables.",
                  "Timestamps, Continuous"},
     .m_Compute = CalcSpectrogramAnalysis,
     .m_CheckParameters = CheckSpectrogramAnalysis,
     .m_AddDefaults = AddSpectrogramParameters},
    {.m_Type = T::PeriSpectrogram,
     .m_ShortName = "PeriSpectrogram",
     .m_DefaultsName = "Perievent Spectrogram",
     .m_Compute = CalcPeriSpectrogramAnalysis,
     .m_CheckParameters = CheckPeriSpectrogramAnalysis,
     .m_AddDefaults = AddPeriSpectrogramParameters},
};

// Compares each row's m_Type with its index, because GetAnalysisTypeInfo uses a type's number
// directly as the index. Swapping the Bursts (15) and PrincipalComponents (16) rows would put 16
// at index 15 and return false.
constexpr bool RowsInTypeOrder()
{
    for (int i = 0; i < kAnalysisTypeCount; ++i)
        if (AnalysisTypeNumber(kTypes[i].m_Type) != i)
            return false;
    return true;
}
// A new type needs its row at the index of its number. A row out of place stops the build here
// instead of handing callers another type's names and functions.
static_assert(RowsInTypeOrder(), "one row per analysis type, in the order of their numbers");

// Covers only the three function pointers. Names, command ids and help pages may be missing from a
// row, so code that reads those has to allow for it.
constexpr bool EveryRowComputesAndHasDefaults()
{
    for (const AnalysisTypeInfo& info : kTypes)
        if (!info.m_Compute || !info.m_CheckParameters || !info.m_AddDefaults)
            return false;
    return true;
}
static_assert(EveryRowComputesAndHasDefaults(),
              "each type names its computation, the check of its parameters and its default parameters");

// A row's command ids (0: none) are lines of the analysis types' group of
// platform/CommandIds.h, and no two rows share one: the menus and
// GetAnalysisTypeFromCommand find a type by its id. A row may give its
// context menu the id of its menu. The first id outside the group, 0 when
// none is:
constexpr int CommandIdOutsideTheGroup()
{
    // Both ids of a row are tested, since they can differ: the principal components row has one id
    // for the menu and another for the context menu. A 0 is skipped, as the last row gives no ids.
    for (const AnalysisTypeInfo& info : kTypes)
        for (int id : {info.m_CommandId, info.m_ContextCommandId})
            if (id != 0 && !CommandId::Contains(CommandId::kAnalysisTypes, id))
                return id;
    return 0;
}
static_assert(CommandIdOutsideTheGroup() == 0,
              "an analysis type's command id is not in the analysis types' group of platform/CommandIds.h: add a line "
              "there for it with kNextFreeCommandId");

// The first command id two rows share, 0 when none does.
constexpr int CommandIdOfTwoTypes()
{
    // j starts after i, so a row is never compared with itself and may repeat its own id in both
    // columns. Testing a against 0 is enough to keep two rows without ids from counting as a
    // clash, because a == b would make b 0 too.
    for (int i = 0; i < kAnalysisTypeCount; ++i)
        for (int j = i + 1; j < kAnalysisTypeCount; ++j)
            for (int a : {kTypes[i].m_CommandId, kTypes[i].m_ContextCommandId})
                for (int b : {kTypes[j].m_CommandId, kTypes[j].m_ContextCommandId})
                    if (a != 0 && a == b)
                        return a;
    return 0;
}
// GetAnalysisTypeFromCommand returns the first row that matches, so with a shared id the later of
// the two types could not be reached through that id.
static_assert(CommandIdOfTwoTypes() == 0,
              "two analysis types share a command id: take a free id from platform/CommandIds.h (a line of its own "
              "with kNextFreeCommandId)");

} // namespace

// Gives the row of a type number, or null outside 0..25, so an unchecked number can be passed but
// the result has to be tested. The pointer is into the constant table: it stays valid for the
// whole run and is not to be freed.
const AnalysisTypeInfo* GetAnalysisTypeInfo(int type)
{
    if (type < 0 || type >= kAnalysisTypeCount)
        return nullptr;
    return &kTypes[type];
}

// Goes through the int overload for its range test, since an AnalysisType made by a cast can hold
// a number without a row; such a value gives null as well.
const AnalysisTypeInfo* GetAnalysisTypeInfo(AnalysisType type)
{
    return GetAnalysisTypeInfo(AnalysisTypeNumber(type));
}

// Accepts any number. One outside the table gives an empty string instead of null, so the result
// can be put into text directly.
const char* GetAnalysisShortName(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    return info ? info->m_ShortName : "";
}

// Falls back to the short name for a type without a "Function" line: type 25 gives
// "PeriSpectrogram", while type 0 gives "Rate Hist." and not "Rate". Each row therefore needs a
// short name, which the compile-time checks do not cover.
const char* GetAnalysisName(const AnalysisTypeInfo& info)
{
    return info.m_FunctionName ? info.m_FunctionName : info.m_ShortName;
}

namespace {

// The numbers of the types whose row has the column, in type order.
template <typename Has>
std::vector<int> TypesWith(Has has)
{
    // The predicate may return a pointer, as both lambdas below do. The test is then for null and
    // not for text, so an empty name would still count as present.
    std::vector<int> types;
    for (const AnalysisTypeInfo& info : kTypes)
        if (has(info))
            types.push_back(AnalysisTypeNumber(info.m_Type));
    return types;
}

const std::vector<int>& FunctionLineTypes()
{
    // Built on the first call and kept; the rows are constant, so the list never goes stale and
    // references to it remain good.
    static const std::vector<int> types = TypesWith([](const AnalysisTypeInfo& info) { return info.m_FunctionName; });
    return types;
}

// The same mapping for buttons, chosen by the button text alone. It is a separate list because a
// row could have a "Function" name and no button, or the reverse; at present both lists hold types
// 0 to 24.
const std::vector<int>& ButtonTypes()
{
    static const std::vector<int> types = TypesWith([](const AnalysisTypeInfo& info) { return info.m_Button.m_Text; });
    return types;
}

// The n-th of the types, or -1.
int TypeAt(const std::vector<int>& types, int n)
{
    // The sign is tested before the cast, as a negative int would become a huge size_t. With 25
    // types, n = 24 gives the last one, and n = 25 or n = -1 gives -1.
    return n >= 0 && static_cast<size_t>(n) < types.size() ? types[static_cast<size_t>(n)] : -1;
}

} // namespace

// Joins the "Function" names in line order with a line break between two names and none at the
// end, so 25 names hold 24 breaks. GetAnalysisFunctionChoiceNumber counts breaks to recognise a
// list with one more line, so a trailing break here would upset it.
const std::string& GetAnalysisFunctionList()
{
    static const std::string list = [] {
        std::string text;
        for (int type : FunctionLineTypes()) {
            if (!text.empty())
                text += '\n';
            text += kTypes[type].m_FunctionName;
        }
        return text;
    }();
    return list;
}

int GetAnalysisFunctionLineCount()
{
    return static_cast<int>(FunctionLineTypes().size());
}

int GetAnalysisFunctionLine(int type)
{
    const std::vector<int>& types = FunctionLineTypes();
    for (size_t line = 0; line < types.size(); ++line)
        if (types[line] == type)
            return static_cast<int>(line);
    return -1;
}

// Gives -1 also for the extra line of a type without a "Function" name: which type that is depends
// on the parameter's own text, so GetAnalysisFunctionChoiceNumber settles it.
int GetAnalysisTypeOfFunctionLine(int line)
{
    return TypeAt(FunctionLineTypes(), line);
}

// Makes a "Function" parameter with the given type selected, in one of three ways: for an unknown
// number, a type with a line, or a type without one. Each call creates a new object and keeps no
// pointer to it, so the caller must take charge of it.
CPar* NewAnalysisFunctionChoice(int number)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(number);
    const std::string& lines = GetAnalysisFunctionList();
    // An unknown number becomes the index as it is, with no default put in its place. 40 names no
    // line, and GetAnalysisFunctionChoiceNumber returns such an index unchanged, so it does not
    // turn into another analysis.
    if (!info)
        return new CPar(ParamName::kFunction, number, lines.c_str());
    if (const int line = GetAnalysisFunctionLine(number); line >= 0)
        return new CPar(ParamName::kFunction, line, lines.c_str());
    // Works on a copy, because the shared list must keep its lines for other choices. For type 25
    // the copy gets "PeriSpectrogram" as its 26th line.
    std::string choices = lines;
    if (!choices.empty())
        choices += '\n';
    choices += info->m_ShortName;
    // The line count is the index of the line just added: with 25 lines before it, index 25. It
    // equals the type number 25 only through the present rows, so the reader goes by the name on
    // that line.
    return new CPar(ParamName::kFunction, GetAnalysisFunctionLineCount(), choices.c_str());
}

// Reads a type number back from a "Function" parameter. An ordinary line is settled by its index
// alone, whatever the parameter's own text says; the text is consulted only for the index just
// past the ordinary lines.
int GetAnalysisFunctionChoiceNumber(const CPar& function)
{
    const int index = function.m_IntValue;
    if (const int type = GetAnalysisTypeOfFunctionLine(index); type >= 0)
        return type;
    // The line after the lines: the short name of a type without one.
    const std::string& choices = function.GetChoiceList();
    const int lines = GetAnalysisFunctionLineCount();
    // The index alone is not enough: the list must really have the extra line, and 25 breaks mean
    // 26 lines. The plain list has 24, so index 25 with it has no name to read and is returned as
    // it stands.
    if (index == lines && std::count(choices.begin(), choices.end(), '\n') == lines) {
        // If there were no ordinary lines, the list would hold no break, and rfind's npos plus 1
        // wraps to 0, which takes the whole text.
        const std::string_view name = std::string_view(choices).substr(choices.rfind('\n') + 1);
        // Only types without a "Function" name are given an extra line, so only they are accepted.
        // An extra "Raster" would match nothing, though it is the short name of type 5.
        for (const AnalysisTypeInfo& info : kTypes)
            if (!info.m_FunctionName && name == info.m_ShortName)
                return AnalysisTypeNumber(info.m_Type);
    }
    // Negative or larger indexes, and an extra line whose name matches no row, come back
    // unchanged. The result can therefore lie outside 0..25, so test what GetAnalysisTypeInfo
    // gives for it before using a row.
    return index;
}

int GetAnalysisButtonCount()
{
    return static_cast<int>(ButtonTypes().size());
}

// Button numbers follow ButtonTypes, where a row without a button takes no number, so convert here
// even though the two agree for the present 25 buttons.
int GetAnalysisTypeOfButton(int button)
{
    return TypeAt(ButtonTypes(), button);
}

// Scans both id columns, so a command gives the same type from either menu: both ids of the
// principal components row give 16. The first match is the only one, as CommandIdOfTwoTypes has
// checked.
int GetAnalysisTypeFromCommand(int commandId)
{
    // 0 marks a missing id, and type 25 has none. Without this test a command id of 0 would match
    // that row and be taken for the perievent spectrogram.
    if (commandId == 0)
        return -1;
    for (const AnalysisTypeInfo& info : kTypes)
        if (info.m_CommandId == commandId || info.m_ContextCommandId == commandId)
            return AnalysisTypeNumber(info.m_Type);
    return -1;
}
