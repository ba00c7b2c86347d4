#pragma once
#include "io/import/neuralynx/NeuralynxReader.h"
#include "io/import/plexon/PlexonOptions.h"
#include "io/online/PlexonOnlineOptions.h"
#include "platform/AppServices.h"
#include "platform/Options.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Every option that outlives a run, with its default, beside those the core
// reads (CCoreOptions) and the extension table. Loaded once at start, written
// once at exit; dialogs change the fields in between.
struct CAppOptions {
  // "General"
  std::string m_ExcelBook;
  std::string m_ExcelSheet = "Results from Qel";
  int m_ExcelSummary = 0;
  int m_WhatToExportToExcelFromJpsth = 0;
  int m_ExcelIncludeFname = 0;
  int m_ExcelIncludeHeaders = 1;
  int m_ExcelUseFirstEmptyRow = 0;
  std::string m_ExcelTopLeft = "A1";
  // The live link's session workbook; a relative name lies in the documents folder.
  std::string m_ExcelLiveBook = "VelmoraLive.xlsx";
  std::string m_MatlabDLLDir;
  std::string m_ML_StartupCommands;
  std::string m_PPTName;
  int m_PPTAddPath = 1;
  int m_PPTAddPars = 1;
  int m_PPTAddDate = 1;
  int m_ShowToolTipsInGraphView = 1;
  int m_ShowParPanel = 1;
  int m_ShowAnalysesPanel = 1;
  int m_FrameWidth = 800;
  int m_FrameHeight = 600;
  int m_FPS = 20;
  std::string m_AVIName;
  int m_AnimationTick = 10;
  int m_AnimationPixels = 1;
  int m_TemplateSavePath = 0;
  int m_TemplateSaveSel = 0;
  int m_ShowOnlyRegisteredExtensions = 0;
  std::string m_LastDataDir;
  std::string m_InitialDataDir;
  int m_UseFixedInitialDataDir = 0;
  int m_DefFilter3 = 0;
  int m_RunImmed = 0;
  int m_DontShowVarSelWarning = 1;
  int m_ApplySelToAll = 1;
  double m_TSFrequencyFromTextFileImportDialog = 40000.0;
  double m_MergeGap = 1.0;
  int m_MergeNoShift = 0;
  int m_GeneratePixelDataFor1DView = 1;
  double m_FooterLoc = 0.35;
  double m_HeaderLoc = 0.35;
  int m_WaitForCOMServerDelay = 30000;
  double m_ContTextStart = 0.0;
  double m_ContTextStep = 0.001;
  // "GL", "Analysis", "Help", "UFF"
  int m_DontShow3dMess = 0;
  double m_BM_Size = 4.0;
  int m_SwitchHint = 1;
  int m_BinsHint = 1;
  int m_Hints = 1;
  int m_UFF = 0;
  // "Spike2"
  int m_Spike2ImpAdc = kSpike2ImpAdc.def;
  int m_Spike2ImpUnsorted = kSpike2ImpUnsorted.def;
  int m_Spike2SelectEvents = kSpike2SelectEvents.def;
  // "NEV"
  int m_NevImpUnsorted = kNevImpUnsorted.def;
  int m_NevImpAdc = kNevImpAdc.def;
  int m_NevCreateEventsForID0 = kNevCreateEventsForID0.def;
  int m_NevUseNeuroshare = kNevUseNeuroshare.def;
  int m_NevImpSegmentEntities = kNevImpSegmentEntities.def;
  int m_NevImpContEntities = kNevImpContEntities.def;
  int m_NevImportNeuronalEntities = kNevImportNeuronalEntities.def;
  int m_NevCreateNeuronsForSegments = kNevCreateNeuronsForSegments.def;
  std::string m_NevNeuroshareDllPath = kNevNeuroshareDllPath.def;
  // "Lynx"
  int m_LynxUseFirst2TimestampsToAdjContFreq = kLynxUseFirst2TimestampsToAdjContFreq.def;
  int m_LynxImpAdc = kLynxImpAdc.def;
  int m_LynxImpZero = kLynxImpZero.def;
  int m_LynxImportWaves = kLynxImportWaves.def;
  int m_LynxUseFileNameForMarker = kLynxUseFileNameForMarker.def;
  int m_LynxRes = kLynxRes.def;
  int m_LynxUseTT = kLynxUseTT.def;
  int m_LynxHeader = kLynxHeader.def;
  int m_LynxUseMinTSAsBeg = kLynxUseMinTSAsBeg.def;
  // "MAP"
  int m_MapZeroBeg = kMapZeroBeg.def;
  int m_MapSameTime = kMapSameTime.def;
  int m_AO_ImpWaves = kAoImpWaves.def;
  int m_AO_CreateZeroFlagEvent = kAoCreateZeroFlagEvent.def;
  int m_AO_AddChanNumber = kAoAddChanNumber.def;
  int m_AO_ImpWavesFromMAP = kAoImpWavesFromMAP.def;
  int m_AOCreateFlagOneEvent = kAoCreateFlagOneEvent.def;
  // "ITC", "MCS"
  int m_Imp_ITC_Waves = kImpItcWaves.def;
  int m_McsImportWaves = kMcsImportWaves.def;
  int m_McsImportCont = kMcsImportCont.def;
  int m_McsMoveABSuffix = kMcsMoveABSuffix.def;
  int m_McsUseChannelID = kMcsUseChannelID.def;
  int m_McsUseUnitIDs = kMcsUseUnitIDs.def;
  int m_McsCreateEventsForEmptyTriggers = kMcsCreateEventsForEmptyTriggers.def;
  // "Online", "Operations"
  int m_CreateStrobed = kOnlineCreateStrobed.def;
  int m_OnlineSelAll = kOnlineSelAll.def;
  int m_OnlinePosData = kOnlinePosData.def;
  // "Plexon"
  int m_PlxUnsorted = kPlxUnsorted.def;
  int m_PlxImpSlow = kPlxImpSlow.def;
  int m_PlxImpWf = kPlxImpWf.def;
  int m_PlxImpADBig = kPlxImpADBig.def;
  int m_PlxExtractPositionData = kPlxExtractPositionData.def;
  int m_PLX_GenerateBitFields = kPlxGenerateBitFields.def;
  int m_SE_Format = kPlxSEFormat.def;
  int m_SE_Length = kPlxSELength.def;
  std::string m_SE_Prefix = kPlxSEPrefix.def;
  int m_SE_Create = kPlxSECreate.def;
  int m_Plx_PreamplifierGain = kPlxPreamplifierGain.def;
  int m_Plx_PreamplifierGain_NIDAQ = kPlxPreamplifierGainNidaq.def;
  double m_Plx_Position_Latency = kPlxPositionLatency.def;
  // "DW", "DataImport", "TextImport", "TextExport"
  int m_DwUnsorted = kDwUnsorted.def;
  int m_DwImpPos = kDwImpPos.def;
  int m_DwImpCont = kDwImpCont.def;
  int m_DwNoWarning = kDwNoWarning.def;
  int m_DwEVSpike = kDwEVSpike.def;
  int m_DwEV0 = kDwEV0.def;
  int m_ZeroUnits = kZeroUnits.def;
  int m_TextImportInTicks = 0;
  int m_TextImportDefType = kTextImportDefType.def;
  int m_TextExportInclNames = kTextExportInclNames.def;
  // "Plexon Client"
  int m_UpdateInt = kPlxClientUpdateInt.def;
  double m_ResetIntDouble = kPlxClientResetIntDouble.def;
  int m_ResetType = kPlxClientResetType.def;
  int m_ResetEvent = kPlxClientResetEvent.def;
  int m_ResetStrobe = kPlxClientResetStrobe.def;
  // Folder of libPlexClient.so; empty: the program's folder.
  std::string m_PlexonClientLibraryFolder = kPlxClientLibraryFolder.def;
  // "XPos" and "YPos" of this section are read by the core (CCoreOptions).
  // "Page"
  std::string m_HLeft = "<Date>";
  std::string m_HCenter;
  std::string m_HRight = "<Time>";
  std::string m_FLeft = "File: <FilePath>";
  std::string m_FCenter;
  std::string m_FRight = "Page 1/1";
  // "VariablesView"
  int m_ColumnWidth[8] = {30, 100, 140, 110, 100, 16, 240, 180};

