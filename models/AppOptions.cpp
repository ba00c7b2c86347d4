/*
 * Moves the application's options between the profile store and CAppOptions, and converts the
 * table of file extensions to and from its text form. Plain values go through kOptions, which
 * LoadOptions and SaveOptions both walk, and import options go through the bindings from
 * ImportBindings. Values that need a folder, a range or a fallback are treated by hand in
 * LoadOptions after the raw values are read, since they correct what was read.
 */
#include "models/AppOptions.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <variant>

#include "platform/FileTypeCodes.h"

namespace {

using IntField = int CAppOptions::*;
using TextField = std::string CAppOptions::*;
using DoubleField = double CAppOptions::*;

// The pointer to member names a field without an object, so LoadOptions can apply one entry to
// both the defaults and the target. The variant's type decides which profile call is used.
struct OptionEntry {
  const char* section;
  const char* key;
  std::variant<IntField, TextField, DoubleField> field;
};

// The options read and written as plain values, in the order they are read;
// the import options follow them (CAppOptions::ImportBindings).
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
    {"General", "GeneratePixelDataFor1DView", &CAppOptions::m_GeneratePixelDataFor1DView},
    {"General", "FooterLoc", &CAppOptions::m_FooterLoc},
    {"General", "HeaderLoc", &CAppOptions::m_HeaderLoc},
    {"General", "WaitForCOMServerDelay", &CAppOptions::m_WaitForCOMServerDelay},
    {"GL", "m_DontShow3dMess", &CAppOptions::m_DontShow3dMess},
    {"GL", "BM_Size", &CAppOptions::m_BM_Size},
    {"Help", "SwitchHint", &CAppOptions::m_SwitchHint},
    {"Help", "BinsHint", &CAppOptions::m_BinsHint},
    {"Help", "Hints", &CAppOptions::m_Hints},
    {"UFF", "UFF", &CAppOptions::m_UFF},
    {"Page", "HLeft", &CAppOptions::m_HLeft},
    {"Page", "HCenter", &CAppOptions::m_HCenter},
    {"Page", "HRight", &CAppOptions::m_HRight},
    {"Page", "FLeft", &CAppOptions::m_FLeft},
    {"Page", "FCenter", &CAppOptions::m_FCenter},
    {"Page", "FRight", &CAppOptions::m_FRight},
};

void WriteEntry(const OptionEntry& e, const CAppOptions& o, IProfileStore& profile) {
  if (auto f = std::get_if<IntField>(&e.field))
    profile.WriteProfileInt(e.section, e.key, o.*(*f));
  else if (auto t = std::get_if<TextField>(&e.field))
    profile.WriteProfileString(e.section, e.key, o.*(*t));
  else if (auto d = std::get_if<DoubleField>(&e.field))
    profile.WriteProfileDouble(e.section, e.key, o.*(*d));
}

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing. An empty path counts as missing too.
bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

} // namespace

// m_SEFormatString is derived and not stored, so this must run again after m_SE_Format or
// m_SE_Length changes. LoadOptions calls it once the import options are read.
void CAppOptions::UpdateStrobedFormat() {
  m_SEFormatString = MakeStrobedFieldFormat(m_Import.m_Plexon.m_SE_Format, m_Import.m_Plexon.m_SE_Length);
}

OptionBindings CAppOptions::ImportBindings() const {
  // Bindings of a const struct are only read from.
  auto& o = const_cast<CAppOptions&>(*this);
  // The four fields outside m_Import are appended so that loading and saving treat them like the
  // rest. LoadOptions writes through these bindings, which is valid because its object is not
  // const.
  OptionBindings all = o.m_Import.Bindings();
  for (const OptionBinding& b : {BindOption(kSpike2ImpUnsorted, o.m_Spike2ImpUnsorted),
                                 BindOption(kImpItcWaves, o.m_Imp_ITC_Waves),
                                 BindOption(kTextImportDefType, o.m_TextImportDefType),
                                 BindOption(kTextExportInclNames, o.m_TextExportInclNames)})
    all.push_back(b);
  return all;
}

// Cuts the text at the bars, then pairs the tokens: "ABC|3|XYZ|7|" gives ABC with 3 and XYZ with
// 7. A bar at the very end adds no empty token, and text without one keeps its last token.
std::vector<FileAssoc> ParseFileAssociations(const std::string& text) {
  std::vector<std::string> tokens;
  size_t start = 0;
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
  // Stops at the last full pair, so an extension without a type is dropped.
  for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
    // The type reads as a decimal integer; a type that is no number reads 0.
    int type = 0;
    const std::string& t = tokens[i + 1];
    const char* p = t.c_str();
    // from_chars does not skip blanks itself. When it finds no number, or one too large for int,
    // it leaves type at 0.
    while (*p == ' ' || *p == '\t')
      ++p;
    std::from_chars(p, t.c_str() + t.size(), type);
    table.push_back({tokens[i], type});
  }
  auto has = [&](const char* ext) {
    for (const FileAssoc& a : table)
      if (a.m_Extension == ext)
        return true;
    return false;
  };
  // A table stored before an extension was added lacks it: it joins at the end.
  for (const ExtensionRow& row : kDefaultExtensions)
    if (row.m_AddedLater && !has(row.m_Extension))
      table.push_back({row.m_Extension, static_cast<int>(row.m_Code)});
  return table;
}

