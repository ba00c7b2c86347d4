#pragma once

// The built-ins that exchange data with Excel workbooks and with Matlab
// (GNU Octave): handlers under the common convention (Function.h).

#include <string>

class CNParser;
class CPar;

int BuiltinSendSelectedVarsToMatlab(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinExecuteMatlabCommand(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSetExcelCell(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSendResultsToExcel(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSendResultsSummaryToExcel(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinSendGraphicsToPowerPoint(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetVarFromMatlab(CNParser* parser, CPar* args, CPar** result, std::string* error);
int BuiltinGetContVarFromMatlab(CNParser* parser, CPar* args, CPar** result, std::string* error);