  // Derived: printf format of strobed-event names, e.g. "%05d" (at most
  // kMaxSEDigits digits).
  std::string m_SEFormatString = "%05d";
  static constexpr int kMaxSEDigits = kMaxStrobedDigits;

  void UpdateStrobedFormat();
  // The fields of the readers' options, bound to their descriptors (through
  // a const struct, to be read only).
  OptionBindings ImportBindings() const;
  // The "Plexon" options as the readers take them.
  CPlexonImportOptions PlexonImportOptions() const;
  // The "Lynx" options as the Neuralynx readers take them.
  CNeuralynxOptions NeuralynxImportOptions() const;
};

// Where defaults that name folders and files point to.
struct CAppFolders {
  std::string m_ProgramFolder; // read-only program data, ends with '/'
  std::string m_UserFolder;    // per-user data (Templates/, Scripts/, results), ends with '/'
  std::string m_HomeFolder;    // default folder of file dialogs, ends with '/'
};

// Reads every option (missing or unreadable values give the defaults): the
// extension table, the core's options and the application's.
void LoadOptions(CAppOptions& o, std::vector<FileAssoc>& fileAssoc, CCoreOptions& core,
                 const IProfileStore& profile, const CAppFolders& folders);
// Writes every option back, "FileAssociations" first.
void SaveOptions(const CAppOptions& o, const std::vector<FileAssoc>& fileAssoc, const CCoreOptions& core,
                 IProfileStore& profile);

// Writes the plain options of the named sections at once, for readers that
// take them from the store rather than from the application.
void SaveOptionSections(const CAppOptions& o, IProfileStore& profile, std::initializer_list<std::string_view> sections);

// "FileAssociations" text form: "EXT|type|EXT|type|...".
std::vector<FileAssoc> ParseFileAssociations(const std::string& text);
std::string FormatFileAssociations(const std::vector<FileAssoc>& table);
