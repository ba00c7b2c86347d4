/*
 * Holds compile-time constants only; nothing here reads or writes the store. An initializer gives
 * section, key, default and label, then optionally the control, the choices as one
 * newline-separated text, and a lower and upper limit; parts left out take the descriptor type's
 * own defaults. A choice is stored as its zero-based position in that text, so reordering choices
 * changes what saved values mean. Section and key together identify a setting, and renaming either
 * one cuts it off from values saved under the old name.
 */
#pragma once
// The options of the file readers, one descriptor each: the store's section
// and key, the default, and the text and control of its row on the
// "Data Import Options" pages (whose titles are the k...OptionsPage texts).
// The readers' option structs, the application's options and the pages all
// start from these.
#include "platform/OptionDesc.h"

// The page "Plexon Files".
inline constexpr const char* kPlexonOptionsPage = "Plexon Files";
// "Unsorted" is also a key in section "DW"; the section keeps the two settings apart.
inline constexpr IntOption kPlxUnsorted{"Plexon", "Unsorted", 1, "Import Unsorted Units"};
inline constexpr IntOption kPlxImpSlow{"Plexon", "ImpSlow", 1, "Import Continuously Recorded Channels"};
inline constexpr IntOption kPlxImpWf{"Plexon", "ImpWf", 1, "Import Waveforms"};
// A separate key from ImpSlow, so the rule for files too big for RAM can be turned off while
// continuous channels stay on.
inline constexpr IntOption kPlxImpADBig{
    "Plexon", "ImpADBig", 1,
    "Import Continuously Recorded Channels even if the file size is too big to fit into RAM"};
// Off by default. The three rows that follow share its SE_ key prefix and describe the text of a
// code: format, length and prefix.
inline constexpr IntOption kPlxSECreate{"Plexon", "SE_Create", 0, "Create Separate Events for All Strobed Codes"};
// The default 0 picks decimal, 1 hexadecimal and 2 octal.
inline constexpr IntOption kPlxSEFormat{"Plexon", "SE_Format", 0, "Code Format:", OptionControl::Combo,
                                        "decimal\nhexadecimal\noctal"};
// The limits allow 1 to 30 characters. The default of 5 is wide enough for decimal codes up to
// 99999.
inline constexpr IntOption kPlxSELength{"Plexon", "SE_Length", 5, "Code Length (characters):", OptionControl::Edit,
                                        "", 1, 30};
// A TextOption's default is a string, and no numeric limits follow the control.
inline constexpr TextOption kPlxSEPrefix{"Plexon", "SE_Prefix", "SE", "Prefix:", OptionControl::Edit};
// The lower limit of 1 keeps a zero or negative gain out of the permitted range.
inline constexpr IntOption kPlxPreamplifierGain{"Plexon", "Plx_PreamplifierGain", 1000,
                                                "Preamplifier Gain for Spike Channels in PLX Files:",
                                                OptionControl::Edit, "", 1, 100000000};
// A setting of its own, with an upper limit ten times that of the spike gain. 1000000000 still
// fits a signed 32-bit integer, whose maximum is 2147483647; the next power of ten would not.
inline constexpr IntOption kPlxPreamplifierGainNidaq{"Plexon", "Plx_PreamplifierGain_NIDAQ", 1000,
                                                     "Preamplifier Gain for Continuous Channels in PLX Files:",
                                                     OptionControl::Edit, "", 1, 1000000000};
// A DoubleOption because the value is a fraction of a second: the default 0.075 is 75
// milliseconds, within limits of 0 to 10 seconds. The blank at the end of the label is part of the
// text.
inline constexpr DoubleOption kPlxPositionLatency{"Plexon", "Plx_Position_Latency", 0.075,
                                                  "Position events latency (seconds): ", OptionControl::Edit, "", 0,
                                                  10};
// The spelling of the key differs from its neighbours' "Plx_" and "PLX_" forms. Keys are literal
// names in the store, so making them uniform would lose saved settings.
inline constexpr IntOption kPlxExtractPositionData{"Plexon", "PlxExtractPositionData", 1,
                                                   "Treat strobed values according to Plexon specs"};
