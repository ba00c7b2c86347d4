#pragma once
#include <cstddef>

// The program's command ids: the number a menu item, tool-bar button or
// window command carries (the action's data, ICommandTarget::OnCommand).
// Each command is named once here, in the group of its menu or window, and
// used by that name everywhere; a window's own enum of commands takes its
// values from these names. The frame finds a command by its number
// (CMainFrame::Command) and an analysis type is found by its menu's number
// (GetAnalysisTypeFromCommand), so no two commands may share one.
//
// A new command: add a line to its group below with the value
// kNextFreeCommandId holds, then raise kNextFreeCommandId by one. The build
// fails when two lines share a value, or when kNextFreeCommandId is not
// above every id of the program's own range.
//
// The numbers are the ones the program has always had: its own commands
// from kFirstOwnCommandId (0x8000) up, and the framework's standard
// commands (New, Open, Copy, ...) from kFirstFrameworkCommandId (0xE000).
// QelScript (editor/) numbers its own menus in editor/EditorMainFrame.h:
// it is another program, whose commands never meet these, and its numbers
// overlap ours (its 32771 runs a script, ours zooms in).

// Captions are given where the name alone does not say which item it is.
#define QEL_FRAMEWORK_COMMAND_IDS(X)                                                                         \
    X(kFileNew, 57600)                                                                                       \
    X(kFileOpen, 57601)                                                                                      \
    X(kFileClose, 57602) /* "&Close": the active document with all its windows */                            \
    X(kFileSave, 57603)                                                                                      \
    X(kFileSaveAs, 57604)                                                                                    \
    X(kFilePrintSetup, 57606)                                                                                \
    X(kFilePrintDialog, 57607) /* "&Print...", with the print dialog */                                      \
    X(kFilePrintDirect, 57608) /* the tool bar's "Print": no dialog */                                       \
    X(kFilePrintPreview, 57609)                                                                              \
    X(kEditCopy, 57634)                                                                                      \
    X(kEditCut, 57635)                                                                                       \
    X(kEditPaste, 57637)                                                                                     \
    X(kEditUndo, 57643)                                                                                      \
    X(kEditRedo, 57644)                                                                                      \
    X(kWindowTileVertically, 57652)                                                                          \
    X(kAppAbout, 57664)         /* "About Velmora..." */                                                     \
    X(kHelpTopics, 57667)       /* "Velmora Help Topics" */                                                  \
    X(kHelpActiveWindow, 57670) /* "Help on the Active Window" (F1) */                                       \
    X(kViewToolBar, 59392)                                                                                   \
    X(kViewStatusBar, 59393)                                                                                 \
    X(kFirstWindowListEntry, 65280) /* the Window menu's list: one id per open window, from here up */

#define QEL_FILE_COMMAND_IDS(X)                                                                              \
    X(kPageSetup, 32833)                                                                                     \
    X(kMergeFiles, 32948)                                                                                    \
    X(kExportStranger, 32862)     /* "Export Data > As a Stranger File..." */                                \
    X(kExportText, 32885)         /* "Export Data > As a Text File..." */                                    \
    X(kSaveResultsText, 32886)    /* "Save Numerical Results > As a Text File..." */                         \
    X(kSendResultsToExcel, 32970) /* "Save Numerical Results > Send Results to Excel" */                     \
    X(kSaveSummaryText, 32888)    /* "Save Summary of Num. Res...." */                                       \
    X(kSaveGraphics, 32836)                                                                                  \
    X(kSendToPowerPoint, 32966)   /* "Send Graphics to Power Point..." */                                    \
    X(kLoadQUnit, 32867)          /* no menu item: the prompt "Loads QUnit data file"; does nothing */       \
    X(kSendVarsToMatlab, 32890)   /* "Send Selected Variables to Matlab" */                                  \
    X(kOpenMatlabEngine, 32940)   /* "Open Matlab As Engine" */                                              \
    X(kGetTimestampsFromMatlab, 32941)                                                                       \
    X(kGetContinuousFromMatlab, 32982)

// File > Import Data: one per reader row of app/ImportCommands.cpp, and the
// two text imports.
#define QEL_IMPORT_COMMAND_IDS(X)                                                                            \
    X(kImportStranger, 32864)                                                                                \
    X(kImportDataWave, 32865)                                                                                \
    X(kImportWorkBench, 32866)                                                                               \
    X(kImportPlexonSpk, 32868)                                                                               \
    X(kImportPlexonPlx, 32869)                                                                               \
    X(kImportNev, 32872)                                                                                     \
    X(kImportSpike2, 32873)                                                                                  \
    X(kImportMcs, 32909)                                                                                     \
    X(kImportDatamax, 32920)                                                                                 \
    X(kImportCortex, 32929)                                                                                  \
    X(kImportNeuralynx, 32947)                                                                               \
    X(kImportInstruTech, 32949)                                                                              \
    X(kImportAlphaOmega, 32950)                                                                              \
    X(kImportAbf, 32978)                                                                                     \
    X(kImportText, 32870)       /* "Text File..." */                                                         \
    X(kImportTextColumns, 32925) /* "Text File with Continuous Variables..." */

