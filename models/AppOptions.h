#pragma once
#include "io/ReaderOptions.h"
#include "platform/AppServices.h"
#include "platform/Options.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Every option that outlives a run, with its default, beside those the core
// reads (CCoreOptions) and the extension table. Loaded once at start, written
// once at exit; dialogs change the fields in between. The options of the
// readers, the merge and the Plexon online client live in m_Import, which
// every open is handed; the option rows bind its fields directly.
struct CAppOptions {
  CAppOptions() { m_Import.m_Text.m_FirstLineHoldsNames = 1; }

  ImportOptions m_Import;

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
  int m_GeneratePixelDataFor1DView = 1;
  double m_FooterLoc = 0.35;
  double m_HeaderLoc = 0.35;
  int m_WaitForCOMServerDelay = 30000;
  // "GL", "Analysis", "Help", "UFF"
  int m_DontShow3dMess = 0;
  double m_BM_Size = 4.0;
  int m_SwitchHint = 1;
  int m_BinsHint = 1;
  int m_Hints = 1;
  int m_UFF = 0;
  // The import options that no reader takes ("Spike2", "ITC", "TextImport",
  // "TextExport").
  int m_Spike2ImpUnsorted = kSpike2ImpUnsorted.def;
  int m_Imp_ITC_Waves = kImpItcWaves.def;
  int m_TextImportDefType = kTextImportDefType.def;
  int m_TextExportInclNames = kTextExportInclNames.def;
  // "XPos" and "YPos" of "Plexon Client" are read by the core (CCoreOptions).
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
  // The fields of the import options (m_Import and the four above), bound to
  // their descriptors (through a const struct, to be read only).
  OptionBindings ImportBindings() const;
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

// "FileAssociations" text form: "EXT|type|EXT|type|...". Parsing appends
// the default extensions marked added later (platform/FileTypeCodes.h) that
// the text lacks, in their order.
std::vector<FileAssoc> ParseFileAssociations(const std::string& text);
std::string FormatFileAssociations(const std::vector<FileAssoc>& table);
