/*
 * Turns the File > Open and Import Data entries into opened documents. An entry gets a path, and
 * for the two text formats their settings as well, then a reader kind is parked on the application
 * before the document is opened. The ordinary formats come from one constexpr table, whose ids and
 * kinds are checked at compile time. The text commands copy the stored options into a request, let
 * a replaceable asker edit it, check it and write accepted values back before opening. Commands
 * started while the application is busy can be held and run again from the start.
 */
#include "app/ImportCommands.h"

#include "app/DataFileOpening.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/ImportDialogs.h"
#include "platform/CommandIds.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include <iterator>

namespace {

// The replaceable asker lives in a function-local static, so it exists from the first call on,
// whichever code makes it. It starts as an empty function, which RunTextImportCommand takes as the
// sign to use DefaultTextAsker.
TextImportAsker& TextAsker() {
  static TextImportAsker asker;
  return asker;
}

ContTextImportAsker& ContTextAsker() {
  static ContTextImportAsker asker;
  return asker;
}

constexpr const char* kTextFilter = "Text Files (*.txt)|*.txt|All files (*.*)|*.*||";

// Without a dialog of its own the text import asks for the layout and the
// file; the frequency and units stay as the options hold them.
// The dialogs of the two imports; where tests answer the path question,
// that answer stands in for the dialog's file name.
bool DefaultTextAsker(CQelApp& app, CTextImportRequest& request) {
  // On this path only the file name changes; layout, units and frequency keep what the caller put
  // in the request. An empty path counts as Cancel.
  if (ImportPathAskerInstalled()) {
    request.m_FileName = AskImportPath(app, "Text File Import", ToQtFilter(kTextFilter));
    return !request.m_FileName.empty();
  }
  CTextImpDlg dialog(app.MainFrame());
  // The stored type may be any non-zero number for pairs, while the dialog gets exactly 0 or 1.
  dialog.m_FileType = request.m_DefType ? 1 : 0;
  dialog.m_Frequency = request.m_Frequency;
  dialog.m_InTicks = request.m_InTicks ? 1 : 0;
  if (dialog.DoModal() != 1)
    return false;
  request.m_DefType = dialog.m_FileType == 0 ? 0 : 1;
  request.m_Frequency = dialog.m_Frequency;
  // Only 1 means ticks here, whereas for the file type above any value but 0 means pairs.
  request.m_InTicks = dialog.m_InTicks == 1 ? 1 : 0;
  request.m_FileName = dialog.m_FileName;
  return true;
}

bool DefaultContTextAsker(CQelApp& app, CContTextImportRequest& request) {
  if (ImportPathAskerInstalled()) {
    request.m_FileName = AskImportPath(app, "Text Import of Continuous Data", ToQtFilter(kTextFilter));
    return !request.m_FileName.empty();
  }
  CContTextImp dialog(app.MainFrame());
  // The names flag passes to the dialog and back unchanged, with no folding to 0 or 1 as in the
  // text import.
  dialog.m_FirstLineNames = request.m_FirstRowNames;
  dialog.m_FirstTimestamp = request.m_Start;
  dialog.m_Step = request.m_Step;
  if (dialog.DoModal() != 1)
    return false;
  request.m_FirstRowNames = dialog.m_FirstLineNames;
  request.m_Start = dialog.m_FirstTimestamp;
  request.m_Step = dialog.m_Step;
  request.m_FileName = dialog.m_FileName;
  return true;
}

// The kind has to be parked before the open call, since OpenDocumentFile is given nothing but the
// path. Passing None also clears a kind parked earlier, so that it cannot decide how this file is
// read.
void OpenWithPendingType(CQelApp& app, ReaderKind type, const std::string& path) {
  ParkReader(app, type);
  app.OpenDocumentFile(path);
  // A path that failed before the open operation ran leaves nothing pending.
  ParkReader(app, ReaderKind::None);
}

} // namespace

