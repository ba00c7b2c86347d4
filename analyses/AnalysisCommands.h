#pragma once
// The document's "Select Analysis Type" commands (main menu and the graph
// window's context menu).

class CQelDoc;

// "Correlations with Continuous Var..." needs a continuous variable; the
// other commands are always enabled. 0 for a command that is not one of them.
int IsAnalysisCommandEnabled(const CQelDoc& doc, int commandId);
// Asks the application for a new analysis window of the command's type;
// 0 for a command that is not one of them.
int OnSelectAnalysisCommand(CQelDoc* doc, int commandId);