inline constexpr IntOption kPlxGenerateBitFields{"Plexon", "PLX_GenerateBitFields", 0, "Generate position bit fields"};

// The page "DataWave Files".
inline constexpr const char* kDataWaveOptionsPage = "DataWave Files";
inline constexpr IntOption kDwUnsorted{"DW", "Unsorted", 1, "Import Unsorted Units (cluster = 0)"};
inline constexpr IntOption kDwImpPos{"DW", "ImpPos", 1, "Import Position Data"};
inline constexpr IntOption kDwImpCont{"DW", "ImpCont", 1, "Import Continuously Recorded Channels"};
// The label is a negative: the default 1 suppresses the warnings, and 0 lets them appear.
inline constexpr IntOption kDwNoWarning{"DW", "NoWarning", 1, "Don't display \"Bad uff\" warnings"};
inline constexpr IntOption kDwEV0{"DW", "EV0", 1, "Import Event Records with Cluster = 0"};
// Separate from EV0: that row concerns event records with cluster 0, this one whether event
// records count as spikes.
inline constexpr IntOption kDwEVSpike{"DW", "EVSpike", 1, "Treat Event Records (rectype=10) as Spikes"};

// The page "CED Files".
inline constexpr const char* kSpike2OptionsPage = "CED Files";
// The key here is "ImpUnsorted", while the Plexon and DataWave sections use "Unsorted", so a key
// cannot be derived from another format's.
inline constexpr IntOption kSpike2ImpUnsorted{"Spike2", "ImpUnsorted", 1, "Import Unsorted Units"};
inline constexpr IntOption kSpike2ImpAdc{"Spike2", "ImpAdc", 1, "Import Continuously Recorded Channels"};
// By its label this sets which variables start out selected, unlike the two rows above, which
// decide what is imported.
inline constexpr IntOption kSpike2SelectEvents{"Spike2", "SelectEvents", 1, "Initially Select Event Variables"};

// The page "Cyberkinetics Files": the program's reader or a Neuroshare
// library, each with rows of its own.
inline constexpr const char* kNevOptionsPage = "Cyberkinetics Files";
// The default 0 picks the internal library and 1 the Neuroshare DLL. The choices are listed
// although the control is None and the label is empty.
inline constexpr IntOption kNevUseNeuroshare{"NEV", "Nev_Use_Neuroshare", 0, "", OptionControl::None,
                                             "Use Velmora internal NEV import library\nUse Neuroshare DLL"};
inline constexpr IntOption kNevImpUnsorted{"NEV", "ImpUnsorted", 1, "Import Unsorted Units (unit = 0)"};
inline constexpr IntOption kNevImpAdc{"NEV", "ImpAdc", 1, "Import Continuously Recorded Channels"};
// The default 1 picks the second choice, the descriptive names; 0 gives ev_1, ev_2 and so on.
// Commas belong to the choice texts, since only the newline separates them.
inline constexpr IntOption kNevCreateEventsForID0{"NEV", "Create_Events_ForID0", 1,
                                                  "Event Names for Packets with ID=0", OptionControl::Radio,
                                                  "ev_1, ev_2, etc.\nDIO_Changed, AD_1_CrossedThr, etc."};
inline constexpr TextOption kNevNeuroshareDllPath{"NEV", "Nev_Neuroshare_DLL_Path", "", "DLL Path: ",
                                                  OptionControl::None};
// "Entity" is Neuroshare's term for a data channel of a given type. Segment, analog and neural
// event entities each have a switch of their own, so one type can be left out without the others.
inline constexpr IntOption kNevImpSegmentEntities{"NEV", "Nev_Imp_SegmentEntities", 1, "Import Segment Entities"};
inline constexpr IntOption kNevImpContEntities{"NEV", "Nev_Imp_ContEntities", 1, "Import Analog Entities"};
inline constexpr IntOption kNevImportNeuronalEntities{"NEV", "NevImportNeuronalEntities", 1,
                                                      "Import Neural Event Entities"};
