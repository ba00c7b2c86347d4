/*
 * Keeps the program's options in a profile store and reads them back, with one table that ties
 * each plain option's section and key to a member of CAppOptions. Loading and saving both walk
 * that table, so an entry added there is read and written without further code. Values that need
 * more than a fixed default (file associations, result file names, data folders, column widths)
 * are handled by hand in LoadOptions and SaveOptions, and CCoreOptions loads and saves itself
 * between them. Loading must fill the plain values first, because the folder checks and the
 * strobed format that follow depend on them. Two methods copy the Plexon and Neuralynx options
 * into the separate structures for those imports.
 */
#include "app/AppOptions.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <variant>

namespace {

using IntField = int CAppOptions::*;
using TextField = std::string CAppOptions::*;
using DoubleField = double CAppOptions::*;

// One stored option. Section and key together identify it, so a key may recur in different
// sections: "ImpAdc" stands under Spike2, NEV and Lynx, each with a member of its own.
struct OptionEntry {
  const char* section;
  // Part of the stored form: after a rename the old value is no longer found and the option falls
  // back to its default.
  const char* key;
  // The member's own type selects the alternative, and with it the profile call that reads or
  // writes it. A member of another type, such as bool, does not compile in the table until the
  // variant has an alternative for it.
  std::variant<IntField, TextField, DoubleField> field;
};

// The options read and written as plain values, in the order they are read.
// "FileAssociations", the folders, "ExcelBook", "PPTName" and the column widths
// need more than a default and are handled around this table.
const OptionEntry kOptions[] = {
    {"General", "ExcelSheet", &CAppOptions::m_ExcelSheet},
    {"General", "ExcelSummary", &CAppOptions::m_ExcelSummary},
    {"General", "WhatToExportToExcelFromJpsth", &CAppOptions::m_WhatToExportToExcelFromJpsth},
    {"General", "ExcelIncludeFname", &CAppOptions::m_ExcelIncludeFname},
    {"General", "ExcelIncludeHeaders", &CAppOptions::m_ExcelIncludeHeaders},
    {"General", "ExcelUseFirstEmptyRow", &CAppOptions::m_ExcelUseFirstEmptyRow},
    {"General", "m_ExcelTopLeft", &CAppOptions::m_ExcelTopLeft},
    {"General", "ExcelLiveBook", &CAppOptions::m_ExcelLiveBook},
    {"General", "MatlabDLLDir", &CAppOptions::m_MatlabDLLDir},
    {"General", "ML_StartupCommands", &CAppOptions::m_ML_StartupCommands},
    {"General", "PPTAddPath", &CAppOptions::m_PPTAddPath},
    {"General", "PPTAddPars", &CAppOptions::m_PPTAddPars},
    {"General", "m_PPTAddDate", &CAppOptions::m_PPTAddDate},
    {"General", "ShowToolTipsInGraphView", &CAppOptions::m_ShowToolTipsInGraphView},
    {"General", "ShowParPanel", &CAppOptions::m_ShowParPanel},
    {"General", "ShowAnalysesPanel", &CAppOptions::m_ShowAnalysesPanel},
    {"General", "FrameWidth", &CAppOptions::m_FrameWidth},
    {"General", "FrameHeight", &CAppOptions::m_FrameHeight},
    {"General", "FPS", &CAppOptions::m_FPS},
    {"General", "AVIName", &CAppOptions::m_AVIName},
    {"General", "AnimationTick", &CAppOptions::m_AnimationTick},
    {"General", "AnimationPixels", &CAppOptions::m_AnimationPixels},
    {"General", "TemplateSavePath", &CAppOptions::m_TemplateSavePath},
    {"General", "TemplateSaveSel", &CAppOptions::m_TemplateSaveSel},
    {"General", "ShowOnlyRegisteredExtensions", &CAppOptions::m_ShowOnlyRegisteredExtensions},
    {"General", "UseFixedInitialDataDir", &CAppOptions::m_UseFixedInitialDataDir},
    {"General", "DefFilter3", &CAppOptions::m_DefFilter3},
    {"General", "RunImmed", &CAppOptions::m_RunImmed},
    {"General", "DontShowVarSelWarning", &CAppOptions::m_DontShowVarSelWarning},
    {"General", "ApplySelToAll", &CAppOptions::m_ApplySelToAll},
    {"General", "TSFrequencyFromTextFileImportDialog", &CAppOptions::m_TSFrequencyFromTextFileImportDialog},
    {"General", "MergeGap", &CAppOptions::m_MergeGap},
    {"General", "MergeNoShift", &CAppOptions::m_MergeNoShift},
    {"General", "GeneratePixelDataFor1DView", &CAppOptions::m_GeneratePixelDataFor1DView},
    {"General", "FooterLoc", &CAppOptions::m_FooterLoc},
    {"General", "HeaderLoc", &CAppOptions::m_HeaderLoc},
    {"General", "WaitForCOMServerDelay", &CAppOptions::m_WaitForCOMServerDelay},
    {"General", "ContTextStart", &CAppOptions::m_ContTextStart},
    {"General", "ContTextStep", &CAppOptions::m_ContTextStep},
    {"GL", "m_DontShow3dMess", &CAppOptions::m_DontShow3dMess},
    {"GL", "BM_Size", &CAppOptions::m_BM_Size},
    {"Help", "SwitchHint", &CAppOptions::m_SwitchHint},
    {"Help", "BinsHint", &CAppOptions::m_BinsHint},
    {"Help", "Hints", &CAppOptions::m_Hints},
    {"UFF", "UFF", &CAppOptions::m_UFF},
    {"Spike2", "ImpAdc", &CAppOptions::m_Spike2ImpAdc},
    {"Spike2", "ImpUnsorted", &CAppOptions::m_Spike2ImpUnsorted},
    {"Spike2", "SelectEvents", &CAppOptions::m_Spike2SelectEvents},
    {"NEV", "ImpUnsorted", &CAppOptions::m_NevImpUnsorted},
    {"NEV", "ImpAdc", &CAppOptions::m_NevImpAdc},
    {"NEV", "Create_Events_ForID0", &CAppOptions::m_NevCreateEventsForID0},
    {"NEV", "Nev_Use_Neuroshare", &CAppOptions::m_NevUseNeuroshare},
    {"NEV", "Nev_Imp_SegmentEntities", &CAppOptions::m_NevImpSegmentEntities},
    {"NEV", "Nev_Imp_ContEntities", &CAppOptions::m_NevImpContEntities},
    {"NEV", "NevImportNeuronalEntities", &CAppOptions::m_NevImportNeuronalEntities},
    {"NEV", "NevCreateNeuronsForSegments", &CAppOptions::m_NevCreateNeuronsForSegments},
    {"NEV", "Nev_Neuroshare_DLL_Path", &CAppOptions::m_NevNeuroshareDllPath},
    {"Lynx", "LynxUseFirst2TimestampsToAdjContFreq", &CAppOptions::m_LynxUseFirst2TimestampsToAdjContFreq},
    {"Lynx", "ImpAdc", &CAppOptions::m_LynxImpAdc},
    {"Lynx", "LynxImpZero", &CAppOptions::m_LynxImpZero},
    {"Lynx", "LynxImportWaves", &CAppOptions::m_LynxImportWaves},
    {"Lynx", "LynxUseFileNameForMarker", &CAppOptions::m_LynxUseFileNameForMarker},
    {"Lynx", "LynxRes", &CAppOptions::m_LynxRes},
    {"Lynx", "LynxUseTT", &CAppOptions::m_LynxUseTT},
    {"Lynx", "LynxHeader", &CAppOptions::m_LynxHeader},
    {"Lynx", "LynxUseMinTSAsBeg", &CAppOptions::m_LynxUseMinTSAsBeg},
    {"MAP", "ZeroBeg", &CAppOptions::m_MapZeroBeg},
    {"MAP", "SameTime", &CAppOptions::m_MapSameTime},
    {"MAP", "AO_ImpWaves", &CAppOptions::m_AO_ImpWaves},
    {"MAP", "AO_CreateZeroFlagEvent", &CAppOptions::m_AO_CreateZeroFlagEvent},
    {"MAP", "AO_AddChanNumber", &CAppOptions::m_AO_AddChanNumber},
    {"MAP", "AO_ImpWavesFromMAP", &CAppOptions::m_AO_ImpWavesFromMAP},
    {"MAP", "AOCreateFlagOneEvent", &CAppOptions::m_AOCreateFlagOneEvent},
    {"ITC", "Imp_ITC_Waves", &CAppOptions::m_Imp_ITC_Waves},
    {"MCS", "Import_Waves", &CAppOptions::m_McsImportWaves},
    {"MCS", "Import_Cont", &CAppOptions::m_McsImportCont},
    {"MCS", "MoveABSuffix", &CAppOptions::m_McsMoveABSuffix},
    {"MCS", "UseChannel_ID", &CAppOptions::m_McsUseChannelID},
    {"MCS", "UseUnitIDs", &CAppOptions::m_McsUseUnitIDs},
    {"MCS", "CreateEventsForEmptyTriggers", &CAppOptions::m_McsCreateEventsForEmptyTriggers},
    {"Online", "CreateStrobed", &CAppOptions::m_CreateStrobed},
    {"Online", "OnlineSelAll", &CAppOptions::m_OnlineSelAll},
    {"Online", "Online_Pos_Data", &CAppOptions::m_OnlinePosData},
    {"Plexon", "Unsorted", &CAppOptions::m_PlxUnsorted},
    {"Plexon", "ImpSlow", &CAppOptions::m_PlxImpSlow},
    {"Plexon", "ImpWf", &CAppOptions::m_PlxImpWf},
    {"Plexon", "ImpADBig", &CAppOptions::m_PlxImpADBig},
    {"Plexon", "PlxExtractPositionData", &CAppOptions::m_PlxExtractPositionData},
    {"Plexon", "PLX_GenerateBitFields", &CAppOptions::m_PLX_GenerateBitFields},
    {"Plexon", "SE_Format", &CAppOptions::m_SE_Format},
    {"Plexon", "SE_Length", &CAppOptions::m_SE_Length},
    {"Plexon", "SE_Prefix", &CAppOptions::m_SE_Prefix},
    {"Plexon", "SE_Create", &CAppOptions::m_SE_Create},
    {"Plexon", "Plx_PreamplifierGain", &CAppOptions::m_Plx_PreamplifierGain},
    {"Plexon", "Plx_PreamplifierGain_NIDAQ", &CAppOptions::m_Plx_PreamplifierGain_NIDAQ},
    {"Plexon", "Plx_Position_Latency", &CAppOptions::m_Plx_Position_Latency},
    {"DW", "Unsorted", &CAppOptions::m_DwUnsorted},
    {"DW", "ImpPos", &CAppOptions::m_DwImpPos},
    {"DW", "ImpCont", &CAppOptions::m_DwImpCont},
    {"DW", "NoWarning", &CAppOptions::m_DwNoWarning},
    {"DW", "EVSpike", &CAppOptions::m_DwEVSpike},
    {"DW", "EV0", &CAppOptions::m_DwEV0},
    {"DataImport", "ZeroUnits", &CAppOptions::m_ZeroUnits},
    {"TextImport", "InTicks", &CAppOptions::m_TextImportInTicks},
    {"TextImport", "DefType", &CAppOptions::m_TextImportDefType},
    {"TextExport", "InclNames", &CAppOptions::m_TextExportInclNames},
    {"Plexon Client", "UpdateInt", &CAppOptions::m_UpdateInt},
    {"Plexon Client", "ResetIntDouble", &CAppOptions::m_ResetIntDouble},
    {"Plexon Client", "ResetType", &CAppOptions::m_ResetType},
    {"Plexon Client", "ResetEvent", &CAppOptions::m_ResetEvent},
    {"Plexon Client", "ResetStrobe", &CAppOptions::m_ResetStrobe},
    {"Plexon Client", "LibraryFolder", &CAppOptions::m_PlexonClientLibraryFolder},
    {"Page", "HLeft", &CAppOptions::m_HLeft},
    {"Page", "HCenter", &CAppOptions::m_HCenter},
    {"Page", "HRight", &CAppOptions::m_HRight},
    {"Page", "FLeft", &CAppOptions::m_FLeft},
    {"Page", "FCenter", &CAppOptions::m_FCenter},
    {"Page", "FRight", &CAppOptions::m_FRight},
};

// Writes one table entry from the member it points to. The branches match the three alternatives
// of the variant; a fourth would need a branch here and one in the loop of LoadOptions, or its
// options would be skipped without a message.
void WriteEntry(const OptionEntry& e, const CAppOptions& o, IProfileStore& profile) {
  // get_if gives a pointer to the stored member pointer, or null when the entry holds another
  // type, hence the double step o.*(*f).
  if (auto f = std::get_if<IntField>(&e.field))
    profile.WriteProfileInt(e.section, e.key, o.*(*f));
  else if (auto t = std::get_if<TextField>(&e.field))
    profile.WriteProfileString(e.section, e.key, o.*(*t));
  else if (auto d = std::get_if<DoubleField>(&e.field))
    profile.WriteProfileDouble(e.section, e.key, o.*(*d));
}

// True for an existing directory, also one reached through a symbolic link; an empty path or a
// plain file gives false.
bool FolderExists(const std::string& path) {
  // With an error code is_directory does not throw on a file system error, so a folder that cannot
  // be examined counts as absent and loading goes on.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

} // namespace

// The format string is derived from the two members and has no entry in the table. Whoever changes
// m_SE_Format or m_SE_Length must call this afterwards, as LoadOptions does, or the string keeps
// describing the old values.
void CAppOptions::UpdateStrobedFormat() { m_SEFormatString = MakeStrobedFieldFormat(m_SE_Format, m_SE_Length); }

// Returns a copy, so later changes to the options do not reach an import that already has its own.
// It covers every entry of the "Plexon" section; a new one there has to be added here as well to
// reach the import.
CPlexonImportOptions CAppOptions::PlexonImportOptions() const {
  CPlexonImportOptions o;
  o.m_Unsorted = m_PlxUnsorted;
  o.m_ImpSlow = m_PlxImpSlow;
  o.m_ImpWf = m_PlxImpWf;
  o.m_ImpADBig = m_PlxImpADBig;
  o.m_PlxExtractPositionData = m_PlxExtractPositionData;
  o.m_PLX_GenerateBitFields = m_PLX_GenerateBitFields;
  o.m_SE_Create = m_SE_Create;
  o.m_SE_Prefix = m_SE_Prefix;
  // Length and format go over as the raw settings; the derived m_SEFormatString is not passed.
  o.m_SE_Length = m_SE_Length;
  o.m_SE_Format = m_SE_Format;
  o.m_Plx_PreamplifierGain = m_Plx_PreamplifierGain;
  o.m_Plx_PreamplifierGain_NIDAQ = m_Plx_PreamplifierGain_NIDAQ;
  o.m_Plx_Position_Latency = m_Plx_Position_Latency;
  return o;
}

// Works as PlexonImportOptions does, for the entries of the "Lynx" section.
CNeuralynxOptions CAppOptions::NeuralynxImportOptions() const {
  CNeuralynxOptions o;
  o.m_LynxHeader = m_LynxHeader;
  o.m_LynxUseTT = m_LynxUseTT;
  o.m_LynxImpZero = m_LynxImpZero;
  // The one member whose name differs between the two types: the application has several ImpAdc
  // options and tells them apart by a prefix.
  o.m_ImpAdc = m_LynxImpAdc;
  o.m_LynxImportWaves = m_LynxImportWaves;
  o.m_LynxRes = m_LynxRes;
  o.m_LynxUseFirst2TimestampsToAdjContFreq = m_LynxUseFirst2TimestampsToAdjContFreq;
  o.m_LynxUseFileNameForMarker = m_LynxUseFileNameForMarker;
  o.m_LynxUseMinTSAsBeg = m_LynxUseMinTSAsBeg;
  return o;
}

// Writes just the table entries of the named sections and leaves the rest of the profile as it
// was. Names must match in full, so "Plexon" does not include "Plexon Client", and an unknown name
// writes nothing. Values outside the table, such as "ExcelBook" or the column widths, are not
// written even when their section is named; they need SaveOptions.
void SaveOptionSections(const CAppOptions& o, IProfileStore& profile,
                        std::initializer_list<std::string_view> sections) {
  for (const OptionEntry& e : kOptions)
    if (std::find(sections.begin(), sections.end(), std::string_view(e.section)) != sections.end())
      WriteEntry(e, o, profile);
}

// Reads the text that FormatFileAssociations writes: extension and type in turn, each followed by
// a bar. "NTS|26|ABF|27|" splits into four tokens and gives two pairs.
std::vector<FileAssoc> ParseFileAssociations(const std::string& text) {
  std::vector<std::string> tokens;
  size_t start = 0;
  // A bar at the very end leaves start equal to the size, so no empty token follows it. An empty
  // token between two bars is kept, which holds the pairs in step: "A||B|2|" gives A with type 0
  // and B with type 2.
  while (start < text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      tokens.push_back(text.substr(start));
      break;
    }
    tokens.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileAssoc> table;
  // Takes tokens two at a time; a last extension without a type is dropped. Writing i + 1 on the
  // left avoids the unsigned wrap that size() - 1 would have with no tokens.
  for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
    // The type reads as a decimal integer; a type that is no number reads 0.
    int type = 0;
    const std::string& t = tokens[i + 1];
    const char* p = t.c_str();
    // from_chars does not skip leading blanks itself. The terminating null of c_str ends this loop
    // when the token is all blanks.
    while (*p == ' ' || *p == '\t')
      ++p;
    // On failure, also for a number too large for int, type keeps its 0. Characters after the
    // digits are ignored, so "26x" reads 26.
    std::from_chars(p, t.c_str() + t.size(), type);
    table.push_back({tokens[i], type});
  }
  // Compares exactly, case included: an entry "nts" does not count as "NTS".
  auto has = [&](const char* ext) {
    for (const FileAssoc& a : table)
      if (a.m_Extension == ext)
        return true;
    return false;
  };
  // Types added after the text form was first stored.
  if (!has("NTS"))
    table.push_back({"NTS", 26});
  // Added only when absent, so a type the stored text gives for the extension is kept. An entry
  // removed from the table comes back at the next load for the same reason.
  if (!has("ABF"))
    table.push_back({"ABF", 27});
  return table;
}