// The document's commands (Edit, Analysis and Markers menus): one run of
// numbers, which IsDocCommand (document/DocCommands.h) takes as a range from
// the first line to the last. A line added here also needs its name in
// DocCommand, its text in DocCommandText and its work in CQelDoc::OnDocCommand:
// the build stops until DocCommand names it.
#define QEL_DOCUMENT_COMMAND_IDS(X)                                                                          \
    X(kAddIntervalVariable, 33200)                                                                           \
    X(kAddPopulationVector, 33201)                                                                           \
    X(kSetNeuronPositions, 33202)                                                                            \
    X(kDeleteVariables, 33203)                                                                               \
    X(kCopyVariablesToFile, 33204)                                                                           \
    X(kOperationsOnVariables, 33205)                                                                         \
    X(kSelectVariables, 33206) /* "Analysis > Select Variables ..." */                                       \
    X(kMarkersSplit, 33207)                                                                                  \
    X(kMarkersExtractEvents, 33208)                                                                          \
    X(kMarkersExtractPositions, 33209)

// The graph window's commands (the Graphics menu, the tool bar, its
// context menus); the 1D and 3D viewers and the results window answer
// some of them too.
#define QEL_GRAPH_COMMAND_IDS(X)                                                                             \
    X(kZoomIn, 32771)                                                                                        \
    X(kZoomOut, 32773)                                                                                       \
    X(kIncreaseFont, 32774)                                                                                  \
    X(kDecreaseFont, 32777)                                                                                  \
    X(kPageLayout, 32778)      /* "Switch to Page Layout Mode" */                                            \
    X(kGraphLayout, 32779)     /* "Switch to Graph Layout Mode" */                                           \
    X(kInsertText, 32780)                                                                                    \
    X(kInsertLine, 32781)                                                                                    \
    X(kInsertRectangle, 32782)                                                                               \
    X(kBringToFront, 32786)                                                                                  \
    X(kSendToBack, 32787)                                                                                    \
    X(kSaveBlock, 32791)                                                                                     \
    X(kRestoreBlock, 32792)                                                                                  \
    X(kSaveTemplate, 32795)                                                                                  \
    X(kSaveAsNewTemplate, 32796)                                                                             \
    X(kResultsWindow, 32802)   /* "Numerical Results Window" */                                              \
    X(kCenterVertical, 32812)                                                                                \
    X(kCenterHorizontal, 32813)                                                                              \
    X(kEditBlock, 32815)                                                                                     \
    X(kBlockDialog, 32816)                                                                                   \
    X(kIncreaseXRange, 32825)                                                                                \
    X(kDecreaseXRange, 32826)                                                                                \
    X(kShiftXLeft, 32829)                                                                                    \
    X(kShiftXRight, 32830)                                                                                   \
    X(kFitToWindow, 32831)                                                                                   \
    X(kXAxisProperties, 32837)                                                                               \
    X(kYAxisProperties, 32838)                                                                               \
    X(kGraphProperties, 32839)                                                                               \
    X(kPageLabels, 32841)                                                                                    \
    X(kGraphLabels, 32842)                                                                                   \
    X(kAnalysisParameters, 32843)                                                                            \
    X(kBlockProperties, 32844)                                                                               \
    X(kInsertVarNameLabel, 32891) /* "Insert Text Label with the Variable Name" */                           \
    X(kView3D, 32901)             /* "View Histograms in 3D" */                                              \
    X(kViewVariations3D, 32902)   /* "View Histogram Variations in 3D" */                                    \
    X(kCopyGraphics, 32908)                                                                                  \
    X(kSaveDefaultTemplate, 32923)                                                                           \
    X(kFontAutoScale, 32932)      /* "Enable Font AutoScale" */                                              \
    X(kClickedGraph3D, 32939)                                                                                \
    X(kZoomClickedGraph, 32942)                                                                              \
    X(kShowToolTips, 32962)                                                                                  \
    X(kColorScale, 32979)

