/*
 * Carries out the Excel, PowerPoint and Matlab requests of scripts on the application and its
 * documents. Document turns a script's numeric handle into a document through the script host,
 * afresh on each call, so no pointer is kept between calls. Methods that work on the document
 * themselves test it for null first and report that in their return value; the others hand it on
 * to the application.
 */
#include "app/ScriptExchange.h"

#include "app/QelApp.h"
#include "document/QelDoc.h"
#include "io/matlab/MatlabData.h"
#include "app/QelScriptHost.h"
#include "views/graph/QelView.h"

// Scripts name documents by the script host's handles.
CQelDoc* CScriptExchange::Document(uint32_t doc) const { return m_App.ScriptHost().GetDocument(doc); }

// The application's connected flag is read again after every attempt, failed ones included, so it
// follows a connection made or lost during the call.
int CScriptExchange::SetExcelCell(const std::string& sheet, const std::string& cell, const std::string& text) {
  const int set = m_App.m_ExcelConnection.SetCell(sheet, cell, text);
  m_App.m_ExcelConnected = m_App.m_ExcelConnection.IsConnected();
  return set;
}

int CScriptExchange::SendResultsToWorkbook(uint32_t doc, int summary, const std::string& fileName,
                                           const std::string& sheetName, int useFirstEmptyRow, const std::string& cell,
                                           int includeHeader, int includeFileName) {
  return m_App.SendResultsToWorkbook(Document(doc), summary, fileName, sheetName, useFirstEmptyRow, cell,
                                     includeHeader, includeFileName);
}

// Gives 1 when sent, 0 when the window could not send, and -1 when there is no document or it has
// no graph window.
int CScriptExchange::SendGraphicsToPowerPoint(uint32_t doc, const std::string& presentation,
                                              const std::string& title, const std::string& comment,
                                              int addParameters, std::string& error) {
  CQelDoc* document = Document(doc);
  if (!document)
    return -1;
  // The first graph window in the document's view order is the one sent; the return inside the
  // loop leaves out any others.
  for (IDocView* v : document->GetViews())
    if (auto* view = dynamic_cast<CQelView*>(v))
      return view->SendToPowerPoint(presentation, title, comment, addParameters, error, 1, 1) ? 1 : 0;
  return -1;
}

void CScriptExchange::SendSelectedVars(uint32_t doc) { m_App.OnSendSelectedVarsToMatlab(Document(doc)); }

// Returns how many timestamps were left out. A result of 0 also stands for a handle without a
// document, so it does not prove that a variable was added.
int CScriptExchange::AddTimestampVariable(uint32_t doc, const std::string& name, const std::vector<double>& seconds,
                                          bool neuron) {
  CQelDoc* document = Document(doc);
  if (!document)
    return 0;
  // The document sorts the timestamps and drops repeats as it takes them.
  int leftOut = 0;
  // Making the variable fills leftOut; the neuron flag then decides which of the document's
  // variable lists takes it.
  CPar* var = MakeTimestampVarFromMatlab(*document, name, seconds, &leftOut);
  if (neuron)
    document->AddNeuronVariable(var, nullptr);
  else
    document->AddEventVariable(var, nullptr);
  return leftOut;
}

// The result comes from the import itself, or is 0 when the handle names no document.
int CScriptExchange::AddContVars(uint32_t doc, const std::string& name, int rows, int columns,
                                 const std::vector<double>& values, double start, double step) {
  CQelDoc* document = Document(doc);
  return document ? AddContVarsFromMatlab(*document, name, rows, columns, values, start, step) : 0;
}
