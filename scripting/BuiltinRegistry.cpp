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
    {"OpenDocument", nullptr}, // 30
    {"GetDocPath", nullptr}, // 31
    {"GetDocTitle", nullptr}, // 32
    {"NewDocument", nullptr}, // 33
    {"CloseDocument", nullptr}, // 34
    {"SaveDocument", nullptr}, // 35
    {"SaveDocumentAs", nullptr}, // 36
    {"ApplyTemplate", nullptr}, // 37
    {"ApplyTemplateToWindow", nullptr}, // 38
    {"SelectChannels", nullptr}, // 39
    {"PrintGraphics", nullptr}, // 40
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
    {"Rename", nullptr}, // 52
    {"GetName", BuiltinGetName}, // 53
    {"IsSelected", BuiltinIsSelected}, // 54
    {"Select", nullptr}, // 55
    {"Deselect", nullptr}, // 56
    {"GetVarCount", nullptr}, // 57
    {"GetVarName", nullptr}, // 58
    {"GetVarNameEx", nullptr}, // 59
    {"GetVarSpikeCount", nullptr}, // 60
    {"GetSpikeCount", BuiltinGetSpikeCount}, // 61
    {"SelectVar", nullptr}, // 62
    {"DeselectVar", nullptr}, // 63
    {"Select", nullptr}, // 64
    {"Deselect", nullptr}, // 65
    {"GetVar", nullptr}, // 66
    {"DeleteVar", nullptr}, // 67
    {"Delete", nullptr}, // 68
    {"GetVarByName", nullptr}, // 69
    {"SelectAll", nullptr}, // 70
    {"DeselectAll", nullptr}, // 71
    {"SelectAllNeurons", nullptr}, // 72
    {"SelectAllEvents", nullptr}, // 73
    {"SendSelectedVarsToMatlab", BuiltinSendSelectedVarsToMatlab}, // 74
    {"ExecuteMatlabCommand", BuiltinExecuteMatlabCommand}, // 75
    {"GetTimestampFrequency", nullptr}, // 76
    {"GetDocEndTime", nullptr}, // 77
    {"SetDocEndTime", nullptr}, // 78
    {"RoundToTS", nullptr}, // 79
    {"GetFirstGE", BuiltinGetFirstGE}, // 80
    {"GetFirstGT", BuiltinGetFirstGT}, // 81
    {"NewEvent", nullptr}, // 82
    {"NewIntEvent", nullptr}, // 83
    {"NewPopVector", nullptr}, // 84
    {"AddTimestamp", BuiltinAddTimestamp}, // 85
    {"SetNeuronType", nullptr}, // 86
    {"Join", BuiltinJoin}, // 87
    {"Sync", BuiltinSync}, // 88
    {"NotSync", BuiltinNotSync}, // 89
    {"FirstAfter", BuiltinFirstAfter}, // 90
    {"FirstNAfter", BuiltinFirstNAfter}, // 91
    {"LastBefore", BuiltinLastBefore}, // 92
    {"IntervalFilter", BuiltinIntervalFilter}, // 93
    {"SelectTrials", nullptr}, // 94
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
    {"IntOpposite", nullptr}, // 106
    {"IntOr", nullptr}, // 107
    {"IntAnd", BuiltinIntAnd}, // 108
    {"IntSize", BuiltinIntSize}, // 109
    {"IntFind", BuiltinIntFind}, // 110
    {"Dialog", BuiltinDialog}, // 111
    {"RunScript", BuiltinRunScript}, // 112
    {"ModifyTemplate", nullptr}, // 113
    {"SaveNumResults", nullptr}, // 114
    {"SaveNumSummary", nullptr}, // 115
    {"GetActiveDocument", nullptr}, // 116
    {"Sleep", BuiltinSleep}, // 117
    {"QelOnTop", BuiltinQelOnTop}, // 118
    {"SaveAsTextFile", nullptr}, // 119
    {"MarkerExtract", nullptr}, // 120
    {"GetBinCount", BuiltinGetBinCount}, // 121
    {"GetDocComment", nullptr}, // 122
    {"GetNumRes", nullptr}, // 123
    {"GetNumResNCols", nullptr}, // 124
    {"GetNumResNRows", nullptr}, // 125
    {"SetExcelCell", BuiltinSetExcelCell}, // 126
    {"MergeFiles", nullptr}, // 127
    {"GetContNumDataPoints", BuiltinGetContNumDataPoints}, // 128
    {"Shift", BuiltinShift}, // 129
    {"SendResultsToExcel", BuiltinSendResultsToExcel}, // 130
    {"RecalculateAnalysisInWindow", nullptr}, // 131
    {"DisableRecalcOnSelChange", nullptr}, // 132
    {"EnableRecalcOnSelChange", nullptr}, // 133
    {"GetNumResSummaryNCols", nullptr}, // 134
    {"GetNumResSummaryNRows", nullptr}, // 135
    {"GetNumResSummaryColumnName", nullptr}, // 136
    {"GetNumResSummaryData", nullptr}, // 137
    {"AddContValue", BuiltinAddContValue}, // 138
    {"NewContVar", nullptr}, // 139
    {"GetVarFromMatlab", BuiltinGetVarFromMatlab}, // 140
    {"AddInterval", BuiltinAddInterval}, // 141
    {"SendGraphicsToPowerPoint", nullptr}, // 142
    {"NthAfter", BuiltinNthAfter}, // 143
    {"PositionSpeed", nullptr}, // 144
    {"GetContVarFromMatlab", BuiltinGetContVarFromMatlab}, // 145
    {"SendResultsSummaryToExcel", BuiltinSendResultsSummaryToExcel}, // 146
    {"BitwiseAnd", PureHandler<BuiltinBitwiseAnd>, BuiltinBitwiseAnd}, // 147
    {"BitwiseOr", PureHandler<BuiltinBitwiseOr>, BuiltinBitwiseOr}, // 148
    {"GetBit", PureHandler<BuiltinGetBit>, BuiltinGetBit}, // 149
    {"Assert", BuiltinAssert}, // 150
    {"DebugOut", BuiltinDebugOut}, // 151
    {"GetNumResColumnName", nullptr}, // 152
    {"SetContVarDigitizingRate", BuiltinSetContVarDigitizingRate}, // 153
    {"SetDocTimestampFrequency", nullptr}, // 154
};
