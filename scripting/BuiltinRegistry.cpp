#include "scripting/Builtins.h"
#include "scripting/Function.h"
#include "scripting/MatlabBuiltins.h"

// The built-ins in registration order. The compiled call command carries the
// position, so the order is part of the engine: never reorder, only fill in
// handlers. Select and Deselect stand twice; lookup finds the first.
// A null handler makes the call fail with "<name>: this function is not
// available yet". A third member is the light form of a built-in that only
// reads numbers and texts.
const BuiltinEntry g_BuiltinRegistry[kBuiltinCount] = {
    {"seed", PureHandler<BuiltinSeed>, BuiltinSeed}, // 1
    {"rand", PureHandler<BuiltinRand>, BuiltinRand}, // 2
    {"expo", PureHandler<BuiltinExpo>, BuiltinExpo}, // 3
    {"floor", PureHandler<BuiltinFloor>, BuiltinFloor}, // 4
    {"ceil", PureHandler<BuiltinCeil>, BuiltinCeil}, // 5
    {"round", PureHandler<BuiltinRound>, BuiltinRound}, // 6
    {"abs", PureHandler<BuiltinAbs>, BuiltinAbs}, // 7
    {"sqrt", PureHandler<BuiltinSqrt>, BuiltinSqrt}, // 8
    {"pow", PureHandler<BuiltinPow>, BuiltinPow}, // 9
    {"exp", PureHandler<BuiltinExp>, BuiltinExp}, // 10
    {"min", PureHandler<BuiltinMin>, BuiltinMin}, // 11
    {"max", PureHandler<BuiltinMax>, BuiltinMax}, // 12
    {"log", PureHandler<BuiltinLog>, BuiltinLog}, // 13
    {"sin", PureHandler<BuiltinSin>, BuiltinSin}, // 14
    {"cos", PureHandler<BuiltinCos>, BuiltinCos}, // 15
    {"tan", PureHandler<BuiltinTan>, BuiltinTan}, // 16
    {"acos", PureHandler<BuiltinAcos>, BuiltinAcos}, // 17
    {"asin", PureHandler<BuiltinAsin>, BuiltinAsin}, // 18
    {"atan", PureHandler<BuiltinAtan>, BuiltinAtan}, // 19
    {"printf", PureHandler<BuiltinPrintf>, BuiltinPrintf}, // 20
    {"Help", BuiltinHelp}, // 21
    {"GetFileCount", BuiltinGetFileCount}, // 22
    {"GetFileName", BuiltinGetFileName}, // 23
    {"OpenFile", BuiltinOpenFile}, // 24
    {"CloseFile", BuiltinCloseFile}, // 25
    {"ReadLine", BuiltinReadLine}, // 26
    {"WriteLine", BuiltinWriteLine}, // 27
    {"MsgBox", BuiltinMsgBox}, // 28
    {"Trace", BuiltinTrace}, // 29
    {"OpenDocument", BuiltinOpenDocument}, // 30
    {"GetDocPath", BuiltinGetDocPath}, // 31
    {"GetDocTitle", BuiltinGetDocTitle}, // 32
    {"NewDocument", BuiltinNewDocument}, // 33
    {"CloseDocument", BuiltinCloseDocument}, // 34
    {"SaveDocument", BuiltinSaveDocument}, // 35
    {"SaveDocumentAs", BuiltinSaveDocumentAs}, // 36
    {"ApplyTemplate", BuiltinApplyTemplate}, // 37
    {"ApplyTemplateToWindow", BuiltinApplyTemplateToWindow}, // 38
    {"SelectChannels", BuiltinSelectChannels}, // 39
    {"PrintGraphics", BuiltinPrintGraphics}, // 40
    {"Left", PureHandler<BuiltinLeft>, BuiltinLeft}, // 41
    {"Mid", PureHandler<BuiltinMid>, BuiltinMid}, // 42
    {"Right", PureHandler<BuiltinRight>, BuiltinRight}, // 43
    {"Find", PureHandler<BuiltinFind>, BuiltinFind}, // 44
    {"StrLength", PureHandler<BuiltinStrLength>, BuiltinStrLength}, // 45
    {"NumToStr", PureHandler<BuiltinNumToStr>, BuiltinNumToStr}, // 46
    {"StrToNum", PureHandler<BuiltinStrToNum>, BuiltinStrToNum}, // 47
    {"GetNumFields", PureHandler<BuiltinGetNumFields>, BuiltinGetNumFields}, // 48
    {"GetField", PureHandler<BuiltinGetField>, BuiltinGetField}, // 49
    {"CharToNum", PureHandler<BuiltinCharToNum>, BuiltinCharToNum}, // 50
    {"NumToChar", PureHandler<BuiltinNumToChar>, BuiltinNumToChar}, // 51
    {"Rename", BuiltinRename}, // 52
    {"GetName", BuiltinGetName}, // 53
    {"IsSelected", BuiltinIsSelected}, // 54
    {"Select", BuiltinSelect}, // 55
    {"Deselect", BuiltinDeselect}, // 56
    {"GetVarCount", BuiltinGetVarCount}, // 57
    {"GetVarName", BuiltinGetVarName}, // 58
    {"GetVarNameEx", BuiltinGetVarNameEx}, // 59
    {"GetVarSpikeCount", BuiltinGetVarSpikeCount}, // 60
    {"GetSpikeCount", BuiltinGetSpikeCount}, // 61
    {"SelectVar", BuiltinSelectVar}, // 62
    {"DeselectVar", BuiltinDeselectVar}, // 63
    {"Select", BuiltinSelect}, // 64
    {"Deselect", BuiltinDeselect}, // 65
    {"GetVar", BuiltinGetVar}, // 66
    {"DeleteVar", BuiltinDeleteVar}, // 67
    {"Delete", BuiltinDelete}, // 68
    {"GetVarByName", BuiltinGetVarByName}, // 69
    {"SelectAll", BuiltinSelectAll}, // 70
    {"DeselectAll", BuiltinDeselectAll}, // 71
    {"SelectAllNeurons", BuiltinSelectAllNeurons}, // 72
    {"SelectAllEvents", BuiltinSelectAllEvents}, // 73
    {"SendSelectedVarsToMatlab", BuiltinSendSelectedVarsToMatlab}, // 74
    {"ExecuteMatlabCommand", BuiltinExecuteMatlabCommand}, // 75
    {"GetTimestampFrequency", BuiltinGetTimestampFrequency}, // 76
    {"GetDocEndTime", BuiltinGetDocEndTime}, // 77
    {"SetDocEndTime", BuiltinSetDocEndTime}, // 78
    {"RoundToTS", BuiltinRoundToTS}, // 79
    {"GetFirstGE", BuiltinGetFirstGE}, // 80
    {"GetFirstGT", BuiltinGetFirstGT}, // 81
    {"NewEvent", BuiltinNewEvent}, // 82
    {"NewIntEvent", BuiltinNewIntEvent}, // 83
    {"NewPopVector", BuiltinNewPopVector}, // 84
    {"AddTimestamp", BuiltinAddTimestamp}, // 85
    {"SetNeuronType", BuiltinSetNeuronType}, // 86
    {"Join", BuiltinJoin}, // 87
    {"Sync", BuiltinSync}, // 88
    {"NotSync", BuiltinNotSync}, // 89
    {"FirstAfter", BuiltinFirstAfter}, // 90
    {"FirstNAfter", BuiltinFirstNAfter}, // 91
    {"LastBefore", BuiltinLastBefore}, // 92
    {"IntervalFilter", BuiltinIntervalFilter}, // 93
    {"SelectTrials", BuiltinSelectTrials}, // 94
    {"SelectRandom", BuiltinSelectRandom}, // 95
    {"SelectEven", BuiltinSelectEven}, // 96
    {"SelectOdd", BuiltinSelectOdd}, // 97
    {"ISIFilter", BuiltinISIFilter}, // 98
    {"FirstInInterval", BuiltinFirstInInterval}, // 99
    {"LastInInterval", BuiltinLastInInterval}, // 100
    {"StartOfInterval", BuiltinStartOfInterval}, // 101
    {"EndOfInterval", BuiltinEndOfInterval}, // 102
    {"MakeIntervals", BuiltinMakeIntervals}, // 103
    {"MakeIntFromStart", BuiltinMakeIntFromStart}, // 104
    {"MakeIntFromEnd", BuiltinMakeIntFromEnd}, // 105
    {"IntOpposite", BuiltinIntOpposite}, // 106
    {"IntOr", BuiltinIntOr}, // 107
    {"IntAnd", BuiltinIntAnd}, // 108
    {"IntSize", BuiltinIntSize}, // 109
    {"IntFind", BuiltinIntFind}, // 110
    {"Dialog", BuiltinDialog}, // 111
    {"RunScript", BuiltinRunScript}, // 112
    {"ModifyTemplate", BuiltinModifyTemplate}, // 113
    {"SaveNumResults", BuiltinSaveNumResults}, // 114
    {"SaveNumSummary", BuiltinSaveNumSummary}, // 115
    {"GetActiveDocument", BuiltinGetActiveDocument}, // 116
    {"Sleep", BuiltinSleep}, // 117
    {"QelOnTop", BuiltinQelOnTop}, // 118
    {"SaveAsTextFile", BuiltinSaveAsTextFile}, // 119
    {"MarkerExtract", BuiltinMarkerExtract}, // 120
    {"GetBinCount", BuiltinGetBinCount}, // 121
    {"GetDocComment", BuiltinGetDocComment}, // 122
    {"GetNumRes", BuiltinGetNumRes}, // 123
    {"GetNumResNCols", BuiltinGetNumResNCols}, // 124
    {"GetNumResNRows", BuiltinGetNumResNRows}, // 125
    {"SetExcelCell", BuiltinSetExcelCell}, // 126
    {"MergeFiles", BuiltinMergeFiles}, // 127
    {"GetContNumDataPoints", BuiltinGetContNumDataPoints}, // 128
    {"Shift", BuiltinShift}, // 129
    {"SendResultsToExcel", BuiltinSendResultsToExcel}, // 130
    {"RecalculateAnalysisInWindow", BuiltinRecalculateAnalysisInWindow}, // 131
    {"DisableRecalcOnSelChange", BuiltinDisableRecalcOnSelChange}, // 132
    {"EnableRecalcOnSelChange", BuiltinEnableRecalcOnSelChange}, // 133
    {"GetNumResSummaryNCols", BuiltinGetNumResSummaryNCols}, // 134
    {"GetNumResSummaryNRows", BuiltinGetNumResSummaryNRows}, // 135
    {"GetNumResSummaryColumnName", BuiltinGetNumResSummaryColumnName}, // 136
    {"GetNumResSummaryData", BuiltinGetNumResSummaryData}, // 137
    {"AddContValue", BuiltinAddContValue}, // 138
    {"NewContVar", BuiltinNewContVar}, // 139
    {"GetVarFromMatlab", BuiltinGetVarFromMatlab}, // 140
    {"AddInterval", BuiltinAddInterval}, // 141
    {"SendGraphicsToPowerPoint", BuiltinSendGraphicsToPowerPoint}, // 142
    {"NthAfter", BuiltinNthAfter}, // 143
    {"PositionSpeed", BuiltinPositionSpeed}, // 144
    {"GetContVarFromMatlab", BuiltinGetContVarFromMatlab}, // 145
    {"SendResultsSummaryToExcel", BuiltinSendResultsSummaryToExcel}, // 146
    {"BitwiseAnd", PureHandler<BuiltinBitwiseAnd>, BuiltinBitwiseAnd}, // 147
    {"BitwiseOr", PureHandler<BuiltinBitwiseOr>, BuiltinBitwiseOr}, // 148
    {"GetBit", PureHandler<BuiltinGetBit>, BuiltinGetBit}, // 149
    {"Assert", BuiltinAssert}, // 150
    {"DebugOut", BuiltinDebugOut}, // 151
    {"GetNumResColumnName", BuiltinGetNumResColumnName}, // 152
    {"SetContVarDigitizingRate", BuiltinSetContVarDigitizingRate}, // 153
    {"SetDocTimestampFrequency", BuiltinSetDocTimestampFrequency}, // 154
};
