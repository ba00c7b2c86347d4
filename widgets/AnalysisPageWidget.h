#pragma once
// One page of an "Analysis Properties" sheet, built from its description:
// edits, radio groups, drop-down lists (fixed entries, line styles, document
// variables), check boxes, bin-position boxes, notes, the epoch grid and the
// buttons that open the page's dialogs. Every control is bound to its value
// in the sheet model, so the sheet framework moves and checks the values;
// a click on a choice reads the page back, runs the page's rules and shows
// the result.
#include "analyses/ParameterNames.h"
#include "widgets/PropertySheet.h"

#include <functional>
#include <string>
#include <vector>

class CAnalysisSheet;
class CEpochGrid;

class CAnalysisPageWidget : public CPropertyPage {
public:
  // Runs the dialog a button names ("CRefSelDlg", "Browse", ...) for the page.
  using DialogRunner = std::function<void(CAnalysisPageWidget& page, const std::string& dialog)>;

  CAnalysisPageWidget(CAnalysisSheet& sheet, int page, DialogRunner runner, QWidget* parent = nullptr);

  void OnInitDialog() override;
  bool OnKillActive() override;

  CAnalysisSheet& Sheet() const { return m_Sheet; }
  int PageIndex() const { return m_Page; }
  // The widget of a field (edit, combo box, group box, check box, button).
  QWidget* FieldWidget(int field) const;
  QWidget* FieldWidget(ParameterName name) const;
  QCheckBox* NewWindowBox() const { return m_NewWindow; }
  QCheckBox* SaveDefaultBox() const { return m_SaveDefault; }
  // The model's values and states to the controls.
  void Refresh();

private:
  struct Control {
    QWidget* widget = nullptr; // what is enabled and shown
    QLabel* label = nullptr;
    CEpochGrid* epochs = nullptr;
  };
  QWidget* MakeControl(int field, Control& c);
  void ApplyStates();
  void StoreEpochs(bool report);
  void OnChoice(int field, int value);
  // The controls to the model without messages.
  void ReadBack();

  CAnalysisSheet& m_Sheet;
  int m_Page;
  DialogRunner m_Runner;
  std::vector<Control> m_Controls;
  QCheckBox* m_NewWindow = nullptr;
  QCheckBox* m_SaveDefault = nullptr;
  bool m_ReadingBack = false;
};
