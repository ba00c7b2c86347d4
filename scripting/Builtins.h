/*
 * Declares the functions that run when a script calls a built-in, in two shapes, with the helpers
 * they share. A full handler gets its arguments as CPar objects and gives its answer through a
 * CPar pointer; a light one gets CScriptArg values with their count and fills a CScriptResult. The
 * registry stores a full handler directly, and a light one twice: wrapped in PureHandler, and bare
 * as the third member. Control arrives through that table, and the helpers in namespace builtin
 * offer the ways out: Number, Text and Reference for a result, Fail for an error text.
 */
#pragma once

// Handlers of the built-ins that talk to the user, compute, format and cut
// texts, work on text files and select timestamps and intervals, and the
// small pieces they share. The registry (BuiltinRegistry.cpp) names them.

#include <cstdint>
#include <string>
#include <vector>

#include "scripting/Function.h"

// The name alone is enough here, because this header only passes CQelDoc by pointer. A source that
// reaches into the document needs document/QelDoc.h as well.
class CQelDoc;

// Output, dialogs and control
int BuiltinMsgBox(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Like MsgBox, it shows its arguments in the form ValueTexts gives with a leading blank: the texts
// "a" and "b" become " a b", with a blank before the first one too.
int BuiltinTrace(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Like the other full handlers, it gets no argument count: ArgCount finds it from args. The int
// returned is the outcome, 1 when the call worked and 0 when it failed, and not the value the
// script sees; that goes through result.
int BuiltinHelp(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinDialog(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinRunScript(CNParser* parser, CPar* args, CPar** result, std::string* error);
// A full handler has just one entry in the table, without the third member. Giving it a light form
// means a new signature here and both members in the registry, changed together.
int BuiltinSleep(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinQelOnTop(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinAssert(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Uses the joined form of ValueTexts, so the texts "a" and "b" become "a b" with no blank in
// front, unlike MsgBox and Trace.
int BuiltinDebugOut(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Numbers and texts: light forms (Function.h)
int BuiltinSeed(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
// The light signature has no CPar in it, neither for the arguments nor for the result, so it suits
// a built-in that works on plain numbers and texts. One that must reach a variable or return a
// reference to it needs the full signature. The count comes in with the arguments, so ArgCount has
// no part here.
int BuiltinRand(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinExpo(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinFloor(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinCeil(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
// Works on a plain number. Its relative BuiltinRoundToTS is a separate built-in with the full
// signature and no light form.
int BuiltinRound(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinAbs(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinSqrt(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinPow(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinExp(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinMin(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinMax(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinLog(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinSin(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinCos(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinTan(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinAcos(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinAsin(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
// Closes the run of numeric built-ins that hold positions 1 to 19 in the registry. Nothing can be
// put in after it there: a new entry at 20 would push printf to 21, and scripts compiled before
// would call the wrong function.
int BuiltinAtan(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
// This and the next two are numeric like those above, yet hold positions 147 to 149. The grouping
// in this header follows the subject, the registry follows the numbers that compiled calls carry.
int BuiltinBitwiseAnd(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinBitwiseOr(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinGetBit(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);

// Texts
int BuiltinPrintf(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
// The text built-ins from here to NumToChar hold positions 41 to 51, while printf above stands
// alone at 20.
int BuiltinLeft(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinMid(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinRight(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinFind(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinStrLength(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinNumToStr(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinStrToNum(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinGetNumFields(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinGetField(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
int BuiltinCharToNum(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);
// The last of the light declarations. The functions declared with this signature are the same ones
// that have a third member in the registry; a full handler put there would not compile, as the two
// signatures differ.
int BuiltinNumToChar(CNParser* parser, const CScriptArg* args, int count, CScriptResult* result, std::string* error);

// Files
int BuiltinGetFileCount(CNParser* parser, CPar* args, CPar** result, std::string* error);
// The search behind GetFileCount, FindFilesByMask at the end of this header, sorts by bytes and
// not by number: "b10.nex" comes before "b2.nex", and "B.nex" before "a.nex".
int BuiltinGetFileName(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinOpenFile(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinCloseFile(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinReadLine(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinWriteLine(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Variables
int BuiltinGetName(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Not the same as BuiltinGetVarSpikeCount further down: the two are separate entries, 61 for this
// one and 60 for the other, and cannot stand in for each other.
int BuiltinGetSpikeCount(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetContNumDataPoints(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinIsSelected(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSetContVarDigitizingRate(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinAddTimestamp(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinAddInterval(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinAddContValue(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Timestamps and intervals
int BuiltinGetFirstGE(CNParser* parser, CPar* args, CPar** result, std::string* error);
// GetFirstGE and GetFirstGT are neighbours in the registry, 80 and 81, with the same signature.
// Swapping them there would still compile and would silently change what compiled scripts do.
int BuiltinGetFirstGT(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetBinCount(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSync(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinNotSync(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinFirstAfter(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Declared before FirstNAfter here, but registered after it: FirstAfter is 90, FirstNAfter 91 and
// LastBefore 92. Moving lines in this header is harmless, moving them in the registry is not.
int BuiltinLastBefore(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinFirstNAfter(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Belongs with FirstAfter and FirstNAfter by subject, but its position is 143, far from their 90
// and 91.
int BuiltinNthAfter(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectRandom(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectEven(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectOdd(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinISIFilter(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinShift(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinStartOfInterval(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinEndOfInterval(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinMakeIntervals(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Its partners IntOpposite and IntOr are declared further down, under a later heading; in the
// registry the three stand together at 106 to 108.
int BuiltinIntAnd(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinIntSize(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinIntFind(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinJoin(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinIntervalFilter(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinFirstInInterval(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinLastInInterval(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinMakeIntFromStart(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinMakeIntFromEnd(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Documents
int BuiltinOpenDocument(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinNewDocument(CNParser* parser, CPar* args, CPar** result, std::string* error);
// The script host has a method of the same purpose, CDocScriptHost::MergeFiles, which answers with
// handle 0 and no document when even one of the listed files was left out. A result of 0 therefore
// does not mean that no file could be read.
int BuiltinMergeFiles(CNParser* parser, CPar* args, CPar** result, std::string* error);
// A script holds a document as a number, and HandleFromNumber cuts it toward zero, so 3.9 names
// handle 3. Such a number may outlive its document: the script host then finds no document for it,
// and a document opened later gets the next handle, not the old one.
int BuiltinCloseDocument(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetActiveDocument(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSaveDocument(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSaveDocumentAs(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSaveAsTextFile(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetDocPath(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetDocTitle(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetDocComment(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetTimestampFrequency(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSetDocTimestampFrequency(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetDocEndTime(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSetDocEndTime(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Has the full signature although it rounds, so the registry gives it no light form as it does for
// round, floor and ceil.
int BuiltinRoundToTS(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Variables of a document: lists, selections, names
int BuiltinGetVarCount(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetVarName(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetVarNameEx(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetVar(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetVarSpikeCount(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectVar(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinDeselectVar(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinDeleteVar(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetVarByName(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Registered twice, at 55 and at 64. A lookup by name finds 55, but a compiled call may carry 64,
// so both must go on leading to this function.
int BuiltinSelect(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Registered twice like Select, at 56 and 65, for the same reason: removing the second entry would
// move everything behind it down by one.
int BuiltinDeselect(CNParser* parser, CPar* args, CPar** result, std::string* error);
// A separate entry from DeleteVar: this one is 68, DeleteVar 67.
int BuiltinDelete(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectAllNeurons(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectAllEvents(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectAll(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinDeselectAll(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinRename(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSetNeuronType(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSelectChannels(CNParser* parser, CPar* args, CPar** result, std::string* error);

// New variables
int BuiltinNewEvent(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinNewIntEvent(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinNewContVar(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinNewPopVector(CNParser* parser, CPar* args, CPar** result, std::string* error);

// More timestamps and intervals, markers
int BuiltinSelectTrials(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinIntOpposite(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinIntOr(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinPositionSpeed(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinMarkerExtract(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Graph windows, templates and numerical results
int BuiltinApplyTemplate(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinApplyTemplateToWindow(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinModifyTemplate(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinPrintGraphics(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSaveNumResults(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSaveNumSummary(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetNumResNCols(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetNumResNRows(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetNumRes(CNParser* parser, CPar* args, CPar** result, std::string* error);
// Stands at 152 in the registry, apart from GetNumRes and the two size functions at 123 to 125.
int BuiltinGetNumResColumnName(CNParser* parser, CPar* args, CPar** result, std::string* error);
// The four Summary functions from here on are entries of their own, 134 to 137, and not variants
// chosen by an argument of the GetNumRes functions above.
int BuiltinGetNumResSummaryNCols(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetNumResSummaryNRows(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetNumResSummaryColumnName(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetNumResSummaryData(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinRecalculateAnalysisInWindow(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinDisableRecalcOnSelChange(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinEnableRecalcOnSelChange(CNParser* parser, CPar* args, CPar** result, std::string* error);

// Pieces the handlers share.
namespace builtin {

// A document handle held as a number, truncated toward zero.
bool HandleFromNumber(double value, uint32_t* doc);
// The open document that a number names; null for none.
CQelDoc* Document(CNParser* parser, const CPar* value);
// The document's handle after Document found it.
uint32_t DocumentHandle(const CPar* value);
// A result that refers to a variable; returns 1.
int Reference(CPar** result, CPar* variable);
// The arguments in script order, references followed.
std::vector<CPar*> Values(CPar* args);
// Takes a CPar, so it serves the full handlers. The kind of an argument is known only when the
// script runs, which is why there is a test to make before its value is used.
bool IsNumber(const CPar* value);
bool IsText(const CPar* value);
// "<name>: document is not valid.\n"
std::string DocumentNotValid(const std::string& name);

// Made to end a handler in one line, as in "return Number(result, 5);", which stores the value and
// reports success together. An int is converted to double on the way.
int Number(CPar** result, double value); // stores the result, returns 1
int Text(CPar** result, const std::string& value);
// The light counterpart. The type of the result pointer selects the overload, so the same line
// works in both kinds of handler.
int Number(CScriptResult* result, double value);
int Text(CScriptResult* result, const std::string& value);
// Ends a handler the other way, as in "return Fail(error, DocumentNotValid(name));". With the name
// "GetDocPath" the text is "GetDocPath: document is not valid." and a line break. The text is
// taken by value, so a temporary can be handed over without a copy.
int Fail(std::string* error, std::string text); // returns 0
// For full handlers only, since a light one is given its count.
int ArgCount(CPar* args); // the number of arguments
// Truncated toward zero inside the 64-bit range; NaN gives 0.
long long TruncateToInt64(double x);
// The value texts of the arguments in script order, each after a blank
// (MsgBox, Trace) or joined by blanks (DebugOut).
std::string ValueTexts(CPar* args, bool leadingBlank);

} // namespace builtin

// The found-file search of GetFileCount: every entry that the wildcard mask
// matches, as a full path, sorted by bytes; for a mask ending in ".PLX" the
// ".PLX0" entries are left out. Uses glob(3), never a shell.
void FindFilesByMask(const std::string& mask, std::vector<std::string>& out);