// The inverse of ParseFileAssociations. Nothing is escaped, so an extension must not contain a
// bar, which would shift all pairs after it. An empty table gives an empty text, which LoadOptions
// reads as the default table.
std::string FormatFileAssociations(const std::vector<FileAssoc>& table) {
  std::string text;
  for (const FileAssoc& a : table)
    text += a.m_Extension + "|" + std::to_string(a.m_ImportFileType) + "|";
  return text;
}

// Fills all three targets from the profile, which it does not change: corrected folders and widths
// reach the store only with the next save.
void LoadOptions(CAppOptions& o, std::vector<FileAssoc>& fileAssoc, CCoreOptions& core,
                 const IProfileStore& profile, const CAppFolders& folders) {
  // Defaults come from a fresh object and not from o, so a missing key resets an option even when
  // o already held another value.
  const CAppOptions defaults;

  std::string assoc = profile.GetProfileString("General", "FileAssociations", "");
  // A missing key and an empty text both mean nothing is stored, and the default table is used.
  fileAssoc = assoc.empty() ? DefaultFileAssociations() : ParseFileAssociations(assoc);

  // Read apart from the table because the fallback depends on the user's folder. The name is
  // appended directly, so m_UserFolder must end with a separator.
  o.m_ExcelBook = profile.GetProfileString("General", "ExcelBook", "");
  if (o.m_ExcelBook.empty())
    o.m_ExcelBook = folders.m_UserFolder + "VelmoraResults.xls";
  o.m_PPTName = profile.GetProfileString("General", "PPTName", "");
  if (o.m_PPTName.empty())
    o.m_PPTName = folders.m_UserFolder + "VelmoraJournal.ppt";

  // Must come before the folder checks below, which test and replace the script and template
  // folders loaded here.
  core.Load(profile);
  for (const OptionEntry& e : kOptions) {
    if (auto f = std::get_if<IntField>(&e.field))
      o.*(*f) = profile.GetProfileInt(e.section, e.key, defaults.*(*f));
    else if (auto t = std::get_if<TextField>(&e.field))
      o.*(*t) = profile.GetProfileString(e.section, e.key, defaults.*(*t));
    else if (auto d = std::get_if<DoubleField>(&e.field))
      o.*(*d) = profile.GetProfileDouble(e.section, e.key, defaults.*(*d));
  }

  // Folders: a stored folder that is gone falls back to the user's default one
  // when that exists.
  o.m_LastDataDir = profile.GetProfileString("General", "LastDataDir", folders.m_HomeFolder);
  // Not checked for existence here; if it is used as the data folder, the check on m_LastDataDir
  // catches it.
  o.m_InitialDataDir = profile.GetProfileString("General", "InitialDataDir", folders.m_HomeFolder);
  const std::string defScripts = folders.m_UserFolder + "Scripts/";
  const std::string defTemplates = folders.m_UserFolder + "Templates/";
  // When neither folder exists the stored path stays as it is.
  if (!FolderExists(core.m_ScriptDir) && FolderExists(defScripts))
    core.m_ScriptDir = defScripts;
  // With nothing stored the default is taken even if that folder does not exist yet, unlike the
  // script folder, which changes only to an existing one.
  if (profile.GetProfileString("General", "TemplateDir", "").empty())
    core.m_TemplateDir = defTemplates;
  if (!FolderExists(core.m_TemplateDir) && FolderExists(defTemplates))
    core.m_TemplateDir = defTemplates;
  // Needs the flag from the table loop above. A fixed folder replaces the last one used, before
  // the check that follows.
  if (o.m_UseFixedInitialDataDir && !o.m_InitialDataDir.empty())
    o.m_LastDataDir = o.m_InitialDataDir;
  // Last of the folder steps, so it also covers a fixed folder that is gone: m_LastDataDir first
  // takes that path, then the home folder, while m_InitialDataDir keeps the path for later. The
  // home folder itself is not checked.
  if (!FolderExists(o.m_LastDataDir))
    o.m_LastDataDir = folders.m_HomeFolder;

  // The timer cannot run outside the options dialog's range.
  o.m_UpdateInt = std::clamp(o.m_UpdateInt, 10, 10000000);
  // After the table loop, since it builds on the format and length read there.
  o.UpdateStrobedFormat();
  for (int i = 0; i < 8; ++i) {
    // Keys run from "ColumnWidth0" to "ColumnWidth7"; SaveOptions uses the same names and count.
    int w = profile.GetProfileInt("VariablesView", "ColumnWidth" + std::to_string(i), defaults.m_ColumnWidth[i]);
    // Zero, negative and very small widths become 10, so a column cannot vanish: 4 loads as 10,
    // 120 stays. There is no upper limit.
    o.m_ColumnWidth[i] = w < 10 ? 10 : w;
  }
}

// Writes the complete set, including defaults filled in while loading: an "ExcelBook" that was
// empty is stored from then on as the full path in the user's folder.
void SaveOptions(const CAppOptions& o, const std::vector<FileAssoc>& fileAssoc, const CCoreOptions& core,
                 IProfileStore& profile) {
  profile.WriteProfileString("General", "FileAssociations", FormatFileAssociations(fileAssoc));
  profile.WriteProfileString("General", "ExcelBook", o.m_ExcelBook);
  profile.WriteProfileString("General", "PPTName", o.m_PPTName);
  // Each value that LoadOptions reads outside the table needs its own write here, under the same
  // section and key, or a change to it is lost at the next start.
  profile.WriteProfileString("General", "LastDataDir", o.m_LastDataDir);
  profile.WriteProfileString("General", "InitialDataDir", o.m_InitialDataDir);
  core.Save(profile);
  for (const OptionEntry& e : kOptions)
    WriteEntry(e, o, profile);
  for (int i = 0; i < 8; ++i)
    profile.WriteProfileInt("VariablesView", "ColumnWidth" + std::to_string(i), o.m_ColumnWidth[i]);
}