// Analysis > Select Analysis Type, and the graph window's context menu: the
// ids of the rows of analyses/AnalysisTypes.cpp. A type's context-menu id is
// its menu id, except where it has a line of its own.
#define QEL_ANALYSIS_TYPE_COMMAND_IDS(X)                                                                     \
    X(kRateHistogram, 32845)                                                                                 \
    X(kIntervalHistogram, 32846)                                                                             \
    X(kAutocorrelogram, 32847)                                                                               \
    X(kPerieventHistogram, 32850)                                                                            \
    X(kCrosscorrelogram, 32851)                                                                              \
    X(kRaster, 32852)                                                                                        \
    X(kPerieventRaster, 32853)                                                                               \
    X(kJointPsth, 32854)                                                                                     \
    X(kCumulativeGraph, 32855)                                                                               \
    X(kInstantFrequency, 32856)                                                                              \
    X(kIntervalsVsTime, 32857)                                                                               \
    X(kPoincareMap, 32858)                                                                                   \
    X(kSynchronyVsTime, 32859)                                                                               \
    X(kTrialBinCounts, 32860)                                                                                \
    X(kPowerSpectra, 32861)                                                                                  \
    X(kBursts, 32880)                                                                                        \
    X(kPrincipalComponents, 32896)                                                                           \
    X(kPrincipalComponentsContext, 32898) /* the context menu's "Principal Component Analysis..." */         \
    X(kPsthVsTime, 32899)                                                                                    \
    X(kCorrWithContinuous, 32924)                                                                            \
    X(kRegularity, 32928)                                                                                    \
    X(kPlaceCells, 32938)                                                                                    \
    X(kReverseCorrelation, 32946)                                                                            \
    X(kEpochCounts, 32971)                                                                                   \
    X(kCoherence, 32972)                                                                                     \
    X(kSpectrogram, 32983)

// The View, Window, Script, Online and Help menus, and commands without a
// menu item.
#define QEL_FRAME_COMMAND_IDS(X)                                                                             \
    X(kShowProperties, 32822)     /* no menu item: "Show Properties (parameters)  Window" */                 \
    X(kOptions, 32840)            /* "Options ..." */                                                        \
    X(kDataImportOptions, 32922)                                                                             \
    X(kOpen1DViewer, 32897)       /* "1D Data Viewer Window" */                                              \
    X(kActivityAnimation, 32903)  /* "3D Activity Animation" */                                              \
    X(kPanelFiles, 33003)         /* "Control Panel > Files" ... */                                          \
    X(kPanelAnalyses, 33004)                                                                                 \
    X(kPanelParameters, 33005)                                                                               \
    X(kPanelChannels, 33006)                                                                                 \
    X(kPanelTemplates, 33007)                                                                                \
    X(kPanelScripts, 33008)                                                                                  \
    X(kNewGraphWindow, 32801)                                                                                \
    X(kWindowClose, 33011)        /* "&Close Window": the active window */                                   \
    X(kWindowTabs, 33012)         /* "Show Windows as Tabs" */                                               \
    X(kWindowData, 33020)         /* "Data Window": made again when it was closed */                         \
    X(kNewScriptPrompt, 32814)    /* no menu item: the prompt "Creates new script" */                        \
    X(kNewScript, 32834)                                                                                     \
    X(kOpenScript, 32835)                                                                                    \
    X(kStopScript, 32943)                                                                                    \
    X(kScriptOptions, 32944)                                                                                 \
    X(kConnectPlexonServer, 32879)                                                                           \
    X(kConnectNeuralynxServer, 33002)                                                                        \
    X(kOnlinePause, 32895)        /* "Pause Server Updates" */                                               \
    X(kOnlineReset, 32905)        /* "Reset Online Data File" */                                             \
    X(kOnlineDisconnect, 32906)   /* "Disconnect from Online Data Server" */                                 \
    X(kPlexonOnlineOptions, 32907)                                                                           \
    X(kNeuralynxOnlineOptions, 33000)                                                                        \
    X(kHelpWebSite, 32933)        /* "Velmora Web Site" */                                                   \
    X(kGetLatestVersion, 32934)   /* "Get the Latest Version of Velmora" */

// The commands of other windows' own context menus, and of widgets.
#define QEL_WINDOW_COMMAND_IDS(X)                                                                            \
    X(kSelectSelectedVars, 32808)   /* "Select Variables Corresponding to Selected Cells" */                 \
    X(kDeselectSelectedVars, 32809) /* "Deselect Variables Corresponding to Selected Cells" */               \
    X(kDeleteSelectedVars, 32863)   /* the Variables sheet's Delete key */                                   \
    X(kSelectAllVars, 33009)                                                                                 \
    X(kDeselectAllVars, 33010)                                                                               \
    X(kGraphicsParameters3D, 32911) /* the 3D viewer's "Graphics Parameters..." */                           \
    X(kSaveAsNew3DTemplate, 32912)                                                                           \
    X(kSaveCurrent3DTemplate, 32913)                                                                         \
    X(kSaveAsNewAnimationTemplate, 32915)                                                                    \
    X(kSaveCurrentAnimationTemplate, 32916)                                                                  \
    X(kApply3DTemplate, 32961)                                                                               \
    X(kSaveAnimationAvi, 32965)     /* "Save Animation in an AVI File..." */                                 \
    X(kComboCloseUp, 32817)         /* a combo cell's list closed (CMyComboBox) */