// Concerns extra Neuron variables made for segment entities, and is stored apart from the switch
// that imports those entities.
inline constexpr IntOption kNevCreateNeuronsForSegments{"NEV", "NevCreateNeuronsForSegments", 1,
                                                        "Create Neuron variables for Segment Entities"};
// Units numbered 0 of the first NEV layout; on no page.
inline constexpr IntOption kZeroUnits{"DataImport", "ZeroUnits", 1, "", OptionControl::None};

// The page "Neuralynx Files".
inline constexpr const char* kLynxOptionsPage = "Neuralynx Files";
// The default 1 picks the second choice, files of version 1.25 and higher.
inline constexpr IntOption kLynxHeader{"Lynx", "LynxHeader", 1, "Neuralynx File Type", OptionControl::Radio,
                                       "Old Files (prior to version 1.25)\nNew Files (version 1.25 and higher)"};
// The default 1 picks raw data files. The three literals join into one text, and the newline
// ending the first is the only separator: without it the two choices would merge into one.
inline constexpr IntOption kLynxUseTT{
    "Lynx", "LynxUseTT", 1, "", OptionControl::Radio,
    "Use Clustered Files (output from MClust, *.t)\n"
    "Use Raw Data Files (TT*.dat, ST*.dat, SE*.dat; *.ntt, *.nst, *.nse)"};
inline constexpr IntOption kLynxImpZero{"Lynx", "LynxImpZero", 1, "Import Unsorted Units (Cluster = 0)"};
// Off by default, unlike the waveform rows of the Plexon and Multichannel Systems pages, which
// default to 1.
inline constexpr IntOption kLynxImportWaves{"Lynx", "LynxImportWaves", 0, "Import Waveforms"};
inline constexpr IntOption kLynxImpAdc{"Lynx", "ImpAdc", 1, "Import Continuously Recorded Channels"};
inline constexpr IntOption kLynxUseFirst2TimestampsToAdjContFreq{
    "Lynx", "LynxUseFirst2TimestampsToAdjContFreq", 1,
    "Use timestamps of the first two records in a file to determine digitizing frequency"};
// The *.nev files meant here are Neuralynx event files; the options in section "NEV" belong to
// another format with the same extension.
inline constexpr IntOption kLynxUseFileNameForMarker{"Lynx", "LynxUseFileNameForMarker", 0,
                                                     "Use *.nev File Name as Marker Event Name"};
// The entries are kNeuralynxResolutionItems; the label stands above the list.
inline constexpr IntOption kLynxRes{"Lynx", "LynxRes", 2,
                                    "Convert Timestamps from microseconds to the following resolution:",
                                    OptionControl::None};
// Off by default, so using the smallest timestamp as the session's beginning has to be chosen
// explicitly.
inline constexpr IntOption kLynxUseMinTSAsBeg{"Lynx", "LynxUseMinTSAsBeg", 0,
                                              "Use minimum file timestamp as the beginning of the recording session"};

// The page "Multichannel Systems Files".
inline constexpr const char* kMcsOptionsPage = "Multichannel Systems Files";
inline constexpr IntOption kMcsImportWaves{"MCS", "Import_Waves", 1, "Import Waveforms"};
inline constexpr IntOption kMcsImportCont{"MCS", "Import_Cont", 1, "Import Continuous Variables"};
// Off by default; turning it on changes the channel names, so scripts that refer to variables by
// name can be affected.
inline constexpr IntOption kMcsUseChannelID{"MCS", "UseChannel_ID", 0, "Use channel hardware ID in channel name"};
inline constexpr IntOption kMcsMoveABSuffix{
    "MCS", "MoveABSuffix", 0, "If A/B suffix is in channel name, move suffix to the beginning of the name"};
