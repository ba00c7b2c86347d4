#pragma once
// The application's side of the Excel and Matlab built-ins: scripts name
// documents by their object ids; each call checks that the id still names
// an open document.
#include "io/matlab/MatlabEngine.h"
#include "io/office/OfficeSink.h"

class CQelApp;
class CQelDoc;

class CScriptExchange : public IOfficeSink, public IMatlabDocuments {
public:
  explicit CScriptExchange(CQelApp& app) : m_App(app) {}

  int SetExcelCell(const std::string& sheet, const std::string& cell, const std::string& text) override;
  int SendResultsToWorkbook(uint32_t doc, int summary, const std::string& fileName, const std::string& sheetName,
                            int useFirstEmptyRow, const std::string& cell, int includeHeader,
                            int includeFileName) override;
  int SendGraphicsToPowerPoint(uint32_t doc, const std::string& presentation, const std::string& title,
                               const std::string& comment, int addParameters, std::string& error) override;
  void SendSelectedVars(uint32_t doc) override;
  int AddTimestampVariable(uint32_t doc, const std::string& name, const std::vector<double>& seconds,
                           bool neuron) override;
  int AddContVars(uint32_t doc, const std::string& name, int rows, int columns, const std::vector<double>& values,
                  double start, double step) override;

private:
  CQelDoc* Document(uint32_t doc) const;
  CQelApp& m_App;
};