// One row for each kind whose reader row says an Import Data command parks
// it (checked below).
constexpr CImportCommand kImportCommands[] = {
      {CommandId::kImportStranger, ReaderKind::StrangerFile, "Stranger Data File...", "Import Stranger Data File",
       "Stranger Files (*.str)|*.str|All files (*.*)|*.*||", "ImportStranger"},
      {CommandId::kImportDataWave, ReaderKind::DataWaveCut, "DataWave File...", "Import DataWave File",
       "DataWave Files (*.uff, *.dat, *.cut, *.act, *.edt)|*.uff;*.dat;*.cut;*.act;*.edt|All files (*.*)|*.*||",
       "ImportDataWave"},
      {CommandId::kImportWorkBench, ReaderKind::WorkBenchAct, "DataWave Experimenter WorkBench File...",
       "Load DataWave Experimenter WorkBench file",
       "WorkBench Act Files (*.act)|*.act|WorkBench Cut Files (*.cut)|*.cut|All files (*.*)|*.*||",
       "ImportWorkBench"},
      {CommandId::kImportPlexonSpk, ReaderKind::PlexonSpk, "Plexon SPK File...", "Import Plexon SPK File",
       "Spk Files (*.spk)|*.spk|All files (*.*)|*.*||", "ImportPlexonSpk"},
      {CommandId::kImportPlexonPlx, ReaderKind::Plx, "Plexon PLX File...", "Import Plexon PLX File",
       "Plexon Files (*.plx, *.ddt)|*.plx;*.ddt|All files (*.*)|*.*||", "ImportPlexonPlx"},
      {CommandId::kImportNev, ReaderKind::Nev, "Cyberkinetics NEV File...", "Import Cyberkinetics NEV File",
       "NEV Files (*.nev)|*.nev|All files (*.*)|*.*||", "ImportNev"},
      {CommandId::kImportSpike2, ReaderKind::Spike2, "CED Spike-2 Data File...", "Import CED Spike-2 Data File",
       "Spike-2 Files (*.smr)|*.smr|All files (*.*)|*.*||", "ImportSpike2"},
      {CommandId::kImportMcs, ReaderKind::Mcs, "Multichannel Systems Data File...",
       "Import Multichannel Systems Data File",
       "All files (*.*)|*.*||", "ImportMcs"},
      {CommandId::kImportDatamax, ReaderKind::DatamaxDat, "RC Electronics Data file...",
       "Import RC Electronics Data file",
       "All files (*.*)|*.*||", "ImportDatamax"},
      {CommandId::kImportCortex, ReaderKind::Cortex, "CORTEX data file...", "Import CORTEX data file",
       "All files (*.*)|*.*||", "ImportCortex"},
      {CommandId::kImportNeuralynx, ReaderKind::Neuralynx, "Neuralynx Data File...", "Import Neuralynx Data File",
       "Neuralynx Data Files (*.dat,*.ntt,*.nst,*.nse,*.ncs,*.nvt,*.nev,*.nts,*.t)|*.dat;*.ntt;*.nst;*.nse;*.ncs;*.nvt;"
       "*.nev;*.nts;*.t|All files (*.*)|*.*||",
       "ImportNeuralynx"},
      {CommandId::kImportInstruTech, ReaderKind::InstruTech, "InstruTech Data File...", "Import InstruTech Data File",
       "InstruTech Files (*.itc)|*.itc|All files (*.*)|*.*||", "ImportInstruTech"},
      {CommandId::kImportAlphaOmega, ReaderKind::AlphaOmega, "Alpha Omega Data File...", "Import Alpha Omega Data File",
       "Alpha Omega Data Files (*.map,*.isi,*.spk,*.nda,*.mat,*.lsm,*.txt)|*.map;*.isi;*.spk;*.nda;*.mat;*.lsm;*.txt|"
       "All files (*.*)|*.*||",
       "ImportAlphaOmega"},
      {CommandId::kImportAbf, ReaderKind::Abf, "Axon Instruments ABF File...", "Import Axon Instruments ABF File",
       "Axon Instruments ABF Files (*.abf,*.dat)|*.abf;*.dat|All files (*.*)|*.*||", "ImportAbf"},
};
// Fails the build when a kind marked ImportMenu has no row in the table, or a row parks a kind
// that is not marked so.
static_assert(CoversReaderKinds(
                  kImportCommands, [](const CImportCommand& c) { return c.m_PendingType; },
                  [](const ReaderRow& row) { return row.m_ParkedBy == ReaderCommand::ImportMenu; }),
              "one Import Data command for each kind parked by one (ReaderRow::m_ParkedBy), and for no other");

// Each row's id is a line of the Import Data group of platform/CommandIds.h,
// and no two rows share one. The first id outside the group, 0 when none is:
constexpr int ImportIdOutsideTheGroup() {
  for (const CImportCommand& c : kImportCommands)
    if (!CommandId::Contains(CommandId::kImportData, c.m_Id))
      return c.m_Id;
  return 0;
}
static_assert(ImportIdOutsideTheGroup() == 0, "an Import Data row's id is not in the Import Data group of "
                                              "platform/CommandIds.h: add a line there for it with kNextFreeCommandId");