// Writes the form ParseFileAssociations reads, with a bar after the last type as well. An
// extension that held a bar itself would shift the pairs after it.
std::string FormatFileAssociations(const std::vector<FileAssoc>& table) {
  std::string text;
  for (const FileAssoc& a : table)
    text += a.m_Extension + "|" + std::to_string(a.m_ImportFileType) + "|";
  return text;
}

void LoadOptions(CAppOptions& o, std::vector<FileAssoc>& fileAssoc, CCoreOptions& core,
                 const IProfileStore& profile, const CAppFolders& folders) {
  // A fresh object supplies the defaults, so a missing key does not keep whatever o held before
  // the call.
  const CAppOptions defaults;

  std::string assoc = profile.GetProfileString("General", "FileAssociations", "");
  fileAssoc = assoc.empty() ? DefaultFileAssociations() : ParseFileAssociations(assoc);

  // These defaults depend on the user's folder, which a table of fixed values cannot express. An
  // empty stored name is treated like a missing one.
  o.m_ExcelBook = profile.GetProfileString("General", "ExcelBook", "");
  if (o.m_ExcelBook.empty())
    o.m_ExcelBook = folders.m_UserFolder + "VelmoraResults.xlsx"; // the workbook as it is written
  o.m_PPTName = profile.GetProfileString("General", "PPTName", "");
  if (o.m_PPTName.empty())
    o.m_PPTName = folders.m_UserFolder + "VelmoraJournal.ppt";

  core.Load(profile);
  for (const OptionEntry& e : kOptions) {
    if (auto f = std::get_if<IntField>(&e.field))
      o.*(*f) = profile.GetProfileInt(e.section, e.key, defaults.*(*f));
    else if (auto t = std::get_if<TextField>(&e.field))
      o.*(*t) = profile.GetProfileString(e.section, e.key, defaults.*(*t));
    else if (auto d = std::get_if<DoubleField>(&e.field))
      o.*(*d) = profile.GetProfileDouble(e.section, e.key, defaults.*(*d));
  }
  ReadOptions(profile, o.ImportBindings());

  // Folders: a stored folder that is gone falls back to the user's default one
  // when that exists.
  o.m_LastDataDir = profile.GetProfileString("General", "LastDataDir", folders.m_HomeFolder);
  o.m_InitialDataDir = profile.GetProfileString("General", "InitialDataDir", folders.m_HomeFolder);
  const std::string defScripts = folders.m_UserFolder + "Scripts/";
  const std::string defTemplates = folders.m_UserFolder + "Templates/";
  // Replaced only when the default folder exists; if both are missing, the path from core.Load
  // stays.
  if (!FolderExists(core.m_ScriptDir) && FolderExists(defScripts))
    core.m_ScriptDir = defScripts;
  // With nothing stored, the default is taken even if that folder does not exist yet. The check
  // after it handles a stored folder that is gone.
  if (profile.GetProfileString("General", "TemplateDir", "").empty())
    core.m_TemplateDir = defTemplates;
  if (!FolderExists(core.m_TemplateDir) && FolderExists(defTemplates))
    core.m_TemplateDir = defTemplates;
  // Comes before the existence check, so that a fixed folder that is missing also falls back to
  // the home folder.
  if (o.m_UseFixedInitialDataDir && !o.m_InitialDataDir.empty())
    o.m_LastDataDir = o.m_InitialDataDir;
  if (!FolderExists(o.m_LastDataDir))
    o.m_LastDataDir = folders.m_HomeFolder;

  // The timer cannot run outside the options dialog's range.
  CPlexonOnlineOptions& online = o.m_Import.m_PlexonOnline;
  // In milliseconds, so from 10 ms to 10000 s. It has to follow ReadOptions, which fills the field
  // with the stored value.
  online.m_UpdateInt = std::clamp(online.m_UpdateInt, 10, 10000000);
  o.UpdateStrobedFormat();
  for (int i = 0; i < 8; ++i) {
    // Widths under 10, zero and negative ones included, are raised to 10: a stored 3 loads as 10.
    int w = profile.GetProfileInt("VariablesView", "ColumnWidth" + std::to_string(i), defaults.m_ColumnWidth[i]);
    o.m_ColumnWidth[i] = w < 10 ? 10 : w;
  }
}

// Writes the keys LoadOptions reads. An option handled by hand there needs its own line here,
// while one added to kOptions or the bindings is saved without further change. Values go out as
// they stand, including folders that a fallback replaced at load.
void SaveOptions(const CAppOptions& o, const std::vector<FileAssoc>& fileAssoc, const CCoreOptions& core,
                 IProfileStore& profile) {
  profile.WriteProfileString("General", "FileAssociations", FormatFileAssociations(fileAssoc));
  profile.WriteProfileString("General", "ExcelBook", o.m_ExcelBook);
  profile.WriteProfileString("General", "PPTName", o.m_PPTName);
  profile.WriteProfileString("General", "LastDataDir", o.m_LastDataDir);
  profile.WriteProfileString("General", "InitialDataDir", o.m_InitialDataDir);
  core.Save(profile);
  for (const OptionEntry& e : kOptions)
    WriteEntry(e, o, profile);
  WriteOptions(profile, o.ImportBindings());
  for (int i = 0; i < 8; ++i)
    profile.WriteProfileInt("VariablesView", "ColumnWidth" + std::to_string(i), o.m_ColumnWidth[i]);
}