// The status bar's panes, numbered with the commands so no command takes
// their numbers.
#define QEL_STATUS_PANE_IDS(X)                                                                               \
    X(kStatusName, 32952)                                                                                    \
    X(kStatusX, 32772)                                                                                       \
    X(kStatusY, 271)                                                                                         \
    X(kStatusTemplate, 158)

#define QEL_COMMAND_IDS(X)                                                                                   \
    QEL_FRAMEWORK_COMMAND_IDS(X)                                                                             \
    QEL_FILE_COMMAND_IDS(X)                                                                                  \
    QEL_IMPORT_COMMAND_IDS(X)                                                                                \
    QEL_DOCUMENT_COMMAND_IDS(X)                                                                              \
    QEL_GRAPH_COMMAND_IDS(X)                                                                                 \
    QEL_ANALYSIS_TYPE_COMMAND_IDS(X)                                                                         \
    QEL_FRAME_COMMAND_IDS(X)                                                                                 \
    QEL_WINDOW_COMMAND_IDS(X)                                                                                \
    QEL_STATUS_PANE_IDS(X)

namespace CommandId {

#define QEL_COMMAND_ID_CONSTANT(name, value) inline constexpr int name = value;
QEL_COMMAND_IDS(QEL_COMMAND_ID_CONSTANT)
#undef QEL_COMMAND_ID_CONSTANT

// The value a new command takes; raise it by one when you take it.
inline constexpr int kNextFreeCommandId = 33210;

// The program's own commands, and the framework's standard ones above them.
inline constexpr int kFirstOwnCommandId = 0x8000;
inline constexpr int kFirstFrameworkCommandId = 0xE000;

// One value, two commands, kept as they always were: the 1D viewer's
// "Select Variables to be shown in 1D Viewer" is on its own context menu
// only and goes to the viewer alone, so the frame, which finds a command by
// its number, never meets it. A new command never does this.
inline constexpr int kSelectVariables1D = kPsthVsTime;

#define QEL_COMMAND_ID_VALUE(name, value) value,
// Every id above, once.
inline constexpr int kAll[] = {QEL_COMMAND_IDS(QEL_COMMAND_ID_VALUE)};
// The ids the analysis types' rows and the Import Data rows may take.
inline constexpr int kAnalysisTypes[] = {QEL_ANALYSIS_TYPE_COMMAND_IDS(QEL_COMMAND_ID_VALUE)};
inline constexpr int kImportData[] = {QEL_IMPORT_COMMAND_IDS(QEL_COMMAND_ID_VALUE)};
inline constexpr int kDocument[] = {QEL_DOCUMENT_COMMAND_IDS(QEL_COMMAND_ID_VALUE)};
#undef QEL_COMMAND_ID_VALUE
// The document group's first and last ids: the range IsDocCommand takes, so
// a line added to the group is a document command.
inline constexpr int kFirstDocumentCommand = kDocument[0];
inline constexpr int kLastDocumentCommand = kDocument[sizeof kDocument / sizeof kDocument[0] - 1];

template <std::size_t N>
constexpr bool Contains(const int (&ids)[N], int id)
{
    for (int candidate : ids)
        if (candidate == id)
            return true;
    return false;
}

// The first value two of the ids share, 0 when all differ.
template <std::size_t N>
constexpr int FirstSharedId(const int (&ids)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (ids[i] == ids[j])
                return ids[i];
    return 0;
}

template <std::size_t N>
constexpr bool IsRun(const int (&ids)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (ids[i] != ids[0] + static_cast<int>(i))
            return false;
    return true;
}

constexpr int LargestOwnCommandId()
{
    int largest = 0;
    for (int id : kAll)
        if (id >= kFirstOwnCommandId && id < kFirstFrameworkCommandId && id > largest)
            largest = id;
    return largest;
}

// The compiler's note shows the value the two commands share.
static_assert(FirstSharedId(kAll) == 0,
              "two commands share an id: give the newer one kNextFreeCommandId (platform/CommandIds.h) and raise "
              "kNextFreeCommandId by one");
static_assert(LargestOwnCommandId() < kNextFreeCommandId && kNextFreeCommandId < kFirstFrameworkCommandId,
              "kNextFreeCommandId is taken: raise it above the largest id of the program's own commands");
static_assert(IsRun(kDocument), "the document's commands are one run of ids, in order: IsDocCommand "
                               "(document/DocCommands.h) takes them as a range");

} // namespace CommandId
