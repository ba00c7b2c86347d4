#pragma once
// "Analysis Properties": the modal sheet of an analysis type, one tab per
// page of its description (block/AnalysisPages.h), OK and Cancel, no Apply.
// The pages are bound to the Qt-free sheet model; after OK the model holds
// the edited values and the block writes them back.
#include "widgets/PropertySheet.h"

#include <functional>
#include <string>
#include <vector>

class CAnalysisPageWidget;
class CAnalysisSheet;
class CExcelPage;
class CGraphProp3;
class CPar;

class CAnalysisSheetDlg : public CPropertySheet {
public:
  // selection: what "Add All Variables Selected for Analysis" of the
  // reference list takes.
  CAnalysisSheetDlg(CAnalysisSheet& sheet, std::vector<CPar*> selection, QWidget* parent = nullptr);
  void accept() override;

  // The page of the model's page index; null for a graph page.
  CAnalysisPageWidget* Page(int index) const;

  // Shows the sheet modally; 1 after OK. Tests replace the modal run: the
  // hook gets the built sheet (pages initialised) and returns its result.
  static int Run(CAnalysisSheet& sheet, std::vector<CPar*> selection, QWidget* parent);
  using RunHook = std::function<int(CAnalysisSheetDlg& dialog)>;
  static void SetRunHook(RunHook hook);

  // Runs the dialog a page button names on the sheet's copies.
  void RunPageDialog(CAnalysisPageWidget& page, const std::string& dialog);

private:
  CAnalysisSheet& m_Sheet;
  std::vector<CPar*> m_Selection;
  std::vector<CAnalysisPageWidget*> m_Pages;
  CGraphProp3* m_GraphPage = nullptr;
  CExcelPage* m_ExcelPage = nullptr;
  int m_ExcelPageIndex = -1;
};
