#pragma once
// Every dialog of Velmora that edits a stored option, each with one option
// its row changes and what the settings file holds for it after OK. The exit
// probe runs each from where a user opens it and answers it by OK; the exit
// test reads the settings file once the program waits again, and kills it.
// A dialog added to the program that edits an option gets a row here and a
// way to run it in the probe (the probe refuses a row it cannot run).
struct COptionDialogRow {
  const char* m_Dialog; // as the probe and the test name it
  const char* m_Key;    // "Section/Key"
  const char* m_Stored; // "<folder>" stands for the probe's folder
};

inline constexpr COptionDialogRow kOptionDialogs[] = {
    {"Velmora options", "General/TemplateDir", "<folder>"},
    {"Data Import Options", "Lynx/LynxUseMinTSAsBeg", "1"},
    {"Script Options", "General/ScriptDir", "<folder>"},
    {"Plexon On-line Options", "Plexon Client/UpdateInt", "4321"},
    {"Page Setup", "Page/HLeft", "KILLTESTkill"},
    // Opened from the File Open page of "Velmora options", which stays open.
    {"Data File Extensions", "General/ShowOnlyRegisteredExtensions", "1"},
    {"Merge Files", "General/MergeGap", "2.50000000000000"},
    // OK without a file: the import refuses, the choices stay.
    {"Text File Import", "TextImport/InTicks", "1"},
    {"Text Import of Continuous Data", "General/ContTextStep", "0.00200000000000"},
};