// The first id two rows share, 0 when none does.
constexpr int ImportIdOfTwoRows() {
  // Each row is compared with the rows after it, so no row meets itself and each pair is tested
  // once. For the last row b starts at the end and the inner loop does not run.
  for (const CImportCommand& a : kImportCommands)
    for (const CImportCommand* b = &a + 1; b != std::end(kImportCommands); ++b)
      if (a.m_Id == b->m_Id)
        return a.m_Id;
  return 0;
}
static_assert(ImportIdOfTwoRows() == 0, "two Import Data rows share a command id: take a free id from "
                                        "platform/CommandIds.h (a line of its own with kNextFreeCommandId)");

// The span views an array of static storage, so references to its rows stay valid after the call;
// the menu actions rely on that.
std::span<const CImportCommand> ImportCommands() { return kImportCommands; }

// Splits the filter at the bars, then joins names and patterns two by two. "Spk Files
// (*.spk)|*.spk|All files (*.*)|*.*||" gives four filled parts and an empty one, and comes out as
// "Spk Files (*.spk);;All files (*)".
std::string ToQtFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from < filter.size()) {
    const size_t bar = filter.find('|', from);
    const size_t end = bar == std::string::npos ? filter.size() : bar;
    parts.push_back(filter.substr(from, end - from));
    // With no bar left, end is the filter's size, so this steps past it and ends the loop.
    from = end + 1;
  }
  std::string out;
  // A last part without a partner is dropped, which is how the empty part made by the closing bars
  // disappears.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // An empty name ends the list, even if more pairs follow it.
    if (parts[i].empty())
      break;
    // Qt reads the patterns from the parentheses, blank-separated.
    std::string name = parts[i];
    // The name often shows its patterns already, as in "Plexon Files (*.plx, *.ddt)". Cutting at
    // the first " (" leaves "Plexon Files", so the result has one pair of parentheses.
    if (const size_t open = name.find(" ("); open != std::string::npos)
      name.erase(open);
    std::string patterns;
    size_t p = 0;
    const std::string& list = parts[i + 1];
    // p may equal the size, after a trailing semicolon or for an empty list; substr then returns
    // an empty string, which is skipped below.
    while (p <= list.size()) {
      const size_t semi = list.find(';', p);
      std::string pattern = list.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
      if (pattern == "*.*")
        pattern = "*";
      if (!pattern.empty())
        patterns += (patterns.empty() ? "" : " ") + pattern;
      if (semi == std::string::npos)
        break;
      p = semi + 1;
    }
    out += (out.empty() ? "" : ";;") + name + " (" + patterns + ")";
  }
  return out;
}

std::vector<std::string> OrderOpenFilters(const std::vector<std::string>& filters, int defFilter) {
  // The size test keeps the index below in range; a refused defFilter returns the filters in their
  // given order.
  if (defFilter < 0 || defFilter >= 11 || defFilter >= static_cast<int>(filters.size()))
    return filters;
  // With three filters and defFilter 1 the result holds filters 1, 0 and 2.
  std::vector<std::string> ordered{filters[static_cast<size_t>(defFilter)]};
  for (size_t i = 0; i < filters.size(); ++i)
    if (static_cast<int>(i) != defFilter)
      ordered.push_back(filters[i]);
  return ordered;
}

void RunFileOpenCommand(CQelApp& app) {
  // The callback is the whole command, so a held run reads the filters and asks for the path
  // afresh.
  if (app.HoldWhileBusy([&app] { RunFileOpenCommand(app); }))
    return;
  std::string joined;
  // The filters are joined with nothing between them, so each must end with a single bar of its
  // own. One ending in two would leave an empty name, where ToQtFilter stops. The bar added below
  // closes the whole list.
  for (const std::string& f : OrderOpenFilters(app.m_OpenFilters, app.m_Options.m_DefFilter3))
    joined += f;
  const std::string path = AskImportPath(app, "Open", ToQtFilter(joined + "|"));
  if (path.empty())
    return;
  OpenWithPendingType(app, ReaderKind::None, path);
}

ReaderKind CheckTextImport(const CTextImportRequest& request, std::string& message) {
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  // This test comes first, so a request that also lacks a file name gets the frequency message.
  if (!(request.m_Frequency > 0.0)) {
    message = "Unable to import data: timestamp frequency should be positive";
    return ReaderKind::None;
  }
  if (request.m_FileName.empty()) {
    message = "Unable to import data: file name is not specified";
    return ReaderKind::None;
  }
  return request.m_DefType != 0 ? ReaderKind::TextPairs : ReaderKind::TimestampTextFile;
}