inline constexpr IntOption kMcsUseUnitIDs{"MCS", "UseUnitIDs", 1, "Use Unit ID's to identify units in sorted spikes"};
// With the default 0, a trigger that has no timestamps gets no event variable.
inline constexpr IntOption kMcsCreateEventsForEmptyTriggers{"MCS", "CreateEventsForEmptyTriggers", 0,
                                                            "Create Event Variables for triggers with no timestamps"};

// "InstruTech Files": 0 nothing, 1 timestamps only, 2 timestamps and values.
inline constexpr IntOption kImpItcWaves{"ITC", "Imp_ITC_Waves", 2, "Waveform Import", OptionControl::Radio,
                                        "Do not Import Waveforms\nImport Only the Timestamps of the Waveforms\n"
                                        "Import Both the Timestamps and the Waveform Values"};

// "Alpha Omega Files"
inline constexpr IntOption kMapZeroBeg{"MAP", "ZeroBeg", 0, "File Start Time", OptionControl::Radio,
                                       "File Header Start Time\nZero"};
// Worded as a negative: the default 1 leaves the timestamps of later files unshifted, and 0 asks
// for the shift.
inline constexpr IntOption kMapSameTime{"MAP", "SameTime", 1, "Do not shift timestamps in the second, third, etc. files"};
// Covers SPK files only; waveforms from MAP files have their own switch, AO_ImpWavesFromMAP, so
// one source can be turned off alone.
inline constexpr IntOption kAoImpWaves{"MAP", "AO_ImpWaves", 1, "Import waveforms from SPK files"};
// Works as a pair with AOCreateFlagOneEvent. The defaults, 0 here and 1 there, create variables
// for flag 1 events and none for flag 0.
inline constexpr IntOption kAoCreateZeroFlagEvent{"MAP", "AO_CreateZeroFlagEvent", 0,
                                                  "Create variables for DIO events with flag = 0"};
inline constexpr IntOption kAoAddChanNumber{"MAP", "AO_AddChanNumber", 0, "Add channel numbers to variable names"};
inline constexpr IntOption kAoImpWavesFromMAP{"MAP", "AO_ImpWavesFromMAP", 1, "Import waveforms from MAP files"};
// This key has no underscore after "AO", unlike the other AO keys, and must stay so to match saved
// values.
inline constexpr IntOption kAoCreateFlagOneEvent{"MAP", "AOCreateFlagOneEvent", 1,
                                                 "Create variables for DIO events with flag = 1"};

// "Text Import/Export"
// The text readers' values, set by the import commands' dialogs; on no page.
inline constexpr DoubleOption kTextDialogFrequency{"General", "TSFrequencyFromTextFileImportDialog", 40000.0, "",
                                                   OptionControl::None};
inline constexpr DoubleOption kContTextStart{"General", "ContTextStart", 0.0, "", OptionControl::None};
// A DoubleOption, since an integer could not hold the default step of 0.001.
inline constexpr DoubleOption kContTextStep{"General", "ContTextStep", 0.001, "", OptionControl::None};
// Stored in section "TextImport", while the three dialog values above are in "General"; code that
// reads them by name must use the right section.
inline constexpr IntOption kTextImportInTicks{"TextImport", "InTicks", 0, "", OptionControl::None};
// The default 1 picks name and timestamp pairs; 0 picks the multicolumn table.
inline constexpr IntOption kTextImportDefType{"TextImport", "DefType", 1, "", OptionControl::Radio,
                                              "Multicolumn Table of Timestamps\nPairs <name> <timestamp>"};
inline constexpr IntOption kTextExportInclNames{"TextExport", "InclNames", 1,
                                                "Include the first row with the variable names"};

// The merge of files, set by its dialog and the scripts; on no page.
inline constexpr DoubleOption kMergeGap{"General", "MergeGap", 1.0, "", OptionControl::None};
// Kept apart from MergeGap, so a saved gap length survives while this switch is changed.
inline constexpr IntOption kMergeNoShift{"General", "MergeNoShift", 0, "", OptionControl::None};
