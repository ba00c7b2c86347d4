#pragma once
// File > Open and File > Import Data: the commands that choose a reader by
// leaving a pending import type for the document's open operation, with
// their file filters, and the checks of the two text imports.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "document/ReaderKind.h"

class CQelApp;

void InstallImportCommands(CQelApp& app);

// One Import Data command that asks for a file.
struct CImportCommand {
  int m_Id;
  ReaderKind m_PendingType;
  const char* m_MenuText;
  const char* m_Caption;
  const char* m_Filter; // "Name (*.a)|*.a|All files (*.*)|*.*||"
  const char* m_ObjectName;
};
// In menu order.
std::span<const CImportCommand> ImportCommands();

// A filter of the "name|patterns|...||" form as Qt's "name (patterns);;...".
std::string ToQtFilter(const std::string& filter);
// The File > Open filters: the one at defFilter first when 0 <= defFilter
// < 11 (and there are that many), then the others in their order.
std::vector<std::string> OrderOpenFilters(const std::vector<std::string>& filters, int defFilter);

// File > Open: the open dialog, then the file with no pending import type.
void RunFileOpenCommand(CQelApp& app);

// What the text import dialogs return.
struct CTextImportRequest {
  int m_DefType = 1;        // 0 table of timestamps, else pairs
  int m_InTicks = 0;
  double m_Frequency = 40000.0;
  std::string m_FileName;
};
struct CContTextImportRequest {
  int m_FirstRowNames = 1;
  double m_Start = 0.0;
  double m_Step = 0.001;
  std::string m_FileName;
};
// The pending type a request opens its file with (7, 8 or 13), or 0 with
// the message that refuses it.
ReaderKind CheckTextImport(const CTextImportRequest& request, std::string& message);
ReaderKind CheckContTextImport(const CContTextImportRequest& request, std::string& message);

// The dialogs of the two text imports; false on Cancel. Tests and the
// dialogs' owners replace them; empty functions restore the defaults.
using TextImportAsker = std::function<bool(CTextImportRequest& request)>;
using ContTextImportAsker = std::function<bool(CContTextImportRequest& request)>;
void SetTextImportAskers(TextImportAsker text, ContTextImportAsker continuous);

// File > Import Data > Text File and Text File with Continuous Variables.
void RunTextImportCommand(CQelApp& app);
void RunContTextImportCommand(CQelApp& app);