ReaderKind CheckContTextImport(const CContTextImportRequest& request, std::string& message) {
  // The step must be above zero, while a start of exactly 0 passes the next test; NaN fails both.
  // The message is written only on refusal.
  if (!(request.m_Step > 0.0)) {
    message = "Unable to import data: time distance between data points should be positive";
    return ReaderKind::None;
  }
  if (!(request.m_Start >= 0.0)) {
    message = "Unable to import data: start time should be non-negative";
    return ReaderKind::None;
  }
  if (request.m_FileName.empty()) {
    message = "Unable to import data: file name is not specified";
    return ReaderKind::None;
  }
  return ReaderKind::TextColumns;
}

// Both askers are replaced together, so a caller who wants to change one must pass the other again
// or it returns to its default dialog.
void SetTextImportAskers(TextImportAsker text, ContTextImportAsker continuous) {
  TextAsker() = std::move(text);
  ContTextAsker() = std::move(continuous);
}

void RunTextImportCommand(CQelApp& app) {
  if (app.HoldWhileBusy([&app] { RunTextImportCommand(app); }))
    return;
  CAppOptions& o = app.m_Options;
  CTextImportOptions& text = o.m_Import.m_Text;
  // The request is a copy, so Cancel leaves the options untouched. The values follow the member
  // order of CTextImportRequest, and the file name starts empty each time.
  CTextImportRequest request{o.m_TextImportDefType, text.m_InTicks, text.m_DialogFrequency, {}};
  if (!(TextAsker() ? TextAsker()(request) : DefaultTextAsker(app, request)))
    return;
  // Layout and units are kept even if the check below refuses the request; the frequency waits
  // until it has passed. After a frequency of 0, the next dialog shows the new layout with the
  // last accepted frequency.
  o.m_TextImportDefType = request.m_DefType;
  text.m_InTicks = request.m_InTicks;
  std::string message;
  const ReaderKind type = CheckTextImport(request, message);
  if (type == ReaderKind::None) {
    // The text goes in as an argument, so a percent sign in it would not be read as a format.
    app.ShowMessage("%s", message.c_str());
    return;
  }
  // Stored before the file is opened, so the options already hold the new values while the open
  // runs.
  text.m_DialogFrequency = request.m_Frequency;
  text.m_FrequencyGiven = 1;
  OpenWithPendingType(app, type, request.m_FileName);
}

void RunContTextImportCommand(CQelApp& app) {
  if (app.HoldWhileBusy([&app] { RunContTextImportCommand(app); }))
    return;
  CTextImportOptions& text = app.m_Options.m_Import.m_Text;
  CContTextImportRequest request{text.m_FirstLineHoldsNames, text.m_ContTextStart, text.m_ContTextStep, {}};
  if (!(ContTextAsker() ? ContTextAsker()(request) : DefaultContTextAsker(app, request)))
    return;
  // Kept even when the request is refused, unlike start and step, which are stored after the check
  // so that a bad number does not become the next default.
  text.m_FirstLineHoldsNames = request.m_FirstRowNames;
  std::string message;
  const ReaderKind type = CheckContTextImport(request, message);
  if (type == ReaderKind::None) {
    app.ShowMessage("%s", message.c_str());
    return;
  }
  text.m_ContTextStart = request.m_Start;
  text.m_ContTextStep = request.m_Step;
  OpenWithPendingType(app, type, request.m_FileName);
}

void InstallImportCommands(CQelApp& app) {
  CMainFrame* frame = app.MainFrame();
  if (!frame)
    return;
  QMenu* import = frame->ImportMenu();
  auto add = [&](const char* text, const char* name, int id, std::function<void()> run) {
    QAction* a = import->addAction(QString::fromLatin1(text));
    a->setObjectName(QString::fromLatin1(name));
    a->setData(id);
    // Each import makes a new document of the file it asks for.
    SetCommandReach(a, CommandReach::Nothing);
    // With the frame as context object, the connection ends when the frame is destroyed. The
    // lambda owns its copy of run but holds app by reference, so app must outlive the frame's
    // actions.
    QObject::connect(a, &QAction::triggered, frame, [&app, run = std::move(run)] { app.RunOrHold(run); });
  };
  // Capturing c by reference is sound because it names a row of the static table, not a copy local
  // to the loop. The filter is converted each time the action is triggered.
  for (const CImportCommand& c : ImportCommands())
    add(c.m_MenuText, c.m_ObjectName, c.m_Id,
        [&app, &c] { RunImportCommand(app, c.m_PendingType, c.m_Caption, ToQtFilter(c.m_Filter)); });
  import->addSeparator();
  // These two need settings besides a path, so they stand outside the table, and the compile-time
  // checks above do not cover their ids.
  add("Text File...", "ImportTextFile", CommandId::kImportText, [&app] { RunTextImportCommand(app); });
  add("Text File with Continuous Variables...", "ImportTextColumns", CommandId::kImportTextColumns,
      [&app] { RunContTextImportCommand(app); });
}
